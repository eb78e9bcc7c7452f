// SPDX-License-Identifier: MIT
// Painting must keep up with the pointer while the user zooms, pans, drags and hovers: one frame of
// a view as the main window shows it (1100 × 500 px) is expected to take under 5 ms, as a median
// over repetitions, after a first paint has warmed the caches up. A frame of real pixels panned at
// 1:1 over a whole 1920 × 1080 screen, alone or as two versions side by side, is expected to take
// under 16 ms, one screen refresh. Each view is one BENCHMARK function built on the shared
// paint_frames().
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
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
constexpr QSize SCREEN_SIZE(1920, 1080);
constexpr double TARGET_MS = 5.0;
constexpr double SCREEN_TARGET_MS = 16.0;
constexpr int REPETITIONS = 10;

/// Times one paint of `widget` per iteration into an image of the widget's size on the window's
/// dark ground, as a backing store would receive it; `before_each` runs before every timed paint.
/// The first paint, untimed, warms glyph and pixmap caches up.
void paint_frames(benchmark::State& state, QWidget& widget, const std::function<void()>& before_each = {},
                  QSize size = VIEW_SIZE) {
    widget.resize(size);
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

// A 4000 × 3000 stack, as a 12-megapixel camera records it, and its display copy.
const ui::ViewImage& large_stack(unsigned seed) {
    static std::map<unsigned, ui::ViewImage> made;
    ui::ViewImage& image = made[seed];
    if (image.image.data.empty()) {
        image.image =
            test::displayed_image(QStringLiteral("stack.tif"), test::textured_scene(4000, 3000, seed));
    }
    return image;
}

// Every frame is panned by a pixel, so that it renders its pixels anew as while dragging.
std::function<void()> pan_each_frame(ui::ImageView& view) {
    return [&view, step = 1.0]() mutable {
        view.pan_by({step, 0.0});
        step = -step;
    };
}

void BM_ImageViewOneToOneScreen(benchmark::State& state) {
    ui::ImageView view;
    view.resize(SCREEN_SIZE);
    view.set_image(large_stack(21));
    view.zoom_one_to_one();
    paint_frames(state, view, pan_each_frame(view), SCREEN_SIZE);
}
BENCHMARK(BM_ImageViewOneToOneScreen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->MeasureProcessCPUTime();

// Two versions side by side at 1:1, B following A, on one screen.
void BM_SideBySideOneToOneScreen(benchmark::State& state) {
    QWidget screen;
    auto* row = new QHBoxLayout(&screen);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* a = new ui::ImageView;
    auto* b = new ui::ImageView;
    row->addWidget(a);
    row->addWidget(b);
    screen.resize(SCREEN_SIZE);
    row->activate();
    a->set_image(large_stack(21));
    b->set_image(large_stack(22));
    QObject::connect(a, &ui::ImageView::view_changed, b, [a, b] { b->follow(*a); });
    a->zoom_one_to_one();
    paint_frames(state, screen, pan_each_frame(*a), SCREEN_SIZE);
}
BENCHMARK(BM_SideBySideOneToOneScreen)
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
            const double target = name.find("Screen") != std::string::npos ? SCREEN_TARGET_MS : TARGET_MS;
            std::printf("%s: median %.2f ms per frame, %.2f ms CPU (target under %.0f ms): %s\n",
                        name.c_str(), median.wall_ms, median.cpu_ms, target,
                        median.wall_ms < target ? "met" : "missed");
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
