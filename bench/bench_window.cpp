// SPDX-License-Identifier: MIT
// Finding the common window must cost little next to reading the files: auto_window_for_all over
// eight 4000 × 3000 planes is expected to take at most 30 % of load_image of their uncompressed
// 16-bit TIFF files, loaded as a run loads them, kept and into first-touch memory (see first_touch.h).
#include <cmath>
#include <cstdint>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "analysis/core/image.h"
#include "analysis/core/plane.h"
#include "analysis/core/window.h"
#include "analysis/profiles.h"
#include "first_touch.h"
#include "ratio_reporter.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000;
constexpr int IMAGES = 8;
constexpr double TARGET_RATIO = 0.30;
constexpr int FIRST_TOUCH_ROUNDS = 5;

// Granulation-like structure, drifting a little from image to image, with grain of its own in each.
Plane scene(int index) {
    std::vector<double> sin_x(WIDTH);
    std::vector<double> cos_x(WIDTH);
    for (int x = 0; x < WIDTH; ++x) {
        sin_x[static_cast<std::size_t>(x)] = std::sin(0.031 * (x + index));
        cos_x[static_cast<std::size_t>(x)] = std::cos(0.7 * (x + index));
    }
    PlaneWriter writer(WIDTH, HEIGHT);
    std::uint32_t state = 2024u + static_cast<std::uint32_t>(index);
    for (int y = 0; y < HEIGHT; ++y) {
        const double cos_y = std::cos(0.027 * y);
        const double fine_y = std::sin(0.3 * y);
        float* row = writer.row(y);
        for (int x = 0; x < WIDTH; ++x) {
            state = state * 1664525u + 1013904223u;
            const double grain = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
            const auto i = static_cast<std::size_t>(x);
            row[x] =
                static_cast<float>(0.5 + 0.2 * sin_x[i] * cos_y + 0.1 * cos_x[i] * fine_y + 0.02 * grain);
        }
    }
    return std::move(writer).finish();
}

struct Fixture {
    QTemporaryDir dir;
    std::vector<QString> paths;
    std::vector<Plane> planes;
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture made;
        for (int i = 0; i < IMAGES; ++i) {
            made.planes.push_back(scene(i));
            made.paths.push_back(QDir(made.dir.path()).filePath(QStringLiteral("bench_%1.tif").arg(i)));
            test::write_plane_tiff(made.paths.back(), made.planes.back());
        }
        return made;
    }();
    return f;
}

void BM_LoadEightImages(benchmark::State& state) {
    for (auto _ : state) {
        for (const QString& path : fixture().paths) {
            benchmark::DoNotOptimize(load_image(path, WIDTH));
        }
    }
}
BENCHMARK(BM_LoadEightImages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AutoWindowForAll(benchmark::State& state) {
    const Profile& sun = get_profile(Target::Sun);
    for (auto _ : state) {
        benchmark::DoNotOptimize(auto_window_for_all(fixture().planes, sun));
    }
}
BENCHMARK(BM_AutoWindowForAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The images are kept to the end, as the run keeps them.
double first_touch_load() {
    return bench::first_touch_median(FIRST_TOUCH_ROUNDS, [] {
        std::vector<LoadedImage> images;
        for (const QString& path : fixture().paths) {
            images.push_back(load_image(path, WIDTH));
        }
    });
}

} // namespace
} // namespace keenstack

int main(int argc, char** argv) {
    return keenstack::bench::run_ratio_benchmarks(
        argc, argv, [] { keenstack::fixture(); }, "BM_LoadEightImages", keenstack::first_touch_load,
        "BM_AutoWindowForAll", keenstack::TARGET_RATIO);
}
