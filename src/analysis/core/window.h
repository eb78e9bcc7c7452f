// SPDX-License-Identifier: MIT
#pragma once

// The measurement window: its automatic search, its alignment from image to image, and crops.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/core/fft.h"
#include "analysis/core/image.h"
#include "analysis/core/plane.h"
#include "analysis/core/profile.h"

namespace keenstack {

/// A measured shift: the target's window is the reference window minus (dx, dy).
struct Shift {
    int dx = 0;
    int dy = 0;
    double quality = 0.0; ///< 0 … 1; small values mean no clear shift
};

int choose_window_size(const Profile& profile, int width, int height);
/// The detail search on up to `threads` threads, with the same result for any count.
Rect find_detail_window(const Plane& image, int size, int threads = 1);
Rect find_disc_window(const Plane& image, int size);
Rect auto_window(const Plane& image, const Profile& profile, int threads = 1);
/// The window found on the mean of the images that share the first one's shape; the mean is made on
/// up to `threads` threads, with the same result for any count. Throws AnalysisError for an empty list.
Rect auto_window_for_all(const std::vector<Plane>& images, const Profile& profile, int threads = 1);

/// Bytes that auto_window_for_all takes at most for images of width × height px besides the
/// images: their mean and the reduced copy, high-pass and summed-area table of the detail search.
std::uint64_t window_search_bytes(int width, int height, const Profile& profile);

/// Phase correlation against one reference plane, whose transform is made once for all targets.
class ShiftMeter {
public:
    explicit ShiftMeter(const Plane& reference);
    /// No shift, quality 0, for a target of another shape or planes too small to correlate.
    Shift measure(const Plane& target) const;

private:
    int rows_;
    int cols_;
    std::vector<double> row_taper_;
    std::vector<double> col_taper_;
    ComplexGrid reference_; ///< empty when the reference is too small
};

Shift measure_shift(const Plane& reference, const Plane& target);

/// A window followed onto another image, and the shift (dx, dy) in whole pixels that moved it there.
struct Aligned {
    Rect window;
    int dx = 0;
    int dy = 0;
    bool operator==(const Aligned&) const = default;
};

/// Follows one window of a reference image onto other images of the run.
class WindowAligner {
public:
    /// A shift larger than `max_shift` (default: a quarter of the window, at least 8) is not trusted.
    WindowAligner(const Plane& reference, const Rect& rect, std::optional<int> max_shift = std::nullopt);
    /// The window moved onto the target and the shift actually applied (dx, dy); the window
    /// unchanged and (0, 0) when no reliable shift was found.
    Aligned align(const Plane& target) const;

private:
    Rect rect_;
    int limit_;
    ShiftMeter meter_;
};

/// The window moved onto the target and the shift actually applied.
Aligned align_window(const Plane& reference, const Plane& target, const Rect& rect,
                     std::optional<int> max_shift = std::nullopt);

/// The part of a plane under a window, cut at the plane's end (a copy).
Plane crop(const Plane& plane, const Rect& rect);

} // namespace keenstack
