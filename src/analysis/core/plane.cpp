// SPDX-License-Identifier: MIT
#include "analysis/core/plane.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include <malloc.h>
#include <sys/mman.h>

namespace keenstack {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t CACHE_LINE = 64;

float* allocate_floats(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(float) - HUGE_PAGE) {
        throw std::length_error("plane too large");
    }
    const std::size_t bytes = std::max<std::size_t>(count * sizeof(float), 1);
    const std::size_t align = bytes >= HUGE_PAGE ? HUGE_PAGE : CACHE_LINE;
    const std::size_t rounded = (bytes + align - 1) / align * align;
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

constexpr std::uint64_t UNLIMITED = std::numeric_limits<std::uint64_t>::max();

// The first number in a file such as memory.max; UNLIMITED for "max" or an unreadable file.
std::uint64_t number_in(const std::string& path) {
    std::ifstream file(path);
    std::uint64_t value = 0;
    return file >> value ? value : UNLIMITED;
}

std::uint64_t system_available() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:") {
            return kib * 1024;
        }
    }
    return UNLIMITED;
}

// What is left under the memory limit of the process's control group (v2, else v1).
std::uint64_t cgroup_available() {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroups, line)) {
        if (line.rfind("0::", 0) == 0) {
            const std::string dir = "/sys/fs/cgroup" + line.substr(3);
            const std::uint64_t limit = number_in(dir + "/memory.max");
            const std::uint64_t used = number_in(dir + "/memory.current");
            if (limit != UNLIMITED && used != UNLIMITED) {
                return limit > used ? limit - used : 0;
            }
        }
    }
    const std::uint64_t limit = number_in("/sys/fs/cgroup/memory/memory.limit_in_bytes");
    const std::uint64_t used = number_in("/sys/fs/cgroup/memory/memory.usage_in_bytes");
    if (limit != UNLIMITED && used != UNLIMITED) {
        return limit > used ? limit - used : 0;
    }
    return UNLIMITED;
}

} // namespace

std::uint64_t available_memory() {
    return std::min(system_available(), cgroup_available());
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
    plane.storage_ = std::shared_ptr<const float>(storage_.release(), Free{});
    plane.width_ = width_;
    plane.height_ = height_;
    width_ = 0;
    height_ = 0;
    return plane;
}

void tune_allocator() {
    // Scratch arrays of a few MB (spectra, filters, selections) then reuse pages already touched;
    // planes stay larger than the threshold and keep their own huge-page mappings.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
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
