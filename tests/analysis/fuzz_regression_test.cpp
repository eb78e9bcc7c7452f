// SPDX-License-Identifier: MIT
// Inputs that fuzzing found to break the file readers, each written anew by its test.
#include <cstdint>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "analysis/core/image.h"
#include "analysis/core/tiff_reader.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

using test::Sample;
using test::TiffPage;

// Pages of two rows each: the page axis becomes the plane's rows, so every page is decoded. Finding
// each page by its directory number walked the chain from the first directory every time: 2000
// pages took 45 s, 20000 pages would have taken more than an hour. The reads from the file tell
// the walks apart from a single pass without timing anything: a walk to page n reads n directories.
TEST(FuzzRegression, LoadImage_ThousandsOfTinyPagesLoadWithoutWalkingTheDirectoryChainEachTime) {
    constexpr int PAGES = 4000;
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TiffPage page;
    page.width = 40;
    page.height = 2;
    page.block = 2;
    page.sample = Sample::u8;
    page.value = [](int, int x, int y) { return y == 0 ? x : 255; };
    const QString path = dir.filePath(QStringLiteral("pages.tif"));
    test::write_tiff(path, std::vector<TiffPage>(PAGES, page));

    const std::uint64_t reads_before = detail::file_reads();
    const LoadedImage image = load_image(path);
    const std::uint64_t reads = detail::file_reads() - reads_before;
    // A single pass takes about ten reads a page; walking the chain for every page took 8000.
    EXPECT_LE(reads, 25U * PAGES);
    EXPECT_EQ(image.height(), PAGES);
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.channels, 2);
    EXPECT_EQ(image.data(39, PAGES - 1), 39.0F / 255.0F);
}

} // namespace
} // namespace keenstack
