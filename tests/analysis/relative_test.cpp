// SPDX-License-Identifier: MIT
#include "analysis/relative.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace keenstack {
namespace {

// 127 bins: `level` above `floor` on bins 0 … 99, the floor alone above. The band is then
// bins 64 … 124, whose smoothed floor-free sum is 36 · level (34 full bins plus the
// falling edge 4/5 + 3/5 + 2/5 + 1/5).
std::vector<double> step_spectrum(double level, double floor = 0.5, std::size_t length = 127) {
    // Every bin starts at the floor, then the first 100 are lifted by level. The length check lets
    // the same helper build the 19-bin record without writing past its end.
    std::vector<double> psd(length, floor);
    for (std::size_t i = 0; i < 100 && i < length; ++i) {
        psd[i] = level + floor;
    }
    return psd;
}

// A record as `analyze` leaves it, with curve and optics values that rest on MTF50.
Metrics measured(std::vector<double> psd) {
    // Fills every field that apply_relative_sharpness either clears once records are compared or
    // must leave alone. sharpness_db starts at 7.0 so a test can see that it was removed.
    Metrics record;
    record.psd = std::move(psd);
    record.mtf50 = 0.21;
    record.mtf_curve = {1.0, 0.8, 0.4};
    record.effective_arcsec = 0.35;
    record.optimum_percent = 80.0;
    record.optimum_raw = 85.0;
    record.sharpness_db = 7.0;
    return record;
}

// Checks the four MTF50-based values against the ones that measured sets.
void expect_untouched_optics(const Metrics& record) {
    EXPECT_EQ(record.mtf_curve, (std::vector<double>{1.0, 0.8, 0.4}));
    EXPECT_EQ(record.effective_arcsec, 0.35);
    EXPECT_EQ(record.optimum_percent, 80.0);
    EXPECT_EQ(record.optimum_raw, 85.0);
}

struct DbCase {
    const char* name;
    std::vector<double> energies;
    std::vector<double> expected;
};

class EnergyDb : public testing::TestWithParam<DbCase> {};

// Each energy is turned into dB against the median energy, limited to ±20, and then shifted so the
// median dB is zero. For {1, 3} the median energy is 2, giving −3.01 and +1.76; their median of
// −0.63 is subtracted, which gives ∓2.39.
TEST_P(EnergyDb, GivesCentredDecibels) {
    const auto values = detail::energy_db(GetParam().energies);
    ASSERT_TRUE(values.has_value());
    ASSERT_EQ(values->size(), GetParam().expected.size());
    for (std::size_t i = 0; i < values->size(); ++i) {
        EXPECT_NEAR((*values)[i], GetParam().expected[i], 0.005) << "record " << i;
    }
}

// For {−5, 1, 2, 3} the median energy is 1.5, so −5 takes the −20 limit and the others read −1.76,
// +1.25 and +3.01. Centring on their median of −0.26 gives the listed values and leaves the
// limited one above −20.
INSTANTIATE_TEST_SUITE_P(
    Energies, EnergyDb,
    testing::Values(DbCase{"OneTwoFour", {1.0, 2.0, 4.0}, {-3.01, 0.0, 3.01}},
                    DbCase{"OneThree", {1.0, 3.0}, {-2.39, 2.39}},
                    DbCase{"TinyEnergyLimitedAtOneHundredth", {0.001, 1.0, 1.2}, {-20.0, 0.0, 0.79}},
                    DbCase{"NegativeEnergyCountsAsLimitBeforeCentring",
                           {-5.0, 1.0, 2.0, 3.0},
                           {-19.74, -1.51, 1.51, 3.27}},
                    DbCase{"HugeEnergyLimitedAtPlusTwenty", {1.0, 1.0, 1.0e6}, {0.0, 0.0, 20.0}}),
    [](const testing::TestParamInfo<DbCase>& info) { return info.param.name; });

// Both median energies are zero, one from −1, 0 and 5 and one from 0 and 0. That leaves no energy
// to measure against, so no values come back.
TEST(EnergyDbReference, NonPositiveMedianEnergyGivesNoValues) {
    EXPECT_FALSE(detail::energy_db({-1.0, 0.0, 5.0}).has_value());
    EXPECT_FALSE(detail::energy_db({0.0, 0.0}).has_value());
}

struct FloorCase {
    double sigma;
    double expected;
};

class FloorFor : public testing::TestWithParam<FloorCase> {};

// The flat spectrum's tail is 0.5, and the pixel noise level is 0.135 · σ².
TEST_P(FloorFor, TakesTheHigherOfTailAndPixelNoiseLevel) {
    const std::vector<double> spectrum(20, 0.5);
    EXPECT_DOUBLE_EQ(detail::_floor_for(spectrum, GetParam().sigma), GetParam().expected);
}

// σ = 1 gives 0.135, below the tail. σ = 3 gives 1.215 and wins. A negative σ is not squared: −3
// keeps the tail.
INSTANTIATE_TEST_SUITE_P(Sigmas, FloorFor,
                         testing::Values(FloorCase{0.0, 0.5}, FloorCase{1.0, 0.5},
                                         FloorCase{3.0, 0.135 * 9.0}, FloorCase{-3.0, 0.5}));

// Ten bins sit at 3 over a tail of 1. The floor of 1 is removed and the rest is smoothed over five
// bins, with zeros beyond the ends.
TEST(Clean, RemovesRaisedFloorWithoutGoingNegative) {
    std::vector<double> spectrum(20, 1.0);
    for (std::size_t i = 0; i < 10; ++i) {
        spectrum[i] = 3.0;
    }
    const std::vector<double> plain = detail::_clean(spectrum);
    // Bin 0 sees only three lifted bins, (2 + 2 + 2) / 5 = 1.2; bin 10 sees two, (2 + 2) / 5 =
    // 0.8.
    EXPECT_DOUBLE_EQ(plain[0], 1.2);
    EXPECT_DOUBLE_EQ(plain[5], 2.0);
    EXPECT_DOUBLE_EQ(plain[10], 0.8);
    EXPECT_DOUBLE_EQ(plain[15], 0.0);

    // σ = 4 implies a floor of 2.16, above the tail's 1.0.
    const std::vector<double> noisy = detail::_clean(spectrum, 4.0);
    // Inside the raised run, 3 − 2.16 = 0.84. Past the run the floor exceeds the spectrum, and the
    // result stays at zero.
    EXPECT_NEAR(noisy[5], 0.84, 1e-12);
    EXPECT_DOUBLE_EQ(noisy[15], 0.0);
}

// Spectra of `length` bins at 1.0, with `high` bins raised to `level`.
std::vector<double> spectrum_with(std::size_t length, const std::vector<std::size_t>& high,
                                  double level = 1000.0) {
    // The tail stays at 1, so a raised bin counts as usable only when its level is above 100.
    std::vector<double> spectrum(length, 1.0);
    for (const std::size_t i : high) {
        spectrum[i] = level;
    }
    return spectrum;
}

// Both ends are included.
std::vector<std::size_t> bins(std::size_t first, std::size_t last) {
    std::vector<std::size_t> result;
    for (std::size_t i = first; i <= last; ++i) {
        result.push_back(i);
    }
    return result;
}

struct BandCase {
    const char* name;
    std::vector<std::vector<double>> spectra;
    std::pair<int, int> expected;
};

class UsableBand : public testing::TestWithParam<BandCase> {};

// A bin is usable when the per-bin median of the spectra lies more than 100 times above the tail.
// The band is the upper half of bins 3 up to the last usable bin, gaps included. Usable bins 0 … 9
// give 3 … 9, halved from 6, and a last usable bin of 30 gives 16 … 30.
TEST_P(UsableBand, FindsUpperHalfOfUsableRange) {
    EXPECT_EQ(usable_band(GetParam().spectra), GetParam().expected);
}

// Five usable bins, six ending at bin 5, 23 bins or no spectra all give {0, 0}. A zero tail makes
// 64 … 125 the band. With two spectra, the mean of 1000 and 1 is 500.5, which is still usable.
INSTANTIATE_TEST_SUITE_P(
    Spectra, UsableBand,
    testing::Values(
        BandCase{"TenUsableBinsGiveUpperHalfFromBinThree", {spectrum_with(127, bins(0, 9))}, {6, 9}},
        BandCase{"FiveUsableBinsAreTooFew", {spectrum_with(127, bins(0, 4))}, {0, 0}},
        BandCase{"SixUsableBinsSpanTooLittleAfterBinThree", {spectrum_with(127, bins(0, 5))}, {0, 0}},
        BandCase{"ExactlyHundredTimesTailIsNotUsable", {spectrum_with(127, bins(0, 9), 100.0)}, {0, 0}},
        BandCase{"GapsInsideUsableRangeDoNotEndIt", {spectrum_with(127, {0, 1, 2, 3, 4, 30})}, {16, 30}},
        BandCase{"ZeroTailMakesEveryBinUsable", {std::vector<double>(127, 0.0)}, {64, 125}},
        BandCase{"TwentyThreeBinsAreTooShort", {std::vector<double>(23, 0.0)}, {0, 0}},
        BandCase{"MedianOfThreeIgnoresOneOutlier",
                 {spectrum_with(127, bins(0, 9)), spectrum_with(127, bins(0, 9)), spectrum_with(127, {})},
                 {6, 9}},
        BandCase{"EvenCountUsesMeanOfMiddlePair",
                 {spectrum_with(127, bins(0, 9)), spectrum_with(127, {})},
                 {6, 9}},
        BandCase{"NoSpectra", {}, {0, 0}}),
    [](const testing::TestParamInfo<BandCase>& info) { return info.param.name; });

// A single record cannot be compared: the call returns false, removes the preset 7 dB and keeps
// every MTF50-based value.
TEST(ApplyRelativeSharpness, SinglePlanetImageGivesFalseAndKeepsMtfValues) {
    std::vector<Metrics> records{measured(step_spectrum(1.0))};
    EXPECT_FALSE(apply_relative_sharpness(records));
    EXPECT_FALSE(records[0].sharpness_db.has_value());
    EXPECT_FALSE(records[0].sharpness_is_relative);
    EXPECT_EQ(records[0].mtf50, 0.21);
    expect_untouched_optics(records[0]);
}

// Band energies of 36, 72 and 144 stand in the ratio 1 : 2 : 4. Once sharpness is relative, the
// MTF curve and the optics values are cleared.
TEST(ApplyRelativeSharpness, BandEnergiesOneTwoFourGiveMinusThreeZeroPlusThree) {
    std::vector<Metrics> records{measured(step_spectrum(1.0)), measured(step_spectrum(2.0)),
                                 measured(step_spectrum(4.0))};
    ASSERT_TRUE(apply_relative_sharpness(records));
    const double expected[] = {-3.01, 0.0, 3.01};
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_TRUE(records[i].sharpness_db.has_value());
        EXPECT_NEAR(*records[i].sharpness_db, expected[i], 0.005);
        EXPECT_TRUE(records[i].sharpness_is_relative);
        EXPECT_TRUE(records[i].mtf_curve.empty());
        EXPECT_FALSE(records[i].effective_arcsec.has_value());
        EXPECT_FALSE(records[i].optimum_percent.has_value());
        EXPECT_FALSE(records[i].optimum_raw.has_value());
    }
}

// The 19-bin record is skipped and keeps its optics. The other two are compared alone at 36
// against 108, a ratio of 3, which gives ±2.39 dB.
TEST(ApplyRelativeSharpness, NineteenBinRecordIsLeftOutOfTheComparison) {
    std::vector<Metrics> records{measured(step_spectrum(1.0)), measured(step_spectrum(5.0, 0.5, 19)),
                                 measured(step_spectrum(3.0))};
    ASSERT_TRUE(apply_relative_sharpness(records));
    EXPECT_NEAR(records[0].sharpness_db.value_or(99.0), -2.39, 0.005);
    EXPECT_NEAR(records[2].sharpness_db.value_or(99.0), 2.39, 0.005);
    EXPECT_FALSE(records[1].sharpness_db.has_value());
    EXPECT_FALSE(records[1].sharpness_is_relative);
    expect_untouched_optics(records[1]);
}

// Only the first 127 bins of the 255-bin spectrum count, so its energy is 36, the same as
// step_spectrum(1.0), and the pair reads ±2.39 dB.
TEST(ApplyRelativeSharpness, LongerSpectrumIsComparedOnTheSharedBins) {
    // Bins past 127 would set the floor of the longer spectrum far above its signal.
    std::vector<double> long_psd = step_spectrum(1.0, 0.5, 255);
    for (std::size_t i = 127; i < long_psd.size(); ++i) {
        long_psd[i] = 50.0;
    }
    std::vector<Metrics> records{measured(long_psd), measured(step_spectrum(3.0))};
    ASSERT_TRUE(apply_relative_sharpness(records));
    EXPECT_NEAR(records[0].sharpness_db.value_or(99.0), -2.39, 0.005);
    EXPECT_NEAR(records[1].sharpness_db.value_or(99.0), 2.39, 0.005);
}

// Equal energies must give exactly zero, not just a value near zero.
TEST(ApplyRelativeSharpness, IdenticalSpectraGiveZeroDecibels) {
    std::vector<Metrics> records{measured(step_spectrum(2.0)), measured(step_spectrum(2.0)),
                                 measured(step_spectrum(2.0))};
    ASSERT_TRUE(apply_relative_sharpness(records));
    for (const Metrics& record : records) {
        EXPECT_EQ(record.sharpness_db, 0.0);
        EXPECT_TRUE(record.sharpness_is_relative);
    }
}

TEST(ApplyRelativeSharpness, PixelNoiseRaisesTheFloorThatIsRemoved) {
    // σ = 2 implies a floor of 0.54 instead of the tail's 0.5, which lowers the noisy record's
    // energy by 61 bins · 0.04 from 36 to 33.56 against the clean record's 36.
    std::vector<Metrics> records{measured(step_spectrum(1.0)), measured(step_spectrum(1.0))};
    // noise_floor serves as the σ of the floor: 0.135 · 2² = 0.54.
    records[1].noise_floor = 2.0;
    ASSERT_TRUE(apply_relative_sharpness(records));
    // Two records centre on their midpoint, so each lies half of 10 · log10(36 / 33.56) away from
    // zero.
    const double half_gap = 5.0 * std::log10(36.0 / 33.56);
    EXPECT_NEAR(records[0].sharpness_db.value_or(99.0), half_gap, 1e-9);
    EXPECT_NEAR(records[1].sharpness_db.value_or(99.0), -half_gap, 1e-9);
}

// A flat spectrum has no bin above 100 times its tail, so there is no band. The call returns false
// and every record ends without relative sharpness, including the one preset to relative, with its
// MTF values kept.
TEST(ApplyRelativeSharpness, FlatSpectraGiveFalseAndResetEveryRecord) {
    std::vector<Metrics> records{measured(std::vector<double>(127, 0.25)),
                                 measured(std::vector<double>(127, 0.25))};
    records[0].sharpness_is_relative = true;
    EXPECT_FALSE(apply_relative_sharpness(records));
    for (const Metrics& record : records) {
        EXPECT_FALSE(record.sharpness_db.has_value());
        EXPECT_FALSE(record.sharpness_is_relative);
        expect_untouched_optics(record);
    }
}

} // namespace
} // namespace keenstack
