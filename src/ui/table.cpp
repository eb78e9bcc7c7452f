// SPDX-License-Identifier: MIT
#include "ui/table.h"

#include "analysis/presentation.h"
#include "base/paths.h"
#include "i18n/i18n.h"
#include "ui/imageview.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace keenstack::ui {

namespace {

// Row and header share one horizontal rhythm, so that headings stand over their values.
constexpr int SIDE_MARGIN = 20;
// The gap between the header's and each row's columns; it also enters the tail width beside the
// fold arrow.
constexpr int ROW_SPACING = 10;
// Every ResultRow is fixed at this height, so the thumbnail, the two text lines and the rank stack
// must fit inside it.
constexpr int ROW_HEIGHT = 72;
// With the 12 px spacing of the image row, this leaves 252 − 46 − 12 = 194 px, which is
// NAME_TEXT_WIDTH, for the name and the subtitle.
constexpr int THUMB_SIZE = 46;
// With the default tail, the remove button gets at least 132 − 18 − 10 = 104 px.
constexpr int ARROW_WIDTH = 18;
// At least this much stands beside the value columns for the fold arrow and the remove button.
constexpr int TAIL_WIDTH = 132;
constexpr int PANEL_COLUMNS = 4;
// Duration of DetailPanel's fold animation in either direction.
constexpr int FOLD_MS = 280;

// Translates a Latin-1 key, such as the const char* keys held in COLUMNS and SNR_BANDS.
QString text_of(const char* key) {
    return t(QString::fromLatin1(key));
}

/// Style-sheet declarations for a text colour and a whole pixel size.
QString text_style(const char* color, int pixels, const QString& extra = {}) {
    // `extra` is appended right after the last semicolon, so callers begin it with a space.
    return QStringLiteral("color: %1; font-size: %2px;%3").arg(QLatin1String(color)).arg(pixels).arg(extra);
}

/// An upper-case heading of the table and of the panel cells.
QLabel* heading_label(const QString& text, const QString& style) {
    // The text itself is upper-cased, not styled, so fit_heading measures the upper-case string
    // that is actually shown.
    return styled_label(text.toUpper(), style);
}

// Installs the layout on `owner` with zero margins, so a cell's fixed width goes entirely to its
// contents.
QHBoxLayout* bare_row(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

/// A label that answers a left press itself and keeps every press from the row beneath.
class PressLabel : public QLabel {
public:
    explicit PressLabel(std::function<void()> on_left_press) : on_left_press_(std::move(on_left_press)) {}

protected:
    // Every press is accepted, whatever the button, so it never reaches
    // ResultRow::mousePressEvent; a click on the AS3 cell therefore neither selects nor folds the
    // row.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            on_left_press_();
        }
        event->accept();
    }

private:
    std::function<void()> on_left_press_;
};

// %1 is the text colour at rest; %2 serves as both background and border on hover.
QString remove_style() {
    return QStringLiteral("QPushButton { color: %1; background: rgba(224,112,90,26); border: 1px solid "
                          "rgba(224,112,90,90); border-radius: 8px; font-size: 12px; padding: 0px 11px; }"
                          "QPushButton:hover { color: #ffffff; background: %2; border-color: %2; }")
        .arg(C.LOW, C.BAD);
}

/// The remove button's width: what the header leaves beside the arrow, or more when the text in
/// this language and font needs it. Rows and header both use it, so that every value stays under
/// its heading.
int remove_width() {
    // A throwaway button, styled like the real one, so that its size hint includes the style
    // sheet's padding and font.
    QPushButton probe(t(QStringLiteral("table.remove")));
    probe.setStyleSheet(remove_style());
    probe.ensurePolished();
    // A hint of 90 px yields the 104 px floor; a hint of 120 px yields 120. The header's blank
    // tail and every row's button use this same value.
    return std::max(TAIL_WIDTH - ARROW_WIDTH - ROW_SPACING, probe.sizeHint().width());
}

/// The declarations of a cell's look; the same text for the same look, so that nothing restyles
/// needlessly.
QString style_of(const CellLook& look) {
    QString style = QStringLiteral("color: %1;").arg(look.color);
    // A size of 0 writes no font-size, so a label keeps a font set in code, such as the rank's 22
    // px light font.
    if (look.pixels > 0) {
        style += QStringLiteral(" font-size: %1px;").arg(look.pixels);
    }
    if (look.weight > 0) {
        style += QStringLiteral(" font-weight: %1;").arg(look.weight);
    }
    return style;
}

// Text, style and tip always change together, so a label never mixes two looks.
void apply(QLabel& label, const CellLook& look) {
    label.setText(look.text);
    label.setStyleSheet(style_of(look));
    label.setToolTip(look.tip);
}

CellLook rank_look(const Metrics& m) {
    // Without a valid score the rank shows a dash in the muted colour, and its tip explains why.
    if (!m.score_valid) {
        return {QStringLiteral("—"), C.TX_3, 0, 0, t(QStringLiteral("table.no_rank_tip"))};
    }
    // Only rank 1 gets the accent colour and weight 500. Rank 3, for example, shows "3." in TX at
    // normal weight.
    const bool first = m.rank == 1;
    return {QString::number(m.rank) + QLatin1Char('.'), first ? C.ACCENT_HI : C.TX, 0, first ? 500 : 0, {}};
}

CellLook quality_look(const Metrics& m) {
    // The provisional note is added to the quality text only when the rating is not confident; the
    // max-width div keeps the tooltip from growing very wide.
    QString tip = m.quality_text;
    if (!m.quality_confident) {
        tip += t(QStringLiteral("quality.provisional"));
    }
    // An empty label shows a dash; the colour comes from the quality lamp, with TX_2 as the
    // fallback.
    return {m.quality_label.isEmpty() ? QStringLiteral("—") : m.quality_label,
            lamp_color(lamp_key(m.quality_lamp), C.TX_2), 13, 600,
            QStringLiteral("<div style='max-width:340px'>%1</div>").arg(tip)};
}

CellLook sharpness_look(const Metrics& m, const BestValues& bests) {
    using detail::_relative_color;
    const QString compare_note = t(QStringLiteral("table.compare_note"));
    // The dB form needs both the relative flag and a value; otherwise the cell falls back to the
    // absolute MTF50.
    if (m.sharpness_is_relative && m.sharpness_db) {
        const double db = *m.sharpness_db;
        // The sign is a typographic minus and the magnitude has two decimals, so −1.234 becomes
        // "−1.23 dB". The colour compares power ratios: −0.5 dB against a best of 0 dB gives 0.891
        // / 1.0, which is ≥ 0.88 and so TX. The conversion also keeps negative dB values positive
        // for _relative_color.
        return {(db >= 0.0 ? QStringLiteral("+") : QStringLiteral("−")) + num(std::abs(db), 2) +
                    QStringLiteral(" dB"),
                _relative_color(std::pow(10.0, db / 10.0), std::pow(10.0, bests.sharpness_db / 10.0), true),
                13, 0, t(QStringLiteral("col.sharpness_relative_title")) + compare_note};
    }
    // Four decimals, coloured by the ratio to the run's best MTF50.
    return {num(m.mtf50, 4), _relative_color(m.mtf50, bests.mtf50, true), 13, 0,
            t(QStringLiteral("col.sharpness_title")) + compare_note};
}

CellLook as3_look(const Metrics& m) {
    // With no AS3 quality, the cell becomes a prompt in BLUE_HI; a press on it emits as3_requested
    // through PressLabel.
    if (!m.as3_quality) {
        return {t(QStringLiteral("table.load_as3")), C.BLUE_HI, 12, 0, t(QStringLiteral("col.as3_none"))};
    }
    // An empty path shows "?"; otherwise only the file name is shown, not its folder.
    const QString file =
        m.as3_path.isEmpty() ? QStringLiteral("?") : shown_path(QFileInfo(m.as3_path).fileName());
    // The tip is markup; the file name in it stays text.
    return {as3_text(m.as3_quality, 1), C.TX_2, 13, 0,
            t(QStringLiteral("col.as3_from"),
              {{"file", escape_markup(file)},
               {"manual", m.as3_manual ? t(QStringLiteral("col.as3_manual")) : QString()}})};
}

/// A hairline on the bottom pixel row, from `left` to `right`.
void bottom_line(QPainter& painter, const QWidget& widget, double left, double right, const QColor& color) {
    painter.setPen(QPen(color, 1.0));
    // Centring the 1 px pen half a pixel above the bottom edge fills exactly the last pixel row
    // instead of blurring across two.
    const double y = widget.height() - 0.5;
    painter.drawLine(QPointF(left, y), QPointF(right, y));
}

} // namespace

namespace detail {

const char* _relative_color(double value, double best, bool higher_is_better) {
    // A non-positive value or best yields the neutral colour, which also rules out division by
    // zero.
    if (best <= 0.0 || value <= 0.0) {
        return C.TX_2;
    }
    // For lower-is-better values the ratio is inverted: a noise floor of 0.02 against a best of
    // 0.015 gives 0.75, which is LOW.
    const double ratio = higher_is_better ? value / best : best / value;
    if (ratio >= 0.97) {
        return C.OK;
    }
    if (ratio >= 0.88) {
        return C.TX;
    }
    if (ratio >= 0.7) {
        return C.LOW;
    }
    return C.BAD;
}

SnrJudgement _snr_judgement(double snr) {
    // Bands are tested from the top. A NaN fails every >= comparison, as does a negative SNR, so
    // both fall through to BAD with an empty note.
    for (const SnrBand& band : SNR_BANDS) {
        if (snr >= band.lower_db) {
            // An SNR of 24.3 fails 35 and 28 and passes 22, so it gets MID and the "usable" note,
            // with "24.3" filled in.
            return {band.color, t(QStringLiteral("snr.absolute"),
                                  {{"value", num(snr, 1)}, {"note", text_of(band.note)}})};
        }
    }
    return {C.BAD, {}};
}

} // namespace detail

RowLook row_look(const Metrics& metrics, double detail_relative, const BestValues& bests) {
    using detail::_relative_color;
    // The compare note goes only into the tips of cells that are coloured against the run's best
    // values.
    const QString compare_note = t(QStringLiteral("table.compare_note"));
    const SnrJudgement snr = detail::_snr_judgement(metrics.snr);
    // The designated initializers follow RowLook's member order, as C++ requires. Detail is
    // compared with 1.0 because detail_relative is already divided by the run's largest.
    return {
        .rank = rank_look(metrics),
        .quality = quality_look(metrics),
        .sharpness = sharpness_look(metrics, bests),
        .detail = {num(detail_relative, 2), _relative_color(detail_relative, 1.0, true), 13, 0,
                   t(QStringLiteral("col.detail_title")) + compare_note},
        .snr = {num(metrics.snr, 1), snr.color, 13, 600, snr.note},
        .noise = {num(metrics.noise_floor, 5), _relative_color(metrics.noise_floor, bests.noise, false), 13,
                  0, t(QStringLiteral("col.noise_title")) + compare_note},
        .as3 = as3_look(metrics),
    };
}

CellLook detail_value_look(const DetailEntry& entry) {
    // Values with a lamp take the lamp's colour (TX as fallback) at weight 600; values without one
    // are plain TX at 14 px.
    return {entry.value,
            entry.lamp ? lamp_color(lamp_key(*entry.lamp), C.TX) : QString::fromLatin1(C.TX),
            14,
            entry.lamp ? 600 : 0,
            {}};
}

// ---------------------------------------------------------------------------------------------

namespace {

// The default letter spacing of a heading in px; fit_heading tries smaller steps from 1.1 down.
constexpr double HEADING_SPACING = 1.2;

// The spacing is written with two decimals, so 1.1 becomes "1.10px".
QString heading_style(double letter_spacing) {
    return text_style(
        C.TX_3, 10,
        QStringLiteral(" font-weight: 600; letter-spacing: %1px;").arg(letter_spacing, 0, 'f', 2));
}

/// Narrows the letter spacing of a heading that would not fit into `available` pixels, so that
/// a long German heading ("Rauschabstand") stays whole beside its InfoDot.
void fit_heading(QLabel& heading, int available) {
    // The heading is re-polished before each measurement, so the width reflects the letter spacing
    // just set.
    auto width = [&] {
        heading.ensurePolished();
        return QFontMetrics(heading.font()).horizontalAdvance(heading.text());
    };
    // The first check measures at the default 1.2 px. Each failure retries 0.1 px tighter; if
    // nothing fits, the heading is left at 0 px spacing.
    for (int tenths = 11; tenths >= 0 && width() > available; --tenths) {
        heading.setStyleSheet(heading_style(tenths / 10.0));
    }
}

} // namespace

TableHeader::TableHeader(QWidget* parent) : QWidget(parent) {
    setFixedHeight(38);
    // Margins and spacing equal ResultRow's, so each heading ends where its values end.
    const QString style = heading_style(HEADING_SPACING);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
    row->setSpacing(ROW_SPACING);
    QLabel* image = heading_label(t(QStringLiteral("table.image")), style);
    image->setFixedWidth(NAME_WIDTH);
    row->addWidget(image);
    // The stretch takes all spare width, so the value columns hug the right edge exactly as in the
    // rows.
    row->addStretch();
    for (const Column& column : COLUMNS) {
        auto* cell = new QWidget;
        cell->setFixedWidth(column.width);
        QHBoxLayout* inner = bare_row(cell, 4);
        // The leading stretch right-aligns the heading and dot, as the values below them are.
        inner->addStretch();
        QLabel* heading = heading_label(text_of(column.heading), style);
        auto* dot = new InfoDot(text_of(column.info_title), text_of(column.info_text));
        // The space left for the text is the column width minus the 4 px gap and the dot; in the
        // 118 px SNR column that is 114 px minus the dot.
        fit_heading(*heading, column.width - inner->spacing() - dot->width());
        inner->addWidget(heading);
        inner->addWidget(dot);
        // The sharpness dot is kept, matched by its key, so set_sharpness_mode can retitle it
        // later.
        if (QLatin1String(column.heading) == QLatin1String("col.sharpness")) {
            sharpness_info_ = dot;
        }
        row->addWidget(cell);
    }
    auto* tail = new QLabel;
    // A blank label as wide as the row's arrow, gap and remove button, so the header's columns end
    // where the rows' columns do.
    tail->setFixedWidth(ARROW_WIDTH + ROW_SPACING + remove_width());
    row->addWidget(tail);
}

void TableHeader::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    bottom_line(painter, *this, 0.0, width(), qcolor(C.LINE));
}

// ---------------------------------------------------------------------------------------------

ScoreBar::ScoreBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(3);
}

void ScoreBar::set_value(double value, const QString& color) {
    // Out-of-range values are clamped, so a score of 112 fills the bar exactly like 100.
    value_ = std::clamp(value, 0.0, 1.0);
    color_ = color;
    update();
}

void ScoreBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The faint track is drawn at any value, so an empty bar still shows where it would be.
    painter.setBrush(QColor(143, 192, 255, 32));
    painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    // In a 92 px bar, a value of 0.02 gives 1.84 px, so only the track is drawn.
    const double filled = width() * value_;
    // A sliver of 2 px or less would show as a dot, not as a bar.
    if (filled > 2.0) {
        painter.setBrush(qcolor(color_));
        painter.drawRoundedRect(QRectF(0.0, 0.0, filled, height()), 1.5, 1.5);
    }
}

// ---------------------------------------------------------------------------------------------

ResultRow::ResultRow(int index, QWidget* parent)
    : QWidget(parent), index_(index), arrow_look_{{}, C.TX_3, 13, 0, {}}, thumb_(new QLabel),
      name_(styled_label({}, text_style(C.TX, 13))), subtitle_(styled_label({}, text_style(C.TX_3, 11))),
      lamp_(new LampDot(keenstack::Lamp::Mid, 10)),
      quality_(styled_label(QStringLiteral("—"), text_style(C.TX, 13))),
      rank_(styled_label(QStringLiteral("—"), QStringLiteral("color: %1;").arg(C.TX))),
      points_(styled_label({}, QStringLiteral("color: %1;").arg(C.TX_3))), bar_(new ScoreBar),
      sharpness_(new QLabel), detail_(new QLabel), snr_(new QLabel), noise_(new QLabel),
      as3_(new PressLabel([this] { emit as3_requested(index_); })),
      arrow_(styled_label(QStringLiteral("⌄"), style_of(arrow_look_))),
      remove_(new QPushButton(t(QStringLiteral("table.remove")))) {
    // arrow_ is styled from arrow_look_ in the initializer list; this works because arrow_look_ is
    // declared before arrow_. The AS3 label's press emits as3_requested with this row's fixed
    // index.
    setFixedHeight(ROW_HEIGHT);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
    // Margins and spacing must match TableHeader's, or the values would drift from their headings.
    row->setSpacing(ROW_SPACING);

    auto* image = new QWidget;
    image->setFixedWidth(NAME_WIDTH);
    QHBoxLayout* image_row = bare_row(image, 12);
    thumb_->setFixedSize(THUMB_SIZE, THUMB_SIZE);
    thumb_->setScaledContents(true);
    thumb_->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 9px;").arg(C.LINE_HI));
    image_row->addWidget(thumb_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // File names are text, never markup.
    name_->setTextFormat(Qt::PlainText);
    subtitle_->setTextFormat(Qt::PlainText);
    // The stretches above and below centre the name and subtitle vertically beside the thumbnail.
    texts->addStretch();
    texts->addWidget(name_);
    texts->addWidget(subtitle_);
    texts->addStretch();
    image_row->addLayout(texts, 1);
    row->addWidget(image);
    row->addStretch();

    auto* quality_cell = new QWidget;
    // The quality cell uses the width of the first heading, so the lamp and label sit
    // right-aligned under it.
    quality_cell->setFixedWidth(COLUMNS[0].width);
    QHBoxLayout* quality_row = bare_row(quality_cell, 8);
    quality_row->addStretch();
    quality_row->addWidget(lamp_);
    quality_row->addWidget(quality_);
    row->addWidget(quality_cell);

    auto* rank_cell = new QWidget;
    rank_cell->setFixedWidth(COLUMNS[1].width);
    auto* rank_column = new QVBoxLayout(rank_cell);
    rank_column->setContentsMargins(0, 0, 0, 0);
    rank_column->setSpacing(5);
    auto* rank_row = new QHBoxLayout;
    rank_row->setSpacing(6);
    rank_row->addStretch();
    // The rank's look sets no pixel size, so this font set in code survives the style sheet.
    rank_->setFont(app_font(22.0, QFont::Light));
    rank_row->addWidget(rank_);
    rank_column->addStretch();
    rank_column->addLayout(rank_row);
    points_->setFont(pixel_font(10.5));
    points_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rank_column->addWidget(points_);
    rank_column->addWidget(bar_);
    rank_column->addStretch();
    row->addWidget(rank_cell);

    // The value columns follow quality and rank in COLUMNS.
    const std::array<QLabel*, 5> values{sharpness_, detail_, snr_, noise_, as3_};
    // Entry i takes COLUMNS[i + 2]: sharpness gets 100 px and AS3, at i = 4, gets 64 px.
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i]->setText(QStringLiteral("—"));
        values[i]->setStyleSheet(text_style(C.TX_2, 13));
        values[i]->setFixedWidth(COLUMNS[i + 2].width);
        values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(values[i]);
    }
    as3_->setCursor(Qt::PointingHandCursor);

    arrow_->setFixedWidth(ARROW_WIDTH);
    arrow_->setAlignment(Qt::AlignCenter);
    row->addWidget(arrow_);

    // The button's width comes from the same remove_width() as the header's tail.
    remove_->setFixedHeight(28);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setToolTip(t(QStringLiteral("table.remove_tip")));
    remove_->setStyleSheet(remove_style());
    remove_->setFixedWidth(remove_width());
    // Indices are fixed at construction; set_rows numbers freshly created rows from 0 again.
    connect(remove_, &QPushButton::clicked, this, [this] { emit removed(index_); });
    row->addWidget(remove_);
}

void ResultRow::set_data(const Metrics& metrics, const QPixmap& thumb, double detail_relative,
                         const QString& subtitle, const BestValues& bests) {
    // Read by paintEvent for the winner's tint; update() at the end repaints it.
    winner_ = metrics.is_winner;

    // Eliding needs the font the style sheet gives the name.
    name_->ensurePolished();
    const QFontMetrics metrics_of_name(name_->font());
    // Middle elision keeps both the start and the end of a long file name within 194 px.
    name_->setText(metrics_of_name.elidedText(metrics.name, Qt::ElideMiddle, NAME_TEXT_WIDTH));
    // Converting from plain text keeps characters such as '<' in a name literal, and puts name and
    // path on separate lines.
    name_->setToolTip(Qt::convertFromPlainText(metrics.name + QLatin1Char('\n') + shown_path(metrics.path)));
    subtitle_->setText(metrics_of_name.elidedText(subtitle, Qt::ElideRight, NAME_TEXT_WIDTH));
    subtitle_->setToolTip(Qt::convertFromPlainText(subtitle));
    if (!thumb.isNull()) {
        thumb_->setPixmap(thumb);
    }

    // Kept so that look() reports what the cells show.
    look_ = row_look(metrics, detail_relative, bests);
    apply(*rank_, look_.rank);
    // A score of 73.4 gives points text with "73.4" and a bar filled to 0.734 in the lamp's
    // colour; without a valid score the bar is empty and the text cleared.
    if (metrics.score_valid) {
        points_->setText(t(QStringLiteral("table.points"), {{"score", num(metrics.score, 1)}}));
        bar_->set_value(metrics.score / 100.0, lamp_color(lamp_key(metrics.lamp)));
    } else {
        points_->clear();
        bar_->set_value(0.0, QString::fromLatin1(C.TX_3));
    }
    lamp_->set_lamp(metrics.quality_lamp);
    // The lamp repeats the quality tip, as RowLook notes.
    lamp_->setToolTip(look_.quality.tip);
    apply(*quality_, look_.quality);
    apply(*sharpness_, look_.sharpness);
    apply(*detail_, look_.detail);
    apply(*snr_, look_.snr);
    apply(*noise_, look_.noise);
    apply(*as3_, look_.as3);
    update();
}

void ResultRow::set_selected(bool selected) {
    // Repaints only on a real change, since ResultTable::set_selected calls this on every row.
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

void ResultRow::set_open(bool open) {
    // Only the glyph changes; the panel's own fold state lives in DetailPanel, and
    // ResultTable::toggle keeps the two in step.
    arrow_->setText(open ? QStringLiteral("⌃") : QStringLiteral("⌄"));
}

void ResultRow::set_hovered(bool hovered) {
    hovered_ = hovered;
    // The arrow's look is updated first and then restyled, so arrow_look() and the label agree.
    arrow_look_.color = hovered ? C.BLUE_HI : C.TX_3;
    arrow_->setStyleSheet(style_of(arrow_look_));
    update();
}

void ResultRow::enterEvent(QEnterEvent* event) {
    set_hovered(true);
    QWidget::enterEvent(event);
}

void ResultRow::leaveEvent(QEvent* event) {
    set_hovered(false);
    QWidget::leaveEvent(event);
}

void ResultRow::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to QWidget's default handling and neither select nor fold the row.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // clicked is emitted before toggled, so the table reports the selection before the panel
    // folds.
    emit clicked(index_);
    emit toggled(index_);
}

void ResultRow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tints are translucent and stack: winner first, then selection, then hover.
    if (winner_) {
        painter.fillRect(rect(), QColor(78, 195, 138, 20));
    }
    if (selected_) {
        painter.fillRect(rect(), QColor(79, 141, 224, 26));
    }
    if (hovered_) {
        painter.fillRect(rect(), QColor(143, 192, 255, 14));
    }
    if (selected_ || hovered_) {
        // The 2.5 px stripe on the left uses the accent colour for the winner and blue otherwise.
        painter.fillRect(QRectF(0.0, 0.0, 2.5, height()), qcolor(winner_ ? C.ACCENT_HI : C.BLUE_HI));
    }
    // The divider is inset by the side margins, unlike the header's full-width line.
    bottom_line(painter, *this, SIDE_MARGIN, width() - SIDE_MARGIN, QColor(143, 192, 255, 18));
}

// ---------------------------------------------------------------------------------------------

DetailPanel::DetailPanel(QWidget* parent)
    : QFrame(parent), verdict_(styled_label({}, QStringLiteral("color: %1;").arg(C.TX_2))),
      grid_(new QGridLayout), animation_(new QPropertyAnimation(this, "maximumHeight", this)) {
    // The panel starts closed: a maximum height of 0 under a Fixed vertical policy keeps it at
    // zero height until the animation raises that limit.
    setMaximumHeight(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(98, 0, 24, 16);
    column->setSpacing(12);
    verdict_->setWordWrap(true);
    // The verdict is rich text; fill() wraps its first part in bold.
    verdict_->setTextFormat(Qt::RichText);
    verdict_->setFont(pixel_font(12.5));
    column->addWidget(verdict_);
    grid_->setHorizontalSpacing(22);
    grid_->setVerticalSpacing(10);
    // Equal columns, so that the cells of every line stand under each other.
    for (int c = 0; c < PANEL_COLUMNS; ++c) {
        grid_->setColumnStretch(c, 1);
    }
    column->addLayout(grid_);
    animation_->setDuration(FOLD_MS);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
}

void DetailPanel::set_content(const QString& verdict, const std::vector<DetailEntry>& entries) {
    verdict_->setText(verdict);
    // takeAt(0) repeatedly empties the grid. Cells are hidden at once so they stop painting, and
    // are deleted only later.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        if (QWidget* cell = item->widget()) {
            cell->hide();
            cell->deleteLater();
        }
        delete item;
    }
    const QString title_style = text_style(C.TX_3, 10, QStringLiteral(" letter-spacing: 1px;"));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const DetailEntry& entry = entries[k];
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(12, 0, 0, 0);
        column->setSpacing(2);
        auto* head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        head->setSpacing(5);
        head->addWidget(heading_label(entry.title, title_style));
        // An InfoDot is added only for an entry with a tip.
        if (!entry.tip.isEmpty()) {
            head->addWidget(new InfoDot(entry.title, entry.tip));
        }
        head->addStretch();
        column->addLayout(head);
        const CellLook value = detail_value_look(entry);
        column->addWidget(styled_label(value.text, style_of(value)));
        QLabel* note = styled_label(entry.note, text_style(C.TX_3, 11));
        note->setWordWrap(true);
        column->addWidget(note);
        const int at = static_cast<int>(k);
        grid_->addWidget(cell, at / PANEL_COLUMNS, at % PANEL_COLUMNS);
    }
    // An open panel follows its new content at once.
    if (open_ && animation_->state() != QAbstractAnimation::Running) {
        setMaximumHeight(open_height());
    }
    update();
}

int DetailPanel::open_height() {
    // New cells take their style-sheet fonts only when polished; the wrapped verdict is as high as
    // the panel's current width makes it.
    ensurePolished();
    // Height-for-width is used only when the layout supports it and the panel already has a width;
    // before that, the size hint stands in.
    return hasHeightForWidth() && width() > 0 ? heightForWidth(width()) : sizeHint().height();
}

void DetailPanel::set_open(bool open) {
    // An unchanged state does not restart the animation.
    if (open == open_) {
        return;
    }
    open_ = open;
    animation_->stop();
    // The animation starts from the current limit, so reversing mid-fold continues smoothly:
    // closing at 60 px animates from 60 to 0.
    animation_->setStartValue(maximumHeight());
    animation_->setEndValue(open ? open_height() : 0);
    animation_->start();
}

void DetailPanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(QPen(QColor(143, 192, 255, 40), 1.0));
    // Dividers run along the left edge of each cell on the first grid line only; empty columns are
    // skipped.
    for (int c = 0; c < grid_->columnCount(); ++c) {
        const QLayoutItem* item = grid_->itemAtPosition(0, c);
        if (item == nullptr || item->widget() == nullptr) {
            continue;
        }
        const QRect cell = item->geometry();
        painter.drawLine(cell.left(), cell.top(), cell.left(), cell.bottom());
    }
}

// ---------------------------------------------------------------------------------------------

ResultTable::ResultTable(QWidget* parent)
    : QWidget(parent), header_(new TableHeader), rows_box_(new QVBoxLayout),
      empty_(styled_label(t(QStringLiteral("table.empty")),
                          text_style(C.TX_3, 12, QStringLiteral(" padding: 30px;")))) {
    // The header, then the alternating rows and panels, then the empty hint, all with no gaps.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    rows_box_->setContentsMargins(0, 0, 0, 0);
    rows_box_->setSpacing(0);
    column->addLayout(rows_box_);
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_);
}

void ResultTable::set_rows(int count) {
    // clear() shows the hint; the next line hides it again when there are rows.
    clear();
    empty_->setVisible(count == 0);
    for (int i = 0; i < count; ++i) {
        // Each row is followed directly by its panel, and both lists grow together, so rows_[i]
        // and panels_[i] always belong together.
        auto* row = new ResultRow(i);
        auto* panel = new DetailPanel;
        rows_box_->addWidget(row);
        rows_box_->addWidget(panel);
        rows_.append(row);
        panels_.append(panel);
        connect(row, &ResultRow::clicked, this, &ResultTable::row_selected);
        connect(row, &ResultRow::removed, this, &ResultTable::row_removed);
        connect(row, &ResultRow::as3_requested, this, &ResultTable::as3_requested);
        // toggled goes to the private toggle rather than out of the table; clicked is forwarded as
        // row_selected.
        connect(row, &ResultRow::toggled, this, &ResultTable::toggle);
    }
}

void ResultTable::show_run(const RunView& run) {
    // The sharpness heading is set first, then the rows are rebuilt, then filled.
    set_sharpness_mode(run.relative);
    set_rows(static_cast<int>(run.metrics.size()));
    fill(run);
}

void ResultTable::fill(const RunView& run) {
    for (int i = 0; i < count(); ++i) {
        // Records are taken by row index, so `run` needs at least count() records in the same
        // order as the rows.
        const Metrics& record = run.metrics[static_cast<std::size_t>(i)];
        rows_[i]->set_data(record, thumb_for(record), relative_detail(record, run.detail_reference),
                           subtitle_for(record), run.bests);
        // The short verdict is bold, followed by the long text.
        panels_[i]->set_content("<b>" + record.verdict + "</b> " + record.verdict_long, extras_for(record));
    }
}

void ResultTable::clear() {
    for (QWidget* widget : std::as_const(rows_)) {
        // Taken out of the layout and hidden at once; deletion waits for the event loop.
        rows_box_->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    for (QWidget* widget : std::as_const(panels_)) {
        rows_box_->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    rows_.clear();
    panels_.clear();
    empty_->show();
}

void ResultTable::set_selected(int index) {
    // Every row is compared, so an index of −1 unselects all.
    for (ResultRow* row : std::as_const(rows_)) {
        row->set_selected(row->index() == index);
    }
}

void ResultTable::set_sharpness_mode(bool relative) {
    // Only the sharpness dot's title and text change; the heading itself stays.
    header_->sharpness_info()->set_text(
        t(relative ? QStringLiteral("col.sharpness_relative_title") : QStringLiteral("col.sharpness_title")),
        t(relative ? QStringLiteral("col.sharpness_relative_tip") : QStringLiteral("col.sharpness_tip")));
}

void ResultTable::toggle(int index) {
    // at() requires an existing index. The arrow then follows the panel's new state.
    DetailPanel* panel = panels_.at(index);
    panel->set_open(!panel->is_open());
    rows_.at(index)->set_open(panel->is_open());
}

} // namespace keenstack::ui
