// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QString>

#include "analysis/core/filters.h"
#include "analysis/core/plane.h"
#include "synthetic.h"
#include "tiff_fixture.h"

// The stacks the whole-run benchmarks measure: eight 4000 × 3000 16-bit TIFF files.
namespace keenstack::bench {

constexpr int STACK_WIDTH = 4000;
constexpr int STACK_HEIGHT = 3000;
constexpr int STACK_FILES = 8;

/// Versions of one scene from sharp to soft, as a stacker's settings would give them, written into
/// `dir`; their paths in order.
inline std::vector<std::string> write_stack_files(const std::filesystem::path& dir) {
    const Plane scene = test::textured_scene(STACK_WIDTH, STACK_HEIGHT, 7);
    std::vector<std::string> paths;
    for (int i = 0; i < STACK_FILES; ++i) {
        const std::string path = (dir / ("Sol_" + std::to_string(i + 1) + ".tif")).string();
        test::write_plane_tiff(QString::fromStdString(path), gaussian_filter(scene, 0.6 + 0.3 * i));
        paths.push_back(path);
    }
    return paths;
}

} // namespace keenstack::bench
