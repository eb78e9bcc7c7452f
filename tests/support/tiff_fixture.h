// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "analysis/core/plane.h"

// TIFF files for tests and fuzzing seeds, written with libtiff in any layout the loader reads.
namespace keenstack::test {

enum class Sample { u8, u16, u32, u64, i8, i16, i32, i64, f16, f32, f64 };
enum class Compression { none, deflate, lzw };

/// One page of a fixture file.
struct TiffPage {
    int width = 64;
    int height = 48;
    int channels = 1; ///< 1 grey, 3 RGB, 4 RGBA; other counts carry unspecified extra samples
    Sample sample = Sample::u16;
    bool planar = false; ///< samples stored plane by plane
    bool tiled = false;
    int block = 16; ///< rows per strip, or the tile edge (a multiple of 16)
    Compression compression = Compression::none;
    bool predictor = false; ///< horizontal (integers) or floating-point predictor
    bool reduced = false;   ///< marked as a reduced-resolution copy
    /// The colour space stored; absent: grey for one channel, RGB for three or more.
    std::optional<std::uint16_t> photometric;
    /// Red, green and blue of each palette index, one after the other (3 · 2^bits entries).
    std::vector<std::uint16_t> colour_map;
    /// Stored value of channel c at column x, row y; integers are rounded (ties to even) and
    /// clamped to their type, halves rounded to nearest even.
    std::function<double(int c, int x, int y)> value = [](int c, int x, int y) {
        return (x * 7 + y * 13 + c * 29) % 97;
    };
};

/// Writes the pages in order into one file, little- or big-endian. Throws std::runtime_error.
void write_tiff(const QString& path, const std::vector<TiffPage>& pages, bool big_endian = false);

/// `count` copies of one side × side 16-bit grey image, small on disk (deflate), as s1.tif, s2.tif,
/// … in `folder`, in that order: a set of stacks large in memory. Throws std::runtime_error.
QStringList write_large_stacks(const QString& folder, int side, int count);

/// Writes a plane of values 0 … 1 as an uncompressed 16-bit grey TIFF, each value scaled to
/// 0 … 65535, rounded with ties to even and clamped. Throws std::runtime_error.
void write_plane_tiff(const QString& path, const Plane& plane);

/// Overwrites the single SHORT or LONG value of `tag` in directory `directory` of a classic
/// little-endian TIFF file (as write_tiff makes them). Throws std::runtime_error.
void patch_tag(const QString& path, int directory, std::uint16_t tag, std::uint32_t value);

/// Overwrites the value count of `tag` in directory `directory` of a classic little-endian TIFF
/// file, leaving its values where they are (for arrays stored outside the entry, e.g. a strip
/// table, a smaller count gives a shorter table). Throws std::runtime_error.
void patch_count(const QString& path, int directory, std::uint16_t tag, std::uint32_t count);

} // namespace keenstack::test
