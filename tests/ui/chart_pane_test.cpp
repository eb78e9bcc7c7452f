// SPDX-License-Identifier: MIT
#include "ui/chart_pane.h"

#include "i18n/i18n.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "qstring_print.h"
#include "simulated_runs.h"
#include "widget_testing.h"

namespace keenstack::ui {
namespace {

using keenstack::testing::simulated_run;

// The first file name carries "<b>" so that the legend can be checked to show it literally rather
// than as markup.
TEST(ChartPane, ARunShowsItsCurvesLegendAndConclusion) {
    ChartPane pane;
    const RunView run = simulated_run({"/data/<b>a.tif", "/data/b.tif", "/data/c.tif"});
    ASSERT_FALSE(run.conclusion.isEmpty());
    pane.show_run(run);
    EXPECT_EQ(pane.chart()->curves().size(), 3U);
    EXPECT_EQ(pane.note()->text(), run.conclusion + "<br><br>" + t("chart.note_mtf"));
    ASSERT_EQ(pane.legend_entries().size(), 3);
    // The file name without extension, as text; its whole name in the tip.
    const QLabel* name = pane.legend_entries()[0]->findChildren<QLabel*>().back();
    EXPECT_EQ(name->text(), "<b>a");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);

    QSignalSpy clicked(&pane, &ChartPane::image_clicked);
    QTest::mouseClick(pane.legend_entries()[2], Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    pane.select(1);
    EXPECT_EQ(pane.chart()->highlighted_index(), 1);

    // The legend entries are only gone once deferred deletions have run, which delete_later_now
    // forces.
    pane.clear();
    keenstack::testing::delete_later_now();
    EXPECT_TRUE(pane.legend_entries().isEmpty());
    EXPECT_TRUE(pane.chart()->curves().empty());
}

TEST(ChartPane, TheModeSwitchChangesChartNoteAndMenuAlike) {
    ChartPane pane;
    pane.show_run(simulated_run({"/data/a.tif", "/data/b.tif"}));
    QSignalSpy shown(&pane, &ChartPane::mode_shown);
    // A click on the "psd" button changes the pane's mode, the chart's mode and the note together,
    // and reports the change once through mode_shown.
    QTest::mouseClick(pane.mode_switch()->button("psd"), Qt::LeftButton);
    EXPECT_EQ(pane.mode(), ChartMode::Psd);
    EXPECT_EQ(pane.chart()->mode(), ChartMode::Psd);
    EXPECT_EQ(pane.note()->text(), t("chart.note_psd"));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<ChartMode>(), ChartMode::Psd);
    // Set from outside (the menu, a carried-over state): the same, and no second report of it.
    pane.set_mode(ChartMode::Mtf);
    // The second call repeats the mode already set; the count of 2 shows that only the first call
    // reported anything.
    pane.set_mode(ChartMode::Mtf);
    EXPECT_EQ(pane.mode_switch()->current(), "mtf");
    EXPECT_TRUE(pane.note()->text().endsWith(t("chart.note_mtf")));
    EXPECT_EQ(shown.count(), 2);
}

TEST(ChartPane, APlanetRunHasNoSharpnessCurvesAndTheNextRunGivesThemBack) {
    ChartPane pane;
    // A planet run forces the power spectrum: the "mtf" button is disabled and gets a tooltip
    // explaining why.
    pane.show_run(simulated_run({"/data/a.tif", "/data/b.tif"}, Target::Planet));
    QPushButton* mtf = pane.mode_switch()->button("mtf");
    EXPECT_EQ(pane.mode(), ChartMode::Psd);
    EXPECT_FALSE(mtf->isEnabled());
    EXPECT_EQ(mtf->toolTip(), t("chart.relative_note"));
    EXPECT_EQ(pane.note()->text(), t("chart.note_psd"));

    // The chart stays where the user can see it; the switch works again.
    pane.show_run(simulated_run({"/data/a.tif", "/data/b.tif"}));
    // A normal run re-enables "mtf" but does not switch the mode back.
    EXPECT_EQ(pane.mode(), ChartMode::Psd);
    EXPECT_TRUE(mtf->isEnabled());
    EXPECT_TRUE(mtf->toolTip().isEmpty());
}

} // namespace
} // namespace keenstack::ui
