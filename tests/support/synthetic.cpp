// SPDX-License-Identifier: MIT
#include "synthetic.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <tuple>
#include <vector>

#include <QFileInfo>

#include "analysis/core/fft.h"
#include "analysis/core/numeric.h"

namespace keenstack::test {

// Adding one half before dividing by 2^32 keeps the result strictly inside (0, 1), from 0.5/2^32
// up to (2^32 − 0.5)/2^32, so the logarithm in next never sees 0.
double NormalSource::uniform() {
    constexpr double range = 4294967296.0; // 2^32, the span of mt19937
    return (static_cast<double>(engine_()) + 0.5) / range;
}

// Box–Muller turns each pair of uniforms into two independent normals. The cosine one is returned
// at once and the sine one is kept for the following call, so the engine advances only on every
// other call.
double NormalSource::next() {
    if (spare_) {
        const double value = *spare_;
        spare_.reset();
        return value;
    }
    // The radius uses the first uniform and the angle the second; swapping them changes every
    // sequence a seed gives.
    const double radius = std::sqrt(-2.0 * std::log(uniform()));
    const double angle = 2.0 * std::numbers::pi * uniform();
    spare_ = radius * std::sin(angle);
    return radius * std::cos(angle);
}

// shape is called once per pixel, row by row and left to right in each row, an order that
// gaussian_noise relies on to give the same plane for the same seed.
Plane plane_from(int width, int height, const Shape& shape) {
    PlaneWriter writer(width, height);
    for (int y = 0; y < height; ++y) {
        float* row = writer.row(y);
        for (int x = 0; x < width; ++x) {
            row[x] = static_cast<float>(shape(x, y));
        }
    }
    return std::move(writer).finish();
}

Shape ramp(double at_origin, double per_x, double per_y) {
    // The coefficients are captured by value, so the shape outlives the arguments.
    return [=](int x, int y) { return at_origin + per_x * x + per_y * y; };
}

Plane gaussian_noise(int width, int height, double sigma, unsigned seed, const Shape& base) {
    NormalSource normal(seed);
    // Each pixel draws one normal in plane_from's row-major order, so a seed always yields the
    // same noise at the same pixel.
    return plane_from(width, height, [&](int x, int y) { return base(x, y) + sigma * normal.next(); });
}

LoadedImage loaded_image(const QString& path, const Plane& data) {
    LoadedImage image;
    image.path = path;
    image.name = QFileInfo(path).fileName();
    image.data = data;
    // The raw shape is rows first, then columns.
    image.raw_shape = {data.height(), data.width()};
    image.channels = 1;
    image.dtype = QStringLiteral("float32");
    image.bit_depth = 32;
    image.mean_level = mean(std::span<const float>(data.data(), data.size()));
    return image;
}

LoadedImage displayed_image(const QString& path, const Plane& data, int max_edge) {
    LoadedImage image = loaded_image(path, data);
    std::tie(image.preview, image.preview_scale) = detail::_make_preview(data, max_edge);
    return image;
}

// White noise is filtered in the frequency domain by 1 / radius, giving amplitude falling as 1/f,
// then shifted and scaled to mean 0.5 and deviation 0.1.
Plane textured_scene(int width, int height, unsigned seed) {
    NormalSource normal(seed);
    std::vector<double> white(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (double& v : white) {
        v = normal.next();
    }
    ComplexGrid f = rfft2(white, height, width);
    const int half = half_columns(width);
    for (int v = 0; v < height; ++v) {
        // Rows past the middle hold negative frequencies; with a height of 8, row 5 stands for
        // −3/8 cycles per pixel.
        const double fy = (v <= height / 2 ? v : v - height) / static_cast<double>(height);
        for (int u = 0; u < half; ++u) {
            const double fx = u / static_cast<double>(width);
            const double radius = std::hypot(fx, fy);
            // The zero-frequency term gets 0 instead of a division by zero, which also removes the
            // mean, so the texture is centred on 0 before the 0.5 offset is added.
            f[static_cast<std::size_t>(v) * static_cast<std::size_t>(half) + static_cast<std::size_t>(u)] *=
                radius > 0.0 ? 1.0 / radius : 0.0;
        }
    }
    const std::vector<double> texture = irfft2(f, height, width);
    // Dividing by the texture's population deviation makes the final deviation exactly 0.1.
    const double scale = 0.1 / population_std(std::span<const double>(texture));
    return plane_from(width, height, [&](int x, int y) {
        return 0.5 + scale * texture[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
    });
}

} // namespace keenstack::test
