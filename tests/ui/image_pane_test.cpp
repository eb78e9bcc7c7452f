// SPDX-License-Identifier: MIT
#include "ui/image_pane.h"

#include "base/palette.h"
#include "i18n/i18n.h"

#include <QCheckBox>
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

TEST(ImagePane, TheStripShowsEveryVersionFromTwoOnAndMarksTheSelectedOne) {
    ImagePane pane;
    pane.resize(900, 700);
    pane.show();
    const RunView three = simulated_run({"/data/a.tif", "/data/<b>b.tif", "/data/c.tif"});
    pane.show_run(three);
    pane.select(three, 1, WindowMode::Auto);
    EXPECT_TRUE(pane.strip()->isVisible());
    ASSERT_EQ(pane.thumbs().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pane.thumbs()[i]->styleSheet().contains(C.ACCENT_HI), i == 1) << i;
        EXPECT_FALSE(pane.thumbs()[i]->pixmap().isNull());
    }
    // The name with markup stays text in the tip.
    EXPECT_TRUE(pane.thumbs()[1]->toolTip().contains("&lt;b&gt;b.tif"));

    QSignalSpy clicked(&pane, &ImagePane::image_clicked);
    QTest::mouseClick(pane.thumbs()[2], Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);

    const RunView one = simulated_run({"/data/a.tif"});
    pane.show_run(one);
    keenstack::testing::delete_later_now();
    EXPECT_FALSE(pane.strip()->isVisible());
    EXPECT_TRUE(pane.thumbs().isEmpty());
}

TEST(ImagePane, TheSelectedImageShowsInViewAndLoupeAtItsMeasuredWindow) {
    ImagePane pane;
    RunSettings settings;
    settings.paths = {"/data/a.tif", "/data/jupiter.v2.tif"};
    settings.per_image_rects["/data/jupiter.v2.tif"] = Rect{20, 24, 96};
    RunView run = simulated_run(settings);
    pane.show_run(run);
    pane.select(run, 1, WindowMode::Single);
    EXPECT_EQ(pane.image_view()->image_name(), "jupiter.v2.tif");
    EXPECT_EQ(pane.image_view()->window(), (Rect{20, 24, 96}));
    EXPECT_EQ(pane.image_view()->mode(), WindowMode::Single);
    EXPECT_EQ(pane.loupe()->name_label()->text(), "jupiter.v2");
    EXPECT_EQ(pane.loupe()->text_label()->text(), run.metrics[1].verdict);

    // A record whose image did not load leaves the view as it is, the loupe follows.
    run.images.erase(run.images.begin());
    pane.select(run, 0, WindowMode::Auto);
    EXPECT_EQ(pane.image_view()->image_name(), "jupiter.v2.tif");
    EXPECT_EQ(pane.loupe()->name_label()->text(), "a");

    pane.clear();
    EXPECT_TRUE(pane.thumbs().isEmpty());
    EXPECT_FALSE(pane.image_view()->window().has_value());
}

TEST(ImagePane, TheSwitchesReportTheUsersChangesOnly) {
    ImagePane pane;
    QSignalSpy aligned(&pane, &ImagePane::align_toggled);
    QSignalSpy reset(&pane, &ImagePane::reset_requested);
    QSignalSpy drawn(&pane, &ImagePane::window_drawn);
    EXPECT_TRUE(pane.align());
    EXPECT_FALSE(pane.only_this());

    pane.set_align(false);
    EXPECT_FALSE(pane.align());
    EXPECT_EQ(aligned.count(), 0);
    QTest::mouseClick(pane.align_check(), Qt::LeftButton);
    ASSERT_EQ(aligned.count(), 1);
    EXPECT_TRUE(aligned.at(0).at(0).toBool());
    QTest::mouseClick(pane.only_this_check(), Qt::LeftButton);
    EXPECT_TRUE(pane.only_this());
    QTest::mouseClick(pane.reset_button(), Qt::LeftButton);
    EXPECT_EQ(reset.count(), 1);
    emit pane.image_view()->rect_drawn(Rect{1, 2, 64});
    ASSERT_EQ(drawn.count(), 1);
    EXPECT_EQ(drawn.at(0).at(0).value<Rect>(), (Rect{1, 2, 64}));
}

TEST(ImagePane, TheWindowModeSaysWhoPlacedTheWindowOfAnImage) {
    Comparison comparison;
    comparison.per_image_rects["b.tif"] = Rect{0, 0, 64};
    EXPECT_EQ(window_mode(comparison, "a.tif"), WindowMode::Auto);
    EXPECT_EQ(window_mode(comparison, "b.tif"), WindowMode::Auto);
    comparison.rect_is_auto = false;
    EXPECT_EQ(window_mode(comparison, "a.tif"), WindowMode::Shared);
    EXPECT_EQ(window_mode(comparison, "b.tif"), WindowMode::Single);
}

} // namespace
} // namespace keenstack::ui
