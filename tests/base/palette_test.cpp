// SPDX-License-Identifier: MIT
#include "base/palette.h"

#include <gtest/gtest.h>

#include "support/qstring_print.h"

namespace keenstack {
namespace {

// Indices past 5 wrap around the six colours, so index 7 still yields a cycle colour; passing true
// replaces it with the accent.
TEST(CurveColor, CyclesThroughSixColoursAndWinnerTakesAccent) {
    EXPECT_EQ(curve_color(0, false), "#8fc0ff");
    EXPECT_EQ(curve_color(5, false), "#3f6ea8");
    EXPECT_EQ(curve_color(7, false), "#4f8de0");
    EXPECT_EQ(curve_color(7, true), "#4ec38a");
}

// An explicit second argument replaces MID as the fallback for an unknown lamp.
TEST(LampColor, UnknownLampFallsBackToMid) {
    EXPECT_EQ(lamp_color("bad"), C.BAD);
    EXPECT_EQ(lamp_color("none"), C.TX_3);
    EXPECT_EQ(lamp_color("green"), C.MID);
    EXPECT_EQ(lamp_color("green", C.TX), C.TX);
}

} // namespace
} // namespace keenstack
