// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <random>

#include <QString>

#include "analysis/core/image.h"
#include "analysis/core/plane.h"

// Reproducible test planes. The standard library's distributions differ between implementations,
// so normal numbers come from the engine's raw output through Box–Muller.
namespace keenstack::test {

/// Standard normal numbers from a fixed seed, the same on every platform.
class NormalSource {
public:
    explicit NormalSource(unsigned seed) : engine_(seed) {}
    double next();

private:
    double uniform(); ///< in (0, 1), never 0
    std::mt19937 engine_;
    std::optional<double> spare_;
};

using Shape = std::function<double(int x, int y)>;

/// A plane whose pixel (x, y) is shape(x, y).
Plane plane_from(int width, int height, const Shape& shape);

/// A linear brightness ramp: at_origin + per_x · x + per_y · y.
Shape ramp(double at_origin, double per_x, double per_y);

/// White Gaussian noise of deviation sigma added to a shape (0.5 everywhere by default).
Plane gaussian_noise(int width, int height, double sigma, unsigned seed,
                     const Shape& base = ramp(0.5, 0.0, 0.0));

/// `data` as the loader hands over a one-channel 32-bit float file at `path`: the name is the path's
/// file name, the raw shape the plane's, the mean level the mean of its values.
LoadedImage loaded_image(const QString& path, const Plane& data);

/// loaded_image of `data` with the display copy the loader would make, its longer edge at most
/// `max_edge`.
LoadedImage displayed_image(const QString& path, const Plane& data, int max_edge = detail::PREVIEW_MAX_EDGE);

/// A natural-looking texture: amplitude falling as 1 / frequency, like surface detail of the Sun
/// or the Moon, around 0.5 with deviation 0.1.
Plane textured_scene(int width, int height, unsigned seed);

} // namespace keenstack::test
