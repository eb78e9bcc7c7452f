// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "analysis/core/filters.h"
#include "analysis/core/measures.h"
#include "analysis/core/numeric.h"
#include "i18n/i18n.h"
#include "lamp_print.h"
#include "qstring_print.h"
#include "synthetic.h"

namespace keenstack {

// Declared in the namespace of SamplingVerdict so googletest finds it by argument-dependent lookup
// and prints label, text and lamp key when a comparison fails.
inline void PrintTo(const SamplingVerdict& verdict, std::ostream* out) {
    *out << verdict.label.toStdString() << " | " << verdict.text.toStdString() << " | "
         << lamp_key(verdict.lamp).toStdString();
}

namespace {

using test::gaussian_noise;
using test::plane_from;
using test::ramp;

// Immerkær's estimate straight from its definition: the 3 × 3 response with mirrored borders at
// every pixel at least `margin` away from the border, median of |response| / 4.047.
double direct_noise(const Plane& patch, int margin) {
    const int w = patch.width();
    const int h = patch.height();
    auto at = [&](int x, int y) {
        // Mirrors across the border without repeating the edge: −1 maps to 0 and w maps to w − 1.
        x = x < 0 ? -x - 1 : (x >= w ? 2 * w - x - 1 : x);
        y = y < 0 ? -y - 1 : (y >= h ? 2 * h - y - 1 : y);
        return static_cast<double>(patch(x, y));
    };
    // The kernel sums to zero, so constant patches and linear ramps give a zero response.
    const double kernel[3][3] = {{1, -2, 1}, {-2, 4, -2}, {1, -2, 1}};
    std::vector<double> magnitudes;
    for (int y = margin; y < h - margin; ++y) {
        for (int x = margin; x < w - margin; ++x) {
            double r = 0.0;
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    r += kernel[j][i] * at(x + i - 1, y + j - 1);
                }
            }
            magnitudes.push_back(std::abs(r));
        }
    }
    std::sort(magnitudes.begin(), magnitudes.end());
    const std::size_t n = magnitudes.size();
    // An even count averages the two middle values.
    const double mid = n % 2 == 1 ? magnitudes[n / 2] : (magnitudes[n / 2 - 1] + magnitudes[n / 2]) / 2.0;
    return mid / 4.047;
}

TEST(MeasureNoise, WhiteNoiseIsFoundWithAndWithoutARamp) {
    const Plane flat = gaussian_noise(256, 256, 0.01, 1);
    // A ramp added to the noise must not change the estimate, since the kernel cancels linear
    // slopes.
    const Plane sloped = gaussian_noise(256, 256, 0.01, 2, ramp(0.1, 0.002, 0.001));
    EXPECT_NEAR(measure_noise(flat), 0.01, 0.0003);
    EXPECT_NEAR(measure_noise(sloped), 0.01, 0.0003);
}

TEST(MeasureNoise, ConstantPatchHasNone) {
    EXPECT_EQ(measure_noise(plane_from(32, 32, [](int, int) { return 0.4; })), 0.0);
    // An empty plane yields 0 rather than an error.
    EXPECT_EQ(measure_noise(Plane{}), 0.0);
}

TEST(MeasureNoise, SmallPatchesFollowTheirOwnRule) {
    // 8 × 8 uses every response, 9 × 9 only the inner 5 × 5.
    struct Case {
        int side, margin;
    };
    for (const Case c : {Case{8, 0}, Case{9, 2}}) {
        const Plane patch = gaussian_noise(c.side, c.side, 0.05, static_cast<unsigned>(c.side));
        const double expected = direct_noise(patch, c.margin);
        EXPECT_NEAR(measure_noise(patch), expected, 1e-12) << c.side;
        // With margin 2 − c.margin the other rule is computed; if it gave the same value, the test
        // could not tell which rule ran.
        EXPECT_NE(direct_noise(patch, 2 - c.margin), expected) << "fixture does not tell the rules apart";
    }
}

TEST(MeasureNoise, SixtyThreePixelsFallBackToTheHighpassDeviation) {
    const Plane patch = gaussian_noise(7, 9, 0.05, 63);
    // For 63 pixels the expected value is the population deviation of the plane high-passed with
    // 2.0.
    const Plane high = detail::_highpass(patch, 2.0);
    const double expected = population_std(std::span<const float>(high.data(), high.size()));
    EXPECT_DOUBLE_EQ(measure_noise(patch), expected);
    // Shows that the fallback and the 3 × 3 estimate differ on this patch.
    EXPECT_NE(direct_noise(patch, 0), expected);
}

TEST(BackgroundLevel, TooSmallForThreeTilesGivesZero) {
    // Tile 16 (the lower limit), and 40 < 3 · 16.
    EXPECT_EQ(background_level(gaussian_noise(40, 40, 0.01, 3)), 0.0);
    // An empty plane also gives 0.
    EXPECT_EQ(background_level(Plane{}), 0.0);
}

TEST(BackgroundLevel, TenthPercentileOfTheDarkestFifthOfWholeTiles) {
    // 1000 wide, 800 high: tile 64, 12 rows of 15 tiles. Tile k = 15 · row + column has mean
    // 0.1 + 0.001 k and, from a ± checkerboard, deviation (180 − k) / 10000. The 0.2 quantile
    // of the means lies between the 36th and 37th tile, so tiles 0 … 35 are dark; their
    // deviations 0.0145 … 0.0180 have the 10th percentile (0.0148 + 0.0149) / 2.
    // The 32 rows at the bottom and 40 columns at the right are darker and noisier still:
    // counted as tiles, they would change the result.
    const Plane image = plane_from(1000, 800, [](int x, int y) {
        // A ± checkerboard gives each tile a known deviation without changing its mean.
        const double sign = (x + y) % 2 == 0 ? 1.0 : -1.0;
        // 960 = 15 · 64 and 768 = 12 · 64: pixels from here on lie outside the whole tiles.
        if (x >= 960 || y >= 768) {
            return 0.02 + 0.01 * sign;
        }
        const int k = (y / 64) * 15 + x / 64;
        return 0.1 + 0.001 * k + sign * (180 - k) / 10000.0;
    });
    EXPECT_NEAR(background_level(image), 0.01485, 1e-8);
}

TEST(BackgroundLevel, BrightTilesKeepTheirSmallDeviation) {
    // A deviation of 1e-4 on a level of 0.9: plain sums of squares would lose digits to
    // cancellation against 0.81 and miss the exact deviation of the two float values by ~1e-11.
    const float high = 0.9f + 1e-4f;
    const float low = 0.9f - 1e-4f;
    const Plane image = plane_from(256, 256, [&](int x, int y) { return (x + y) % 2 == 0 ? high : low; });
    const double expected = (static_cast<double>(high) - static_cast<double>(low)) / 2.0;
    EXPECT_NEAR(background_level(image), expected, 1e-13);
}

// background_level from its definition: tile after tile, each summed around its first sample.
double tile_by_tile_background(const Plane& image) {
    // The tile side is a shorter side over 8, clamped to 16 … 64: 1000 × 800 gives 64, 333 × 250
    // gives 31, 130 × 97 gives 16.
    const int tile = std::max(16, std::min(64, std::min(image.width(), image.height()) / 8));
    std::vector<double> means;
    std::vector<double> deviations;
    for (int ty = 0; ty < image.height() / tile; ++ty) {
        for (int tx = 0; tx < image.width() / tile; ++tx) {
            // Summing offsets from the tile's first sample keeps bright tiles from losing
            // precision in the sum of squares.
            const double shift = image(tx * tile, ty * tile);
            double sum = 0.0;
            double sum_sq = 0.0;
            for (int y = ty * tile; y < (ty + 1) * tile; ++y) {
                for (int x = tx * tile; x < (tx + 1) * tile; ++x) {
                    const double d = static_cast<double>(image(x, y)) - shift;
                    sum += d;
                    sum_sq += d * d;
                }
            }
            const double count = static_cast<double>(tile) * tile;
            means.push_back(shift + sum / count);
            // Clamped at zero, since rounding can make the variance slightly negative and sqrt
            // would then give NaN.
            deviations.push_back(std::sqrt(std::max(sum_sq / count - (sum / count) * (sum / count), 0.0)));
        }
    }
    // Tiles with a mean at or below the 0.2 quantile count as dark; the result is the 10th
    // percentile of their deviations.
    const double q = quantile(means, 0.2);
    std::vector<double> dark;
    for (std::size_t i = 0; i < means.size(); ++i) {
        if (means[i] <= q) {
            dark.push_back(deviations[i]);
        }
    }
    return percentile(dark, 10.0);
}

TEST(BackgroundLevel, AgreesExactlyWithSummingTileAfterTile) {
    // Several tiles are summed side by side; these widths leave tiles outside whole groups of
    // them (15, 10 and 8 tiles across: tile 64, 31 and 16), and rows and columns over.
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1000, 800}, Case{333, 250}, Case{130, 97}}) {
        const Plane image = gaussian_noise(c.width, c.height, 0.02, 5, ramp(0.3, 0.0004, -0.0002));
        // EXPECT_EQ, not EXPECT_NEAR: the grouped summation must match this tile-by-tile order
        // exactly.
        EXPECT_EQ(background_level(image), tile_by_tile_background(image)) << c.width << " x " << c.height;
    }
}

TEST(BackgroundLevel, RowByRowNeedsEveryRowOfTheWholeTiles) {
    const Plane image = gaussian_noise(130, 97, 0.02, 6);
    // Rows are pushed in order from the top; the width and height set the tile side, 16 here.
    detail::BackgroundTiles tiles(image.width(), image.height());
    for (int y = 0; y < 95; ++y) {
        tiles.push(image.row(y));
    }
    EXPECT_THROW(tiles.level(), std::logic_error); // 6 bands of 16 rows need 96
    tiles.push(image.row(95));
    EXPECT_EQ(tiles.level(), background_level(image)); // the row left over does not count
}

TEST(SnrDb, SignalOverNoiseInDecibels) {
    // The checkerboard has mean 0.5 and deviation 0.1.
    const Plane checker = plane_from(16, 16, [](int x, int y) { return (x + y) % 2 == 0 ? 0.6 : 0.4; });
    const Plane flat = plane_from(16, 16, [](int, int) { return 0.5; });
    struct Case {
        const char* name;
        const Plane& patch;
        double noise, expected;
    };
    // 20 · log10(0.1 / 0.001) = 40 dB. Noise of 0 or below is replaced by 1e-9, giving 20 ·
    // log10(0.1 / 1e-9) = 160 dB. A constant patch has no signal and gives 0.
    const Case cases[] = {
        {"0.1 over 0.001", checker, 0.001, 40.0},
        {"no noise uses 1e-9", checker, 0.0, 160.0},
        {"negative noise uses 1e-9", checker, -1.0, 160.0},
        {"constant patch", flat, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(detail::_snr_db(c.patch, c.noise), c.expected, 1e-5) << c.name;
    }
}

TEST(TonalRange, SpanBetweenFirstAndNinetyNinthPercentile) {
    const Plane steps = plane_from(101, 1, [](int x, int) { return x / 100.0; });
    // Steps of 0.01 from 0 to 1: the 99th percentile 0.99 minus the 1st 0.01 gives 0.98.
    EXPECT_NEAR(detail::_tonal_range(steps), 0.98, 1e-7);
    const Plane wide = plane_from(101, 1, [](int x, int) { return -1.0 + 3.0 * x / 100.0; });
    // The values span −1 to 2, so the range of about 2.94 is capped at 1.0.
    EXPECT_EQ(detail::_tonal_range(wide), 1.0);
    EXPECT_EQ(detail::_tonal_range(plane_from(4, 4, [](int, int) { return 0.7; })), 0.0);
}

TEST(Optics, SamplingAndDawesLimit) {
    // 206.265 · 2.9 / 2000 ≈ 0.29908 arcseconds per pixel, and 116 / 200 = 0.58.
    EXPECT_NEAR(sampling_arcsec(2.9, 2000.0), 0.29908, 1e-5);
    EXPECT_DOUBLE_EQ(dawes_limit(200.0), 0.58);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [pixel, focal] :
         {std::pair{0.0, 2000.0}, std::pair{2.9, 0.0}, std::pair{-2.9, 2000.0}, std::pair{nan, 2000.0}}) {
        // Zero, negative or NaN inputs all give 0 rather than an error.
        EXPECT_EQ(sampling_arcsec(pixel, focal), 0.0) << pixel << " " << focal;
    }
    EXPECT_EQ(dawes_limit(0.0), 0.0);
    EXPECT_EQ(dawes_limit(-100.0), 0.0);
}

class SamplingVerdictTest : public ::testing::Test {
protected:
    // Runs before each test so the verdicts come in German, the language of the expected texts.
    void SetUp() override { set_language("de"); }
};

TEST_F(SamplingVerdictTest, GermanTextsAndLamps) {
    const QString aperture =
        QStringLiteral(" Für eine genauere Einordnung zusätzlich die Öffnung eintragen.");
    // Builds the shared sentence about pixels per detail; the count uses a decimal comma, as
    // German number formatting requires.
    auto detail = [](const char* px) {
        return QString::fromUtf8(px) +
               QStringLiteral(
                   " Pixel pro kleinstem auflösbarem Detail (theoretische Grenze der Öffnung: 0,58″).");
    };
    struct Case {
        double s;
        std::optional<double> dawes;
        SamplingVerdict expected;
    };
    // With aperture, 0.58 / 0.3 ≈ 1.9 is good, 0.58 / 0.5 ≈ 1.2 too coarse and 0.58 / 0.1 = 5.8
    // too fine. Without aperture, or with 0, the fixed ranges and the hint to enter it apply.
    // Scales of 0 or below give empty texts and the Mid lamp.
    const Case cases[] = {
        {0.3,
         0.58,
         {"GUT", "Gut abgetastet — " + detail("1,9") + " Das ist genau der Bereich, den man anstrebt.",
          Lamp::Ok}},
        {0.5,
         0.58,
         {"ZU GROB",
          "Unterabgetastet — " + detail("1,2") +
              " Feine Details gehen verloren, weil sie kleiner als ein Pixel sind. Eine Barlowlinse oder ein "
              "längerer Auszug würde helfen.",
          Lamp::Low}},
        {0.1,
         0.58,
         {"ZU FEIN",
          "Überabgetastet — " + detail("5,8") +
              " Das Bild ist stärker vergrößert als die Optik hergibt: mehr Rauschen und längere Belichtung, "
              "ohne "
              "zusätzliches Detail.",
          Lamp::Mid}},
        {0.3,
         std::nullopt,
         {"GUT", "Liegt im üblichen Bereich für Sonne, Mond und Planeten." + aperture, Lamp::Ok}},
        {0.3, 0.0, {"GUT", "Liegt im üblichen Bereich für Sonne, Mond und Planeten." + aperture, Lamp::Ok}},
        {1.2,
         std::nullopt,
         {"EHER GROB", "Für Sonne, Mond und Planeten eher grob abgetastet." + aperture, Lamp::Low}},
        {0.1,
         std::nullopt,
         {"EHER FEIN", "Sehr feine Abtastung — vermutlich stärker vergrößert als nötig." + aperture,
          Lamp::Mid}},
        {0.0, 0.58, {"", "", Lamp::Mid}},
        {-0.3, std::nullopt, {"", "", Lamp::Mid}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sampling_verdict(c.s, c.dawes), c.expected) << c.s << " " << c.dawes.value_or(-1.0);
    }
}

TEST_F(SamplingVerdictTest, LimitsThemselvesCountAsGood) {
    // 0.8 / 0.5 is exactly 1.6 and 0.8 / 0.2 exactly 4.0 pixels per detail.
    EXPECT_EQ(sampling_verdict(0.5, 0.8).lamp, Lamp::Ok);
    EXPECT_EQ(sampling_verdict(0.2, 0.8).lamp, Lamp::Ok);
    // Without an aperture, 1.0 and 0.15 are the bounds of the usual range and are still rated
    // good.
    EXPECT_EQ(sampling_verdict(1.0).lamp, Lamp::Ok);
    EXPECT_EQ(sampling_verdict(0.15).lamp, Lamp::Ok);
}

} // namespace
} // namespace keenstack
