// SPDX-License-Identifier: MIT
// Painting must keep up with the pointer while the user zooms, pans, drags and hovers: one frame of
// a view as the main window shows it (1100 × 500 px) is expected to take under 5 ms, as a median
// over repetitions, after a first paint has warmed the caches up. Each view is one BENCHMARK
// function built on the shared paint_frames().
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include "analysis/core/image.h"
#include "base/palette.h"
#include "measured_curves.h"
#include "synthetic.h"
#include "ui/chart.h"
#include "ui/imageview.h"
#include "ui/theme.h"

namespace keenstack {
namespace {

constexpr QSize VIEW_SIZE(1100, 500);
constexpr double TARGET_MS = 5.0;
constexpr int REPETITIONS = 10;

/// Times one paint of `widget` per iteration into an image of the widget's size on the window's
/// dark ground, as a backing store would receive it; `before_each` runs before every timed paint.
/// The first paint, untimed, warms glyph and pixmap caches up.
void paint_frames(benchmark::State& state, QWidget& widget, const std::function<void()>& before_each = {}) {
    widget.resize(VIEW_SIZE);
    QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(qcolor(C.BG_0));
    widget.render(&target);
    for (auto _ : state) {
        if (before_each) {
            before_each();
        }
        widget.render(&target);
        benchmark::DoNotOptimize(target.constBits());
        benchmark::ClobberMemory();
    }
}

// A Moon- or Sun-like 1400 px preview (the largest the loader makes) of a 2800 × 2000 image, with
// a shared window of 512 px, zoomed as a user would: with the pointer on the window's centre.
void show_image(ui::ImageView& view, double zoom) {
    static const ui::ViewImage image = [] {
        ui::ViewImage shown;
        shown.image =
            test::displayed_image(QStringLiteral("bench.tif"), test::textured_scene(2800, 2000, 11));
        return shown;
    }();
    const Rect window{1500, 760, 512};
    view.resize(VIEW_SIZE);
    view.set_image(image);
    view.set_rect(window, ui::WindowMode::Shared);
    const QPointF centre =
        view.image_to_screen(QPointF(window.x + window.size / 2.0, window.y + window.size / 2.0));
    // One notch of 120 zooms by 1.18.
    const int angle = static_cast<int>(std::lround(120.0 * std::log(zoom) / std::log(1.18)));
    QWheelEvent wheel(centre, centre, {}, {0, angle}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
}

void BM_ImageViewZoom1(benchmark::State& state) {
    ui::ImageView view;
    show_image(view, 1.0);
    paint_frames(state, view);
}
BENCHMARK(BM_ImageViewZoom1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->MeasureProcessCPUTime();

void BM_ImageViewZoom4(benchmark::State& state) {
    ui::ImageView view;
    show_image(view, 4.0);
    paint_frames(state, view);
}
BENCHMARK(BM_ImageViewZoom4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->MeasureProcessCPUTime();

/// Six measured-looking curves, one of them the winner, fully grown, in `mode`.
void fill_chart(ui::PsdChart& chart, ui::ChartMode mode) {
    chart.resize(VIEW_SIZE);
    chart.set_mode(mode);
    const std::vector<Metrics> records = test::six_measured_records();
    chart.set_data(records, {50, 125}, 150);
    chart.animation().setCurrentTime(chart.animation().totalDuration());
}

void BM_ChartSharpness(benchmark::State& state) {
    ui::PsdChart chart;
    fill_chart(chart, ui::ChartMode::Mtf);
    paint_frames(state, chart);
}
BENCHMARK(BM_ChartSharpness)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->MeasureProcessCPUTime();

void BM_ChartSpectrum(benchmark::State& state) {
    ui::PsdChart chart;
    fill_chart(chart, ui::ChartMode::Psd);
    paint_frames(state, chart);
}
BENCHMARK(BM_ChartSpectrum)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->MeasureProcessCPUTime();

// A paint after the emphasis changed (the pointer moved onto another curve) strokes the curves
// anew: what each frame of the grow animation costs too.
void BM_ChartNewFocus(benchmark::State& state) {
    ui::PsdChart chart;
    fill_chart(chart, ui::ChartMode::Mtf);
    int focus = 0;
    paint_frames(state, chart, [&] {
        chart.set_highlight(focus);
        focus = (focus + 1) % 6;
    });
}
BENCHMARK(BM_ChartNewFocus)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS)->MeasureProcessCPUTime();

/// Console output plus, at the end, each benchmark's median judged against the target. The CPU
/// time is the whole process's: Qt hands large fills to its thread pool, so on a busy machine the
/// wall time also holds the wait for those threads.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_verdicts() const {
        for (const auto& [name, median] : medians_) {
            std::printf("%s: median %.2f ms per frame, %.2f ms CPU (target under %.0f ms): %s\n",
                        name.c_str(), median.wall_ms, median.cpu_ms, TARGET_MS,
                        median.wall_ms < TARGET_MS ? "met" : "missed");
        }
    }

private:
    struct Median {
        double wall_ms = 0.0;
        double cpu_ms = 0.0;
    };
    std::map<std::string, Median> medians_;
};

} // namespace
} // namespace keenstack

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    benchmark::Initialize(&argc, argv);
    const QApplication app(argc, argv);
    keenstack::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_verdicts();
    benchmark::Shutdown();
    return 0;
}
