// SPDX-License-Identifier: MIT
#include "ui/theme.h"

#include "i18n/i18n.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace keenstack {
namespace {

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(Asset, PicksPngOverJpgAndFallsBackToLaterExtensions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("logo.jpg"));
    touch(dir.filePath("logo.png"));
    touch(dir.filePath("favicon.ico"));
    QDir(dir.path()).mkdir("background.png"); // a folder is not an image

    EXPECT_EQ(asset("logo", dir.path()), dir.filePath("logo.png"));
    EXPECT_EQ(asset("favicon", dir.path()), dir.filePath("favicon.ico"));
    EXPECT_EQ(asset("background", dir.path()), std::nullopt);
    EXPECT_EQ(asset("logo_wordmark", dir.path()), std::nullopt);
}

TEST(Asset, AbsentWithoutTheAssetFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("logo.png"));
    EXPECT_EQ(asset("logo", dir.filePath("assets")), std::nullopt);
}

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
    const QFont font = detail::_app_font(11.5, QFont::DemiBold, {"Helvetica", "DejaVu Sans"});
    EXPECT_EQ(font.family(), QFont().family());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 11.5);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(font.styleStrategy(), QFont::PreferAntialias);
}

TEST(AppFont, TakesTheFirstPreferredFamilyThatIsInstalled) {
    // The preferred order decides, not the order of the installed list; names must match exactly.
    const QFont font = detail::_app_font(13.0, QFont::Normal, {"Arial", "roboto", "Inter", "Segoe UI Light"});
    EXPECT_EQ(font.family(), "Inter");
}

TEST(BaseDir, InstalledLayoutUsesShareFolderElseExecutableFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_EQ(detail::_base_dir(bin), bin);

    ASSERT_TRUE(QDir().mkpath(prefix.filePath("share/keenstack")));
    EXPECT_EQ(detail::_base_dir(bin), prefix.filePath("share/keenstack"));
}

TEST(CurveColor, CyclesThroughSixColoursAndWinnerTakesAccent) {
    EXPECT_EQ(curve_color(0, false), "#8fc0ff");
    EXPECT_EQ(curve_color(5, false), "#3f6ea8");
    EXPECT_EQ(curve_color(7, false), "#4f8de0");
    EXPECT_EQ(curve_color(7, true), "#4ec38a");
}

TEST(LampColor, UnknownLampFallsBackToMid) {
    EXPECT_EQ(lamp_color("bad"), C.BAD);
    EXPECT_EQ(lamp_color("none"), C.TX_3);
    EXPECT_EQ(lamp_color("green"), C.MID);
    EXPECT_EQ(lamp_color("green", C.TX), C.TX);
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
