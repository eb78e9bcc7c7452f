// SPDX-License-Identifier: MIT
// What a hostile or unlucky file can still do. Each case writes its own small file, and the file is
// either skipped with one message, or measured like its clean twin: a file holding the same image
// the plain way.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <variant>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "analysis/as3.h"
#include "analysis/core/image.h"
#include "analysis/core/measures.h"
#include "analysis/run.h"
#include "child_process.h"
#include "i18n/i18n.h"
#include "qstring_print.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

using test::Compression;
using test::Sample;
using test::TiffPage;

/// Writes the case's file into the folder and returns its path; empty when this machine cannot
/// make such a file (a device node needs root).
using Writer = std::function<QString(const QDir&)>;

// Builds small TIFF files, and paths that are not regular files, to test how the image loader
// handles bad or unusual input. Each case must either fail with one exact message or load exactly
// like a twin file that holds the same image plainly. Each HostileCase pairs a Writer, which makes
// its input in a temporary folder, with an outcome: the expected message or a Writer for the twin.
// The parameterised test Hostile runs every entry of HOSTILE_CASES and skips a case when its
// writer returns an empty path. Further tests cover memory budgets, libtiff's messages, how far a
// stacking log is scanned, and which optics values are rejected.
struct HostileCase {
    // Used as the test's name suffix by INSTANTIATE_TEST_SUITE_P, so it must be a valid test-name
    // identifier.
    const char* name;
    Writer write;
    /// Skipped with this message, or measured like the file this writer makes.
    std::variant<QString, Writer> outcome;
};

// Builds the loader's German read-failure text with the reason in parentheses. Every expected
// message here passes through it, so the wording must match exactly.
QString read_failure(const QString& reason) {
    return QStringLiteral("TIFF konnte nicht gelesen werden (%1).").arg(reason);
}

// Writes the pages through the fixture's TIFF writer and returns the full path for load_image.
QString write_pages(const QDir& dir, const QString& name, const std::vector<TiffPage>& pages) {
    const QString path = dir.filePath(name);
    test::write_tiff(path, pages);
    return path;
}

// Values 0 … 96, each of them somewhere in a 64 × 48 page.
double pattern(int c, int x, int y) {
    // Integers below 97 fit every sample type exactly, u8 included, so a case and its twin can
    // agree bit for bit.
    return (x * 7 + y * 13 + c * 29) % 97;
}

// Only the sample type and the value function are set; every other field keeps TiffPage's
// defaults.
TiffPage page_of(Sample sample, std::function<double(int, int, int)> value = pattern) {
    TiffPage page;
    page.sample = sample;
    page.value = std::move(value);
    return page;
}

// 1100 × 1000 samples: one strip of them is larger than the reader decodes at once.
TiffPage large_page(Sample sample, int channels, bool one_strip) {
    // As a single f32 channel, one strip holds 1100 · 1000 · 4 = 4,400,000 bytes. The twin stores
    // the same values in strips of 16 rows.
    TiffPage page;
    page.width = 1100;
    page.height = 1000;
    page.sample = sample;
    page.channels = channels;
    page.compression = Compression::deflate;
    page.predictor = true;
    page.block = one_strip ? page.height : 16;
    // The quarter steps make the values non-integer. Yet at most 4092.75 needs only 14 significant
    // bits, so every value stays exact in f32.
    page.value = [](int c, int x, int y) { return (x * 37 + y * 91 + c * 1000) % 4093 + 0.25 * (x % 4); };
    return page;
}

Writer file_of(const char* name, std::function<std::vector<TiffPage>()> pages) {
    // The pages are built only when the writer runs, so the same writer can be called afresh for
    // any folder. The name is a string literal, so capturing the pointer is enough.
    return [name, pages](const QDir& dir) { return write_pages(dir, name, pages()); };
}

Writer fifo() {
    return [](const QDir& dir) {
        const QString path = dir.filePath("fifo.tif");
        // Returns an empty path when mkfifo fails, which makes the test skip instead of fail.
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    };
}

Writer link_to(Writer target) {
    return [target](const QDir& dir) {
        const QString real = target(dir);
        const QString path = dir.filePath("link.tif");
        // The link is made only if its target was made. QFile::link creates a symbolic link, so
        // the loader meets a regular-looking name that resolves to a FIFO.
        return !real.isEmpty() && QFile::link(real, path) ? path : QString();
    };
}

Writer socket_file() {
    return [](const QDir& dir) {
        const QString path = dir.filePath("socket.tif");
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path must also hold the terminating zero. Because the address was zero-initialised,
        // copying name.size() bytes leaves that zero in place.
        if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) {
            return QString();
        }
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // bind creates the socket's name in the file system. Only a successful bind yields a path.
        const bool bound =
            fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) {
            close(fd); // the name stays
        }
        return bound ? path : QString();
    };
}

// A character device that reads like the null device; only root may make one.
Writer null_device() {
    return [](const QDir& dir) {
        const QString path = dir.filePath("device.tif");
        // mknod fails without root, and the empty path then skips the test.
        return mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0 ? path
                                                                                              : QString();
    };
}

// Rows of 64 × 48 stored in strips of 16, of which the tables give only the first three.
Writer strip_table_cut_short() {
    // 256 rows in strips of 16 make 16 strips. Both tables are cut to 3 entries, so strip 3, the
    // fourth, has no entry, as the expected message says.
    return [](const QDir& dir) {
        TiffPage page = page_of(Sample::u8);
        page.width = 256;
        page.height = 256;
        page.block = 16;
        const QString path = write_pages(dir, "cut.tif", {page});
        test::patch_count(path, 0, TIFFTAG_STRIPOFFSETS, 3);
        test::patch_count(path, 0, TIFFTAG_STRIPBYTECOUNTS, 3);
        return path;
    };
}

// One deflate tile declared 32768 px square for an image of 64 × 64: 2 GB to decode 16 KB.
Writer tile_far_larger_than_the_image() {
    return [](const QDir& dir) {
        TiffPage page = page_of(Sample::u16);
        page.width = 64;
        page.height = 64;
        page.tiled = true;
        page.block = 64;
        page.compression = Compression::deflate;
        const QString path = write_pages(dir, "tile.tif", {page});
        // Only the tags are changed after writing. The data still belong to a 64-px tile, while
        // the header claims 32768² · 2 bytes, 2 GiB, per tile.
        test::patch_tag(path, 0, TIFFTAG_TILEWIDTH, 32768);
        test::patch_tag(path, 0, TIFFTAG_TILELENGTH, 32768);
        return path;
    };
}

TiffPage with_pixel(TiffPage page, int x0, int y0, double value) {
    // The old value function is copied into base before page.value is replaced. Capturing page
    // itself would make the new function call itself. Chained calls stack, so each adds one pixel.
    page.value = [base = page.value, x0, y0, value](int c, int x, int y) {
        return x == x0 && y == y0 ? value : base(c, x, y);
    };
    return page;
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A palette of 256 colours, and the same colours stored as 16-bit RGB.
std::uint16_t palette_colour(int c, int index) {
    // index · 257 · (c + 3) spreads the 256 indices over the 16-bit range, with a different slope
    // for each of the three channels. % 65536 keeps the result within u16.
    return static_cast<std::uint16_t>((index * (c + 3) * 257 + c * 9000) % 65536);
}

TiffPage palette_page() {
    // Palette indices (x · 5 + y · 11) % 256 cover the whole table.
    TiffPage page = page_of(Sample::u8, [](int, int x, int y) { return (x * 5 + y * 11) % 256; });
    page.photometric = PHOTOMETRIC_PALETTE;
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            page.colour_map.push_back(palette_colour(c, i));
        }
    }
    return page;
}

TiffPage palette_twin() {
    TiffPage page =
        page_of(Sample::u16, [](int c, int x, int y) { return palette_colour(c, (x * 5 + y * 11) % 256); });
    page.channels = 3;
    return page;
}

// Each entry gives a name, a writer and either the expected message or the twin's writer.
const HostileCase HOSTILE_CASES[] = {
    // Anything but a regular file is refused before it is opened: opening a FIFO waits for a writer.
    {"Fifo", fifo(), read_failure("keine reguläre Datei")},
    {"LinkToAFifo", link_to(fifo()), read_failure("keine reguläre Datei")},
    {"Socket", socket_file(), read_failure("keine reguläre Datei")},
    {"CharacterDevice", null_device(), read_failure("keine reguläre Datei")},
    // Decode buffers.
    {"TileFarLargerThanTheImage", tile_far_larger_than_the_image(),
     read_failure("Kachel zu groß: 32768 × 32768 px")},
    {"OneLargeFloatStrip", file_of("strip.tif", [] { return std::vector{large_page(Sample::f32, 1, true)}; }),
     file_of("twin.tif", [] { return std::vector{large_page(Sample::f32, 1, false)}; })},
    {"LargeStripsOfThreePlanes",
     file_of("planar.tif",
             [] {
                 // planar puts each of the three channels in its own strip of 4.4 MB. The twin is
                 // interleaved in strips of 16 rows, so the result must not depend on the layout.
                 TiffPage page = large_page(Sample::f32, 3, true);
                 page.planar = true;
                 return std::vector{page};
             }),
     file_of("twin.tif", [] { return std::vector{large_page(Sample::f32, 3, false)}; })},
    {"LargeStripsOfThreePages",
     file_of("pages.tif", [] { return std::vector(3, large_page(Sample::f32, 1, true)); }),
     file_of("twin.tif", [] { return std::vector(3, large_page(Sample::f32, 1, false)); })},
    // Infinities and values beyond 32 bits.
    {"Float32WithOneInfinity",
     file_of("inf.tif", [] { return std::vector{with_pixel(page_of(Sample::f32), 3, 2, INF)}; }),
     file_of("twin.tif", [] { return std::vector{with_pixel(page_of(Sample::f32), 3, 2, 96.0)}; })},
    {"Float32WithMinusInfinityAndNaN",
     file_of("nan.tif",
             [] { return std::vector{with_pixel(with_pixel(page_of(Sample::f32), 3, 2, -INF), 5, 7, NaN)}; }),
     file_of("twin.tif",
             [] { return std::vector{with_pixel(with_pixel(page_of(Sample::f32), 3, 2, 0.0), 5, 7, 0.0)}; })},
    {"Float64BeyondThirtyTwoBits",
     file_of("huge.tif",
             [] {
                 // The values are the twin's times 2^1000, an exact scaling in double far beyond
                 // f32's range. Equal planes require that common power-of-two factor to drop out
                 // of the result.
                 return std::vector{page_of(
                     Sample::f64, [](int c, int x, int y) { return std::ldexp(pattern(c, x, y), 1000); })};
             }),
     file_of("twin.tif", [] { return std::vector{page_of(Sample::f64)}; })},
    {"Float64ReachingTheLargestDouble",
     file_of("largest.tif",
             [] {
                 return std::vector{page_of(Sample::f64, [](int c, int x, int y) {
                     // The values run from −48 to +48 times max / 64. Each stays finite, but the
                     // range max − min is 96 · max / 64 = 1.5 · max, which exceeds the largest
                     // double.
                     return (pattern(c, x, y) - 48.0) * (std::numeric_limits<double>::max() / 64.0);
                 })};
             }),
     file_of("twin.tif",
             [] {
                 return std::vector{
                     page_of(Sample::f64, [](int c, int x, int y) { return pattern(c, x, y) - 48.0; })};
             })},
    {"NoFiniteValueAtAll",
     file_of("none.tif",
             [] {
                 return std::vector{page_of(Sample::f32, [](int, int x, int) {
                     // Columns cycle through NaN, +∞ and −∞, so no sample is finite. The result
                     // must equal that of a flat page of 0.5.
                     return x % 3 == 0 ? NaN : x % 3 == 1 ? INF : -INF;
                 })};
             }),
     file_of("twin.tif",
             [] { return std::vector{page_of(Sample::f32, [](int, int, int) { return 0.5; })}; })},
    // A strip table cut short.
    {"StripTableCutShort", strip_table_cut_short(), read_failure("Streifen 3 fehlt")},
    // Colour spaces.
    {"Palette", file_of("palette.tif", [] { return std::vector{palette_page()}; }),
     file_of("twin.tif", [] { return std::vector{palette_twin()}; })},
    {"MinIsWhite",
     file_of("white.tif",
             [] {
                 TiffPage page =
                     page_of(Sample::u16, [](int c, int x, int y) { return pattern(c, x, y) * 600.0; });
                 // Stored values reach at most 96 · 600 = 57600. The twin holds 65535 − v, so the
                 // loader must invert min-is-white data over the full 16-bit range.
                 page.photometric = PHOTOMETRIC_MINISWHITE;
                 return std::vector{page};
             }),
     file_of("twin.tif",
             [] {
                 return std::vector{page_of(
                     Sample::u16, [](int c, int x, int y) { return 65535.0 - pattern(c, x, y) * 600.0; })};
             })},
    {"Cmyk",
     file_of("cmyk.tif",
             [] {
                 TiffPage page = page_of(Sample::u8);
                 page.channels = 4;
                 // Four separated channels are expected to be refused with the same layout message
                 // as CIELab below.
                 page.photometric = PHOTOMETRIC_SEPARATED;
                 return std::vector{page};
             }),
     read_failure("Datenanordnung nicht unterstützt")},
    {"CieLab",
     file_of("lab.tif",
             [] {
                 TiffPage page = page_of(Sample::u8);
                 page.channels = 3;
                 // Three CIELab channels are expected to be refused with the layout message.
                 page.photometric = PHOTOMETRIC_CIELAB;
                 return std::vector{page};
             }),
     read_failure("Datenanordnung nicht unterstützt")},
    {"ReducedCopyBeforeTheImage",
     file_of("reduced.tif",
             [] {
                 TiffPage reduced = page_of(Sample::u16, [](int, int, int) { return 100.0; });
                 reduced.width = 40;
                 reduced.height = 40;
                 // A flat 40 × 40 page flagged as reduced comes first, and the full page second.
                 // The twin holds only the full page, so the flagged page must be passed over.
                 reduced.reduced = true;
                 return std::vector{reduced, page_of(Sample::u16)};
             }),
     file_of("twin.tif", [] { return std::vector{page_of(Sample::u16)}; })},
};

// Each test gets its own temporary folder, which QTemporaryDir removes with the fixture.
class Hostile : public ::testing::TestWithParam<HostileCase> {
protected:
    QTemporaryDir dir_;
};

// Returns the AnalysisError message, or "(loaded)" so that an unexpected success shows up as a
// mismatch. Other exceptions escape and fail the test.
QString load_error(const QString& path) {
    try {
        load_image(path);
    } catch (const AnalysisError& error) {
        return error.message();
    }
    return QStringLiteral("(loaded)");
}

// The sizes are compared first so that memcmp never reads past the smaller plane. Comparing bits
// also makes matching NaN samples count as equal, which == on floats would not.
bool same_bits(const Plane& a, const Plane& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_P(Hostile, IsSkippedWithItsMessageOrMeasuredLikeItsCleanTwin) {
    const HostileCase& c = GetParam();
    ASSERT_TRUE(dir_.isValid());
    const QDir dir(dir_.path());
    const QString path = c.write(dir);
    if (path.isEmpty()) {
        GTEST_SKIP() << "this machine cannot make such a file";
    }
    if (const QString* message = std::get_if<QString>(&c.outcome)) {
        // Peeking must come back, too; whether it can tell a size is the header's business.
        const auto [width, height] = peek_size(path);
        // Only a negative dimension fails this, so a peek that finds no usable size still passes.
        EXPECT_GE(std::min(width, height), 0);
        EXPECT_EQ(load_error(path), *message);
        return;
    }
    // The twin is written into its own subfolder, apart from the case's files.
    QDir twin_dir(dir.filePath("twin"));
    ASSERT_TRUE(dir.mkpath("twin"));
    const LoadedImage image = load_image(path);
    const LoadedImage twin = load_image(std::get<Writer>(c.outcome)(twin_dir));
    // Peeking at the case file must already report the size of the decoded twin.
    EXPECT_EQ(peek_size(path), (Size{twin.width(), twin.height()}));
    EXPECT_TRUE(same_bits(image.data, twin.data));
    EXPECT_TRUE(same_bits(*image.preview, *twin.preview));
    // The mean level is compared exactly, like the planes.
    EXPECT_EQ(image.mean_level, twin.mean_level);
    EXPECT_EQ(image.channels, twin.channels);
    EXPECT_EQ(image.raw_shape, twin.raw_shape);
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(HOSTILE_CASES),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
} // namespace keenstack

namespace keenstack {
namespace {

// --- memory that is not there --------------------------------------------------------------

// A small deflate file whose header declares 8192 × 8192 px: 256 MB of plane, never decoded.
QString large_header(const QDir& dir) {
    TiffPage page;
    page.width = 32;
    page.height = 32;
    page.sample = Sample::u8;
    // 1 << 30 exceeds any row count, so the writer makes a single strip.
    page.block = 1 << 30; // one strip, whatever the size
    page.compression = Compression::deflate;
    const QString path = write_pages(dir, "large.tif", {page});
    // The dimensions are patched after writing, so the strip holds data for only 32 × 32. The
    // header's 8192 × 8192 must fail before anything is decoded.
    test::patch_tag(path, 0, TIFFTAG_IMAGEWIDTH, 8192);
    test::patch_tag(path, 0, TIFFTAG_IMAGELENGTH, 8192);
    return path;
}

class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override {
        // Some builds have no address-space limit, so these tests are skipped there.
        if (test::SANITIZED) {
            GTEST_SKIP() << "no address-space limit under the sanitizers";
        }
        ASSERT_TRUE(dir_.isValid());
        // The expected texts are German, so the language is set before each test.
        set_language("de");
    }

    // 128 · 2^20 bytes, 128 MiB, passed to each child. This is half of the 256 MB plane that
    // large_header claims.
    static constexpr std::uint64_t HEADROOM = std::uint64_t{128} << 20;
    QTemporaryDir dir_;
};

const QString TOO_LARGE = read_failure("Bild zu groß: 8192 × 8192 px");

TEST_F(MemoryLimit, LoadImage_TheBudgetHonoursTheLimitAndAFailedAllocationSkipsTheFile) {
    const QString path = large_header(QDir(dir_.path()));
    const struct {
        const char* name;
        // With nullopt, load_image works out the budget itself. 2^40 bytes lets the budget check
        // pass, so the allocation is what must fail, as the labels say. Both must end in the same
        // TOO_LARGE message.
        std::optional<std::uint64_t> budget;
    } cases[] = {
        {"budget from the limit: refused before allocating", std::nullopt},
        {"budget beyond the limit: the allocation fails", std::uint64_t{1} << 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::in_child_with_headroom(HEADROOM,
                                               [&] {
                                                   try {
                                                       // The loader runs inside the child; the lambda
                                                       // returns the error message or "(loaded)" for the
                                                       // parent to compare.
                                                       load_image(path, std::nullopt, c.budget);
                                                   } catch (const AnalysisError& error) {
                                                       return error.message();
                                                   }
                                                   return QStringLiteral("(loaded)");
                                               }),
                  TOO_LARGE);
    }
}

TEST_F(MemoryLimit, RunAnalysis_AFailedAllocationCostsTheFileNotTheRun) {
    TiffPage good = page_of(Sample::u16);
    good.width = 300;
    good.height = 200;
    const QDir dir(dir_.path());
    RunSettings settings;
    settings.target = Target::Sun;
    // The oversized file comes first, so the run must survive its failure and still measure
    // good.tif.
    settings.paths = QStringList{large_header(dir), write_pages(dir, "good.tif", {good})};
    settings.memory_limit = std::uint64_t{1} << 40; // as if the machine had far more than it has
    EXPECT_EQ(test::in_child_with_headroom(HEADROOM,
                                           [&] {
                                               const RunOutcome outcome = run_analysis(settings);
                                               if (outcome.status != RunOutcome::Status::Finished) {
                                                   return outcome.failure;
                                               }
                                               // The first metric's name is the good file; the last
                                               // warning must name the skipped file together with
                                               // the read failure.
                                               return outcome.result.metrics.at(0).name + QLatin1Char('|') +
                                                      outcome.warnings.last();
                                           }),
              "good.tif|Übersprungen: large.tif: " + TOO_LARGE);
}

// --- decode buffers ----------------------------------------------------------------------------

// 64 × 64 px stored in one tile of 1024 px square: a plane of 16 KB decoded through 1 MB.
TEST(HostileBudget, LoadImage_DecodeBuffersCountAgainstTheBudget) {
    QTemporaryDir dir;
    TiffPage page = page_of(Sample::u8);
    page.width = 64;
    page.height = 64;
    page.tiled = true;
    page.block = 1024;
    page.compression = Compression::deflate;
    const QString path = write_pages(QDir(dir.path()), "tiled.tif", {page});
    // 64 · 64 · 4 = 16,384 bytes of plane. A u8 tile of 1024² takes 1,048,576 bytes.
    const std::uint64_t plane = 64 * 64 * sizeof(float);
    const std::uint64_t tile = 1024 * 1024;
    try {
        // A budget of 16,384 + 524,288 bytes holds the plane but only half the tile, so the load
        // must be refused.
        load_image(path, std::nullopt, plane + tile / 2);
        ADD_FAILURE() << "loaded within a budget too small for its tile";
    } catch (const AnalysisError& error) {
        // The message names the image's 64 × 64, even though the tile exceeded the budget.
        EXPECT_EQ(error.message(), read_failure("Bild zu groß: 64 × 64 px"));
    }
    // 16,384 + 2 · 1,048,576 bytes is enough to load the image.
    EXPECT_EQ(load_image(path, std::nullopt, plane + 2 * tile).width(), 64);
}

// --- libtiff's messages ------------------------------------------------------------------------

// One uncompressed tile whose table puts its 8192 bytes into the last 100 of the file.
QString tile_cut_off(const QDir& dir) {
    TiffPage page = page_of(Sample::u16);
    page.width = 64;
    page.height = 64;
    page.tiled = true;
    page.block = 64;
    const QString path = write_pages(dir, "cut.tif", {page});
    // An uncompressed 64 × 64 u16 tile needs 64 · 64 · 2 = 8192 bytes. The table now points at the
    // last 100 bytes of the file, so the read comes up short.
    test::patch_tag(path, 0, TIFFTAG_TILEBYTECOUNTS, 100);
    test::patch_tag(path, 0, TIFFTAG_TILEOFFSETS, static_cast<std::uint32_t>(QFileInfo(path).size() - 100));
    return path;
}

QString write_bytes(const QDir& dir, const QByteArray& bytes) {
    QFile file(dir.filePath("bytes.tif"));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST(HostileMessages, LoadImage_LibtiffsReasonNamesNeitherThePathNorABogusRow) {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const struct {
        const char* name;
        std::function<QString()> write;
        QString message;
    } cases[] = {
        {"header without a directory",
         [&] { return write_bytes(dir, QByteArray("II*\0\xff\xff\xff\x0f", 8)); },
         read_failure("Can not read TIFF directory count")},
        {"tile beyond the end", [&] { return tile_cut_off(dir); },
         read_failure("Read error; got 100 bytes, expected 8192")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are compared whole, so any path or row number added to libtiff's reason would
        // cause a mismatch.
        EXPECT_EQ(load_error(c.write()), c.message);
    }
}

// --- stacking logs -----------------------------------------------------------------------------

// A log of undecodable bytes with "Median quality 7" ending at byte `end`, 3 MB in all.
QString junk_log(const QDir& dir, qsizetype end) {
    const QByteArray line("Median quality 7");
    // end − 16 filler bytes place the 16-character line so that it ends exactly at byte end. The
    // rest pads the file to 3,000,000 bytes.
    QByteArray bytes(end - line.size(), '\xff');
    bytes += line;
    bytes += QByteArray(3'000'000 - bytes.size(), '\xff');
    QFile file(dir.filePath("junk.as3"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST(HostileLog, ReadMedianQualityFrom_ReadsNoFurtherThanFourBytesPerCharacter) {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    EXPECT_EQ(read_median_quality_from(junk_log(dir, 800'000)), 7.0);
    // Found when it ends at byte 800,000 but not one byte later, so the scan stops after exactly
    // 800,000 bytes.
    EXPECT_EQ(read_median_quality_from(junk_log(dir, 800'001)), std::nullopt);
}

// --- optics --------------------------------------------------------------------------------

TEST(HostileOptics, UnusableOptics_NamesTheValueThatGivesNoFinitePositiveResult) {
    // The smallest positive subnormal double.
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    // Each case lists pixel, focal and aperture, and the value unusable_optics should name, or
    // nullopt. A pixel of 1e308 is named only when a focal length is given, as the case without
    // focal shows.
    const struct {
        Optics optics;
        std::optional<OpticsValue> unusable;
    } cases[] = {
        {{2.9, 2000.0, 203.2}, std::nullopt},
        {{1e-300, 1e-300, 1e-300}, std::nullopt}, // small, yet every result is finite
        {{2.9, std::nullopt, std::nullopt}, std::nullopt},
        {{1e308, 1e-300, 1e-300}, OpticsValue::pixel},
        {{2.9, 1e-307, std::nullopt}, OpticsValue::focal},
        {{tiny, 2000.0, std::nullopt}, OpticsValue::focal}, // the sampling underflows to zero
        {{1e308, std::nullopt, 1e-300}, std::nullopt},      // no focal length: no sampling
        {{std::nullopt, std::nullopt, tiny}, OpticsValue::aperture},
        {{2.9, 2000.0, 1e-307}, OpticsValue::aperture},
    };
    for (const auto& c : cases) {
        const auto& [pixel, focal, aperture] = c.optics;
        // All three values are printed on failure, with 0 for a missing one.
        EXPECT_EQ(unusable_optics(c.optics), c.unusable)
            << pixel.value_or(0) << " " << focal.value_or(0) << " " << aperture.value_or(0);
    }
}

TEST(HostileOptics, UsableOptics_LeavesOutEveryValueThatGivesNoFinitePositiveResult) {
    const struct {
        // usable holds given, with each value that yields no finite positive result replaced by
        // nullopt. The second case, for example, drops both pixel and aperture but keeps focal.
        Optics given, usable;
    } cases[] = {
        {{2.9, 2000.0, 203.2}, {2.9, 2000.0, 203.2}},
        {{1e308, 1e-300, 1e-307}, {std::nullopt, 1e-300, std::nullopt}},
        {{2.9, 1e-307, 100.0}, {2.9, std::nullopt, 100.0}},
        {{1e308, std::nullopt, std::nullopt}, {1e308, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(usable_optics(c.given) == c.usable) << c.given.pixel_um.value_or(0);
    }
}

} // namespace
} // namespace keenstack
