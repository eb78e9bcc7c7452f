// SPDX-License-Identifier: MIT
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include "analysis/core/image.h"
#include "analysis/core/measures.h"
#include "qstring_print.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

using detail::Axis;
using detail::LuminanceLayout;
using test::Compression;
using test::Sample;
using test::TiffPage;

// Non-finite sample values for the float cases, which check how NaN and infinities are mapped and
// whether they widen the stretch range.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
// 0.2126 · 10 + 0.7152 · 20 + 0.0722 · 30 = 18.596 in double, to float, then / 255 in float.
constexpr float LUMA_10_20_30 = 0.07292549312114716F;

// Each test gets its own QTemporaryDir, so files written by one test never collide with another's
// and are removed when the fixture is destroyed.
class ImageFiles : public ::testing::Test {
protected:
    // Only joins the name onto the temporary directory; the file need not exist, which the
    // missing-file tests rely on.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Encodes the pages with test::write_tiff and returns the path, so a test can pass the result
    // straight to load_image or peek_size; big_endian selects the byte order of the written file.
    QString write(const QString& name, const std::vector<TiffPage>& pages, bool big_endian = false) const {
        const QString file = path(name);
        test::write_tiff(file, pages, big_endian);
        return file;
    }
    // Writes the bytes verbatim, for input that is not a TIFF at all. A failed open is only a
    // non-fatal expectation, so the test carries on and the later load reports the failure.
    QString write_bytes(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

private:
    QTemporaryDir dir_;
};

// Turns the outcome of load_image into one string so a test can compare it in a single EXPECT_EQ:
// the AnalysisError message, or "(loaded)" on success. Any other exception type propagates and
// fails the test.
QString load_error(const QString& path, std::optional<int> reference_width = std::nullopt) {
    try {
        load_image(path, reference_width);
    } catch (const AnalysisError& error) {
        return error.message();
    }
    return QStringLiteral("(loaded)");
}

// Compares dimensions first so memcmp never reads past the smaller plane, then compares the float
// bytes. The comparison is bitwise, so 0.0 and -0.0 differ, while identical NaN bit patterns count
// as equal.
bool same_values(const Plane& a, const Plane& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Setting block to the height puts the whole page in one strip. The default 64 × 48 lies above the
// 32 px minimum that load_image enforces.
TiffPage constant_page(Sample sample, double value, int width = 64, int height = 48) {
    TiffPage page;
    page.sample = sample;
    page.width = width;
    page.height = height;
    page.block = height;
    page.value = [value](int, int, int) { return value; };
    return page;
}

// --- normalisation, one pixel at a time ------------------------------------------------------

struct PixelCase {
    const char* name;
    Sample sample;
    int channels;
    // Sample generator called per channel c and pixel (x, y); its double result is written in the
    // page's sample type.
    std::function<double(int c, int x, int y)> value;
    // Column of row 0 whose normalised value is checked.
    int x;
    // Compared with EXPECT_EQ, so this must be the exact float result, not an approximation.
    float expected;
    int bit_depth;
    const char* dtype;
};

class LoadImagePixel : public ImageFiles, public ::testing::WithParamInterface<PixelCase> {};

// Only type, channel count and values are set; the page size comes from TiffPage's defaults. The
// expectations also fix the reported bit depth, channel count and dtype string.
TEST_P(LoadImagePixel, NormalisesAsTheTypeRequires) {
    const PixelCase& c = GetParam();
    TiffPage page;
    page.sample = c.sample;
    page.channels = c.channels;
    page.value = c.value;
    const LoadedImage image = load_image(write(QStringLiteral("pixel.tif"), {page}));
    EXPECT_EQ(image.data(c.x, 0), c.expected);
    EXPECT_EQ(image.bit_depth, c.bit_depth);
    EXPECT_EQ(image.channels, c.channels);
    EXPECT_EQ(image.dtype, QString::fromLatin1(c.dtype));
}

// Column 0 of row 0 holds `first`, column 1 `second`, everything else `rest`.
std::function<double(int, int, int)> pixels(double first, double second, double rest) {
    // The channel argument is ignored, so every channel of a pixel gets the same value.
    return [=](int, int x, int y) { return y == 0 && x == 0 ? first : y == 0 && x == 1 ? second : rest; };
}

// The name generator makes each case's name the test suffix, so names must be unique valid
// identifiers. Worked numbers: 4095 / 65535 = 0.0624857, just below 1/16; int16 zero maps to 32768
// / 65535 = 0.5000076; 2^63 over the uint64 range gives 0.5; float 510 within [10, 1010] gives
// (510 − 10) / 1000 = 0.5; the two-channel case reads 51 / 255 = 0.2 from channel 0.
INSTANTIATE_TEST_SUITE_P(
    Types, LoadImagePixel,
    ::testing::Values(
        PixelCase{"Uint16TopIsOne", Sample::u16, 1, pixels(0, 65535, 4095), 1, 1.0F, 16, "uint16"},
        PixelCase{"Uint16TwelveBitDataStayBelowOneSixteenth", Sample::u16, 1, pixels(0, 65535, 4095), 2,
                  0.062485694885253906F, 16, "uint16"},
        PixelCase{"Uint8RgbIsRec709Luminance", Sample::u8, 3, [](int c, int, int) { return 10.0 * (c + 1); },
                  5, LUMA_10_20_30, 8, "uint8"},
        PixelCase{"Int16BottomIsZero", Sample::i16, 1, pixels(-32768, 32767, 0), 0, 0.0F, 16, "int16"},
        PixelCase{"Int16ZeroIsJustAboveHalf", Sample::i16, 1, pixels(-32768, 32767, 0), 2,
                  0.5000076293945312F, 16, "int16"},
        PixelCase{"Int8TopIsOne", Sample::i8, 1, pixels(-128, 127, 0), 1, 1.0F, 8, "int8"},
        PixelCase{"Uint32TopIsOne", Sample::u32, 1, pixels(0, 4294967295.0, 0), 1, 1.0F, 32, "uint32"},
        PixelCase{"Uint64MiddleIsHalf", Sample::u64, 1, pixels(0, 0x1p63, 0), 1, 0.5F, 64, "uint64"},
        PixelCase{"Int64BottomIsZero", Sample::i64, 1, pixels(-0x1p63, 0, 0), 0, 0.0F, 64, "int64"},
        PixelCase{"Float32InUnitRangeKept", Sample::f32, 1, [](int, int x, int) { return x / 100.0; }, 30,
                  0.3F, 32, "float32"},
        PixelCase{"Float32TenToThousandTenStretched", Sample::f32, 1, pixels(10, 1010, 510), 5, 0.5F, 32,
                  "float32"},
        PixelCase{"Float32ConstantGivesZero", Sample::f32, 1, pixels(0.7, 0.7, 0.7), 5, 0.0F, 32, "float32"},
        PixelCase{"Float32InfinityIsLeftOutOfTheRange", Sample::f32, 1, pixels(INF, 0.5, 0.25), 1, 0.5F, 32,
                  "float32"},
        PixelCase{"Float32InfinityGivesOne", Sample::f32, 1, pixels(INF, 0.5, 0.25), 0, 1.0F, 32, "float32"},
        PixelCase{"Float32NanGivesZero", Sample::f32, 1, pixels(NaN, 2.0, 1.0), 0, 0.0F, 32, "float32"},
        PixelCase{"Float32NanIgnoredInRange", Sample::f32, 1, pixels(NaN, 2.0, 1.0), 1, 1.0F, 32, "float32"},
        PixelCase{"Float16SubnormalKept", Sample::f16, 1, pixels(0x1p-24, 1.0, 0.5), 0, 0x1p-24F, 32,
                  "float16"},
        PixelCase{"Float16MinusInfinityGivesZero", Sample::f16, 1, pixels(-INF, 1.0, 0.5), 0, 0.0F, 32,
                  "float16"},
        PixelCase{"Float16MinusInfinityIsLeftOutOfTheRange", Sample::f16, 1, pixels(-INF, 1.0, 0.5), 1, 1.0F,
                  32, "float16"},
        PixelCase{"Float64MinusOneToOneStretched", Sample::f64, 1, pixels(-1.0, 1.0, 0.0), 2, 0.5F, 32,
                  "float64"},
        PixelCase{"TwoChannelsUseTheFirst", Sample::u8, 2, [](int c, int, int) { return c == 0 ? 51 : 255; },
                  3, 0.2F, 8, "uint8"}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

// Values y · 256 + x run through 0 … 65535 exactly once each, so the plane spans exactly 0 to 1
// with mean 0.5. The file name contains non-ASCII letters to check that path and name survive
// intact.
TEST_F(ImageFiles, LoadImage_FullSixteenBitRangeGivesZeroToOneWithItsMean) {
    TiffPage page;
    page.width = 256;
    page.height = 256;
    page.value = [](int, int x, int y) { return y * 256 + x; };
    const QString file = write(QStringLiteral("Sonne_Größe.tif"), {page});

    const LoadedImage image = load_image(file);

    EXPECT_EQ(image.path, file);
    EXPECT_EQ(image.name, QStringLiteral("Sonne_Größe.tif"));
    EXPECT_EQ(image.data(0, 0), 0.0F);
    EXPECT_EQ(image.data(255, 255), 1.0F);
    EXPECT_EQ(image.raw_shape, std::make_pair(256, 256));
    EXPECT_NEAR(image.mean_level, 0.5, 1e-9);
    EXPECT_EQ(image.drizzle_factor, 1.0);
    EXPECT_EQ(image.drizzle_source, QString());
    ASSERT_TRUE(image.preview.has_value());
    // At this size no downscaling is expected, so the preview is the data plane itself rather than
    // a copy.
    EXPECT_TRUE(image.preview->shares_storage_with(image.data));
    EXPECT_EQ(image.preview_scale, 1.0);
}

TEST_F(ImageFiles, LoadImage_FloatMeanIsTakenAfterNormalising) {
    TiffPage page = constant_page(Sample::f32, 0.0);
    // Columns alternate between 10 and 1010, which stretch to 0 and 1. Over an even width the mean
    // is 0.5; a mean taken on raw values would be 510.
    page.value = [](int, int x, int) { return 10.0 + 1000.0 * (x % 2); };
    const LoadedImage image = load_image(write(QStringLiteral("float.tif"), {page}));
    EXPECT_EQ(image.mean_level, 0.5);
}

TEST_F(ImageFiles, LoadImage_AlphaDoesNotChangeLuminance) {
    TiffPage rgb;
    rgb.sample = Sample::u8;
    rgb.channels = 3;
    TiffPage rgba = rgb;
    rgba.channels = 4;
    // The lambda copies rgb, so the colour channels repeat the RGB page's default values and only
    // the fourth channel carries a pattern.
    rgba.value = [rgb](int c, int x, int y) { return c == 3 ? (x * 37 + y) % 256 : rgb.value(c, x, y); };

    const LoadedImage colour = load_image(write(QStringLiteral("rgb.tif"), {rgb}));
    const LoadedImage with_alpha = load_image(write(QStringLiteral("rgba.tif"), {rgba}));

    EXPECT_EQ(with_alpha.channels, 4);
    // Equality is bitwise, so the alpha channel must not enter the luminance at all.
    EXPECT_TRUE(same_values(colour.data, with_alpha.data));
}

// --- sizes -----------------------------------------------------------------------------------

struct SideCase {
    int width;
    int height;
    bool loads;
};

class LoadImageSide : public ImageFiles, public ::testing::WithParamInterface<SideCase> {};

// Each side must be at least 32 pixels; 31 in either direction is rejected with the same message.
TEST_P(LoadImageSide, NeedsThirtyTwoPixelsEachWay) {
    const SideCase c = GetParam();
    const QString file = write(QStringLiteral("side.tif"), {constant_page(Sample::u8, 9, c.width, c.height)});
    EXPECT_EQ(load_error(file),
              c.loads ? QStringLiteral("(loaded)")
                      : QStringLiteral("Bild ist zu klein für eine sinnvolle Messung (min. 32 px)."));
}

INSTANTIATE_TEST_SUITE_P(Sides, LoadImageSide,
                         ::testing::Values(SideCase{31, 40, false}, SideCase{40, 31, false},
                                           SideCase{32, 32, true}));

// --- drizzle -----------------------------------------------------------------------------------

TEST_F(ImageFiles, LoadImage_ReducesDoubleWidthStackToNativeGrid) {
    TiffPage page = constant_page(Sample::u16, 0, 2001, 64);
    page.value = [](int, int x, int y) { return (x * 31 + y * 17) % 65536; };
    // The 2001 px width over the 1000 px reference width gives a ratio of about 2.001, which is
    // expected to become a drizzle factor of exactly 2.0.
    const LoadedImage image = load_image(write(QStringLiteral("wide.tif"), {page}), 1000);

    EXPECT_EQ(image.width(), 1000); // 1000.5 rounds to the even neighbour
    EXPECT_EQ(image.height(), 32);
    // The pair is (rows, columns) of the file as stored, here 64 high and 2001 wide, before
    // reduction.
    EXPECT_EQ(image.raw_shape, std::make_pair(64, 2001));
    EXPECT_EQ(image.drizzle_factor, 2.0);
    EXPECT_EQ(image.drizzle_source, QStringLiteral("Größenverhältnis"));
    double sum = 0.0;
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        sum += static_cast<double>(image.data.data()[i]);
    }
    // The mean level must be the mean of the reduced plane, recomputed here in double over every
    // value.
    EXPECT_DOUBLE_EQ(image.mean_level, sum / static_cast<double>(image.data.size()));
    // The reduced 1000 × 32 plane is small enough to serve as its own preview.
    EXPECT_TRUE(image.preview->shares_storage_with(image.data));
}

TEST_F(ImageFiles, LoadImage_ReducesOnTheNameAloneWithoutReference) {
    // Without a reference width the factor comes from the file name: "1,5" with a decimal comma
    // gives 1.5, and 96 / 1.5 = 64 on each side.
    const LoadedImage image =
        load_image(write(QStringLiteral("Mars Drizzle 1,5.tif"), {constant_page(Sample::u8, 51, 96, 96)}));
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 64);
    EXPECT_EQ(image.drizzle_source, QStringLiteral("Dateiname"));
    // A constant plane stays constant through the reduction; the tolerance allows for rounding in
    // the resampling.
    EXPECT_NEAR(image.data(10, 10), 0.2F, 1e-6F);
}

TEST_F(ImageFiles, LoadImage_MeasuresTheBackgroundOfTheNativePlaneWhileLoading) {
    struct Case {
        const char* name;
        TiffPage page;
        std::optional<int> reference_width;
    };
    // Grain on a slope, within the range of 8-bit samples for the narrow RGB image.
    const auto textured = [](int c, int x, int y) {
        // For the RGB image the largest value is 80 + 96 + 129 / 8 ≈ 192, still inside the 8-bit
        // range.
        return 40.0 * c + (x * 7919 + y * 104729) % 97 + x / 8.0;
    };
    std::vector<Case> cases;
    cases.push_back({"grey.tif", constant_page(Sample::u16, 0, 1000, 700), std::nullopt});
    cases.push_back({"float.tif", constant_page(Sample::f32, 0, 333, 250), std::nullopt});
    cases.push_back({"rgb.tif", constant_page(Sample::u8, 0, 130, 97), std::nullopt});
    cases.back().page.channels = 3;
    // A 400 px stack against a 200 px reference width, so the level must come from the reduced
    // plane.
    cases.push_back({"drizzled.tif", constant_page(Sample::u16, 0, 400, 300), 200});
    for (Case& c : cases) {
        c.page.value = textured;
        const LoadedImage image = load_image(write(QString::fromLatin1(c.name), {c.page}), c.reference_width);
        // ASSERT stops the whole test at the first image without a level, because the next line
        // dereferences it.
        ASSERT_TRUE(image.background_level.has_value()) << c.name;
        EXPECT_GT(*image.background_level, 0.0) << c.name;
        // Bitwise equality with background_level on the final data: the level gathered while
        // loading must match a recomputation on the luminance plane after any reduction.
        EXPECT_EQ(*image.background_level, background_level(image.data)) << c.name;
    }
}

// --- preview -----------------------------------------------------------------------------------

Plane ramp_plane(int width, int height) {
    PlaneWriter writer(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            writer.row(y)[x] = static_cast<float>(x + y) / static_cast<float>(width + height);
        }
    }
    // finish is called on an rvalue, so the writer is consumed and cannot be written to
    // afterwards.
    return std::move(writer).finish();
}

TEST(MakePreview, HalvesA2800By2000Plane) {
    // 2800 × 2000 is expected to halve to 1400 × 1000, with the scale reported as 0.5.
    const auto [preview, scale] = detail::_make_preview(ramp_plane(2800, 2000));
    EXPECT_EQ(preview.width(), 1400);
    EXPECT_EQ(preview.height(), 1000);
    EXPECT_EQ(scale, 0.5);
}

TEST(MakePreview, KeepsA1400By900PlaneItself) {
    const Plane plane = ramp_plane(1400, 900);
    const auto [preview, scale] = detail::_make_preview(plane);
    // The preview must be the same storage, not a copy, and the scale 1.0.
    EXPECT_TRUE(preview.shares_storage_with(plane));
    EXPECT_EQ(scale, 1.0);
}

TEST_F(ImageFiles, LoadImage_PreviewMadeWhileDecodingEqualsThePreviewOfTheData) {
    for (const Sample sample : {Sample::u16, Sample::f32}) {
        // Both an integer and a float type are checked, so the preview built during decoding must
        // match the one made from the finished data for both kinds of normalisation.
        TiffPage page = constant_page(sample, 0, 1500, 40);
        page.value = [](int, int x, int y) { return (x * 13 + y * 7) % 1000; };
        const LoadedImage image = load_image(write(QStringLiteral("wide.tif"), {page}));
        const auto [expected, scale] = detail::_make_preview(image.data);
        ASSERT_TRUE(image.preview.has_value());
        EXPECT_EQ(image.preview->width(), 1400);
        EXPECT_TRUE(same_values(*image.preview, expected));
        // The 1500 px width shrinks to 1400, so the scale is 1400 / 1500 ≈ 0.933 and the height
        // shrinks in step.
        EXPECT_EQ(image.preview_scale, 1400.0 / 1500.0);
    }
}

// --- pages and axes ----------------------------------------------------------------------------

struct PagesCase {
    const char* name;
    // Each listed value becomes one constant u8 page at the default 64 × 48 size.
    std::vector<double> page_values; ///< one constant u8 page each
    int channels;
    float expected;
};

class LoadImagePages : public ImageFiles, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(LoadImagePages, ReadsPagesAsTheAxisRuleSays) {
    std::vector<TiffPage> pages;
    for (const double value : GetParam().page_values) {
        pages.push_back(constant_page(Sample::u8, value));
    }
    const LoadedImage image = load_image(write(QStringLiteral("pages.tif"), pages));
    EXPECT_EQ(image.channels, GetParam().channels);
    // All pixels of a page are equal, so any inner pixel such as (7, 7) stands for the whole
    // plane.
    EXPECT_EQ(image.data(7, 7), GetParam().expected);
}

// Three pages are weighted like RGB; two use the first page, 51 / 255 = 0.2; four weigh only the
// first three, like an alpha channel; five or more form a stack with one channel and the first
// page is used.
INSTANTIATE_TEST_SUITE_P(
    Counts, LoadImagePages,
    ::testing::Values(PagesCase{"ThreeGreyPagesAreColour", {10, 20, 30}, 3, LUMA_10_20_30},
                      PagesCase{"TwoPagesUseTheFirst", {51, 255}, 2, 0.2F},
                      PagesCase{"FourPagesWeighTheFirstThree", {10, 20, 30, 255}, 4, LUMA_10_20_30},
                      PagesCase{"FivePagesAreAStack", {51, 255, 255, 255, 255}, 1, 0.2F}),
    [](const ::testing::TestParamInfo<PagesCase>& info) { return info.param.name; });

TEST_F(ImageFiles, LoadImage_ReducedAndOtherShapedPagesStayOutOfTheSeries) {
    TiffPage reduced = constant_page(Sample::u8, 30);
    reduced.reduced = true;
    const TiffPage smaller = constant_page(Sample::u8, 30, 32, 32);
    // Of the four pages, the reduced one and the 32 × 32 one are expected to be skipped, which
    // leaves the 51 page and the 255 page: two channels, with the first page giving 0.2.
    const QString file = write(QStringLiteral("pyramid.tif"), {constant_page(Sample::u8, 51), reduced,
                                                               smaller, constant_page(Sample::u8, 255)});
    const LoadedImage image = load_image(file);
    EXPECT_EQ(image.channels, 2);
    EXPECT_EQ(image.data(0, 0), 0.2F);
}

TEST_F(ImageFiles, LoadImage_DecodesAndChecksOnlyThePagesItUses) {
    TiffPage first = constant_page(Sample::u8, 51);
    first.compression = Compression::deflate;
    TiffPage other = first;
    other.value = [](int, int, int) { return 255; };
    // The last page's only strip claims more bytes than the file has.
    const QString stack = write(QStringLiteral("stack.tif"), {first, other, other, other, other, other});
    // Page indices are zero-based: page 5 is the last of the six-page stack, which load_image
    // never needs because a stack uses only its first page.
    test::patch_tag(stack, 5, TIFFTAG_STRIPBYTECOUNTS, 1U << 24);
    const QString colour = write(QStringLiteral("colour.tif"), {first, other, other});
    // In the three-page colour file page 2 feeds the luminance, so its corrupt strip must surface
    // as an error.
    test::patch_tag(colour, 2, TIFFTAG_STRIPBYTECOUNTS, 1U << 24);

    const LoadedImage image = load_image(stack);
    EXPECT_EQ(image.channels, 1);
    EXPECT_EQ(image.data(3, 3), 0.2F);
    EXPECT_EQ(load_error(colour),
              QStringLiteral("TIFF konnte nicht gelesen werden (Bilddaten größer als die Datei)."));
}

struct AxesCase {
    const char* name;
    std::vector<Axis> axes;
    // The case names show the layout's fields: the two axes that form the plane, the optional
    // colour axis and the channel count.
    LuminanceLayout expected;
};

class ToLuminance : public ::testing::TestWithParam<AxesCase> {};

TEST_P(ToLuminance, PicksPlaneAndColourAxes) {
    EXPECT_EQ(detail::_to_luminance(GetParam().axes), GetParam().expected);
}

// These helpers build an Axis of the named kind with length n, to keep the case table short.
constexpr Axis page(int n) {
    return {Axis::Kind::page, n};
}
constexpr Axis sample(int n) {
    return {Axis::Kind::sample, n};
}
constexpr Axis row(int n) {
    return {Axis::Kind::row, n};
}
constexpr Axis column(int n) {
    return {Axis::Kind::column, n};
}

// TwoPages gives two channels but no colour axis; SingleRowDropped drops the length-1 row and
// builds the plane from page and column; in FirstOfEquallyShortAxesIsColour the 3-long row and the
// 3-long sample tie, the earlier row becomes the colour axis and column and sample form the plane.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ToLuminance,
    ::testing::Values(
        AxesCase{"Grey", {row(40), column(50)}, {row(40), column(50), std::nullopt, 1}},
        AxesCase{"InterleavedRgb", {row(40), column(50), sample(3)}, {row(40), column(50), sample(3), 3}},
        AxesCase{"PlanarRgba", {sample(4), row(40), column(50)}, {row(40), column(50), sample(4), 4}},
        AxesCase{"ThreePages", {page(3), row(40), column(50)}, {row(40), column(50), page(3), 3}},
        AxesCase{"TwoPages", {page(2), row(40), column(50)}, {row(40), column(50), std::nullopt, 2}},
        AxesCase{"StackOfRgbPages",
                 {page(9), row(40), column(50), sample(3)},
                 {row(40), column(50), sample(3), 3}},
        AxesCase{"FiveSamplesKeepRowZero",
                 {row(40), column(50), sample(5)},
                 {column(50), sample(5), std::nullopt, 1}},
        AxesCase{"SingleRowDropped", {page(40), row(1), column(50)}, {page(40), column(50), std::nullopt, 1}},
        AxesCase{"TwoAxesKeptEvenIfOneLong", {row(1), column(50)}, {row(1), column(50), std::nullopt, 1}},
        AxesCase{"FirstOfEquallyShortAxesIsColour",
                 {row(3), column(50), sample(3)},
                 {column(50), sample(3), row(3), 3}}),
    [](const ::testing::TestParamInfo<AxesCase>& info) { return info.param.name; });

TEST(ToLuminance, OneAxisHasAnUnexpectedShape) {
    try {
        // A single axis cannot form a plane, so _to_luminance must throw instead of returning a
        // layout.
        detail::_to_luminance({column(50)});
        // Reached only if nothing was thrown; FAIL ends the test.
        FAIL() << "no error";
    } catch (const AnalysisError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bild hat eine unerwartete Form."));
    }
}

// --- every layout round trip -------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    Sample sample;
    int channels;
    // Channels stored as separate planes rather than interleaved.
    bool planar;
    bool tiled;
    Compression compression;
    // Enables the TIFF predictor, which reverses differencing before values are used.
    bool predictor;
    bool big_endian;
};

// Bit width used to spread the test values over the type's range. Default covers 8-bit integers
// and the float types, whose scale is ignored anyway.
int integer_bits(Sample sample) {
    switch (sample) {
    case Sample::u16:
    case Sample::i16:
        return 16;
    case Sample::u32:
    case Sample::i32:
        return 32;
    case Sample::u64:
    case Sample::i64:
        return 64;
    default:
        return 8;
    }
}

class LoadImageLayout : public ImageFiles, public ::testing::WithParamInterface<LayoutCase> {};

// The same values are written once as one uncompressed strip in native order and once in the
// case's layout; both must load to bit-identical planes.
TEST_P(LoadImageLayout, GivesTheSamePlaneAsPlainStrips) {
    const LayoutCase& c = GetParam();
    const bool is_signed = c.sample == Sample::i8 || c.sample == Sample::i16 || c.sample == Sample::i32 ||
                           c.sample == Sample::i64;
    const bool is_float = c.sample == Sample::f16 || c.sample == Sample::f32 || c.sample == Sample::f64;
    // Integers are spread over their type's range, or wide types would normalise them all to one float.
    const double scale = std::ldexp(1.0, integer_bits(c.sample) - 8);
    TiffPage plain;
    plain.width = 70; // partial tiles and a partial last strip
    plain.height = 45;
    plain.block = 45;
    plain.sample = c.sample;
    plain.channels = c.channels;
    plain.value = [is_signed, is_float, scale](int ch, int x, int y) {
        const int v = (x * 7 + y * 13 + ch * 29) % 97;
        // Floats take v · 0.5 directly, with no scaling.
        return is_float ? v * 0.5 : (is_signed ? v - 48 : v) * scale;
    };
    TiffPage layout = plain;
    layout.planar = c.planar;
    layout.tiled = c.tiled;
    // Blocks of 16 on a 70 × 45 page give 5 tiles across with the last 6 px wide, and 3 strips or
    // tile rows with the last 13 rows high.
    layout.block = 16;
    layout.compression = c.compression;
    layout.predictor = c.predictor;

    const LoadedImage expected = load_image(write(QStringLiteral("plain.tif"), {plain}));
    const LoadedImage image = load_image(write(QStringLiteral("layout.tif"), {layout}, c.big_endian));

    EXPECT_TRUE(same_values(image.data, expected.data));
    // Guards against a constant plane, for which the layout comparison would pass trivially.
    EXPECT_NE(image.data(0, 0), image.data(1, 1));
    EXPECT_EQ(image.channels, c.channels);
    EXPECT_EQ(image.dtype, expected.dtype);
}

// Each sample type appears at least once, mixed with planar or interleaved data, strips or tiles,
// no compression, deflate or LZW, predictor and byte order.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LoadImageLayout,
    ::testing::Values(
        LayoutCase{"U8GreyStripsBigEndian", Sample::u8, 1, false, false, Compression::none, false, true},
        LayoutCase{"U16GreyTilesDeflateBigEndian", Sample::u16, 1, false, true, Compression::deflate, false,
                   true},
        LayoutCase{"U32RgbPlanarStripsLzw", Sample::u32, 3, true, false, Compression::lzw, false, false},
        LayoutCase{"U64RgbaTilesBigEndian", Sample::u64, 4, false, true, Compression::none, false, true},
        LayoutCase{"I8TwoChannelsPlanarTilesDeflate", Sample::i8, 2, true, true, Compression::deflate, false,
                   false},
        LayoutCase{"I16GreyStripsLzwPredictorBigEndian", Sample::i16, 1, false, false, Compression::lzw, true,
                   true},
        LayoutCase{"I32RgbStripsDeflatePredictor", Sample::i32, 3, false, false, Compression::deflate, true,
                   false},
        LayoutCase{"I64GreyTilesLzwBigEndian", Sample::i64, 1, false, true, Compression::lzw, false, true},
        LayoutCase{"F16RgbPlanarTilesBigEndian", Sample::f16, 3, true, true, Compression::none, false, true},
        LayoutCase{"F32GreyStripsDeflatePredictor", Sample::f32, 1, false, false, Compression::deflate, true,
                   false},
        LayoutCase{"F64RgbaPlanarStripsLzwBigEndian", Sample::f64, 4, true, false, Compression::lzw, false,
                   true},
        LayoutCase{"F32TwoChannelsTilesLzwPredictor", Sample::f32, 2, false, true, Compression::lzw, true,
                   false},
        LayoutCase{"U16RgbTilesLzwPredictor", Sample::u16, 3, false, true, Compression::lzw, true, false},
        LayoutCase{"U8RgbPlanarTilesDeflatePredictorBigEndian", Sample::u8, 3, true, true,
                   Compression::deflate, true, true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// --- peek_size ---------------------------------------------------------------------------------

TEST_F(ImageFiles, PeekSize_ReadsWidthAndHeightOfEverySeriesShape) {
    // A planar RGB page and a six-page stack must still report the size of one plane, 70 × 45.
    TiffPage planar_rgb = constant_page(Sample::u16, 7, 70, 45);
    planar_rgb.channels = 3;
    planar_rgb.planar = true;
    EXPECT_EQ(peek_size(write(QStringLiteral("grey.tif"), {constant_page(Sample::u8, 1, 70, 45)})),
              (Size{70, 45}));
    EXPECT_EQ(peek_size(write(QStringLiteral("planar.tif"), {planar_rgb})), (Size{70, 45}));
    EXPECT_EQ(
        peek_size(write(QStringLiteral("stack.tif"), std::vector(6, constant_page(Sample::u8, 1, 70, 45)))),
        (Size{70, 45}));
}

TEST_F(ImageFiles, PeekSize_GivesZeroWhenItCannotTell) {
    // A missing file, random bytes and a line-shaped image all give 0 × 0 rather than an
    // exception.
    EXPECT_EQ(peek_size(path(QStringLiteral("missing.tif"))), (Size{0, 0}));
    EXPECT_EQ(peek_size(write_bytes(QStringLiteral("noise.tif"), QByteArray(4096, '\x5a'))), (Size{0, 0}));
    // Only one axis longer than 4: 100 columns of 3 rows.
    EXPECT_EQ(peek_size(write(QStringLiteral("line.tif"), {constant_page(Sample::u8, 1, 100, 3)})),
              (Size{0, 0}));
}

// --- bad input ---------------------------------------------------------------------------------

bool is_read_failure(const QString& message) {
    return message.startsWith(QStringLiteral("TIFF konnte nicht gelesen werden (")) &&
           message.endsWith(QStringLiteral(").")) && message.size() > 37;
}

TEST_F(ImageFiles, LoadImage_MissingFileOrFolderIsNotFound) {
    const QString missing = path(QStringLiteral("missing.tif"));
    EXPECT_EQ(load_error(missing), QStringLiteral("Datei nicht gefunden: ") + missing);
    const QString folder = path(QStringLiteral("folder.tif"));
    // A folder named like a TIFF must be reported as not found, just like a missing file.
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(load_error(folder), QStringLiteral("Datei nicht gefunden: ") + folder);
}

TEST_F(ImageFiles, LoadImage_FilesThatAreNoTiffFailWithTheReadersReasonAndPrintNothing) {
    ::testing::internal::CaptureStderr();
    EXPECT_PRED1(is_read_failure, load_error(write_bytes(QStringLiteral("empty.tif"), {})));
    EXPECT_PRED1(is_read_failure,
                 load_error(write_bytes(QStringLiteral("noise.tif"), QByteArray(4096, '\x5a'))));
    // The explicit length 16 is needed because the literal contains NUL bytes that would otherwise
    // end the array early.
    EXPECT_PRED1(is_read_failure, load_error(write_bytes(QStringLiteral("png.tif"),
                                                         QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16))));
    // Also ends the capture started above.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ImageFiles, LoadImage_RefusesHugeHeaderBeforeAllocating) {
    TiffPage page = constant_page(Sample::u8, 1, 32, 32);
    // A rows-per-strip value this large makes the single strip cover every row, whatever height is
    // patched in later.
    page.block = 1 << 30; // one strip, whatever the size
    const QString file = write(QStringLiteral("huge.tif"), {page});
    // 60000 × 60000 = 3.6 billion pixels must be refused from the header alone, before any buffer
    // for it is allocated.
    test::patch_tag(file, 0, TIFFTAG_IMAGEWIDTH, 60000);
    test::patch_tag(file, 0, TIFFTAG_IMAGELENGTH, 60000);
    EXPECT_EQ(load_error(file),
              QStringLiteral("TIFF konnte nicht gelesen werden (Bild zu groß: 60000 × 60000 px)."));
}

TEST_F(ImageFiles, LoadImage_RefusesHeaderThatPromisesMoreDataThanTheFileHolds) {
    TiffPage page = constant_page(Sample::u8, 1, 32, 32);
    page.block = 1 << 30;
    const QString file = write(QStringLiteral("large.tif"), {page});
    // 20000 × 20000 u8 is 400 million bytes: below the size limit, but far more than the small
    // file holds.
    test::patch_tag(file, 0, TIFFTAG_IMAGEWIDTH, 20000);
    test::patch_tag(file, 0, TIFFTAG_IMAGELENGTH, 20000);
    EXPECT_EQ(load_error(file),
              QStringLiteral("TIFF konnte nicht gelesen werden (Bilddaten größer als die Datei)."));
}

TEST_F(ImageFiles, LoadImage_RefusesStripWhoseByteCountExceedsTheFile) {
    TiffPage page = constant_page(Sample::u8, 1);
    page.compression = Compression::deflate;
    const QString file = write(QStringLiteral("strip.tif"), {page});
    // A 16 MiB byte count for a strip in a file of a few kilobytes.
    test::patch_tag(file, 0, TIFFTAG_STRIPBYTECOUNTS, 1U << 24);
    EXPECT_EQ(load_error(file),
              QStringLiteral("TIFF konnte nicht gelesen werden (Bilddaten größer als die Datei)."));
}

TEST_F(ImageFiles, LoadImage_RefusesTwelveBitSamples) {
    const QString file = write(QStringLiteral("twelve.tif"), {constant_page(Sample::u16, 1)});
    // TIFF sample format 1 is unsigned integer; 12 bits per sample is reported as unsupported
    // instead of being decoded.
    test::patch_tag(file, 0, TIFFTAG_BITSPERSAMPLE, 12);
    EXPECT_EQ(
        load_error(file),
        QStringLiteral("TIFF konnte nicht gelesen werden (Datentyp nicht unterstützt: 12 Bit, Format 1)."));
}

TEST_F(ImageFiles, LoadImage_CorruptCompressedDataFailsWithTheReadersReason) {
    TiffPage page = constant_page(Sample::u16, 1);
    page.compression = Compression::deflate;
    const QString file = write(QStringLiteral("corrupt.tif"), {page});
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
    bytes.seek(8); // the first strip follows the header
    // Sixteen 0xff bytes overwrite the start of the deflate stream, so decompression fails and its
    // reason must end up in the message.
    bytes.write(QByteArray(16, '\xff'));
    bytes.close();
    EXPECT_PRED1(is_read_failure, load_error(file));
}

TEST_F(ImageFiles, LoadImage_FileTruncatedAfterPeekFails) {
    TiffPage page = constant_page(Sample::u16, 1, 256, 256);
    const QString file = write(QStringLiteral("shrinking.tif"), {page});
    ASSERT_EQ(peek_size(file), (Size{256, 256}));
    // peek_size has already read the header; halving the file afterwards must make load_image fail
    // cleanly.
    ASSERT_TRUE(QFile::resize(file, QFileInfo(file).size() / 2));
    EXPECT_PRED1(is_read_failure, load_error(file));
}

TEST_F(ImageFiles, LoadImage_FileTruncatedWhileReadIsAnErrorNotACrash) {
    // A large deflated page makes decoding take long enough for the shrinking thread to cut the
    // file part-way through.
    TiffPage page = constant_page(Sample::u16, 1, 2048, 1024);
    page.value = [](int, int x, int y) { return (x * y) % 65536; };
    page.compression = Compression::deflate;
    const QString original = write(QStringLiteral("original.tif"), {page});
    const QString file = path(QStringLiteral("shrinking.tif"));
    for (int delay_us : {0, 200, 1000, 3000}) {
        // Each delay starts from a fresh full copy, because the previous round left the file cut
        // to 4096 bytes.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(original, file));
        std::thread shrink([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
            QFile::resize(file, 4096);
        });
        const QString outcome = load_error(file);
        // Joined before checking, so the thread never outlives the variables its lambda captures
        // by reference.
        shrink.join();
        // Either outcome is accepted, depending on whether reading finished before the cut; only a
        // crash or a different error fails.
        EXPECT_TRUE(outcome == QStringLiteral("(loaded)") || is_read_failure(outcome))
            << outcome.toStdString();
    }
}

// --- Rect --------------------------------------------------------------------------------------

TEST(Rect, ClippedFitsTheImageAndNeverShrinksBelowEight) {
    const Rect window{-5, 40, 100};
    // The size 100 is capped at the shorter side 48, then the window is moved inside the image.
    EXPECT_EQ(window.clipped(64, 48), (Rect{0, 0, 48}));
    // Size 4 is raised to 8, and x moves back to 64 − 8 = 56 so the window still fits.
    EXPECT_EQ((Rect{60, 30, 4}).clipped(64, 48), (Rect{56, 30, 8}));
    // Even a 5 × 5 image yields an 8 px window at the origin, since 8 is the floor.
    EXPECT_EQ((Rect{3, 3, 16}).clipped(5, 5), (Rect{0, 0, 8}));
    // clipped returns a new Rect and leaves the original values unchanged.
    EXPECT_EQ(window.as_tuple(), std::make_tuple(-5, 40, 100));
}

} // namespace
} // namespace keenstack
