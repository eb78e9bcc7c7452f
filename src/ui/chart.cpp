// SPDX-License-Identifier: MIT
#include "ui/chart.h"

#include "analysis/core/numeric.h"
#include "base/palette.h"
#include "i18n/i18n.h"
#include "ui/theme.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace keenstack::ui {

namespace {

constexpr double GRID_LOW = 0.004;   // cycles per pixel at grid index 0
constexpr double GRID_WIDTH = 0.496; // up to Nyquist, 0.5, at the last index
constexpr int LAST_INDEX = GRID_POINTS - 1;
constexpr double FLOOR_RATIO = 1e-9; // no curve point lies more than nine decades below the peak
// MTF values above 1 are kept up to this bound; y_at pins anything above MTF_TOP to the plot's top
// edge.
constexpr double MTF_CLIP = 1.4;
constexpr double MTF_TOP = 1.15;       // sharpness at the top edge of the plot
constexpr double PEAK_HEADROOM = 0.35; // decades above the peak up to the top edge
constexpr double SPAN_MARGIN = 0.45;   // decades between the deepest point and the bottom edge
// SPAN_MIN and SPAN_MAX bound span_, the number of decades below the peak that the plot shows.
constexpr double SPAN_MIN = 3.0;
constexpr double SPAN_MAX = 8.0;

constexpr double MARGIN_LEFT_MTF = 88.0;
constexpr double MARGIN_LEFT_PSD = 52.0;
constexpr double MARGIN_TOP = 16.0;
constexpr double MARGIN_RIGHT = 16.0;
constexpr double MARGIN_BOTTOM = 34.0;
constexpr double MIN_PLOT = 40.0;

constexpr double AREA_AFTER = 0.55;   // progress from which the winner's area shows
constexpr double MARKERS_AFTER = 0.7; // progress from which the MTF50 markers show
constexpr int FADED_ALPHA = 70;
constexpr int MARKER_FADED_ALPHA = 110;
constexpr double MARKER_RADIUS = 5.0;
constexpr std::array<int, 6> PSD_TICKS{0, 50, 100, 150, 200, 255};

const QColor GRID_PEN(143, 192, 255, 22);
const QColor TICK_PEN(143, 192, 255, 16);
const QColor HALF_PEN(143, 192, 255, 140);
const QColor HALF_TEXT(143, 192, 255, 210);
const QColor DETAIL_FILL(78, 195, 138, 20);
const QColor DETAIL_TEXT(78, 195, 138, 190);
const QColor NOISE_FILL(211, 87, 79, 18);
const QColor NOISE_TEXT(211, 87, 79, 185);
const QColor AREA_TOP(78, 195, 138, 40);
const QColor AREA_BOTTOM(78, 195, 138, 0);
const QColor MARKER_OUTLINE(8, 12, 19);

const std::array<double, GRID_POINTS>& grid_frequencies() {
    // Built once on first use and shared afterwards. Index k is 0.004 + k * 0.496 / LAST_INDEX
    // cycles per pixel, so the spacing is linear in frequency.
    static const std::array<double, GRID_POINTS> grid = [] {
        std::array<double, GRID_POINTS> g{};
        for (int k = 0; k < GRID_POINTS; ++k) {
            g[static_cast<std::size_t>(k)] = GRID_LOW + k * GRID_WIDTH / LAST_INDEX;
        }
        return g;
    }();
    return grid;
}

/// `values` over `bins` (cycles per pixel, ascending) at the grid frequencies, holding the end values.
std::array<double, GRID_POINTS> on_grid(const std::vector<double>& values, const std::vector<double>& bins) {
    const std::vector<double> at = interpolate(grid_frequencies(), bins, values);
    std::array<double, GRID_POINTS> out{};
    std::copy(at.begin(), at.end(), out.begin());
    return out;
}

/// "⁻" for a negative number, then the superscript digits of its magnitude.
QString _superscript(int value) {
    static const QString DIGITS = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    QString text = value < 0 ? QStringLiteral("⁻") : QString();
    // Only digits remain after abs, so digitValue indexes DIGITS directly; -3 gives ⁻³.
    for (const QChar digit : QString::number(std::abs(value))) {
        text += DIGITS[digit.digitValue()];
    }
    return text;
}

QColor with_alpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

/// The box of a caption: 16 px high, centred on the line at y, from the widget's left edge to 8 px
/// before the plot.
QRectF caption_box(const QRectF& plot, double y) {
    constexpr double height = 16.0;
    return QRectF(0.0, y - height / 2.0, plot.left() - 8.0, height);
}

} // namespace

QString chart_mode_key(ChartMode mode) {
    return mode == ChartMode::Mtf ? QStringLiteral("mtf") : QStringLiteral("psd");
}

std::optional<ChartMode> chart_mode_from_key(const QString& key) {
    // The inverse of chart_mode_key; a key that matches neither mode gives nullopt.
    for (const ChartMode mode : {ChartMode::Mtf, ChartMode::Psd}) {
        if (chart_mode_key(mode) == key) {
            return mode;
        }
    }
    return std::nullopt;
}

PsdChart::PsdChart(QWidget* parent)
    : QWidget(parent), animation_(new QVariantAnimation(this)), font_caption_(app_font(9.5)),
      font_title_(app_font(9.0)), font_hint_(app_font(10.0)), font_empty_(app_font(12.0)) {
    setMinimumHeight(300);
    // Mouse tracking delivers moves without a button pressed, which the hover emphasis needs.
    setMouseTracking(true);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(GROW_MS);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step sets progress_ from 0 to 1 along an OutCubic curve and repaints, so
    // through visible_points the curves grow from left to right.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

QAbstractAnimation& PsdChart::animation() {
    return *animation_;
}

void PsdChart::set_data(std::span<const Metrics> records, std::pair<int, int> detail_band, int noise_start) {
    detail_band_ = detail_band;
    noise_start_ = noise_start;
    curves_.clear();
    // Resetting the key forces paintEvent to rebuild the cached image.
    picture_key_.reset();

    // Records with 8 or fewer PSD points are dropped entirely. A curve's index, its colour and the
    // index curve_clicked emits therefore count only the kept records, not positions in records.
    std::vector<const Metrics*> usable;
    for (const Metrics& record : records) {
        if (record.psd.size() > 8) {
            usable.push_back(&record);
        }
    }
    std::vector<std::array<double, GRID_POINTS>> powers;
    double peak = 0.0;
    for (const Metrics* record : usable) {
        powers.push_back(on_grid(record->psd, record->psd_bins));
        // The peak is taken from FIRST_BIN on, the same range that lowest is taken from below.
        for (std::size_t k = FIRST_BIN; k < GRID_POINTS; ++k) {
            peak = std::fmax(peak, powers.back()[k]); // fmax passes over a NaN
        }
    }
    // When no record is usable, or the powers are all zero, NaN or infinite, curves_ stays empty
    // and paintEvent shows the empty text without animating.
    if (!(peak > 0.0) || !std::isfinite(peak)) {
        update();
        return;
    }

    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < usable.size(); ++i) {
        const Metrics& record = *usable[i];
        ChartCurve curve;
        curve.name = record.name;
        for (std::size_t k = 0; k < GRID_POINTS; ++k) {
            // Values are decades relative to the peak, floored at nine below it. A power of peak /
            // 1000 gives -3, and through fmax a zero, negative or NaN power gives -9.
            curve.y[k] = std::log10(std::fmax(powers[i][k], peak * FLOOR_RATIO) / peak);
        }
        if (record.mtf_curve.size() > 8) {
            curve.mtf = on_grid(record.mtf_curve, record.psd_bins);
            for (double& v : curve.mtf) {
                v = std::fmin(std::fmax(v, 0.0), MTF_CLIP); // a NaN becomes 0
            }
        }
        // A zero mtf50 means stroke_plan places no marker for this curve.
        curve.mtf50 = record.sharpness_is_relative ? 0.0 : record.mtf50;
        curve.winner = record.is_winner;
        // The colour depends on the index among usable records and on the winner flag.
        curve.color = keenstack::curve_color(i, record.is_winner);
        lowest = std::min(lowest, *std::min_element(curve.y.begin() + FIRST_BIN, curve.y.end()));
        curves_.push_back(std::move(curve));
    }
    // Example: a deepest point at -5.2 gives 0.45 + 5.2 = 5.65 decades. A curve that never drops
    // below -1 gives 1.45, which is raised to 3.
    span_ = std::clamp(SPAN_MARGIN - lowest, SPAN_MIN, SPAN_MAX);

    progress_ = 0.0;
    // Stopping before starting restarts the growth from 0, even when an earlier animation is still
    // running.
    animation_->stop();
    animation_->start();
    update();
}

void PsdChart::clear() {
    curves_.clear();
    picture_key_.reset();
    update();
}

void PsdChart::set_highlight(int index) {
    if (index != highlighted_) {
        highlighted_ = index;
        update();
    }
}

QString PsdChart::curve_color(int index) const {
    // An index out of range, including the -1 that curve_at returns for no hit, returns a fixed
    // colour.
    if (index < 0 || index >= static_cast<int>(curves_.size())) {
        return C.TX_2;
    }
    return curves_[static_cast<std::size_t>(index)].color;
}

void PsdChart::set_mode(ChartMode mode) {
    if (mode != mode_) {
        mode_ = mode;
        update();
    }
}

QRectF PsdChart::plot_rect() const {
    // The MTF margin is wider because its grid lines carry worded captions, drawn by caption_box
    // left of the plot; PSD mode prints powers of ten there.
    const double left = is_mtf() ? MARGIN_LEFT_MTF : MARGIN_LEFT_PSD;
    return QRectF(left, MARGIN_TOP, width() - left - MARGIN_RIGHT, height() - MARGIN_TOP - MARGIN_BOTTOM);
}

double PsdChart::x_at(double index) const {
    const QRectF plot = plot_rect();
    // index may be fractional, as it is for the MTF50 marker; 0 maps to the left edge and
    // LAST_INDEX to the right.
    return plot.left() + index / LAST_INDEX * plot.width();
}

double PsdChart::y_at(double value) const {
    const QRectF plot = plot_rect();
    // MTF: 1.0 sits at 1 / 1.15, about 87 % of the height. PSD with span_ 5: the peak (0) sits at
    // 5 / 5.35, about 93 %, and -5 at the bottom. The clamp pins floored or clipped values to the
    // edges.
    const double t = is_mtf() ? value / MTF_TOP : (value + span_) / (span_ + PEAK_HEADROOM);
    return plot.bottom() - std::clamp(t, 0.0, 1.0) * plot.height();
}

const std::array<double, GRID_POINTS>& PsdChart::values_of(const ChartCurve& curve) const {
    return is_mtf() ? curve.mtf : curve.y;
}

int PsdChart::curve_at(QPointF point) const {
    const QRectF plot = plot_rect();
    if (curves_.empty() || !plot.contains(point)) {
        return -1;
    }
    // The x position picks one grid index, truncated; the width is kept at least 1 to avoid
    // dividing by zero. The curve vertically nearest at that index wins if it is closer than
    // HIT_DISTANCE, and among equal distances the first is kept.
    const double frac = (point.x() - plot.left()) / std::max(plot.width(), 1.0);
    const auto idx =
        static_cast<std::size_t>(std::clamp(frac * LAST_INDEX, 0.0, static_cast<double>(LAST_INDEX)));
    int best = -1;
    double best_distance = HIT_DISTANCE;
    for (std::size_t i = 0; i < curves_.size(); ++i) {
        const double distance = std::abs(y_at(values_of(curves_[i])[idx]) - point.y());
        if (distance < best_distance) {
            best = static_cast<int>(i);
            best_distance = distance;
        }
    }
    return best;
}

int PsdChart::visible_points() const {
    // At least 2, so a path has a segment even at progress 0; at progress 0.5, half the grid
    // points show.
    return std::max(2, static_cast<int>(GRID_POINTS * progress_));
}

std::vector<CurveStroke> PsdChart::stroke_plan() const {
    const int first = first_point();
    // Nothing is stroked until more than two points past the first are visible.
    if (curves_.empty() || visible_points() <= first + 2) {
        return {};
    }
    // Hover takes precedence over a highlight set from outside.
    const int focus = hovered_ >= 0 ? hovered_ : highlighted_;
    std::vector<int> order(curves_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    // Sorting by the ascending rank (winner, focused) draws plain curves first and the winner
    // last, so the winner lies on top. A focused non-winner lies beneath the winner. stable_sort
    // keeps index order within a rank.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto rank = [&](int i) {
            return std::pair(curves_[static_cast<std::size_t>(i)].winner, i == focus);
        };
        return rank(a) < rank(b);
    });

    const double half_y = is_mtf() ? y_at(0.5) : 0.0;
    std::vector<CurveStroke> plan;
    for (const int i : order) {
        const ChartCurve& curve = curves_[static_cast<std::size_t>(i)];
        // With no focus, every curve is drawn in full colour. Otherwise only the focus and the
        // winner are, and the rest fade to alpha 70.
        const bool emphasised = focus < 0 || i == focus || curve.winner;
        const QColor color = qcolor(curve.color);
        CurveStroke stroke;
        stroke.index = i;
        stroke.color = emphasised ? color : with_alpha(color, FADED_ALPHA);
        stroke.width = curve.winner || i == focus ? 2.4 : 1.4;
        stroke.area = curve.winner && progress_ > AREA_AFTER;
        // Example: an mtf50 of 0.25 gives LAST_INDEX / 2, the middle of the plot. The marker needs
        // b strictly between first and the last index.
        const double b = curve.mtf50 * 2.0 * LAST_INDEX; // 0.5 cycles per pixel at the last index
        if (is_mtf() && curve.mtf50 > 0.0 && progress_ > MARKERS_AFTER && b > first && b < LAST_INDEX) {
            stroke.marker = QPointF(x_at(b), half_y);
            stroke.marker_color = with_alpha(color, emphasised ? 255 : MARKER_FADED_ALPHA);
        }
        plan.push_back(stroke);
    }
    return plan;
}

std::vector<GridLine> PsdChart::grid_lines() const {
    if (is_mtf()) {
        return {
            {Qt::Horizontal, y_at(1.0), t(QStringLiteral("chart.full_detail")), false},
            {Qt::Horizontal, y_at(0.5), t(QStringLiteral("chart.half")), true},
            {Qt::Horizontal, y_at(0.0), t(QStringLiteral("chart.nothing")), false},
        };
    }
    std::vector<GridLine> lines;
    // There is one line per whole decade from the peak down: span_ 5.65 gives d from 0 to -5, six
    // lines.
    for (int d = 0; d >= -static_cast<int>(span_); --d) {
        lines.push_back({Qt::Horizontal, y_at(d), QStringLiteral("10") + _superscript(d), false});
    }
    // The ticks are grid indices passed to x_at, and each label prints the index itself.
    for (const int tick : PSD_TICKS) {
        lines.push_back({Qt::Vertical, x_at(tick), QString::number(tick), false});
    }
    return lines;
}

void PsdChart::set_hovered(int index) {
    if (index == hovered_) {
        return;
    }
    hovered_ = index;
    // The hand cursor signals that a click here would emit curve_clicked.
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void PsdChart::mouseMoveEvent(QMouseEvent* event) {
    set_hovered(curve_at(event->position()));
    QWidget::mouseMoveEvent(event);
}

void PsdChart::mousePressEvent(QMouseEvent* event) {
    const int index = curve_at(event->position());
    // A press on no curve goes on to QWidget so that parents may handle it; a press on a curve is
    // accepted and not passed on.
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    emit curve_clicked(index);
}

void PsdChart::leaveEvent(QEvent* event) {
    set_hovered(-1);
    QWidget::leaveEvent(event);
}

void PsdChart::paintEvent(QPaintEvent*) {
    const QRectF plot = plot_rect();
    // When the plot is under 40 px in either direction, nothing is painted, not even the empty
    // text.
    if (plot.width() < MIN_PLOT || plot.height() < MIN_PLOT) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (curves_.empty()) {
        painter.setFont(font_empty_);
        painter.setPen(qcolor(C.TX_3));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, t(QStringLiteral("chart.empty")));
        return;
    }
    // The key holds everything the cached image depends on: size, pixel ratio, mode, language for
    // the captions, point count and stroke plan. While it is unchanged, a repaint only copies the
    // image.
    PictureKey key{size(), devicePixelRatioF(), mode_, language(), visible_points(), stroke_plan()};
    if (picture_key_ != key) {
        picture_ = picture(plot, key.plan, key.ratio);
        picture_key_ = std::move(key);
    }
    painter.drawImage(QPointF(0.0, 0.0), picture_);
}

QImage PsdChart::picture(const QRectF& plot, const std::vector<CurveStroke>& plan, qreal ratio) const {
    // The image is sized in device pixels with the ratio set on it, so painting uses widget
    // coordinates and still stays sharp at high pixel density.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Bands come first, then grid, then curves, so each layer draws over the one before; bands
    // exist only in PSD mode.
    if (!is_mtf()) {
        paint_bands(painter, plot);
    }
    paint_grid(painter, plot);
    paint_curves(painter, plot, plan);
    return image;
}

void PsdChart::paint_bands(QPainter& painter, const QRectF& plot) const {
    struct Band {
        double from;
        double to;
        QColor fill;
        QColor text_color;
        QString caption;
    };
    const Band bands[] = {
        {x_at(detail_band_.first), x_at(detail_band_.second), DETAIL_FILL, DETAIL_TEXT,
         t(QStringLiteral("chart.band_detail"))},
        {x_at(noise_start_), plot.right(), NOISE_FILL, NOISE_TEXT, t(QStringLiteral("chart.band_noise"))},
    };
    painter.setFont(font_caption_);
    for (const Band& band : bands) {
        painter.fillRect(QRectF(band.from, plot.top(), band.to - band.from, plot.height()), band.fill);
        painter.setPen(band.text_color);
        // The caption is centred in a 14 px strip at the top of its band.
        painter.drawText(QRectF(band.from, plot.top() + 2.0, band.to - band.from, 14.0), Qt::AlignCenter,
                         band.caption);
    }
}

void PsdChart::paint_grid(QPainter& painter, const QRectF& plot) const {
    const QColor text = qcolor(C.TX_3);
    painter.setFont(font_caption_);
    for (const GridLine& line : grid_lines()) {
        if (line.orientation == Qt::Horizontal) {
            painter.setPen(QPen(GRID_PEN, 1.0));
            painter.drawLine(QPointF(plot.left(), line.at), QPointF(plot.right(), line.at));
            // The half line is drawn twice: first as the faint grid line, then as a brighter
            // dashed line over it.
            if (line.half) {
                painter.setPen(QPen(HALF_PEN, 1.2, Qt::DashLine));
                painter.drawLine(QPointF(plot.left(), line.at), QPointF(plot.right(), line.at));
            }
            painter.setPen(line.half ? HALF_TEXT : text);
            painter.drawText(caption_box(plot, line.at), Qt::AlignRight | Qt::AlignVCenter, line.label);
        } else {
            painter.setPen(QPen(TICK_PEN, 1.0));
            painter.drawLine(QPointF(line.at, plot.top()), QPointF(line.at, plot.bottom()));
            painter.setPen(text);
            painter.drawText(QRectF(line.at - 20.0, plot.bottom() + 4.0, 40.0, 14.0), Qt::AlignCenter,
                             line.label);
        }
    }

    painter.setPen(text);
    if (is_mtf()) {
        const double half = plot.width() / 2.0;
        painter.setFont(font_hint_);
        painter.drawText(QRectF(plot.left(), plot.bottom() + 8.0, half, 16.0),
                         Qt::AlignLeft | Qt::AlignVCenter, t(QStringLiteral("chart.coarse")));
        painter.drawText(QRectF(plot.center().x(), plot.bottom() + 8.0, half, 16.0),
                         Qt::AlignRight | Qt::AlignVCenter, t(QStringLiteral("chart.fine")));
        // MTF mode ends here with the coarse and fine hints; the axis titles below belong to PSD
        // mode only.
        return;
    }
    painter.setFont(font_title_);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 20.0, plot.width(), 14.0), Qt::AlignCenter,
                     t(QStringLiteral("chart.axis_freq")));
    painter.save();
    // 10 px from the edge rather than 14, so the title keeps clear of a label "10⁻³" beside it.
    painter.translate(10.0, plot.center().y());
    // Rotating by -90 degrees about a point 10 px in from the left makes the title read from
    // bottom to top along the plot's middle.
    painter.rotate(-90.0);
    painter.drawText(QRectF(-70.0, -8.0, 140.0, 16.0), Qt::AlignCenter,
                     t(QStringLiteral("chart.axis_power")));
    painter.restore();
}

void PsdChart::paint_curves(QPainter& painter, const QRectF& plot,
                            const std::vector<CurveStroke>& plan) const {
    const int first = first_point();
    const int visible = visible_points();
    for (const CurveStroke& stroke : plan) {
        const std::array<double, GRID_POINTS>& values =
            values_of(curves_[static_cast<std::size_t>(stroke.index)]);
        // The path runs from first_point to the last visible index, so it lengthens as the
        // animation advances.
        QPainterPath path(QPointF(x_at(first), y_at(values[static_cast<std::size_t>(first)])));
        for (int k = first + 1; k < visible; ++k) {
            path.lineTo(x_at(k), y_at(values[static_cast<std::size_t>(k)]));
        }
        if (stroke.area) {
            // The area copies the curve, drops to the plot's bottom and closes back under the
            // first point. It is filled before the stroke so the line stays on top.
            QPainterPath area = path;
            area.lineTo(path.currentPosition().x(), plot.bottom());
            area.lineTo(x_at(first), plot.bottom());
            area.closeSubpath();
            QLinearGradient gradient(0.0, plot.top(), 0.0, plot.bottom());
            gradient.setColorAt(0.0, AREA_TOP);
            gradient.setColorAt(1.0, AREA_BOTTOM);
            painter.fillPath(area, gradient);
        }
        painter.strokePath(path,
                           QPen(stroke.color, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (stroke.marker) {
            const QPointF centre = *stroke.marker;
            // The marker is a dotted drop line from the half-sharpness level down to the bottom,
            // then a dot with a dark outline.
            painter.setPen(QPen(stroke.marker_color, 1.2, Qt::DotLine));
            painter.drawLine(centre, QPointF(centre.x(), plot.bottom()));
            painter.setPen(QPen(MARKER_OUTLINE, 1.6));
            painter.setBrush(stroke.marker_color);
            painter.drawEllipse(centre, MARKER_RADIUS, MARKER_RADIUS);
            // The brush is cleared so that later shapes drawn with this painter are not filled
            // with the marker colour.
            painter.setBrush(Qt::NoBrush);
        }
    }
}

} // namespace keenstack::ui
