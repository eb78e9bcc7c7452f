// SPDX-License-Identifier: MIT
#include "export/lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace keenstack {

namespace {

// Normalised sinc, sin(πx)/(πx); x = 0 is handled separately because the formula would give 0/0
// there, and its limit is 1.
double sinc(double x) {
    if (x == 0.0) {
        return 1.0;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Kernel value: 1 at x = 0 and 0 at every other integer inside the window, for example x = 1 or x
// = 2, because sinc(x) vanishes there; zero at |x| ≥ 3.
double lanczos(double x) {
    return std::abs(x) < LANCZOS_LOBES ? sinc(x) * sinc(x / LANCZOS_LOBES) : 0.0;
}

// The normalised weights of the source samples that make up each output sample along one axis.
struct Taps {
    // Index of the source sample that weights[0] applies to; the later weights apply to first + 1,
    // first + 2 and so on.
    int first = 0;
    std::vector<double> weights;
};

// Example: shrinking 300 to 100 gives ratio 3, stretch 3 and support 9; output 0 has centre 1.5,
// so j runs over max(0, −8) … 11 with argument (j − 1)/3. Enlarging 100 to 300 keeps stretch at 1
// and support at 3.
std::vector<Taps> taps_for(int source, int target) {
    const double ratio = static_cast<double>(source) / target;
    const double stretch = std::max(ratio, 1.0);
    const double support = LANCZOS_LOBES * stretch;
    std::vector<Taps> all(static_cast<std::size_t>(target));
    for (int i = 0; i < target; ++i) {
        // Pixel centres: output i covers source [i · ratio, (i + 1) · ratio).
        const double centre = (i + 0.5) * ratio;
        // Clipping at the image edges drops taps; normalising by the sum afterwards lets the
        // remaining weights still add up to 1.
        const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int last = std::min(source - 1, static_cast<int>(std::ceil(centre + support)));
        Taps& taps = all[static_cast<std::size_t>(i)];
        taps.first = first;
        double sum = 0.0;
        for (int j = first; j <= last; ++j) {
            const double weight = lanczos((j + 0.5 - centre) / stretch);
            taps.weights.push_back(weight);
            sum += weight;
        }
        // Normalising keeps a flat grey area at its level; when the sum is exactly zero the
        // weights are left as they are, to avoid dividing by zero.
        if (sum != 0.0) {
            for (double& weight : taps.weights) {
                weight /= sum;
            }
        }
    }
    return all;
}

} // namespace

// Expects one byte per pixel, row after row, so the byte count must equal width × height; any
// other input returns an empty image.
GreyImage lanczos_resize(const GreyImage& image, int width, int height) {
    if (image.empty() || width < 1 || height < 1 || image.width < 1 || image.height < 1 ||
        image.bytes.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return {};
    }
    const auto source_width = static_cast<std::size_t>(image.width);
    const auto target_width = static_cast<std::size_t>(width);

    // Rows first, into doubles, so that only the final value is rounded.
    const std::vector<Taps> across = taps_for(image.width, width);
    // Intermediate image: target width × source height, stored as unrounded doubles.
    std::vector<double> rows(target_width * static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        const std::uint8_t* source = image.bytes.data() + y * source_width;
        for (std::size_t x = 0; x < target_width; ++x) {
            const Taps& taps = across[x];
            double value = 0.0;
            for (std::size_t k = 0; k < taps.weights.size(); ++k) {
                // first + k never goes past source − 1, because taps_for caps last there, so each
                // read stays inside the row.
                value += taps.weights[k] * source[static_cast<std::size_t>(taps.first) + k];
            }
            rows[y * target_width + x] = value;
        }
    }

    // The vertical pass runs over the columns of the intermediate rows, not over the source.
    const std::vector<Taps> down = taps_for(image.height, height);
    GreyImage result{width, height,
                     std::vector<std::uint8_t>(target_width * static_cast<std::size_t>(height))};
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const Taps& taps = down[y];
        for (std::size_t x = 0; x < target_width; ++x) {
            double value = 0.0;
            for (std::size_t k = 0; k < taps.weights.size(); ++k) {
                value +=
                    taps.weights[k] * rows[(static_cast<std::size_t>(taps.first) + k) * target_width + x];
            }
            // The negative lobes can overshoot at hard edges, giving values below 0 or above 255;
            // clamping keeps them inside the byte range, and nearbyint rounds in the current
            // rounding mode.
            result.bytes[y * target_width + x] =
                static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
        }
    }
    return result;
}

} // namespace keenstack
