// SPDX-License-Identifier: MIT
#include "export/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLocale>

#include <mstch/mstch.hpp>

#include "analysis/core/display.h"
#include "analysis/core/measures.h"
#include "analysis/core/numeric.h"
#include "analysis/presentation.h"
#include "analysis/profiles.h"
#include "analysis/scoring.h"
#include "base/identity.h"
#include "base/palette.h"
#include "base/paths.h"
#include "export/lanczos.h"
#include "export/page_template.h"
#include "export/save.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

// ---- Chart ----------------------------------------------------------------------------------------

// The report's own fixed chart geometry; the window's chart scales differently.
constexpr int MARGIN_LEFT = 54;
constexpr int MARGIN_RIGHT = 16;
constexpr int MARGIN_TOP = 18;
// The bottom margin holds the bin numbers, drawn at bottom + 17, and the axis title at height − 6;
// the left margin holds the decade labels, right-aligned 8 pixels left of the plot.
constexpr int MARGIN_BOTTOM = 40;
constexpr int GRID_POINTS = 256; // one per bin of the reference spectrum
// With GRID_POINTS at 256 the step is (0.5 − 0.004) / 255, so chart bin k lies at 0.004 + k ·
// 0.496 / 255 cycles per pixel.
constexpr double GRID_FIRST = 0.004;
constexpr double GRID_LAST = 0.5; // cycles per pixel
constexpr int DECADES = 6;
// y_at maps the range from −DECADES to +HEADROOM decades onto the plot height, so the common peak
// (0 decades) sits 6 / 6.9 of the way up and 10⁻⁶ sits on the bottom edge.
constexpr double HEADROOM = 0.9;        // decades above the peak
// A value under this floor is raised to it; its logarithm of −9 decades lies below −DECADES, and
// y_at clamps it onto the bottom edge.
constexpr double CURVE_FLOOR = 1e-9;    // of the peak, so that a zero has a logarithm
constexpr std::size_t MIN_SPECTRUM = 9; // values a spectrum needs to be drawn
// Bin numbers on the frequency axis; the last is 255, the grid's final index, so the axis ends in
// a label.
constexpr std::array<int, 6> BIN_TICKS{0, 50, 100, 150, 200, 255};
// One label per grid line, for decades 0 through DECADES, indexed by the decade loop in chart_svg.
constexpr std::array<const char*, 7> DECADE_LABELS{"10⁰", "10⁻¹", "10⁻²", "10⁻³", "10⁻⁴", "10⁻⁵", "10⁻⁶"};
// Colour of a curve whose record has no entry in the colors list.
constexpr const char* CURVE_FALLBACK = "#a8b0bd";
constexpr const char* LABEL_FILL = "#6b7583";

// A coordinate with exactly one decimal and a decimal point, whatever the language.
QString coord(double value) {
    char buffer[64];
    // Fixed format with one decimal turns 12.345 into "12.3"; to_chars ignores the locale, so SVG
    // numbers keep a point even when num writes commas. The returned pointer marks the end of the
    // written characters.
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

// Builds one SVG text element of font size 10 from preformatted coordinates; a null spacing leaves
// out the letter-spacing attribute, and the text goes in as given, without escaping.
QString text_element(const QString& x, const QString& y, const char* anchor, const char* fill,
                     const char* spacing, const QString& text) {
    return QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\" fill=\"%4\" font-size=\"10\"%5 "
                          "font-family=\"sans-serif\">%6</text>")
        .arg(x, y, QLatin1String(anchor), QLatin1String(fill),
             spacing ? QStringLiteral(" letter-spacing=\"%1\"").arg(QLatin1String(spacing)) : QString(),
             text);
}

// The evenly spaced frequencies of the chart, both ends included, the last one exact.
std::vector<double> frequency_grid() {
    std::vector<double> grid(GRID_POINTS);
    const double step = (GRID_LAST - GRID_FIRST) / (GRID_POINTS - 1);
    for (int k = 0; k < GRID_POINTS; ++k) {
        grid[static_cast<std::size_t>(k)] = GRID_FIRST + k * step;
    }
    // The last point is set directly, as 0.004 + 255 · step need not come out as exactly 0.5 in
    // floating point.
    grid.back() = GRID_LAST;
    return grid;
}

// ---- Report context --------------------------------------------------------------------------------

constexpr const char* PARAGRAPH_BREAK = "<br><br>";
constexpr const char* APP_YEAR = "2026";

// 2.90 → 2,9 and 3.00 → 3 in German: two decimals without the zeros that say nothing.
QString trimmed_number(double value) {
    QString text = num(value, 2);
    // num gives exactly two decimals; zeros are cut from the right only up to the separator, which
    // then goes too: "3.00" → "3." → "3", "2.90" → "2.9", and "100.00" stops at "100." and keeps
    // its integer zeros. A "—" for NaN passes through unchanged.
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.') || text.endsWith(u',')) {
        text.chop(1);
    }
    return text;
}

// The optics as typed, in the shortest general form: 2000, 1234,5 in German.
QString general_number(const std::optional<double>& value) {
    // An absent value gives an empty cell; num_general's six significant digits keep 2000 and
    // 1234.5 as typed.
    return value ? num_general(*value) : QString();
}

// Empty unless both pixel size and focal length are known; the aperture, when given, adds the
// Dawes limit to the verdict. The result is the sampling in arcseconds per pixel with two
// decimals, then the verdict's label in lower case.
QString sampling_text(const Optics& optics) {
    if (!optics.pixel_um || !optics.focal_mm) {
        return {};
    }
    const double sampling = sampling_arcsec(*optics.pixel_um, *optics.focal_mm);
    const std::optional<double> dawes =
        optics.aperture_mm ? std::optional(dawes_limit(*optics.aperture_mm)) : std::nullopt;
    return num(sampling, 2) + QStringLiteral("″/px · ") + sampling_verdict(sampling, dawes).label.toLower();
}

QString signed_db(const std::optional<double>& db) {
    if (!db) {
        return {};
    }
    // The sign is chosen before rounding and the magnitude printed separately, so −0.004 gives
    // "−0.00 dB" and −0.0 gives "+0.00 dB"; the minus is the typographic sign, not a hyphen.
    return (*db >= 0.0 ? QStringLiteral("+") : QStringLiteral("−")) + num(std::abs(*db), 2) +
           QStringLiteral(" dB");
}

// Where a long file name may wrap: after the separators that stacking tools put between its parts
// (2024-06-12-0931_7-Sun_Halpha_lapl5_ap1289_conv_s070.tif), never inside a part.
constexpr std::array<char16_t, 2> NAME_SEPARATORS{u'_', u'-'};

// Escapes one character at a time; the apostrophe is written as &#39; by hand because
// toHtmlEscaped leaves it alone. A <wbr> follows each separator, so "a_b-c" becomes
// "a_<wbr>b-<wbr>c".
QString breakable_name(const QString& name) {
    QString html;
    for (const QChar c : name) {
        html += c == u'\'' ? QStringLiteral("&#39;") : QString(c).toHtmlEscaped();
        if (std::find(NAME_SEPARATORS.begin(), NAME_SEPARATORS.end(), c.unicode()) != NAME_SEPARATORS.end()) {
            html += QStringLiteral("<wbr>");
        }
    }
    return html;
}

// One template row per record: `index` picks the curve colour, `reference` scales the relative
// detail. When sharpness is relative, mtf50 stays empty and sharpness_db carries the signed value;
// the score is shown as a whole number. Empty parts of the long verdict are skipped, so four
// breaks in a row still give no empty paragraph.
QVariantMap row_for(const Metrics& m, std::size_t index, double reference) {
    QVariantList extras;
    for (const DetailEntry& entry : extras_for(m)) {
        extras.append(
            QVariantMap{{QStringLiteral("title"), entry.title}, {QStringLiteral("value"), entry.value}});
    }
    return {
        {QStringLiteral("name"), m.name},
        {QStringLiteral("name_html"), breakable_name(m.name)},
        {QStringLiteral("subtitle"), subtitle_for(m)},
        {QStringLiteral("thumb"), thumb_data_uri(m.crop)},
        {QStringLiteral("score"), QString::number(round_half_even_int(m.score))},
        {QStringLiteral("lamp_color"), lamp_color(lamp_key(m.lamp))},
        {QStringLiteral("curve_color"), curve_color(index, m.is_winner)},
        {QStringLiteral("is_winner"), m.is_winner},
        {QStringLiteral("score_valid"), m.score_valid},
        {QStringLiteral("mtf50"), m.sharpness_is_relative ? QString() : num(m.mtf50, 4)},
        {QStringLiteral("sharpness_db"), signed_db(m.sharpness_db)},
        {QStringLiteral("detail"), num(relative_detail(m, reference), 2)},
        {QStringLiteral("snr"), num(m.snr, 1)},
        {QStringLiteral("noise"), num(m.noise_floor, 5)},
        {QStringLiteral("contrast"), num(m.contrast, 4)},
        {QStringLiteral("as3"), as3_text(m.as3_quality, 1)},
        {QStringLiteral("verdict"), m.verdict},
        {QStringLiteral("verdict_long"), m.verdict_long},
        {QStringLiteral("verdict_paragraphs"),
         m.verdict_long.split(QLatin1String(PARAGRAPH_BREAK), Qt::SkipEmptyParts)},
        {QStringLiteral("extras"), extras},
    };
}

// Each heading goes through t(), which falls back to the key itself for a key with no text. The
// sharpness heading gets " (dB)" only for a relative run, matching the rows' sharpness_db values;
// "wins" fills the {reason} placeholder of winner.reason.
QVariantMap labels(bool relative, const QString& winner_reason) {
    const auto text = [](const char* key) { return t(QString::fromLatin1(key)); };
    return {
        {QStringLiteral("title"), text("report.title")},
        {QStringLiteral("profile"), text("report.profile")},
        {QStringLiteral("images"), text("report.images")},
        {QStringLiteral("window"), text("report.window")},
        {QStringLiteral("sampling"), text("report.sampling")},
        {QStringLiteral("pixel"), text("report.pixel")},
        {QStringLiteral("focal"), text("report.focal")},
        {QStringLiteral("aperture"), text("report.aperture")},
        {QStringLiteral("winner"), text("winner.kicker")},
        {QStringLiteral("score"), text("winner.caption_single")},
        {QStringLiteral("comparison"), text("report.comparison")},
        {QStringLiteral("spectrum"), text("report.spectrum")},
        {QStringLiteral("verdicts"), text("report.verdicts")},
        {QStringLiteral("image"), text("table.image")},
        {QStringLiteral("sharpness"),
         text("col.sharpness") + (relative ? QStringLiteral(" (dB)") : QString())},
        {QStringLiteral("detail"), text("col.detail")},
        {QStringLiteral("snr"), text("col.snr") + QStringLiteral(" (dB)")},
        {QStringLiteral("noise"), text("col.noise")},
        {QStringLiteral("contrast"), text("detail.contrast")},
        {QStringLiteral("wins"),
         t(QStringLiteral("winner.reason"), {{QStringLiteral("reason"), winner_reason}})},
        {QStringLiteral("made_with"), text("report.made_with")},
        {QStringLiteral("licence"), text("report.licence")},
        {QStringLiteral("donate"), text("donate.footer")},
    };
}

// ---- Template --------------------------------------------------------------------------------------

// Mustache knows texts, truth values, whole numbers, lists and maps; anything else goes in as text.
mstch::node to_node(const QVariant& value) {
    // Doubles, strings and any other type reach the template through toString; map keys become
    // UTF-8 std::strings. Maps and lists are converted recursively, and a QStringList is read
    // through toList, so its items arrive as text.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::QVariantMap: {
        mstch::map map;
        const QVariantMap entries = value.toMap();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            map.emplace(it.key().toStdString(), to_node(it.value()));
        }
        return map;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        mstch::array array;
        for (const QVariant& item : value.toList()) {
            array.push_back(to_node(item));
        }
        return array;
    }
    default:
        return value.toString().toStdString();
    }
}

QString created_now() {
    // German dates are all digits; any other language gets the month's abbreviation whatever that
    // language is. The time is the local clock.
    const QString format = language() == QLatin1String("de") ? QStringLiteral("dd.MM.yyyy, HH:mm")
                                                             : QStringLiteral("dd MMM yyyy, HH:mm");
    // The C locale gives the English month abbreviations.
    return QLocale::c().toString(QDateTime::currentDateTime(), format);
}

} // namespace

QString thumb_data_uri(const std::optional<Plane>& crop, int size) {
    // An absent or empty crop, or a size below 1, gives an empty string rather than an image.
    if (!crop || crop->empty() || size < 1) {
        return {};
    }
    GreyImage grey = display_stretch(*crop);
    const int longer = std::max(grey.width, grey.height);
    // Only a crop larger than size shrinks: its longer side becomes size and the shorter one is
    // scaled by size / longer, rounded and at least 1. A 400 × 100 crop with size 132 becomes 132
    // × 33; a 1000 × 1 crop becomes 132 × 1; a square crop gets size on both sides.
    if (longer > size) {
        const auto shorter = [&](int side) {
            return std::max(1,
                            static_cast<int>(round_half_even_int(static_cast<double>(side) * size / longer)));
        };
        grey = lanczos_resize(grey, grey.width >= grey.height ? size : shorter(grey.width),
                              grey.height >= grey.width ? size : shorter(grey.height));
    }
    // The QImage borrows grey's bytes, one byte per pixel and width bytes per row, so grey must
    // outlive it, which it does until the end of this function.
    const QImage image(grey.bytes.data(), grey.width, grey.height, grey.width, QImage::Format_Grayscale8);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    // Quality 0 is zlib's strongest compression for PNG.
    if (!image.save(&png, "PNG", 0)) {
        throw ExportError(QStringLiteral("PNG encoding failed"));
    }
    // Base64 is plain ASCII, so the Latin-1 conversion keeps it intact.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.data().toBase64());
}

QString chart_svg(const std::vector<Metrics>& records, const QStringList& colors,
                  std::pair<int, int> detail_band, int noise_start, int width, int height) {
    const std::vector<double> grid = frequency_grid();
    struct Curve {
        std::size_t index;
        std::vector<double> values;
    };
    std::vector<Curve> curves;
    double peak = 0.0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Metrics& m = records[i];
        // A record without a usable spectrum draws no curve but keeps its index, so colours still
        // match records by position.
        if (m.psd.size() < MIN_SPECTRUM || m.psd_bins.size() != m.psd.size()) {
            continue;
        }
        Curve curve{i, interpolate(grid, m.psd_bins, m.psd)};
        for (double v : curve.values) {
            // peak is the largest value over all curves, so every curve is drawn against one
            // common scale and their heights compare.
            peak = v > peak ? v : peak;
        }
        curves.push_back(std::move(curve));
    }
    // No drawable curve, or a peak that is zero or infinite, makes no chart: the ratios and
    // logarithms below need a positive, finite peak.
    if (curves.empty() || !(peak > 0.0) || !std::isfinite(peak)) {
        return {};
    }
    // The winner is drawn last, so that it lies on top of the others.
    std::stable_partition(curves.begin(), curves.end(),
                          [&](const Curve& c) { return !records[c.index].is_winner; });

    const int right = width - MARGIN_RIGHT;
    const int bottom = height - MARGIN_BOTTOM;
    const double plot_width = width - MARGIN_LEFT - MARGIN_RIGHT;
    const double plot_height = height - MARGIN_TOP - MARGIN_BOTTOM;
    // x_at maps a grid index from 0 to 255 onto the plot: index 0 at MARGIN_LEFT, 255 at width −
    // MARGIN_RIGHT.
    const auto x_at = [&](double k) { return MARGIN_LEFT + k / (GRID_POINTS - 1) * plot_width; };
    // With the default 1100 × 380, bottom is 340 and the plot 322 high: the peak lies at 340 − 6 /
    // 6.9 · 322 = 60, 0.9 decades below the top margin at 18, and 10⁻⁶ on 340.
    const auto y_at = [&](double decades) {
        return bottom - std::clamp((decades + DECADES) / (DECADES + HEADROOM), 0.0, 1.0) * plot_height;
    };
    const QString band_top = QString::number(MARGIN_TOP);
    const QString band_height = QString::number(bottom - MARGIN_TOP);

    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\">")
                      .arg(width)
                      .arg(height);
    // Each band fills the plot's full height between two x positions and carries its translated
    // name centred at y = 32, near the plot's top.
    const auto band = [&](double from, double to, const char* fill, const char* label_fill, const char* key) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>")
                   .arg(coord(from), band_top, coord(to - from), band_height, QLatin1String(fill));
        svg += text_element(coord((from + to) / 2.0), QStringLiteral("32"), "middle", label_fill, "1.4",
                            t(QLatin1String(key)));
    };
    // The detail band runs between the profile's two bins, the noise band from noise_start to the
    // last bin.
    band(x_at(detail_band.first), x_at(detail_band.second), "rgba(78,195,138,.08)", "rgba(78,195,138,.8)",
         "chart.band_detail");
    band(x_at(noise_start), x_at(GRID_POINTS - 1), "rgba(211,87,79,.07)", "rgba(211,87,79,.78)",
         "chart.band_noise");

    for (int decade = 0; decade <= DECADES; ++decade) {
        // Grid lines for decades 0 down to −6; each label's baseline lies 3.5 below its line.
        const double y = y_at(-decade);
        svg +=
            QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"rgba(143,192,255,.10)\"/>")
                .arg(QString::number(MARGIN_LEFT), coord(y), QString::number(right));
        svg += text_element(QString::number(MARGIN_LEFT - 8), coord(y + 3.5), "end", LABEL_FILL, nullptr,
                            QString::fromUtf8(DECADE_LABELS[static_cast<std::size_t>(decade)]));
    }
    for (int bin : BIN_TICKS) {
        const QString x = coord(x_at(bin));
        svg +=
            QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"rgba(143,192,255,.07)\"/>")
                .arg(x, band_top, QString::number(bottom));
        svg += text_element(x, QString::number(bottom + 17), "middle", LABEL_FILL, nullptr,
                            QString::number(bin));
    }
    svg += text_element(coord((MARGIN_LEFT + right) / 2.0), QString::number(height - 6), "middle", LABEL_FILL,
                        "1.2", t(QStringLiteral("chart.axis_freq")));

    for (const Curve& curve : curves) {
        const bool winner = records[curve.index].is_winner;
        QStringList points;
        for (std::size_t k = 0; k < curve.values.size(); ++k) {
            // Each value is held at 10⁻⁹ of the peak at least, so log10 never meets zero or a
            // negative value.
            const double floor = CURVE_FLOOR * peak;
            const double value = curve.values[k] > floor ? curve.values[k] : floor;
            // Points are "x,y" pairs, joined below into "Mx0,y0 Lx1,y1 …", one straight segment
            // per grid step.
            points << coord(x_at(static_cast<double>(k))) + u',' + coord(y_at(std::log10(value / peak)));
        }
        // A colors list shorter than the records leaves the later curves in CURVE_FALLBACK.
        const QString color = curve.index < static_cast<std::size_t>(colors.size())
                                  ? colors[static_cast<qsizetype>(curve.index)]
                                  : QString::fromLatin1(CURVE_FALLBACK);
        // The winner is drawn thicker and fully opaque, the others thinner at 0.75 opacity.
        svg += QStringLiteral("<path d=\"M%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                              "stroke-linecap=\"round\" opacity=\"%4\"/>")
                   .arg(points.join(QStringLiteral(" L")), color,
                        winner ? QStringLiteral("2.4") : QStringLiteral("1.4"),
                        winner ? QStringLiteral("1.0") : QStringLiteral("0.75"));
    }
    return svg + QStringLiteral("</svg>");
}

QString template_dir() {
    return base_dir() + QStringLiteral("/export");
}

QVariantMap report_context(const RunView& run, bool window_is_auto) {
    const QString lang = language();
    const Profile& profile = get_profile(run.target);
    const std::vector<Metrics>& metrics = run.metrics;

    QVariantList rows;
    QStringList colors;
    std::optional<QVariantMap> winner;
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        // Colours are gathered in record order, so chart_svg finds each record's colour at its own
        // index.
        const QVariantMap row = row_for(metrics[i], i, run.detail_reference);
        colors << row[QStringLiteral("curve_color")].toString();
        // Only the first winner becomes the context's winner; later ones stay ordinary rows.
        if (metrics[i].is_winner && !winner) {
            winner = row;
        }
        rows.append(row);
    }

    QVariantMap context{
        {QStringLiteral("lang"), lang},
        {QStringLiteral("label"), labels(run.relative, run.winner_reason)},
        {QStringLiteral("chart_note"), t(QStringLiteral("report.chart_note"))},
        {QStringLiteral("score_note"), t(QStringLiteral("report.score_note"),
                                         {{QStringLiteral("weights"), t(QStringLiteral("report.weights"))}})},
        {QStringLiteral("app_name"), QString::fromUtf8(APP_NAME)},
        {QStringLiteral("app_version"), QString::fromUtf8(APP_VERSION)},
        {QStringLiteral("app_author"), QString::fromUtf8(APP_AUTHOR)},
        {QStringLiteral("app_url"), site_url(lang)},
        {QStringLiteral("app_url_label"), QString::fromUtf8(APP_URL_LABEL)},
        {QStringLiteral("donate_url"), donate_url(lang)},
        {QStringLiteral("app_year"), QString::fromLatin1(APP_YEAR)},
        {QStringLiteral("profile_label"), t(QStringLiteral("header.profile.") + target_key(run.target))},
        {QStringLiteral("metrics"), rows},
        {QStringLiteral("winner_reason"), run.winner_reason},
        {QStringLiteral("window_size"), run.shared_rect.size},
        {QStringLiteral("window_mode"),
         t(window_is_auto ? QStringLiteral("report.window_auto") : QStringLiteral("report.window_manual"))},
        {QStringLiteral("sampling"), sampling_text(run.optics)},
        {QStringLiteral("pixel_um"), run.optics.pixel_um ? trimmed_number(*run.optics.pixel_um) : QString()},
        {QStringLiteral("focal_mm"), general_number(run.optics.focal_mm)},
        {QStringLiteral("aperture_mm"), general_number(run.optics.aperture_mm)},
        {QStringLiteral("warnings"), run.warnings},
        {QStringLiteral("chart_svg"),
         chart_svg(metrics, colors, profile.detail_band, profile.noise_band_start)},
    };
    // Without a winner the key stays absent, so a Mustache section on it renders nothing.
    if (winner) {
        context.insert(QStringLiteral("winner"), *winner);
    }
    return context;
}

void write_html(const QString& path, QVariantMap context, const QStringList& inputs, const QString& folder) {
    // Reading and checking come first, so a missing or broken template throws before any rendering
    // or writing.
    const std::string page_template = read_template(folder + u'/' + QLatin1String(REPORT_TEMPLATE));
    // Values the caller already put in the context are kept; only missing ones are filled.
    if (!context.contains(QStringLiteral("weight_explanation"))) {
        context.insert(QStringLiteral("weight_explanation"), weight_explanation());
    }
    if (!context.contains(QStringLiteral("created"))) {
        context.insert(QStringLiteral("created"), created_now());
    }
    std::string page;
    // mstch reports failures as standard exceptions; they become ExportError, so callers catch one
    // type.
    try {
        page = mstch::render(page_template, to_node(context));
    } catch (const std::exception& error) {
        throw ExportError(QString::fromUtf8(error.what()));
    }
    // A page of white space is no report, and no reason to replace one.
    if (page.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw ExportError(empty_page_failure());
    }
    QByteArray bytes = QByteArray::fromStdString(page);
#ifdef Q_OS_WIN
    // On Windows every LF in the page becomes CR LF before saving.
    bytes.replace("\n", "\r\n");
#endif
    // save_bytes throws ExportError when write_output refuses the path, as it does for one of
    // inputs.
    save_bytes(path, bytes, inputs);
}

} // namespace keenstack
