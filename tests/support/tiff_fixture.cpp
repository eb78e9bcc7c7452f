// SPDX-License-Identifier: MIT
#include "tiff_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include <QFile>
#include <tiffio.h>

namespace keenstack::test {

namespace {

// The TIFF sample format code and the bits per sample that one Sample stands for.
struct Format {
    std::uint16_t sample_format;
    std::uint16_t bits;
};

Format format_of(Sample sample) {
    switch (sample) {
    case Sample::u8:
        return {SAMPLEFORMAT_UINT, 8};
    case Sample::u16:
        return {SAMPLEFORMAT_UINT, 16};
    case Sample::u32:
        return {SAMPLEFORMAT_UINT, 32};
    case Sample::u64:
        return {SAMPLEFORMAT_UINT, 64};
    case Sample::i8:
        return {SAMPLEFORMAT_INT, 8};
    case Sample::i16:
        return {SAMPLEFORMAT_INT, 16};
    case Sample::i32:
        return {SAMPLEFORMAT_INT, 32};
    case Sample::i64:
        return {SAMPLEFORMAT_INT, 64};
    case Sample::f16:
        return {SAMPLEFORMAT_IEEEFP, 16};
    case Sample::f32:
        return {SAMPLEFORMAT_IEEEFP, 32};
    case Sample::f64:
        return {SAMPLEFORMAT_IEEEFP, 64};
    }
    // Reached only by a value outside the enumerators handled in the switch.
    throw std::logic_error("unknown sample");
}

// memcpy writes the value's bytes in host order at any byte offset of the buffer, with no
// alignment or aliasing requirement.
template <typename T> void put(std::byte* out, T value) {
    std::memcpy(out, &value, sizeof value);
}

template <typename T> void put_integer(std::byte* out, double value) {
    const double rounded = std::nearbyint(value);
    T stored = std::numeric_limits<T>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) {
        stored = std::numeric_limits<T>::max();
    } else if (rounded > static_cast<double>(std::numeric_limits<T>::min())) {
        stored = static_cast<T>(rounded);
    }
    put(out, stored);
}

// Converts to IEEE half precision with round to nearest, returning the 16 stored bits.
std::uint16_t to_half(double value) {
    if (std::isnan(value)) {
        return 0x7E00;
    }
    const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    const double magnitude = std::fabs(value);
    // 65520 lies halfway between the largest finite half, 65504, and 65536, and ties go to the
    // even neighbour, which is infinity, so everything from there up is infinite.
    if (magnitude >= 65520.0) {
        return sign | 0x7C00U; // rounds to infinity
    }
    // Below 2^−14 the value is a multiple of the smallest subnormal, 2^−24, so the stored bits are
    // that multiple; for 2^−20 they are 16.
    if (magnitude < 0x1p-14) {
        // Subnormal; rounding up to 0x400 lands on the smallest normal, as it should.
        return static_cast<std::uint16_t>(sign |
                                          static_cast<std::uint16_t>(std::nearbyint(magnitude * 0x1p24)));
    }
    int exponent = 0;
    // frexp gives a fraction in [0.5, 1), so twice the fraction minus one is the mantissa's
    // fractional part and exponent − 1 is the true exponent. For 1.0 the fraction is 0.5 and the
    // exponent 1, giving mantissa 0, biased exponent 15 and bits 0x3C00.
    const double fraction = std::frexp(magnitude, &exponent); // magnitude = fraction · 2^exponent
    auto mantissa = static_cast<std::uint32_t>(std::nearbyint((fraction * 2.0 - 1.0) * 1024.0));
    auto biased = static_cast<std::uint32_t>(exponent - 1 + 15);
    // Rounding the mantissa up to 1024 carries into the exponent, as when a value sits just below
    // a power of two.
    if (mantissa == 1024) {
        mantissa = 0;
        ++biased;
    }
    // A biased exponent of 31 or more is stored as infinity of the same sign.
    return static_cast<std::uint16_t>(biased >= 31 ? sign | 0x7C00U : sign | biased << 10U | mantissa);
}

// Writes `value` at `out` in the width and encoding that `sample` names.
void put_value(std::byte* out, Sample sample, double value) {
    switch (sample) {
    case Sample::u8:
        return put_integer<std::uint8_t>(out, value);
    case Sample::u16:
        return put_integer<std::uint16_t>(out, value);
    case Sample::u32:
        return put_integer<std::uint32_t>(out, value);
    case Sample::u64:
        return put_integer<std::uint64_t>(out, value);
    case Sample::i8:
        return put_integer<std::int8_t>(out, value);
    case Sample::i16:
        return put_integer<std::int16_t>(out, value);
    case Sample::i32:
        return put_integer<std::int32_t>(out, value);
    case Sample::i64:
        return put_integer<std::int64_t>(out, value);
    case Sample::f16:
        return put(out, to_half(value));
    case Sample::f32:
        return put(out, static_cast<float>(value));
    case Sample::f64:
        return put(out, value);
    }
}

// Writes one page as one TIFF directory: it sets the tags from `page`, encodes its blocks one by
// one and closes the directory, so the next call starts a new page.
void write_page(TIFF* tiff, const TiffPage& page, const QString& path) {
    const Format format = format_of(page.sample);
    const auto width = static_cast<std::uint32_t>(page.width);
    const auto height = static_cast<std::uint32_t>(page.height);
    const auto block = static_cast<std::uint32_t>(page.block);
    const auto channels = static_cast<std::uint16_t>(page.channels);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, page.reduced ? FILETYPE_REDUCEDIMAGE : 0U);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, format.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, format.sample_format);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, page.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    const std::uint16_t photometric =
        page.photometric.value_or(channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // The colour channels that photometric interpretation implies: four for separated colour,
    // three for three or more channels otherwise, and one else. Channels past those are declared
    // as extra samples.
    const std::uint16_t colours = photometric == PHOTOMETRIC_SEPARATED ? 4 : channels >= 3 ? 3 : 1;
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    if (!page.colour_map.empty()) {
        // The colour map holds all red entries, then all green, then all blue, each third passed
        // to libtiff as its own array.
        const std::size_t entries = page.colour_map.size() / 3;
        std::vector<std::uint16_t> map = page.colour_map;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries);
    }
    if (channels > colours) {
        // Four channels with three colour channels give one unassociated alpha; any other surplus,
        // such as five channels over RGB, is marked unspecified.
        const std::vector<std::uint16_t> extra(channels - colours, channels == 4 ? EXTRASAMPLE_UNASSALPHA
                                                                                 : EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra.size()), extra.data());
    }
    switch (page.compression) {
    case Compression::none:
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        break;
    case Compression::deflate:
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        break;
    case Compression::lzw:
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        break;
    }
    if (page.predictor) {
        // Floating-point samples take the floating-point predictor and integer samples the
        // horizontal one.
        TIFFSetField(tiff, TIFFTAG_PREDICTOR,
                     format.sample_format == SAMPLEFORMAT_IEEEFP ? PREDICTOR_FLOATINGPOINT
                                                                 : PREDICTOR_HORIZONTAL);
    }
    // A tiled page uses `block` as both tile width and tile height; a stripped page uses it as
    // rows per strip.
    if (page.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, block);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, block);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, block);
    }

    // One block at a time in stored layout: a strip or a tile of one sample plane, or of all
    // samples interleaved. Tiles reaching past the image are padded with zeros.
    const std::size_t bytes = format.bits / 8U;
    // A planar page is written one channel at a time, each block holding a single sample per
    // pixel; a contiguous page writes one pass of interleaved samples.
    const std::uint16_t planes = page.planar ? channels : 1;
    const std::size_t samples_per_pixel = page.planar ? 1 : channels;
    const std::uint32_t block_width = page.tiled ? block : width;
    // Strips never hold more rows than the image, so a short image does not allocate a full block
    // of rows; tiles are always full size.
    const std::uint32_t block_rows = page.tiled ? block : std::min(block, height);
    const std::size_t block_bytes = std::size_t{block_width} * block_rows * samples_per_pixel * bytes;
    std::vector<std::byte> buffer(block_bytes);
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t top = 0; top < height; top += block_rows) {
            for (std::uint32_t left = 0; left < width; left += block_width) {
                // Clearing the buffer for every block leaves zeros in the part of an edge tile
                // that lies past the image.
                std::fill(buffer.begin(), buffer.end(), std::byte{0});
                const std::uint32_t rows = std::min(block_rows, height - top);
                const std::uint32_t columns = std::min(block_width, width - left);
                for (std::uint32_t r = 0; r < rows; ++r) {
                    for (std::uint32_t c = 0; c < columns; ++c) {
                        for (std::size_t s = 0; s < samples_per_pixel; ++s) {
                            const int channel = page.planar ? plane : static_cast<int>(s);
                            // Byte offset of sample s of pixel (c, r) in the block; for contiguous
                            // RGB of u16 with a 256-wide block, r = 1, c = 2, s = 0 gives ((256 +
                            // 2) · 3) · 2 = 1548.
                            const std::size_t at =
                                ((std::size_t{r} * block_width + c) * samples_per_pixel + s) * bytes;
                            put_value(
                                buffer.data() + at, page.sample,
                                page.value(channel, static_cast<int>(left + c), static_cast<int>(top + r)));
                        }
                    }
                }
                // Tiles are always written at full block size, while a strip is written with only
                // the rows it covers, so the last strip of a stripped page may be shorter.
                const tmsize_t written =
                    page.tiled ? TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, plane),
                                                      buffer.data(), static_cast<tmsize_t>(block_bytes))
                               : TIFFWriteEncodedStrip(
                                     tiff, TIFFComputeStrip(tiff, top, plane), buffer.data(),
                                     static_cast<tmsize_t>(rows * block_width * samples_per_pixel * bytes));
                if (written < 0) {
                    throw std::runtime_error("cannot write " + path.toStdString());
                }
            }
        }
    }
    // Closing the directory here is what lets the next page start a new one.
    if (TIFFWriteDirectory(tiff) == 0) {
        throw std::runtime_error("cannot finish a page of " + path.toStdString());
    }
}

} // namespace

// "wb" writes a big-endian file and "wl" a little-endian one. The handle is closed by TIFFClose on
// every exit, including when write_page throws part way.
void write_tiff(const QString& path, const std::vector<TiffPage>& pages, bool big_endian) {
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFOpen(QFile::encodeName(path).constData(), big_endian ? "wb" : "wl"), TIFFClose);
    if (!tiff) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    for (const TiffPage& page : pages) {
        write_page(tiff.get(), page, path);
    }
}

namespace {

/// Calls edit(bytes, entry, read) on the entry of `tag` in directory `directory` of a classic
/// little-endian TIFF file and writes the bytes back.
template <typename Edit> void edit_entry(const QString& path, int directory, std::uint16_t tag, Edit&& edit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    QByteArray bytes = file.readAll();
    const auto read = [&bytes](qsizetype at, int size) {
        std::uint32_t v = 0;
        for (int i = size - 1; i >= 0; --i) {
            v = v << 8U | static_cast<std::uint8_t>(bytes.at(at + i));
        }
        return v;
    };
    if (!bytes.startsWith(QByteArray("II*\0", 4))) {
        throw std::runtime_error("not a classic little-endian TIFF");
    }
    // A classic TIFF holds the offset of its first directory at byte 4. Each directory is a
    // two-byte entry count, that many 12-byte entries and a four-byte offset to the next
    // directory, so index 0 stays on the first.
    qsizetype ifd = read(4, 4);
    for (int d = 0; d < directory; ++d) {
        ifd = read(ifd + 2 + 12 * static_cast<qsizetype>(read(ifd, 2)), 4);
    }
    const auto entries = static_cast<qsizetype>(read(ifd, 2));
    // Each entry is a two-byte tag, a two-byte type, a four-byte count and four bytes of value or
    // offset.
    for (qsizetype e = 0; e < entries; ++e) {
        const qsizetype entry = ifd + 2 + 12 * e;
        if (read(entry, 2) != tag) {
            continue;
        }
        edit(bytes, entry, read);
        // The edit leaves the length unchanged, so writing the bytes from the start replaces the
        // file's content in place.
        file.seek(0);
        file.write(bytes);
        return;
    }
    throw std::runtime_error("tag not found");
}

// Stores the low `size` bytes of `value` at `at`, least significant byte first.
void put_little(QByteArray& bytes, qsizetype at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8U * static_cast<unsigned>(i))) & 0xFFU);
    }
}

} // namespace

// Replaces the value of a tag that holds one SHORT or LONG, stored in the entry's own value field;
// a SHORT takes only its first two bytes.
void patch_tag(const QString& path, int directory, std::uint16_t tag, std::uint32_t value) {
    edit_entry(path, directory, tag, [value](QByteArray& bytes, qsizetype entry, const auto& read) {
        const std::uint32_t type = read(entry + 2, 2);
        if (read(entry + 4, 4) != 1 || (type != TIFF_SHORT && type != TIFF_LONG) ||
            (type == TIFF_SHORT && value > 0xFFFFU)) {
            throw std::runtime_error("tag is not a single value that fits");
        }
        put_little(bytes, entry + 8, value, type == TIFF_SHORT ? 2 : 4);
    });
}

// Rewrites only the count of a SHORT or LONG tag and leaves its values where they are.
void patch_count(const QString& path, int directory, std::uint16_t tag, std::uint32_t count) {
    edit_entry(path, directory, tag, [count](QByteArray& bytes, qsizetype entry, const auto& read) {
        const std::uint32_t type = read(entry + 2, 2);
        const std::uint32_t size = type == TIFF_SHORT ? 2 : 4;
        if (type != TIFF_SHORT && type != TIFF_LONG) {
            throw std::runtime_error("tag holds no SHORT or LONG values");
        }
        // Values of up to four bytes sit in the entry and longer ones at an offset, so the count
        // may change only on one side of that limit. For SHORT, a count of 2 fits in the entry and
        // 3 would not, so changing 2 to 3 throws.
        if ((read(entry + 4, 4) * size > 4) != (count * size > 4)) {
            throw std::runtime_error("the values would move between the entry and the file");
        }
        put_little(bytes, entry + 4, count, 4);
    });
}

// Writes one deflated page tiled or stripped by 256 to s1.tif and copies it to s2.tif and onwards,
// so all `count` files are identical; a count below 1 writes nothing and returns an empty list.
QStringList write_large_stacks(const QString& folder, int side, int count) {
    TiffPage page;
    page.width = side;
    page.height = side;
    page.block = 256;
    page.compression = Compression::deflate;
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        paths << folder + QStringLiteral("/s%1.tif").arg(i);
        if (i == 1) {
            write_tiff(paths.front(), {page});
        } else if (!QFile::copy(paths.front(), paths.back())) {
            throw std::runtime_error("cannot copy " + paths.front().toStdString());
        }
    }
    return paths;
}

void write_plane_tiff(const QString& path, const Plane& plane) {
    TiffPage page;
    page.width = plane.width();
    page.height = plane.height();
    page.sample = Sample::u16;
    // Values are scaled by 65535 and then rounded and clamped by put_integer, so anything above 1
    // stores 65535, anything below 0 stores 0, and 0.5 stores 32768 as the tie goes to even.
    page.value = [&plane](int, int x, int y) { return static_cast<double>(plane(x, y)) * 65535.0; };
    write_tiff(path, {page});
}

} // namespace keenstack::test
