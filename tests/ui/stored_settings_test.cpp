// SPDX-License-Identifier: MIT
#include "ui/stored_settings.h"

#include "base/identity.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "qstring_print.h"

namespace keenstack::ui {
namespace {

// The store is cleared before and after each test so none sees another's values; raw() reads and
// writes it directly, around the code under test.
class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { raw().clear(); }
    void TearDown() override { raw().clear(); }
    static QSettings raw() { return QSettings(APP_BRAND, APP_NAME); }
};

TEST_F(StoredSettingsTest, AnEmptyStoreGivesNoLanguageTargetOrOptics) {
    const StoredSettings stored = read_settings();
    EXPECT_TRUE(stored.language.isEmpty());
    EXPECT_EQ(stored.target, std::nullopt);
    EXPECT_EQ(stored.optics, Optics{});
}

TEST_F(StoredSettingsTest, WhatAWindowWritesComesBackAndAnEmptyFieldIsStoredAsZero) {
    // The missing second field must still be written, as 0.0; reading it back gives std::nullopt
    // again, since zero reads as missing.
    write_window_settings({2.9, std::nullopt, 203.2}, Target::Moon);
    write_language("en");
    EXPECT_EQ(raw().value("optics/pixel_um").toDouble(), 2.9);
    EXPECT_TRUE(raw().contains("optics/focal_mm"));
    EXPECT_EQ(raw().value("optics/focal_mm").toDouble(), 0.0);
    EXPECT_EQ(raw().value("profile").toString(), "moon");
    EXPECT_EQ(raw().value("language").toString(), "en");

    const StoredSettings stored = read_settings();
    EXPECT_EQ(stored.optics, (Optics{2.9, std::nullopt, 203.2}));
    EXPECT_EQ(stored.target, Target::Moon);
    EXPECT_EQ(stored.language, "en");
}

TEST_F(StoredSettingsTest, UnusableValuesReadAsMissing) {
    struct Case {
        QVariant stored;
        std::optional<double> pixel;
    };
    // Only positive finite numbers count, and a string parses only with a dot: "2.9" reads as 2.9
    // but "2,9" as missing.
    const Case numbers[] = {
        {3.75, 3.75},          {"2.9", 2.9},          {0.0, std::nullopt},   {-2.0, std::nullopt},
        {"abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"2,9", std::nullopt},
    };
    for (const Case& c : numbers) {
        raw().setValue("optics/pixel_um", c.stored);
        EXPECT_EQ(read_settings().optics.pixel_um, c.pixel) << c.stored.toString().toStdString();
    }
    // Target names match exactly: wrong case, a trailing space, the empty string and unknown names
    // all read as no target.
    for (const char* key : {"comet", "SUN", "", "sun "}) {
        raw().setValue("profile", key);
        EXPECT_EQ(read_settings().target, std::nullopt) << key;
    }
}

// A FIFO where the store's file lies would stop the program at its first look at a setting: the
// store is left alone, nothing is read and nothing is kept, and the call returns at once.
TEST_F(StoredSettingsTest, AStoreFileThatIsAFifoIsLeftAlone) {
    // Written to the real store first, so the end of the test can show it was never overwritten.
    write_language("en");
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // The store's file now resolves inside the temporary folder, where a FIFO takes its place.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ASSERT_TRUE(QDir(config.path()).mkpath("ORVALUX"));
    const QString fifo = config.filePath("ORVALUX/Keenstack.conf");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_EQ(unusable_settings_file(), fifo);
    EXPECT_TRUE(read_settings().language.isEmpty());
    // Both writes must return and keep nothing: after the environment is restored, the language is
    // still "en" and no profile exists.
    write_language("de");
    write_window_settings({2.9, std::nullopt, std::nullopt}, Target::Moon);

    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(unusable_settings_file(), std::nullopt);
    EXPECT_EQ(read_settings().language, "en");
    EXPECT_FALSE(raw().contains("profile"));
}

} // namespace
} // namespace keenstack::ui
