// SPDX-License-Identifier: MIT
#include "i18n/i18n.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <optional>
#include <thread>

namespace keenstack {
namespace {

// Every test starts in German and leaves the process in German.
class I18n : public ::testing::Test {
protected:
    // Exercises the process-wide language setting and the functions that read it: t() fills named
    // placeholders from the catalogue, plural() picks between two keys by count, num() and
    // num_general() format numbers with the language's decimal separator, and escape_markup()
    // escapes text for rich-text labels. Each fixture test begins and ends in German so a switch
    // to English cannot leak into later tests. A parameterised suite runs every number case in
    // both languages, and one test switches language from another thread while looking up.
    void SetUp() override { set_language(QStringLiteral("de")); }
    void TearDown() override { set_language(QStringLiteral("de")); }
};

TEST_F(I18n, Language_StartsGermanAndFollowsKnownCodesOnly) {
    EXPECT_EQ(language(), QString::fromLatin1(DEFAULT_LANGUAGE));
    set_language(QStringLiteral("en"));
    EXPECT_EQ(language(), QStringLiteral("en"));
    // Unknown codes are ignored and leave the current language in place; matching is exact, with
    // no case folding or trimming.
    for (const char* code : {"fr", "", "EN", "de ", "english"}) {
        set_language(QString::fromLatin1(code));
        EXPECT_EQ(language(), QStringLiteral("en")) << code;
    }
    set_language(QStringLiteral("de"));
    EXPECT_EQ(language(), QStringLiteral("de"));
}

TEST_F(I18n, SetLanguage_EnglishSwitchesTextsAndNumbers) {
    EXPECT_EQ(t("menu.file"), QStringLiteral("Datei"));
    EXPECT_EQ(num(1.25), QStringLiteral("1,25"));
    set_language(QStringLiteral("en"));
    EXPECT_EQ(t("menu.file"), QStringLiteral("File"));
    EXPECT_EQ(num(1.25), QStringLiteral("1.25"));
    // An unknown code keeps English rather than falling back to German.
    set_language(QStringLiteral("fr"));
    EXPECT_EQ(t("menu.file"), QStringLiteral("File"));
}

TEST_F(I18n, T_UnknownKeyReturnsTheKeyUntouched) {
    EXPECT_EQ(t("verdict.no_such_text"), QStringLiteral("verdict.no_such_text"));
    EXPECT_EQ(t("nothing.{count}", {{"count", 3}}), QStringLiteral("nothing.{count}"));
}

TEST_F(I18n, T_WithoutValuesKeepsPlaceholdersVisible) {
    EXPECT_EQ(t("drop.loaded"), QStringLiteral("<b>{count} Aufnahmen</b> geladen"));
}

// Substitution is all or nothing: if any placeholder lacks a value, the text comes back with every
// placeholder intact.
TEST_F(I18n, T_MissingValueLeavesWholeTextUnsubstituted) {
    EXPECT_EQ(t("drop.loaded", {{"other", "x"}}), QStringLiteral("<b>{count} Aufnahmen</b> geladen"));
    // One of five values missing: not even the given four are filled in.
    EXPECT_EQ(t("warn.sizes", {{"min_w", 640}, {"min_h", 480}, {"max_w", 1280}, {"max_h", 960}}),
              t("warn.sizes"));
}

TEST_F(I18n, T_SubstitutesGivenValuesAndIgnoresExtraOnes) {
    EXPECT_EQ(t("drop.loaded", {{"count", 3}, {"other", "x"}}), QStringLiteral("<b>3 Aufnahmen</b> geladen"));
    // Values may be long long as well as int.
    EXPECT_EQ(t("image.window_size", {{"size", 128LL}}), QStringLiteral("128 × 128 PX"));
    // A looked-up text can itself be passed as a value.
    EXPECT_EQ(t("drop.detail", {{"width", 1920},
                                {"height", 1080},
                                {"profile", t("header.profile.sun")},
                                {"size", 512},
                                {"mode", t("drop.mode_auto")}}),
              QStringLiteral("1920 × 1080 px · Profil Sonne · Auswertefenster 512 px, automatisch auf die "
                             "detailreichste Region gelegt"));
}

TEST_F(I18n, T_InsertsValuesVerbatimWithoutReadingThemAgain) {
    // Values are inserted in one pass, so braces inside a value stay literal and are not filled
    // from other values.
    EXPECT_EQ(t("winner.reason", {{"reason", "{reason} & <i>{count}</i>"}, {"count", -7}}),
              QStringLiteral("Gewinnt durch {reason} & <i>{count}</i>."));
    // The smallest long long prints all its digits.
    EXPECT_EQ(t("drop.loaded", {{"count", std::numeric_limits<long long>::min()}}),
              QStringLiteral("<b>-9223372036854775808 Aufnahmen</b> geladen"));
}

// Blank catalogue texts return an empty string with or without values, unlike unknown keys, which
// return the key.
TEST_F(I18n, T_EmptyInBothLanguagesLooksUpAsEmptyNotAsKey) {
    for (const char* lang : {"de", "en"}) {
        set_language(QString::fromLatin1(lang));
        for (const char* key :
             {"app.disclaimer", "app.about_terms", "app.about_licence_file", "report.licence"}) {
            EXPECT_EQ(t(key), QString()) << lang << ' ' << key;
            EXPECT_EQ(t(key, {{"count", 1}}), QString()) << lang << ' ' << key;
        }
    }
}

struct NumCase {
    std::optional<double> value;
    int digits;
    const char* de;
    const char* en;
};

// Runs each NumCase under the fixture's German start, then switches to English inside the test.
class NumFormat : public I18n, public ::testing::WithParamInterface<NumCase> {};

TEST_P(NumFormat, FormatsInBothLanguages) {
    const NumCase& c = GetParam();
    EXPECT_EQ(num(c.value, c.digits), QString::fromUtf8(c.de));
    set_language(QStringLiteral("en"));
    EXPECT_EQ(num(c.value, c.digits), QString::fromUtf8(c.en));
}

// Rounding follows the exact stored binary value: true ties such as 2.5, −2.5, 0.125 and 0.375 go
// to the even digit, while 1.2345 and 0.35 sit just below the half. Missing or NaN values show a
// dash, a negative digit count acts as zero, and 1e23 and 0.1 at 20 digits show the full binary
// expansion.
INSTANTIATE_TEST_SUITE_P(
    I18n, NumFormat,
    ::testing::Values(
        NumCase{std::nullopt, 2, "—", "—"}, NumCase{std::numeric_limits<double>::quiet_NaN(), 1, "—", "—"},
        NumCase{1.2345, 3, "1,234", "1.234"},   // 1.2345 is stored just below the half
        NumCase{1234.5, 1, "1234,5", "1234.5"}, // no grouping
        NumCase{1234567.0, 0, "1234567", "1234567"},
        NumCase{2.5, 0, "2", "2"}, // exact ties go to the even digit
        NumCase{3.5, 0, "4", "4"}, NumCase{-2.5, 0, "-2", "-2"}, NumCase{0.125, 2, "0,12", "0.12"},
        NumCase{0.375, 2, "0,38", "0.38"}, NumCase{0.35, 1, "0,3", "0.3"}, // stored below the half
        NumCase{99.95, 1, "100,0", "100.0"},  // stored above the half, carries over
        NumCase{-0.001, 2, "-0,00", "-0.00"}, // the sign stays
        NumCase{1e23, 0, "99999999999999991611392", "99999999999999991611392"},
        NumCase{0.1, 20, "0,10000000000000000555", "0.10000000000000000555"}, NumCase{7.0, -3, "7", "7"}));

// Shortest form with at most six significant digits, e.g. 2.123456789 → 2.12346, switching to
// exponent notation for small values such as 1e-05; only the decimal separator depends on the
// language.
TEST_F(I18n, NumGeneral_ShortestFormWithTheLanguagesDecimalSeparator) {
    const struct {
        double value;
        const char* de;
        const char* en;
    } cases[] = {{2.0, "2", "2"},
                 {1.5, "1,5", "1.5"},
                 {203.2, "203,2", "203.2"},
                 {1234.5, "1234,5", "1234.5"},
                 {1400.0, "1400", "1400"},
                 {2.123456789, "2,12346", "2.12346"},
                 {0.00001, "1e-05", "1e-05"}};
    for (const auto& c : cases) {
        set_language(QStringLiteral("de"));
        EXPECT_EQ(num_general(c.value), QString::fromUtf8(c.de)) << c.value;
        set_language(QStringLiteral("en"));
        EXPECT_EQ(num_general(c.value), QString::fromUtf8(c.en)) << c.value;
    }
}

TEST_F(I18n, Num_DefaultsToTwoDigits) {
    EXPECT_EQ(num(87.0), QStringLiteral("87,00"));
}

// Only a count of exactly 1 takes the singular key; 0 and negative counts take the plural.
TEST_F(I18n, Plural_OneLooksUpSingularEverythingElsePlural) {
    const struct {
        long long count;
        const char* text;
    } cases[] = {{1, "<b>Eine Aufnahme</b> geladen"},
                 {0, "<b>0 Aufnahmen</b> geladen"},
                 {2, "<b>2 Aufnahmen</b> geladen"},
                 {-1, "<b>-1 Aufnahmen</b> geladen"}};
    for (const auto& c : cases) {
        EXPECT_EQ(plural(c.count, "drop.loaded_one", "drop.loaded"), QString::fromUtf8(c.text)) << c.count;
    }
}

// The count argument replaces a count given among the values, and the extra name is ignored.
TEST_F(I18n, Plural_PassesOtherValuesAndItsCountWins) {
    set_language(QStringLiteral("en"));
    EXPECT_EQ(plural(4, "winner.caption_single", "winner.caption", {{"count", 9}, {"name", "x"}}),
              QStringLiteral("BEST OF 4 IMAGES"));
}

// A writer thread toggles the language 2000 times while this thread looks up; every result must be
// a whole German or English string, never a mix. The last toggle, i = 1999, is odd, so the process
// ends in German.
TEST_F(I18n, LanguageSwitch_WhileAnotherThreadLooksUp_GivesOnlyWholeResults) {
    std::atomic<bool> done{false};
    std::thread writer([&done] {
        for (int i = 0; i < 2000; ++i) {
            set_language(QString::fromLatin1(i % 2 == 0 ? "en" : "de"));
        }
        done = true;
    });
    int bad = 0;
    do {
        const QString text = t("menu.file");
        const QString number = num(1.5, 1);
        bad += (text != QStringLiteral("Datei") && text != QStringLiteral("File")) ? 1 : 0;
        bad += (number != QStringLiteral("1,5") && number != QStringLiteral("1.5")) ? 1 : 0;
    } while (!done);
    writer.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(language(), QStringLiteral("de"));
}

} // namespace
} // namespace keenstack

// Double and single quotes pass through; only &, < and > become entities.
TEST(EscapeMarkup, EscapesAmpersandAndAngleBracketsOnly) {
    EXPECT_EQ(keenstack::escape_markup(QStringLiteral("Sol <b>wide & co\"'.tif")),
              QStringLiteral("Sol &lt;b&gt;wide &amp; co\"'.tif"));
}
