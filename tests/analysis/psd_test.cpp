// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "analysis/core/filters.h"
#include "analysis/core/psd.h"
#include "synthetic.h"

namespace keenstack {
namespace {

using test::plane_from;
using test::textured_scene;

// The frequency axis of an n × n window: (i + 1) / n for even n.
std::vector<double> axis(int entries, int n) {
    std::vector<double> freq;
    for (int i = 0; i < entries; ++i) {
        freq.push_back((i + 1) / static_cast<double>(n));
    }
    return freq;
}

// The radial spectrum straight from its definition: a direct DFT, an explicit shift by n // 2
// and the truncated radius of every shifted element. Slow, for tiny patches.
std::vector<double> direct_radial_psd(const Plane& patch) {
    const int n = std::min(patch.width(), patch.height());
    double sum = 0.0;
    for (int y = 0; y < patch.height(); ++y) {
        for (int x = 0; x < patch.width(); ++x) {
            sum += patch(x, y);
        }
    }
    const double m = sum / static_cast<double>(patch.size());
    auto hann = [n](int k) { return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (n - 1)); };
    const int bins = n / 2;
    std::vector<double> sums(bins, 0.0);
    std::vector<int> counts(bins, 0);
    for (int ky = 0; ky < n; ++ky) {
        for (int kx = 0; kx < n; ++kx) {
            std::complex<double> f = 0.0;
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    const double phase = -2.0 * std::numbers::pi * (ky * y + kx * x) / n;
                    f += (patch(x, y) - m) * hann(y) * hann(x) * std::polar(1.0, phase);
                }
            }
            const int py = (ky + n / 2) % n;
            const int px = (kx + n / 2) % n;
            const int r =
                static_cast<int>(std::sqrt((py - n / 2) * (py - n / 2) + (px - n / 2) * (px - n / 2)));
            if (r < bins) {
                sums[r] += std::norm(f) / (n * n);
                ++counts[r];
            }
        }
    }
    std::vector<double> psd;
    for (int r = 1; r < bins; ++r) {
        psd.push_back(sums[r] / std::max(counts[r], 1));
    }
    return psd;
}

TEST(RadialPsd, LengthAndFrequenciesFollowTheShorterSide) {
    struct Case {
        int width, height, entries, n;
    };
    const Case cases[] = {
        {512, 512, 255, 512}, {256, 256, 127, 256}, {120, 100, 49, 100}, {100, 120, 49, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const RadialSpectrum s = radial_psd(test::gaussian_noise(c.width, c.height, 0.01, 7));
        ASSERT_EQ(s.psd.size(), static_cast<std::size_t>(c.entries));
        const std::vector<double> expected = axis(c.entries, c.n);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(s.freq[i], expected[i]);
        }
    }
}

TEST(RadialPsd, MatchesADirectTransformOnTinyPatches) {
    // 8 × 8 and an odd 11 × 9 patch: the odd edge checks the shift by n // 2 and the top-left cut.
    for (const auto& [width, height] : {std::pair{8, 8}, std::pair{11, 9}}) {
        const Plane patch = textured_scene(width, height, 3);
        const std::vector<double> expected = direct_radial_psd(patch);
        const RadialSpectrum s = radial_psd(patch);
        ASSERT_EQ(s.psd.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(s.psd[i], expected[i], 1e-12 * expected[i]) << width << "x" << height << " bin " << i;
        }
    }
}

TEST(RadialPsd, WidePatchIsMeasuredOnItsTopLeftSquare) {
    const Plane square = textured_scene(100, 100, 11);
    double sum = 0.0;
    for (std::size_t i = 0; i < square.size(); ++i) {
        sum += square.data()[i];
    }
    const double m = sum / static_cast<double>(square.size());
    // The extra columns hold the square's mean, so the whole patch has the same mean as the square.
    const Plane wide = plane_from(120, 100, [&](int x, int y) { return x < 100 ? square(x, y) : m; });
    const std::vector<double> expected = radial_psd(square).psd;
    const std::vector<double> psd = radial_psd(wide).psd;
    ASSERT_EQ(psd.size(), expected.size());
    for (std::size_t i = 0; i < psd.size(); ++i) {
        EXPECT_NEAR(psd[i], expected[i], 1e-6 * expected[i]) << i;
    }
}

TEST(RadialPsd, CosinePutsItsPowerAtItsRadius) {
    // 5 and 7 cycles across 64 pixels: radius √74 ≈ 8.60, truncated to 8 (rounding would give 9) → bin 7.
    const Plane patch = plane_from(64, 64, [](int x, int y) {
        return 0.5 + 0.2 * std::cos(2.0 * std::numbers::pi * (5.0 * x + 7.0 * y) / 64.0);
    });
    const std::vector<double> psd = radial_psd(patch).psd;
    const auto peak = std::max_element(psd.begin(), psd.end()) - psd.begin();
    EXPECT_EQ(peak, 7);
    // The Hann taper keeps the leak into far radii below a millionth.
    EXPECT_LT(psd[20], 1e-6 * psd[7]);
}

TEST(RadialPsd, WhiteNoiseFloorIsTheTaperedVariance) {
    // E|F|² / n² = σ² · (Σ w²)² / n² with Σ w² = 3 (n − 1) / 8 for the symmetric Hann window:
    // no correction for the taper's energy.
    const double sigma = 0.01;
    const int n = 256;
    const double taper = 3.0 * (n - 1) / (8.0 * n);
    const double expected = sigma * sigma * taper * taper;
    const RadialSpectrum s = radial_psd(test::gaussian_noise(n, n, sigma, 42));
    EXPECT_NEAR(spectral_floor(s.psd), expected, 0.08 * expected);
}

TEST(RadialPsd, DegeneratePatchesGiveShortOrEmptySpectra) {
    EXPECT_TRUE(radial_psd(Plane{}).psd.empty());
    EXPECT_TRUE(radial_psd(plane_from(3, 9, [](int x, int y) { return x * y; })).psd.empty());
    const RadialSpectrum one = radial_psd(plane_from(7, 5, [](int x, int y) { return x + y; }));
    ASSERT_EQ(one.psd.size(), 1u);
    EXPECT_DOUBLE_EQ(one.freq[0], 0.25);
}

TEST(SpectralMeasures, ConstantPatchGivesZerosEverywhere) {
    const RadialSpectrum s = radial_psd(plane_from(64, 64, [](int, int) { return 0.3; }));
    ASSERT_EQ(s.psd.size(), 31u);
    EXPECT_EQ(s.psd, std::vector<double>(31, 0.0));
    EXPECT_EQ(spectral_floor(s.psd), 0.0);
    EXPECT_EQ(whitened_curve(s.psd, s.freq), std::vector<double>(31, 0.0));
    EXPECT_EQ(mtf50_from_psd(s.psd, s.freq), 0.0);
    EXPECT_EQ(noise_plateau_bin(s.psd, spectral_floor(s.psd)), 0);
}

TEST(Smooth, AveragesFiveNeighboursWithZerosOutside) {
    EXPECT_EQ(detail::_smooth({5.0, 5.0, 5.0, 5.0, 5.0}), (std::vector<double>{3.0, 4.0, 5.0, 4.0, 3.0}));
    EXPECT_EQ(detail::_smooth({1.0, 2.0, 3.0, 4.0}), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(detail::_smooth({1.0, 2.0, 3.0}, 1), (std::vector<double>{1.0, 2.0, 3.0}));
    const std::vector<double> out = detail::_smooth({0.0, 0.0, 10.0, 0.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(out, (std::vector<double>{2.0, 2.0, 2.0, 2.0, 2.0, 0.0, 0.0}));
}

TEST(SpectralFloor, IsTheMedianOfTheTopTwelvePercent) {
    struct Case {
        int size;
        double expected;
    };
    // Entry i holds 1000 − i, falling like a real spectrum: 255 → tail 224 … 254, median at 239;
    // 127 → 111 … 126, 16 values, mean of those at 118 and 119; 12 → 10 … 11; 11 entries are too few.
    const Case cases[] = {{255, 761.0}, {127, 881.5}, {12, 989.5}, {11, 0.0}, {0, 0.0}};
    for (const Case& c : cases) {
        std::vector<double> spectrum(static_cast<std::size_t>(c.size));
        for (std::size_t i = 0; i < spectrum.size(); ++i) {
            spectrum[i] = 1000.0 - static_cast<double>(i);
        }
        EXPECT_EQ(spectral_floor(spectrum), c.expected) << c.size;
    }
}

TEST(SignalPsd, SubtractsTheFloorAndNeverGoesNegative) {
    EXPECT_EQ(signal_psd({3.0, 1.0, 0.5, 2.0}, 1.0), (std::vector<double>{2.0, 0.0, 0.0, 1.0}));
}

TEST(WhitenedCurve, ReferenceBandFollowsTheLength) {
    // A single spike spreads over five entries when smoothed; the fit needs three of them inside
    // the band lo … hi − 1. A spike at lo or hi − 1 puts three inside, one at lo − 1 or hi only two.
    struct Case {
        int size, lo, hi;
    };
    const Case cases[] = {{255, 10, 40}, {127, 5, 20}, {63, 2, 10}, {16, 2, 6}};
    for (const Case& c : cases) {
        const std::vector<double> freq = axis(c.size, 2 * (c.size + 1));
        auto curve_with_spike_at = [&](int index) {
            std::vector<double> spectrum(static_cast<std::size_t>(c.size), 0.0);
            spectrum[static_cast<std::size_t>(index)] = 1.0;
            const std::vector<double> w = whitened_curve(spectrum, freq);
            return std::any_of(w.begin(), w.end(), [](double v) { return v != 0.0; });
        };
        EXPECT_TRUE(curve_with_spike_at(c.lo)) << c.size;
        EXPECT_FALSE(curve_with_spike_at(c.lo - 1)) << c.size;
        EXPECT_TRUE(curve_with_spike_at(c.hi - 1)) << c.size;
        EXPECT_FALSE(curve_with_spike_at(c.hi)) << c.size;
    }
}

TEST(WhitenedCurve, PowerLawSceneIsFlatInItsReferenceBand) {
    // The scene's amplitude falls as 1 / f: whitening divides exactly that out.
    const RadialSpectrum s = radial_psd(textured_scene(256, 256, 5));
    const std::vector<double> w = whitened_curve(s.psd, s.freq, spectral_floor(s.psd));
    for (int i = 5; i < 20; ++i) {
        EXPECT_NEAR(w[static_cast<std::size_t>(i)], 0.9, 0.2) << i;
    }
}

TEST(WhitenedCurve, MismatchedOrShortInputGivesZeros) {
    const std::vector<double> spectrum(20, 1.0);
    EXPECT_EQ(whitened_curve(spectrum, axis(19, 40)), std::vector<double>(20, 0.0));
    EXPECT_EQ(whitened_curve(std::vector<double>(15, 1.0), axis(15, 32)), std::vector<double>(15, 0.0));
}

TEST(Mtf50FromPsd, CurveThatNeverFallsGivesTheLastFrequency) {
    // A flat spectrum stays at 1 up to the damped last two entries (0.8 and 0.6), never below 0.5.
    const std::vector<double> spectrum(255, 1e-4);
    EXPECT_DOUBLE_EQ(mtf50_from_psd(spectrum, axis(255, 512)), 255.0 / 512.0);
}

TEST(Mtf50FromPsd, FifteenEntriesHaveAFloorButNoMtf50) {
    const std::vector<double> spectrum(15, 1e-4);
    EXPECT_GT(spectral_floor(spectrum), 0.0);
    EXPECT_EQ(mtf50_from_psd(spectrum, axis(15, 32)), 0.0);
}

TEST(Mtf50FromPsd, GaussianBlurOfAPowerLawSceneGivesTheModelValue) {
    // A Gaussian blur of sigma s passes exp(−2π² s² f²). The fit in the reference band takes up
    // part of that fall-off, so MTF50 reads above the blur's own 0.1874 / s; the expected figures
    // are the method applied to the exact model amplitude 1 / f · exp(−2π² s² f²) of 127 entries.
    struct Case {
        double sigma, model;
    };
    const Plane scene = textured_scene(256, 256, 9);
    double previous = 0.5;
    for (const Case c : {Case{1.0, 0.2161}, Case{1.5, 0.1552}, Case{2.0, 0.1261}}) {
        const RadialSpectrum s = radial_psd(gaussian_filter(scene, c.sigma));
        const double mtf50 = mtf50_from_psd(s.psd, s.freq, spectral_floor(s.psd));
        EXPECT_NEAR(mtf50, c.model, 0.08 * c.model) << c.sigma;
        EXPECT_LT(mtf50, previous);
        previous = mtf50;
    }
}

TEST(Mtf50Crossing, InterpolatesBetweenTheEntriesAroundOneHalf) {
    const std::vector<double> freq = axis(255, 512);
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> values; // entries set on a curve of ones
        int start;
        double expected;
    };
    const Case cases[] = {
        {"midway", {{49, 0.6}, {50, 0.4}}, 40, 50.5 / 512.0},
        // Fallen below one half before the start: t = (0.3 − 0.5) / (0.3 − 0.2) = −2.
        {"extended downwards", {{39, 0.3}, {40, 0.2}}, 40, 38.0 / 512.0},
        {"flat below one half", {{39, 0.4}, {40, 0.4}}, 40, 41.0 / 512.0},
        {"clamped at zero", {{0, 0.49}, {1, 0.489999}}, 1, 0.0},
        {"never below", {}, 40, 255.0 / 512.0},
    };
    for (const Case& c : cases) {
        std::vector<double> curve(255, 1.0);
        for (const auto& [index, value] : c.values) {
            curve[static_cast<std::size_t>(index)] = value;
        }
        if (!c.values.empty()) {
            std::fill(curve.begin() + c.values.back().first + 1, curve.end(), 0.1);
        }
        EXPECT_NEAR(detail::mtf50_crossing(curve, freq, c.start), c.expected, 1e-12) << c.name;
    }
}

TEST(NoisePlateauBin, FirstEntryAtTwiceTheFloorOnTheReferenceScale) {
    struct Case {
        int size, index, expected;
    };
    // 150 · 256 / 255 = 150.59 → 151; 60 · 256 / 127 = 120.94 → 121.
    const Case cases[] = {{255, 150, 151}, {127, 60, 121}};
    for (const Case& c : cases) {
        // Power 10 up to index − 2 and 0 after: the smoothed value first reaches 10 / 5 = 2 ·
        // floor at `index`.
        std::vector<double> spectrum(static_cast<std::size_t>(c.size), 0.0);
        std::fill(spectrum.begin(), spectrum.begin() + c.index - 1, 10.0);
        EXPECT_EQ(noise_plateau_bin(spectrum, 1.0), c.expected) << c.size;
    }
}

TEST(NoisePlateauBin, NoneWithoutFloorOrCrossing) {
    const std::vector<double> high(255, 10.0);
    EXPECT_EQ(noise_plateau_bin(high, 1.0), 0);
    EXPECT_EQ(noise_plateau_bin(std::vector<double>(255, 0.0), 0.0), 0);
    EXPECT_EQ(noise_plateau_bin(std::vector<double>(15, 0.0), 1.0), 0);
}

} // namespace
} // namespace keenstack
