// SPDX-License-Identifier: MIT
#include "ui/imageview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "analysis/core/display.h"
#include "i18n/i18n.h"
#include "support/qstring_print.h"
#include "support/synthetic.h"
#include "support/tiff_fixture.h"
#include "ui/theme.h"
#include "widget_testing.h"

namespace keenstack {

// GoogleTest finds this overload through argument-dependent lookup because it sits in the
// namespace of `Rect`. Failed `EXPECT_EQ` checks on `Rect` or `std::optional<Rect>` then print the
// x, y and side instead of raw bytes.
inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "Rect{" << rect.x << ", " << rect.y << ", " << rect.size << "}";
}

namespace ui {
namespace {

using keenstack::testing::LanguageScope;
using keenstack::testing::save_screenshot;

// The view is 432 × 392, so the 400 × 360 preview fits the area inside the 16 px border exactly:
// it lies at (16, 16) at scale 1, and one screen pixel is 1.5 pixels of the 600 × 540 image.
constexpr QSize VIEW_SIZE(432, 392);
// Native size of the default test image. Its 400 × 360 preview is two thirds of it, so one screen
// pixel at scale 1 covers 1.5 image pixels.
constexpr QSize NATIVE(600, 540);
// Centre of the 432 × 392 view, which is also the centre of the fitted preview: (16 + 400 / 2, 16
// + 360 / 2).
constexpr QPoint FIT_CENTRE(216, 196);

// A version whose display copy is the 400 × 360 preview of a `native` plane.
ViewImage version(double level = 0.5, double per_x = 0.001, QSize native = NATIVE,
                  const QString& name = QStringLiteral("stack.tif")) {
    // The plane's grey rises by `per_x` per column from `level`. With `per_x` 0 the plane is
    // constant, which later tests rely on to avoid any stretch.
    const Plane data = test::plane_from(native.width(), native.height(), test::ramp(level, per_x, 0.0));
    ViewImage shown;
    // The 400 passed here is the width of the display copy, which gives the 400 × 360 preview that
    // the geometry of every fixture test assumes.
    shown.image = test::displayed_image(name, data, 400);
    return shown;
}

// Builds the move event by hand so that it carries the held buttons and modifiers. The view sees a
// drag only from `buttons`; the event's own button stays `NoButton`, as it always is for a move.
void send_move(QWidget& widget, QPoint position, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The local position is mapped to global coordinates so that code reading either position gets
    // a matching point.
    QMouseEvent event(QEvent::MouseMove, QPointF(position), QPointF(widget.mapToGlobal(position)),
                      Qt::NoButton, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// `angle_delta` is in eighths of a degree, so 120 is one wheel notch. `pixel_delta` is left zero
// unless a test checks the pixel fallback.
void send_wheel(QWidget& widget, QPoint position, QPoint angle_delta, QPoint pixel_delta = {}) {
    QWheelEvent event(QPointF(position), QPointF(widget.mapToGlobal(position)), pixel_delta, angle_delta,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// Press, a single move and release make one complete drag. The view sees only the end point, never
// intermediate positions.
void drag(QWidget& widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(&widget, button, modifiers, from);
    send_move(widget, to, button, modifiers);
    QTest::mouseRelease(&widget, button, modifiers, to);
}

class ImageViewTest : public ::testing::Test {
protected:
    // Every fixture test starts with a shown 432 × 392 view at fit, holding the default 600 × 540
    // version.
    void SetUp() override {
        view.resize(VIEW_SIZE);
        view.show();
        view.set_image(version());
    }

    // Returns the rectangle the action emitted through `rect_drawn`, or nothing when no signal
    // came. More than one emission fails the test, but the last one is still returned.
    std::optional<Rect> drawn_after(const std::function<void()>& action) {
        QSignalSpy spy(&view, &ImageView::rect_drawn);
        action();
        if (spy.count() == 0) {
            return std::nullopt;
        }
        EXPECT_EQ(spy.count(), 1);
        return spy.takeLast().at(0).value<Rect>();
    }

    // Each notch is a separate +120 wheel event at the same point, so zoom steps compound: n
    // notches give 1.18 to the power n.
    void zoom_in(int notches, QPoint at = FIT_CENTRE) {
        for (int i = 0; i < notches; ++i) {
            send_wheel(view, at, {0, 120});
        }
    }

    ImageView view;
};

// Screen-to-image mapping at fit is (p − 16) · 1.5. For example, (100, 100)–(200, 140) maps to x
// 126…276 and y 126…186, a 150 × 60 box. Its square has side 150 and is centred at y 156, so it
// starts at y 81.
TEST_F(ImageViewTest, DrawingEmitsTheSquareOfTheLargerImageExtent) {
    struct Case {
        const char* what;
        QPoint from, to;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        // 100 × 40 screen pixels are 150 × 60 image pixels; the square is centred on the box.
        {"100 x 40", {100, 100}, {200, 140}, Rect{126, 81, 150}},
        {"dragged backwards", {200, 140}, {100, 100}, Rect{126, 81, 150}},
        // Centred at y 13.5 the square would start at −61: it is shifted into the image.
        {"over the top edge", {20, 20}, {120, 30}, Rect{6, 0, 150}},
        {"past the image", {20, 20}, {516, 476}, Rect{6, 0, 540}},
        {"63 image pixels", {100, 100}, {142, 110}, std::nullopt},
        {"64.5 image pixels", {100, 100}, {143, 110}, Rect{126, 101, 64}},
        {"started in the border", {8, 200}, {300, 300}, std::nullopt},
    };
    // All cases run on the same view without a reset, so each drag must leave no lasting state
    // that would affect the next one.
    for (const Case& c : cases) {
        EXPECT_EQ(drawn_after([&] { drag(view, c.from, c.to); }), c.expected) << c.what;
    }
}

// While drawing, the label shows the live size, or the size with the 64 px minimum when the box is
// too small. Once a window is set, it names the window and its side.
TEST_F(ImageViewTest, LabelTellsTheSizeWhileDrawingAndTheMinimumBelowIt) {
    struct Case {
        QPoint to;
        const char* label;
    };
    const Case cases[] = {
        {{142, 110}, "63 PX — MINDESTENS 64 PX"},
        {{200, 140}, "150 × 150 PX"},
    };
    for (const Case& c : cases) {
        // The press and move are sent separately, rather than through `drag`, so the label can be
        // read while the button is still held.
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, {100, 100});
        send_move(view, c.to, Qt::LeftButton);
        EXPECT_EQ(view.size_label(), QString::fromUtf8(c.label));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, c.to);
    }
    // `set_rect` replaces the drawn state, so the label switches from the live size to the fixed
    // window form.
    view.set_rect(Rect{150, 150, 150});
    EXPECT_EQ(view.size_label(), QString::fromUtf8("AUSWERTEFENSTER · 150 PX"));
}

// At fit, image coordinate c is at screen 16 + c / 1.5, so side 150 spans 100 screen pixels. For
// example, "top-right grows" moves by (+20, −10) screen pixels, which is (+30, −15) image pixels.
// The larger 30 gives side 180, and the fixed bottom-left corner at y 300 puts y at 120.
TEST_F(ImageViewTest, CornersResizeAroundTheOppositeCornerAndTheInsideMoves) {
    struct Case {
        const char* what;
        Rect window;
        QPoint from, to;
        std::optional<Rect> expected;
    };
    // The window (150, 150, 150) lies on screen from (116, 116) to (216, 216).
    const Rect w{150, 150, 150};
    const Case cases[] = {
        {"bottom-right grows", w, {216, 216}, {236, 226}, Rect{150, 150, 180}},
        {"bottom-right stops at 64", w, {216, 216}, {136, 146}, Rect{150, 150, 64}},
        {"top-right grows", w, {216, 116}, {236, 106}, Rect{150, 120, 180}},
        {"bottom-left grows", w, {116, 216}, {106, 256}, Rect{90, 150, 210}},
        {"top-left grabbed 11 px off", w, {105, 105}, {95, 95}, Rect{135, 135, 165}},
        // 9 px beyond the left edge: x ends at 0 and the right edge moves 9 px out.
        {"top-left past the edge", w, {116, 116}, {10, 116}, Rect{0, 0, 309}},
        {"moved past the right edge", w, {166, 166}, {466, 166}, Rect{450, 150, 150}},
        {"moved past the top edge", w, {166, 166}, {166, -34}, Rect{150, 0, 150}},
        {"clicked without moving", w, {166, 166}, {166, 166}, std::nullopt},
        // The handle reaches 12 px beyond the image here, but a press there is ignored.
        {"handle outside the image", Rect{0, 0, 150}, {6, 6}, {60, 60}, std::nullopt},
    };
    // The window is set again before every case, so each drag starts from the same (150, 150, 150)
    // regardless of what the previous case emitted.
    for (const Case& c : cases) {
        view.set_rect(c.window);
        EXPECT_EQ(drawn_after([&] { drag(view, c.from, c.to); }), c.expected) << c.what;
    }
}

// The label tracks the resized side during the drag, before any `rect_drawn` is emitted on
// release. Here 20 screen pixels are 30 image pixels, giving 150 + 30.
TEST_F(ImageViewTest, LabelFollowsTheLiveWindowWhileResizing) {
    view.set_rect(Rect{150, 150, 150});
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, {216, 216});
    send_move(view, {236, 226}, Qt::LeftButton);
    EXPECT_EQ(view.size_label(), QString::fromUtf8("180 × 180 PX"));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, {236, 226});
}

// The corner zones reach 12 screen pixels into the window: (128, 128) is 12 px from the top-left
// corner (116, 116) and still resizes, while (129, 129) moves the window. Points outside the
// window show the drawing cross.
TEST_F(ImageViewTest, CursorShowsWhatAPressWouldGrab) {
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {{50, 300}, Qt::CrossCursor},      {{166, 166}, Qt::SizeAllCursor},
        {{116, 116}, Qt::SizeFDiagCursor}, {{216, 216}, Qt::SizeFDiagCursor},
        {{216, 116}, Qt::SizeBDiagCursor}, {{116, 216}, Qt::SizeBDiagCursor},
        {{128, 128}, Qt::SizeFDiagCursor}, {{129, 129}, Qt::SizeAllCursor},
        {{300, 300}, Qt::CrossCursor},
    };
    // Moves are sent with no button held, so they only update the cursor and never start a drag.
    view.set_rect(Rect{150, 150, 150});
    for (const Case& c : cases) {
        send_move(view, c.at, Qt::NoButton);
        EXPECT_EQ(view.cursor().shape(), c.shape) << c.at.x() << ", " << c.at.y();
    }
}

// One notch multiplies the zoom by 1.18, so three give 1.18³ = 1.643032. The count of 6 covers 3
// notches, the large step, and two steps at the cap, including one that changes nothing.
TEST_F(ImageViewTest, WheelZoomsByNotchesWithinOneToTwelve) {
    QSignalSpy spy(&view, &ImageView::zoom_changed);
    zoom_in(3, {100, 120});
    EXPECT_NEAR(view.zoom_level(), 1.643032, 1e-6);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.last().at(0).toDouble(), view.zoom_level());

    // 1739 / 120 notches give 1.18^14.49 ≈ 11.0; one more would give 12.98.
    send_wheel(view, FIT_CENTRE, {0, 1739 - 360});
    EXPECT_NEAR(view.zoom_level(), 11.0, 0.01);
    zoom_in(1);
    EXPECT_EQ(view.zoom_level(), ImageView::MAX_ZOOM);
    zoom_in(1);
    EXPECT_EQ(view.zoom_level(), ImageView::MAX_ZOOM);
    EXPECT_EQ(spy.count(), 6); // a step the limit swallows still reports

    // Twenty notches out go well below 1; the zoom stops at 1, and the pan is cleared so the
    // display is exactly the fit again.
    send_wheel(view, {60, 80}, {0, -120 * 20});
    EXPECT_EQ(view.zoom_level(), 1.0);
    EXPECT_EQ(view.pan(), QPointF(0.0, 0.0));
    EXPECT_EQ(view.display_rect(), view.fit_rect());
}

// Zooming about the pointer keeps the image point under it fixed to within 1e-9 across three
// compounded steps.
TEST_F(ImageViewTest, WheelKeepsTheImagePointUnderThePointer) {
    const QPoint at(100, 120);
    const QPointF before = view.screen_to_image(at);
    zoom_in(3, at);
    const QPointF after = view.screen_to_image(at);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
}

// The vertical angle delta is used as a fractional notch count (60 gives 1.18^0.5). Only when
// there is no angle are pixels used, with 50 pixels counting as one notch. Horizontal deltas never
// zoom.
TEST_F(ImageViewTest, WheelStepsComeFromAngleOrElsePixels) {
    struct Case {
        const char* what;
        QPoint angle, pixels;
        double zoom;
    };
    const Case cases[] = {
        {"one notch", {0, 120}, {0, 0}, 1.18},
        {"half a notch", {0, 60}, {0, 0}, std::sqrt(1.18)},
        {"50 pixels without angle", {0, 0}, {0, 50}, 1.18},
        {"angle wins over pixels", {0, 120}, {0, 500}, 1.18},
        {"sideways only", {120, 0}, {0, 0}, 1.0},
    };
    for (const Case& c : cases) {
        // `reset_view` returns to zoom 1 before each case so every expected zoom is a single step
        // from 1.
        view.reset_view();
        send_wheel(view, FIT_CENTRE, c.angle, c.pixels);
        EXPECT_DOUBLE_EQ(view.zoom_level(), c.zoom) << c.what;
    }
}

// The event is marked ignored before sending, so its accepted state afterwards shows the view
// itself accepted it. An empty view does not let the wheel pass on, and neither zooms nor signals.
TEST_F(ImageViewTest, WheelWithoutImageIsSwallowedAndChangesNothing) {
    ImageView empty;
    empty.resize(VIEW_SIZE);
    QSignalSpy spy(&empty, &ImageView::zoom_changed);
    QWheelEvent event(QPointF{FIT_CENTRE}, QPointF{FIT_CENTRE}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    event.ignore();
    QApplication::sendEvent(&empty, &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(empty.zoom_level(), 1.0);
}

TEST_F(ImageViewTest, PanningNeedsZoomAndStopsAThirdBeyondTheEdge) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint by;
    };
    const Case cases[] = {
        {"middle button", Qt::MiddleButton, Qt::NoModifier, {1000, 0}},
        {"Alt with the left button", Qt::LeftButton, Qt::AltModifier, {-1000, -1000}},
        {"Meta with the right button", Qt::RightButton, Qt::MetaModifier, {0, 1000}},
    };
    for (const Case& c : cases) {
        view.reset_view();
        zoom_in(3);
        const double zoom = view.zoom_level();
        // The fit rectangle is 400 × 360 in screen pixels, so limits and pan are both in screen
        // pixels.
        const double limit_x = 400.0 * (zoom - 1.0) / 2.0 + 400.0 / 3.0;
        const double limit_y = 360.0 * (zoom - 1.0) / 2.0 + 360.0 / 3.0;
        const QPointF expected(std::clamp(static_cast<double>(c.by.x()), -limit_x, limit_x),
                               std::clamp(static_cast<double>(c.by.y()), -limit_y, limit_y));
        const std::optional<Rect> drawn = drawn_after([&] {
            QTest::mousePress(&view, c.button, c.modifiers, FIT_CENTRE);
            EXPECT_EQ(view.cursor().shape(), Qt::ClosedHandCursor) << c.what;
            send_move(view, FIT_CENTRE + c.by, c.button, c.modifiers);
            QTest::mouseRelease(&view, c.button, c.modifiers, FIT_CENTRE + c.by);
        });
        EXPECT_EQ(drawn, std::nullopt) << c.what;
        EXPECT_NEAR(view.pan().x(), expected.x(), 1e-9) << c.what;
        EXPECT_NEAR(view.pan().y(), expected.y(), 1e-9) << c.what;
        EXPECT_EQ(view.zoom_level(), zoom) << c.what;
        // After release the open hand stays because, while zoomed, a plain left drag would also
        // pan.
        EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor) << c.what; // a left drag would pan on
    }
}

// Panning needs zoom above 1. At fit, a middle drag leaves the pan at zero, and Alt with the left
// button draws the same square as an unmodified drag.
TEST_F(ImageViewTest, AtZoomOneAMiddleDragDoesNothingAndAltLeftDraws) {
    EXPECT_EQ(drawn_after([&] { drag(view, {100, 100}, {200, 140}, Qt::MiddleButton); }), std::nullopt);
    EXPECT_EQ(view.pan(), QPointF(0.0, 0.0));
    EXPECT_EQ(drawn_after([&] {
                  drag(view, {100, 100}, {200, 140}, Qt::LeftButton, Qt::AltModifier);
              }),
              (Rect{126, 81, 150}));
}

// The spy starts after zooming, so it counts only the reset. A double-click with the right button,
// away from any window, returns to fit and emits exactly one `zoom_changed` carrying 1.0.
TEST_F(ImageViewTest, DoubleClickShowsTheWholeImageAgain) {
    zoom_in(4, {100, 100});
    ASSERT_GT(view.zoom_level(), 1.0);
    QSignalSpy spy(&view, &ImageView::zoom_changed);
    QTest::mouseDClick(&view, Qt::RightButton, Qt::NoModifier, {300, 300});
    QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, {300, 300});
    EXPECT_EQ(view.zoom_level(), 1.0);
    EXPECT_EQ(view.pan(), QPointF(0.0, 0.0));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 1.0);
}

// Zoom and pan are kept when the new version has the same native size. `clear` drops the window
// and the fit rectangle but not the zoom. A version of another size (800 × 720) resets both.
TEST_F(ImageViewTest, ZoomSurvivesAnotherVersionOfTheSameSizeOnly) {
    zoom_in(3, {100, 100});
    const double zoom = view.zoom_level();
    const QPointF pan = view.pan();

    view.set_image(version(0.3, 0.001, NATIVE, QStringLiteral("other.tif")));
    EXPECT_EQ(view.zoom_level(), zoom);
    EXPECT_EQ(view.pan(), pan);
    EXPECT_EQ(view.image_name(), "other.tif");

    view.set_rect(Rect{10, 10, 100});
    view.clear();
    EXPECT_EQ(view.zoom_level(), zoom);
    EXPECT_EQ(view.window(), std::nullopt);
    EXPECT_TRUE(view.fit_rect().isEmpty());

    view.set_image(version(0.5, 0.001, QSize(800, 720)));
    EXPECT_EQ(view.zoom_level(), 1.0);
    EXPECT_EQ(view.pan(), QPointF(0.0, 0.0));
}

// After `clear`, a window set without an image takes no press, and both mappings return empty or
// zero results instead of using stale geometry.
TEST_F(ImageViewTest, WithoutImagePressesAndMappingsFindNothing) {
    view.clear();
    view.set_rect(Rect{150, 150, 150});
    EXPECT_EQ(drawn_after([&] { drag(view, {166, 166}, {300, 300}); }), std::nullopt);
    EXPECT_EQ(view.image_to_screen(Rect{150, 150, 150}), QRectF());
    EXPECT_EQ(view.screen_to_image(QPointF(100, 100)), QPointF(0.0, 0.0));
}

// Each check renders a fresh frame, so it sees what the view paints now: the last version handed
// over, also after a resize and after zooming.
TEST_F(ImageViewTest, PaintsTheImageHandedOverLast) {
    // Constant planes are not stretched: 0.2 shows as grey 51 and 0.8 as grey 204.
    const auto grey_at_centre = [&] {
        QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&frame);
        // The sample is taken 60 pixels below the fit centre.
        return qGray(frame.pixel(view.fit_rect().center().toPoint() + QPoint(0, 60)));
    };
    // `per_x` 0 makes each plane constant, so the expected grey is simply level · 255.
    const auto constant = [](double level) { return version(level, 0.0); };
    // Sizes where the preview is scaled to fit, so that the view keeps a fitted copy.
    view.resize(600, 400);
    view.set_image(constant(0.2));
    EXPECT_EQ(grey_at_centre(), 51);
    view.set_image(constant(0.8));
    EXPECT_EQ(grey_at_centre(), 204);
    view.resize(700, 450);
    EXPECT_EQ(grey_at_centre(), 204);
    zoom_in(8);
    EXPECT_EQ(grey_at_centre(), 204);
}

// The hint stays beside the badge only while its whole text fits there; one pixel narrower it moves
// to the bottom edge, and it is shortened only where the view is narrower than its text.
TEST_F(ImageViewTest, ModeHintNeverMeetsTheZoomBadge) {
    // 12 is the hint's top margin and 38 its bottom beside the badge. The bottom placement ends at
    // HEIGHT − 12, so the height is fixed for every width.
    constexpr int HEIGHT = 392;
    constexpr double MARGIN = 14.0;
    for (const char* code : {"de", "en"}) {
        const LanguageScope language{QString::fromLatin1(code)};
        for (const bool zoomed : {false, true}) {
            for (const WindowMode mode : {WindowMode::Auto, WindowMode::Shared, WindowMode::Single}) {
                // Each combination starts unzoomed on a 2000 px wide view, so the full hint text
                // and its box can be measured before any shortening.
                view.reset_view();
                view.resize(2000, HEIGHT);
                if (zoomed) {
                    zoom_in(8);
                }
                view.set_rect(Rect{100, 100, 200}, mode);
                const QString full = view.mode_hint().text;
                // Room for the hint beside the badge: both margins, the hint's width, an 8 px gap,
                // and the badge's width. Rounding up gives the first integer width at which it
                // fits.
                const double needed =
                    MARGIN + view.mode_hint().box.width() + 8.0 + view.badge_rect().width() + MARGIN;
                const int boundary = static_cast<int>(std::ceil(needed));
                // `boundary` and `boundary − 1` pin the switch to the bottom edge to a single
                // pixel. 240 and 60 force shortening, and 60 can leave less room than both margins
                // together.
                for (const int width : {boundary, boundary - 1, 1460 / 2, 240, 60}) {
                    SCOPED_TRACE(::testing::Message() << code << " zoomed " << zoomed << " mode "
                                                      << static_cast<int>(mode) << " width " << width);
                    view.resize(width, HEIGHT);
                    const ImageView::ModeHint hint = view.mode_hint();
                    EXPECT_FALSE(hint.box.intersects(view.badge_rect()));
                    EXPECT_GE(hint.box.left(), MARGIN);
                    // The `max` admits views narrower than both margins together, where the right
                    // bound falls back to the left margin.
                    EXPECT_LE(hint.box.right(), std::max(MARGIN, width - MARGIN));
                    EXPECT_EQ(hint.box.top() == 12.0, width >= boundary);
                    EXPECT_EQ(hint.box.bottom(), width >= boundary ? 38.0 : HEIGHT - 12.0);
                    // The full text plus 20 px must fit between the margins to be shown whole.
                    // Otherwise the shortened text ends in an ellipsis, unless no text remains at
                    // all.
                    const double text_room = QFontMetricsF(app_font(10.5)).horizontalAdvance(full) + 20.0;
                    EXPECT_EQ(hint.text == full, text_room <= width - 2 * MARGIN) << hint.text.toStdString();
                    if (hint.text != full && !hint.text.isEmpty()) {
                        EXPECT_TRUE(hint.text.endsWith(QChar(0x2026))) << hint.text.toStdString();
                    }
                }
            }
        }
    }
    // The screenshot records the narrow case, where the hint sits at the bottom edge.
    view.resize(280, HEIGHT);
    save_screenshot(view, QStringLiteral("imageview_hint_narrow"));
}

// The greys of a frame of `view` in the square of `side` device pixels around `centre`.
std::vector<int> greys_around(ImageView& view, QPoint centre, int side) {
    const QImage frame = view.grab().toImage();
    std::vector<int> greys;
    for (int y = centre.y() - side / 2; y < centre.y() + side / 2; ++y) {
        for (int x = centre.x() - side / 2; x < centre.x() + side / 2; ++x) {
            greys.push_back(qGray(frame.pixel(x, y)));
        }
    }
    return greys;
}

// Each pixel of the 1200 × 800 file differs from its four neighbours (0 or 255). At half scale
// every screen pixel averages two blacks and two whites. At 1:1 the check-board must come through
// with no blending.
TEST(ImageViewPixels, ACheckerboardFileIsACheckerboardAtOneToOneAndGreyAtFit) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("checker.tif"));
    test::TiffPage page;
    page.width = 1200;
    page.height = 800;
    page.sample = test::Sample::u8;
    page.value = [](int, int x, int y) { return (x + y) % 2 == 0 ? 0.0 : 255.0; };
    test::write_tiff(path, {page});
    ViewImage checker;
    checker.image = load_image(path);
    ImageView view;
    // 632 − 2 · 16 = 600 and 432 − 2 · 16 = 400, so 1200 × 800 fits at exactly 0.5 in both
    // directions.
    view.resize(632, 432); // the fit rectangle is 600 × 400 at (16, 16): half a pixel per pixel
    view.show();
    view.set_image(checker);
    EXPECT_DOUBLE_EQ(view.pixel_scale(), 0.5);
    for (const int grey : greys_around(view, {316, 216}, 40)) {
        ASSERT_EQ(grey, 127); // the mean of black and white, 0.5 · 255 cut
    }

    view.zoom_one_to_one();
    EXPECT_DOUBLE_EQ(view.pixel_scale(), 1.0);
    EXPECT_TRUE(view.badge_text().startsWith(QStringLiteral("100 %  ·  ")))
        << view.badge_text().toStdString();
    const std::vector<int> greys = greys_around(view, {316, 216}, 40);
    for (std::size_t i = 0; i < greys.size(); ++i) {
        // The index is split back into a column and a row of the 40 × 40 square. Index i − 1 is
        // the left neighbour and i − 40 the one above, and both must differ.
        const std::size_t x = i % 40;
        const std::size_t y = i / 40;
        ASSERT_TRUE(greys[i] == 0 || greys[i] == 255) << x << ", " << y << ": " << greys[i];
        if (x > 0) {
            ASSERT_NE(greys[i], greys[i - 1]) << x << ", " << y;
        }
        if (y > 0) {
            ASSERT_NE(greys[i], greys[i - 40]) << x << ", " << y;
        }
    }
}

// Ten steps of 1.18 from the fit of 2/3 give about 3.5 device pixels per image pixel, well past
// the point where the native plane is drawn. 102 is 0.4 · 255, what an unstretched constant plane
// would show.
TEST(ImageViewPixels, NativePixelsShowWithTheStretchOfTheDisplayCopy) {
    // The display copy spans 0.2 … 0.6, the native plane is 0.4 everywhere: it must show as the
    // display copy shows 0.4, not as its own constant plane would.
    ViewImage shown;
    shown.image =
        test::loaded_image(QStringLiteral("a.tif"), test::plane_from(600, 540, test::ramp(0.4, 0.0, 0.0)));
    // 0.2 + 399 · 0.4 / 399 = 0.6, so the preview covers exactly 0.2 … 0.6 across its 400 columns.
    const Plane preview = test::plane_from(400, 360, test::ramp(0.2, 0.4 / 399.0, 0.0));
    shown.image.preview = preview;
    ImageView view;
    view.resize(VIEW_SIZE);
    view.show();
    view.set_image(shown);
    for (int i = 0; i < 10; ++i) {
        view.zoom_step(1);
    }
    ASSERT_GT(view.pixel_scale(), 2.0);
    // The expected grey comes from the preview's stretch bounds. Together with the `EXPECT_NE`,
    // this proves the native pixels are drawn with the preview's stretch.
    const int expected = display_bounds(preview).grey(0.4F);
    EXPECT_NE(expected, 102);
    for (const int grey : greys_around(view, FIT_CENTRE, 20)) {
        ASSERT_EQ(grey, expected);
    }
}

// The zoom cap is the larger of `MAX_PIXEL_SCALE` and twelve times the fit scale. For example,
// 4000 × 3000 fits at min(400 / 4000, 360 / 3000) = 0.1, so its cap is the fixed pixel scale. The
// other two reach twelve times their fit.
TEST(ImageViewPixels, ZoomReachesEightDevicePixelsPerPixelOnAnySizeAndOneToOneBelowTheFit) {
    struct Case {
        const char* what;
        QSize native;
        double fit_scale; ///< device pixels per image pixel at fit in the 432 × 392 view
    };
    const Case cases[] = {
        {"fit at two thirds: twelve times the fit", {600, 540}, 400.0 / 600.0},
        {"large: eight to one", {4000, 3000}, 0.1},
        {"small, enlarged to fit: twelve times the fit", {120, 100}, 400.0 / 120.0},
    };
    for (const Case& c : cases) {
        ImageView view;
        view.resize(VIEW_SIZE);
        view.show();
        view.set_image(version(0.5, 0.0, c.native));
        EXPECT_NEAR(view.pixel_scale(), c.fit_scale, 1e-12) << c.what;
        // Eighty notches are far more than any case needs to reach its cap, so the result is the
        // cap alone.
        for (int i = 0; i < 80; ++i) {
            send_wheel(view, FIT_CENTRE, {0, 120});
        }
        EXPECT_NEAR(view.pixel_scale(), std::max(ImageView::MAX_PIXEL_SCALE, 12.0 * c.fit_scale), 1e-9)
            << c.what;
        view.zoom_one_to_one();
        EXPECT_NEAR(view.pixel_scale(), 1.0, 1e-12) << c.what;
        // Out of 1:1 the wheel stops at the fit, or stays where a small image already is below it.
        send_wheel(view, FIT_CENTRE, {0, -120 * 40});
        // The 120 × 100 image fits at 3.33 device pixels per pixel, so zooming out from 1:1 stays
        // at 1 rather than climbing to the fit.
        EXPECT_NEAR(view.pixel_scale(), std::min(1.0, c.fit_scale), 1e-12) << c.what;
    }
}

// At 1.18³ · 2/3 ≈ 1.095 screen pixels per image pixel, a 30 × 20 drag on the frame moves the
// window by 27 × 18 (cut) to (177, 168). Space turns the same drag into a pan. Elsewhere a plain
// left drag pans by exactly the screen vector.
TEST_F(ImageViewTest, ZoomedALeftDragPansWhereItDoesNotGrabTheWindowsFrame) {
    enum class Spot { Outside, Inside, Frame };
    struct Case {
        const char* what;
        Spot spot;
        Qt::KeyboardModifiers modifiers;
        bool space;
        bool pans;
        std::optional<Rect> drawn;
    };
    // 30 × 20 screen pixels are 30 / (1.18³ · 2/3) = 27.4 × 18.3 image pixels.
    const Case cases[] = {
        {"outside the window", Spot::Outside, Qt::NoModifier, false, true, std::nullopt},
        {"inside the window", Spot::Inside, Qt::NoModifier, false, true, std::nullopt},
        {"Space on the frame", Spot::Frame, Qt::NoModifier, true, true, std::nullopt},
        {"on the frame", Spot::Frame, Qt::NoModifier, false, false, Rect{177, 168, 150}},
        {"Shift outside, too short to draw", Spot::Outside, Qt::ShiftModifier, false, false, std::nullopt},
    };
    const QPoint by(30, 20);
    for (const Case& c : cases) {
        view.reset_view();
        view.set_rect(Rect{150, 150, 150});
        zoom_in(3);
        // The window's screen square is taken after zooming, so the three start points follow the
        // current scale and pan.
        const QRectF square = view.image_to_screen(Rect{150, 150, 150});
        const QPoint inside = square.center().toPoint();
        const QPoint from = c.spot == Spot::Inside ? inside
                            : c.spot == Spot::Frame
                                ? QPoint(static_cast<int>(square.left()) + 2, inside.y())
                                : QPoint(static_cast<int>(square.left()) - 40, inside.y());
        const QPointF pan = view.pan();
        // Space is cleared after each drag so the next case starts without it.
        view.set_space_held(c.space);
        const std::optional<Rect> drawn =
            drawn_after([&] { drag(view, from, from + by, Qt::LeftButton, c.modifiers); });
        view.set_space_held(false);
        EXPECT_EQ(drawn, c.drawn) << c.what;
        // Pan is in screen pixels, so a pan equals the drag vector exactly. A drag that draws or
        // does nothing leaves the pan unchanged.
        EXPECT_EQ(view.pan() - pan, c.pans ? QPointF(by) : QPointF()) << c.what;
    }
    // Shift and a longer drag draw a new window while zoomed.
    const QPoint outside = view.image_to_screen(Rect{150, 150, 150}).topLeft().toPoint() - QPoint(40, 0);
    const std::optional<Rect> drawn = drawn_after(
        [&] { drag(view, outside, outside + QPoint(120, 90), Qt::LeftButton, Qt::ShiftModifier); });
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(drawn->size, 109); // 120 / (1.18³ · 2/3) = 109.6, cut
}

// With both images equal, the range is 0 and the scale reads "kein Unterschied". Every sampled
// pixel has the colour of a zero difference at zero range.
TEST_F(ImageViewTest, TheDifferenceOfAnImageAndItselfIsZeroEverywhereAndTheScaleSaysSo) {
    const ViewImage same = version(0.5, 0.001);
    view.set_image(same);
    view.set_second(same);
    view.set_content(ViewContent::Difference);
    EXPECT_EQ(view.difference_range(), 0.0);
    EXPECT_EQ(view.scale_text(), "kein Unterschied");
    const QImage frame = view.grab().toImage();
    // The sampled area is inset by 2 px at the sides and 60 px at the top and bottom, and is read
    // every third pixel.
    const QRect fit = view.fit_rect().toRect().adjusted(2, 60, -2, -60);
    for (int y = fit.top(); y < fit.bottom(); y += 3) {
        for (int x = fit.left(); x < fit.right(); x += 3) {
            ASSERT_EQ(frame.pixel(x, y), difference_colour(0.0, 0.0)) << x << ", " << y;
        }
    }
    // Brighter by 0.05 everywhere: the range is 5 %, every pixel the full colour of a negative
    // difference.
    view.set_second(version(0.55, 0.001));
    // The ramps differ by 0.55 − 0.5 everywhere, so the range is 0.05 and the text uses the German
    // decimal comma.
    EXPECT_NEAR(view.difference_range(), 0.05, 1e-6);
    EXPECT_EQ(view.scale_text(), "±5,0 %");
    EXPECT_EQ(view.grab().toImage().pixel(FIT_CENTRE), difference_colour(-1.0, 1.0));
}

// The share of a picture's grey variance that lies in its finest detail: each pixel less the mean
// of its 3 × 3 neighbourhood, squared and summed, over the squared deviations from the mean.
double high_frequency_share(const QImage& frame, const QRect& area) {
    // The mean is taken over the whole area. The neighbourhood sums below skip the outermost row
    // and column so that every 3 × 3 window stays inside it.
    double sum = 0.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += qGray(frame.pixel(x, y));
        }
    }
    const double mean = sum / (static_cast<double>(area.width()) * area.height());
    double fine = 0.0;
    double total = 0.0;
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        for (int x = area.left() + 1; x < area.right(); ++x) {
            double around = 0.0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    around += qGray(frame.pixel(x + dx, y + dy));
                }
            }
            const double value = qGray(frame.pixel(x, y));
            fine += std::pow(value - around / 9.0, 2.0);
            total += std::pow(value - mean, 2.0);
        }
    }
    // A value near 1 means most variance is pixel-scale detail; blurring the picture drives it
    // towards 0.
    return fine / total;
}

// Run once more with QT_SCALE_FACTOR=2 (see tests/CMakeLists.txt): a picture made in logical pixels
// and enlarged to the screen's would lose its finest detail at the fit and regain it on zooming in.
TEST(ImageViewHiDpi, TheFitIsAsCrispAsOneNotchIn) {
    ImageView view;
    view.resize(800, 520);
    view.show();
    // With the variable set, the device pixel ratio must equal it. Without it, the test still runs
    // at whatever ratio the screen has.
    const bool scaled = !qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR");
    const double dpr = view.devicePixelRatioF();
    if (scaled) {
        EXPECT_EQ(dpr, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    ViewImage scene;
    scene.image = test::displayed_image(QStringLiteral("scene.tif"), test::textured_scene(2800, 2000, 3));
    view.set_image(scene);
    // The middle of the image, clear of the badge and the hint, in device pixels.
    const auto middle = [&] {
        // The 120 and 110 px logical insets are scaled by the device pixel ratio, because `grab()`
        // images are in device pixels.
        const QRectF logical = QRectF(view.rect()).adjusted(120, 110, -120, -110);
        return QRect(
            QPoint(static_cast<int>(logical.left() * dpr), static_cast<int>(logical.top() * dpr)),
            QSize(static_cast<int>(logical.width() * dpr), static_cast<int>(logical.height() * dpr)));
    };
    const QImage fit = view.grab().toImage();
    // A grab width of 800 · dpr shows the frame was rendered at device resolution.
    ASSERT_EQ(fit.width(), static_cast<int>(800 * dpr));
    const double at_fit = high_frequency_share(fit, middle());
    send_wheel(view, view.rect().center(), {0, 120});
    const double one_notch_in = high_frequency_share(view.grab().toImage(), middle());
    // The fit must keep its detail within 20 % of one notch in. `RecordProperty` writes both
    // shares into GoogleTest's report.
    EXPECT_NEAR(at_fit / one_notch_in, 1.0, 0.2) << "fit " << at_fit << ", one notch in " << one_notch_in;
    RecordProperty("high_frequency_share_fit", std::to_string(at_fit));
    RecordProperty("high_frequency_share_one_notch_in", std::to_string(one_notch_in));
}

TEST(ArrayToImage, GivesGreyBytesWithColumnsAsWidth) {
    // Six values in a 3-column, 2-row plane fill it row by row, so the image must be 3 wide and 2
    // high, not 2 × 3.
    const Plane plane = Plane::from_values(3, 2, {0.0F, 0.25F, 0.5F, 0.75F, 1.0F, 1.0F});
    const QImage image = array_to_image(plane);
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(image.size(), QSize(3, 2));
    const std::vector<std::uint8_t> expected = display_stretch(plane).bytes;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(image.constScanLine(y)[x], expected[static_cast<std::size_t>(y * 3 + x)])
                << x << ", " << y;
        }
    }
    // Pixel (1, 1) is the fifth value, 1.0, which must come out as full white.
    EXPECT_EQ(image.pixelColor(1, 1).red(), 255);
    EXPECT_TRUE(array_to_image(std::nullopt).isNull());
    EXPECT_TRUE(array_to_image(Plane{}).isNull());
    EXPECT_TRUE(array_to_pixmap(std::nullopt).isNull());
    EXPECT_EQ(array_to_pixmap(plane).size(), QSize(3, 2));
}

// A moon-like preview: a textured disc with a few craters, limb darkening and a dark sky.
Plane moon_preview(int width, int height) {
    // Values outside the disc are a dark sky with a little texture. Inside, brightness falls off
    // towards the rim by (1 − d²)^0.25. Each crater subtracts up to 0.25 at its centre and adds a
    // bright rim, a Gaussian of width 0.08 around its edge.
    const Plane texture = test::textured_scene(width, height, 7);
    struct Crater {
        double x, y, r;
    };
    // Crater centres and radii are fractions of the width and height. Radii are scaled by the
    // height, so the craters stay round.
    const Crater craters[] = {
        {0.42, 0.38, 0.07}, {0.61, 0.57, 0.11}, {0.50, 0.72, 0.04}, {0.36, 0.60, 0.05}, {0.66, 0.33, 0.03}};
    const double cx = width * 0.52;
    const double cy = height * 0.5;
    const double radius = height * 0.44;
    return test::plane_from(width, height, [&](int x, int y) {
        const double d = std::hypot(x - cx, y - cy) / radius;
        if (d >= 1.0) {
            return 0.03 + 0.1 * (texture(x, y) - 0.5);
        }
        double value = 0.25 + 1.2 * (texture(x, y) - 0.3) * std::pow(1.0 - d * d, 0.25);
        for (const Crater& c : craters) {
            const double r = c.r * height;
            const double e = std::hypot(x - c.x * width, y - c.y * height) / r;
            value += e < 1.0 ? -0.25 * (1.0 - e * e) : 0.0;
            value += 0.15 * std::exp(-std::pow((e - 1.0) / 0.08, 2.0));
        }
        return value;
    });
}

// The view paints translucently over the card; the host gives it the window's dark ground.
class Host : public QWidget {
public:
    // `addWidget` reparents the view to the host, which then owns it and deletes it with itself.
    // Zero margins let the view fill the host's 1100 × 500.
    Host() {
        setAutoFillBackground(true);
        QPalette ground = palette();
        ground.setColor(QPalette::Window, qcolor(C.BG_0));
        setPalette(ground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        resize(1100, 500);
    }
    ImageView* view = new ImageView;
};

// Screenshots are taken for both languages: a shared window at zoom 1, the same window single at
// zoom 4, a drawing below the minimum, and an empty host.
TEST(ImageViewScreenshot, WindowAtZoomOneAndFourAndWhileDrawing) {
    ViewImage moon;
    moon.image = test::displayed_image(QStringLiteral("moon.tif"), moon_preview(2800, 2000));
    for (const char* code : {"de", "en"}) {
        const LanguageScope language{QString::fromLatin1(code)};
        Host host;
        ImageView& view = *host.view;
        view.set_image(moon);
        view.set_rect(Rect{1500, 760, 512}, WindowMode::Shared);
        save_screenshot(host, QStringLiteral("imageview_zoom1_") + code);

        // 1.18^8.375 ≈ 4.0, at the window's centre.
        const QPoint centre = view.image_to_screen(QPointF(1756, 1016)).toPoint();
        // 1005 / 120 = 8.375 notches, and 1.18^8.375 ≈ 4.0.
        send_wheel(view, centre, {0, 1005});
        EXPECT_NEAR(view.zoom_level(), 4.0, 0.001);
        view.set_rect(Rect{1500, 760, 512}, WindowMode::Single);
        save_screenshot(host, QStringLiteral("imageview_zoom4_") + code);

        // Drawing a new window that is still below the minimum.
        view.reset_view();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, {420, 300});
        send_move(view, {430, 307}, Qt::LeftButton);
        save_screenshot(host, QStringLiteral("imageview_drawing_") + code);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, {430, 307});

        // A fresh host holds a view with no image, so this screenshot shows the empty view.
        Host empty;
        save_screenshot(empty, QStringLiteral("imageview_empty_") + code);
    }
}

} // namespace
} // namespace ui
} // namespace keenstack
