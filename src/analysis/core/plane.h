// SPDX-License-Identifier: MIT
#pragma once

// The engine's image plane: immutable, shared 32-bit float storage, and its one writer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace keenstack {

/// A 2-D plane of 32-bit floats: width, height and shared, immutable, row-major storage.
/// Copies share the storage; a plane never changes once it is built (see PlaneWriter).
class Plane {
public:
    Plane() = default;

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    std::size_t size() const noexcept {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }
    bool empty() const noexcept { return size() == 0; }

    const float* data() const noexcept { return storage_.get(); }
    const float* row(int y) const noexcept {
        return data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    float operator()(int x, int y) const noexcept { return row(y)[x]; }

    /// True when both planes are views of the very same storage.
    bool shares_storage_with(const Plane& other) const noexcept {
        return storage_ && storage_ == other.storage_;
    }

    /// A plane holding a copy of `values` (row-major, width * height of them); for small planes and tests.
    static Plane from_values(int width, int height, const std::vector<float>& values);

private:
    friend class PlaneWriter;
    std::shared_ptr<const float> storage_;
    int width_ = 0;
    int height_ = 0;
};

/// Address space that the storage of a plane of `pixels` values takes: rounded up to its
/// alignment, and for a large plane the alignment once more, which the allocator pads it by.
std::uint64_t plane_bytes(std::uint64_t pixels);

/// Fresh, uninitialised storage for one plane, written once and then frozen into a Plane.
/// Large planes are 2 MB aligned and advised for transparent huge pages: the first touch of
/// fresh memory costs far more than decoding into it.
class PlaneWriter {
public:
    /// Throws std::bad_alloc when the memory cannot be had, std::length_error for negative or absurd sizes.
    PlaneWriter(int width, int height);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    std::size_t size() const noexcept {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }
    float* data() noexcept { return storage_.get(); }
    float* row(int y) noexcept {
        return data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }

    /// Hands the storage over; the writer is empty afterwards.
    Plane finish() &&;

private:
    struct Free {
        void operator()(float* p) const noexcept;
    };
    std::unique_ptr<float, Free> storage_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace keenstack
