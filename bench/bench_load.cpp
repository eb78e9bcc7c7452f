// SPDX-License-Identifier: MIT
// load_image against the floor of reading a TIFF at all: a plain libtiff read of the same file
// straight into a fresh plane, scaled to 0 … 1 in the same pass. Prints the time of both and their
// ratio for an uncompressed and a deflate-compressed 4000 × 3000 16-bit grey file, on first-touch
// and on recycled memory (see first_touch.h).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>
#include <tiffio.h>
#include <unistd.h>

#include "analysis/core/image.h"
#include "analysis/core/memory.h"
#include "analysis/core/plane.h"
#include "first_touch.h"
#include "floor_loader.h"

namespace {

using keenstack::bench::first_touch_milliseconds;
using keenstack::bench::median;
using keenstack::bench::median_ratio;
using keenstack::bench::milliseconds;
using keenstack::bench::read_floor;
using keenstack::bench::Tiff;

constexpr std::uint32_t WIDTH = 4000;
constexpr std::uint32_t HEIGHT = 3000;
constexpr std::uint32_t ROWS_PER_STRIP = 16;
constexpr int ROUNDS = 9;
constexpr double TARGET = 1.3;

void write_file(const std::string& path, std::uint16_t compression) {
    const Tiff tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tiff) {
        throw std::runtime_error("cannot write " + path);
    }
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, WIDTH);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, HEIGHT);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, ROWS_PER_STRIP);
    // A planet-like disc with some grain: compressible, but not trivially.
    std::vector<std::uint16_t> row(WIDTH);
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < HEIGHT; ++y) {
        for (std::uint32_t x = 0; x < WIDTH; ++x) {
            noise = noise * 1664525U + 1013904223U;
            const double dx = (static_cast<double>(x) - 2000.0) / 1400.0;
            const double dy = (static_cast<double>(y) - 1500.0) / 1400.0;
            const double disc = dx * dx + dy * dy < 1.0 ? 30000.0 : 2000.0;
            row[x] = static_cast<std::uint16_t>(disc + static_cast<double>(noise >> 24U));
        }
        if (TIFFWriteScanline(tiff.get(), row.data(), y, 0) < 0) {
            throw std::runtime_error("cannot write " + path);
        }
    }
}

} // namespace

int main() {
    // As the program does at start: scratch blocks below the plane size are reused, not mapped anew.
    keenstack::tune_allocator();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("keenstack_bench_load_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const struct {
        const char* name;
        std::uint16_t compression;
    } files[] = {{"uncompressed", COMPRESSION_NONE}, {"deflate", COMPRESSION_ADOBE_DEFLATE}};

    std::printf("4000 x 3000 uint16 grey, %u rows per strip, %d rounds of load_image / floor; medians\n",
                ROWS_PER_STRIP, ROUNDS);
    for (const auto& file : files) {
        const std::string path = (dir / (std::string(file.name) + ".tif")).string();
        write_file(path, file.compression);
        const auto floor = [&path] { read_floor(path); };
        const auto load = [&path] { keenstack::load_image(QString::fromStdString(path)); };
        // Interleaved, so that both see the same state of the machine; each recycled step reuses
        // the memory that the first-touch step before it has just freed.
        std::vector<double> floor_first;
        std::vector<double> load_first;
        std::vector<double> floor_recycled;
        std::vector<double> load_recycled;
        for (int round = 0; round < ROUNDS; ++round) {
            floor_first.push_back(first_touch_milliseconds(floor));
            floor_recycled.push_back(milliseconds(floor));
            load_first.push_back(first_touch_milliseconds(load));
            load_recycled.push_back(milliseconds(load));
            std::printf("%-13s round %d: first touch %6.1f / %6.1f ms, recycled %6.1f / %6.1f ms\n",
                        file.name, round + 1, load_first.back(), floor_first.back(), load_recycled.back(),
                        floor_recycled.back());
        }
        const double first = median_ratio(load_first, floor_first);
        std::printf("%-13s first touch: floor %6.1f ms   load_image %6.1f ms   ratio %.2f (target at most "
                    "%.1f): %s\n",
                    file.name, median(floor_first), median(load_first), first, TARGET,
                    first <= TARGET ? "met" : "missed");
        std::printf("%-13s recycled:    floor %6.1f ms   load_image %6.1f ms   ratio %.2f\n", "",
                    median(floor_recycled), median(load_recycled),
                    median_ratio(load_recycled, floor_recycled));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
