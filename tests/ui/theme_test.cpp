// SPDX-License-Identifier: MIT
#include "ui/theme.h"

#include "analysis/core/lamp.h"
#include "base/identity.h"
#include "i18n/i18n.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

namespace keenstack {
namespace {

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
        EXPECT_EQ(color.rgba(), c.expected.rgba()) << c.value;
    }
}

TEST(LampColor, EveryLampPaintsInItsOwnPaletteColour) {
    // A key that the palette lacks would fall back to MID without a sound.
    const std::pair<Lamp, const char*> cases[] = {
        {Lamp::Ok, C.OK}, {Lamp::Mid, C.MID}, {Lamp::Low, C.LOW}, {Lamp::Bad, C.BAD}, {Lamp::None, C.TX_3},
    };
    for (const auto& [lamp, color] : cases) {
        EXPECT_EQ(lamp_color(lamp_key(lamp), "unknown"), color) << lamp_key(lamp).toStdString();
    }
}

TEST(SiteLinks, FollowTheLanguage) {
    set_language("de");
    EXPECT_EQ(site_url(), QString(APP_URL));
    EXPECT_EQ(donate_url(), "https://keenstack.example/unterstuetzung");

    set_language("en");
    EXPECT_EQ(site_url(), "https://keenstack.example/en/");
    EXPECT_EQ(donate_url(), "https://keenstack.example/en/support");
    set_language(DEFAULT_LANGUAGE);
}

TEST(AppFont, WithoutPreferredFamilyKeepsDefaultFamilyAtRequestedSize) {
    const QFont font = app_font(11.5, QFont::DemiBold, {"Helvetica", "DejaVu Sans"});
    EXPECT_EQ(font.family(), QFont().family());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 11.5);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(font.styleStrategy(), QFont::PreferAntialias);
}

TEST(AppFont, TakesTheFirstPreferredFamilyThatIsInstalled) {
    // The preferred order decides, not the order of the installed list; names must match exactly.
    const QFont font = app_font(13.0, QFont::Normal, {"Arial", "roboto", "Inter", "Segoe UI Light"});
    EXPECT_EQ(font.family(), "Inter");
}

QStringList stylesheet_warnings;

void collect_warning(QtMsgType, const QMessageLogContext&, const QString& message) {
    stylesheet_warnings << message;
}

TEST(Stylesheet, QtParsesItWithoutComplaint) {
    stylesheet_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect_warning);
    qApp->setStyleSheet(STYLESHEET);
    QPushButton button("Primary");
    button.setObjectName("Primary");
    button.ensurePolished();
    qApp->setStyleSheet(QString());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(stylesheet_warnings.isEmpty()) << stylesheet_warnings.join('\n').toStdString();
}

} // namespace
} // namespace keenstack
