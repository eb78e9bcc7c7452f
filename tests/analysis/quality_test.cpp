// SPDX-License-Identifier: MIT
#include "analysis/quality.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "lamp_print.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

// Texts are compared in German unless a test switches; every test leaves the process in German.
class Assessment : public testing::Test {
protected:
    // Each test starts in German because the expected strings, whether built with t() or written
    // as German literals, must match the active language. TearDown puts German back after a test
    // that switched to English, so the next test does not inherit that switch.
    void SetUp() override { set_language(QStringLiteral("de")); }
    void TearDown() override { set_language(QStringLiteral("de")); }
};

// The record is flagged as relative sharpness. Without that flag its MTF50 of 0.3 would rate near
// pixel sharpness, yet SnrBands expects lamps set by SNR alone, so the flag is what makes assess
// drop the sharpness grade.
Metrics planet(double snr) {
    Metrics m;
    m.snr = snr;
    m.mtf50 = 0.3;
    m.sharpness_is_relative = true;
    m.sharpness_db = 1.0;
    return m;
}

// Every optics field stays at its default, so assess grades sharpness by MTF50 and, as Mtf50Grades
// checks, never marks the result confident.
Metrics without_optics(double mtf50, double snr) {
    Metrics m;
    m.snr = snr;
    m.mtf50 = mtf50;
    return m;
}

// Adds the optics values on top of an MTF50 of 0.2. Percent is the graded share and raw is the
// unrounded share checked for plausibility. The 1.234 arc seconds appear as "1,23" in German and
// "1.23" in English.
Metrics with_optics(double percent, std::optional<double> raw, double snr) {
    Metrics m = without_optics(0.2, snr);
    m.optimum_percent = percent;
    m.optimum_raw = raw;
    m.effective_arcsec = 1.234;
    return m;
}

// Looks up a key without arguments in the current language, so expected labels follow whatever
// language the test has set.
QString text(const char* key) {
    return t(QString::fromLatin1(key));
}

// ---- SNR bands, through a planet record, which is graded on noise alone ------------------------

struct SnrCase {
    double snr;
    Lamp lamp;
    // Label and noise are translation keys; shown is the SNR text expected inside the sentence,
    // rounded to a whole number while the band uses the raw value.
    const char* label;
    const char* noise;
    const char* shown;
};

// Names each parameter by its SNR, so a failing band boundary can be found in the output.
void PrintTo(const SnrCase& c, std::ostream* out) {
    *out << c.snr << " dB";
}

class SnrBands : public Assessment, public testing::WithParamInterface<SnrCase> {};

// Rebuilds the whole expected text from the relative_only template, so the noise key and the
// rounded SNR are both checked, not just the lamp.
TEST_P(SnrBands, GradePlanetByNoiseAlone) {
    const SnrCase& c = GetParam();
    const Quality quality = assess(planet(c.snr));
    EXPECT_EQ(quality.lamp, c.lamp);
    EXPECT_EQ(quality.label, text(c.label));
    EXPECT_EQ(quality.text, t("quality.relative_only", {{"noise", text(c.noise)}, {"snr", c.shown}}));
    // A planet record is never confident, whatever its SNR.
    EXPECT_FALSE(quality.confident);
}

// Each band starts at its listed lower edge: 35 dB and above reads very clean, 28 clean, 22
// slight, 16 visible, and anything lower heavy. The values 34.9, 27.9, 21.9 and 15.9 fall into the
// next band down while their text still rounds up. Even very clean noise gives only good on a
// planet.
INSTANTIATE_TEST_SUITE_P(
    Quality, SnrBands,
    testing::Values(SnrCase{35.0, Lamp::Ok, "quality.good", "quality.noise_very_clean", "35"},
                    SnrCase{34.9, Lamp::Ok, "quality.good", "quality.noise_clean", "35"},
                    SnrCase{28.0, Lamp::Ok, "quality.good", "quality.noise_clean", "28"},
                    SnrCase{27.9, Lamp::Mid, "quality.medium", "quality.noise_slight", "28"},
                    SnrCase{22.0, Lamp::Mid, "quality.medium", "quality.noise_slight", "22"},
                    SnrCase{21.9, Lamp::Low, "quality.weak", "quality.noise_visible", "22"},
                    SnrCase{16.0, Lamp::Low, "quality.weak", "quality.noise_visible", "16"},
                    SnrCase{15.9, Lamp::Bad, "quality.very_weak", "quality.noise_heavy", "16"},
                    SnrCase{-2.0, Lamp::Bad, "quality.very_weak", "quality.noise_heavy", "-2"},
                    // Whole numbers round ties to the even number.
                    SnrCase{28.5, Lamp::Ok, "quality.good", "quality.noise_clean", "28"},
                    SnrCase{29.5, Lamp::Ok, "quality.good", "quality.noise_clean", "30"}));

// Optics values are set, but the relative flag wins. The lamp comes from 30 dB alone, and the text
// opens with the noise phrase and then a paragraph on sharpness, instead of the optics sentence.
TEST_F(Assessment, Assess_PlanetIgnoresOpticsAndReadsInGerman) {
    Metrics m = with_optics(100.0, 100.0, 30.0);
    m.sharpness_is_relative = true;
    const Quality quality = assess(m);
    EXPECT_EQ(quality.lamp, Lamp::Ok);
    EXPECT_EQ(quality.label, QStringLiteral("gut"));
    EXPECT_TRUE(quality.text.startsWith(
        QStringLiteral("sauber (30 dB).<br><br><b>Zur Schärfe:</b> Bei Planeten vergleicht Keenstack")));
    EXPECT_FALSE(quality.confident);
}

// ---- with optics ------------------------------------------------------------------------------

struct OpticsCase {
    const char* name;
    double percent;
    std::optional<double> raw;
    double snr;
    Lamp lamp;
    const char* label;
    // Optics records are confident unless their raw share is impossible.
    bool confident;
    const char* head;
    const char* shown_percent;
    const char* noise;
    const char* shown_snr;
    const char* impossible_raw; ///< nullptr: plausible
};

void PrintTo(const OpticsCase& c, std::ostream* out) {
    *out << c.name;
}

class Optics : public Assessment, public testing::WithParamInterface<OpticsCase> {};

// The expected text is the with_optics template filled from the case. The arc seconds are fixed by
// with_optics, so only head, share and noise vary.
TEST_P(Optics, GradeShareOfTheOptimumAndNoise) {
    const OpticsCase& c = GetParam();
    const Quality quality = assess(with_optics(c.percent, c.raw, c.snr));
    EXPECT_EQ(quality.lamp, c.lamp);
    EXPECT_EQ(quality.label, text(c.label));
    EXPECT_EQ(quality.confident, c.confident);
    QString expected = t("quality.with_optics", {{"head", text(c.head)},
                                                 {"percent", c.shown_percent},
                                                 {"arcsec", QStringLiteral("1,23")},
                                                 {"noise", text(c.noise)},
                                                 {"snr", c.shown_snr}});
    // The impossible note is appended after the main sentence, never put in its place.
    if (c.impossible_raw != nullptr) {
        expected += t("quality.impossible", {{"raw", c.impossible_raw}});
    }
    EXPECT_EQ(quality.text, expected);
}

// The lamp is the worse of the share grade and the noise grade: 90 % at 20 dB gives weak from the
// noise. Very good needs both an excellent share and very clean noise. A raw share of 124 turns
// the label to unclear at medium and drops confidence, but worse noise still wins, as 18 dB gives
// weak. A raw share of 110 still counts as plausible. A raw share that is absent or zero leaves
// the grade to the percent value. The lambda names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Quality, Optics,
    testing::Values(
        OpticsCase{"excellent_and_very_clean", 85.0, 85.0, 35.0, Lamp::Ok, "quality.very_good", true,
                   "quality.opt_excellent", "85", "quality.noise_very_clean", "35", nullptr},
        OpticsCase{"excellent_and_clean", 85.0, 85.0, 30.0, Lamp::Ok, "quality.good", true,
                   "quality.opt_excellent", "85", "quality.noise_clean", "30", nullptr},
        // The grade needs the unrounded 35 dB, though the text shows 35.
        OpticsCase{"very_good_needs_unrounded_snr", 100.0, 100.0, 34.9, Lamp::Ok, "quality.good", true,
                   "quality.opt_excellent", "100", "quality.noise_clean", "35", nullptr},
        // The band uses the unrounded share, the text the rounded one.
        OpticsCase{"band_unrounded_text_rounded", 84.6, 84.6, 30.0, Lamp::Ok, "quality.good", true,
                   "quality.opt_good", "85", "quality.noise_clean", "30", nullptr},
        OpticsCase{"noise_is_the_worse", 90.0, 90.0, 20.0, Lamp::Low, "quality.weak", true,
                   "quality.opt_excellent", "90", "quality.noise_visible", "20", nullptr},
        OpticsCase{"medium_share", 60.0, 60.0, 30.0, Lamp::Mid, "quality.medium", true, "quality.opt_medium",
                   "60", "quality.noise_clean", "30", nullptr},
        OpticsCase{"weak_share", 45.0, 45.0, 30.0, Lamp::Low, "quality.weak", true, "quality.opt_weak", "45",
                   "quality.noise_clean", "30", nullptr},
        OpticsCase{"very_weak_share", 39.9, 39.9, 30.0, Lamp::Bad, "quality.very_weak", true,
                   "quality.opt_very_weak", "40", "quality.noise_clean", "30", nullptr},
        OpticsCase{"impossible_share_is_unclear", 100.0, 124.0, 30.0, Lamp::Mid, "quality.unclear", false,
                   "quality.opt_excellent", "100", "quality.noise_clean", "30", "124"},
        OpticsCase{"impossible_share_overrides_very_good", 100.0, 124.0, 36.0, Lamp::Mid, "quality.unclear",
                   false, "quality.opt_excellent", "100", "quality.noise_very_clean", "36", "124"},
        OpticsCase{"impossible_share_with_worse_noise", 100.0, 124.0, 18.0, Lamp::Low, "quality.weak", false,
                   "quality.opt_excellent", "100", "quality.noise_visible", "18", "124"},
        OpticsCase{"share_of_110_is_plausible", 100.0, 110.0, 30.0, Lamp::Ok, "quality.good", true,
                   "quality.opt_excellent", "100", "quality.noise_clean", "30", nullptr},
        OpticsCase{"raw_absent_uses_share", 100.0, std::nullopt, 30.0, Lamp::Ok, "quality.good", true,
                   "quality.opt_excellent", "100", "quality.noise_clean", "30", nullptr},
        OpticsCase{"raw_zero_uses_share", 100.0, 0.0, 30.0, Lamp::Ok, "quality.good", true,
                   "quality.opt_excellent", "100", "quality.noise_clean", "30", nullptr}),
    [](const testing::TestParamInfo<OpticsCase>& info) { return std::string(info.param.name); });

// The same record is assessed in both languages; the template and the decimal separator both
// change, 1,23 against 1.23.
TEST_F(Assessment, Assess_WithOpticsReadsInGermanAndEnglish) {
    const Metrics m = with_optics(84.6, 84.6, 30.0);
    EXPECT_EQ(assess(m).text,
              QStringLiteral(
                  "Gut — es kommt der Großteil dessen an, was die Optik hergibt: 85 % des theoretischen "
                  "Auflösungsvermögens deiner Öffnung, aufgelöst werden 1,23 Bogensekunden. Das Rauschen "
                  "ist sauber (30 dB)."));
    // The switch lasts until TearDown sets German again.
    set_language(QStringLiteral("en"));
    EXPECT_EQ(assess(m).text,
              QStringLiteral("Good — most of what the optics can give arrives: 85 % of your aperture's "
                             "theoretical resolving power, resolving 1.23 arc seconds. The noise is "
                             "clean (30 dB)."));
}

// The raw share of 124.4 is shown rounded to 124 and opens a new paragraph after the noise
// sentence.
TEST_F(Assessment, Assess_ImpossibleShareStartsNewParagraph) {
    const QString shown = assess(with_optics(100.0, 124.4, 30.0)).text;
    EXPECT_TRUE(shown.contains(QStringLiteral("Das Rauschen ist sauber (30 dB).<br><br><b>Achtung:</b> "
                                              "gemessen wurden rechnerisch 124 % — mehr, als die "
                                              "Öffnung physikalisch hergibt.")));
}

// None of these records has usable optics: their arc seconds are absent or zero, or their share is
// zero. Each must assess exactly like a record carrying only its MTF50 of 0.2 and its SNR, so even
// the impossible raw share of 124 leaves no trace.
TEST_F(Assessment, Assess_IncompleteOpticsFallsBackToMtf50) {
    Metrics no_arcsec = with_optics(100.0, 124.0, 30.0);
    no_arcsec.effective_arcsec.reset();
    Metrics zero_arcsec = with_optics(100.0, 124.0, 30.0);
    zero_arcsec.effective_arcsec = 0.0;
    Metrics zero_share = with_optics(0.0, 0.0, 30.0);
    for (const Metrics& m : {no_arcsec, zero_arcsec, zero_share}) {
        // Compares whole Quality values, so lamp, label, text and confidence must all agree.
        EXPECT_EQ(assess(m), assess(without_optics(m.mtf50, m.snr)));
    }
}

// ---- without optics ---------------------------------------------------------------------------

struct Mtf50Case {
    double mtf50;
    double snr;
    Lamp lamp;
    const char* label;
    // Sharp is the key of the sharpness phrase that fills the without_optics template.
    const char* sharp;
    const char* noise;
    const char* shown_snr;
};

void PrintTo(const Mtf50Case& c, std::ostream* out) {
    *out << "MTF50 " << c.mtf50 << ", " << c.snr << " dB";
}

class Mtf50Grades : public Assessment, public testing::WithParamInterface<Mtf50Case> {};

// Without optics every grade stays provisional, so confident must be false in each case.
TEST_P(Mtf50Grades, AreProvisional) {
    const Mtf50Case& c = GetParam();
    const Quality quality = assess(without_optics(c.mtf50, c.snr));
    EXPECT_EQ(quality.lamp, c.lamp);
    EXPECT_EQ(quality.label, text(c.label));
    EXPECT_EQ(quality.text, t("quality.without_optics",
                              {{"sharp", text(c.sharp)}, {"noise", text(c.noise)}, {"snr", c.shown_snr}}));
    EXPECT_FALSE(quality.confident);
}

// The sharpness bands start at 0.3 for near pixel, 0.12 for normal and 0.07 for early, and
// anything lower reads little. Near pixel and normal give good, early gives medium and little
// gives weak. Noise can still make the lamp worse: at 10 dB, 0.3 becomes very weak.
INSTANTIATE_TEST_SUITE_P(
    Quality, Mtf50Grades,
    testing::Values(
        Mtf50Case{0.3, 30.0, Lamp::Ok, "quality.good", "quality.sharp_near_pixel", "quality.noise_clean",
                  "30"},
        Mtf50Case{0.299, 30.0, Lamp::Ok, "quality.good", "quality.sharp_normal", "quality.noise_clean", "30"},
        Mtf50Case{0.12, 30.0, Lamp::Ok, "quality.good", "quality.sharp_normal", "quality.noise_clean", "30"},
        Mtf50Case{0.119, 30.0, Lamp::Mid, "quality.medium", "quality.sharp_early", "quality.noise_clean",
                  "30"},
        Mtf50Case{0.07, 30.0, Lamp::Mid, "quality.medium", "quality.sharp_early", "quality.noise_clean",
                  "30"},
        Mtf50Case{0.069, 30.0, Lamp::Low, "quality.weak", "quality.sharp_little", "quality.noise_clean",
                  "30"},
        // Sharpness alone never makes an image "bad", and never "very good" without optics.
        Mtf50Case{0.0, 35.0, Lamp::Low, "quality.weak", "quality.sharp_little", "quality.noise_very_clean",
                  "35"},
        Mtf50Case{0.4, 36.0, Lamp::Ok, "quality.good", "quality.sharp_near_pixel", "quality.noise_very_clean",
                  "36"},
        Mtf50Case{0.3, 10.0, Lamp::Bad, "quality.very_weak", "quality.sharp_near_pixel",
                  "quality.noise_heavy", "10"}));

// Checks the order of the German text: the sharpness phrase comes first, then the noise with its
// SNR, then a provisional paragraph.
TEST_F(Assessment, Assess_WithoutOpticsReadsInGerman) {
    EXPECT_TRUE(
        assess(without_optics(0.07, 30.0))
            .text.startsWith(QStringLiteral("Detail bricht früh ab — das Bild wirkt weich, das Rauschen ist "
                                            "sauber (30 dB).<br><br><b>Vorläufig:</b> Für eine belastbare")));
}

// ---- lamps and run notes ----------------------------------------------------------------------

TEST(Worse, IsTheLampLaterInOrder) {
    // Pairs appear in both orders and as equal pairs, so the result must not depend on argument
    // order; the order runs Ok, Mid, Low, Bad.
    const std::vector<std::pair<std::pair<Lamp, Lamp>, Lamp>> cases{
        {{Lamp::Ok, Lamp::Mid}, Lamp::Mid},  {{Lamp::Mid, Lamp::Ok}, Lamp::Mid},
        {{Lamp::Bad, Lamp::Low}, Lamp::Bad}, {{Lamp::Low, Lamp::Mid}, Lamp::Low},
        {{Lamp::Mid, Lamp::Mid}, Lamp::Mid}, {{Lamp::Ok, Lamp::Ok}, Lamp::Ok}};
    for (const auto& [pair, worse] : cases) {
        // lamp_key names both lamps in the failure message.
        EXPECT_EQ(detail::_worse(pair.first, pair.second), worse)
            << lamp_key(pair.first).toStdString() << " " << lamp_key(pair.second).toStdString();
    }
}

struct NoteCase {
    const char* name;
    std::vector<double> snr; ///< planet records: 30 dB "ok", 25 "mid", 18 "low", 10 "bad"
    const char* note;        ///< nullptr: no note
};

void PrintTo(const NoteCase& c, std::ostream* out) {
    *out << c.name;
}

class RunNote : public Assessment, public testing::WithParamInterface<NoteCase> {};

// Only the note returned by assess_all is checked here. A run whose records are all low or bad
// gets all_weak, and a run with a medium record but no ok one gets all_mediocre. A run with one ok
// record, a single bad record or an empty run gets no note.
TEST_P(RunNote, WarnsOnlyWhenNoVersionIsGood) {
    const NoteCase& c = GetParam();
    std::vector<Metrics> run;
    for (double snr : c.snr) {
        run.push_back(planet(snr));
    }
    // No note means an empty QString, not a translated text.
    EXPECT_EQ(assess_all(run), c.note == nullptr ? QString() : text(c.note));
}

INSTANTIATE_TEST_SUITE_P(Quality, RunNote,
                         testing::Values(NoteCase{"low_and_bad", {18.0, 10.0}, "quality.all_weak"},
                                         NoteCase{"all_low", {18.0, 18.0, 18.0}, "quality.all_weak"},
                                         NoteCase{"mid_and_low", {25.0, 18.0}, "quality.all_mediocre"},
                                         NoteCase{"all_mid", {25.0, 25.0}, "quality.all_mediocre"},
                                         NoteCase{"ok_and_bad", {30.0, 10.0}, nullptr},
                                         NoteCase{"single_bad", {10.0}, nullptr},
                                         NoteCase{"empty", {}, nullptr}),
                         [](const testing::TestParamInfo<NoteCase>& info) {
                             return std::string(info.param.name);
                         });

// Old values that no assessment would produce are planted first, so any field that assess_all left
// alone would fail the comparison.
TEST_F(Assessment, AssessAll_OverwritesEveryRecordsQualityFields) {
    std::vector<Metrics> run{with_optics(100.0, 124.0, 30.0), without_optics(0.2, 30.0)};
    for (Metrics& m : run) {
        m.quality_lamp = Lamp::Bad;
        m.quality_label = QStringLiteral("old");
        m.quality_text = QStringLiteral("old");
        m.quality_confident = true;
    }
    // The returned note is ignored; only the written fields count here.
    assess_all(run);
    for (const Metrics& m : run) {
        // Each record's stored fields are compared with a fresh assess of that same record.
        const Quality expected = assess(m);
        EXPECT_EQ(m.quality_lamp, expected.lamp);
        EXPECT_EQ(m.quality_label, expected.label);
        EXPECT_EQ(m.quality_text, expected.text);
        // Neither record is confident: the first has an impossible raw share and the second has no
        // optics.
        EXPECT_FALSE(m.quality_confident);
    }
    // An impossible raw share of 124 at 30 dB gives the German label for unclear.
    EXPECT_EQ(run[0].quality_label, QStringLiteral("unklar"));
}

} // namespace
} // namespace keenstack
