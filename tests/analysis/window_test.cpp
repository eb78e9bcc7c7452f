// SPDX-License-Identifier: MIT
#include "analysis/core/window.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/profiles.h"
#include "synthetic.h"

namespace keenstack {
namespace {

// Deterministic uniform noise in [0, 1) from a position and a seed, so that shifted copies of a
// scene can be drawn without wrap-around.
float noise_at(int x, int y, std::uint64_t seed) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ULL +
                      static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) +
                      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<float>(static_cast<double>(z >> 40) / static_cast<double>(1ULL << 24));
}

// Noise of the given amplitude inside the square [x0, x0 + edge) × [y0, y0 + edge), 0 elsewhere.
float patch(int x, int y, int x0, int y0, int edge, float amplitude, std::uint64_t seed) {
    const bool inside = x >= x0 && x < x0 + edge && y >= y0 && y < y0 + edge;
    return inside ? amplitude * noise_at(x, y, seed) : 0.0f;
}

// ---- choose_window_size ----------------------------------------------------------------------

struct SizeCase {
    Target target;
    int width;
    int height;
    int expected;
};

class ChooseWindowSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ChooseWindowSize, GivesEvenEdgeWithinProfileBounds) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(choose_window_size(get_profile(c.target), c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ChooseWindowSize,
                         testing::Values(SizeCase{Target::Sun, 1000, 800, 440},  // 0.55 of the shorter side
                                         SizeCase{Target::Sun, 2000, 2000, 512}, // capped by the profile
                                         SizeCase{Target::Sun, 33, 40, 32},      // image edge, made even
                                         SizeCase{Target::Planet, 300, 300, 256},
                                         SizeCase{Target::Planet, 100, 100, 96},
                                         SizeCase{Target::Planet, 64, 64, 64}));

// ---- find_disc_window ------------------------------------------------------------------------

// A bright ellipse on black: semi-axes a (columns) and b (rows) around an integer centre.
Plane ellipse(int width, int height, int cx, int cy, int a, int b) {
    return test::plane_from(width, height, [=](int x, int y) {
        const double u = static_cast<double>(x - cx) / a;
        const double v = static_cast<double>(y - cy) / b;
        return u * u + v * v <= 1.0 ? 1.0f : 0.0f;
    });
}

TEST(FindDiscWindow, BoundingBox201By181GivesWindow170AroundCentroid) {
    // 0.85 · 201 = 170.85, truncated to 170, centred on (200, 150).
    EXPECT_EQ(find_disc_window(ellipse(400, 300, 200, 150, 100, 90), 256), (Rect{115, 65, 170}));
}

TEST(FindDiscWindow, SmallDiscGetsMinimumWindow64) {
    // Diameter 51: 0.85 · 51 = 43.35 is below the 64 px minimum.
    EXPECT_EQ(find_disc_window(ellipse(200, 160, 100, 80, 25, 25), 256), (Rect{68, 48, 64}));
}

TEST(FindDiscWindow, CentroidNearLeftBorderClipsToColumnZero) {
    const Rect rect = find_disc_window(ellipse(200, 160, 10, 80, 25, 25), 256);
    EXPECT_EQ(rect, (Rect{0, 48, 64}));
}

struct SpotCase {
    int spot_width;
    int spot_height;
    Rect expected;
};

class FindDiscWindowSpot : public testing::TestWithParam<SpotCase> {};

// A faint textured region in the lower left and a bright spot in the upper right: 64 bright pixels
// make a disc, 63 are too few and the detail search finds the texture instead.
TEST_P(FindDiscWindowSpot, NeedsSixtyFourBrightPixels) {
    const SpotCase& c = GetParam();
    const Plane image = test::plane_from(200, 160, [&c](int x, int y) {
        if (x >= 150 && x < 150 + c.spot_width && y >= 20 && y < 20 + c.spot_height) {
            return 1.0f;
        }
        return patch(x, y, 0, 64, 96, 0.3f, 7);
    });
    EXPECT_EQ(find_disc_window(image, 96), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Spots, FindDiscWindowSpot,
                         testing::Values(SpotCase{8, 8, Rect{121, 0, 64}}, SpotCase{7, 9, Rect{0, 64, 96}}));

TEST(AutoWindow, UniformPlanetImageFallsBackToDetailSearchAtOrigin) {
    const Plane uniform = test::plane_from(300, 200, [](int, int) { return 0.5f; });
    EXPECT_EQ(auto_window(uniform, get_profile(Target::Planet)), (Rect{0, 0, 180}));
}

// ---- find_detail_window ----------------------------------------------------------------------

TEST(FindDetailWindow, SmallImageFindsTexturedSquareOnItsStepGrid) {
    // 48 px window, step 16: the texture at (64, 32) is exactly on a corner of the scan.
    const Plane image =
        test::plane_from(160, 120, [](int x, int y) { return patch(x, y, 64, 32, 48, 1.0f, 3); });
    EXPECT_EQ(find_detail_window(image, 48), (Rect{64, 32, 48}));
}

TEST(FindDetailWindow, LargeImageIsSearchedAt900PixelsAndCornerScaledBack) {
    // 2400 × 1600 is searched at 900 × 600 (scale 0.375): the 512 window becomes 192 with step 64.
    // Texture under the search corner (640, 320) comes back at (640 / 0.375, 320 / 0.375) =
    // (1706.67, 853.33), rounded to (1707, 853).
    const Plane image =
        test::plane_from(2400, 1600, [](int x, int y) { return patch(x, y, 1707, 853, 512, 1.0f, 5); });
    EXPECT_EQ(find_detail_window(image, 512), (Rect{1707, 853, 512}));
}

TEST(FindDetailWindow, FindsTheSameWindowOnAnyNumberOfThreads) {
    // Two textures of nearly the same strength: the search's high-pass and sums, made in bands
    // on several threads, must still pick the one that a single thread picks.
    const Plane image = test::plane_from(1500, 1100, [](int x, int y) {
        return patch(x, y, 200, 160, 512, 1.0f, 5) + patch(x, y, 900, 500, 512, 0.99999f, 6);
    });
    const Rect window = find_detail_window(image, 512);
    for (const int threads : {2, 7}) {
        EXPECT_EQ(find_detail_window(image, 512, threads), window) << threads;
    }
}

TEST(FindDetailWindow, EqualEnergiesKeepEarliestCorner) {
    const Plane flat = test::plane_from(120, 90, [](int, int) { return 0.25f; });
    EXPECT_EQ(find_detail_window(flat, 40), (Rect{0, 0, 40}));
}

// ---- auto_window_for_all ---------------------------------------------------------------------

TEST(AutoWindowForAll, EmptyListFailsWithGermanMessage) {
    try {
        auto_window_for_all({}, get_profile(Target::Sun));
        FAIL() << "no AnalysisError";
    } catch (const AnalysisError& e) {
        EXPECT_STREQ(e.what(), "Keine Bilddaten für die Fenstersuche.");
    }
}

TEST(AutoWindowForAll, AveragesImagesOfFirstShapeAndIgnoresOthers) {
    // The first image alone has its strongest texture at P (top left); the second has only the
    // weaker texture Q (lower right), which both share. Their mean makes Q the strongest region
    // (0.6 against 0.5). The third image, of another size, would pull the window to the top right.
    const auto p = [](int x, int y) { return patch(x, y, 0, 0, 400, 1.0f, 11); };
    const auto q = [](int x, int y) { return patch(x, y, 440, 293, 440, 0.6f, 12); };
    const Plane first = test::plane_from(1000, 800, [&](int x, int y) { return p(x, y) + q(x, y); });
    const Plane second = test::plane_from(1000, 800, q);
    const Plane other =
        test::plane_from(1200, 960, [](int x, int y) { return patch(x, y, 700, 0, 500, 3.0f, 13); });
    const Profile& sun = get_profile(Target::Sun);

    ASSERT_EQ(auto_window(first, sun), (Rect{0, 0, 440}));
    // Search at 900 × 720, window 396, step 132: Q fills the window at the corner (396, 264),
    // which maps back to (440, 293.3).
    EXPECT_EQ(auto_window_for_all({first, second, other}, sun), (Rect{440, 293, 440}));
}

// ---- measure_shift ---------------------------------------------------------------------------

// The scene moved `dx` px right and `dy` px down, wrapping around at the borders.
Plane rolled(const Plane& plane, int dx, int dy) {
    const int w = plane.width();
    const int h = plane.height();
    return test::plane_from(
        w, h, [&](int x, int y) { return plane(((x - dx) % w + w) % w, ((y - dy) % h + h) % h); });
}

TEST(MeasureShift, ContentMovedRightAndDownGivesNegativeShiftWithHighQuality) {
    const Plane reference = test::gaussian_noise(128, 96, 0.1, 21);
    const Shift shift = measure_shift(reference, rolled(reference, 5, 3));
    EXPECT_EQ(shift.dx, -5);
    EXPECT_EQ(shift.dy, -3);
    EXPECT_GT(shift.quality, 0.9);
}

TEST(MeasureShift, UnrelatedNoiseGivesLowQuality) {
    EXPECT_LT(measure_shift(test::gaussian_noise(128, 128, 0.1, 31), test::gaussian_noise(128, 128, 0.1, 32))
                  .quality,
              0.15);
}

TEST(MeasureShift, ShapeMismatchOrEdgeBelowSixteenGivesZeroShift) {
    const Shift mismatch =
        measure_shift(test::gaussian_noise(64, 64, 0.1, 1), test::gaussian_noise(64, 63, 0.1, 2));
    const Shift tiny =
        measure_shift(test::gaussian_noise(64, 15, 0.1, 3), test::gaussian_noise(64, 15, 0.1, 3));
    for (const Shift& s : {mismatch, tiny}) {
        EXPECT_EQ(s.dx, 0);
        EXPECT_EQ(s.dy, 0);
        EXPECT_EQ(s.quality, 0.0);
    }
}

// ---- align_window ----------------------------------------------------------------------------

// A scene drawn with its content moved `dx` px right and `dy` px down, fresh noise coming in.
Plane moved_scene(int width, int height, int dx, int dy, std::uint64_t seed) {
    return test::plane_from(width, height, [=](int x, int y) { return noise_at(x - dx, y - dy, seed); });
}

TEST(AlignWindow, FollowsContentMovedRightAndDown) {
    const Plane reference = moved_scene(256, 256, 0, 0, 41);
    EXPECT_EQ(align_window(reference, moved_scene(256, 256, 5, 3, 41), Rect{64, 64, 128}),
              (Aligned{Rect{69, 67, 128}, -5, -3}));
}

struct LimitCase {
    std::optional<int> max_shift;
    Aligned expected;
};

class AlignWindowLimit : public testing::TestWithParam<LimitCase> {};

// Content 66 px further down: over the default limit of 256 / 4 = 64, within an explicit 66.
TEST_P(AlignWindowLimit, ShiftBeyondMaxShiftKeepsWindow) {
    const LimitCase& c = GetParam();
    const Rect window{128, 128, 256};
    const Plane reference = moved_scene(512, 512, 0, 0, 51);
    const Plane target = moved_scene(512, 512, 0, 66, 51);
    const Shift measured = measure_shift(crop(reference, window), crop(target, window));
    ASSERT_EQ(measured.dy, -66);
    ASSERT_GE(measured.quality, 0.15);

    EXPECT_EQ(align_window(reference, target, window, c.max_shift), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, AlignWindowLimit,
                         testing::Values(LimitCase{std::nullopt, {Rect{128, 128, 256}, 0, 0}},
                                         LimitCase{66, {Rect{128, 194, 256}, 0, -66}}));

TEST(AlignWindow, LowQualityKeepsWindow) {
    // Every shift of a 128 window is within a limit of 64: only the quality can keep the window.
    const Rect window{32, 32, 128};
    EXPECT_EQ(align_window(test::gaussian_noise(200, 200, 0.1, 61), test::gaussian_noise(200, 200, 0.1, 62),
                           window, 64),
              (Aligned{window, 0, 0}));
}

TEST(AlignWindow, ClippedAtLeftBorderReturnsShiftActuallyApplied) {
    // Content 15 px further left asks for x = 10 − 15; the window stops at 0, so it moved only 10.
    const Plane reference = moved_scene(256, 200, 0, 0, 71);
    EXPECT_EQ(align_window(reference, moved_scene(256, 200, -15, 0, 71), Rect{10, 40, 128}),
              (Aligned{Rect{0, 40, 128}, 10, 0}));
}

// ---- crop ------------------------------------------------------------------------------------

TEST(Crop, WindowPastPlaneEndKeepsInsidePart) {
    const Plane plane = test::plane_from(10, 8, [](int x, int y) { return static_cast<float>(10 * y + x); });
    const Plane part = crop(plane, Rect{6, 5, 6});
    ASSERT_EQ(part.width(), 4);
    ASSERT_EQ(part.height(), 3);
    EXPECT_EQ(part(0, 0), 56.0f);
    EXPECT_EQ(part(3, 2), 79.0f);
}

} // namespace
} // namespace keenstack
