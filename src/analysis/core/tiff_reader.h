// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QString>
#include <tiffio.h>

#include "analysis/core/image.h"

// The libtiff layer of image loading: the first series of a file, its shape from the tags alone,
// and its stored rows decoded a strip or a row of tiles at a time, so that only the pages and
// samples the luminance plane needs are ever decoded.
namespace keenstack::detail {

/// A failure of the TIFF layer; the reason becomes part of the user's message.
class TiffError : public std::runtime_error {
public:
    explicit TiffError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromUtf8(what()); }
};

/// The reason given for an image too large to be loaded: "Bild zu groß: W × H px".
QString too_large(std::uint64_t width, std::uint64_t height);

/// One page of a file: its directory number, for messages, and the offset of its directory, which
/// reaches it at once where the number walks the chain of directories from the first.
struct Page {
    tdir_t number = 0;
    std::uint64_t offset = 0;
};

/// One open TIFF file, read without memory mapping. Libtiff prints nothing: the first error it
/// reports after each call of this class becomes the reason of the TiffError thrown.
class TiffFile {
public:
    /// Opens the file at its first directory. Anything but a regular file (a FIFO, a device, a
    /// socket, or a link to one) is refused before it is opened, as opening it could wait forever.
    /// Throws TiffError.
    explicit TiffFile(const QString& path);

    TIFF* get() const noexcept { return tiff_.get(); }
    /// Size of the file in bytes when it was opened.
    std::uint64_t file_size() const noexcept { return size_; }

    void select(const Page& page);
    /// Decodes exactly `bytes` bytes of a strip or tile into `buffer`, or throws.
    void read_strip(std::uint32_t strip, std::byte* buffer, std::size_t bytes);
    void read_tile(std::uint32_t tile, std::byte* buffer, std::size_t bytes);
    /// Decodes stored row `row` of sample plane `sample` into `buffer` (one scanline), or throws.
    /// Rows of a strip are decoded in order; going back starts the strip again.
    void read_row(std::uint32_t row, std::uint16_t sample, std::byte* buffer);

    /// Throws TiffError with libtiff's error text, or `fallback` when libtiff gave none.
    [[noreturn]] void fail(const QString& fallback) const;
    void forget_errors() { errors_->first.clear(); }

    /// The first error libtiff reported and the name it knows the file by, which is left out of
    /// the text: the user's message names the file already.
    struct Errors {
        QString first;
        QByteArray name;
    };

private:
    struct Close {
        void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
    };
    std::unique_ptr<Errors> errors_ = std::make_unique<Errors>(); // stable address for libtiff
    std::unique_ptr<TIFF, Close> tiff_;
    std::uint64_t size_ = 0;
};

/// Calls to read from TIFF files made by this process so far; tests count them to tell a file read
/// in one pass from one whose directories are walked again and again.
std::uint64_t file_reads();

/// The first series of a file: the first full-resolution page (reduced-resolution copies stored
/// before it are passed over) and every later full-resolution page of its shape, sample type and
/// colour space. A palette image is its first page alone.
struct Series {
    int width = 0;
    int height = 0;
    int samples = 1;
    bool planar = false; ///< samples stored plane by plane
    SampleType type;
    bool min_is_white = false; ///< grey values run from white (0) to black
    /// Red, green and blue (0 … 65535) of each palette index; empty when the samples are no
    /// palette indices.
    std::array<std::vector<std::uint16_t>, 3> colour_map;
    std::vector<Page> pages;

    /// Axes of the series array, outer to inner; see Axis.
    std::vector<Axis> axes() const;
    std::size_t sample_bytes() const { return static_cast<std::size_t>(type.bits / 8); }
};

/// Reads the series from the tags alone; leaves the file at an arbitrary directory. Refuses sample
/// types it cannot hold, colour spaces other than grey, RGB and palette, and pages of more than
/// INT_MAX samples. Throws TiffError.
Series read_series(TiffFile& file);

/// How many pages, and bands of each page, a SeriesReader keeps decoded at once: enough for the
/// three colour samples of one pixel wherever they are stored.
struct Holding {
    int pages = 1;
    int bands = 1;
};

/// Refuses a page whose strips or tiles are missing, lie beyond the file or are far larger than
/// the image, before anything is allocated for them. Returns the bytes a reader of the page holds
/// while it decodes `bands` bands at once: the bands, a tile, and libtiff's compressed copy of a
/// strip or tile. Throws TiffError.
std::uint64_t check_page_data(TiffFile& file, const Series& series, const Page& page, int bands);

/// Up to N slots kept by recency: `get` returns the slot holding `key`, or refills the least
/// recently used one. Only the first `capacity` slots are ever filled.
template <typename Key, typename Value, std::size_t N> class RecentSlots {
public:
    explicit RecentSlots(std::size_t capacity = N) : capacity_(std::clamp<std::size_t>(capacity, 1, N)) {}

    template <typename Refill> Value& get(const Key& key, Refill&& refill) {
        ++clock_;
        Slot* oldest = &slots_[0];
        for (std::size_t i = 0; i < capacity_; ++i) {
            Slot& slot = slots_[i];
            if (slot.key == key) {
                slot.used = clock_;
                return slot.value;
            }
            if (slot.used < oldest->used) {
                oldest = &slot;
            }
        }
        oldest->key.reset();
        refill(oldest->value);
        oldest->key = key;
        oldest->used = clock_;
        return oldest->value;
    }

private:
    struct Slot {
        std::optional<Key> key;
        Value value{};
        std::uint64_t used = 0;
    };
    std::array<Slot, N> slots_{};
    std::size_t capacity_;
    std::uint64_t clock_ = 0;
};

/// Stored rows of the pages of one series in native byte order, decoded on demand a band at a
/// time: a strip, a row of tiles, or a few rows of a large strip. As many pages and bands as
/// `holding` says are held at once.
class SeriesReader {
public:
    /// `file` is reused for the first page read.
    SeriesReader(const QString& path, TiffFile file, Series series, Holding holding);
    SeriesReader(const SeriesReader&) = delete;
    SeriesReader& operator=(const SeriesReader&) = delete;
    ~SeriesReader();

    const Series& series() const noexcept { return series_; }
    /// Row y of page `page` (an index into the series' pages): all samples of each pixel when they
    /// are interleaved, else only those of sample plane `plane`. Valid until as many other bands
    /// as are held have been asked for.
    const std::byte* row(int page, int plane, int y);

private:
    class PageReader;
    QString path_;
    Series series_;
    Holding holding_;
    std::optional<TiffFile> spare_;
    RecentSlots<int, std::unique_ptr<PageReader>, 3> pages_;
};

} // namespace keenstack::detail
