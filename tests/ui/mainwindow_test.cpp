// SPDX-License-Identifier: MIT
#include "ui/mainwindow.h"

#include <gtest/gtest.h>

namespace keenstack {
namespace {

TEST(MainWindow, StartsEmptyUnderTheProgramName) {
    const MainWindow window;
    EXPECT_EQ(window.windowTitle(), "Keenstack");
    EXPECT_TRUE(window.paths.isEmpty());
    EXPECT_NE(window.centralWidget(), nullptr);
}

TEST(MainWindow, LoadPathsKeepsFilesInTheOrderGiven) {
    MainWindow window;
    window.load_paths({"/data/b.tif", "/data/a.tif"});
    window.load_paths({"/data/c.tiff"});
    EXPECT_EQ(window.paths, QStringList({"/data/b.tif", "/data/a.tif", "/data/c.tiff"}));
}

} // namespace
} // namespace keenstack
