// SPDX-License-Identifier: MIT
#pragma once

// The chart card: the switch between sharpness curves and power spectra, the chart, its legend
// and the note that says what the curves show.

#include <QList>
#include <QString>

#include "analysis/presentation.h"
#include "ui/chart.h"
#include "ui/widgets.h"

class QHBoxLayout;
class QLabel;

namespace keenstack::ui {

class ChartPane final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChartPane)

public:
    explicit ChartPane(QWidget* parent = nullptr);

    /// The curves, legend and note of `run`. A run that compares sharpness relatively (planets) has
    /// no sharpness curves: it turns the chart to the spectra and switches the "mtf" button off.
    void show_run(const RunView& run);
    /// Highlights the curve at `index`.
    void select(int index);
    /// No curves and no legend.
    void clear();
    /// Shows `mode` on the switch and in the chart, with its note (`_on_chart_mode`).
    void set_mode(ChartMode mode);
    ChartMode mode() const { return chart_->mode(); }

    PsdChart* chart() const { return chart_; }
    Segmented* mode_switch() const { return mode_switch_; }
    QWidget* legend() const { return legend_; }
    /// The legend's entries, one per record.
    const QList<QWidget*>& legend_entries() const { return legend_entries_; }
    QLabel* note() const { return note_; }

signals:
    /// A curve or a legend entry was pressed.
    void image_clicked(int index);
    /// Every change of the mode, for the menu's check marks.
    void mode_shown(keenstack::ui::ChartMode mode);

private:
    /// The conclusion of the run, then what the curves of the mode mean (`_update_chart_note`).
    void update_note();
    /// The card's subtitle stays empty (`_update_chart_subtitle`).
    void update_subtitle();
    /// One entry per record with its curve's colour (`_rebuild_legend`).
    void rebuild_legend(const RunView& run);

    Segmented* mode_switch_ = nullptr;
    PsdChart* chart_ = nullptr;
    QWidget* legend_ = nullptr;
    QHBoxLayout* legend_row_ = nullptr;
    QList<QWidget*> legend_entries_;
    QLabel* note_ = nullptr;
    QString conclusion_; ///< of the run shown
};

} // namespace keenstack::ui
