// SPDX-License-Identifier: MIT
#include "analysis/core/metrics.h"

#include <new>

#include <malloc.h>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/core/fft.h"
#include "analysis/core/measures.h"
#include "analysis/core/memory.h"
#include "analysis/core/psd.h"
#include "analysis/core/window.h"
#include "analysis/profiles.h"
#include "child_process.h"
#include "i18n/i18n.h"
#include "lamp_print.h"
#include "qstring_print.h"
#include "synthetic.h"

namespace keenstack {
namespace {

// Every test builds its textured planes through here, so they all share one fixed third argument
// to the synthetic scene.
Plane texture(int width, int height) {
    return test::textured_scene(width, height, 7);
}

// session_warnings reads sizes, names, levels and factors only; the pixels are one grey value.
LoadedImage record(const QString& name, int width, int height = 40, double level = 0.25,
                   double factor = 1.0) {
    // Width and height are widened to size_t before multiplying, so the pixel count is formed in
    // the wider type. Every pixel holds the same value, level.
    LoadedImage image =
        test::loaded_image(name, Plane::from_values(width, height,
                                                    std::vector<float>(static_cast<std::size_t>(width) *
                                                                           static_cast<std::size_t>(height),
                                                                       static_cast<float>(level))));
    // These two fields are set after loading so that session_warnings sees exactly the level and
    // factor the test passed in.
    image.mean_level = level;
    image.drizzle_factor = factor;
    return image;
}

// Every analyze call in these tests uses the Sun profile, so band limits and the automatic window
// come from that one profile.
const Profile& sun() {
    return get_profile(Target::Sun);
}

// Passes no optics and no stacking-log quality, so only the spectrum, window and image fields get
// filled.
Metrics measure(const LoadedImage& image, std::optional<Rect> rect) {
    return analyze(image, sun(), rect, {}, std::nullopt);
}

// --- optics -----------------------------------------------------------------------------------

struct OpticsCase {
    // Also used as the generated test name.
    const char* name;
    // Written into Metrics before apply_optics runs; effective_arcsec and the optimum values are
    // derived from it.
    double mtf50;
    // Pixel size in µm, focal length in mm, aperture in mm. Zero or negative entries are treated
    // like missing ones.
    Optics optics;
    // An empty expectation means the field must stay unset.
    std::optional<double> sampling, effective, dawes, optimum_raw, optimum_percent;
};

// 3 µm at 2062.65 mm samples 0.3″/px; a 200 mm aperture resolves 0.58″.
const OpticsCase OPTICS_CASES[] = {
    {"NoOptics", 0.25, {}, {}, {}, {}, {}, {}},
    {"PixelAndFocalWithoutAperture", 0.25, {3.0, 2062.65, {}}, 0.3, 0.6, {}, {}, {}},
    {"MtfZeroWithCompleteOptics", 0.0, {3.0, 2062.65, 200.0}, 0.3, {}, 0.58, {}, {}},
    {"MtfQuarterReachesNinetySevenPercent", 0.25, {3.0, 2062.65, 200.0}, 0.3, 0.6, 0.58, 96.6667, 96.6667},
    {"MtfHalfIsCappedAtHundred", 0.5, {3.0, 2062.65, 200.0}, 0.3, 0.3, 0.58, 193.3333, 100.0},
    {"ZeroPixelSizeCountsAsMissing", 0.25, {0.0, 2062.65, 200.0}, {}, {}, {}, {}, {}},
    {"NegativeApertureCountsAsMissing", 0.25, {3.0, 2062.65, -200.0}, 0.3, 0.6, {}, {}, {}},
};

class ApplyOptics : public ::testing::TestWithParam<OpticsCase> {};

// The presence check is an ASSERT, so the value is never dereferenced when presence differs. The
// 1e-4 tolerance matches the four decimals written in the table.
void expect_optional_near(const char* field, std::optional<double> actual, std::optional<double> expected) {
    SCOPED_TRACE(field);
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-4);
    }
}

TEST_P(ApplyOptics, SetsExactlyTheFieldsItsInputsAllow) {
    const OpticsCase& c = GetParam();
    Metrics m;
    m.mtf50 = c.mtf50;
    apply_optics(m, c.optics);
    expect_optional_near("sampling_arcsec", m.sampling_arcsec, c.sampling);
    expect_optional_near("effective_arcsec", m.effective_arcsec, c.effective);
    expect_optional_near("dawes_arcsec", m.dawes_arcsec, c.dawes);
    expect_optional_near("optimum_raw", m.optimum_raw, c.optimum_raw);
    expect_optional_near("optimum_percent", m.optimum_percent, c.optimum_percent);
}

// The suite is named after each case's name field.
INSTANTIATE_TEST_SUITE_P(Metrics, ApplyOptics, ::testing::ValuesIn(OPTICS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an aperture but with absolute sharpness, effective_arcsec would be set (as in the
// PixelAndFocalWithoutAperture case). Here it is absent, so relative sharpness suppresses it. The
// Dawes and optimum values from the first call must also be cleared, not left over.
TEST(ApplyOptics, ClearsValuesOfEarlierOpticsAndSkipsRelativeSharpness) {
    Metrics m;
    m.mtf50 = 0.25;
    apply_optics(m, {3.0, 2062.65, 200.0});
    m.sharpness_is_relative = true;
    apply_optics(m, {3.0, 2062.65, std::nullopt});
    EXPECT_TRUE(m.sampling_arcsec.has_value());
    EXPECT_FALSE(m.effective_arcsec.has_value());
    EXPECT_FALSE(m.dawes_arcsec.has_value());
    EXPECT_FALSE(m.optimum_raw.has_value());
    EXPECT_FALSE(m.optimum_percent.has_value());
}

// measure passes empty optics, so none of the five derived fields may appear even though mtf50 is
// positive.
TEST(Analyze, WithoutOpticsLeavesAllFiveOpticsFieldsAbsent) {
    const Metrics m =
        measure(test::loaded_image(QStringLiteral("a.tif"), texture(300, 300)), Rect{0, 0, 256});
    EXPECT_GT(m.mtf50, 0.0);
    EXPECT_FALSE(m.sampling_arcsec || m.effective_arcsec || m.dawes_arcsec || m.optimum_raw ||
                 m.optimum_percent);
}

TEST(Analyze, PassesOpticsAndStackingLogQualityThrough) {
    const Metrics m = analyze(test::loaded_image(QStringLiteral("a.tif"), texture(300, 300)), sun(),
                              Rect{0, 0, 256}, {3.0, 2062.65, 200.0}, 71.5);
    ASSERT_GT(m.mtf50, 0.0);
    ASSERT_TRUE(m.effective_arcsec && m.optimum_raw);
    // The same formula the table uses: sampling 0.3″ divided by MTF50 and by 2.
    EXPECT_NEAR(*m.effective_arcsec, 0.3 / m.mtf50 / 2.0, 1e-12);
    EXPECT_NEAR(*m.optimum_raw, 100.0 * 0.58 / *m.effective_arcsec, 1e-9);
    // The stacking-log quality is stored unchanged.
    EXPECT_EQ(m.as3_quality, std::optional<double>(71.5));
}

// --- the record ---------------------------------------------------------------------------------

TEST(Metrics, DefaultsMarkNothingMeasured) {
    // A default-built record has no window, crop, sharpness in dB or stacking-log quality, and
    // both lamps start at Mid.
    const Metrics m;
    EXPECT_EQ(m.drizzle_factor, 1.0);
    EXPECT_EQ(m.channels, 1);
    EXPECT_EQ(m.bit_depth, 16);
    EXPECT_TRUE(m.score_valid);
    EXPECT_EQ(m.lamp, Lamp::Mid);
    EXPECT_EQ(m.quality_lamp, Lamp::Mid);
    EXPECT_FALSE(m.rect || m.crop || m.sharpness_db || m.as3_quality);
    EXPECT_EQ(m.align_shift, std::make_pair(0, 0));
}

// Each measure is set to a distinct value, so the comparison checks both the names and their
// order.
TEST(Metrics, RawValuesListTheSevenMeasuresInOrder) {
    Metrics m;
    m.mtf50 = 1;
    m.detail_energy = 2;
    m.local_sharpness = 3;
    m.snr = 4;
    m.noise_floor = 5;
    m.contrast = 6;
    m.tonal_range = 7;
    const std::vector<std::pair<QString, double>> expected{
        {"mtf50", 1},       {"detail_energy", 2}, {"local_sharpness", 3}, {"snr", 4},
        {"noise_floor", 5}, {"contrast", 6},      {"tonal_range", 7}};
    EXPECT_EQ(m.raw_values(), expected);
}

// --- analyze ------------------------------------------------------------------------------------

struct BandCase {
    // Edge length of the square window, in pixels.
    int window;
    // First and last spectrum bin index of the Sun band for that window.
    int first;
    int last; // included
};

class DetailEnergy : public ::testing::TestWithParam<BandCase> {};

// The expected energy is rebuilt from the returned spectrum with the same floor and cleaning
// helpers, then summed over the band's bins.
TEST_P(DetailEnergy, SumsTheCleanSpectrumOverTheSunBand) {
    const BandCase c = GetParam();
    const Metrics m =
        measure(test::loaded_image(QStringLiteral("a.tif"), texture(600, 600)), Rect{20, 30, c.window});
    const std::vector<double> clean = signal_psd(m.psd, spectral_floor(m.psd));
    double expected = 0.0;
    for (int i = c.first; i <= c.last; ++i) {
        expected += clean[static_cast<std::size_t>(i)];
    }
    // The bin just past the band must carry energy. Otherwise a band one bin too long would give
    // the same sum and pass unnoticed.
    ASSERT_GT(clean[static_cast<std::size_t>(c.last + 1)], 0.0); // an overlong band would show
    EXPECT_DOUBLE_EQ(m.detail_energy, expected);
}

// Band limits as bin indices for a 512-pixel and a 256-pixel window.
INSTANTIATE_TEST_SUITE_P(Metrics, DetailEnergy,
                         ::testing::Values(BandCase{512, 50, 124}, BandCase{256, 25, 61}),
                         [](const auto& info) { return "Window" + std::to_string(info.param.window); });

// The path, sizes, drizzle data, channels, bit depth and mean level are all set to values a
// default image would not have, so each copied field is checked.
TEST(Analyze, FillsSpectrumWindowAndImageFields) {
    LoadedImage image = test::loaded_image(QStringLiteral("/stacks/Sol_drizzle15.tif"), texture(400, 300));
    // raw_shape holds height first: the test expects raw_width 600 and raw_height 450.
    image.raw_shape = {450, 600};
    image.drizzle_factor = 1.5;
    image.drizzle_source = QStringLiteral("Dateiname");
    image.channels = 3;
    image.bit_depth = 8;
    image.mean_level = 0.42;
    const Metrics m = measure(image, Rect{10, 20, 256});
    // name keeps only the file part of the path.
    EXPECT_EQ(m.name, QStringLiteral("Sol_drizzle15.tif"));
    EXPECT_EQ(m.path, QStringLiteral("/stacks/Sol_drizzle15.tif"));
    // A 256-pixel window yields 256 / 2 − 1 = 127 bins.
    ASSERT_EQ(m.psd.size(), 127u);
    ASSERT_EQ(m.psd_bins.size(), 127u);
    EXPECT_EQ(m.mtf_curve.size(), 127u);
    EXPECT_EQ(m.mtf_curve, whitened_curve(m.psd, m.psd_bins, spectral_floor(m.psd)));
    EXPECT_EQ(m.mtf50, mtf50_from_psd(m.psd, m.psd_bins, spectral_floor(m.psd)));
    // The first bin sits at 1 / window.
    EXPECT_DOUBLE_EQ(m.psd_bins.front(), 1.0 / 256.0);
    EXPECT_EQ(m.rect, (Rect{10, 20, 256}));
    EXPECT_EQ(m.window_size, 256);
    ASSERT_TRUE(m.crop);
    ASSERT_EQ(m.crop->width(), 256);
    ASSERT_EQ(m.crop->height(), 256);
    // The crop starts at the rect's corner: crop index (0, 0) reads image (10, 20) and (255, 255)
    // reads (265, 275).
    EXPECT_EQ((*m.crop)(0, 0), image.data(10, 20));
    EXPECT_EQ((*m.crop)(255, 255), image.data(265, 275));
    EXPECT_EQ(m.raw_width, 600);
    EXPECT_EQ(m.raw_height, 450);
    // Native size is the plane's own 400 × 300, not raw_shape.
    EXPECT_EQ(m.native_width, 400);
    EXPECT_EQ(m.native_height, 300);
    EXPECT_EQ(m.drizzle_factor, 1.5);
    EXPECT_EQ(m.drizzle_source, QStringLiteral("Dateiname"));
    EXPECT_EQ(m.channels, 3);
    EXPECT_EQ(m.bit_depth, 8);
    EXPECT_EQ(m.mean_level, 0.42);
    EXPECT_GT(m.background_noise, 0.0);
    EXPECT_GT(m.local_sharpness, 0.0);
    EXPECT_GT(m.tonal_range, 0.0);
    EXPECT_GT(m.snr, 0.0);
}

// With no level stored by the loader, background_noise equals a fresh background_level of the
// plane. A stored level is taken as it is.
TEST(Analyze, TakesTheBackgroundLevelFoundWhileLoadingAndMeasuresItOtherwise) {
    LoadedImage image = test::loaded_image(QStringLiteral("a.tif"), texture(400, 300));
    EXPECT_EQ(measure(image, Rect{10, 20, 128}).background_noise, background_level(image.data));
    // 0.125 is exact in binary, so exact equality is fair.
    image.background_level = 0.125;
    EXPECT_EQ(measure(image, Rect{10, 20, 128}).background_noise, 0.125);
}

struct ClipCase {
    const char* name;
    Rect requested;
    Rect measured;
};

// On the 300 × 200 image, a 1000-pixel request shrinks to the shorter side, 200. x then moves to
// 300 − 200 = 100 and y to 0. A 100-pixel window at (250, 150) moves to (200, 100). Negative
// corners clamp to 0.
const ClipCase CLIP_CASES[] = {
    {"LargerThanImageShrinksToShorterSideAndMovesInside", {150, 30, 1000}, {100, 0, 200}},
    {"OverhangingIsMovedInside", {250, 150, 100}, {200, 100, 100}},
    {"NegativeCornerIsMovedInside", {-20, -5, 64}, {0, 0, 64}},
};

class ManualWindow : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ManualWindow, IsClippedToTheImageBeforeMeasuring) {
    const ClipCase& c = GetParam();
    const Metrics m = measure(test::loaded_image(QStringLiteral("a.tif"), texture(300, 200)), c.requested);
    EXPECT_EQ(m.rect, c.measured);
    EXPECT_EQ(m.window_size, c.measured.size);
    ASSERT_TRUE(m.crop);
    EXPECT_EQ(m.crop->width(), c.measured.size);
    // The spectrum length follows the clipped size: 200 → 99, 100 → 49, 64 → 31 bins.
    EXPECT_EQ(m.psd.size(), static_cast<std::size_t>(c.measured.size / 2 - 1));
}

INSTANTIATE_TEST_SUITE_P(Metrics, ManualWindow, ::testing::ValuesIn(CLIP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a rect, analyze uses auto_window for the Sun profile. On a 1000 × 800 scene that window
// is 440 pixels.
TEST(Analyze, WithoutWindowUsesTheProfilesAutomaticWindow) {
    const LoadedImage image = test::loaded_image(QStringLiteral("a.tif"), texture(1000, 800));
    const Metrics m = measure(image, std::nullopt);
    EXPECT_EQ(m.rect, auto_window(image.data, sun()));
    EXPECT_EQ(m.window_size, 440);
}

// message is the exact text what() must return.
struct FailureCase {
    const char* name;
    int width;
    int height;
    int window;
    const char* message;
};

// Windows of 16 and 17 both halve to 7 bins and are refused; 18 gives 8 bins and is accepted, as
// the test further down shows.
const FailureCase FAILURE_CASES[] = {
    {"SixteenPixelWindowHasNoSpectrum", 100, 100, 16, "Auswertefenster ist zu klein für ein Spektrum."},
    {"SeventeenPixelWindowHasNoSpectrum", 100, 100, 17, "Auswertefenster ist zu klein für ein Spektrum."},
    {"ImageSmallerThanEightPixelsLeavesNoWindow", 7, 7, 64, "Auswertefenster liegt außerhalb des Bildes."},
    {"EmptyPlaneIsNoImage", 0, 0, 64, "Interner Fehler: Bilddaten sind nicht 2D."},
};

class AnalyzeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AnalyzeFailure, RaisesItsMessage) {
    const FailureCase& c = GetParam();
    // A zero width builds an empty Plane instead of asking the scene generator for a 0 × 0
    // texture.
    const LoadedImage image =
        test::loaded_image(QStringLiteral("a.tif"), c.width > 0 ? texture(c.width, c.height) : Plane{});
    // FAIL is reached only if analyze returns. Any exception other than AnalysisError escapes and
    // fails the test on its own.
    try {
        measure(image, Rect{0, 0, c.window});
        FAIL() << "no AnalysisError";
    } catch (const AnalysisError& error) {
        EXPECT_STREQ(error.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Metrics, AnalyzeFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The smallest window accepted here: 18 / 2 − 1 = 8 bins.
TEST(Analyze, EighteenPixelWindowGivesTheSmallestSpectrum) {
    const Metrics m = measure(test::loaded_image(QStringLiteral("a.tif"), texture(100, 100)), Rect{0, 0, 18});
    EXPECT_EQ(m.psd.size(), 8u);
}

// --- measuring_memory --------------------------------------------------------------------------

// Aligning and measuring an image on a fresh thread, whose transform scratch is still to be made,
// fits into what the run reserves for it. The transforms are planned first, as the run plans them
// before it loads.
TEST(MeasuringMemory, BoundsWhatAligningAndMeasuringAnImageTakeOnAFreshThread) {
    // The child's memory limit is an address-space cap, which cannot be used under the sanitizers.
    if (test::SANITIZED) {
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    }
    for (const int size : {256, 1024}) {
        SCOPED_TRACE(size);
        // The image is 40 pixels larger than the window, so the rect at (20, 20) lies wholly
        // inside.
        const LoadedImage image = test::loaded_image(QStringLiteral("a.tif"), texture(size + 40, size + 40));
        const Rect rect{20, 20, size};
        prepare_transforms(size, size);
        const auto measure_within = [&](std::uint64_t headroom) {
            // The new std::thread's stack counts against the cap too, so its size is added on top
            // of the headroom under test.
            return test::in_child_with_headroom(headroom + thread_stack_bytes(), [&] {
                // Large blocks from fresh mappings, not from what the test freed before.
                mallopt(M_MMAP_THRESHOLD, 64 << 10);
                QString said;
                // The work runs on a fresh thread so that its per-thread transform scratch is
                // allocated inside the limit. A bad_alloc becomes a message rather than a crash,
                // so the result can be compared as a string.
                std::thread([&] {
                    try {
                        const Aligned aligned = WindowAligner(image.data, rect).align(image.data);
                        analyze(image, sun(), aligned.window, Optics{}, std::nullopt);
                        said = QStringLiteral("measured");
                    } catch (const std::bad_alloc&) {
                        said = QStringLiteral("out of memory");
                    }
                }).join();
                return said;
            });
        };
        // The budget is the sum of the shared, per-thread and kept parts that measuring_memory
        // reports for this window size.
        const MeasuringMemory need = measuring_memory(size);
        EXPECT_EQ(measure_within(need.shared + need.per_thread + need.kept), "measured");
    }
}

// --- session_warnings ---------------------------------------------------------------------------

class SessionWarnings : public ::testing::Test {
protected:
    // Every expected string in these tests is German, and the decimal comma in 1,5× comes from
    // this language.
    void SetUp() override { set_language(QStringLiteral("de")); }
};

// A lone image gets no warnings, even when it is drizzled.
TEST_F(SessionWarnings, SingleDrizzledImageGivesNone) {
    EXPECT_TRUE(session_warnings({record("a.tif", 2000, 40, 0.25, 2.0)}).isEmpty());
}

// Widths up to two pixels apart count as one size.
TEST_F(SessionWarnings, WidthsWithinTwoPixelsGiveNone) {
    EXPECT_TRUE(
        session_warnings({record("a.tif", 1000), record("b.tif", 1001), record("c.tif", 1002)}).isEmpty());
}

// The range shows the smallest and largest size, 1000×40 to 1003×42, and only the odd image is
// named.
TEST_F(SessionWarnings, WidthThreePixelsOffNamesTheWiderImage) {
    const QStringList warnings =
        session_warnings({record("a.tif", 1000), record("b.tif", 1000), record("c.tif", 1003, 42)});
    const QStringList expected{QStringLiteral("Die Bilder haben unterschiedliche Abmessungen (1000×40 bis "
                                              "1003×42 px) und der Unterschied passt zu keinem "
                                              "üblichen Drizzle-Faktor. Sie stammen also vermutlich aus "
                                              "verschiedenen Aufnahmen — dann vergleicht das "
                                              "Powerspektrum unterschiedliche Motive und die Punktzahlen "
                                              "sind mit Vorsicht zu lesen. Betroffen: c.tif")};
    EXPECT_EQ(warnings, expected);
}

// Four images differ, but only the first three names are listed, followed by an ellipsis.
TEST_F(SessionWarnings, MoreThanThreeWiderImagesAreCutWithEllipsis) {
    const QStringList warnings =
        session_warnings({record("a.tif", 1000), record("b.tif", 1010), record("c.tif", 1010),
                          record("d.tif", 1010), record("e.tif", 1010)});
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("Betroffen: b.tif, c.tif, d.tif…")));
}

struct BrightnessCase {
    const char* name;
    double levels[3];
    bool warns;
};

// The third case shows that levels which include zeros yield no brightness warning, even with one
// image at 0.5.
const BrightnessCase BRIGHTNESS_CASES[] = {
    {"SpreadOfTwentyPercentIsTolerated", {0.20, 0.25, 0.30}, false},
    {"SpreadOfSixtyPercentWarns", {0.20, 0.25, 0.40}, true},
    {"AllBlackGivesNone", {0.0, 0.0, 0.5}, false},
};

// Takes the German SetUp from the fixture and adds the brightness cases as parameters.
class SessionBrightness : public SessionWarnings, public ::testing::WithParamInterface<BrightnessCase> {};

TEST_P(SessionBrightness, WarnsOnlyAboveThirtyFivePercent) {
    const BrightnessCase& c = GetParam();
    const QStringList warnings =
        session_warnings({record("a.tif", 1000, 40, c.levels[0]), record("b.tif", 1000, 40, c.levels[1]),
                          record("c.tif", 1000, 40, c.levels[2])});
    const QStringList expected =
        c.warns ? QStringList{QStringLiteral(
                      "Die mittlere Helligkeit unterscheidet sich deutlich zwischen den "
                      "Bildern. Unterschiedliche Streckung oder Belichtung verschiebt Kontrast "
                      "und Rauschgrund — vergleiche die Werte mit Vorsicht.")}
                : QStringList{};
    EXPECT_EQ(warnings, expected);
}

INSTANTIATE_TEST_SUITE_P(Metrics, SessionBrightness, ::testing::ValuesIn(BRIGHTNESS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Five images are drizzled and f is not. Only three names are shown and the other two appear as
// (+2). The factors are listed once each, in rising order.
TEST_F(SessionWarnings, DrizzleListsThreeNamesAndTheDistinctFactors) {
    const QStringList warnings = session_warnings(
        {record("a", 1000, 40, 0.25, 2.0), record("b", 1000, 40, 0.25, 2.0), record("c", 1000, 40, 0.25, 1.5),
         record("d", 1000, 40, 0.25, 3.0), record("e", 1000, 40, 0.25, 2.0), record("f", 1000)});
    const QStringList expected{QStringLiteral(
        "Als Drizzle erkannt (1,5×, 2×, 3×): a, b, c (+2). Diese Bilder wurden vor der Messung auf "
        "die native Pixelgröße zurückgerechnet, damit der Vergleich fair bleibt.")};
    EXPECT_EQ(warnings, expected);
}

// Each of the three causes is present once: c is 3 pixels wider, the levels 0.20–0.40 spread
// widely, and a is drizzled.
TEST_F(SessionWarnings, ComeInTheOrderSizesBrightnessDrizzle) {
    const QStringList warnings =
        session_warnings({record("a.tif", 1000, 40, 0.20, 2.0), record("b.tif", 1000, 40, 0.25),
                          record("c.tif", 1003, 40, 0.40)});
    ASSERT_EQ(warnings.size(), 3);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Die Bilder haben")));
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("Die mittlere Helligkeit")));
    EXPECT_TRUE(warnings[2].startsWith(QStringLiteral("Als Drizzle erkannt (2×): a.tif.")));
}

// The escaped name must appear in both the size warning and the drizzle warning.
TEST_F(SessionWarnings, EscapesMarkupInFileNames) {
    const QString name = QStringLiteral("Sol <b>wide & co.tif");
    const QString shown = QStringLiteral("Sol &lt;b&gt;wide &amp; co.tif");
    const QStringList warnings = session_warnings({record("a.tif", 1000), record(name, 1500, 40, 0.25, 1.5)});
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("Betroffen: ") + shown));
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("Als Drizzle erkannt (1,5×): ") + shown + "."));
}

TEST_F(SessionWarnings, FollowTheCurrentLanguage) {
    set_language(QStringLiteral("en"));
    const QStringList warnings =
        session_warnings({record("a.tif", 1000, 40, 0.25, 2.0), record("b.tif", 1000, 40, 0.25)});
    // The language is restored before any ASSERT can return early, so later tests still start from
    // German.
    set_language(QStringLiteral("de"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Detected as drizzle (2×): a.tif.")));
}

} // namespace
} // namespace keenstack
