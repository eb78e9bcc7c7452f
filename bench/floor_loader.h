// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <tiffio.h>

#include "analysis/core/plane.h"

// The floor of reading a TIFF at all, against which the loader and whole runs are measured.
namespace keenstack::bench {

using Tiff = std::unique_ptr<TIFF, void (*)(TIFF*)>;

/// Decodes each strip of an uncompressed or compressed 16-bit grey file and converts it into a
/// fresh plane, scaled to 0 … 1 in the same pass; nothing else.
inline Plane read_floor(const std::string& path) {
    const Tiff tiff(TIFFOpen(path.c_str(), "rm"), TIFFClose);
    if (!tiff) {
        throw std::runtime_error("cannot read " + path);
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rows_per_strip = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    PlaneWriter plane(static_cast<int>(width), static_cast<int>(height));
    std::vector<std::uint16_t> strip(static_cast<std::size_t>(TIFFStripSize(tiff.get())) / 2);
    float* out = plane.data();
    for (std::uint32_t s = 0; s < TIFFNumberOfStrips(tiff.get()); ++s) {
        const tmsize_t bytes = TIFFReadEncodedStrip(tiff.get(), s, strip.data(), -1);
        const auto count = static_cast<std::size_t>(bytes) / 2;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<float>(strip[i]) / 65535.0F;
        }
        out += count;
    }
    return std::move(plane).finish();
}

} // namespace keenstack::bench
