// SPDX-License-Identifier: MIT
#include "ui/theme.h"

#include "analysis/core/lamp.h"
#include "base/identity.h"
#include "i18n/i18n.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>

#include "styled_testing.h"
#include "widget_testing.h"

namespace keenstack {
namespace {

// Each palette string must parse into a valid colour with all four channels exact. The cases cover
// a palette constant, spaces around a hex value, leading spaces before rgba(), and fractional
// channels, where 1.9 must give 1 and 254.7 must give 254.
TEST(Qcolor, ReadsPaletteStrings) {
    struct Case {
        const char* value;
        QColor expected;
    };
    const Case cases[] = {
        {C.PANEL, QColor(16, 26, 43, 190)},
        {" #4f8de0 ", QColor(79, 141, 224, 255)},
        {"  rgba(143, 192, 255, 28)", QColor(143, 192, 255, 28)},
        {"rgba(1.9, 2.5, 3.99, 254.7)", QColor(1, 2, 3, 254)}, // truncated, not rounded
    };
    for (const Case& c : cases) {
        const QColor color = qcolor(c.value);
        EXPECT_TRUE(color.isValid()) << c.value;
        // rgba() packs alpha with the three colours, so a wrong opacity fails the case as surely
        // as a wrong hue; the streamed value names the string that failed.
        EXPECT_EQ(color.rgba(), c.expected.rgba()) << c.value;
    }
}

TEST(LampColor, EveryLampPaintsInItsOwnPaletteColour) {
    // A key that the palette lacks would fall back to MID without a sound.
    const std::pair<Lamp, const char*> cases[] = {
        {Lamp::Ok, C.OK}, {Lamp::Mid, C.MID}, {Lamp::Low, C.LOW}, {Lamp::Bad, C.BAD}, {Lamp::None, C.TX_3},
    };
    for (const auto& [lamp, color] : cases) {
        // Each lamp goes through lamp_key and back through lamp_color, so the key names and the
        // palette must agree for all five lamps. Lamp::None is expected to paint in TX_3, not in a
        // colour of its own.
        EXPECT_EQ(lamp_color(lamp_key(lamp), "unknown"), color) << lamp_key(lamp).toStdString();
    }
}

TEST(SiteLinks, FollowTheLanguage) {
    // In German the site link is APP_URL unchanged, and only the support link gets a German path.
    set_language("de");
    EXPECT_EQ(site_url(), QString(APP_URL));
    EXPECT_EQ(donate_url(), "https://keenstack.example/unterstuetzung");

    set_language("en");
    EXPECT_EQ(site_url(), "https://keenstack.example/en/");
    EXPECT_EQ(donate_url(), "https://keenstack.example/en/support");
    // The language is global, so it is reset here; otherwise later tests would run in English.
    set_language(DEFAULT_LANGUAGE);
}

TEST(AppFont, WithoutPreferredFamilyKeepsDefaultFamilyAtRequestedSize) {
    // The test expects none of these families to be installed. Size, weight and the antialiasing
    // preference must still be applied to the default family.
    const QFont font = app_font(11.5, QFont::DemiBold, {"Helvetica", "DejaVu Sans"});
    EXPECT_EQ(font.family(), QFont().family());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 11.5);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(font.styleStrategy(), QFont::PreferAntialias);
}

TEST(AppFont, TakesTheFirstPreferredFamilyThatIsInstalled) {
    // The preferred order decides, not the order of the installed list; names must match exactly.
    const QFont font = app_font(13.0, QFont::Normal, {"Arial", "roboto", "Inter", "Segoe UI Light"});
    // "Arial" and "roboto" stand earlier in the list but are passed over; "Inter" wins only
    // because it precedes "Segoe UI Light".
    EXPECT_EQ(font.family(), "Inter");
}

// Filled by collect_warning while the stylesheet is applied; it is cleared before each use.
QStringList stylesheet_warnings;

// Every message is kept whatever its type, so debug output counts as a complaint as well as
// warnings do.
void collect_warning(QtMsgType, const QMessageLogContext&, const QString& message) {
    stylesheet_warnings << message;
}

TEST(Stylesheet, QtParsesItWithoutComplaint) {
    stylesheet_warnings.clear();
    // The earlier handler is kept so that it can be put back. Without that, messages from later
    // tests would land in this list.
    const QtMessageHandler previous = qInstallMessageHandler(collect_warning);
    qApp->setStyleSheet(STYLESHEET);
    // Polishing a button named "Primary" makes Qt apply the rules, including those chosen by
    // object name. Parse problems are reported at that point.
    QPushButton button("Primary");
    button.setObjectName("Primary");
    button.ensurePolished();
    // The stylesheet is cleared before the handler goes back, so messages from the reset are still
    // collected and later tests start unstyled.
    qApp->setStyleSheet(QString());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(stylesheet_warnings.isEmpty()) << stylesheet_warnings.join('\n').toStdString();
}

// The brightest red value in `area`: for light text on the dark ground, the colour of its glyphs.
int brightest_red(const QImage& image, const QRect& area) {
    // Starts at 0, so an empty area gives 0. QRect's bottom() and right() are inclusive, so every
    // pixel of the area is read.
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            brightest = std::max(brightest, qRed(image.pixel(x, y)));
        }
    }
    return brightest;
}

// Without rules of their own the menu bar and the menus took the platform's light colours.
TEST(Stylesheet, MenuBarAndMenusAreDarkWithEntriesInTheTextColours) {
    const testing::StyledApp styled;
    QMenuBar bar;
    bar.addMenu(QStringLiteral("Datei"));
    bar.addMenu(QStringLiteral("Ansicht"));
    // A width of 420 leaves room right of the two titles, so x = 410 falls on the bar's bare
    // ground.
    bar.resize(420, bar.sizeHint().height());
    const QImage strip = bar.grab().toImage();
    EXPECT_EQ(strip.pixelColor(410, strip.height() / 2), qcolor(C.PANEL_SOLID));
    // Only the red channel is compared, with 8 steps of slack for antialiased glyph edges.
    EXPECT_NEAR(brightest_red(strip, strip.rect()), qcolor(C.TX_2).red(), 8);

    QMenu menu;
    QAction* enabled = menu.addAction(QStringLiteral("Aufnahmen öffnen"));
    menu.addSeparator();
    QAction* disabled = menu.addAction(QStringLiteral("CSV speichern"));
    disabled->setEnabled(false);
    QAction* selected = menu.addAction(QStringLiteral("Keenstack beenden"));
    // Making the last entry active gives it the hover highlight without a real mouse.
    menu.setActiveAction(selected);
    menu.adjustSize();
    const QImage list = menu.grab().toImage();
    const QRect on = menu.actionGeometry(enabled);
    // Sampling 4 px inside the entry's right edge reads the ground beside the text, not a glyph.
    EXPECT_EQ(list.pixelColor(on.right() - 4, on.center().y()), qcolor(C.PANEL_SOLID));
    EXPECT_NEAR(brightest_red(list, on), qcolor(C.TX_2).red(), 8);
    EXPECT_NEAR(brightest_red(list, menu.actionGeometry(disabled)), qcolor(C.TX_3).red(), 8);
    const QRect hovered = menu.actionGeometry(selected);
    EXPECT_NE(list.pixelColor(hovered.right() - 4, hovered.center().y()), qcolor(C.PANEL_SOLID));
    EXPECT_NEAR(brightest_red(list, hovered), qcolor(C.TX).red(), 8);
    testing::save_screenshot(bar, QStringLiteral("theme_menubar"));
    testing::save_screenshot(menu, QStringLiteral("theme_menu"));
}

} // namespace
} // namespace keenstack
