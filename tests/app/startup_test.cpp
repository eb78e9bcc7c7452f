// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include "base/paths.h"

namespace keenstack {
namespace {

// Desktops find the menu entry of a window by the desktop file name: it must be the file the
// package installs, or the task bar shows a generic icon and a second entry.
TEST(ApplicationIdentity, NamesTheDesktopEntryThatThePackageInstalls) {
    set_application_identity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "keenstack");
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(KEENSTACK_SOURCE_DIR "/packaging/") +
                                  QGuiApplication::desktopFileName() + ".desktop"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Keenstack");
    // The settings store that the window reads is the one the batch mode and the manuals name.
    EXPECT_TRUE(QSettings().fileName().endsWith("/ORVALUX/Keenstack.conf"))
        << QSettings().fileName().toStdString();
}

TEST(StartupFiles, KeepsExistingTiffFilesInOrderAndDropsTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"Sun_A.TIF", "moon.tiff", "notes.png", "Mars.Tiff"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("stacks"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tif"));
    // A name that is no UTF-8, as the command line hands it over.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/latin1_\xe4.tif";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // The first argument is the program's own path, never a file to load.
    QStringList arguments{dir.filePath("Sun_A.TIF")};
    arguments << dir.filePath("moon.tiff") << dir.filePath("stacks") << dir.filePath("notes.png")
              << dir.filePath("gone.tif") << dir.filePath("folder.tif") << "--verbose"
              << dir.filePath("Mars.Tiff") << path_from_bytes(odd) << dir.filePath("Sun_A.TIF");
    EXPECT_EQ(startup_files(arguments), QStringList({dir.filePath("moon.tiff"), dir.filePath("Mars.Tiff"),
                                                     path_from_bytes(odd), dir.filePath("Sun_A.TIF")}));
}

TEST(StartupFiles, NoArgumentsGiveNoFiles) {
    EXPECT_TRUE(startup_files({}).isEmpty());
    EXPECT_TRUE(startup_files({"keenstack"}).isEmpty());
}

TEST(StartLanguage, UnknownOrMissingStoredCodeFallsBackToGerman) {
    const std::pair<QString, QString> cases[] = {
        {"de", "de"}, {"en", "en"}, {"fr", "de"}, {"EN", "de"}, {"", "de"},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(start_language(stored), expected) << stored.toStdString();
    }
}

} // namespace
} // namespace keenstack
