// SPDX-License-Identifier: MIT
// How far the measured MTF50 lies from the true one. Textured scenes with a 1 / frequency
// amplitude (broad enough that the blur, not the scene, decides the fall-off) are blurred with
// Gaussians of known sigma, optionally given white noise, saved as 16-bit TIFF files and measured
// by one run with the Sun profile, as the program measures them. The MTF of a Gaussian of sigma px
// falls to one half at sqrt(ln 2 / 2) / (π · sigma) ≈ 0.187 / sigma cycles per pixel.
// Not a benchmark and not a test: it prints a table for the manuals.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "analysis/core/filters.h"
#include "analysis/core/plane.h"
#include "analysis/run.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

constexpr int SIZE = 1024;
// Each scene has its own texture; how far the figures move between scenes is part of the answer.
constexpr unsigned SCENE_SEEDS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr unsigned NOISE_SEED = 11;
constexpr double SIGMAS[] = {0.7, 1.1, 1.5, 2.0, 2.4, 3.0};
constexpr std::size_t SERIES = std::size(SIGMAS);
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

double error_percent(double measured, double sigma) {
    return 100.0 * (measured / true_mtf50(sigma) - 1.0);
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

// The blur series of one scene at one noise level, measured by one run; empty when the run failed.
std::vector<Metrics> measure_series(const Plane& scene, double noise) {
    QTemporaryDir dir;
    RunSettings settings;
    settings.target = Target::Sun;
    settings.optics = {PIXEL_UM, FOCAL_MM, APERTURE_MM};
    settings.threads = 1;
    unsigned seed = NOISE_SEED;
    for (double sigma : SIGMAS) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("sigma_%1.tif").arg(sigma, 0, 'f', 1));
        test::write_plane_tiff(path, noisy(gaussian_filter(scene, sigma), noise, seed++));
        settings.paths.append(path);
    }
    RunOutcome outcome = run_analysis(settings);
    if (outcome.status != RunOutcome::Status::Finished || outcome.result.metrics.size() != SERIES) {
        std::printf("run failed: %s\n", qPrintable(outcome.failure));
        return {};
    }
    return std::move(outcome.result.metrics);
}

// The images go from sharp to soft, so both the MTF50 and the rank must follow that order.
bool ordered(const std::vector<Metrics>& series) {
    for (std::size_t i = 1; i < series.size(); ++i) {
        if (!(series[i].mtf50 < series[i - 1].mtf50 && series[i].rank > series[i - 1].rank)) {
            return false;
        }
    }
    return true;
}

void print_series(const std::vector<Metrics>& series, unsigned scene_seed) {
    std::printf("scene %u\n%6s %10s %10s %8s %10s %10s %6s %6s\n", scene_seed, "sigma", "true", "measured",
                "error", "optimum", "true opt", "rank", "points");
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Metrics& m = series[i];
        std::printf("%6.1f %10.4f %10.4f %+7.1f%% %9.1f%% %9.1f%% %6d %6.1f\n", SIGMAS[i],
                    true_mtf50(SIGMAS[i]), m.mtf50, error_percent(m.mtf50, SIGMAS[i]),
                    m.optimum_raw.value_or(0.0), optimum_for(true_mtf50(SIGMAS[i])), m.rank, m.score);
    }
    std::printf("order by MTF50 and by rank: %s\n", ordered(series) ? "right" : "WRONG");
}

// Smallest and largest error of each sigma over all scenes of one noise level.
void print_summary(const std::vector<std::vector<Metrics>>& runs) {
    std::printf("summary over %zu scenes\n%6s %10s %22s %18s\n", runs.size(), "sigma", "true", "measured",
                "error");
    for (std::size_t i = 0; i < SERIES; ++i) {
        double low = 1.0;
        double high = 0.0;
        for (const std::vector<Metrics>& series : runs) {
            low = std::min(low, series[i].mtf50);
            high = std::max(high, series[i].mtf50);
        }
        std::printf("%6.1f %10.4f %10.4f … %-9.4f %+7.1f … %+.1f%%\n", SIGMAS[i], true_mtf50(SIGMAS[i]), low,
                    high, error_percent(low, SIGMAS[i]), error_percent(high, SIGMAS[i]));
    }
}

} // namespace
} // namespace keenstack

int main() {
    using namespace keenstack;
    std::vector<Plane> scenes;
    for (unsigned seed : SCENE_SEEDS) {
        scenes.push_back(test::textured_scene(SIZE, SIZE, seed));
    }
    std::printf("MTF50 in cycles per pixel; optimum = share of the Dawes limit, uncapped "
                "(%.1f µm, %.0f mm, %.0f mm aperture); Sun profile, window found automatically\n",
                PIXEL_UM, FOCAL_MM, APERTURE_MM);
    bool all_ordered = true;
    for (double noise : NOISES) {
        std::printf("\n=== noise sigma %.3f (scene deviation 0.1)\n", noise);
        std::vector<std::vector<Metrics>> runs;
        for (std::size_t k = 0; k < scenes.size(); ++k) {
            std::vector<Metrics> series = measure_series(scenes[k], noise);
            if (series.empty()) {
                return 1;
            }
            print_series(series, SCENE_SEEDS[k]);
            all_ordered = ordered(series) && all_ordered;
            runs.push_back(std::move(series));
        }
        print_summary(runs);
    }
    return all_ordered ? 0 : 1;
}
