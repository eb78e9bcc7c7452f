// SPDX-License-Identifier: MIT
#include "export/report.h"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "export/save.h"
#include "i18n/i18n.h"
#include "qstring_print.h"
#include "synthetic.h"

namespace keenstack {
namespace {

// Checks the report's two image helpers against exact expected output: thumb_data_uri, which turns
// a crop into a PNG data URI, and chart_svg, which draws spectrum curves into one single-line SVG
// string. Thumbnails are decoded back with decode_thumb and checked for size, grey levels and the
// empty cases. Chart tests compare against sun_frame, a hand-built copy of the frame at the
// default 1100 × 380 size, and pull the curves out with paths_of. The fixture pins the language to
// German on both ends because the chart labels follow the process-wide language.
const QString SHIPPED_TEMPLATE_DIR = QStringLiteral(KEENSTACK_SOURCE_DIR "/src/export");

class Report : public testing::Test {
protected:
    // The language is process-wide, so resetting it here and again in TearDown keeps one test's
    // switch to English from leaking into the next.
    void SetUp() override { set_language("de"); }
    void TearDown() override { set_language("de"); }
};

// Expects the data-URI prefix followed by one unbroken base64 run. Decoding aborts on any bad
// base64 character, so malformed input gives a null image and the caller's size checks fail.
// EXPECT rather than ASSERT lets the caller still report its own mismatches.
QImage decode_thumb(const QString& uri) {
    const QString prefix = QStringLiteral("data:image/png;base64,");
    EXPECT_TRUE(uri.startsWith(prefix)) << uri.left(40).toStdString();
    const QByteArray base64 = uri.mid(prefix.size()).toLatin1();
    EXPECT_FALSE(base64.contains('\n'));
    return QImage::fromData(QByteArray::fromBase64(base64, QByteArray::AbortOnBase64DecodingErrors), "PNG");
}

// ---- Thumbnails -------------------------------------------------------------------------------------

TEST_F(Report, ThumbDataUri_ShrinksToTheEdgeAndKeepsSmallCropsAndTheAspectRatio) {
    // The longer edge shrinks to 132 and the other keeps the ratio, rounded: 300 × 150 gives 132 ×
    // 66, and 133 × 400 gives 133·132/400 = 43.9, so 44 wide. Crops with both edges at or below
    // 132 keep their size.
    const struct {
        int width, height, thumb_width, thumb_height;
    } cases[] = {
        {256, 256, 132, 132}, {100, 100, 100, 100}, {132, 132, 132, 132},
        {300, 150, 132, 66},  {133, 400, 44, 132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QImage thumb = decode_thumb(thumb_data_uri(test::gaussian_noise(c.width, c.height, 0.1, 5)));
        EXPECT_EQ(thumb.width(), c.thumb_width);
        EXPECT_EQ(thumb.height(), c.thumb_height);
        EXPECT_TRUE(thumb.isGrayscale());
    }
}

TEST_F(Report, ThumbDataUri_StretchesPercentilesButLeavesAConstantCrop) {
    // A constant crop has no spread to stretch: 0.3 · 255 = 76.5, cut to 76.
    const QImage flat = decode_thumb(thumb_data_uri(test::plane_from(40, 30, [](int, int) { return 0.3; })));
    ASSERT_EQ(flat.size(), QSize(40, 30));
    for (int y = 0; y < flat.height(); ++y) {
        for (int x = 0; x < flat.width(); ++x) {
            // ASSERT stops at the first wrong pixel instead of reporting up to 40 · 30 = 1200
            // failures.
            ASSERT_EQ(qGray(flat.pixel(x, y)), 76);
        }
    }
    // A faint ramp from 0.40 to 0.42 is spread over the whole grey scale.
    const QImage ramp =
        decode_thumb(thumb_data_uri(test::plane_from(100, 10, test::ramp(0.40, 0.0002, 0.0))));
    // The stretch maps the low end of the ramp to black and the high end to white.
    EXPECT_EQ(qGray(ramp.pixel(0, 5)), 0);
    EXPECT_EQ(qGray(ramp.pixel(99, 5)), 255);

    // Both a missing crop and an empty plane give an empty string, not an empty data URI.
    EXPECT_EQ(thumb_data_uri(std::nullopt), QString());
    EXPECT_EQ(thumb_data_uri(Plane{}), QString());
}

// ---- Chart -------------------------------------------------------------------------------------------

Metrics spectrum(std::size_t values, double level, bool winner = false) {
    // Puts values bins evenly from 0 to 0.5 with a flat power level; with 9 values the step is
    // 0.0625. The chart tests use 8 values as too few to draw.
    Metrics m;
    for (std::size_t i = 0; i < values; ++i) {
        m.psd_bins.push_back(0.5 * static_cast<double>(i) / static_cast<double>(values - 1));
        m.psd.push_back(level);
    }
    m.is_winner = winner;
    return m;
}

// Expected form of one chart label. A null spacing drops the letter-spacing attribute entirely,
// which the grid and tick labels rely on.
QString text_svg(const char* x, const char* y, const char* anchor, const char* fill, const char* spacing,
                 const QString& text) {
    return QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\" fill=\"%4\" font-size=\"10\"%5 "
                          "font-family=\"sans-serif\">%6</text>")
        .arg(x, y, anchor, fill, spacing ? QStringLiteral(" letter-spacing=\"%1\"").arg(spacing) : QString(),
             text);
}

// Everything before the curves, at the default size with the Sun's bands (detail 50 to 125, noise
// from 150): the worked figures of the chart.
QString sun_frame() {
    // The plot spans x 54 to 1084 (1100 − 16) for bins 0 to 255 and y 18 to 340 (380 − 40). Bin 50
    // lands at 54 + 1030·50/255 = 256.0 and bin 125 at 558.9, hence width 302.9; the noise band
    // runs from bin 150 at 659.9 to the right edge, 424.1 wide. Each band label sits at its band's
    // middle.
    QString svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1100 380\">"
        "<rect x=\"256.0\" y=\"18\" width=\"302.9\" height=\"322\" fill=\"rgba(78,195,138,.08)\"/>" +
        text_svg("407.4", "32", "middle", "rgba(78,195,138,.8)", "1.4", "DETAILBAND") +
        "<rect x=\"659.9\" y=\"18\" width=\"424.1\" height=\"322\" fill=\"rgba(211,87,79,.07)\"/>" +
        text_svg("871.9", "32", "middle", "rgba(211,87,79,.78)", "1.4", "RAUSCHEN");
    // Seven decade lines from 10⁰ at y 60 down to 10⁻⁶ at 340, (340 − 60)/6 ≈ 46.7 apart; each
    // label sits 3.5 below its line.
    const char* decades[][3] = {{"60.0", "63.5", "10⁰"},    {"106.7", "110.2", "10⁻¹"},
                                {"153.3", "156.8", "10⁻²"}, {"200.0", "203.5", "10⁻³"},
                                {"246.7", "250.2", "10⁻⁴"}, {"293.3", "296.8", "10⁻⁵"},
                                {"340.0", "343.5", "10⁻⁶"}};
    for (const auto& [y, label_y, label] : decades) {
        svg += QStringLiteral(
                   "<line x1=\"54\" y1=\"%1\" x2=\"1084\" y2=\"%1\" stroke=\"rgba(143,192,255,.10)\"/>")
                   .arg(y);
        svg += text_svg("46", label_y, "end", "#6b7583", nullptr, QString::fromUtf8(label));
    }
    // Bin ticks sit at 54 + 1030·bin/255, e.g. bin 100 at 457.9, with their labels at y 357.
    const char* bins[][2] = {{"54.0", "0"},    {"256.0", "50"},  {"457.9", "100"},
                             {"659.9", "150"}, {"861.8", "200"}, {"1084.0", "255"}};
    for (const auto& [x, label] : bins) {
        svg += QStringLiteral(
                   "<line x1=\"%1\" y1=\"18\" x2=\"%1\" y2=\"340\" stroke=\"rgba(143,192,255,.07)\"/>")
                   .arg(x);
        svg += text_svg(x, "357", "middle", "#6b7583", nullptr, label);
    }
    // The axis title is centred between 54 and 1084, 6 above the bottom edge.
    return svg + text_svg("569.0", "374", "middle", "#6b7583", "1.2", "RADIALE FREQUENZ (BIN)");
}

// Collects every self-closing path element in document order, so a path's index follows the
// drawing order.
QStringList paths_of(const QString& svg) {
    QStringList paths;
    const QRegularExpression path(QStringLiteral("<path [^>]*/>"));
    for (auto it = path.globalMatch(svg); it.hasNext();) {
        paths << it.next().captured(0);
    }
    return paths;
}

TEST_F(Report, ChartSvg_SunFrameHasTheWorkedFigures) {
    const QString svg = chart_svg({spectrum(9, 1.0)}, {"#8fc0ff"}, {50, 125}, 150);
    EXPECT_TRUE(svg.startsWith(sun_frame())) << svg.left(sun_frame().size()).toStdString();
    EXPECT_TRUE(svg.endsWith("</svg>"));
    EXPECT_FALSE(svg.contains('\n'));
}

TEST_F(Report, ChartSvg_CurvesInRunOrderWithTheWinnerLastAndTheirOwnColours) {
    const std::vector<Metrics> records{
        spectrum(9, 1.0, true), // the peak: every point at 0 decades
        spectrum(8, 5.0),       // too short: no curve, and no share in the peak
        spectrum(9, 0.01),      // two decades down
        spectrum(9, 0.0),       // floored at 1e-9 of the peak, clamped to the bottom line
    };
    // Three colours for four records: the fourth record's curve gets a fallback grey instead.
    const QString svg = chart_svg(records, {"#c0", "#c1", "#c2"}, {50, 125}, 150);
    ASSERT_TRUE(svg.startsWith(sun_frame()));
    const QStringList paths = paths_of(svg);
    // The 8-point record is dropped, leaving three curves.
    ASSERT_EQ(paths.size(), 3);
    const auto expect_path = [](const QString& path, const char* y, const char* color, const char* width,
                                const char* opacity) {
        // Every curve samples 256 grid points, x stepping 1030/255 ≈ 4.04 from 54.0.
        EXPECT_TRUE(path.startsWith(QStringLiteral("<path d=\"M54.0,%1 L58.0,%1 L62.1,%1 L66.1,%1 ").arg(y)))
            << path.left(60).toStdString();
        EXPECT_TRUE(
            path.endsWith(QStringLiteral(" L1084.0,%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                                         "stroke-linecap=\"round\" opacity=\"%4\"/>")
                              .arg(y, color, width, opacity)))
            << path.right(120).toStdString();
        // One M plus 255 L segments, one per grid point after the first.
        EXPECT_EQ(path.count(" L"), 255);
    };
    // Record order with the winner held back: record 2 two decades down at 60 + 2·46.7 = 153.3,
    // record 3 on the bottom line, then the winner at the top with a thicker, fully opaque stroke.
    expect_path(paths[0], "153.3", "#c2", "1.4", "0.75");
    expect_path(paths[1], "340.0", "#a8b0bd", "1.4", "0.75");
    expect_path(paths[2], "60.0", "#c0", "2.4", "1.0");
    // The winner is the last element before the closing tag, so it paints over the others.
    EXPECT_TRUE(svg.endsWith(paths[2] + "</svg>"));
}

TEST_F(Report, ChartSvg_InterpolatesAndHoldsTheEndValuesOutsideTheSpectrum) {
    // A spectrum known from 0.1 to 0.3 only: 1 below, falling a decade per 0.1, 0.01 above.
    Metrics m;
    for (int i = 0; i <= 8; ++i) {
        m.psd_bins.push_back(0.1 + 0.025 * i);
        m.psd.push_back(std::pow(10.0, -0.25 * i));
    }
    // These bins cover only 0.1 to 0.3 of the 0 to 0.5 grid, so most grid points lie outside the
    // known spectrum.
    const QString path = paths_of(chart_svg({m}, {"#8fc0ff"}, {50, 125}, 150)).front();
    // Grid point 0 (0.004) takes the first value, point 255 (0.5) the last: two decades down.
    EXPECT_TRUE(path.startsWith("<path d=\"M54.0,60.0 L")) << path.left(40).toStdString();
    // Above 0.3 the last value, 10⁻², is held: two decades down, y 153.3.
    EXPECT_TRUE(path.contains(" L1084.0,153.3\"")) << path.right(80).toStdString();
}

TEST_F(Report, ChartSvg_EmptyWithoutUsableSpectraOrPositivePeakAndLabelsInEnglish) {
    // No records, only a too-short spectrum, or a zero peak each give an empty string rather than
    // an empty frame.
    EXPECT_EQ(chart_svg({}, {}, {50, 125}, 150), QString());
    EXPECT_EQ(chart_svg({spectrum(8, 1.0)}, {"#8fc0ff"}, {50, 125}, 150), QString());
    EXPECT_EQ(chart_svg({spectrum(9, 0.0)}, {"#8fc0ff"}, {50, 125}, 150), QString());
    set_language("en");
    // Width and height passed explicitly replace the 1100 × 380 default.
    const QString svg = chart_svg({spectrum(9, 1.0)}, {"#8fc0ff"}, {50, 125}, 150, 800, 300);
    EXPECT_TRUE(svg.startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 800 300\">"));
    for (const char* label : {">DETAIL BAND<", ">NOISE<", ">RADIAL FREQUENCY (BIN)<"}) {
        EXPECT_TRUE(svg.contains(label)) << label;
    }
    // The bottom line and the axis title follow the height: 300 − 40 and 300 − 6.
    EXPECT_TRUE(svg.contains("<line x1=\"54.0\" y1=\"18\" x2=\"54.0\" y2=\"260\""));
    // (54 + 784)/2 = 419: the right edge of the plot follows the width, 800 − 16.
    EXPECT_TRUE(svg.contains("<text x=\"419.0\" y=\"294\""));
}

} // namespace
} // namespace keenstack
