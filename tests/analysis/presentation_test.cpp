// SPDX-License-Identifier: MIT
#include "analysis/presentation.h"

#include <initializer_list>
#include <optional>
#include <ostream>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "lamp_print.h"
#include "qstring_print.h"

namespace keenstack {

// Lets gtest print a DetailEntry in failure messages as {title | value | note | lamp}, with "-"
// when there is no lamp; it lives in keenstack so argument-dependent lookup finds it.
void PrintTo(const DetailEntry& entry, std::ostream* out) {
    *out << '{' << entry.title.toStdString() << " | " << entry.value.toStdString() << " | "
         << entry.note.toStdString() << " | " << (entry.lamp ? lamp_key(*entry.lamp).toStdString() : "-")
         << '}';
}

namespace {

class Presentation : public testing::Test {
protected:
    // Each test may switch to English, so the language goes back to German afterwards and does not
    // leak into the next test's expected strings.
    void TearDown() override { set_language(QStringLiteral("de")); }
};

// A drizzled RGB image with complete optics, a dark background and a shifted window: every entry.
Metrics full_record() {
    Metrics m;
    m.local_sharpness = 0.012345;
    m.contrast = 0.18764;
    m.tonal_range = 0.625;
    m.noise_plateau_bin = 171;
    m.raw_width = 1280;
    m.raw_height = 960;
    m.native_width = 640;
    m.native_height = 480;
    m.drizzle_factor = 2.0;
    // This text shows up verbatim in parentheses in the size entry's note.
    m.drizzle_source = QStringLiteral("Dateigröße");
    m.channels = 3;
    m.bit_depth = 16;
    // Shown with two decimals: 0.83456 becomes 0,83″ and 0.5713 becomes 0,57″.
    m.effective_arcsec = 0.83456;
    m.dawes_arcsec = 0.5713;
    m.optimum_percent = 68.5;
    m.background_noise = 0.00123;
    // Both parts are shown with their sign, as +3 / -12 px.
    m.align_shift = {3, -12};
    return m;
}

// The seven entries come in a fixed order: resolution, local sharpness, contrast, noise plateau,
// size in the file, background, shift; the same order holds in both languages, only the number
// formatting and the words change.
TEST_F(Presentation, ExtrasFor_FullRecordGivesAllSevenEntriesInBothLanguages) {
    const Metrics m = full_record();
    set_language("de");
    const std::vector<DetailEntry> de = extras_for(m);
    // ASSERT rather than EXPECT, so the indexing below never runs past the end.
    ASSERT_EQ(de.size(), 7u);
    const std::vector<std::pair<QString, QString>> de_shown{
        {"Effektive Auflösung", "0,83″"},
        {"Lokale Schärfe", "0,0123"},
        {"Kontrast", "0,1876"},
        {"Rauschplateau", "ab Bin 171"},
        {"Größe in der Datei", "1280 × 960 px"},
        {"Hintergrund", "0,0012"},
        {"Versatz ausgeglichen", "+3 / -12 px"},
    };
    for (std::size_t i = 0; i < de.size(); ++i) {
        EXPECT_EQ(de[i].title, de_shown[i].first);
        EXPECT_EQ(de[i].value, de_shown[i].second);
    }
    // 68.5 % rounds to the even 68 in the text; the lamp compares the unrounded share.
    EXPECT_EQ(de[0].note, "möglich wären 0,57″ (kleiner = besser) — davon erreicht: 68 %");
    EXPECT_EQ(de[0].lamp, Lamp::Mid);
    // 0.625 becomes 62 % because rounding goes to the even neighbour; it is at least 0.45, so the
    // lamp is Ok.
    EXPECT_EQ(de[2].note, "Tonwertumfang 62 %");
    EXPECT_EQ(de[2].lamp, Lamp::Ok);
    EXPECT_EQ(de[3].note, "spät = sauber");
    // Bin 171 is at least 160, the lowest bin that still gets Ok in the threshold test.
    EXPECT_EQ(de[3].lamp, Lamp::Ok);
    EXPECT_EQ(de[4].note, "auf 640 × 480 zurückgerechnet (Dateigröße)");
    // Local sharpness, size, background and shift carry no lamp at all.
    for (std::size_t i : {1u, 4u, 5u, 6u}) {
        EXPECT_FALSE(de[i].lamp.has_value()) << i;
    }
    EXPECT_EQ(de[6].tip, t("detail.shift_tip"));

    set_language("en");
    const std::vector<DetailEntry> en = extras_for(m);
    ASSERT_EQ(en.size(), 7u);
    // English uses a decimal point where German uses a comma.
    EXPECT_EQ(en[0].value, "0.83″");
    EXPECT_EQ(en[0].note, "0.57″ would be possible (smaller is better) — reached: 68 %");
    EXPECT_EQ(en[2].title, "Contrast");
    EXPECT_EQ(en[2].note, "tonal range 62 %");
    EXPECT_EQ(en[3].value, "from bin 171");
    EXPECT_EQ(en[4].value, "1280 × 960 px");
    EXPECT_EQ(en[6].value, "+3 / -12 px");
}

// With no optics, no drizzle and no shift, only local sharpness, contrast, noise plateau and size
// remain, in that order.
TEST_F(Presentation, ExtrasFor_BareRecordHasOnlyTheFourAlwaysPresentEntries) {
    set_language("en");
    Metrics m;
    m.raw_width = m.native_width = 400;
    m.raw_height = m.native_height = 300;
    m.effective_arcsec = 0.0; // present but 0: no resolution entry
    m.background_noise = 0.00005;
    const std::vector<DetailEntry> entries = extras_for(m);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].title, "Local sharpness");
    // An unset plateau bin reads as not detected and gets no lamp, the same as bin 0 in the
    // threshold test.
    EXPECT_EQ(entries[2].value, "not detected");
    EXPECT_EQ(entries[2].note, "late = clean");
    EXPECT_FALSE(entries[2].lamp.has_value());
    // Raw and native sizes are equal, so the note says native resolution instead of a scaled-back
    // size.
    EXPECT_EQ(entries[3].note, "native resolution");
}

// A resolution without its limit still comes first, is shown with two decimals, and gets no lamp,
// only the request to enter an aperture.
TEST_F(Presentation, ExtrasFor_ResolutionWithoutApertureAsksForIt) {
    set_language("de");
    Metrics m;
    m.effective_arcsec = 1.5;
    const DetailEntry entry = extras_for(m).front();
    EXPECT_EQ(entry.value, "1,50″");
    EXPECT_EQ(entry.note, "Öffnung eintragen für die Einordnung");
    EXPECT_FALSE(entry.lamp.has_value());
}

// The rows pin each boundary: resolution is Ok from 70 %, Mid below, Low at 40 and Bad below 40;
// contrast is Ok from 0.45, Mid from 0.25 and Low below; the plateau is Ok from bin 160, Mid from
// 130 and Low below with the early note, while bin 0 has no lamp and keeps the late note.
TEST_F(Presentation, ExtrasFor_LampThresholds) {
    struct Case {
        double percent;
        double tonal_range;
        int bin;
        Lamp resolution;
        Lamp contrast;
        std::optional<Lamp> plateau;
        const char* plateau_note;
    };
    const Case cases[] = {
        {84.9, 0.45, 160, Lamp::Ok, Lamp::Ok, Lamp::Ok, "detail.plateau_late"},
        {70.0, 0.4499, 159, Lamp::Ok, Lamp::Mid, Lamp::Mid, "detail.plateau_late"},
        {69.99, 0.25, 130, Lamp::Mid, Lamp::Mid, Lamp::Mid, "detail.plateau_late"},
        {55.0, 0.2499, 129, Lamp::Mid, Lamp::Low, Lamp::Low, "detail.plateau_early"},
        {40.0, 0.0, 1, Lamp::Low, Lamp::Low, Lamp::Low, "detail.plateau_early"},
        {39.99, 0.0, 0, Lamp::Bad, Lamp::Low, std::nullopt, "detail.plateau_late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        Metrics m;
        // A positive resolution with a limit adds a lampable resolution entry in front of the four
        // fixed ones, which makes five.
        m.effective_arcsec = 1.0;
        m.dawes_arcsec = 0.6;
        m.optimum_percent = c.percent;
        m.tonal_range = c.tonal_range;
        m.noise_plateau_bin = c.bin;
        const std::vector<DetailEntry> entries = extras_for(m);
        ASSERT_EQ(entries.size(), 5u);
        EXPECT_EQ(entries[0].lamp, c.resolution);
        EXPECT_EQ(entries[2].lamp, c.contrast);
        EXPECT_EQ(entries[3].lamp, c.plateau);
        EXPECT_EQ(entries[3].note, t(c.plateau_note));
    }
}

// The digits count caps the decimals, but never beyond six significant digits: 12345.678 with 2
// decimals becomes 12345.7 and 123456.7 becomes 123457; very large values switch to exponent form,
// and a missing value shows a dash.
TEST_F(Presentation, As3Text_ShowsAtMostSixSignificantDigits) {
    const struct {
        std::optional<double> value;
        int digits;
        const char* de;
        const char* en;
    } cases[] = {
        {0.532, 2, "0,53", "0.53"},           {55.25, 1, "55,2", "55.2"},
        {99999.9, 1, "99999,9", "99999.9"},   {123456.7, 1, "123457", "123457"},
        {12345.678, 2, "12345,7", "12345.7"}, {1e300, 1, "1e+300", "1e+300"},
        {-1.5e7, 1, "-1,5e+07", "-1.5e+07"},  {std::nullopt, 1, "—", "—"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        set_language("de");
        EXPECT_EQ(as3_text(c.value, c.digits), QString::fromUtf8(c.de));
        set_language("en");
        EXPECT_EQ(as3_text(c.value, c.digits), QString::fromUtf8(c.en));
    }
}

// The drizzle part appears only when the factor is not 1 and uses the language's decimal sign; 4
// channels still count as RGB, and 1 channel counts as mono.
TEST_F(Presentation, SubtitleFor_DrizzleNoteBitDepthAndKind) {
    struct Case {
        double drizzle;
        int bits;
        int channels;
        const char* de;
        const char* en;
    };
    const Case cases[] = {
        {1.0, 16, 3, "16 bit · RGB", "16 bit · RGB"},
        {1.0, 8, 1, "8 bit · mono", "8 bit · mono"},
        {1.0, 32, 4, "32 bit · RGB", "32 bit · RGB"},
        {2.0, 16, 1, "Drizzle 2× zurückgerechnet · 16 bit · mono", "drizzle 2× scaled back · 16 bit · mono"},
        {1.5, 16, 3, "Drizzle 1,5× zurückgerechnet · 16 bit · RGB",
         "drizzle 1.5× scaled back · 16 bit · RGB"},
    };
    for (const Case& c : cases) {
        Metrics m;
        m.drizzle_factor = c.drizzle;
        m.bit_depth = c.bits;
        m.channels = c.channels;
        set_language("de");
        EXPECT_EQ(subtitle_for(m), QString::fromUtf8(c.de));
        set_language("en");
        EXPECT_EQ(subtitle_for(m), QString::fromUtf8(c.en));
    }
}

// detail_reference is the largest detail energy (8.0 here) and relative_detail divides by it (4 /
// 8 = 0.5, or 0 for a zero reference); best_values takes the highest MTF50, the highest relative
// sharpness (-0.5 beats -1.5) and the lowest positive noise floor (0.003, because 0 is skipped).
TEST_F(Presentation, DetailReferenceAndBestValues) {
    EXPECT_EQ(detail_reference({}), 0.0);
    EXPECT_FALSE(best_values({}).has_value());

    std::vector<Metrics> run(3);
    run[0].detail_energy = 2.0;
    run[0].mtf50 = 0.21;
    run[0].noise_floor = 0.0; // not measured: never the best
    run[1].detail_energy = 8.0;
    run[1].mtf50 = 0.25;
    run[1].noise_floor = 0.004;
    run[1].sharpness_db = -1.5;
    run[2].detail_energy = 4.0;
    run[2].mtf50 = 0.19;
    run[2].noise_floor = 0.003;
    run[2].sharpness_db = -0.5;
    EXPECT_EQ(detail_reference(run), 8.0);
    EXPECT_EQ(relative_detail(run[2], 8.0), 0.5);
    EXPECT_EQ(relative_detail(run[2], 0.0), 0.0);
    EXPECT_EQ(best_values(run), (BestValues{0.25, -0.5, 0.003}));

    // Without any relative sharpness or positive noise floor the best values are 0.
    std::vector<Metrics> bare(1);
    bare[0].mtf50 = 0.3;
    // No record has a relative sharpness or a positive floor, so both of those fall back to 0.
    EXPECT_EQ(best_values(bare), (BestValues{0.3, 0.0, 0.0}));
}

// The grade is high from 85, mid from 65 and low below; 84.9 is printed as 85 but still graded
// mid, and 64.5 prints as 64; with a percentage present, both forms give the same sentence.
TEST_F(Presentation, AbsoluteNote_GradesTheShareOfTheLimitAt85And65) {
    set_language("en");
    struct Case {
        double percent;
        const char* percent_text;
        const char* grade;
    };
    // The percentage is rounded with ties to even; the grade compares the unrounded share.
    const Case cases[] = {
        {85.0, "85", "winner.grade_high"}, {84.9, "85", "winner.grade_mid"},
        {65.0, "65", "winner.grade_mid"},  {64.5, "64", "winner.grade_low"},
        {12.5, "12", "winner.grade_low"},  {100.0, "100", "winner.grade_high"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        Metrics m;
        // Printed with two decimals, as 0.43″.
        m.effective_arcsec = 0.4251;
        m.optimum_percent = c.percent;
        const QString expected =
            QStringLiteral("Resolves 0.43″, which is %1 % of your aperture's theoretical "
                           "limit — %2.")
                .arg(c.percent_text, t(c.grade));
        EXPECT_EQ(absolute_note(m, true), expected);
        EXPECT_EQ(absolute_note(m, false), expected);
    }
}

// A missing aperture, a zero resolution and a run judged only relatively all leave no grade; only
// the standalone form (true) says why, and the other form returns an empty string.
TEST_F(Presentation, AbsoluteNote_WithoutAJudgementOnlyTheStandaloneFormSaysWhy) {
    Metrics missing;
    missing.effective_arcsec = 0.8; // no aperture: no percentage
    Metrics zero;
    zero.effective_arcsec = 0.0;
    zero.optimum_percent = 90.0;
    Metrics planet;
    planet.sharpness_is_relative = true;
    planet.sharpness_db = -1.0;
    planet.effective_arcsec = 0.5;
    planet.optimum_percent = 90.0;
    for (const Metrics* m : {&missing, &zero}) {
        EXPECT_EQ(absolute_note(*m, true), t("winner.optics_missing"));
        EXPECT_EQ(absolute_note(*m, false), QString());
    }
    EXPECT_EQ(absolute_note(planet, true), t("winner.relative_only"));
    EXPECT_EQ(absolute_note(planet, false), QString());
}

// Two or three images by name, MTF50 and noise floor.
std::vector<Metrics> chart_run(std::initializer_list<std::tuple<const char*, double, double>> images) {
    std::vector<Metrics> run;
    for (const auto& [name, mtf50, noise] : images) {
        Metrics m;
        m.name = QString::fromUtf8(name);
        m.mtf50 = mtf50;
        m.noise_floor = noise;
        run.push_back(m);
    }
    return run;
}

TEST_F(Presentation, ChartConclusion_SpreadDecidesTheSentence) {
    set_language("en");
    struct Case {
        const char* what;
        std::vector<Metrics> run;
        QString expected;
    };
    const Case cases[] = {
        {"3 % apart, equal noise", chart_run({{"a.tif", 0.097, 0.010}, {"b.tif", 0.100, 0.012}}),
         t("chart.same")},
        {"3 % apart, one noise floor above 1.3 times the other",
         chart_run({{"a.tif", 0.100, 0.0131}, {"b.v2.tif", 0.097, 0.010}}),
         t("chart.same_noise", {{"name", "b.v2"}})},
        {"exactly 1.3 times is not yet apart", chart_run({{"a.tif", 0.100, 0.013}, {"b.tif", 0.097, 0.010}}),
         t("chart.same")},
        {"10 % apart", chart_run({{"a.tif", 0.090, 0.01}, {"best.tif", 0.100, 0.01}}),
         t("chart.slight", {{"name", "best"}, {"percent", "10"}})},
        {"20 % apart, worst in the middle",
         chart_run({{"top.tif", 0.25, 0.01}, {"low.tif", 0.20, 0.01}, {"mid.tif", 0.22, 0.01}}),
         t("chart.clear", {{"name", "top"}, {"percent", "20"}})},
        {"12.5 % rounds to the even 12", chart_run({{"a.tif", 0.5, 0.01}, {"b.tif", 0.4375, 0.01}}),
         t("chart.slight", {{"name", "a"}, {"percent", "12"}})},
        {"a name holding markup stays text", chart_run({{"<b>x.tif", 0.2, 0.01}, {"y.tif", 0.1, 0.01}}),
         t("chart.clear", {{"name", "&lt;b&gt;x"}, {"percent", "50"}})},
        {"one image", chart_run({{"a.tif", 0.2, 0.01}}), QString()},
        {"nothing sharp", chart_run({{"a.tif", 0.0, 0.01}, {"b.tif", 0.0, 0.02}}), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chart_conclusion(c.run), c.expected);
    }
}

TEST_F(Presentation, ChartConclusion_RelativeRunComparesPowerRatios) {
    set_language("en");
    // -1 dB against 0 dB: a power ratio of 0.794, a spread of 21 %.
    std::vector<Metrics> run = chart_run({{"a.tif", 0.0, 0.01}, {"b.tif", 0.0, 0.01}});
    for (Metrics& m : run) {
        m.sharpness_is_relative = true;
    }
    run[0].sharpness_db = -1.0;
    run[1].sharpness_db = 0.0;
    // The higher dB value wins, so b is named.
    EXPECT_EQ(chart_conclusion(run), t("chart.clear", {{"name", "b"}, {"percent", "21"}}));
    // A record without a value makes the run count as absolute again: MTF50 of 0 says nothing.
    run[1].sharpness_db.reset();
    // With one value missing, the comparison goes back to MTF50, which is 0 for both, so no
    // sentence is made.
    EXPECT_EQ(chart_conclusion(run), QString());
}

// ---- the composed run ---------------------------------------------------------------------------

// Two clean versions, the second sharper and richer in detail, as a finished run hands them over.
RunOutcome two_versions() {
    RunOutcome outcome;
    outcome.status = RunOutcome::Status::Finished;
    for (const auto& [name, mtf50, energy, noise] :
         {std::tuple{"a.tif", 0.2, 2.0, 0.004}, std::tuple{"b.tif", 0.25, 4.0, 0.002}}) {
        Metrics m;
        m.name = QString::fromLatin1(name);
        // The path is only the fixed folder plus the name.
        m.path = "/data/" + m.name;
        m.mtf50 = mtf50;
        m.detail_energy = energy;
        m.noise_floor = noise;
        m.snr = 40.0;
        outcome.result.metrics.push_back(m);
    }
    outcome.result.ranking.winner_reason = QStringLiteral("die feinste Auflösung");
    outcome.result.shared_rect = Rect{10, 20, 128};
    outcome.warnings = {QStringLiteral("size warning")};
    return outcome;
}

TEST_F(Presentation, Present_ComposesTheRunOnceAndLeavesTheRecordsAsTheyWere) {
    set_language("en");
    RunSettings measured;
    measured.target = Target::Moon;
    measured.optics = {2.9, 1400.0, std::nullopt};
    const RunView run = present(two_versions(), measured);
    EXPECT_EQ(run.target, Target::Moon);
    EXPECT_EQ(run.optics, measured.optics);
    ASSERT_EQ(run.metrics.size(), 2U);
    EXPECT_EQ(run.metrics[1].name, "b.tif");
    // Composing applies no optics: the records keep what the run gave them.
    EXPECT_FALSE(run.metrics[0].sampling_arcsec.has_value());
    EXPECT_EQ(run.winner_reason, "die feinste Auflösung");
    EXPECT_EQ(run.shared_rect, (Rect{10, 20, 128}));
    EXPECT_EQ(run.warnings, QStringList{"size warning"});
    EXPECT_EQ(run.detail_reference, 4.0);
    EXPECT_EQ(run.bests, (BestValues{0.25, 0.0, 0.002}));
    EXPECT_FALSE(run.relative);
    EXPECT_EQ(run.conclusion, t("chart.clear", {{"name", "b"}, {"percent", "20"}}));
}

// with_optics puts its new quality note where the old one stood in the warnings, or in front if
// there was none, removes an old note that no longer applies, and does not add a note the warnings
// already hold.
TEST_F(Presentation, WithOptics_ComputesTheOpticsAndPutsTheNewNoteInPlaceOfTheOld) {
    set_language("en");
    const QString weak = t("quality.all_weak");
    // An aperture far beyond what the images reach makes every one of them weak; at 150 mm they reach
    // 72 and 90 % of it.
    const Optics far{2.9, 1400.0, 100000.0};
    const Optics near{2.9, 1400.0, 150.0};
    struct Case {
        const char* what;
        QStringList warnings;
        QString note;
        Optics optics;
        QStringList expected;
    };
    const Case cases[] = {
        {"a new note goes in front", {"size"}, {}, far, {weak, "size"}},
        {"the new note takes the old one's place", {"old", "size"}, "old", far, {weak, "size"}},
        {"a note that no longer applies goes", {"size", "old"}, "old", near, {"size"}},
        {"a note among the run's warnings is not repeated", {"size", weak}, {}, far, {"size", weak}},
        {"without a note nothing changes", {"size"}, {}, near, {"size"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built with default settings, then the warnings and the old note are overwritten to set
        // up each case.
        RunView run = present(two_versions(), {});
        run.warnings = c.warnings;
        run.quality_note = c.note;
        // with_optics takes the view by value, so it is moved in and the result assigned back.
        run = with_optics(std::move(run), c.optics);
        EXPECT_EQ(run.warnings, c.expected);
        EXPECT_EQ(run.quality_note, c.optics == far ? weak : QString());
        EXPECT_EQ(run.optics, c.optics);
        ASSERT_TRUE(run.metrics[1].optimum_percent.has_value());
        // The second record reaches 90 % of the limit at 150 mm, which gets Ok.
        EXPECT_EQ(run.metrics[1].quality_lamp, c.optics == far ? Lamp::Bad : Lamp::Ok);
    }
    // Optics taken away again leave no optics value behind.
    const RunView bare = with_optics(with_optics(present(two_versions(), {}), far), {});
    EXPECT_FALSE(bare.metrics[0].sampling_arcsec || bare.metrics[0].effective_arcsec ||
                 bare.metrics[0].dawes_arcsec || bare.metrics[0].optimum_percent);
}

} // namespace
} // namespace keenstack
