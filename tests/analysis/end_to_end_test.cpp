// SPDX-License-Identifier: MIT
// One scene through the whole engine: blur must lower the sharpness measures, noise must show in
// the noise floor, and TIFF files must measure like the planes they were written from.
#include <cmath>
#include <optional>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "analysis/core/filters.h"
#include "analysis/core/image.h"
#include "analysis/core/metrics.h"
#include "analysis/core/window.h"
#include "analysis/profiles.h"
#include "qstring_print.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

constexpr int SCENE_EDGE = 1024;
const double BLURS[] = {0.8, 1.2, 1.6, 2.4};

const Plane& scene() {
    static const Plane plane = test::textured_scene(SCENE_EDGE, SCENE_EDGE, 2024);
    return plane;
}

// Measures every image in the one window found on all of them, as a run does.
std::vector<Metrics> measure_all(const std::vector<LoadedImage>& images) {
    std::vector<Plane> planes;
    for (const LoadedImage& image : images) {
        planes.push_back(image.data);
    }
    const Profile& sun = get_profile(Target::Sun);
    const Rect window = auto_window_for_all(planes, sun);
    std::vector<Metrics> metrics;
    for (const LoadedImage& image : images) {
        metrics.push_back(analyze(image, sun, window, {}, std::nullopt));
    }
    return metrics;
}

std::vector<LoadedImage> blurred_versions() {
    std::vector<LoadedImage> images;
    for (double sigma : BLURS) {
        images.push_back(
            test::loaded_image(QStringLiteral("blur_%1.tif").arg(sigma), gaussian_filter(scene(), sigma)));
    }
    return images;
}

TEST(EndToEnd, StrongerBlurGivesStrictlyLowerMtf50AndDetailEnergy) {
    const std::vector<Metrics> metrics = measure_all(blurred_versions());
    ASSERT_EQ(metrics.size(), std::size(BLURS));
    EXPECT_EQ(metrics.front().window_size, 512);
    for (std::size_t i = 1; i < metrics.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "sigma " << BLURS[i - 1] << " against " << BLURS[i]);
        EXPECT_EQ(metrics[i].rect, metrics[0].rect);
        EXPECT_GT(metrics[i - 1].mtf50, metrics[i].mtf50);
        EXPECT_GT(metrics[i - 1].detail_energy, metrics[i].detail_energy);
        EXPECT_GT(metrics[i - 1].local_sharpness, metrics[i].local_sharpness);
    }
    EXPECT_GT(metrics.back().mtf50, 0.0);
}

TEST(EndToEnd, AddedWhiteNoiseAddsToTheNoiseFloorInQuadrature) {
    // The sharpest version has an own estimate (about 0.0027) of the size of the added noise, so a
    // floor that ignored it or added it linearly would miss by far more than the tolerance.
    const Plane base = gaussian_filter(scene(), BLURS[0]);
    const Profile& sun = get_profile(Target::Sun);
    const Rect window{256, 256, 512};
    const double own =
        analyze(test::loaded_image("clean.tif", base), sun, window, {}, std::nullopt).noise_floor;
    ASSERT_GT(own, 0.001);
    for (double sigma : {0.002, 0.005, 0.02}) {
        SCOPED_TRACE(::testing::Message() << "sigma " << sigma);
        const Plane noisy =
            test::gaussian_noise(SCENE_EDGE, SCENE_EDGE, sigma, 99, [&](int x, int y) { return base(x, y); });
        const Metrics m = analyze(test::loaded_image("noisy.tif", noisy), sun, window, {}, std::nullopt);
        const double expected = std::sqrt(own * own + sigma * sigma);
        EXPECT_NEAR(m.noise_floor, expected, 0.03 * expected);
    }
}

TEST(EndToEnd, SixteenBitTiffFilesMeasureLikeTheirPlanes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<LoadedImage> planes = blurred_versions();
    std::vector<LoadedImage> files;
    for (const LoadedImage& image : planes) {
        const QString path = QDir(dir.path()).filePath(image.name);
        test::write_plane_tiff(path, image.data);
        files.push_back(load_image(path, SCENE_EDGE));
    }
    const std::vector<Metrics> from_files = measure_all(files);
    const std::vector<Metrics> from_planes = measure_all(planes);
    for (std::size_t i = 0; i < from_files.size(); ++i) {
        SCOPED_TRACE(from_files[i].name.toStdString());
        EXPECT_EQ(from_files[i].name, planes[i].name);
        EXPECT_EQ(from_files[i].path, QDir(dir.path()).filePath(planes[i].name));
        EXPECT_EQ(from_files[i].bit_depth, 16);
        EXPECT_EQ(from_files[i].native_width, SCENE_EDGE);
        EXPECT_EQ(from_files[i].raw_height, SCENE_EDGE);
        EXPECT_EQ(from_files[i].rect, from_planes[i].rect);
        // 16-bit steps of 1/65535 are far below the texture's detail.
        EXPECT_NEAR(from_files[i].mtf50, from_planes[i].mtf50, 0.002);
        EXPECT_NEAR(from_files[i].detail_energy, from_planes[i].detail_energy,
                    0.01 * from_planes[i].detail_energy);
        EXPECT_NEAR(from_files[i].contrast, from_planes[i].contrast, 1e-4);
        if (i > 0) {
            EXPECT_GT(from_files[i - 1].mtf50, from_files[i].mtf50);
        }
    }
    EXPECT_TRUE(session_warnings(files).isEmpty());
}

} // namespace
} // namespace keenstack
