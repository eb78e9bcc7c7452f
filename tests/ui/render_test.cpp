// SPDX-License-Identifier: MIT
#include "ui/render.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <vector>

#include "support/synthetic.h"

namespace keenstack::ui {
namespace {

// Unstretched grey: a value v shows as v · 255 cut toward zero.
const DisplayStretch PLAIN{};

int grey_at(const QImage& image, int x, int y) {
    return qRed(image.pixel(x, y));
}

TEST(Render, TheFilterFollowsTheScale) {
    struct Case {
        double scale;
        Filter filter;
    };
    const Case cases[] = {
        {8.0, Filter::Nearest},    {2.0, Filter::Nearest},    {1.999, Filter::Linear},
        {1.002, Filter::Linear},   {1.0009, Filter::Nearest}, {1.0, Filter::Nearest},
        {0.9991, Filter::Nearest}, {0.998, Filter::Area},     {0.25, Filter::Area},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter_for(c.scale), c.filter) << c.scale;
    }
}

TEST(Render, SamplesNearestLinearAndAreaAsTheyPromise) {
    // Columns 0 … 3 hold 0, 0.2, 0.4, 0.6 in every row.
    const Plane plane = test::plane_from(4, 4, test::ramp(0.0, 0.2, 0.0));
    struct Case {
        const char* what;
        Sampling sampling;
        int width;
        std::vector<int> greys;
    };
    const Case cases[] = {
        // 1:1 from column 1: the plane's own values, 0.2 · 255 = 51.
        {"one to one", {1.0, {1.0, 0.0}}, 3, {51, 102, 153}},
        // 4:1: four device pixels per column, nothing in between.
        {"four to one", {4.0, {0.0, 0.0}}, 8, {0, 0, 0, 0, 51, 51, 51, 51}},
        // 1.5:1: device centres at plane points 4/3, 2 and 8/3, where plane pixel i has its centre
        // at i + 0.5: interpolated, 0.2 · (u − 0.5) gives 0.167, 0.3 and 0.433.
        {"linear", {1.5, {1.0, 0.0}}, 3, {42, 76, 110}},
        // 1:2: each device pixel is the mean of two columns.
        {"area", {0.5, {0.0, 0.0}}, 2, {25, 127}},
    };
    for (const Case& c : cases) {
        const QImage image = render_grey(plane, PLAIN, c.sampling, QSize(c.width, 1));
        ASSERT_EQ(image.size(), QSize(c.width, 1)) << c.what;
        for (int x = 0; x < c.width; ++x) {
            EXPECT_EQ(grey_at(image, x, 0), c.greys[static_cast<std::size_t>(x)]) << c.what << " at " << x;
        }
    }
    EXPECT_TRUE(render_grey(Plane{}, PLAIN, {}, QSize(4, 4)).isNull());
    EXPECT_TRUE(render_grey(plane, PLAIN, {}, QSize(0, 4)).isNull());
}

TEST(Render, UsesTheStretchItIsGiven) {
    const Plane plane = test::plane_from(2, 1, test::ramp(0.4, 0.4, 0.0));
    const QImage image = render_grey(plane, {0.2, 0.4, true}, {1.0, {}}, QSize(2, 1));
    EXPECT_EQ(grey_at(image, 0, 0), 127); // (0.4 − 0.2) / 0.4
    EXPECT_EQ(grey_at(image, 1, 0), 255); // 0.8 lies above the stretch and is clipped
}

TEST(Render, TheDifferenceIsCentredOnZeroAndSaturatesAtItsRange) {
    const Plane a = test::plane_from(3, 1, test::ramp(0.5, 0.0, 0.0));
    // b holds 0.3, 0.5, 0.7: a − b is +0.2, 0, −0.2.
    const Plane b = test::plane_from(3, 1, test::ramp(0.3, 0.2, 0.0));
    const QImage image = render_difference(a, b, {}, 0.2, {1.0, {}}, QSize(3, 1));
    EXPECT_EQ(image.pixel(0, 0), difference_colour(1.0, 1.0));
    EXPECT_EQ(image.pixel(1, 0), difference_colour(0.0, 1.0));
    EXPECT_EQ(image.pixel(2, 0), difference_colour(-1.0, 1.0));
    EXPECT_EQ(difference_colour(0.0, 0.2), difference_colour(0.3, 0.0)); // no range: all zero
    EXPECT_NE(difference_colour(0.1, 0.2), difference_colour(-0.1, 0.2));
    EXPECT_EQ(difference_colour(0.5, 0.2), difference_colour(0.2, 0.2));
    // b sampled one pixel on: a(p) meets b(p + 1), so 0.5 − 0.5 and 0.5 − 0.7.
    const QImage shifted = render_difference(a, b, {1.0, 0.0}, 0.2, {1.0, {}}, QSize(2, 1));
    EXPECT_EQ(shifted.pixel(0, 0), difference_colour(0.0, 1.0));
    EXPECT_EQ(shifted.pixel(1, 0), difference_colour(-1.0, 1.0));
}

TEST(Render, TheDifferenceRangeIsTheNinetyNinePointFifthPercentileOfTheOverlap) {
    // 200 × 100 points; |a − b| is 0 except in one column of 100 points with 1, so the 99.5th
    // percentile lies at rank 19899 · 0.995 = 19899.005 of the sorted values, past the 19900 zeros
    // less the column: the zeros end at rank 19899, the ones begin there.
    const Plane a = test::plane_from(200, 100, [](int x, int) { return x == 7 ? 1.0 : 0.0; });
    const Plane zero = test::plane_from(200, 100, test::ramp(0.0, 0.0, 0.0));
    EXPECT_NEAR(difference_range(a, zero, {}), 0.995 * 19999 - 19899, 1e-6);
    EXPECT_EQ(difference_range(a, a, {}), 0.0);
    // Shifted by 150 columns only 50 × 100 points meet, none of them in column 7.
    EXPECT_EQ(difference_range(a, zero, {-150, 0}), 0.0);
    EXPECT_EQ(difference_range(a, zero, {0, 100}), 0.0);
}

} // namespace
} // namespace keenstack::ui
