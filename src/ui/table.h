// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

#include "analysis/core/lamp.h"
#include "analysis/core/metrics.h"
#include "analysis/presentation.h"
#include "base/palette.h"

class QGridLayout;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

// The comparison table: one row per image with a fold-out panel of raw values under it.
namespace keenstack::ui {

class InfoDot;
class LampDot;

/// A value column: heading key, width in pixels, and the keys of its explanation.
struct Column {
    const char* heading;
    int width;
    const char* info_title;
    const char* info_text;
};

inline constexpr std::array<Column, 7> COLUMNS{{
    {"col.quality", 118, "col.quality_title", "col.quality_tip"},
    {"col.rank", 92, "col.rank_title", "col.rank_tip"},
    {"col.sharpness", 100, "col.sharpness_title", "col.sharpness_tip"},
    {"col.detail", 78, "col.detail_title", "col.detail_tip"},
    {"col.snr", 118, "col.snr_title", "col.snr_tip"},
    {"col.noise", 90, "col.noise_title", "col.noise_tip"},
    {"col.as3", 64, "col.as3_title", "col.as3_tip"},
}};

/// The image column: thumbnail, name and subtitle.
inline constexpr int NAME_WIDTH = 252;
/// What is left of it for name and subtitle beside the 46 px thumbnail and 12 px spacing.
inline constexpr int NAME_TEXT_WIDTH = 194;

/// An absolute SNR rating: the band applies from `lower_db` up.
struct SnrBand {
    double lower_db;
    const char* color;
    const char* note;
};

/// Tested from the top; the first band whose limit the SNR reaches applies.
inline constexpr std::array<SnrBand, 5> SNR_BANDS{{
    {35.0, C.OK, "snr.very_clean"},
    {28.0, C.OK, "snr.clean"},
    {22.0, C.MID, "snr.usable"},
    {16.0, C.LOW, "snr.grainy"},
    {0.0, C.BAD, "snr.noisy"},
}};

struct SnrJudgement {
    const char* color;
    QString note; ///< rich text; empty below 0 dB
};

/// What one cell shows before it becomes a label's text and style: a palette colour, a whole pixel
/// size (0 keeps the label's own font) and a weight (0 keeps the normal weight).
struct CellLook {
    QString text;
    QString color;
    int pixels = 13;
    int weight = 0;
    QString tip; ///< rich text
    bool operator==(const CellLook&) const = default;
};

/// A row's cells for one record, against the run's best values; `detail_relative` is the image's
/// detail energy over the run's largest.
struct RowLook {
    CellLook rank;
    CellLook quality; ///< its tip is the lamp's as well
    CellLook sharpness;
    CellLook detail;
    CellLook snr;
    CellLook noise;
    CellLook as3;
    bool operator==(const RowLook&) const = default;
};

RowLook row_look(const Metrics& metrics, double detail_relative, const BestValues& bests);

/// The value of a detail panel's cell: in its lamp's colour and bold, or in the main text colour.
CellLook detail_value_look(const DetailEntry& entry);

namespace detail {

/// OK when `value` is practically as good as `best` (ratio ≥ 0.97), TX slightly behind (≥ 0.88),
/// LOW clearly worse (≥ 0.7), BAD below; TX_2 when either is not positive.
const char* _relative_color(double value, double best, bool higher_is_better);

/// The colour and note of the first band of SNR_BANDS that `snr` (dB) reaches; BAD and no note
/// below 0 dB or for a value that is not a number.
SnrJudgement _snr_judgement(double snr);

} // namespace detail

/// The headings above the rows, each with its explanation.
class TableHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableHeader)

public:
    explicit TableHeader(QWidget* parent = nullptr);

    /// The sharpness heading's explanation, which differs for relative sharpness.
    InfoDot* sharpness_info() const { return sharpness_info_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InfoDot* sharpness_info_ = nullptr;
};

/// The thin bar under a row's points.
class ScoreBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreBar)

public:
    explicit ScoreBar(QWidget* parent = nullptr);

    /// `value` is clamped to 0 … 1; `color` is a palette string.
    void set_value(double value, const QString& color);
    double value() const { return value_; }
    QString color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0.0;
    QString color_ = QString::fromLatin1(C.MID);
};

/// One image of the run. Every signal carries the row's index.
class ResultRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultRow)

public:
    explicit ResultRow(int index, QWidget* parent = nullptr);

    /// Fills the row from one record (see row_look). A null `thumb` keeps the previous thumbnail.
    void set_data(const Metrics& metrics, const QPixmap& thumb, double detail_relative,
                  const QString& subtitle, const BestValues& bests = {});
    void set_selected(bool selected);
    /// Turns the fold arrow.
    void set_open(bool open);

    int index() const { return index_; }
    bool is_winner() const { return winner_; }
    bool is_selected() const { return selected_; }
    bool is_hovered() const { return hovered_; }
    /// What the value cells show since the last set_data.
    const RowLook& look() const { return look_; }
    /// The fold arrow's look, which the pointer lights.
    const CellLook& arrow_look() const { return arrow_look_; }

    QLabel* thumbnail_label() const { return thumb_; }
    QLabel* name_label() const { return name_; }
    QLabel* subtitle_label() const { return subtitle_; }
    LampDot* lamp() const { return lamp_; }
    QLabel* quality_label() const { return quality_; }
    QLabel* rank_label() const { return rank_; }
    QLabel* points_label() const { return points_; }
    ScoreBar* score_bar() const { return bar_; }
    QLabel* sharpness_label() const { return sharpness_; }
    QLabel* detail_label() const { return detail_; }
    QLabel* snr_label() const { return snr_; }
    QLabel* noise_label() const { return noise_; }
    QLabel* as3_label() const { return as3_; }
    QLabel* arrow_label() const { return arrow_; }
    QPushButton* remove_button() const { return remove_; }

signals:
    void clicked(int index);
    void toggled(int index);
    void removed(int index);
    void as3_requested(int index);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void set_hovered(bool hovered);

    int index_;
    bool winner_ = false;
    bool selected_ = false;
    bool hovered_ = false;
    RowLook look_;
    CellLook arrow_look_;
    QLabel* thumb_;
    QLabel* name_;
    QLabel* subtitle_;
    LampDot* lamp_;
    QLabel* quality_;
    QLabel* rank_;
    QLabel* points_;
    ScoreBar* bar_;
    QLabel* sharpness_;
    QLabel* detail_;
    QLabel* snr_;
    QLabel* noise_;
    QLabel* as3_;
    QLabel* arrow_;
    QPushButton* remove_;
};

/// The fold-out area under a row: the verdict and a grid of raw values, four to a line.
class DetailPanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailPanel)

public:
    explicit DetailPanel(QWidget* parent = nullptr);

    /// `verdict` is rich text; an entry's tip stands behind an InfoDot when not empty. The old cells
    /// are deleted once control returns to the event loop.
    void set_content(const QString& verdict, const std::vector<DetailEntry>& entries);
    /// Folds open to the content's height or closed to 0, over 280 ms.
    void set_open(bool open);
    bool is_open() const { return open_; }

    QLabel* verdict_label() const { return verdict_; }
    QGridLayout* grid() const { return grid_; }
    QPropertyAnimation* animation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int open_height();

    bool open_ = false;
    QLabel* verdict_;
    QGridLayout* grid_;
    QPropertyAnimation* animation_;
};

/// The whole table. Rows and panels are index-aligned and live until the next set_rows or clear.
class ResultTable final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultTable)

public:
    explicit ResultTable(QWidget* parent = nullptr);

    /// New rows 0 … count − 1, each with its closed panel under it; the old ones go.
    void set_rows(int count);
    /// One row and panel per record of `run`, filled (`_fill_rows`), the old ones gone; the sharpness
    /// heading follows the run.
    void show_run(const RunView& run);
    /// The rows and panels there are, filled anew from `run` with its records in the same order,
    /// for new optics: folds and selection stay.
    void fill(const RunView& run);
    /// Takes every row and panel out (deleted once control returns to the event loop).
    void clear();
    int count() const { return static_cast<int>(rows_.size()); }
    /// Only existing indices.
    ResultRow* row(int index) const { return rows_.at(index); }
    DetailPanel* panel(int index) const { return panels_.at(index); }
    /// Marks that one row; an index outside the rows unselects all.
    void set_selected(int index);
    /// The sharpness heading explains relative sharpness (planet runs) or MTF50.
    void set_sharpness_mode(bool relative);

    TableHeader* header() const { return header_; }
    QLabel* empty_hint() const { return empty_; }

signals:
    void row_selected(int index);
    void row_removed(int index);
    void as3_requested(int index);

private:
    void toggle(int index);

    TableHeader* header_;
    QVBoxLayout* rows_box_;
    QLabel* empty_;
    QList<ResultRow*> rows_;
    QList<DetailPanel*> panels_;
};

} // namespace keenstack::ui
