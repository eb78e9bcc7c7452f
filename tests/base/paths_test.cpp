// SPDX-License-Identifier: MIT
#include "base/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/qstring_print.h"

namespace keenstack {
namespace {

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(Asset, PicksPngOverJpgAndFallsBackToLaterExtensions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("logo.jpg"));
    touch(dir.filePath("logo.png"));
    touch(dir.filePath("favicon.ico"));
    QDir(dir.path()).mkdir("background.png"); // a folder is not an image

    EXPECT_EQ(asset("logo", dir.path()), dir.filePath("logo.png"));
    EXPECT_EQ(asset("favicon", dir.path()), dir.filePath("favicon.ico"));
    EXPECT_EQ(asset("background", dir.path()), std::nullopt);
    EXPECT_EQ(asset("logo_wordmark", dir.path()), std::nullopt);
}

TEST(Asset, AbsentWithoutTheAssetFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("logo.png"));
    EXPECT_EQ(asset("logo", dir.filePath("assets")), std::nullopt);
}

TEST(BaseDir, InstalledLayoutUsesShareFolderElseExecutableFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_EQ(base_dir(bin), bin);

    ASSERT_TRUE(QDir().mkpath(prefix.filePath("share/keenstack")));
    EXPECT_EQ(base_dir(bin), prefix.filePath("share/keenstack"));
}

} // namespace
} // namespace keenstack
