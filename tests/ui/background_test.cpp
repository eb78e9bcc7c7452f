// SPDX-License-Identifier: MIT
#include "ui/background.h"

#include "widget_testing.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <vector>

namespace keenstack::ui {
namespace {

// One filled rectangle that write_sky paints over the sky in its own colour.
struct Box {
    QRect rect;
    QColor color;
};

/// A dark sky of `size` with bright boxes, saved as a PNG in `dir`; returns the path.
QString write_sky(const QTemporaryDir& dir, QSize size, const std::vector<Box>& boxes,
                  QColor sky = Qt::black) {
    // RGB32 keeps every pixel opaque, and the fill comes first so that everything outside the
    // boxes keeps the sky colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(sky);
    QPainter painter(&image);
    for (const Box& box : boxes) {
        painter.fillRect(box.rect, box.color);
    }
    // Painting is ended before the image is saved, so that the file holds every box.
    painter.end();
    const QString path = dir.filePath(QStringLiteral("sky.png"));
    // EXPECT rather than ASSERT, because googletest's ASSERT macros only compile in functions that
    // return void, and this one returns the path.
    EXPECT_TRUE(image.save(path));
    return path;
}

/// A pixmap whose pixels tell their own position (red = x, green = y), so that a cut shows
/// where it was taken.
QPixmap coordinate_map(QSize size) {
    // Each channel holds one coordinate, so a position can only be read back up to 255; every
    // pixmap in these tests, at most 200 × 150, stays within that.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, qRgb(x, y, 0));
        }
    }
    return QPixmap::fromImage(image);
}

// The trimmed pixmap's top-left pixel still carries its old position in red and green, so a cut
// taken from (30, 20) starts with qRgb(30, 20, 0) and gives back QRect(30, 20, width, height).
QRect cut_of(const QPixmap& trimmed) {
    const QRgb origin = trimmed.toImage().pixel(0, 0);
    return {qRed(origin), qGreen(origin), trimmed.width(), trimmed.height()};
}

// `file` is the size of the PNG that is analysed, `pixmap` the size of the pixmap that is cut, and
// `expected` the cut in pixmap coordinates.
struct TrimCase {
    const char* name;
    QSize file;
    std::vector<Box> boxes;
    QSize pixmap;
    QRect expected;
};

class TrimDarkBorder : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimDarkBorder, CutsToTheBrightBox) {
    const TrimCase& c = GetParam();
    const QTemporaryDir dir;
    const QString path = write_sky(dir, c.file, c.boxes);
    EXPECT_EQ(cut_of(trim_dark_border(coordinate_map(c.pixmap), path)), c.expected) << c.name;
}

// With a grey-200 box as the brightest thing in the file, the cases' threshold is 0.14 × 200 = 28.
const QColor GREY_200(200, 200, 200);

// Widening case: the box covers x 30 … 69 and y 20 … 69, and the extra pixel at (150, 120)
// stretches the cut to x 30 … 150 and y 20 … 120, that is 121 × 101. Boxes under 32 in either
// direction leave the pixmap whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimDarkBorder,
    ::testing::Values(
        TrimCase{"box in dark sky", {200, 150}, {{{30, 20, 40, 50}, GREY_200}}, {200, 150}, {30, 20, 40, 50}},
        // 0.14 × 200 = 28: a pixel of 28 is not brighter, one of 29 is.
        TrimCase{"pixel at the threshold stays sky",
                 {200, 150},
                 {{{30, 20, 40, 50}, GREY_200}, {{150, 120, 1, 1}, QColor(28, 28, 28)}},
                 {200, 150},
                 {30, 20, 40, 50}},
        TrimCase{"pixel above the threshold widens the box",
                 {200, 150},
                 {{{30, 20, 40, 50}, GREY_200}, {{150, 120, 1, 1}, QColor(29, 29, 29)}},
                 {200, 150},
                 {30, 20, 121, 101}},
        TrimCase{"all black is kept", {200, 150}, {}, {200, 150}, {0, 0, 200, 150}},
        TrimCase{"box of 31 columns is kept",
                 {200, 150},
                 {{{30, 20, 31, 50}, GREY_200}},
                 {200, 150},
                 {0, 0, 200, 150}},
        TrimCase{"box of 31 rows is kept",
                 {200, 150},
                 {{{30, 20, 50, 31}, GREY_200}},
                 {200, 150},
                 {0, 0, 200, 150}},
        TrimCase{
            "box of 32 is cut", {200, 150}, {{{30, 20, 32, 32}, GREY_200}}, {200, 150}, {30, 20, 32, 32}},
        // Red 255 has luma 76 (threshold 10.64); blue 90 has luma 10 with BT.601 weights, but 14 with
        // Qt's own grey weights.
        TrimCase{"BT.601 weights decide",
                 {200, 150},
                 {{{10, 10, 40, 40}, QColor(255, 0, 0)}, {{100, 60, 40, 40}, QColor(0, 0, 90)}},
                 {200, 150},
                 {10, 10, 40, 40}},
        // The box is found on the file and mapped to the pixmap: x 10 × 1.5, y 10 × 1.3, truncated.
        TrimCase{"box maps onto a pixmap of another size",
                 {100, 100},
                 {{{10, 10, 40, 40}, Qt::white}},
                 {150, 130},
                 {15, 13, 60, 52}}));

// Both a file that does not decode and one that does not exist leave the pixmap uncut: origin (0,
// 0) at full size.
TEST(TrimDarkBorderFile, KeepsThePixmapWhenTheFileCannotBeDecoded) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_EQ(cut_of(trim_dark_border(coordinate_map({80, 60}), path)), QRect(0, 0, 80, 60));
    EXPECT_EQ(cut_of(trim_dark_border(coordinate_map({80, 60}), dir.filePath("missing.png"))),
              QRect(0, 0, 80, 60));
}

// A pixel of the faded pixmap and the alpha expected there, checked to within 3.
struct FeatherCase {
    QSize size;
    QPoint pixel;
    int alpha;
};

class Feather : public ::testing::TestWithParam<FeatherCase> {};

// The fade runs from 0.88 to 1.0 of a radius of 0.53 × width around the centre.
TEST_P(Feather, FadesAlphaInACircleSetByTheWidth) {
    const FeatherCase& c = GetParam();
    QPixmap white(c.size);
    white.fill(Qt::white);
    // The input is opaque white, so the fade is the only thing that changes alpha.
    const QImage faded = feather(white).toImage();
    ASSERT_EQ(faded.size(), c.size);
    EXPECT_NEAR(qAlpha(faded.pixel(c.pixel)), c.alpha, 3) << c.pixel.x() << "," << c.pixel.y();
}

// For 200 × 100 the radius is 0.53 × 200 = 106 around (100, 50): (195, 50) lies 95 away, about
// 0.90 of it, and the corner (0, 0) about 112 away, outside. For 100 × 200 the radius is 53, so
// (50, 150), 50 away, is already in the fade.
INSTANTIATE_TEST_SUITE_P(Cases, Feather,
                         ::testing::Values(FeatherCase{{200, 100}, {100, 50}, 255}, // centre
                                           FeatherCase{{200, 100}, {190, 50}, 255}, // 0.85 of the radius
                                           FeatherCase{{200, 100}, {195, 50}, 210}, // 0.90
                                           FeatherCase{{200, 100}, {199, 50}, 130}, // 0.94
                                           FeatherCase{{200, 100}, {100, 0}, 255},  // top edge, inside
                                           FeatherCase{{200, 100}, {0, 0}, 0},      // corner
                                           FeatherCase{{200, 100}, {198, 99}, 0},   // corner
                                           // A tall picture fades by its width, not its height.
                                           FeatherCase{{100, 200}, {50, 150}, 100},
                                           FeatherCase{{100, 200}, {50, 199}, 0}));

// A null pixmap is passed straight through as null.
TEST(FeatherNull, GivesANullPixmapBack) {
    EXPECT_TRUE(feather(QPixmap()).isNull());
}

// The absent cases are an empty folder, a folder that does not exist, a named pixmap that is not
// there, and a background.png that does not decode.
TEST(LoadBackground, IsAbsentWithoutTheAssetOrForAnUndecodableOne) {
    const QTemporaryDir dir;
    EXPECT_FALSE(load_background(dir.path()).has_value());
    EXPECT_FALSE(load_background(dir.filePath(QStringLiteral("no_such_folder"))).has_value());
    EXPECT_FALSE(load_pixmap(QStringLiteral("logo"), dir.path()).has_value());

    QFile file(dir.filePath(QStringLiteral("background.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_FALSE(load_background(dir.path()).has_value());
}

// The disc's box, 2400 px square at (800, 300) in a 4000 × 3000 sky, is scaled by 0.75 to 1800.
// Its centre stays opaque and its corners, which lie outside the disc, are faded to nothing.
TEST(LoadBackground, CutsALargeDiscToItsBoxScalesItTo1800AndFadesTheCorners) {
    const QTemporaryDir dir;
    QImage sky(4000, 3000, QImage::Format_Grayscale8);
    sky.fill(Qt::black);
    QPainter painter(&sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(180, 180, 180));
    painter.drawEllipse(QRect(800, 300, 2400, 2400));
    painter.end();
    ASSERT_TRUE(sky.save(dir.filePath(QStringLiteral("background.png")), "PNG", 100)); // fast, uncompressed

    const std::optional<QPixmap> background = load_background(dir.path());
    ASSERT_TRUE(background.has_value());
    // The painter's disc edge may add a column of coverage, so the width is 1800 ± 1.
    EXPECT_EQ(background->height(), 1800);
    EXPECT_NEAR(background->width(), 1800, 1);
    const QImage image = background->toImage();
    EXPECT_EQ(qAlpha(image.pixel(900, 900)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1799, 1799)), 0);
}

// A window area, the size of a picture, and the rectangle it is expected to get.
struct PlacementCase {
    QSize area;
    QSize picture;
    QRect expected;
};

class BackgroundPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BackgroundPlacement, ScalesIntoASquareBesideTheRightEdge) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(background_picture_rect(c.area, c.picture), c.expected);
}

// The cases fit a right margin of 4.5 % of the width and a limit of 9 % of the height above and
// below. In the first case the side is 671, x = 1460 − 65 − 671 = 724 and y = (940 − 671) / 2,
// truncated to 134. A 2:1 picture becomes 671 × 335. An empty area still gives a 1-pixel
// rectangle.
INSTANTIATE_TEST_SUITE_P(Cases, BackgroundPlacement,
                         ::testing::Values(
                             // 1460 × 0.46 = 671.6 beats 940 − 2 × 84 = 772; 65 px from the right edge.
                             PlacementCase{{1460, 940}, {1000, 1000}, {724, 134, 671, 671}},
                             PlacementCase{{1460, 940}, {2000, 1000}, {724, 302, 671, 335}},
                             // A tall window: the width decides, 800 × 0.46 = 368.
                             PlacementCase{{800, 1200}, {500, 500}, {396, 416, 368, 368}},
                             // A low wide window: the height decides, 500 − 2 × 45 = 410.
                             PlacementCase{{1600, 500}, {500, 500}, {1118, 45, 410, 410}},
                             PlacementCase{{0, 0}, {500, 500}, {-1, 0, 1, 1}}));

// Both widgets have the same size, so any difference comes from the picture. The inside point is
// the centre of the rectangle placed for 1460 × 940 with a square picture, and the outside points
// must match pixel for pixel.
TEST(BackgroundWidget, DrawsThePictureDimmedOnTheRightAndOnlyGradientsElsewhere) {
    QPixmap white(400, 400);
    white.fill(Qt::white);
    BackgroundWidget with_picture(white);
    BackgroundWidget without_picture(std::nullopt);
    with_picture.resize(1460, 940);
    without_picture.resize(1460, 940);
    const QImage a = with_picture.grab().toImage();
    const QImage b = without_picture.grab().toImage();

    const QPoint inside(724 + 335, 134 + 335);
    EXPECT_GT(qGray(a.pixel(inside)), qGray(b.pixel(inside)) + 20);
    // Opacity 0.55 under a veil of about 70 %: far from white.
    EXPECT_LT(qGray(a.pixel(inside)), 90);
    for (const QPoint outside : {QPoint(200, 470), QPoint(720, 470), QPoint(1060, 120), QPoint(1400, 470)}) {
        EXPECT_EQ(a.pixel(outside), b.pixel(outside)) << outside.x() << "," << outside.y();
    }
}

// Only saves a screenshot using the real asset and checks nothing; if the asset does not load, the
// widget is drawn without a picture.
TEST(BackgroundWidget, ScreenshotWithTheArtwork) {
    BackgroundWidget widget(load_background(QStringLiteral(KEENSTACK_SOURCE_DIR "/data/assets")));
    widget.resize(1460, 940);
    testing::save_screenshot(widget, QStringLiteral("background"));
}

} // namespace
} // namespace keenstack::ui
