// SPDX-License-Identifier: MIT
// How far the measured MTF50 lies from the true one. A textured scene with a 1 / frequency
// amplitude (broad enough that the blur, not the scene, decides the fall-off) is blurred with
// Gaussians of known sigma, optionally given white noise, saved as 16-bit TIFF files and measured
// by one run with the Sun profile, as the program measures them. The MTF of a Gaussian of sigma px
// falls to one half at sqrt(ln 2 / 2) / (π · sigma) ≈ 0.187 / sigma cycles per pixel.
// Not a benchmark and not a test: it prints a table for the manuals.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "analysis/analysis.h"
#include "analysis/core/filters.h"
#include "analysis/core/plane.h"
#include "analysis/run.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

constexpr int SIZE = 1024;
constexpr unsigned SCENE_SEED = 7;
constexpr unsigned NOISE_SEED = 11;
constexpr double SIGMAS[] = {0.7, 1.1, 1.5, 2.0, 2.4, 3.0};
// Deviations of the added noise; the scene's own deviation is 0.1.
constexpr double NOISES[] = {0.0, 0.005, 0.02};
// Optics of a typical solar setup: 2.9 µm pixels at 2000 mm behind a 200 mm aperture.
constexpr double PIXEL_UM = 2.9;
constexpr double FOCAL_MM = 2000.0;
constexpr double APERTURE_MM = 200.0;

double true_mtf50(double sigma) {
    return std::sqrt(std::numbers::ln2 / 2.0) / (std::numbers::pi * sigma);
}

// The share of the Dawes limit that an MTF50 stands for, uncapped, as the engine computes it.
double optimum_for(double mtf50) {
    const double sampling = sampling_arcsec(PIXEL_UM, FOCAL_MM);
    return 100.0 * dawes_limit(APERTURE_MM) / (sampling / mtf50 / 2.0);
}

Plane noisy(const Plane& plane, double deviation, unsigned seed) {
    if (deviation <= 0.0) {
        return plane;
    }
    test::NormalSource normal(seed);
    return test::plane_from(plane.width(), plane.height(), [&](int x, int y) {
        return static_cast<double>(plane(x, y)) + deviation * normal.next();
    });
}

// One run over the whole blur series at one noise level; false when the order came out wrong.
bool measure_series(const Plane& scene, double noise) {
    QTemporaryDir dir;
    RunSettings settings;
    settings.profile_key = QStringLiteral("sun");
    settings.pixel_um = PIXEL_UM;
    settings.focal_mm = FOCAL_MM;
    settings.aperture_mm = APERTURE_MM;
    settings.threads = 1;
    unsigned seed = NOISE_SEED;
    for (double sigma : SIGMAS) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("sigma_%1.tif").arg(sigma, 0, 'f', 1));
        test::write_plane_tiff(path, noisy(gaussian_filter(scene, sigma), noise, seed++));
        settings.paths.append(path);
    }
    const RunOutcome outcome = run_analysis(settings);
    if (outcome.status != RunOutcome::Status::Finished ||
        outcome.result.metrics.size() != std::size(SIGMAS)) {
        std::printf("run failed: %s\n", qPrintable(outcome.failure));
        return false;
    }
    std::printf("\nnoise sigma %.3f (scene deviation 0.1), window %d px\n", noise,
                outcome.result.shared_rect.size);
    std::printf("%6s %10s %10s %8s %10s %10s %6s %6s\n", "sigma", "true", "measured", "error", "optimum",
                "true opt", "rank", "points");
    bool ordered = true;
    for (std::size_t i = 0; i < outcome.result.metrics.size(); ++i) {
        const Metrics& m = outcome.result.metrics[i];
        const double truth = true_mtf50(SIGMAS[i]);
        // The images go from sharp to soft, so both the MTF50 and the rank must follow that order.
        if (i > 0) {
            const Metrics& before = outcome.result.metrics[i - 1];
            ordered = ordered && m.mtf50 < before.mtf50 && m.rank > before.rank;
        }
        std::printf("%6.1f %10.4f %10.4f %+7.1f%% %9.1f%% %9.1f%% %6d %6.1f\n", SIGMAS[i], truth, m.mtf50,
                    100.0 * (m.mtf50 / truth - 1.0), m.optimum_raw.value_or(0.0), optimum_for(truth), m.rank,
                    m.score);
    }
    std::printf("order by MTF50 and by rank: %s\n", ordered ? "right" : "WRONG");
    return ordered;
}

} // namespace
} // namespace keenstack

int main() {
    using namespace keenstack;
    const Plane scene = test::textured_scene(SIZE, SIZE, SCENE_SEED);
    std::printf("MTF50 in cycles per pixel; optimum = share of the Dawes limit, uncapped "
                "(%.1f µm, %.0f mm, %.0f mm aperture)\n",
                PIXEL_UM, FOCAL_MM, APERTURE_MM);
    bool ordered = true;
    for (double noise : NOISES) {
        ordered = measure_series(scene, noise) && ordered;
    }
    return ordered ? 0 : 1;
}
