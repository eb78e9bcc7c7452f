// SPDX-License-Identifier: MIT
// Arbitrary bytes as a TIFF file: peek_size and load_image may refuse it with an AnalysisError,
// and must do nothing else wrong. A loaded image must keep the loader's promises.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "analysis/core/image.h"
#include "fuzz_io.h"

namespace keenstack::fuzz {
namespace {

void check_plane(const Plane& plane, bool within_unit_range, const char* what) {
    if (plane.empty()) {
        finding(QStringLiteral("empty %1").arg(QLatin1String(what)));
    }
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const float v = plane.data()[i];
        if (!std::isfinite(v) || (within_unit_range && (v < 0.0F || v > 1.0F))) {
            finding(QStringLiteral("%1 value %2 at %3").arg(QLatin1String(what)).arg(v).arg(i));
        }
    }
}

void check_image(const LoadedImage& image) {
    // Only a drizzle reduction may leave 0 … 1 (its cubic spline overshoots) and change the shape.
    const bool reduced = image.drizzle_factor > 1.0;
    check_plane(image.data, !reduced, "data");
    if (!image.preview) {
        finding(QStringLiteral("no preview"));
    }
    check_plane(*image.preview, !reduced, "preview");
    const auto [rows, columns] = image.raw_shape;
    if (std::min(rows, columns) < detail::MIN_SIDE ||
        (!reduced && (rows != image.height() || columns != image.width()))) {
        finding(QStringLiteral("raw shape %1 × %2 for a plane of %3 × %4")
                    .arg(columns)
                    .arg(rows)
                    .arg(image.width())
                    .arg(image.height()));
    }
    if (!std::isfinite(image.mean_level) || image.channels < 1 || image.bit_depth <= 0) {
        finding(QStringLiteral("mean %1, channels %2, bit depth %3")
                    .arg(image.mean_level)
                    .arg(image.channels)
                    .arg(image.bit_depth));
    }
}

} // namespace
} // namespace keenstack::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keenstack;
    // Every other input is named as a drizzled stack, so that the reduction runs on fuzzed data too.
    const QString name = size % 2 == 0 ? QStringLiteral("input.tif") : QStringLiteral("input_drizzle15.tif");
    const QString path = fuzz::write_file(name, {data, size});
    const auto [width, height] = peek_size(path);
    if (width < 0 || height < 0 || (width == 0) != (height == 0)) {
        fuzz::finding(QStringLiteral("peek_size gave %1 × %2").arg(width).arg(height));
    }
    try {
        fuzz::check_image(load_image(path));
    } catch (const AnalysisError&) {
        // A refused file is the expected outcome for most inputs.
    }
    return 0;
}
