// SPDX-License-Identifier: MIT
#pragma once

// The spectrum and sharpness chart: every image's curve on one frequency axis.

#include <QAbstractAnimation>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "analysis/core/metrics.h"

class QVariantAnimation;
class QPainter;

namespace keenstack::ui {

/// What the chart draws: the sharpness curves or the power spectra.
enum class ChartMode { Mtf, Psd };

/// "mtf" or "psd": the key of the mode switch and its menu.
QString chart_mode_key(ChartMode mode);

/// The mode of a key; absent for any other text.
std::optional<ChartMode> chart_mode_from_key(const QString& key);

/// Points of the chart's common frequency grid: 0.004 … 0.5 cycles per pixel, both ends included.
inline constexpr int GRID_POINTS = 256;

/// The curves of one image on the common grid.
struct ChartCurve {
    QString name;
    /// log10 of the power relative to the run's peak: 0 at the peak, never below −9; above 0 only
    /// left of PsdChart::FIRST_BIN, which the peak search skips.
    std::array<double, GRID_POINTS> y{};
    std::array<double, GRID_POINTS> mtf{}; ///< sharpness, clipped to 0 … 1.4
    double mtf50 = 0.0;                    ///< cycles per pixel; 0 when the run compares relatively
    bool winner = false;
    QString color;
};

/// How one curve is drawn in the current state; PsdChart::stroke_plan lists them in drawing order.
struct CurveStroke {
    int index = -1;
    QColor color; ///< the curve colour, faded when another curve has the focus
    double width = 1.4;
    bool area = false;             ///< the shaded area under the winner's curve
    std::optional<QPointF> marker; ///< centre of the MTF50 marker, in widget pixels
    QColor marker_color;

    bool operator==(const CurveStroke&) const = default;
};

/// A grid line with its caption, in widget pixels: `at` is the y of a horizontal line and the x of
/// a vertical one.
struct GridLine {
    Qt::Orientation orientation = Qt::Horizontal;
    double at = 0.0;
    QString label;
    bool half = false; ///< the dashed line at one half of the sharpness scale
};

/// The chart of the run's sharpness curves ("mtf") or power spectra ("psd") on one frequency axis.
/// Curves grow from left to right after new data; the curve under the pointer is emphasised and a
/// click on it is reported; the winner is always drawn on top with a shaded area under it.
class PsdChart final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PsdChart)

public:
    static constexpr double DECADES = 5.0;   ///< starting span of the power scale
    static constexpr int FIRST_BIN = 5;      ///< first point drawn in "psd" mode; the peak search starts here
    static constexpr int FIRST_BIN_MTF = 11; ///< first point drawn in "mtf" mode
    static constexpr int GROW_MS = 1100;
    static constexpr double HIT_DISTANCE = 14.0; ///< pixels between pointer and curve that still hit it

    explicit PsdChart(QWidget* parent = nullptr);

    /// Builds one curve per record with a usable spectrum, in the order given, and lets them grow.
    /// The band bounds are bins of the 256-bin reference spectrum.
    void set_data(std::span<const Metrics> records, std::pair<int, int> detail_band, int noise_start);
    /// Removes every curve; highlight, hover, mode and span stay.
    void clear();
    /// Marks the curve of the selected image; -1 for none.
    void set_highlight(int index);
    /// The colour of curve `index`, TX_2 outside the curves.
    QString curve_color(int index) const;
    void set_mode(ChartMode mode);
    ChartMode mode() const { return mode_; }

    const std::vector<ChartCurve>& curves() const { return curves_; }
    /// Decades of power below the peak that the "psd" scale shows, 3.0 … 8.0.
    double span() const { return span_; }
    double progress() const { return progress_; }
    int hovered_index() const { return hovered_; }
    int highlighted_index() const { return highlighted_; }
    QAbstractAnimation& animation();

    /// The plot area inside the axis margins of the current mode.
    QRectF plot_rect() const;
    /// x of a grid index (fractions allowed).
    double x_at(double index) const;
    /// y of a value on the current mode's scale (sharpness, or decades below the peak); values
    /// beyond the scale land on the plot's edge.
    double y_at(double value) const;
    /// The curve within 14 px (vertically) of `point` at its grid index, the lower index on a tie;
    /// -1 for none or outside the plot.
    int curve_at(QPointF point) const;
    /// The curves to draw now, in drawing order: plain ones, then the focused one, then the winner.
    /// Empty while the animation has not yet drawn a segment.
    std::vector<CurveStroke> stroke_plan() const;
    /// Grid lines and their captions in the current mode.
    std::vector<GridLine> grid_lines() const;

signals:
    void curve_clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool is_mtf() const { return mode_ == ChartMode::Mtf; }
    int first_point() const { return is_mtf() ? FIRST_BIN_MTF : FIRST_BIN; }
    int visible_points() const;
    const std::array<double, GRID_POINTS>& values_of(const ChartCurve& curve) const;
    void set_hovered(int index);

    QImage picture(const QRectF& plot, const std::vector<CurveStroke>& plan, qreal ratio) const;
    void paint_bands(QPainter& painter, const QRectF& plot) const;
    void paint_grid(QPainter& painter, const QRectF& plot) const;
    void paint_curves(QPainter& painter, const QRectF& plot, const std::vector<CurveStroke>& plan) const;

    std::vector<ChartCurve> curves_;
    double span_ = DECADES;
    ChartMode mode_ = ChartMode::Mtf;
    std::pair<int, int> detail_band_{50, 125};
    int noise_start_ = 150;
    int highlighted_ = -1;
    int hovered_ = -1;
    double progress_ = 0.0;
    QVariantAnimation* animation_;

    // The chart drawn once into an image and shown again until size, mode, language, drawn length
    // or emphasis change (set_data and clear start afresh): stroking some 1500 wide antialiased
    // segments and filling the bands line by line would cost several milliseconds at every paint.
    struct PictureKey {
        QSize size;
        qreal ratio = 1.0;
        ChartMode mode = ChartMode::Mtf;
        QString language;
        int visible = 0;
        std::vector<CurveStroke> plan;
        bool operator==(const PictureKey&) const = default;
    };
    std::optional<PictureKey> picture_key_;
    QImage picture_;

    QFont font_caption_; // 9.5 pt: grid and band captions
    QFont font_title_;   // 9 pt: axis titles
    QFont font_hint_;    // 10 pt: coarse and fine under the sharpness plot
    QFont font_empty_;   // 12 pt
};

} // namespace keenstack::ui
