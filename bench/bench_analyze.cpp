// SPDX-License-Identifier: MIT
// Measuring one image must cost little next to reading it: analyze of a 4000 × 3000 plane with a
// 512 window is expected to take at most a quarter of load_image of its uncompressed 16-bit TIFF,
// loaded as a run loads it, into first-touch memory (see first_touch.h).
#include <cmath>
#include <cstdint>
#include <optional>

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "analysis/core/image.h"
#include "analysis/core/metrics.h"
#include "analysis/core/plane.h"
#include "analysis/profiles.h"
#include "first_touch.h"
#include "ratio_reporter.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000;
constexpr double TARGET_RATIO = 0.25;
constexpr int FIRST_TOUCH_ROUNDS = 9;
const Rect WINDOW{1744, 1244, 512};

// Granulation-like structure with a little grain; the content hardly matters for the cost.
Plane scene() {
    PlaneWriter writer(WIDTH, HEIGHT);
    std::uint32_t state = 2024u;
    for (int y = 0; y < HEIGHT; ++y) {
        float* row = writer.row(y);
        for (int x = 0; x < WIDTH; ++x) {
            state = state * 1664525u + 1013904223u;
            const double grain = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
            row[x] = static_cast<float>(0.5 + 0.2 * std::sin(0.031 * x) * std::cos(0.027 * y) +
                                        0.1 * std::sin(0.7 * x + 0.3 * y) + 0.02 * grain);
        }
    }
    return std::move(writer).finish();
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    LoadedImage image;
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture made;
        made.path = QDir(made.dir.path()).filePath(QStringLiteral("bench.tif"));
        test::write_plane_tiff(made.path, scene());
        made.image = load_image(made.path, WIDTH);
        return made;
    }();
    return f;
}

void BM_LoadImage(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(load_image(fixture().path, WIDTH));
    }
}
BENCHMARK(BM_LoadImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Analyze(benchmark::State& state) {
    const Profile& sun = get_profile(Target::Sun);
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyze(fixture().image, sun, WINDOW, {}, std::nullopt));
    }
}
BENCHMARK(BM_Analyze)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double first_touch_load() {
    return bench::first_touch_median(FIRST_TOUCH_ROUNDS, [] { load_image(fixture().path, WIDTH); });
}

} // namespace
} // namespace keenstack

int main(int argc, char** argv) {
    return keenstack::bench::run_ratio_benchmarks(
        argc, argv, [] { keenstack::fixture(); }, "BM_LoadImage", keenstack::first_touch_load, "BM_Analyze",
        keenstack::TARGET_RATIO);
}
