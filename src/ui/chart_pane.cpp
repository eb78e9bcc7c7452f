// SPDX-License-Identifier: MIT
#include "ui/chart_pane.h"

#include "analysis/profiles.h"
#include "base/palette.h"
#include "i18n/i18n.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace keenstack::ui {

// The switch's keys come from chart_mode_key, so the handler below can turn any key back into a
// mode with chart_mode_from_key; it starts on "mtf".
ChartPane::ChartPane(QWidget* parent) : Card(t("chart.card"), QString(), parent) {
    mode_switch_ = new Segmented({{chart_mode_key(ChartMode::Mtf), t("chart.mode_mtf")},
                                  {chart_mode_key(ChartMode::Psd), t("chart.mode_psd")}},
                                 chart_mode_key(ChartMode::Mtf), this);
    head_slot()->addWidget(mode_switch_);
    auto* body_widget = new QWidget(this);
    auto* column = new QVBoxLayout(body_widget);
    column->setContentsMargins(14, 12, 14, 8);
    column->setSpacing(10);
    chart_ = new PsdChart(body_widget);
    connect(chart_, &PsdChart::curve_clicked, this, &ChartPane::image_clicked);
    column->addWidget(chart_, 1);
    legend_ = new QWidget(body_widget);
    legend_row_ = new QHBoxLayout(legend_);
    legend_row_->setContentsMargins(6, 0, 6, 0);
    legend_row_->setSpacing(14);
    column->addWidget(legend_);
    // The note takes rich text so that update_note can join the run's conclusion and the mode's
    // explanation with <br> breaks.
    note_ = styled_label({},
                         QStringLiteral("color: %1; background: rgba(143,192,255,14); "
                                        "border: 1px solid %2; border-radius: 12px; padding: 11px 13px;")
                             .arg(C.TX_2, C.LINE),
                         11.5, body_widget);
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::RichText);
    column->addWidget(note_);
    body()->addWidget(body_widget);
    // Every change of the switch, by the user or not, reaches the chart.
    connect(mode_switch_, &Segmented::current_changed, this, [this](const QString& key) {
        // A key that names no mode falls back to the sharpness curves.
        const ChartMode mode = chart_mode_from_key(key).value_or(ChartMode::Mtf);
        chart_->set_mode(mode);
        update_note();
        update_subtitle();
        emit mode_shown(mode);
    });
    // No switch change has fired yet, so the note is filled here once; conclusion_ is still empty,
    // so only the "mtf" explanation shows.
    update_note();
}

void ChartPane::show_run(const RunView& run) {
    QPushButton* mtf_button = mode_switch_->button(chart_mode_key(ChartMode::Mtf));
    // A relative run has no sharpness curves, so its "mtf" button is disabled and explains why in
    // its tooltip; a later non-relative run enables it again and clears the tooltip.
    mtf_button->setEnabled(!run.relative);
    mtf_button->setToolTip(run.relative ? t("chart.relative_note") : QString());
    if (run.relative) {
        // Going through the switch means its change signal updates the chart, note and subtitle
        // and emits mode_shown, as a user's click would.
        set_mode(ChartMode::Psd);
    }
    // The target's profile supplies the detail band and noise start, as bins of the reference
    // spectrum.
    const Profile& profile = get_profile(run.target);
    chart_->set_data(run.metrics, profile.detail_band, profile.noise_band_start);
    // Stored before update_note, so the note shows this run's conclusion rather than the previous
    // one.
    conclusion_ = run.conclusion;
    update_subtitle();
    update_note();
    // Built after set_data so that curve_color(i) reads the colours of the new curves.
    rebuild_legend(run);
}

void ChartPane::select(int index) {
    chart_->set_highlight(index);
}

void ChartPane::clear() {
    // The note and the stored conclusion stay as they were; only curves and legend go.
    chart_->clear();
    clear_layout(legend_row_);
    legend_entries_.clear();
}

void ChartPane::set_mode(ChartMode mode) {
    mode_switch_->set_current(chart_mode_key(mode), false);
}

void ChartPane::update_note() {
    if (mode() == ChartMode::Mtf) {
        // For example, conclusion "A wins" gives "A wins<br><br>" followed by the explanation; an
        // empty conclusion gives the explanation alone.
        note_->setText((conclusion_.isEmpty() ? QString() : conclusion_ + "<br><br>") + t("chart.note_mtf"));
    } else {
        note_->setText(t("chart.note_psd"));
    }
}

void ChartPane::update_subtitle() {
    set_subtitle({});
}

void ChartPane::rebuild_legend(const RunView& run) {
    // Old entries are removed first so the legend keeps one entry per record of this run.
    clear_layout(legend_row_);
    legend_entries_.clear();
    for (int i = 0; i < static_cast<int>(run.metrics.size()); ++i) {
        const Metrics& record = run.metrics[static_cast<std::size_t>(i)];
        // Pressing an entry emits the same signal as clicking its curve, with the record's index.
        auto* entry = new Pressable<QWidget>([this, i] { emit image_clicked(i); }, legend_);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(7);
        auto* swatch = styled_label(
            {}, QStringLiteral("background: %1; border-radius: 1px;").arg(chart_->curve_color(i)), entry);
        // A 14 × 2 px line in the curve's colour stands for the curve.
        swatch->setFixedSize(14, 2);
        auto* name = styled_label({}, QStringLiteral("color: %1;").arg(C.TX_2), 11.5, entry);
        // Plain text, and a tooltip converted from plain text, keep file names containing markup
        // characters literal.
        name->setTextFormat(Qt::PlainText);
        name->setText(
            name->fontMetrics().elidedText(QFileInfo(record.name).completeBaseName(), Qt::ElideMiddle, 168));
        name->setToolTip(Qt::convertFromPlainText(record.name));
        row->addWidget(swatch, 0, Qt::AlignVCenter);
        row->addWidget(name);
        legend_row_->addWidget(entry);
        legend_entries_.append(entry);
    }
    // The trailing stretch keeps the entries packed to the left.
    legend_row_->addStretch(1);
}

} // namespace keenstack::ui
