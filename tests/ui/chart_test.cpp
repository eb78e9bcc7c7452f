// SPDX-License-Identifier: MIT
#include "ui/chart.h"

#include "base/palette.h"
#include "i18n/i18n.h"
#include "support/measured_curves.h"
#include "support/qstring_print.h"
#include "ui/theme.h"
#include "widget_testing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace keenstack::ui {
namespace {

using keenstack::testing::finish_animation;
using keenstack::testing::LanguageScope;
using keenstack::testing::save_screenshot;

// The size the main window gives the chart; the plot then spans 88 … 1084 × 16 … 466 in "mtf"
// mode and 52 … 1084 × 16 … 466 in "psd" mode.
constexpr int WIDTH = 1100;
constexpr int HEIGHT = 500;
// The plot is 450 px tall at this size; the hit tests aim at these edges.
constexpr double PLOT_TOP = 16.0;
constexpr double PLOT_BOTTOM = 466.0;

/// A record whose power (as decades) and sharpness are given on the chart's own grid, so that the
/// chart's interpolation hands them back unchanged.
Metrics on_grid(const std::function<double(int)>& decades, const std::function<double(int)>& sharpness) {
    // Grid point k sits at 0.004 + k · 0.496 / 255 cycles per pixel, so k = 0 is 0.004 and k = 255
    // is 0.5, the Nyquist limit. The power stored is 10^decades(k).
    Metrics record;
    record.name = QStringLiteral("grid.tif");
    for (int k = 0; k < GRID_POINTS; ++k) {
        record.psd_bins.push_back(0.004 + k * 0.496 / 255);
        record.psd.push_back(std::pow(10.0, decades(k)));
        record.mtf_curve.push_back(sharpness(k));
    }
    return record;
}

/// Flat curves: every point at `sharpness`, power at the run's peak.
Metrics flat(double sharpness, bool winner = false) {
    // Zero decades means a power of 1 at every point, so every point equals the peak and each
    // curve's y is 0.
    Metrics record = on_grid([](int) { return 0.0; }, [=](int) { return sharpness; });
    record.is_winner = winner;
    return record;
}

/// A chart of the main window's size holding `records`, grown to the end.
std::unique_ptr<PsdChart> grown_chart(const std::vector<Metrics>& records, ChartMode mode = ChartMode::Mtf) {
    // The size and mode are set before the data, and the growth animation is run to its end so
    // that curves, areas and markers are all drawn.
    auto chart = std::make_unique<PsdChart>();
    chart->resize(WIDTH, HEIGHT);
    chart->set_mode(mode);
    chart->set_data(records, {50, 125}, 150);
    finish_animation(chart->animation());
    return chart;
}

/// What the chart paints, on a transparent image (the chart fills no background of its own).
QImage painted(PsdChart& chart) {
    // A transparent start means any pixel with alpha above 0 was painted by the chart itself.
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    chart.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

TEST(PsdChartData, SpanKeepsTheDeepestPointJustAboveTheBottom) {
    // Power 3 dB above the peak left of the first counted point must not move the peak; a second
    // curve one decade down must be measured against the first one's peak.
    struct Case {
        double deepest;
        double span;
    };
    // The cases fit span = max(3, min(8, 0.45 − deepest)): −5.2 gives 5.65, −7.55 gives 8, and
    // −2.55 gives 3.0. Points below −9 are clamped to −9 on the curve.
    const Case cases[] = {
        {-2.0, 3.0}, {-2.55, 3.0}, {-5.2, 5.65}, {-7.55, 8.0}, {-9.0, 8.0}, {-12.0, 8.0},
    };
    for (const Case& c : cases) {
        // The curve is 0.3 decades before the first counted point, then falls from 0 at index 5 to
        // `deepest` at index 255. The y[5] check shows the peak is taken at index 5, not at the
        // 0.3 before it.
        const Metrics deep =
            on_grid([&](int k) { return k < PsdChart::FIRST_BIN ? 0.3 : c.deepest * (k - 5) / 250.0; },
                    [](int) { return 1.0; });
        // A flat curve one decade down stays at −1 because it is measured against the first
        // curve's peak.
        const Metrics lower = on_grid([](int) { return -1.0; }, [](int) { return 1.0; });
        const auto chart = grown_chart({deep, lower});
        EXPECT_NEAR(chart->span(), c.span, 1e-9) << c.deepest;
        ASSERT_EQ(chart->curves().size(), 2u);
        EXPECT_NEAR(chart->curves()[0].y[0], 0.3, 1e-9) << c.deepest;
        EXPECT_NEAR(chart->curves()[0].y[5], 0.0, 1e-9) << c.deepest;
        EXPECT_NEAR(chart->curves()[0].y[255], std::max(c.deepest, -9.0), 1e-9) << c.deepest;
        EXPECT_NEAR(chart->curves()[1].y[100], -1.0, 1e-9) << c.deepest;
    }
}

TEST(PsdChartData, InterpolatesMeasuredBinsOntoTheGrid) {
    // Bins of a 512 window: (i + 1) / 512 cycles per pixel. Index 0 (0.004) lies between bins 1
    // and 2; index 255 (0.5) beyond the last bin, which holds its value.
    const Metrics record = test::measured_record(QStringLiteral("a.tif"), 0.2, 1e-6);
    const auto chart = grown_chart({record});
    const ChartCurve& curve = chart->curves()[0];
    // 0.004 × 512 = 2.048, which lies between bin 1 (2/512) and bin 2 (3/512); the weight t0 is
    // 0.048.
    const double t0 = (0.004 - 2.0 / 512) / (1.0 / 512);
    EXPECT_NEAR(curve.mtf[0], record.mtf_curve[1] + t0 * (record.mtf_curve[2] - record.mtf_curve[1]), 1e-12);
    EXPECT_DOUBLE_EQ(curve.mtf[255], record.mtf_curve[254]);
    // The spectrum falls throughout, so the peak is its value at the first counted point.
    const double position = (0.004 + 5 * 0.496 / 255) * 512.0 - 1.0;
    const auto below = static_cast<std::size_t>(position);
    const double peak = record.psd[below] +
                        (position - static_cast<double>(below)) * (record.psd[below + 1] - record.psd[below]);
    // y holds log10 of power over the peak, so a falling spectrum gives y ≤ 0 throughout.
    EXPECT_NEAR(curve.y[255], std::log10(record.psd[254] / peak), 1e-9);
}

// The record with only 8 spectrum points is dropped, and the remaining four take their colours by
// their place in the kept list. The planet record has no MTF curve and draws as zeros. Overshoot
// is clamped, 1.9 to 1.4 and −0.3 to 0. An index outside the curves gets the text colour TX_2.
TEST(PsdChartData, KeepsRecordsWithASpectrumAndColoursThemByTheirPlace) {
    Metrics too_short = flat(1.0);
    too_short.name = QStringLiteral("short.tif");
    too_short.psd.resize(8);
    too_short.psd_bins.resize(8);
    Metrics plain = test::measured_record(QStringLiteral("plain.tif"), 0.12, 1e-6);
    Metrics winner = test::measured_record(QStringLiteral("winner.tif"), 0.2, 1e-6, true);
    Metrics planet = test::measured_record(QStringLiteral("planet.tif"), 0.15, 1e-6);
    planet.sharpness_is_relative = true;
    planet.mtf_curve.clear();
    Metrics overshoot = on_grid([](int) { return 0.0; }, [](int k) { return k < 100 ? 1.9 : -0.3; });
    overshoot.name = QStringLiteral("overshoot.tif");

    const auto chart = grown_chart({too_short, plain, winner, planet, overshoot});
    const std::vector<ChartCurve>& curves = chart->curves();
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[0].name, "plain.tif");
    EXPECT_EQ(curves[3].name, "overshoot.tif");
    EXPECT_EQ(curves[0].color, CURVE_COLORS[0]);
    EXPECT_EQ(curves[1].color, CURVE_WINNER); // uses up place 1 of the list
    EXPECT_EQ(curves[2].color, CURVE_COLORS[2]);
    EXPECT_EQ(curves[3].color, CURVE_COLORS[3]);
    EXPECT_TRUE(curves[1].winner);
    EXPECT_DOUBLE_EQ(curves[0].mtf50, 0.12);
    EXPECT_DOUBLE_EQ(curves[2].mtf50, 0.0); // relative run: no MTF50 to mark
    for (int k = 0; k < GRID_POINTS; ++k) {
        const auto i = static_cast<std::size_t>(k);
        EXPECT_EQ(curves[2].mtf[i], 0.0) << k;
        EXPECT_EQ(curves[3].mtf[i], k < 100 ? 1.4 : 0.0) << k;
    }
    EXPECT_EQ(chart->curve_color(3), CURVE_COLORS[3]);
    EXPECT_EQ(chart->curve_color(4), C.TX_2);
    EXPECT_EQ(chart->curve_color(-1), C.TX_2);
}

// A single curve gets the first colour, or the winner colour if it is the winner.
TEST(PsdChartData, OneImageDrawsInTheFirstColourOrAsWinner) {
    for (const bool winner : {false, true}) {
        const auto chart = grown_chart({flat(1.0, winner)});
        EXPECT_EQ(chart->curve_color(0), winner ? CURVE_WINNER : CURVE_COLORS[0]);
    }
}

// A NaN in power or sharpness drops that point to the floor, −9 decades or 0 sharpness, and leaves
// its neighbours untouched.
TEST(PsdChartData, ANotANumberDrawsOnTheFloor) {
    Metrics record = flat(0.8);
    record.psd[40] = std::nan("");
    record.mtf_curve[40] = std::nan("");
    const auto chart = grown_chart({record});
    ASSERT_EQ(chart->curves().size(), 1u);
    const ChartCurve& curve = chart->curves()[0];
    EXPECT_EQ(curve.y[40], -9.0);
    EXPECT_EQ(curve.y[41], 0.0);
    EXPECT_EQ(curve.mtf[40], 0.0);
    EXPECT_EQ(curve.mtf[41], 0.8);
}

TEST(PsdChartData, WithoutUsableSpectrumTheChartIsEmpty) {
    // 10^−400 underflows to 0.0 in a double, so this spectrum has no power at all.
    const Metrics zeros = on_grid([](int) { return -400.0; }, [](int) { return 1.0; });
    // Power only left of the first counted point: the peak search finds nothing.
    const Metrics low_only =
        on_grid([](int k) { return k < PsdChart::FIRST_BIN ? 0.0 : -400.0; }, [](int) { return 1.0; });
    Metrics eight = flat(1.0);
    eight.psd.resize(8);
    // The runs are empty, too short, without power, and one whose only power lies before the
    // counted points, mixed with a short record. Each run replaces two earlier good curves, which
    // shows that set_data drops the old curves instead of keeping them.
    const std::vector<std::vector<Metrics>> runs = {{}, {eight}, {zeros}, {low_only, eight}};
    for (const std::vector<Metrics>& run : runs) {
        const auto chart = grown_chart({flat(0.5), flat(0.7)});
        chart->set_data(run, {50, 125}, 150);
        EXPECT_TRUE(chart->curves().empty()) << run.size();
        EXPECT_EQ(chart->curve_color(0), C.TX_2);
        EXPECT_EQ(chart->curve_at(QPointF(500, PLOT_BOTTOM)), -1);
        EXPECT_TRUE(chart->stroke_plan().empty());
    }
}

TEST(PsdChartHitTest, TakesTheNearestCurveWithinFourteenPixels) {
    // In "mtf" mode at 1100 × 500 a sharpness v lies at y = 466 − v / 1.15 · 450; the values are
    // chosen so that these y are exact: 466, 451.9375, 16 (clamped), 16, and 241 / 353.5.
    const double step = 1.15 / 32;
    const Metrics stepped = on_grid([](int) { return 0.0; }, [](int k) { return k < 128 ? 0.575 : 0.2875; });
    const auto chart = grown_chart({flat(0.0), flat(step), flat(1.3), flat(1.3), stepped});
    ASSERT_DOUBLE_EQ(chart->y_at(step), 451.9375);
    struct Case {
        const char* what;
        double x;
        double y;
        int expected;
    };
    const double mid_x = chart->x_at(100);
    // The cases show that ties go to the lower index and that the 14 px reach is exclusive: 13.75
    // px still hits, 14 px misses. Outside the plot nothing is hit, but the right edge, 1084,
    // still is. Left of the first drawn point, the curve's first value counts.
    const Case cases[] = {
        {"on the lowest curve", mid_x, PLOT_BOTTOM, 0},
        {"halfway between two curves: the lower index", mid_x, (PLOT_BOTTOM + 451.9375) / 2.0, 0},
        {"nearer the second curve", mid_x, 455.0, 1},
        {"two equal curves: the lower index", mid_x, PLOT_TOP, 2},
        {"13.75 px away", mid_x, PLOT_TOP + 13.75, 2},
        {"14 px away", mid_x, PLOT_TOP + 14.0, -1},
        {"far from every curve", mid_x, 300.0, -1},
        {"left of the plot", 80.0, PLOT_BOTTOM, -1},
        {"below the plot", mid_x, PLOT_BOTTOM + 1.0, -1},
        {"on the plot's right edge", 1084.0, PLOT_BOTTOM, 0},
        {"left of the first drawn point", chart->x_at(2), 241.0, 4},
        {"last index of the first step", chart->x_at(127.5), 241.0, 4},
        {"first index of the second step", chart->x_at(128.2), 241.0, -1},
        {"second step", chart->x_at(128.2), 353.5, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chart->curve_at(QPointF(c.x, c.y)), c.expected) << c.what;
    }
}

// Six curves, flat and 56.25 px apart in "mtf" mode; the fourth is the winner.
std::vector<Metrics> six_flat_curves() {
    // Sharpness 1.15 · (i + 1) / 8 puts the curves 450 / 8 = 56.25 px apart; index 3 is the
    // winner.
    std::vector<Metrics> records;
    for (int i = 0; i < 6; ++i) {
        records.push_back(flat(1.15 * (i + 1) / 8.0, i == 3));
    }
    return records;
}

TEST(PsdChartPlan, WinnerLastFocusBeforeItOthersFadedAroundAFocus) {
    struct Case {
        int highlight;
        std::vector<int> order;
        std::vector<int> faded;
    };
    // Unfocused curves are drawn in index order, then the focused curve, then the winner last. A
    // focus fades all curves except itself and the winner to alpha 70. When the focus is the
    // winner, the order stays the same.
    const Case cases[] = {
        {-1, {0, 1, 2, 4, 5, 3}, {}},
        {1, {0, 2, 4, 5, 1, 3}, {0, 2, 4, 5}},
        {3, {0, 1, 2, 4, 5, 3}, {0, 1, 2, 4, 5}},
    };
    const auto chart = grown_chart(six_flat_curves());
    for (const Case& c : cases) {
        chart->set_highlight(c.highlight);
        const std::vector<CurveStroke> plan = chart->stroke_plan();
        std::vector<int> order;
        for (const CurveStroke& stroke : plan) {
            order.push_back(stroke.index);
            const bool faded = std::find(c.faded.begin(), c.faded.end(), stroke.index) != c.faded.end();
            // The colour keeps its RGB and only its alpha changes. The winner and the focus are
            // drawn 2.4 px wide, others 1.4, and only the winner has a filled area.
            EXPECT_EQ(stroke.color.alpha(), faded ? 70 : 255) << c.highlight << " curve " << stroke.index;
            EXPECT_EQ(stroke.color.rgb(), qcolor(chart->curve_color(stroke.index)).rgb());
            const bool wide = stroke.index == 3 || stroke.index == c.highlight;
            EXPECT_EQ(stroke.width, wide ? 2.4 : 1.4) << c.highlight << " curve " << stroke.index;
            EXPECT_EQ(stroke.area, stroke.index == 3);
        }
        EXPECT_EQ(order, c.order) << c.highlight;
    }
}

TEST(PsdChartPlan, GrowsLeftToRightWithAreaAndMarkersLate) {
    // OutCubic over 1100 ms: 200 ms → 0.452, 300 ms → 0.615, 400 ms → 0.742.
    struct Case {
        int ms;
        bool curves;
        bool area;
        bool markers;
    };
    // The cases bracket each stage of the growth: no curves at 20 ms (progress about 0.05), curves
    // by 0.452, the winner's area by 0.615, markers by 0.742.
    const Case cases[] = {
        {0, false, false, false}, {20, false, false, false}, {200, true, false, false},
        {300, true, true, false}, {400, true, true, true},   {1100, true, true, true},
    };
    std::vector<Metrics> records = test::six_measured_records();
    const auto chart = grown_chart(records);
    // Setting the data again restarts the growth from zero; setCurrentTime then places it at each
    // case's time.
    chart->set_data(records, {50, 125}, 150);
    for (const Case& c : cases) {
        chart->animation().setCurrentTime(c.ms);
        const std::vector<CurveStroke> plan = chart->stroke_plan();
        EXPECT_EQ(!plan.empty(), c.curves) << c.ms << " ms, progress " << chart->progress();
        if (plan.empty()) {
            continue;
        }
        EXPECT_EQ(plan.back().area, c.area) << c.ms;
        EXPECT_EQ(plan.back().marker.has_value(), c.markers) << c.ms;
    }
}

// Keys match exactly: no other case, no trimming, and the empty text has no mode.
TEST(ChartModeKeys, RoundTripAndAnyOtherTextIsNoMode) {
    EXPECT_EQ(chart_mode_key(ChartMode::Mtf), "mtf");
    EXPECT_EQ(chart_mode_key(ChartMode::Psd), "psd");
    EXPECT_EQ(chart_mode_from_key("mtf"), ChartMode::Mtf);
    EXPECT_EQ(chart_mode_from_key("psd"), ChartMode::Psd);
    for (const char* other : {"", "MTF", "spectrum", "psd "}) {
        EXPECT_EQ(chart_mode_from_key(other), std::nullopt) << other;
    }
}

TEST(PsdChartPlan, MarksMtf50OnTheHalfLineInsideTheDrawnRange) {
    struct Case {
        const char* what;
        double mtf50;
        bool relative;
        ChartMode mode;
        int highlight;
        double index; // expected position on the grid index axis, -1 for no marker
        int alpha;
    };
    // The marker's grid index is mtf50 × 510, so 0.25 gives 127.5. It appears only strictly
    // between the first drawn point, index 11, and Nyquist at index 255. It does not appear for an
    // unmeasurable value, a relative run, or the power spectrum. A marker on an unfocused curve
    // fades to alpha 110.
    const Case cases[] = {
        {"0.25 at index 127.5", 0.25, false, ChartMode::Mtf, -1, 127.5, 255},
        {"faded when another curve has the focus", 0.25, false, ChartMode::Mtf, 1, 127.5, 110},
        {"just right of the first drawn point", 12.0 / 510, false, ChartMode::Mtf, -1, 12.0, 255},
        {"on the first drawn point", 11.0 / 510, false, ChartMode::Mtf, -1, -1, 0},
        {"at Nyquist", 0.5, false, ChartMode::Mtf, -1, -1, 0},
        {"beyond Nyquist", 0.6, false, ChartMode::Mtf, -1, -1, 0},
        {"not measurable", 0.0, false, ChartMode::Mtf, -1, -1, 0},
        {"relative sharpness (planets)", 0.25, true, ChartMode::Mtf, -1, -1, 0},
        {"power spectrum", 0.25, false, ChartMode::Psd, -1, -1, 0},
    };
    for (const Case& c : cases) {
        Metrics record = flat(0.8);
        record.mtf50 = c.mtf50;
        record.sharpness_is_relative = c.relative;
        const auto chart = grown_chart({record, flat(0.3)}, c.mode);
        chart->set_highlight(c.highlight);
        const std::vector<CurveStroke> plan = chart->stroke_plan();
        const auto stroke =
            std::find_if(plan.begin(), plan.end(), [](const CurveStroke& s) { return s.index == 0; });
        ASSERT_NE(stroke, plan.end()) << c.what;
        ASSERT_EQ(stroke->marker.has_value(), c.index >= 0) << c.what;
        if (stroke->marker) {
            // In "mtf" mode x runs 88 … 1084 over grid indices 0 … 255, and the half line lies at
            // 466 − 0.5 / 1.15 · 450 ≈ 270.35.
            EXPECT_NEAR(stroke->marker->x(), 88.0 + c.index / 255 * 996.0, 1e-9) << c.what;
            EXPECT_NEAR(stroke->marker->y(), 466.0 - 0.5 / 1.15 * 450.0, 1e-9) << c.what;
            EXPECT_EQ(stroke->marker_color.rgb(), qcolor(CURVE_COLORS[0]).rgb()) << c.what;
            EXPECT_EQ(stroke->marker_color.alpha(), c.alpha) << c.what;
        }
    }
}

TEST(PsdChartAxes, GridFollowsModeAndSpan) {
    struct Line {
        Qt::Orientation orientation;
        double at;
        const char* label;
        bool half;
    };
    struct Case {
        ChartMode mode;
        double deepest;
        std::vector<Line> lines;
    };
    constexpr Qt::Orientation H = Qt::Horizontal;
    constexpr Qt::Orientation V = Qt::Vertical;
    // "psd" with span s: y(d) = 466 − (d + s) / (s + 0.35) · 450; x(b) = 52 + b / 255 · 1032.
    const auto psd_y = [](double d, double s) { return 466.0 - (d + s) / (s + 0.35) * 450.0; };
    const auto psd_x = [](double b) { return 52.0 + b / 255.0 * 1032.0; };
    const std::vector<Line> ticks = {
        {V, psd_x(0), "0", false},     {V, psd_x(50), "50", false},   {V, psd_x(100), "100", false},
        {V, psd_x(150), "150", false}, {V, psd_x(200), "200", false}, {V, psd_x(255), "255", false},
    };
    const auto with_ticks = [&](std::vector<Line> lines) {
        lines.insert(lines.end(), ticks.begin(), ticks.end());
        return lines;
    };
    // "mtf" mode has three captioned lines, with the middle one marked half. "psd" mode draws one
    // line per decade from 0 down to the span, plus ticks at grid indices 0, 50 … 255. For span
    // 5.65, 10⁰ lies at 466 − 5.65 / 6.0 · 450 = 42.25. With spans of 3 and 8 the deepest decade
    // lands exactly on 466.
    const Case cases[] = {
        {ChartMode::Mtf,
         -3.0,
         {{H, 466.0 - 450.0 / 1.15, "volles Detail", false},
          {H, 466.0 - 0.5 / 1.15 * 450.0, "die Hälfte", true},
          {H, 466.0, "nichts mehr", false}}},
        {ChartMode::Psd, -5.2,
         with_ticks({{H, psd_y(0, 5.65), "10⁰", false},
                     {H, psd_y(-1, 5.65), "10⁻¹", false},
                     {H, psd_y(-2, 5.65), "10⁻²", false},
                     {H, psd_y(-3, 5.65), "10⁻³", false},
                     {H, psd_y(-4, 5.65), "10⁻⁴", false},
                     {H, psd_y(-5, 5.65), "10⁻⁵", false}})},
        {ChartMode::Psd, // a shallow spectrum keeps the deepest line at the plot's foot
         -2.0,
         with_ticks({{H, psd_y(0, 3.0), "10⁰", false},
                     {H, psd_y(-1, 3.0), "10⁻¹", false},
                     {H, psd_y(-2, 3.0), "10⁻²", false},
                     {H, 466.0, "10⁻³", false}})},
        {ChartMode::Psd, -12.0,
         with_ticks({{H, psd_y(0, 8.0), "10⁰", false},
                     {H, psd_y(-1, 8.0), "10⁻¹", false},
                     {H, psd_y(-2, 8.0), "10⁻²", false},
                     {H, psd_y(-3, 8.0), "10⁻³", false},
                     {H, psd_y(-4, 8.0), "10⁻⁴", false},
                     {H, psd_y(-5, 8.0), "10⁻⁵", false},
                     {H, psd_y(-6, 8.0), "10⁻⁶", false},
                     {H, psd_y(-7, 8.0), "10⁻⁷", false},
                     {H, 466.0, "10⁻⁸", false}})},
    };
    for (const Case& c : cases) {
        const Metrics record =
            on_grid([&](int k) { return c.deepest * std::max(k - 5, 0) / 250.0; }, [](int) { return 1.0; });
        const auto chart = grown_chart({record}, c.mode);
        const std::vector<GridLine> lines = chart->grid_lines();
        ASSERT_EQ(lines.size(), c.lines.size()) << chart_mode_key(c.mode).toStdString() << " " << c.deepest;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].orientation, c.lines[i].orientation) << c.lines[i].label;
            EXPECT_NEAR(lines[i].at, c.lines[i].at, 1e-9) << c.lines[i].label;
            EXPECT_EQ(lines[i].label, QString::fromUtf8(c.lines[i].label));
            EXPECT_EQ(lines[i].half, c.lines[i].half) << c.lines[i].label;
        }
    }
}

// Under an English language scope the three sharpness captions are English rather than the German
// ones expected in the previous test.
TEST(PsdChartAxes, SharpnessCaptionsFollowTheLanguage) {
    const LanguageScope english(QStringLiteral("en"));
    const auto chart = grown_chart({flat(1.0)});
    const std::vector<GridLine> lines = chart->grid_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].label, "full detail");
    EXPECT_EQ(lines[1].label, "half");
    EXPECT_EQ(lines[2].label, "nothing left");
}

/// Shows `chart` on the offscreen screen, so that the pointer reaches it through the window system.
void show(PsdChart& chart) {
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
}

// The point on curve `index` of six_flat_curves at grid index `grid_index`, rounded to whole
// pixels.
QPoint on_curve(const PsdChart& chart, int index, double grid_index = 120) {
    const double sharpness = 1.15 * (index + 1) / 8.0;
    return QPointF(chart.x_at(grid_index), chart.y_at(sharpness)).toPoint();
}

// A hovered curve gets the same emphasis a highlight would, and the highlight fades. Moving 30 px
// off, beyond the 14 px reach, or leaving the widget clears the hover but keeps the highlight.
TEST(PsdChartPointer, HoverOutranksTheHighlightUntilThePointerMovesOffOrLeaves) {
    const auto chart = grown_chart(six_flat_curves());
    chart->set_highlight(1);
    show(*chart);

    QTest::mouseMove(chart.get(), on_curve(*chart, 4));
    EXPECT_EQ(chart->hovered_index(), 4);
    EXPECT_EQ(chart->cursor().shape(), Qt::PointingHandCursor);
    for (const CurveStroke& stroke : chart->stroke_plan()) {
        const bool emphasised = stroke.index == 4 || stroke.index == 3;
        EXPECT_EQ(stroke.color.alpha(), emphasised ? 255 : 70) << stroke.index;
        EXPECT_EQ(stroke.width, emphasised ? 2.4 : 1.4) << stroke.index;
    }
    // Plan position 4 of 6 is the focused curve, drawn just before the winner.
    EXPECT_EQ(chart->stroke_plan()[4].index, 4); // the hovered curve just below the winner

    QTest::mouseMove(chart.get(), on_curve(*chart, 4) + QPoint(0, 30)); // between two curves
    EXPECT_EQ(chart->hovered_index(), -1);
    EXPECT_EQ(chart->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(chart->stroke_plan()[4].index, 1); // the highlight has the focus again

    QTest::mouseMove(chart.get(), on_curve(*chart, 2));
    EXPECT_EQ(chart->hovered_index(), 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart.get(), &leave);
    EXPECT_EQ(chart->hovered_index(), -1);
    EXPECT_EQ(chart->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(chart->highlighted_index(), 1);
}

TEST(PsdChartPointer, PressOnACurveReportsItsIndex) {
    struct Case {
        const char* what;
        QPoint position;
        Qt::MouseButton button;
        int expected; // -1: no signal
    };
    const auto chart = grown_chart(six_flat_curves());
    show(*chart);
    // Either mouse button reports a curve. A point 10 px off is within reach even left of the
    // drawn part, while 28 px lies almost midway between curves 56.25 px apart, beyond 14 px of
    // both.
    const Case cases[] = {
        {"on curve 2", on_curve(*chart, 2), Qt::LeftButton, 2},
        {"on the winner, right button", on_curve(*chart, 3, 240), Qt::RightButton, 3},
        {"10 px above curve 0, left of the drawn part", on_curve(*chart, 0, 3) - QPoint(0, 10),
         Qt::LeftButton, 0},
        {"between curves", on_curve(*chart, 4) + QPoint(0, 28), Qt::LeftButton, -1},
        {"in the left margin", QPoint(40, on_curve(*chart, 0).y()), Qt::LeftButton, -1},
    };
    for (const Case& c : cases) {
        QSignalSpy clicked(chart.get(), &PsdChart::curve_clicked);
        QTest::mouseClick(chart.get(), c.button, Qt::NoModifier, c.position);
        if (c.expected < 0) {
            EXPECT_EQ(clicked.count(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(clicked.count(), 1) << c.what;
        EXPECT_EQ(clicked.at(0).at(0).toInt(), c.expected) << c.what;
    }
}

TEST(PsdChartPainting, WinnerLiesOnTopOfAnEqualCurveAndTheFocusAbovePlainOnes) {
    // Two curves on one line at y = 241, both 2.4 px wide when drawn emphasised: pixel row 240
    // shows whichever is drawn last.
    struct Case {
        int winner;
        int highlight;
        const char* expected;
    };
    // An equal winner is drawn after the other curve even when that curve has the focus. Without a
    // winner, the focused curve 0 covers the faded curve 1.
    const Case cases[] = {
        {0, -1, CURVE_WINNER},
        {1, 0, CURVE_WINNER},
        {-1, 0, CURVE_COLORS[0]},
    };
    // Both curves lie at 0.575, the middle of 0 … 1.15, which is y = 241 in "mtf" mode.
    for (const Case& c : cases) {
        const auto chart = grown_chart({flat(0.575, c.winner == 0), flat(0.575, c.winner == 1)});
        chart->set_highlight(c.highlight);
        EXPECT_EQ(painted(*chart).pixelColor(600, 240).rgba(), qcolor(c.expected).rgba())
            << c.winner << " " << c.highlight;
    }
}

TEST(PsdChartPainting, MarkerSitsOnTheHalfLineInTheCurveColour) {
    Metrics record = flat(0.8);
    record.mtf50 = 0.25;
    const auto chart = grown_chart({record});
    const QImage image = painted(*chart);
    const QPoint centre = QPointF(chart->x_at(127.5), chart->y_at(0.5)).toPoint();
    EXPECT_EQ(image.pixelColor(centre).rgba(), qcolor(CURVE_COLORS[0]).rgba());
    // Rows from 8 px below the marker's centre to 2 px above the plot's bottom are counted; more
    // than 40 painted rows show the dotted line.
    int dots = 0; // of the dotted line down to the plot's bottom
    for (int y = centre.y() + 8; y < static_cast<int>(PLOT_BOTTOM) - 2; ++y) {
        dots += image.pixelColor(centre.x(), y).alpha() > 0 ? 1 : 0;
    }
    EXPECT_GT(dots, 40);
}

TEST(PsdChartPainting, RightAfterNewDataOnlyAxesAndBandsShow) {
    // Half a decade below the peak from index 20 on: at index 30 the curve runs at y = 130.2, clear
    // of bands and grid lines.
    Metrics record = on_grid([](int k) { return k < 20 ? 0.0 : -0.5; }, [](int) { return 1.0; });
    record.is_winner = true;
    const auto chart = grown_chart({record}, ChartMode::Psd);
    // Setting the data again puts the growth back to progress 0, so the curve is not drawn yet
    // although axes and bands are.
    chart->set_data(std::vector<Metrics>{record}, {50, 125}, 150);
    EXPECT_EQ(chart->progress(), 0.0);
    const QImage image = painted(*chart);
    const QPoint on_curve(static_cast<int>(chart->x_at(30)), static_cast<int>(chart->y_at(-0.5)));
    EXPECT_EQ(image.pixelColor(on_curve).alpha(), 0);
    // The detail band's tint, away from its caption and the grid lines.
    EXPECT_GT(image.pixelColor(static_cast<int>(chart->x_at(60)), 300).alpha(), 0);

    finish_animation(chart->animation());
    // Once the growth has finished, the same pixel is fully covered by the curve.
    EXPECT_EQ(painted(*chart).pixelColor(on_curve).alpha(), 255);
}

TEST(PsdChartPainting, PaintsAnewWhenFocusModeOrSizeChange) {
    // Curve 0 runs at y = 241 in "mtf" mode at 1100 × 500 (pixel rows 240 and 241 under its
    // 2.4 px stroke when it has the focus), at 391 in 1100 × 800, at y(0) = 62.99 in "psd" mode.
    const auto chart = grown_chart({flat(0.575), flat(0.2875)});
    chart->set_highlight(0);
    const auto alpha_at = [&](int y) { return painted(*chart).pixelColor(600, y).alpha(); };
    EXPECT_EQ(alpha_at(240), 255);
    chart->set_highlight(1);
    EXPECT_LT(alpha_at(240), 100); // faded, and thinner
    chart->set_highlight(0);
    chart->resize(WIDTH, 800);
    // At a height of 800 the plot runs from 16 to 766, so sharpness 0.575 moves to its middle,
    // 391.
    EXPECT_EQ(alpha_at(240), 0);
    EXPECT_EQ(alpha_at(391), 255);
    chart->resize(WIDTH, HEIGHT);
    chart->set_mode(ChartMode::Psd);
    EXPECT_EQ(alpha_at(240), 0);
    EXPECT_EQ(alpha_at(62), 255);
}

TEST(PsdChartPainting, TooSmallForAPlotPaintsNothing) {
    // Plot width 131 − 88 − 16 = 27 px in "mtf" mode; 131 − 52 − 16 = 63 px in "psd" mode.
    for (const ChartMode mode : {ChartMode::Mtf, ChartMode::Psd}) {
        const auto chart = grown_chart({flat(0.575, true)}, mode);
        // Narrower in "mtf" mode, whose left margin is 88 rather than 52: at 27 px the plot is not
        // drawn at all, while at 63 px in "psd" mode it is.
        chart->resize(131, 300);
        const QImage image = painted(*chart);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(drawn > 0, mode == ChartMode::Psd) << chart_mode_key(mode).toStdString();
    }
}

/// Saves the chart in `mode` holding `records` as screenshot `name`, in a card on the window's dark
/// ground as the main window shows it.
void save_card(const QString& name, ChartMode mode, const std::vector<Metrics>& records) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, qcolor(C.BG_0));
    window.setPalette(palette);
    // The margins, 14 on each side and 12 above plus 8 below, are why the window is 28 wider and
    // 20 taller than the chart's own size. The name "Card" lets the stylesheet give the frame its
    // card look.
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("Card"));
    card->setStyleSheet(STYLESHEET);
    outer->addWidget(card);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(14, 12, 14, 8);
    auto* chart = new PsdChart;
    inner->addWidget(chart);
    window.resize(WIDTH + 28, HEIGHT + 20);
    chart->set_mode(mode);
    chart->set_data(records, {50, 125}, 150);
    finish_animation(chart->animation());
    save_screenshot(window, name);
}

TEST(PsdChartScreenshot, SixCurvesInBothModesAndEmptyInBothLanguages) {
    // Screenshots of both modes and of an empty chart, each in German and in English.
    for (const QString language : {"de", "en"}) {
        const LanguageScope scope(language);
        for (const ChartMode mode : {ChartMode::Mtf, ChartMode::Psd}) {
            save_card(QStringLiteral("chart_%1_%2").arg(chart_mode_key(mode), language), mode,
                      test::six_measured_records());
        }
        save_card(QStringLiteral("chart_empty_%1").arg(language), ChartMode::Mtf, {});
    }
}

} // namespace
} // namespace keenstack::ui
