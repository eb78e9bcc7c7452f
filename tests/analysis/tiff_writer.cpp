// SPDX-License-Identifier: MIT
#include "tiff_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <tiffio.h>

namespace keenstack::test {

void write_gray16_tiff(const std::string& path, const Plane& plane) {
    // The unique_ptr closes the file through TIFFClose on every way out of the function, including
    // both throws.
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tiff) {
        throw std::runtime_error("cannot create " + path);
    }
    // The tags describe one 16-bit unsigned grey sample per pixel, black at zero, uncompressed,
    // with one row per strip.
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(plane.width()));
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(plane.height()));
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, std::uint16_t{1});
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, std::uint16_t{16});
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLEFORMAT, std::uint16_t{SAMPLEFORMAT_UINT});
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, std::uint16_t{PHOTOMETRIC_MINISBLACK});
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, std::uint16_t{PLANARCONFIG_CONTIG});
    TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, std::uint16_t{COMPRESSION_NONE});
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, std::uint32_t{1});
    // A single row buffer is reused for every scanline.
    std::vector<std::uint16_t> row(static_cast<std::size_t>(plane.width()));
    for (int y = 0; y < plane.height(); ++y) {
        const float* values = plane.row(y);
        // Each value is scaled by 65535 and rounded in the current rounding mode, which defaults
        // to ties to even, so 0.5 → 32767.5 → 32768; results outside 0 … 65535 are clamped.
        std::transform(values, values + plane.width(), row.begin(), [](float v) {
            return static_cast<std::uint16_t>(
                std::clamp(std::nearbyint(static_cast<double>(v) * 65535.0), 0.0, 65535.0));
        });
        // TIFFWriteScanline returns a negative value on failure.
        if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            throw std::runtime_error("cannot write " + path);
        }
    }
}

} // namespace keenstack::test
