// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "analysis/profiles.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

// One row per window edge: the bin count used, then the expected scaled low and high bounds for
// sun, moon and planet.
struct ScaledBands {
    int window_edge;
    int bins;
    int sun_lo, sun_hi, moon_lo, moon_hi, planet_lo, planet_hi;
};

// The bin counts are half the edge minus one (258 / 2 - 1 = 128); only the bin count reaches
// scale_band, and the edge only labels the trace.
TEST(ScaleBand, DefaultWindowsGiveTheWorkedBands) {
    // 258 → 128 bins is the row of ties: 62.5 → 62, 27.5 → 28, 67.5 → 68.
    const ScaledBands cases[] = {
        {512, 255, 50, 125, 55, 134, 40, 110},
        {256, 127, 25, 62, 27, 67, 20, 55},
        {128, 63, 12, 31, 14, 33, 10, 27},
        {258, 128, 25, 62, 28, 68, 20, 55},
    };
    for (const ScaledBands& c : cases) {
        SCOPED_TRACE(c.window_edge);
        const auto [sun_lo, sun_hi] = get_profile(Target::Sun).detail_band;
        const auto [moon_lo, moon_hi] = get_profile(Target::Moon).detail_band;
        const auto [planet_lo, planet_hi] = get_profile(Target::Planet).detail_band;
        EXPECT_EQ(scale_band(sun_lo, c.bins), c.sun_lo);
        EXPECT_EQ(scale_band(sun_hi, c.bins), c.sun_hi);
        EXPECT_EQ(scale_band(moon_lo, c.bins), c.moon_lo);
        EXPECT_EQ(scale_band(moon_hi, c.bins), c.moon_hi);
        EXPECT_EQ(scale_band(planet_lo, c.bins), c.planet_lo);
        EXPECT_EQ(scale_band(planet_hi, c.bins), c.planet_hi);
    }
}

// A count of 0 or below gives 0, a bound of 0 or below lifts to 1, and a bound past the end is
// capped to n - 1 (300 in 10 gives 9).
TEST(ScaleBand, StaysWithinOneToLastBin) {
    struct Case {
        int bound, n, expected;
    };
    const Case cases[] = {
        {125, 255, 125}, {135, 255, 134}, {125, 128, 62}, {50, 0, 0},   {50, -3, 0},
        {0, 10, 1},      {300, 10, 9},    {50, 1, 1},     {-20, 10, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scale_band(c.bound, c.n), c.expected) << c.bound << " in " << c.n;
    }
}

// Keys must match exactly: case and trailing spaces matter, and an unknown or empty key yields no
// target; each valid key maps back to the same text.
TEST(TargetKeys, RoundTripAndATypoIsNoTarget) {
    struct Case {
        const char* key;
        std::optional<Target> target;
    };
    const Case cases[] = {
        {"sun", Target::Sun}, {"moon", Target::Moon}, {"planet", Target::Planet}, {"deepsky", std::nullopt},
        {"", std::nullopt},   {"Sun", std::nullopt},  {"sun ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(target_from_key(QString::fromUtf8(c.key)), c.target) << c.key;
        if (c.target) {
            EXPECT_EQ(target_key(*c.target), QString::fromUtf8(c.key));
        }
    }
}

// PROFILES has one entry per target, and the lookup of each target returns the profile that names
// it.
TEST(Profiles, OfferedInOrderSunMoonPlanetWithSunAsDefault) {
    EXPECT_EQ(TARGETS, (std::array{Target::Sun, Target::Moon, Target::Planet}));
    ASSERT_EQ(PROFILES.size(), TARGETS.size());
    for (const Target target : TARGETS) {
        EXPECT_EQ(get_profile(target).target, target) << target_key(target).toStdString();
    }
    EXPECT_EQ(DEFAULT_TARGET, Target::Sun);
}

// The planet gets a smaller window and a smaller minimum, is located by its disc rather than by
// detail, and may use a larger share of the image.
TEST(Profiles, PlanetWindowIsSmallerCentredOnTheDisc) {
    const Profile& sun = get_profile(Target::Sun);
    const Profile& planet = get_profile(Target::Planet);
    EXPECT_EQ(sun.window, 512);
    EXPECT_EQ(sun.min_window, 128);
    EXPECT_EQ(sun.locate, WindowLocator::Detail);
    EXPECT_DOUBLE_EQ(sun.max_window_fraction, 0.55);
    EXPECT_EQ(get_profile(Target::Moon).locate, WindowLocator::Detail);
    EXPECT_EQ(planet.window, 256);
    EXPECT_EQ(planet.min_window, 96);
    EXPECT_EQ(planet.locate, WindowLocator::Disc);
    EXPECT_DOUBLE_EQ(planet.max_window_fraction, 0.9);
}

// Only the planet profile marks sharpness as relative, the case in which the run compares dB
// values instead of MTF50.
TEST(Profiles, OnlyThePlanetComparesSharpnessWithinTheRun) {
    EXPECT_FALSE(get_profile(Target::Sun).relative_sharpness);
    EXPECT_FALSE(get_profile(Target::Moon).relative_sharpness);
    EXPECT_TRUE(get_profile(Target::Planet).relative_sharpness);
}

} // namespace
} // namespace keenstack
