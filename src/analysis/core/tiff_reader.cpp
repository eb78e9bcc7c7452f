// SPDX-License-Identifier: MIT
#include "analysis/core/tiff_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include <QRegularExpression>

#include "base/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keenstack::detail {

namespace {

// Libtiff's own allocations (strip tables, compressed strips) stay far below this for real files;
// a header that asks for more is hostile.
constexpr tmsize_t MAX_LIBTIFF_ALLOCATION = tmsize_t{1} << 30;
// Every count of samples the reader works with fits an int.
constexpr std::uint64_t MAX_SAMPLES = std::numeric_limits<int>::max();
// A strip is decoded whole when it is this small; a larger one a band of rows of about this size
// at a time, so that a file stored as one strip needs no second copy of its image.
constexpr std::size_t BAND_BYTES = std::size_t{4} << 20;
// Writers keep their usual tile size for small images, so a tile may well be larger than the
// image; but not beyond this edge and twice the image's side, which only a hostile header asks for.
constexpr std::uint32_t FREE_TILE_EDGE = 1024;

std::atomic<std::uint64_t> reads{0};

/// a · b, saturating instead of wrapping, so that size checks cannot be fooled by overflow.
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

// Libtiff's text without the file's name, which the user's message gives already, and without the
// row it gives as 4294967295 when it fails before decoding one.
QString cleaned(QByteArray text, const QByteArray& name) {
    if (!name.isEmpty()) {
        text.replace(name + ": ", "");
        text.replace(name, "");
    }
    static const QRegularExpression no_row(
        QStringLiteral(" *(?:(?:at|for) )?(?:scanline|row) 4294967295(?:, col 4294967295)?"),
        QRegularExpression::CaseInsensitiveOption);
    return QString::fromUtf8(text).replace(no_row, QString()).trimmed();
}

int keep_first_error(TIFF*, void* user_data, const char*, const char* format, va_list args) {
    auto* errors = static_cast<TiffFile::Errors*>(user_data);
    if (errors->first.isEmpty()) {
        std::array<char, 512> buffer{};
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        errors->first = cleaned(QByteArray(buffer.data()), errors->name);
    }
    return 1;
}

int ignore_warning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

/// The program has no terminal to talk to; libtiff's global handlers would print to stderr.
void silence_libtiff() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// The file is read through these procedures, on a descriptor that TiffFile opens for a regular
// file only, rather than through libtiff's own; they count the reads.
int descriptor(thandle_t handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

tmsize_t read_file(thandle_t handle, void* buffer, tmsize_t size) {
    reads.fetch_add(1, std::memory_order_relaxed);
    auto* out = static_cast<char*>(buffer);
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(descriptor(handle), out + done, static_cast<std::size_t>(size - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return done > 0 ? done : -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

tmsize_t refuse_write(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t seek_file(thandle_t handle, toff_t offset, int whence) {
    if (offset > static_cast<toff_t>(std::numeric_limits<off_t>::max())) {
        return static_cast<toff_t>(-1);
    }
    const off_t at = ::lseek(descriptor(handle), static_cast<off_t>(offset), whence);
    return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

int close_file(thandle_t handle) {
    return ::close(descriptor(handle));
}

toff_t file_size_of(thandle_t handle) {
    struct stat status {};
    return fstat(descriptor(handle), &status) == 0 ? static_cast<toff_t>(status.st_size) : 0;
}

// No memory mapping: a mapped file that shrinks while it is read kills the process.
int no_map(thandle_t, void**, toff_t*) {
    return 0;
}

void no_unmap(thandle_t, void*, toff_t) {}

QString not_regular() {
    return QStringLiteral("keine reguläre Datei");
}

/// The tags that make two pages parts of one series.
struct PageTags {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool operator==(const PageTags&) const = default;
};

PageTags page_tags(TIFF* tiff) {
    PageTags tags;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tags.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &tags.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &tags.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &tags.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &tags.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &tags.planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &tags.photometric);
    if (tags.format == SAMPLEFORMAT_VOID) {
        tags.format = SAMPLEFORMAT_UINT; // untyped data read as unsigned
    }
    if (tags.samples == 1) {
        tags.planar = PLANARCONFIG_CONTIG; // a single sample has no sample axis either way
    }
    return tags;
}

bool is_reduced(TIFF* tiff) {
    std::uint32_t type = 0;
    TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &type);
    return (type & FILETYPE_REDUCEDIMAGE) != 0;
}

std::optional<SampleType> sample_type(std::uint16_t bits, std::uint16_t format) {
    using Kind = SampleType::Kind;
    const bool integer_bits = bits == 8 || bits == 16 || bits == 32 || bits == 64;
    switch (format) {
    case SAMPLEFORMAT_UINT:
        return integer_bits ? std::optional(SampleType{Kind::unsigned_integer, bits}) : std::nullopt;
    case SAMPLEFORMAT_INT:
        return integer_bits ? std::optional(SampleType{Kind::signed_integer, bits}) : std::nullopt;
    case SAMPLEFORMAT_IEEEFP:
        return bits == 16 || bits == 32 || bits == 64 ? std::optional(SampleType{Kind::floating, bits})
                                                      : std::nullopt;
    default:
        return std::nullopt;
    }
}

QString unsupported_layout() {
    return QStringLiteral("Datenanordnung nicht unterstützt");
}

/// Grey, RGB (JPEG-compressed YCbCr comes out as RGB) and palette images are measured; CMYK,
/// CIELab and other colour spaces would be measured wrongly, so they are refused.
void check_colour_space(const PageTags& tags, const SampleType& type) {
    switch (tags.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
        return;
    case PHOTOMETRIC_PALETTE:
        if (tags.samples == 1 && type.kind == SampleType::Kind::unsigned_integer && type.bits <= 16) {
            return;
        }
        break;
    default:
        break;
    }
    throw TiffError(unsupported_layout());
}

/// Red, green and blue of each entry of the current page's colour map.
std::array<std::vector<std::uint16_t>, 3> colour_map(TIFF* tiff, int bits) {
    std::array<std::uint16_t*, 3> channels{};
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &channels[0], &channels[1], &channels[2]) == 0 ||
        std::find(channels.begin(), channels.end(), nullptr) != channels.end()) {
        throw TiffError(unsupported_layout());
    }
    const std::size_t entries = std::size_t{1} << static_cast<unsigned>(bits);
    std::array<std::vector<std::uint16_t>, 3> map;
    for (std::size_t c = 0; c < 3; ++c) {
        map[c].assign(channels[c], channels[c] + entries);
    }
    return map;
}

/// How the current page is cut into strips or tiles, and into the bands it is decoded by: one
/// strip, one row of tiles laid side by side, or a few rows of a large strip.
struct PageLayout {
    bool tiled = false;
    bool streamed = false;         ///< strips decoded a band of rows at a time
    std::uint32_t block_width = 0; ///< columns of one strip or tile
    std::uint32_t block_rows = 0;  ///< rows of one strip or tile
    std::uint32_t band_rows = 0;
    std::uint32_t blocks_across = 1;
    std::size_t pixel_bytes = 0; ///< one pixel within a block: all its samples, or one when planar
    std::size_t block_bytes = 0; ///< one decoded full strip or tile
    std::size_t band_row_bytes = 0;

    std::size_t band_bytes() const { return std::size_t{band_rows} * band_row_bytes; }
    /// A tile is decoded into a buffer of its own when a band holds more than one.
    std::size_t tile_bytes() const { return tiled && blocks_across > 1 ? block_bytes : 0; }
};

PageLayout page_layout(TIFF* tiff, const Series& series) {
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric == PHOTOMETRIC_YCBCR) {
        if (compression != COMPRESSION_JPEG) {
            throw TiffError(unsupported_layout());
        }
        // Libtiff's JPEG codec then hands out full-resolution RGB instead of subsampled YCbCr.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    PageLayout layout;
    layout.tiled = TIFFIsTiled(tiff) != 0;
    const std::size_t block_samples = series.planar ? 1 : static_cast<std::size_t>(series.samples);
    layout.pixel_bytes = block_samples * series.sample_bytes();
    const auto width = static_cast<std::uint32_t>(series.width);
    const auto height = static_cast<std::uint32_t>(series.height);
    std::uint64_t libtiff_block_bytes = 0;
    if (layout.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.block_width);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.block_rows);
        if (layout.block_width == 0 || layout.block_rows == 0) {
            throw TiffError(QStringLiteral("Kachelgröße fehlt"));
        }
        layout.blocks_across = width / layout.block_width + (width % layout.block_width != 0 ? 1 : 0);
        const std::uint64_t band_samples =
            times(times(times(layout.blocks_across, layout.block_width), layout.block_rows), block_samples);
        const auto beyond_the_image = [](std::uint32_t edge, std::uint32_t side) {
            return edge > std::max<std::uint64_t>(FREE_TILE_EDGE, std::uint64_t{2} * side);
        };
        if (band_samples > MAX_SAMPLES || beyond_the_image(layout.block_width, width) ||
            beyond_the_image(layout.block_rows, height)) {
            throw TiffError(
                QStringLiteral("Kachel zu groß: %1 × %2 px").arg(layout.block_width).arg(layout.block_rows));
        }
        layout.band_rows = layout.block_rows;
        libtiff_block_bytes = TIFFTileSize64(tiff);
    } else {
        std::uint32_t rows_per_strip = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
        layout.block_width = width;
        layout.block_rows = std::min(rows_per_strip, height);
        if (layout.block_rows == 0) {
            throw TiffError(QStringLiteral("Streifenhöhe fehlt"));
        }
        libtiff_block_bytes = TIFFStripSize64(tiff);
    }
    layout.block_bytes = std::size_t{layout.block_width} * layout.block_rows * layout.pixel_bytes;
    layout.band_row_bytes = std::size_t{layout.blocks_across} * layout.block_width * layout.pixel_bytes;
    // Packed layouts such as subsampled YCbCr decode to a different size; refuse them rather than
    // read past a buffer.
    if (libtiff_block_bytes != layout.block_bytes) {
        throw TiffError(unsupported_layout());
    }
    if (!layout.tiled) {
        const auto rows_per_band = static_cast<std::uint32_t>(
            std::max<std::size_t>(1, BAND_BYTES / std::max<std::size_t>(1, layout.band_row_bytes)));
        layout.streamed = layout.block_rows > rows_per_band;
        layout.band_rows = layout.streamed ? rows_per_band : layout.block_rows;
        if (layout.streamed && TIFFScanlineSize64(tiff) != layout.band_row_bytes) {
            throw TiffError(unsupported_layout());
        }
    }
    return layout;
}

} // namespace

QString too_large(std::uint64_t width, std::uint64_t height) {
    return QStringLiteral("Bild zu groß: %1 × %2 px").arg(width).arg(height);
}

TiffFile::TiffFile(const QString& path) {
    silence_libtiff();
    errors_->name = path_bytes(path);
    const std::optional<struct stat> before = path_status(path);
    if (before && !S_ISREG(before->st_mode)) {
        throw TiffError(not_regular());
    }
    // Without waiting, should the path have become a FIFO or a device since it was looked at.
    FileDescriptor fd = open_path(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd.valid()) {
        throw TiffError(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat status {};
    if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw TiffError(not_regular());
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                               TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_first_error, errors_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_warning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MAX_LIBTIFF_ALLOCATION);
    tiff_.reset(TIFFClientOpenExt(
        errors_->name.constData(), "rm", reinterpret_cast<thandle_t>(static_cast<std::intptr_t>(fd.get())),
        read_file, refuse_write, seek_file, close_file, file_size_of, no_map, no_unmap, options.get()));
    if (!tiff_) {
        fail(QStringLiteral("Datei lässt sich nicht öffnen"));
    }
    fd.release(); // closed by libtiff from now on
}

void TiffFile::select(const Page& page) {
    forget_errors();
    // By offset: TIFFSetDirectory walks the chain from the first directory on every call, which
    // makes a file of thousands of pages take hours.
    if (TIFFSetSubDirectory(get(), page.offset) == 0) {
        fail(QStringLiteral("Seite %1 nicht lesbar").arg(page.number));
    }
}

void TiffFile::read_strip(std::uint32_t strip, std::byte* buffer, std::size_t bytes) {
    forget_errors();
    const auto wanted = static_cast<tmsize_t>(bytes);
    if (TIFFReadEncodedStrip(get(), strip, buffer, wanted) != wanted) {
        fail(QStringLiteral("Streifen %1 unvollständig").arg(strip));
    }
}

void TiffFile::read_tile(std::uint32_t tile, std::byte* buffer, std::size_t bytes) {
    forget_errors();
    const auto wanted = static_cast<tmsize_t>(bytes);
    if (TIFFReadEncodedTile(get(), tile, buffer, wanted) != wanted) {
        fail(QStringLiteral("Kachel %1 unvollständig").arg(tile));
    }
}

void TiffFile::read_row(std::uint32_t row, std::uint16_t sample, std::byte* buffer) {
    forget_errors();
    if (TIFFReadScanline(get(), buffer, row, sample) < 0) {
        fail(QStringLiteral("Zeile %1 unvollständig").arg(row));
    }
}

void TiffFile::fail(const QString& fallback) const {
    throw TiffError(errors_->first.isEmpty() ? fallback : errors_->first);
}

std::uint64_t file_reads() {
    return reads.load(std::memory_order_relaxed);
}

std::vector<Axis> Series::axes() const {
    std::vector<Axis> axes;
    if (pages.size() > 1) {
        axes.push_back({Axis::Kind::page, static_cast<int>(pages.size())});
    }
    if (planar) {
        axes.push_back({Axis::Kind::sample, samples});
    }
    axes.push_back({Axis::Kind::row, height});
    axes.push_back({Axis::Kind::column, width});
    if (!planar && samples > 1) {
        axes.push_back({Axis::Kind::sample, samples});
    }
    return axes;
}

Series read_series(TiffFile& file) {
    TIFF* tiff = file.get();
    // Reduced-resolution copies stored before the image are no part of its series; a file of
    // nothing else is read from its first page.
    const std::uint64_t first_offset = TIFFCurrentDirOffset(tiff);
    while (is_reduced(tiff)) {
        if (TIFFReadDirectory(tiff) == 0) {
            file.select({0, first_offset});
            break;
        }
    }
    file.forget_errors();
    const PageTags first = page_tags(tiff);
    const std::optional<SampleType> type = sample_type(first.bits, first.format);
    if (!type) {
        throw TiffError(QStringLiteral("Datentyp nicht unterstützt: %1 Bit, Format %2")
                            .arg(first.bits)
                            .arg(first.format));
    }
    check_colour_space(first, *type);
    if (std::max(first.width, first.height) > MAX_SAMPLES ||
        times(times(first.width, first.height), first.samples) > MAX_SAMPLES) {
        throw TiffError(too_large(first.width, first.height));
    }
    Series series;
    series.width = static_cast<int>(first.width);
    series.height = static_cast<int>(first.height);
    series.samples = first.samples;
    series.planar = first.planar == PLANARCONFIG_SEPARATE;
    series.type = *type;
    series.min_is_white = first.photometric == PHOTOMETRIC_MINISWHITE;
    series.pages.push_back({TIFFCurrentDirectory(tiff), TIFFCurrentDirOffset(tiff)});
    if (first.photometric == PHOTOMETRIC_PALETTE) {
        // Later pages may have colour maps of their own.
        series.colour_map = colour_map(tiff, type->bits);
        return series;
    }
    // A directory libtiff cannot read ends the series; it is not the first page's fault.
    while (TIFFReadDirectory(tiff) != 0) {
        if (!is_reduced(tiff) && page_tags(tiff) == first) {
            series.pages.push_back({TIFFCurrentDirectory(tiff), TIFFCurrentDirOffset(tiff)});
        }
    }
    file.forget_errors();
    return series;
}

std::uint64_t check_page_data(TiffFile& file, const Series& series, const Page& page, int bands) {
    file.select(page);
    TIFF* tiff = file.get();
    const PageLayout layout = page_layout(tiff, series);
    const std::uint64_t size = file.file_size();
    const QString beyond_file = QStringLiteral("Bilddaten größer als die Datei");
    const std::uint32_t blocks = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::uint64_t largest = 0;
    for (std::uint32_t block = 0; block < blocks; ++block) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, block);
        const std::uint64_t count = TIFFGetStrileByteCount(tiff, block);
        // The header lies at offset 0: a block there is one the table does not give.
        if (offset == 0 || count == 0) {
            throw TiffError(
                (layout.tiled ? QStringLiteral("Kachel %1 fehlt") : QStringLiteral("Streifen %1 fehlt"))
                    .arg(block));
        }
        // The header lies at offset 0: a strip there is one the table does not give.
        if (offset == 0 || count == 0) {
            throw TiffError(
                (layout.tiled ? QStringLiteral("Kachel %1 fehlt") : QStringLiteral("Streifen %1 fehlt"))
                    .arg(block));
        }
        if (count > size || offset > size - count) {
            throw TiffError(beyond_file);
        }
        largest = std::max(largest, count);
    }
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // Uncompressed strips hold exactly their rows; tiles are stored whole even at the edges.
    const std::uint64_t planes = series.planar ? static_cast<std::uint64_t>(series.samples) : 1;
    const std::uint64_t stored =
        layout.tiled ? times(blocks, layout.block_bytes)
                     : times(times(static_cast<std::uint64_t>(series.height), layout.band_row_bytes), planes);
    if (compression == COMPRESSION_NONE && stored > size) {
        throw TiffError(beyond_file);
    }
    // A streamed strip of each sample plane is read through a handle of its own, and each handle
    // keeps the compressed strip it decodes.
    const auto held = static_cast<std::uint64_t>(std::max(bands, 1));
    const std::uint64_t handles = layout.streamed ? held : 1;
    return held * layout.band_bytes() + layout.tile_bytes() + handles * largest;
}

/// The decoded bands of one page, read through its own file handle, and through one more for
/// each further sample plane whose large strips are decoded a few rows at a time.
class SeriesReader::PageReader {
public:
    PageReader(const QString& path, TiffFile file, const Series& series, int bands)
        : path_(path), file_(std::move(file)), series_(series), held_(static_cast<std::size_t>(bands)),
          bands_(held_) {}

    void select(const Page& page) {
        file_.select(page);
        page_ = page;
        layout_ = page_layout(file_.get(), series_);
        bands_ = RecentSlots<std::pair<int, int>, Buffer, 3>(held_);
        tile_.reset();
        plane_files_ = {};
    }

    const std::byte* row(int plane, int y) {
        const int band = y / static_cast<int>(layout_.band_rows);
        const Buffer& bytes = bands_.get(
            {plane, band}, [&](Buffer& buffer) { decode(buffer, plane, static_cast<std::uint32_t>(band)); });
        const auto row_in_band =
            static_cast<std::size_t>(y) - static_cast<std::size_t>(band) * layout_.band_rows;
        return bytes.get() + row_in_band * layout_.band_row_bytes;
    }

private:
    using Buffer = std::unique_ptr<std::byte[]>;

    void decode(Buffer& band, int plane, std::uint32_t index) {
        const PageLayout& layout = layout_;
        if (!band) {
            band = std::make_unique_for_overwrite<std::byte[]>(layout.band_bytes());
        }
        const auto sample = static_cast<std::uint16_t>(plane);
        const std::uint32_t top = index * layout.band_rows;
        const std::uint32_t rows =
            std::min(layout.band_rows, static_cast<std::uint32_t>(series_.height) - top);
        if (layout.streamed) {
            TiffFile& file = file_for(plane);
            for (std::uint32_t r = 0; r < rows; ++r) {
                file.read_row(top + r, sample, band.get() + r * layout.band_row_bytes);
            }
            return;
        }
        if (!layout.tiled) {
            file_.read_strip(TIFFComputeStrip(file_.get(), top, sample), band.get(),
                             rows * layout.band_row_bytes);
            return;
        }
        if (layout.blocks_across == 1) {
            file_.read_tile(TIFFComputeTile(file_.get(), 0, top, 0, sample), band.get(), layout.block_bytes);
            return;
        }
        if (!tile_) {
            tile_ = std::make_unique_for_overwrite<std::byte[]>(layout.block_bytes);
        }
        const std::size_t tile_row_bytes = std::size_t{layout.block_width} * layout.pixel_bytes;
        for (std::uint32_t across = 0; across < layout.blocks_across; ++across) {
            const std::uint32_t tile =
                TIFFComputeTile(file_.get(), across * layout.block_width, top, 0, sample);
            file_.read_tile(tile, tile_.get(), layout.block_bytes);
            for (std::size_t r = 0; r < layout.block_rows; ++r) {
                std::memcpy(band.get() + r * layout.band_row_bytes + across * tile_row_bytes,
                            tile_.get() + r * tile_row_bytes, tile_row_bytes);
            }
        }
    }

    // Libtiff decodes one strip at a time per handle: strips of different sample planes read row
    // by row in turn would each start again from their first row.
    TiffFile& file_for(int plane) {
        if (plane == 0) {
            return file_;
        }
        std::optional<TiffFile>& file = plane_files_.at(static_cast<std::size_t>(plane - 1));
        if (!file) {
            file.emplace(path_);
            file->select(page_);
            page_layout(file->get(), series_);
        }
        return *file;
    }

    QString path_;
    TiffFile file_;
    const Series& series_;
    std::size_t held_;
    Page page_;
    PageLayout layout_;
    RecentSlots<std::pair<int, int>, Buffer, 3> bands_;
    Buffer tile_;
    std::array<std::optional<TiffFile>, 2> plane_files_;
};

SeriesReader::SeriesReader(const QString& path, TiffFile file, Series series, Holding holding)
    : path_(path), series_(std::move(series)), holding_(holding), spare_(std::move(file)),
      pages_(static_cast<std::size_t>(holding.pages)) {}

SeriesReader::~SeriesReader() = default;

const std::byte* SeriesReader::row(int page, int plane, int y) {
    PageReader& reader = *pages_.get(page, [&](std::unique_ptr<PageReader>& slot) {
        if (!slot) {
            slot = std::make_unique<PageReader>(path_, spare_ ? std::move(*spare_) : TiffFile(path_), series_,
                                                holding_.bands);
            spare_.reset();
        }
        slot->select(series_.pages[static_cast<std::size_t>(page)]);
    });
    return reader.row(plane, y);
}

} // namespace keenstack::detail
