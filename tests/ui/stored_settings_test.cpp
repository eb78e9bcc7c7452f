// SPDX-License-Identifier: MIT
#include "ui/stored_settings.h"

#include "base/identity.h"

#include <QSettings>
#include <QVariant>

#include <gtest/gtest.h>

#include "qstring_print.h"

namespace keenstack::ui {
namespace {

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
    const Case numbers[] = {
        {3.75, 3.75},          {"2.9", 2.9},          {0.0, std::nullopt},   {-2.0, std::nullopt},
        {"abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"2,9", std::nullopt},
    };
    for (const Case& c : numbers) {
        raw().setValue("optics/pixel_um", c.stored);
        EXPECT_EQ(read_settings().optics.pixel_um, c.pixel) << c.stored.toString().toStdString();
    }
    for (const char* key : {"comet", "SUN", "", "sun "}) {
        raw().setValue("profile", key);
        EXPECT_EQ(read_settings().target, std::nullopt) << key;
    }
}

} // namespace
} // namespace keenstack::ui
