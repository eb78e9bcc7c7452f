// SPDX-License-Identifier: MIT
#include "ui/image_pane.h"

#include "base/palette.h"
#include "i18n/i18n.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include <gtest/gtest.h>

#include "analysis/core/filters.h"
#include "qstring_print.h"
#include "simulated_runs.h"
#include "styled_testing.h"
#include "synthetic.h"
#include "widget_testing.h"

namespace keenstack::ui {
namespace {

using keenstack::testing::save_screenshot;
using keenstack::testing::simulated_run;

// The vertical angle delta is given in eighths of a degree, so 120 is one wheel notch. Both the
// local and the global position are filled so the view can zoom around the pointer.
void send_wheel(QWidget& widget, QPoint position, int angle) {
    QWheelEvent event(QPointF(position), QPointF(widget.mapToGlobal(position)), {}, {0, angle}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// The pane's key handler is called directly instead of going through focus and the event queue.
// The return value says whether the pane took the key. repeat marks an auto-repeated press.
bool send_key(ImagePane& pane, QEvent::Type type, int key, bool repeat = false) {
    const QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
    return pane.handle_key(event);
}

TEST(ImagePane, TheStripShowsEveryVersionFromTwoOnAndMarksTheSelectedOne) {
    ImagePane pane;
    pane.resize(900, 700);
    pane.show();
    const RunView three = simulated_run({"/data/a.tif", "/data/<b>b.tif", "/data/c.tif"});
    pane.show_run(three);
    // The strip shows from two versions on, and three are loaded here. Selecting index 1 gives
    // only that thumbnail the accent colour.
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
    // A click on a thumbnail reports its index, 2 here. It does not itself decide which image is
    // selected.
    QTest::mouseClick(pane.thumbs()[2], Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);

    // With one version the strip is hidden and the thumbnails are gone.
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
    // The second image's own window, with its Single mode, must reach both the view and the loupe.
    settings.per_image_rects["/data/jupiter.v2.tif"] = Rect{20, 24, 96};
    RunView run = simulated_run(settings);
    pane.show_run(run);
    pane.select(run, 1, WindowMode::Single);
    EXPECT_EQ(pane.image_view()->image_name(), "jupiter.v2.tif");
    EXPECT_EQ(pane.image_view()->window(), (Rect{20, 24, 96}));
    EXPECT_EQ(pane.image_view()->mode(), WindowMode::Single);
    // The loupe drops only the last suffix, so "jupiter.v2.tif" shows as "jupiter.v2".
    EXPECT_EQ(pane.loupe()->name_label()->text(), "jupiter.v2");
    EXPECT_EQ(pane.loupe()->text_label()->text(), run.metrics[1].verdict);

    // A record whose image did not load leaves the view as it is, the loupe follows.
    run.images.erase(run.images.begin());
    // Record 0 still exists, but its image no longer does. The view keeps jupiter, while the loupe
    // switches to record "a".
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

    // Changes made in code emit nothing. The click that follows turns alignment back on and
    // reports the new value, true.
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
    // A window drawn in the view is passed on as window_drawn with the same Rect.
    emit pane.image_view()->rect_drawn(Rect{1, 2, 64});
    ASSERT_EQ(drawn.count(), 1);
    EXPECT_EQ(drawn.at(0).at(0).value<Rect>(), (Rect{1, 2, 64}));
}

// While rect_is_auto holds, every image is Auto, even one with its own rectangle. Once it is
// cleared, an image with its own rectangle is Single, and any other is Shared.
TEST(ImagePane, TheWindowModeSaysWhoPlacedTheWindowOfAnImage) {
    Comparison comparison;
    comparison.per_image_rects["b.tif"] = Rect{0, 0, 64};
    EXPECT_EQ(window_mode(comparison, "a.tif"), WindowMode::Auto);
    EXPECT_EQ(window_mode(comparison, "b.tif"), WindowMode::Auto);
    comparison.rect_is_auto = false;
    EXPECT_EQ(window_mode(comparison, "a.tif"), WindowMode::Shared);
    EXPECT_EQ(window_mode(comparison, "b.tif"), WindowMode::Single);
}

TEST(ImagePane, BIsTheBestRankedOtherVersionUnlessChosen) {
    struct Case {
        std::vector<int> ranks;
        int first;
        std::optional<int> second;
    };
    const Case cases[] = {
        {{1, 2, 3}, 0, 1},                         // the winner against the runner-up
        {{3, 1, 2}, 1, 2},      {{2, 1, 3}, 0, 1}, // the runner-up against the winner
        {{0, 0, 0}, 2, 0},                         // unranked: the next one, wrapping
        {{1}, 0, std::nullopt},
    };
    // Ranks count from 1 as the best, and 0 means unranked. B is the best-ranked version other
    // than A; with no ranks it is the next index, wrapping to 0, and with one version there is
    // none.
    for (const Case& c : cases) {
        EXPECT_EQ(default_second(c.ranks, c.first), c.second) << c.first;
    }
}

// Three versions whose records carry alignment shifts, in a pane that compares them side by side.
class ComparePane : public ::testing::Test {
protected:
    void SetUp() override {
        run = simulated_run({"/data/a.tif", "/data/b.tif", "/data/c.tif"});
        // Giving records 1 and 2 different shifts makes any error in the alignment offset visible
        // as a position mismatch.
        run.metrics[1].align_shift = {5, -3};
        run.metrics[2].align_shift = {-7, 4};
        pane.resize(1200, 760);
        pane.show();
        pane.show_run(run);
        pane.select(run, 0, WindowMode::Auto);
    }

    QPoint shift(int index) const {
        const auto [dx, dy] = run.metrics[static_cast<std::size_t>(index)].align_shift;
        return {dx, dy};
    }

    // The image point at the centre of each view belongs to one feature: A's point plus A's shift
    // minus B's shift.
    void expect_same_feature(const char* what) const {
        ImageView& a = *pane.image_view();
        ImageView& b = *pane.second_view();
        ASSERT_TRUE(b.isVisible()) << what;
        const QPointF at_a = a.screen_to_image(QRectF(a.rect()).center());
        const QPointF at_b = b.screen_to_image(QRectF(b.rect()).center());
        // With A as version 1 and B as version 2, the offset is (5,-3) minus (-7,4), which is
        // (12,-7). The point under B's centre must lie that far from A's.
        const QPointF expected = at_a + QPointF(shift(pane.first()) - shift(pane.second()));
        EXPECT_NEAR(at_b.x(), expected.x(), 1e-6) << what;
        EXPECT_NEAR(at_b.y(), expected.y(), 1e-6) << what;
        EXPECT_NEAR(b.pixel_scale(), a.pixel_scale(), 1e-9) << what;
    }

    RunView run;
    ImagePane pane;
};

TEST_F(ComparePane, SideBySideKeepsOneFeatureUnderBothCentres) {
    EXPECT_FALSE(pane.second_view()->isVisible());
    pane.set_compare_mode(CompareMode::SideBySide);
    ASSERT_TRUE(pane.comparing());
    EXPECT_EQ(pane.first(), 0);
    EXPECT_EQ(pane.second(), 1); // the runner-up
    expect_same_feature("at the start");

    ImageView& a = *pane.image_view();
    // Six notches at a point away from the centre zoom A. B must follow with the same scale and
    // the same feature.
    send_wheel(a, {150, 170}, 120 * 6);
    expect_same_feature("zoomed in A");
    // A middle drag in B moves A alike.
    ImageView& b = *pane.second_view();
    QTest::mousePress(&b, Qt::MiddleButton, Qt::NoModifier, {200, 200});
    // The move is built by hand so that its buttons field carries the held middle button, which
    // marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 230), QPointF(b.mapToGlobal(QPoint(160, 230))),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &move);
    QTest::mouseRelease(&b, Qt::MiddleButton, Qt::NoModifier, {160, 230});
    EXPECT_NE(a.pan(), QPointF());
    expect_same_feature("panned in B");

    pane.choose_second(2);
    EXPECT_EQ(pane.second(), 2);
    EXPECT_TRUE(pane.thumbs()[2]->styleSheet().contains("dashed"));
    expect_same_feature("another B");
    // A takes B's place: the previous A becomes B.
    pane.select(run, 2, WindowMode::Auto);
    EXPECT_EQ(pane.second(), 0);
    expect_same_feature("A and B swapped");
    // A right-click on a thumbnail chooses B.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, {10, 10}, pane.thumbs()[1]->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(pane.thumbs()[1], &menu);
    EXPECT_EQ(pane.second(), 1);
    expect_same_feature("B from the strip");
    // After the swap and the right-click, A shows c.tif and B shows b.tif.
    EXPECT_TRUE(pane.image_view()->image_name() == "c.tif" && pane.second_view()->image_name() == "b.tif");
}

TEST_F(ComparePane, SpaceSwitchesBlinkAndTheSwitchKeepsBlinking) {
    ImageView& view = *pane.image_view();
    // Space is refused while no blink mode is active.
    EXPECT_FALSE(send_key(pane, QEvent::KeyPress, Qt::Key_Space)); // no blink, pointer elsewhere
    pane.set_compare_mode(CompareMode::Blink);
    EXPECT_FALSE(pane.second_view()->isVisible());
    EXPECT_EQ(view.content(), ViewContent::First);
    // In blink mode one view switches its content. A press of Space shows B, and its hint names B,
    // its version and its place.
    EXPECT_TRUE(send_key(pane, QEvent::KeyPress, Qt::Key_Space));
    EXPECT_EQ(view.content(), ViewContent::Second);
    EXPECT_TRUE(view.mode_hint().text.startsWith("B  ·  b  ·  Platz 2  ·  "))
        << view.mode_hint().text.toStdString();
    // An auto-repeated press and the release are both taken but change nothing. Only a fresh press
    // switches, so the second press-and-release brings A back.
    EXPECT_TRUE(send_key(pane, QEvent::KeyPress, Qt::Key_Space, true)); // auto-repeat: taken, no change
    EXPECT_TRUE(send_key(pane, QEvent::KeyRelease, Qt::Key_Space));
    EXPECT_EQ(view.content(), ViewContent::Second);
    send_key(pane, QEvent::KeyPress, Qt::Key_Space);
    send_key(pane, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(view.content(), ViewContent::First);
    EXPECT_TRUE(view.mode_hint().text.startsWith("A  ·  a  ·  Platz 1  ·  100,0 Punkte"));

    ASSERT_TRUE(pane.blink_button()->isVisible());
    // The button starts timed blinking. Switching to Difference stops it and shows the difference
    // image in the one view.
    QTest::mouseClick(pane.blink_button(), Qt::LeftButton);
    EXPECT_TRUE(pane.blinker().running());
    pane.set_compare_mode(CompareMode::Difference);
    EXPECT_FALSE(pane.blinker().running());
    EXPECT_EQ(view.content(), ViewContent::Difference);
    // Once comparing is off, the view shows A again, and thumbnail 1, still B, is drawn with
    // C.LINE.
    pane.set_comparing(false);
    EXPECT_EQ(view.content(), ViewContent::First);
    EXPECT_TRUE(pane.thumbs()[1]->styleSheet().contains(C.LINE));
}

TEST_F(ComparePane, ArrowsPanOnlyAZoomedImageAndOneVersionCannotBeCompared) {
    // At the fitted zoom there is nothing to pan, so the arrow key is refused.
    EXPECT_FALSE(send_key(pane, QEvent::KeyPress, Qt::Key_Left));
    send_wheel(*pane.image_view(), {300, 300}, 120 * 4);
    const QPointF pan = pane.image_view()->pan();
    EXPECT_TRUE(send_key(pane, QEvent::KeyPress, Qt::Key_Left));
    EXPECT_TRUE(send_key(pane, QEvent::KeyPress, Qt::Key_Up));
    // Left and Up each move the pan by KEY_PAN on their axis, which gives (KEY_PAN, KEY_PAN)
    // together. PageDown is not handled.
    EXPECT_EQ(pane.image_view()->pan() - pan, QPointF(ImageView::KEY_PAN, ImageView::KEY_PAN));
    EXPECT_FALSE(send_key(pane, QEvent::KeyPress, Qt::Key_PageDown));

    EXPECT_TRUE(pane.compare_check()->isEnabled());
    // With one version, compare mode cannot be entered: the switch is disabled and B's view stays
    // hidden.
    const RunView one = simulated_run({"/data/a.tif"});
    pane.show_run(one);
    pane.select(one, 0, WindowMode::Auto);
    pane.set_compare_mode(CompareMode::SideBySide);
    EXPECT_FALSE(pane.comparing());
    EXPECT_FALSE(pane.compare_check()->isEnabled());
    EXPECT_FALSE(pane.second_view()->isVisible());
}

// Lets the pane lay out what the last change showed or hid, then takes the picture.
void shoot_pane(QWidget& stage, const QString& name) {
    QCoreApplication::processEvents();
    save_screenshot(stage, name);
}

// A sharp and a soft version of one Moon-like recording, large enough that 1:1 is far beyond the
// fit: the sharp one with fine grain, the soft one blurred by 2.2 px.
RunView sharp_and_soft() {
    RunSettings settings;
    settings.paths = {"/data/moon_sharp.tif", "/data/moon_soft.tif"};
    // The shared window spans 1180 to 1500 in x and 760 to 1080 in y, inside the disc.
    settings.shared_rect = Rect{1180, 760, 320};
    RunView run = simulated_run(settings);
    const Plane texture = test::textured_scene(2400, 1800, 5);
    const Plane disc = test::plane_from(2400, 1800, [&](int x, int y) {
        // d is the distance from (1250, 900) in units of the radius 820, so d below 1 lies inside
        // the disc. At the centre the factor (1 - d²)^0.2 is 1, and it falls to 0 at the rim.
        // Outside the rim the value is a flat 0.04.
        const double d = std::hypot(x - 1250.0, y - 900.0) / 820.0;
        return d >= 1.0 ? 0.04 : 0.18 + 0.9 * (texture(x, y) - 0.3) * std::pow(1.0 - d * d, 0.2);
    });
    const Plane soft = gaussian_filter(disc, 2.2);
    run.images = {test::displayed_image(settings.paths[0], disc),
                  test::displayed_image(settings.paths[1], soft)};
    // B gets no shift, so both versions line up pixel for pixel in every compare mode.
    run.metrics[1].align_shift = {0, 0};
    for (Metrics& record : run.metrics) {
        record.rect = Rect{1180, 760, 320};
    }
    return run;
}

TEST(ImagePaneScreenshot, OneToOneFourHundredSideBySideBlinkAndDifference) {
    const testing::StyledApp styled;
    const RunView run = sharp_and_soft();
    for (const char* code : {"de", "en"}) {
        const testing::LanguageScope language{QString::fromLatin1(code)};
        const QString suffix = QStringLiteral("_") + code;
        QWidget* stage = testing::make_stage(1160);
        // The stage owns the pane, so deleting the stage at the end of each language frees both.
        ImagePane& pane = *new ImagePane(stage);
        stage->layout()->addWidget(&pane);
        stage->resize(1160, 700);
        stage->show();
        pane.show_run(run);
        pane.select(run, 0, WindowMode::Auto);
        ImageView& view = *pane.image_view();
        // 1:1 on the window's upper edge, where the disc's texture meets the window's frame.
        const QPointF spot(1340, 780);
        view.zoom_one_to_one();
        // Panning by the centre minus the spot's screen point puts the spot under the view's
        // centre.
        view.pan_by(QRectF(view.rect()).center() - view.image_to_screen(spot));
        shoot_pane(*stage, "compare_one_to_one" + suffix);
        pane.select(run, 1, WindowMode::Auto);
        shoot_pane(*stage, "compare_one_to_one_soft" + suffix);
        pane.select(run, 0, WindowMode::Auto);
        // 1.18^(1005 / 120) = 4.0 from 1:1.
        send_wheel(view, view.image_to_screen(spot).toPoint(), 1005);
        EXPECT_NEAR(view.pixel_scale(), 4.0, 0.001);
        shoot_pane(*stage, "compare_four_hundred" + suffix);
        // The side-by-side and later pictures start from 1:1, not from the 400 % zoom.
        view.zoom_one_to_one();
        pane.set_compare_mode(CompareMode::SideBySide);
        shoot_pane(*stage, "compare_side_by_side" + suffix);
        pane.set_compare_mode(CompareMode::Blink);
        shoot_pane(*stage, "compare_blink_a" + suffix);
        // Space is held for the B picture and released only after it is taken, so the difference
        // picture starts from A.
        send_key(pane, QEvent::KeyPress, Qt::Key_Space);
        shoot_pane(*stage, "compare_blink_b" + suffix);
        send_key(pane, QEvent::KeyRelease, Qt::Key_Space);
        pane.set_compare_mode(CompareMode::Difference);
        shoot_pane(*stage, "compare_difference" + suffix);
        delete stage;
    }
}

} // namespace
} // namespace keenstack::ui
