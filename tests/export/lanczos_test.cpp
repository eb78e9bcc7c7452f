// SPDX-License-Identifier: MIT
#include "export/lanczos.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace keenstack {
namespace {

GreyImage image_of(int width, int height, std::uint8_t (*value)(int x, int y)) {
    GreyImage image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.bytes.push_back(value(x, y));
        }
    }
    return image;
}

TEST(LanczosResize, ConstantImageStaysConstantAtEverySize) {
    const GreyImage flat = image_of(256, 200, [](int, int) -> std::uint8_t { return 77; });
    for (const auto& [w, h] : {std::pair{132, 103}, std::pair{7, 5}, std::pair{1, 1}, std::pair{256, 200}}) {
        const GreyImage small = lanczos_resize(flat, w, h);
        ASSERT_EQ(small.width, w);
        ASSERT_EQ(small.height, h);
        EXPECT_EQ(small.bytes, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), 77)) << w;
    }
}

// A one-pixel checkerboard halved: a filter that only samples would keep black or white pixels;
// the widened Lanczos window averages each pair to mid grey.
TEST(LanczosResize, ShrinkingAveragesInsteadOfSampling) {
    const GreyImage board =
        image_of(64, 64, [](int x, int y) -> std::uint8_t { return (x + y) % 2 == 0 ? 0 : 255; });
    const GreyImage half = lanczos_resize(board, 32, 32);
    for (int y = 4; y < 28; ++y) {
        for (int x = 4; x < 28; ++x) {
            const int value = half.bytes[static_cast<std::size_t>(y * 32 + x)];
            EXPECT_NEAR(value, 128, 1) << x << ", " << y;
        }
    }
}

TEST(LanczosResize, KeepsAnEdgeWhereItWasAndClampsTheRinging) {
    // Black left half, white right half, shrunk to a third: the edge stays in the middle.
    const GreyImage edge = image_of(96, 12, [](int x, int) -> std::uint8_t { return x < 48 ? 0 : 255; });
    const GreyImage small = lanczos_resize(edge, 32, 4);
    EXPECT_EQ(small.bytes[0], 0);
    EXPECT_EQ(small.bytes[31], 255);
    EXPECT_LT(small.bytes[14], 40);
    EXPECT_GT(small.bytes[17], 215);
}

TEST(LanczosResize, EmptyOrInconsistentInputGivesAnEmptyImage) {
    EXPECT_TRUE(lanczos_resize(GreyImage{}, 10, 10).empty());
    EXPECT_TRUE(lanczos_resize(GreyImage{4, 4, std::vector<std::uint8_t>(15)}, 2, 2).empty());
    EXPECT_TRUE(lanczos_resize(GreyImage{4, 4, std::vector<std::uint8_t>(16)}, 0, 2).empty());
}

} // namespace
} // namespace keenstack
