// SPDX-License-Identifier: MIT
// Writes the seed corpora of the fuzz targets into OUT/load_image, OUT/as3 and OUT/run: TIFF files in
// every layout the loader reads (and a few it refuses), stacking logs in several spellings and
// encodings, and small runs. Usage: fuzz_seeds OUT
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <tiffio.h>

#include "analysis/core/filters.h"
#include "fuzz_io.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack::fuzz {
namespace {

using test::Compression;
using test::Sample;
using test::TiffPage;

// Small pages keep every execution quick; the loader needs 32 px on each side, and 40 × 36 in
// blocks of 16 leaves partial strips and tiles.
TiffPage page(Sample sample, int channels = 1) {
    TiffPage p;
    p.width = 40;
    p.height = 36;
    p.block = 16;
    p.sample = sample;
    p.channels = channels;
    return p;
}

// Takes the page by value and returns the changed copy, so calls nest and apply from the inside
// out: with(with(page(...), planar), tiled) sets planar first, then tiled.
TiffPage with(TiffPage p, const std::function<void(TiffPage&)>& change) {
    change(p);
    return p;
}

// Each seed becomes one file named after `name` plus ".tif", with its pages written in order and
// big_endian passed on to write_tiff.
struct LayoutSeed {
    const char* name;
    std::vector<TiffPage> pages;
    bool big_endian = false;
};

std::vector<LayoutSeed> layout_seeds() {
    const auto tiled = [](TiffPage& p) { p.tiled = true; };
    const auto planar = [](TiffPage& p) { p.planar = true; };
    const auto deflate = [](TiffPage& p) { p.compression = Compression::deflate; };
    const auto lzw = [](TiffPage& p) { p.compression = Compression::lzw; };
    const auto predictor = [](TiffPage& p) { p.predictor = true; };
    // Halves both sides of the page, so 40 × 36 becomes 20 × 18, next to the full-size page it is
    // paired with.
    const auto reduced = [](TiffPage& p) {
        p.reduced = true;
        p.width /= 2;
        p.height /= 2;
    };
    const auto special_floats = [](TiffPage& p) {
        // Pixel (0, 0) is NaN, (1, 0) is −∞, and every other pixel is (3x + y) · 0.01, so (2, 1)
        // gives 0.07; the first argument is ignored.
        p.value = [](int, int x, int y) {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const double inf = std::numeric_limits<double>::infinity();
            return x == 0 && y == 0 ? nan : x == 1 && y == 0 ? -inf : (x * 3 + y) * 0.01;
        };
    };
    // Values run from 10 at x = 0 or y = 0 up to 10 + 39 · 35 = 1375, all well above 1.
    const auto wide_floats = [](TiffPage& p) { p.value = [](int, int x, int y) { return 10.0 + x * y; }; };
    const auto palette = [](TiffPage& p) {
        p.photometric = PHOTOMETRIC_PALETTE;
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 256; ++i) {
                // Three runs of 256 entries, one for each of c = 0, 1 and 2, wrapping modulo
                // 65536: entry 128 of the second run is 128 · 257 · 2 = 65792, which wraps to 256.
                p.colour_map.push_back(static_cast<std::uint16_t>((i * 257 * (c + 1)) % 65536));
            }
        }
    };
    std::vector<LayoutSeed> seeds = {
        {"u8", {page(Sample::u8)}},
        {"u16", {page(Sample::u16)}},
        {"u32", {page(Sample::u32)}},
        {"u64", {page(Sample::u64)}},
        {"i8", {page(Sample::i8)}},
        {"i16", {page(Sample::i16)}},
        {"i32", {page(Sample::i32)}},
        {"i64", {page(Sample::i64)}},
        {"f16", {page(Sample::f16)}},
        {"f32", {page(Sample::f32)}},
        {"f64", {page(Sample::f64)}},
        {"f32_nan_inf", {with(page(Sample::f32), special_floats)}},
        {"f64_wide_range", {with(page(Sample::f64), wide_floats)}},
        {"u8_two_channels", {page(Sample::u8, 2)}},
        {"u8_rgb", {page(Sample::u8, 3)}},
        {"u8_rgba", {page(Sample::u8, 4)}},
        {"u8_five_channels", {page(Sample::u8, 5)}},
        {"u16_rgb_planar", {with(page(Sample::u16, 3), planar)}},
        {"f32_rgba_planar", {with(page(Sample::f32, 4), planar)}},
        {"u8_tiles", {with(page(Sample::u8), tiled)}},
        {"u16_rgb_planar_tiles", {with(with(page(Sample::u16, 3), planar), tiled)}},
        {"f32_tiles", {with(page(Sample::f32), tiled)}},
        {"i16_rgb_tiles", {with(page(Sample::i16, 3), tiled)}},
        {"u16_big_endian", {page(Sample::u16)}, true},
        {"i32_big_endian", {page(Sample::i32)}, true},
        {"f16_big_endian", {page(Sample::f16)}, true},
        {"f64_big_endian", {page(Sample::f64)}, true},
        {"u16_rgb_planar_tiles_big_endian", {with(with(page(Sample::u16, 3), planar), tiled)}, true},
        {"u8_deflate", {with(page(Sample::u8), deflate)}},
        {"u8_lzw_predictor", {with(with(page(Sample::u8), lzw), predictor)}},
        {"u16_deflate_predictor", {with(with(page(Sample::u16), deflate), predictor)}},
        {"u16_rgb_lzw", {with(page(Sample::u16, 3), lzw)}},
        {"f32_deflate_predictor", {with(with(page(Sample::f32), deflate), predictor)}},
        {"f32_lzw_predictor_tiles", {with(with(with(page(Sample::f32), lzw), predictor), tiled)}},
        {"u16_deflate_tiles_big_endian", {with(with(page(Sample::u16), deflate), tiled)}, true},
        {"two_pages", {page(Sample::u8), page(Sample::u8)}},
        {"three_pages_as_colour", {page(Sample::u8), page(Sample::u8), page(Sample::u8)}},
        {"five_pages_as_stack", std::vector<TiffPage>(5, page(Sample::u8))},
        {"page_and_reduced_copy", {page(Sample::u16), with(page(Sample::u16), reduced)}},
        {"pages_of_two_shapes",
         {page(Sample::u8), with(page(Sample::u8), [](TiffPage& p) { p.width = 48; })}},
        {"three_rgb_pages_deflate", std::vector<TiffPage>(3, with(page(Sample::u8, 3), deflate))},
        {"thirty_one_wide", {with(page(Sample::u8), [](TiffPage& p) { p.width = 31; })}},
        {"eight_by_eight", {with(page(Sample::u8), [](TiffPage& p) { p.width = p.height = 8; })}},
        {"u8_palette", {with(page(Sample::u8), palette)}},
        {"u16_min_is_white",
         {with(page(Sample::u16), [](TiffPage& p) { p.photometric = PHOTOMETRIC_MINISWHITE; })}},
        {"u8_cmyk", {with(page(Sample::u8, 4), [](TiffPage& p) { p.photometric = PHOTOMETRIC_SEPARATED; })}},
        {"reduced_copy_first", {with(page(Sample::u16), reduced), page(Sample::u16)}},
        {"f64_beyond_float",
         {with(page(Sample::f64),
               [](TiffPage& p) {
                   // (1 + x + y) · 2^1000 lies far beyond the largest float, so every pixel
                   // overflows when it is narrowed to float.
                   p.value = [](int, int x, int y) { return std::ldexp(1.0 + x + y, 1000); };
               })}},
        // Larger than the reader decodes at once: its rows are decoded a band at a time.
        {"f32_one_large_deflate_strip",
         {with(with(page(Sample::f32), deflate),
               [](TiffPage& p) {
                   // With block equal to the height, the whole 1100 × 1000 page is one strip; the
                   // values are integers from 0 to 6 that are constant over 64 × 64 px squares.
                   p.width = 1100;
                   p.height = 1000;
                   p.block = p.height;
                   p.value = [](int, int x, int y) { return (x / 64 + y / 64) % 7; };
               })}},
    };
    return seeds;
}

// compression is a libtiff COMPRESSION_ code, ycbcr selects YCbCr photometric with JPEG, and
// bigtiff opens the file in BigTIFF mode ("w8").
struct CodecSeed {
    const char* name;
    std::uint16_t compression;
    int channels;
    bool ycbcr = false;
    bool bigtiff = false;
};

// Codecs and container forms the test fixtures do not write, straight through libtiff: 8-bit
// samples, 48 × 48 px in strips of 16 rows.
void write_codec_seed(const QString& path, const CodecSeed& seed) {
    constexpr std::uint32_t SIDE = 48;
    constexpr std::uint32_t ROWS = 16;
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFOpen(QFile::encodeName(path).constData(), seed.bigtiff ? "w8" : "w"), TIFFClose);
    if (!tiff) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    const auto channels = static_cast<std::uint16_t>(seed.channels);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, SIDE);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, SIDE);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, ROWS);
    TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, seed.compression);
    // Grey for one or two channels, RGB from three upward, unless ycbcr asks for YCbCr.
    const std::uint16_t photometric = seed.ycbcr      ? PHOTOMETRIC_YCBCR
                                      : channels >= 3 ? PHOTOMETRIC_RGB
                                                      : PHOTOMETRIC_MINISBLACK;
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, photometric);
    if (seed.ycbcr) {
        // Lets the strips below hold plain RGB samples, which libtiff converts to YCbCr while
        // encoding JPEG.
        TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    // With 3 channels a row is 48 · 3 = 144 bytes and a strip is 16 · 144 = 2304 bytes.
    const std::size_t row_bytes = std::size_t{SIDE} * channels;
    std::vector<std::uint8_t> strip(ROWS * row_bytes);
    for (std::uint32_t top = 0; top < SIDE; top += ROWS) {
        for (std::size_t i = 0; i < strip.size(); ++i) {
            // Recovers the row, column and channel from the byte index: for i = 300 with 3
            // channels in the first strip, y = 2, x = 4 and channel 0, giving (28 + 26 + 0) % 97 =
            // 54.
            const std::size_t y = top + i / row_bytes;
            const std::size_t x = i % row_bytes / channels;
            strip[i] = static_cast<std::uint8_t>((x * 7 + y * 13 + i % channels * 29) % 97);
        }
        // 48 is a multiple of 16, so the three strips are all full and each is written whole at
        // the index of its first row.
        if (TIFFWriteEncodedStrip(tiff.get(), TIFFComputeStrip(tiff.get(), top, 0), strip.data(),
                                  static_cast<tmsize_t>(strip.size())) < 0) {
            throw std::runtime_error("cannot write " + path.toStdString());
        }
    }
    // Without this the directory is never completed; on any throw the unique_ptr still closes the
    // file.
    if (TIFFWriteDirectory(tiff.get()) == 0) {
        throw std::runtime_error("cannot finish " + path.toStdString());
    }
}

// Only those whose codec is built into the linked libtiff get written (see write_seeds), so the
// corpus depends on the library build.
const std::vector<CodecSeed> CODEC_SEEDS = {
    {"packbits", COMPRESSION_PACKBITS, 1},
    {"jpeg_grey", COMPRESSION_JPEG, 1},
    {"jpeg_ycbcr", COMPRESSION_JPEG, 3, true},
    {"lzma", COMPRESSION_LZMA, 1},
    {"zstd_rgb", COMPRESSION_ZSTD, 3},
    {"webp_rgb", COMPRESSION_WEBP, 3},
    {"pixarlog", COMPRESSION_PIXARLOG, 1},
    {"bigtiff", COMPRESSION_NONE, 1, false, true},
    {"bigtiff_deflate_rgb", COMPRESSION_ADOBE_DEFLATE, 3, false, true},
};

QByteArray utf16(const QString& text) {
    // UTF-16 little-endian with a leading BOM, for the same log text that is also seeded as UTF-8.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Gives ä as the single byte 0xE4 rather than the two bytes UTF-8 uses for it.
QByteArray latin1(const QString& text) {
    return text.toLatin1();
}

struct LogSeed {
    const char* name;
    QByteArray bytes;
};

std::vector<LogSeed> log_seeds() {
    // The text holds non-ASCII characters (≥, ä) and CRLF line ends, so its UTF-8 and UTF-16 forms
    // differ in more than width.
    const QString log = QStringLiteral("AutoStakkert! 3.1.4 Stack log\r\nFrames: 5000 (Qualität ≥ 50 %)\r\n"
                                       "Median quality: 0.532\r\nAPs: 120\r\n");
    // The variants differ in separators, letter case, decimal commas, line breaks inside the key,
    // byte order marks, encodings, invalid UTF-8 bytes, a non-numeric value and no content at all.
    return {
        {"colon_crlf", log.toUtf8()},
        {"equals_comma", QByteArrayLiteral("median_quality=0,61\n")},
        {"upper_hyphen", QByteArrayLiteral("MEDIAN-QUALITY 7")},
        {"no_number_first", QByteArrayLiteral("Median quality (APs)\nframes 300\nMedian quality 0.48\n")},
        {"split_over_lines", QByteArrayLiteral("median\n  quality\t:\n 12.5")},
        {"bom_utf8", QByteArrayLiteral("\xEF\xBB\xBFMedian quality: 0.9\n")},
        {"utf16_with_bom", utf16(log)},
        {"latin1_umlauts", latin1(QStringLiteral("Qualit\u00e4t der Aufnahme\nMedian quality: 0,25\n"))},
        {"invalid_utf8_inside", QByteArrayLiteral("Median\xC3 qu\xFF\x61lity: 0.3\n")},
        {"no_value", QByteArrayLiteral("Median quality: n/a\n")},
        {"empty", QByteArray()},
    };
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

void write_all(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A write shorter than the data is treated as a failure, like a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

/// A textured scene as a TIFF file, sharp or blurred, in its bytes.
QByteArray scene_file(const QTemporaryDir& scratch, int width, int height, double blur, Sample sample,
                      Compression compression = Compression::none) {
    // Seed 7 gives the same texture on every call, so the sharp and blurred files of a run show
    // the same scene.
    const Plane sharp = test::textured_scene(width, height, 7);
    const Plane plane = blur > 0.0 ? gaussian_filter(sharp, blur) : sharp;
    TiffPage p;
    p.width = width;
    p.height = height;
    p.block = 16;
    p.sample = sample;
    p.compression = compression;
    // Integer samples are scaled to their full range; every sample type other than u8, float ones
    // included, is scaled by 65535.
    const double top = sample == Sample::u8 ? 255.0 : 65535.0;
    // Captures the plane by reference; this is only valid because write_tiff uses it before this
    // function returns.
    p.value = [&plane, top](int, int x, int y) { return static_cast<double>(plane(x, y)) * top; };
    // Every call overwrites the same scratch file and reads it back at once, so successive calls
    // do not interfere.
    const QString path = scratch.filePath(QStringLiteral("scene.tif"));
    test::write_tiff(path, {p});
    return read_all(path);
}

// Separators go only between files, never before the first or after the last, so split_files
// returns the same pieces.
QByteArray joined(const std::vector<QByteArray>& files) {
    QByteArray input;
    for (const QByteArray& file : files) {
        if (!input.isEmpty()) {
            input.append(FILE_SEPARATOR.data(), static_cast<qsizetype>(FILE_SEPARATOR.size()));
        }
        input.append(file);
    }
    return input;
}

void write_run_seeds(const QDir& out) {
    const QTemporaryDir scratch;
    const QByteArray sharp = scene_file(scratch, 64, 64, 0.0, Sample::u8);
    const QByteArray soft = scene_file(scratch, 64, 64, 1.5, Sample::u8);
    const QByteArray junk = QByteArrayLiteral("no TIFF at all");
    // Each entry becomes one fuzz_run input of two or three files, covering blur pairs, unreadable
    // bytes, a larger third file with a drizzle name, 16-bit compressed files, mismatched sizes
    // and a file only 20 px high.
    const std::vector<std::pair<const char*, QByteArray>> runs = {
        {"two_versions", joined({sharp, soft})},
        {"three_with_junk", joined({sharp, junk, soft})},
        {"drizzled_third",
         joined({scene_file(scratch, 48, 48, 0.0, Sample::u8), scene_file(scratch, 48, 48, 1.0, Sample::u8),
                 scene_file(scratch, 96, 96, 0.0, Sample::u8)})},
        {"deflate_sixteen_bit", joined({scene_file(scratch, 64, 48, 0.0, Sample::u16, Compression::deflate),
                                        scene_file(scratch, 64, 48, 2.0, Sample::u16, Compression::lzw)})},
        {"different_sizes", joined({sharp, scene_file(scratch, 48, 40, 0.0, Sample::u8)})},
        {"float_and_too_small", joined({scene_file(scratch, 40, 40, 0.0, Sample::f32),
                                        scene_file(scratch, 40, 20, 0.0, Sample::u8)})},
        {"nothing_readable", joined({junk, junk})},
    };
    // Run seeds are written without an extension, under their names as they stand.
    for (const auto& [name, bytes] : runs) {
        write_all(out.filePath(QString::fromLatin1(name)), bytes);
    }
}

void write_seeds(const QString& root) {
    const QDir out(root);
    // mkpath also creates OUT itself if it is missing, and it succeeds for folders that already
    // exist.
    for (const char* folder : {"load_image", "as3", "run"}) {
        if (!out.mkpath(QString::fromLatin1(folder))) {
            throw std::runtime_error("cannot create " + root.toStdString() + "/" + folder);
        }
    }
    const QDir images(out.filePath(QStringLiteral("load_image")));
    for (const LayoutSeed& seed : layout_seeds()) {
        test::write_tiff(images.filePath(QString::fromLatin1(seed.name) + QStringLiteral(".tif")), seed.pages,
                         seed.big_endian);
    }
    for (const CodecSeed& seed : CODEC_SEEDS) {
        // Skips codecs the linked libtiff was built without, which could not write the file.
        if (TIFFIsCODECConfigured(seed.compression) != 0) {
            write_codec_seed(images.filePath(QString::fromLatin1(seed.name) + QStringLiteral(".tif")), seed);
        }
    }
    const QDir logs(out.filePath(QStringLiteral("as3")));
    for (const LogSeed& seed : log_seeds()) {
        write_all(logs.filePath(QString::fromLatin1(seed.name) + QStringLiteral(".as3")), seed.bytes);
    }
    write_run_seeds(QDir(out.filePath(QStringLiteral("run"))));
}

} // namespace
} // namespace keenstack::fuzz

// Exits with 2 on wrong usage, 1 when any seed fails to be written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    try {
        keenstack::fuzz::write_seeds(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
