// SPDX-License-Identifier: MIT
#include "analysis/scoring.h"

#include <vector>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "lamp_print.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

using detail::ReasonFacts;
using detail::VerdictFacts;

// Texts are compared in German unless a test switches; every test leaves the process in German.
class Scoring : public testing::Test {
protected:
    void SetUp() override { set_language(QStringLiteral("de")); }
    void TearDown() override { set_language(QStringLiteral("de")); }
};

// Fills only the five measured quantities that the scoring weighs; every other field of Metrics
// keeps its default, so score, rank, lamp and verdict start unset.
Metrics measured(double mtf50, double detail_energy, double snr, double contrast, double noise_floor) {
    Metrics m;
    m.mtf50 = mtf50;
    m.detail_energy = detail_energy;
    m.snr = snr;
    m.contrast = contrast;
    m.noise_floor = noise_floor;
    return m;
}

// Images that differ in MTF50 only. Every other share is 1, so the raw sum is
// 0.4 · r_sharp + 0.4 and the points are 50 · r_sharp + 50.
std::vector<Metrics> differing_in_sharpness(const std::vector<double>& mtf50) {
    // Detail 1e-3, SNR 30, contrast 0.1 and noise floor 0.002 are the same for every image, so the
    // detail, SNR, contrast and noise shares are all 1 and only MTF50 changes the points.
    std::vector<Metrics> run;
    for (double value : mtf50) {
        run.push_back(measured(value, 1.0e-3, 30.0, 0.1, 0.002));
    }
    return run;
}

// Three versions A, B, C of one recording: A is sharpest with most detail, C quietest.
std::vector<Metrics> worked_example() {
    return {measured(0.20, 1.0e-3, 30.0, 0.10, 0.0020), measured(0.18, 0.9e-3, 28.0, 0.11, 0.0025),
            measured(0.15, 0.95e-3, 31.0, 0.09, 0.0018)};
}

// ---- the worked example -----------------------------------------------------------------------

TEST_F(Scoring, ScoreAll_WorkedExampleRanksAThenCThenB) {
    // Raw sums with weights 0.4, 0.25, 0.2, 0.1 and −0.15: A 0.4 + 0.25 + 0.1755 + 0.0909 − 0.12 =
    // 0.7964, B 0.6615, C 0.7113; points are 100 · raw / top raw, so B gets 83.06 → 83.1 and C
    // gets 89.32 → 89.3.
    std::vector<Metrics> run = worked_example();
    const Ranking ranking = score_all(run);

    EXPECT_EQ(ranking.winner_index, 0);
    // A has both the top sharpness share and the top detail share, which picks this reason text.
    EXPECT_EQ(ranking.winner_reason, QStringLiteral("die feinste Auflösung und die meiste echte Struktur"));
    EXPECT_EQ(run[0].score, 100.0);
    EXPECT_EQ(run[1].score, 83.1);
    EXPECT_EQ(run[2].score, 89.3);
    // Ranks follow the points, not the run order, so C at 89.3 comes before B at 83.1.
    EXPECT_EQ(run[0].rank, 1);
    EXPECT_EQ(run[1].rank, 3);
    EXPECT_EQ(run[2].rank, 2);
    for (const Metrics& m : run) {
        EXPECT_EQ(m.lamp, Lamp::Ok);
        EXPECT_TRUE(m.score_valid);
    }
    EXPECT_TRUE(run[0].is_winner);
    EXPECT_FALSE(run[1].is_winner);
    EXPECT_FALSE(run[2].is_winner);

    // The winner sentence is added only to the long text of the winning image; the short verdict
    // stays the plain ideal text.
    EXPECT_EQ(run[0].verdict, t("verdict.ideal"));
    EXPECT_EQ(run[0].verdict_long, t("verdict.ideal_long") + t("verdict.ideal_winner"));
    EXPECT_TRUE(run[0].verdict_long.endsWith(
        QStringLiteral("mitverstärkt wurde. Von allen geladenen Versionen die beste.")));
    // Most expected texts are looked up through t(), so they follow the translation table; the
    // literal strings also pin the German wording itself.
    EXPECT_EQ(run[1].verdict, t("verdict.middle"));
    EXPECT_EQ(run[1].verdict_long, t("verdict.middle_long"));
    // C's sharpness share is 0.75, which falls in the soft band: 0.72 still counts as soft, and
    // only 0.71 counts as very soft.
    EXPECT_EQ(run[2].verdict, QStringLiteral("Weich in den Details, vermutlich Seeing."));
    EXPECT_EQ(run[2].verdict_long, t("verdict.soft_long"));
}

TEST_F(Scoring, ScoreAll_WorkedExampleInEnglishGivesEnglishTexts) {
    // The fixture's TearDown switches back to German, so this change does not reach the other
    // tests.
    set_language(QStringLiteral("en"));
    std::vector<Metrics> run = worked_example();
    const Ranking ranking = score_all(run);

    EXPECT_EQ(ranking.winner_reason, QStringLiteral("the finest resolution and the most real structure"));
    EXPECT_EQ(run[0].verdict, QStringLiteral("Sharp and clean — a very good image."));
    EXPECT_TRUE(
        run[0].verdict_long.endsWith(QStringLiteral("along with it. The best of all loaded versions.")));
    EXPECT_EQ(run[1].verdict, QStringLiteral("Mid-field — usable, but not the best version."));
}

// Pairs a normaliser under test with its input and the expected shares; each share must match
// within 1e-6.
struct NormaliseCase {
    const char* name;
    // Points at one of the detail:: normalisers, so a single parameterised test covers all of
    // them.
    std::vector<double> (*normalise)(const std::vector<double>&);
    std::vector<double> values;
    std::vector<double> expected;
};

// Makes GoogleTest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const NormaliseCase& c, std::ostream* out) {
    *out << c.name;
}

class Normalise : public testing::TestWithParam<NormaliseCase> {};

TEST_P(Normalise, GivesSharesOfTheRun) {
    const NormaliseCase& c = GetParam();
    // Each normaliser maps a whole run at once, because a share is always measured against the
    // other values of the same run.
    const std::vector<double> shares = c.normalise(c.values);
    ASSERT_EQ(shares.size(), c.expected.size());
    for (std::size_t i = 0; i < shares.size(); ++i) {
        EXPECT_NEAR(shares[i], c.expected[i], 1e-6) << "image " << i;
    }
}

// Higher-better shares are value / run maximum; the noise shares are also value / maximum, so the
// loudest floor gets 1 and the negative noise weight turns a larger share into fewer points.
// Negative values clamp to 0, a run with no positive top gives all zeros, and an empty run gives
// an empty result.
INSTANTIATE_TEST_SUITE_P(
    Scoring, Normalise,
    testing::Values(
        // The shares of the worked example.
        NormaliseCase{"example_sharp", detail::_relative_higher_better, {0.20, 0.18, 0.15}, {1.0, 0.9, 0.75}},
        NormaliseCase{
            "example_detail", detail::_relative_higher_better, {1.0e-3, 0.9e-3, 0.95e-3}, {1.0, 0.9, 0.95}},
        NormaliseCase{"example_snr", detail::_relative_db, {30.0, 28.0, 31.0}, {0.877419, 0.632258, 1.0}},
        NormaliseCase{"example_contrast",
                      detail::_relative_higher_better,
                      {0.10, 0.11, 0.09},
                      {0.909091, 1.0, 0.818182}},
        NormaliseCase{
            "example_noise", detail::_relative_lower_better, {0.0020, 0.0025, 0.0018}, {0.8, 1.0, 0.72}},
        // Guards and clamps.
        NormaliseCase{"higher_clamps_negative", detail::_relative_higher_better, {-1.0, 2.0}, {0.0, 1.0}},
        NormaliseCase{"higher_no_positive_top", detail::_relative_higher_better, {-1.0, 0.0}, {0.0, 0.0}},
        NormaliseCase{"lower_all_zero", detail::_relative_lower_better, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
        NormaliseCase{"higher_empty", detail::_relative_higher_better, {}, {}},
        // Decibels weigh as power ratios: 10 dB apart is a factor 10.
        NormaliseCase{"from_db_ten_apart", detail::_relative_from_db, {0.0, 10.0}, {0.1, 1.0}},
        NormaliseCase{"from_db_negative", detail::_relative_from_db, {-20.0, -10.0}, {0.1, 1.0}},
        NormaliseCase{"snr_all_equal", detail::_relative_db, {24.0, 24.0, 24.0}, {1.0, 1.0, 1.0}},
        NormaliseCase{"snr_spread_below_limit", detail::_relative_db, {24.0, 24.0 + 5e-10}, {1.0, 1.0}},
        NormaliseCase{"snr_all_negative_equal", detail::_relative_db, {-3.0, -3.0}, {0.0, 0.0}},
        NormaliseCase{"snr_best_zero", detail::_relative_db, {-5.0, 0.0}, {0.0, 0.0}},
        NormaliseCase{"snr_negative_clamped", detail::_relative_db, {-6.0, 3.0}, {0.0, 1.0}},
        NormaliseCase{"snr_empty", detail::_relative_db, {}, {}}),
    [](const testing::TestParamInfo<NormaliseCase>& info) { return std::string(info.param.name); });

// ---- points, ranks and lamps ------------------------------------------------------------------

struct RankCase {
    // Used both as the test's display name and through PrintTo.
    const char* name;
    // MTF50 per image; all other measurements stay equal through differing_in_sharpness.
    std::vector<double> mtf50;
    std::vector<double> scores;
    std::vector<int> ranks;
    std::vector<Lamp> lamps;
    // Index of the expected winner; is_winner must be true for this image and for no other.
    int winner;
};

void PrintTo(const RankCase& c, std::ostream* out) {
    *out << c.name;
}

class Ranks : public testing::TestWithParam<RankCase> {};

// Points are 50 · r_sharp + 50, e.g. MTF50 0.2 against a top of 0.25 gives r_sharp 0.8 and 90
// points.
TEST_P(Ranks, FollowRoundedPoints) {
    const RankCase& c = GetParam();
    std::vector<Metrics> run = differing_in_sharpness(c.mtf50);
    // score_all writes score, rank, lamp and is_winner into the Metrics of the run it is given.
    const Ranking ranking = score_all(run);
    EXPECT_EQ(ranking.winner_index, c.winner);
    for (std::size_t i = 0; i < run.size(); ++i) {
        EXPECT_EQ(run[i].score, c.scores[i]) << "image " << i;
        EXPECT_EQ(run[i].rank, c.ranks[i]) << "image " << i;
        EXPECT_EQ(run[i].lamp, c.lamps[i]) << "image " << i;
        EXPECT_EQ(run[i].is_winner, static_cast<int>(i) == c.winner) << "image " << i;
    }
}

// Equal rounded points share a rank and the next rank is skipped, as in 1, 2, 2, 4. The winner is
// picked by unrounded points, and an exact tie goes to the earlier image.
INSTANTIATE_TEST_SUITE_P(
    Scoring, Ranks,
    testing::Values(
        RankCase{"shared_second_place_skips_fourth",
                 {0.25, 0.2, 0.2, 0.15},
                 {100.0, 90.0, 90.0, 80.0},
                 {1, 2, 2, 4},
                 {Lamp::Ok, Lamp::Ok, Lamp::Ok, Lamp::Ok},
                 0},
        RankCase{"ties_out_of_run_order",
                 {0.2, 0.25, 0.15, 0.2},
                 {90.0, 100.0, 80.0, 90.0},
                 {2, 1, 4, 2},
                 {Lamp::Ok, Lamp::Ok, Lamp::Ok, Lamp::Ok},
                 1},
        RankCase{"shared_first_place",
                 {0.25, 0.25, 0.2},
                 {100.0, 100.0, 90.0},
                 {1, 1, 3},
                 {Lamp::Ok, Lamp::Ok, Lamp::Ok},
                 0},
        // 99.96 points round to 100.0 and share rank 1; the larger unrounded points still win.
        RankCase{
            "winner_by_unrounded_points", {0.2498, 0.25}, {100.0, 100.0}, {1, 1}, {Lamp::Ok, Lamp::Ok}, 1},
        // 79.96 points are stored as 80.0 and lit like 80; 79.92 points are 79.9.
        RankCase{"lamp_from_rounded_points",
                 {0.25, 0.1498, 0.1496},
                 {100.0, 80.0, 79.9},
                 {1, 2, 3},
                 {Lamp::Ok, Lamp::Ok, Lamp::Mid},
                 0}),
    [](const testing::TestParamInfo<RankCase>& info) { return std::string(info.param.name); });

TEST(LampFor, TakesFirstThresholdReached) {
    // Lamp bands are at least 80 for Ok, at least 60 for Mid, at least 40 for Low and anything
    // lower for Bad, including negative points.
    const std::vector<std::pair<double, Lamp>> cases{{100.0, Lamp::Ok}, {80.0, Lamp::Ok},  {79.9, Lamp::Mid},
                                                     {60.0, Lamp::Mid}, {59.9, Lamp::Low}, {40.0, Lamp::Low},
                                                     {39.9, Lamp::Bad}, {0.0, Lamp::Bad},  {-0.1, Lamp::Bad}};
    for (const auto& [score, lamp] : cases) {
        EXPECT_EQ(lamp_for(score), lamp) << score;
    }
}

TEST(RoundToTenth, RoundsTheStoredBinaryValueTiesToEven) {
    // Decimal literals such as 83.05 are stored slightly below or above the written value, so the
    // rounding acts on that binary value and not on the decimal digits.
    const std::vector<std::pair<double, double>> cases{{87.25, 87.2}, // an exact tie goes to the even digit
                                                       {87.75, 87.8},  {83.05, 83.0}, // stored as 83.0499999…
                                                       {80.45, 80.5}, // stored as 80.4500000…3
                                                       {72.35, 72.3}, // stored as 72.3499999…
                                                       {0.15, 0.1},   // stored as 0.1499999…
                                                       {99.96, 100.0}, {100.0, 100.0}, {0.0, 0.0}};
    for (const auto& [points, expected] : cases) {
        EXPECT_EQ(detail::round_to_tenth(points), expected) << points;
    }
}

// ---- whole runs -------------------------------------------------------------------------------

TEST_F(Scoring, ScoreAll_TwoIdenticalImagesShareFirstPlaceAndFirstWins) {
    // Two identical images tie on both rounded and unrounded points.
    std::vector<Metrics> run{measured(0.2, 1.0e-3, 30.0, 0.1, 0.002),
                             measured(0.2, 1.0e-3, 30.0, 0.1, 0.002)};
    const Ranking ranking = score_all(run);

    // The earlier of two exactly equal images is the winner.
    EXPECT_EQ(ranking, (Ranking{0, t("reason.sharp_quiet")}));
    EXPECT_EQ(run[0].score, 100.0);
    EXPECT_EQ(run[1].score, 100.0);
    EXPECT_EQ(run[0].rank, 1);
    EXPECT_EQ(run[1].rank, 1);
    EXPECT_TRUE(run[0].is_winner);
    EXPECT_FALSE(run[1].is_winner);
    EXPECT_EQ(run[0].verdict_long, t("verdict.ideal_long") + t("verdict.ideal_winner"));
    // The second image shares rank 1 but is not the winner, so its long text gets no winner
    // sentence.
    EXPECT_EQ(run[1].verdict_long, t("verdict.ideal_long"));
}

TEST_F(Scoring, ScoreAll_EmptyRunHasNoWinner) {
    std::vector<Metrics> run;
    // An empty run has no winner index and a null reason.
    EXPECT_EQ(score_all(run), (Ranking{-1, QString()}));
}

TEST_F(Scoring, ScoreAll_SingleImageIsNotScored) {
    // A single image has nothing to compare against, so it is not scored.
    std::vector<Metrics> run{measured(0.2, 1.0e-3, 30.0, 0.1, 0.002)};
    // Stale values are set first to show that score_all resets them instead of leaving them in
    // place.
    run[0].score = 42.0;
    run[0].rank = 3;

    // The lone image is still reported as index 0, but without a reason.
    EXPECT_EQ(score_all(run), (Ranking{0, QString()}));
    EXPECT_EQ(run[0].score, 0.0);
    EXPECT_EQ(run[0].rank, 0);
    EXPECT_FALSE(run[0].score_valid);
    EXPECT_EQ(run[0].lamp, Lamp::None);
    EXPECT_FALSE(run[0].is_winner);
    EXPECT_EQ(run[0].verdict, QStringLiteral("Einzelne Aufnahme — es gibt nichts zu vergleichen."));
    EXPECT_EQ(run[0].verdict_long, t("verdict.single_long"));
}

TEST_F(Scoring, ScoreAll_NoPositiveRawSumGivesEveryoneFiftyPoints) {
    // Nothing measurable but noise: every raw sum is −0.15.
    std::vector<Metrics> run{measured(0.0, 0.0, 0.0, 0.0, 0.002), measured(0.0, 0.0, 0.0, 0.0, 0.002),
                             measured(0.0, 0.0, 0.0, 0.0, 0.002)};
    const Ranking ranking = score_all(run);

    // Every raw sum is equal and not positive, so each image gets a flat 50 points and shares rank
    // 1; the first image wins the tie.
    EXPECT_EQ(ranking.winner_index, 0);
    for (const Metrics& m : run) {
        EXPECT_EQ(m.score, 50.0);
        EXPECT_EQ(m.rank, 1);
        EXPECT_EQ(m.lamp, Lamp::Low);
    }
    EXPECT_TRUE(run[0].is_winner);
    EXPECT_FALSE(run[1].is_winner);
}

TEST_F(Scoring, ScoreAll_NegativeRawSumGetsZeroPoints) {
    // The second image has nothing but the run's highest noise floor.
    std::vector<Metrics> run{measured(0.2, 1.0e-3, 30.0, 0.1, 0.002), measured(0.0, 0.0, 0.0, 0.0, 0.004)};
    // The first raw sum is 0.8; the second is −0.15 · 1 = −0.15, so its points would be negative
    // and are held at 0.
    score_all(run);
    // Zero points fall below every lamp band, so the lamp is Bad.
    EXPECT_EQ(run[1].score, 0.0);
    EXPECT_EQ(run[1].rank, 2);
    EXPECT_EQ(run[1].lamp, Lamp::Bad);
}

TEST_F(Scoring, ScoreAll_NoPositiveNoiseFloorNeitherPenalisesNorComparesNoise) {
    // Both noise floors are 0, so neither image has a positive floor to be compared with.
    std::vector<Metrics> run{measured(0.2, 1.0e-3, 30.0, 0.1, 0.0), measured(0.1, 1.0e-3, 30.0, 0.1, 0.0)};
    // The first raw sum is 0.4 + 0.25 + 0.2 + 0.1 = 0.95; the second has r_sharp 0.5, giving 0.75.
    const Ranking ranking = score_all(run);
    // r_noise is 0 for both, so the second image's raw sum is 0.75 of 0.95.
    EXPECT_EQ(run[1].score, 78.9);
    // Without a usable noise comparison the sharpest image still gets the ideal verdict, not a
    // noise-based one.
    EXPECT_EQ(run[0].verdict, t("verdict.ideal"));
    EXPECT_EQ(ranking.winner_reason, t("reason.sharp_quiet"));
}

TEST_F(Scoring, ScoreAll_NoiseRatioIsAgainstTheLowestPositiveFloor) {
    // A has no measurable noise floor; C's 0.002 is the reference, so B (0.0026) is 1.3 times as
    // noisy and C is the quiet reference itself. A's floor of 0 still makes it the quietest.
    std::vector<Metrics> run{measured(0.2, 1.0e-3, 30.0, 0.1, 0.0), measured(0.2, 1.0e-3, 30.0, 0.1, 0.0026),
                             measured(0.2, 1.0e-3, 30.0, 0.1, 0.002)};
    const Ranking ranking = score_all(run);

    EXPECT_EQ(ranking, (Ranking{0, t("reason.sharp_quiet")}));
    EXPECT_EQ(run[0].verdict, t("verdict.ideal"));
    EXPECT_EQ(run[1].verdict, t("verdict.near_best"));
    EXPECT_EQ(run[2].verdict, t("verdict.ideal"));
}

// Decides whether the second image is marked as carrying relative sharpness, and whether it has a
// dB value set.
struct SourceCase {
    const char* name;
    bool second_relative;
    bool second_has_db;
    int winner;
    double first_score;
    double second_score;
};

void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.name;
}

class SharpnessSource : public testing::TestWithParam<SourceCase> {};

TEST_P(SharpnessSource, IsDecibelsOnlyWhenEveryRecordIsRelative) {
    const SourceCase& c = GetParam();
    // By MTF50 the first image is twice as sharp; by relative sharpness the second leads by 3 dB.
    std::vector<Metrics> run = differing_in_sharpness({0.2, 0.1});
    // The first image is always relative at 0 dB, so the sharpness source depends only on the
    // second image.
    run[0].sharpness_is_relative = true;
    run[0].sharpness_db = 0.0;
    run[1].sharpness_is_relative = c.second_relative;
    // When this is false, sharpness_db keeps its default, which is enough to send the scoring back
    // to MTF50.
    if (c.second_has_db) {
        run[1].sharpness_db = 3.0;
    }
    // With MTF50 the shares are 1 and 0.5, giving 100 and 75 points; with dB the second image
    // leads.
    EXPECT_EQ(score_all(run).winner_index, c.winner);
    EXPECT_EQ(run[0].score, c.first_score);
    EXPECT_EQ(run[1].score, c.second_score);
}

// Sharpness is taken from the dB values only when every image in the run is relative and has a dB
// value. Otherwise MTF50 is used for the whole run.
INSTANTIATE_TEST_SUITE_P(Scoring, SharpnessSource,
                         testing::Values(
                             // 10^0.3 ≈ 1.995, so the first image's share is 0.501 and its points 75.06.
                             SourceCase{"all_relative", true, true, 1, 75.1, 100.0},
                             SourceCase{"one_without_db", true, false, 0, 100.0, 75.0},
                             SourceCase{"one_not_relative", false, true, 0, 100.0, 75.0}),
                         [](const testing::TestParamInfo<SourceCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- verdict and reason rules -----------------------------------------------------------------

struct VerdictCase {
    const char* name;
    // Built with designated initialisers, so every fact that is not named keeps its default.
    VerdictFacts facts;
    const char* key;
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

// Inherits the Scoring fixture so that t() gives German texts, while the parameters come from
// WithParamInterface.
class VerdictRules : public Scoring, public testing::WithParamInterface<VerdictCase> {};

TEST_P(VerdictRules, PickTheFirstRuleThatApplies) {
    const VerdictCase& c = GetParam();
    // Each verdict key has a short text and a long text found under the same key plus "_long".
    const detail::Verdict verdict = detail::_verdict(c.facts);
    const QString key = QString::fromLatin1(c.key);
    EXPECT_EQ(verdict.text, t(key));
    EXPECT_EQ(verdict.long_text, t(key + QStringLiteral("_long")));
}

// Rules are tried in order: oversharp, then sharp_noisy, then near_best, then ideal. A noise ratio
// of 1.2 together with an SNR gap of −1.5 does not yet move an image out of ideal. The soft and
// very-soft verdicts are chosen by sharpness alone, even at a noise ratio of 3.
INSTANTIATE_TEST_SUITE_P(
    Scoring, VerdictRules,
    testing::Values(
        VerdictCase{"oversharp_by_noise_ratio", {.sharp = 0.95, .noise_ratio = 2.6}, "verdict.oversharp"},
        VerdictCase{"oversharp_by_snr_gap", {.sharp = 1.0, .snr_gap = -8.1}, "verdict.oversharp"},
        VerdictCase{"sharp_noisy_by_noise_ratio", {.sharp = 0.88, .noise_ratio = 1.6}, "verdict.sharp_noisy"},
        VerdictCase{"sharp_noisy_when_top_sharp", {.sharp = 0.97, .snr_gap = -4.0}, "verdict.sharp_noisy"},
        VerdictCase{"near_best_by_noise_ratio", {.sharp = 0.95, .noise_ratio = 1.3}, "verdict.near_best"},
        VerdictCase{"near_best_by_snr_gap", {.sharp = 1.0, .snr_gap = -2.0}, "verdict.near_best"},
        VerdictCase{
            "ideal_at_ratio_limit", {.sharp = 0.95, .noise_ratio = 1.2, .snr_gap = -1.5}, "verdict.ideal"},
        VerdictCase{"very_soft_however_noisy", {.sharp = 0.71, .noise_ratio = 3.0}, "verdict.very_soft"},
        VerdictCase{"soft_however_noisy", {.sharp = 0.80, .noise_ratio = 3.0}, "verdict.soft"},
        VerdictCase{"soft_at_very_soft_limit", {.sharp = 0.72}, "verdict.soft"},
        VerdictCase{"solid", {.sharp = 0.88}, "verdict.solid"},
        VerdictCase{"balanced", {.sharp = 0.86, .detail = 0.9}, "verdict.balanced"},
        VerdictCase{"flat_when_not_quiet",
                    {.sharp = 0.86, .detail = 0.9, .contrast = 0.7, .noise_ratio = 1.3},
                    "verdict.flat"},
        VerdictCase{"middle", {.sharp = 0.86, .detail = 0.85, .contrast = 0.75}, "verdict.middle"}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

TEST_F(Scoring, Verdict_EarlyPlateauIsAppendedToOversharpOnly) {
    // Plateau bins 120 and 129 are appended, while 130 is not; a plateau of 0 also adds nothing.
    const std::vector<std::pair<int, bool>> cases{{120, true}, {129, true}, {130, false}, {0, false}};
    for (const auto& [plateau, appended] : cases) {
        const detail::Verdict verdict =
            detail::_verdict({.sharp = 0.96, .noise_ratio = 2.6, .plateau = plateau});
        const QString expected = t("verdict.oversharp_long") +
                                 (appended ? t("verdict.plateau_early", {{"bin", plateau}}) : QString());
        EXPECT_EQ(verdict.text, t("verdict.oversharp")) << plateau;
        EXPECT_EQ(verdict.long_text, expected) << plateau;
    }
    const detail::Verdict early = detail::_verdict({.sharp = 0.96, .noise_ratio = 2.6, .plateau = 120});
    EXPECT_TRUE(early.long_text.endsWith(QStringLiteral(
        "Frame-Prozentsatz — das Ergebnis wirkt am Ende meist detailreicher, obwohl die Messung der "
        "Schärfe leicht sinkt. Das Rauschplateau beginnt schon bei Bin 120 — sehr früh.")));
    // A plateau alone does not make a quiet image oversharpened.
    EXPECT_EQ(detail::_verdict({.sharp = 0.96, .plateau = 120}).long_text, t("verdict.ideal_long"));
}

TEST_F(Scoring, Verdict_WinnerSentenceOnlyForTheIdealWinner) {
    // A winner whose verdict is ideal gets the winner sentence added to its long text.
    EXPECT_EQ(detail::_verdict({.sharp = 1.0, .is_winner = true}).long_text,
              t("verdict.ideal_long") + t("verdict.ideal_winner"));
    // A noise ratio of 1.3 makes the verdict near_best, and then the winner flag adds nothing.
    EXPECT_EQ(detail::_verdict({.sharp = 1.0, .noise_ratio = 1.3, .is_winner = true}).long_text,
              t("verdict.near_best_long"));
}

struct ReasonCase {
    const char* name;
    ReasonFacts facts;
    const char* key;
};

void PrintTo(const ReasonCase& c, std::ostream* out) {
    *out << c.name;
}

// Shares the German fixture, as VerdictRules does.
class ReasonRules : public Scoring, public testing::WithParamInterface<ReasonCase> {};

TEST_P(ReasonRules, PickTheFirstRuleThatApplies) {
    const ReasonCase& c = GetParam();
    // _winner_reason returns the translated text itself, not a key.
    EXPECT_EQ(detail::_winner_reason(c.facts), t(QString::fromLatin1(c.key)));
}

INSTANTIATE_TEST_SUITE_P(
    Scoring, ReasonRules,
    testing::Values(
        ReasonCase{
            "sharp_quiet", {.best_sharp = true, .quietest = true, .most_detail = true}, "reason.sharp_quiet"},
        ReasonCase{
            "sharp_detail", {.best_sharp = true, .most_detail = true, .snr = 1.0}, "reason.sharp_detail"},
        ReasonCase{"sharp", {.best_sharp = true, .detail = 1.0, .snr = 1.0}, "reason.sharp"},
        ReasonCase{
            "quiet_before_detail", {.quietest = true, .most_detail = true, .detail = 0.95}, "reason.quiet"},
        ReasonCase{"quiet_needs_more_than_ninety",
                   {.quietest = true, .most_detail = true, .detail = 0.9},
                   "reason.detail"},
        ReasonCase{"ratio", {.quietest = true, .detail = 0.9, .snr = 0.95}, "reason.ratio"},
        ReasonCase{"balance_at_ninety", {.detail = 1.0, .snr = 0.9}, "reason.balance"}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

TEST_F(Scoring, WeightExplanation_StatesTheWeightsInWords) {
    // The text names the same five weights that the points are computed from; the negative noise
    // weight is written with a true minus sign.
    EXPECT_EQ(weight_explanation(),
              QStringLiteral("Detailschärfe 40 %, Detailenergie 25 %, SNR 20 %, Kontrast 10 %, "
                             "Rauschgrund −15 %. Normiert auf das beste Bild dieses Laufs."));
}

} // namespace
} // namespace keenstack
