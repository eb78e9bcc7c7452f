// SPDX-License-Identifier: MIT
#pragma once

// The loaded image: the square measurement window, what loading a stack gives, and the loader.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include <QString>

#include "analysis/core/plane.h"

namespace keenstack {

/// The engine's one failure type; its message is a fixed German text for the user.
class AnalysisError : public std::runtime_error {
public:
    explicit AnalysisError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// The square measurement window in native pixels: columns x … x+size−1, rows y … y+size−1.
struct Rect {
    int x = 0;
    int y = 0;
    int size = 0;

    std::tuple<int, int, int> as_tuple() const { return {x, y, size}; }
    /// A window that fits a width × height image: the size is capped by both sides but never drops
    /// below 8, the corner is clamped so the window stays inside where it can.
    Rect clipped(int width, int height) const;
    bool operator==(const Rect&) const = default;
};

/// Width and height of an image in pixels, in that order.
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

/// One image, loaded and prepared for measurement. Never changed once load_image returns it.
struct LoadedImage {
    QString path;
    QString name;
    Plane data;                    ///< luminance on the native grid, nominally 0 … 1
    std::pair<int, int> raw_shape; ///< (rows, columns) as stored, before any drizzle reduction
    int channels = 1;
    QString dtype; ///< stored sample type, e.g. "uint16"
    int bit_depth = 0;
    double drizzle_factor = 1.0;  ///< 1.0 = not reduced
    QString drizzle_source;       ///< empty when not reduced
    double mean_level = 0.0;      ///< mean of data
    std::optional<Plane> preview; ///< display copy; may share data's storage
    double preview_scale = 1.0;   ///< zoom factor from data to preview
    /// background_level of data, taken by load_image while the plane was at hand; absent for
    /// records made otherwise, whose users then compute it.
    std::optional<double> background_level;

    int width() const noexcept { return data.width(); }
    int height() const noexcept { return data.height(); }
};

/// The size of a TIFF file's first series from its structure alone; 0 × 0 when it cannot be told.
/// Never throws.
Size peek_size(const QString& path);

/// Bytes that load_image takes for the planes of a file whose size peek_size gave: the plane, its
/// display copy and, for a drizzled file, the reduced plane beside it; the buffers that decode it
/// aside. At least what the loaded image holds. 0 for a size of 0 × 0.
std::uint64_t image_bytes(const QString& path, Size size, std::optional<int> reference_width);

/// Loads the first series of a TIFF file as a normalised luminance plane, reduces drizzled stacks
/// to their native grid and keeps a display copy. `reference_width` is the smallest stored width of
/// the run. Throws AnalysisError.
/// `memory_budget`: the bytes this image may take (plane, display copy, drizzle reduction); a file
/// that needs more is refused before anything is allocated. Absent: the memory available now.
LoadedImage load_image(const QString& path, std::optional<int> reference_width = std::nullopt,
                       std::optional<std::uint64_t> memory_budget = std::nullopt);

namespace detail {

/// The longer edge of a display copy.
inline constexpr int PREVIEW_MAX_EDGE = 1400;
/// The shorter side a stored plane needs at least for a meaningful measurement.
inline constexpr int MIN_SIDE = 32;

/// A stored sample type of a TIFF file.
struct SampleType {
    enum class Kind { unsigned_integer, signed_integer, floating };
    Kind kind = Kind::unsigned_integer;
    int bits = 8;

    /// "uint16", "int8", "float32", … as array libraries spell them
    QString name() const;
    bool operator==(const SampleType&) const = default;
};

/// One axis of a series array. Axes run from outer to inner: pages (when more than one), samples
/// stored plane by plane, rows, columns, samples stored interleaved.
struct Axis {
    enum class Kind { page, sample, row, column };
    Kind kind = Kind::row;
    int length = 0;
    bool operator==(const Axis&) const = default;
};

/// Where the luminance plane lies in a series array. Every axis that is none of these is taken at
/// index 0.
struct LuminanceLayout {
    Axis rows;
    Axis columns;
    /// The axis whose entries 0, 1, 2 are weighted as red, green and blue; absent when entry 0
    /// alone forms the plane.
    std::optional<Axis> colour;
    int channels = 1; ///< channels found in the file
    bool operator==(const LuminanceLayout&) const = default;
};

/// How values map onto 0 … 1: (value − lo) / span in 32-bit floats, or all zeros.
struct Normalisation {
    float lo = 0.0F;
    float span = 1.0F;
    bool zeros = false;
    /// Floating-point data may hold NaN and infinities, which are replaced; integers cannot.
    bool replace_non_finite = true;
    /// Grey stored from white to black: the result is (lo + span − value) / span instead.
    bool invert = false;
    int bit_depth = 32;
    bool operator==(const Normalisation&) const = default;
};

/// Decides from the axes of a series array which part of it forms the luminance plane.
/// Throws AnalysisError for fewer than two axes.
LuminanceLayout _to_luminance(std::vector<Axis> axes);

/// The normalisation of a stored sample type. Integers span their type's whole range, whatever the
/// data use; floating-point data need their smallest and largest finite value `lo`, `hi`, and
/// become all zeros without one.
Normalisation _normalisation(SampleType type, float lo = 0.0F, float hi = 0.0F);

/// Applies `rule` in place and, where the rule asks for it, clamps the results to 0 … 1: values
/// inside the rule's range stay as they are, NaN becomes 0, +inf 1 and −inf 0 (the other way round
/// when the rule inverts). Returns the sum of the results, accumulated in double.
double _normalise(std::span<float> values, const Normalisation& rule);

/// (preview, scale): the plane itself and 1.0 when its longer edge is at most max_edge, else a linear
/// zoom to that edge.
std::pair<Plane, double> _make_preview(const Plane& plane, int max_edge = PREVIEW_MAX_EDGE);

} // namespace detail

} // namespace keenstack
