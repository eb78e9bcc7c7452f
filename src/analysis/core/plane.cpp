// SPDX-License-Identifier: MIT
#include "analysis/core/plane.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

namespace keenstack {

namespace {

// Allocates the uninitialised float storage that a PlaneWriter fills and then freezes into a
// shared, immutable Plane. Storage of at least 2 MiB is aligned to 2 MiB, smaller storage to 64
// bytes, and its byte count is rounded up to that alignment. plane_bytes repeats the allocator's
// size arithmetic so that address space can be estimated without allocating.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t CACHE_LINE = 64;

std::size_t alignment(std::size_t bytes) {
    return bytes >= HUGE_PAGE ? HUGE_PAGE : CACHE_LINE;
}

// Example: 100 bytes at align 64 gives (100 + 63) / 64 · 64 = 128.
std::size_t rounded_up(std::size_t bytes, std::size_t align) {
    return (bytes + align - 1) / align * align;
}

float* allocate_floats(std::size_t count) {
    // Keeps count · sizeof(float) plus rounding up by as much as a huge page from wrapping
    // std::size_t.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(float) - HUGE_PAGE) {
        throw std::length_error("plane too large");
    }
    // A zero-sized plane still allocates one byte.
    const std::size_t bytes = std::max<std::size_t>(count * sizeof(float), 1);
    const std::size_t align = alignment(bytes);
    const std::size_t rounded = rounded_up(bytes, align);
    void* p = std::aligned_alloc(align, rounded);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    if (align == HUGE_PAGE) {
        // Advice only: the kernel may ignore it, which costs nothing but speed.
        madvise(p, rounded, MADV_HUGEPAGE);
    }
    return static_cast<float*>(p);
}

} // namespace

std::uint64_t plane_bytes(std::uint64_t pixels) {
    if (pixels > std::numeric_limits<std::size_t>::max() / sizeof(float) - HUGE_PAGE) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    const std::size_t bytes = std::max<std::size_t>(pixels * sizeof(float), 1);
    const std::size_t align = alignment(bytes);
    // Example: 1000 × 1000 pixels is 4,000,000 bytes, which rounds up to 4,194,304; adding one
    // huge page gives 6,291,456.
    return rounded_up(bytes, align) + (align == HUGE_PAGE ? HUGE_PAGE : 0);
}

void PlaneWriter::Free::operator()(float* p) const noexcept {
    std::free(p);
}

PlaneWriter::PlaneWriter(int width, int height) {
    if (width < 0 || height < 0) {
        throw std::length_error("negative plane size");
    }
    storage_.reset(allocate_floats(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)));
    width_ = width;
    height_ = height;
}

Plane PlaneWriter::finish() && {
    Plane plane;
    // The shared_ptr keeps the same std::free deleter as the writer's unique_ptr, whose pointer is
    // null afterwards.
    plane.storage_ = std::shared_ptr<const float>(storage_.release(), Free{});
    plane.width_ = width_;
    plane.height_ = height_;
    // Zeroing the sizes makes the spent writer's size() 0, matching its null storage.
    width_ = 0;
    height_ = 0;
    return plane;
}

Plane Plane::from_values(int width, int height, const std::vector<float>& values) {
    PlaneWriter writer(width, height);
    if (values.size() != writer.size()) {
        throw std::invalid_argument("value count does not match the plane size");
    }
    std::copy(values.begin(), values.end(), writer.data());
    return std::move(writer).finish();
}

} // namespace keenstack
