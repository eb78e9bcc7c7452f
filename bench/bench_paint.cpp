// SPDX-License-Identifier: MIT
// Painting a view must cost a small part of a frame: the chart with six curves at 1100 × 500 px is
// expected to paint in under 5 ms in either mode. Each case paints once to warm up (prepared paths,
// glyph caches), then times one paint per iteration; the repetitions report the median.
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "base/palette.h"
#include "measured_curves.h"
#include "ui/chart.h"
#include "ui/theme.h"

#include <functional>
#include <vector>

namespace keenstack {
namespace {

constexpr int WIDTH = 1100;
constexpr int HEIGHT = 500;
constexpr int REPETITIONS = 15;

/// Times painting `widget` into an image of its size on the window's dark ground, as the screen
/// would receive it; `before_each` runs before every timed paint. The first paint is not counted.
void time_paint(
    benchmark::State& state, QWidget& widget, const std::function<void()>& before_each = [] {}) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(qcolor(C.BG_0));
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    for (auto _ : state) {
        before_each();
        widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(image.constBits());
    }
}

/// Sets up `chart` in `mode` with six measured-looking curves, one of them the winner, fully grown.
void fill_chart(ui::PsdChart& chart, const QString& mode) {
    chart.resize(WIDTH, HEIGHT);
    chart.set_mode(mode);
    const std::vector<Metrics> records = test::six_measured_records();
    chart.set_data(records, {50, 125}, 150);
    chart.animation().setCurrentTime(chart.animation().totalDuration());
}

void time_chart(benchmark::State& state, const QString& mode) {
    ui::PsdChart chart;
    fill_chart(chart, mode);
    time_paint(state, chart);
}

void BM_PaintChartSharpness(benchmark::State& state) {
    time_chart(state, QStringLiteral("mtf"));
}
BENCHMARK(BM_PaintChartSharpness)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

void BM_PaintChartSpectrum(benchmark::State& state) {
    time_chart(state, QStringLiteral("psd"));
}
BENCHMARK(BM_PaintChartSpectrum)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

// A paint after the emphasis changed (the pointer moved onto another curve), which strokes the
// curves anew: what each frame of the grow animation costs too.
void BM_PaintChartNewFocus(benchmark::State& state) {
    ui::PsdChart chart;
    fill_chart(chart, QStringLiteral("mtf"));
    int focus = 0;
    time_paint(state, chart, [&] {
        chart.set_highlight(focus);
        focus = (focus + 1) % 6;
    });
}
BENCHMARK(BM_PaintChartNewFocus)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace keenstack

// Widgets need an application; the offscreen platform lets the benchmark run without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
