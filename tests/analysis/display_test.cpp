// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/core/display.h"
#include "analysis/core/plane.h"

namespace keenstack {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DisplayStretch, SmallPlanesGiveTheBytesOfTheRule) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int width, height;
        std::vector<float> values;
        Bytes expected;
    };
    const Case cases[] = {
        // Sorted 0, 0.1 … 1: lo at rank 0.02 is 0.002, hi at rank 9.98 is 0.998; 0.9 becomes
        // 0.898 / 0.996 · 255 = 229.9, cut to 229.
        {"ramp",
         11,
         1,
         {0.0F, 0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.6F, 0.7F, 0.8F, 0.9F, 1.0F},
         {0, 25, 50, 76, 101, 127, 153, 178, 204, 229, 255}},
        // A spread of 0 (or at most 1e-6) leaves the values unstretched; 127.5 is cut to 127.
        {"constant half", 2, 2, {0.5F, 0.5F, 0.5F, 0.5F}, {127, 127, 127, 127}},
        {"constant within 1e-6", 2, 1, {0.3F, 0.3000005F}, {76, 76}},
        {"constant above one", 2, 1, {1.7F, 1.2F}, {255, 255}},
        {"constant below zero", 1, 1, {-0.4F}, {0}},
        // Clipped first: NaN and −inf count as 0, +inf and 2 as 1, also for the percentiles.
        {"non-finite", 3, 2, {NaN, -INF, 0.25F, 0.75F, INF, 2.0F}, {0, 0, 63, 191, 255, 255}},
    };
    for (const Case& c : cases) {
        const GreyImage image = display_stretch(Plane::from_values(c.width, c.height, c.values));
        EXPECT_EQ(image.width, c.width) << c.what;
        EXPECT_EQ(image.height, c.height) << c.what;
        EXPECT_EQ(image.bytes, c.expected) << c.what;
    }
}

TEST(DisplayStretch, ClipsTheOutermostTwoPerMilleOfALargeRamp) {
    // 10 000 values i / 9999: lo lies at rank 19.998 and hi at rank 9979.002, so the 20 brightest
    // values are white and everything up to rank 59 (one grey level above lo) is black.
    constexpr int SIDE = 100;
    std::vector<float> values(SIDE * SIDE);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(static_cast<double>(i) / 9999.0);
    }
    const GreyImage image = display_stretch(Plane::from_values(SIDE, SIDE, values));
    ASSERT_EQ(image.bytes.size(), values.size());
    EXPECT_EQ(std::count(image.bytes.begin(), image.bytes.end(), 255), 20);
    EXPECT_EQ(std::count(image.bytes.begin(), image.bytes.end(), 0), 60);
    EXPECT_TRUE(std::is_sorted(image.bytes.begin(), image.bytes.end()));
}

TEST(DisplayStretch, EmptyPlaneGivesEmptyPicture) {
    EXPECT_EQ(display_stretch(Plane{}), GreyImage{});
}

} // namespace
} // namespace keenstack
