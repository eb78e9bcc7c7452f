// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "analysis/profiles.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

struct ScaledBands {
    int window_edge;
    int bins;
    int sun_lo, sun_hi, moon_lo, moon_hi, planet_lo, planet_hi;
};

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
        const auto [sun_lo, sun_hi] = get_profile("sun").detail_band;
        const auto [moon_lo, moon_hi] = get_profile("moon").detail_band;
        const auto [planet_lo, planet_hi] = get_profile("planet").detail_band;
        EXPECT_EQ(scale_band(sun_lo, c.bins), c.sun_lo);
        EXPECT_EQ(scale_band(sun_hi, c.bins), c.sun_hi);
        EXPECT_EQ(scale_band(moon_lo, c.bins), c.moon_lo);
        EXPECT_EQ(scale_band(moon_hi, c.bins), c.moon_hi);
        EXPECT_EQ(scale_band(planet_lo, c.bins), c.planet_lo);
        EXPECT_EQ(scale_band(planet_hi, c.bins), c.planet_hi);
    }
}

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

TEST(GetProfile, KnownKeysGiveTheirProfileAndAnythingElseTheSun) {
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"moon", "moon"},   {"planet", "planet"}, {"sun", "sun"},
        {"deepsky", "sun"}, {"", "sun"},          {"Sun", "sun"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_profile(QString::fromUtf8(c.key)).key, QString::fromUtf8(c.expected)) << c.key;
    }
}

TEST(Profiles, OfferedInOrderSunMoonPlanetWithSunAsDefault) {
    ASSERT_EQ(PROFILES.size(), PROFILE_ORDER.size());
    for (std::size_t i = 0; i < PROFILES.size(); ++i) {
        EXPECT_EQ(PROFILES[i].key, PROFILE_ORDER[i]);
    }
    EXPECT_EQ(PROFILE_ORDER[0], "sun");
    EXPECT_EQ(PROFILE_ORDER[1], "moon");
    EXPECT_EQ(PROFILE_ORDER[2], "planet");
    EXPECT_EQ(DEFAULT_PROFILE, "sun");
}

TEST(Profiles, PlanetWindowIsSmallerCentredOnTheDisc) {
    const Profile& sun = get_profile("sun");
    const Profile& planet = get_profile("planet");
    EXPECT_EQ(sun.window, 512);
    EXPECT_EQ(sun.min_window, 128);
    EXPECT_EQ(sun.locate, WindowLocator::Detail);
    EXPECT_DOUBLE_EQ(sun.max_window_fraction, 0.55);
    EXPECT_EQ(get_profile("moon").locate, WindowLocator::Detail);
    EXPECT_EQ(planet.window, 256);
    EXPECT_EQ(planet.min_window, 96);
    EXPECT_EQ(planet.locate, WindowLocator::Disc);
    EXPECT_DOUBLE_EQ(planet.max_window_fraction, 0.9);
}

TEST(Profiles, OnlyThePlanetComparesSharpnessWithinTheRun) {
    EXPECT_FALSE(get_profile("sun").relative_sharpness);
    EXPECT_FALSE(get_profile("moon").relative_sharpness);
    EXPECT_TRUE(get_profile("planet").relative_sharpness);
}

} // namespace
} // namespace keenstack
