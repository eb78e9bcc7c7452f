// SPDX-License-Identifier: MIT
// The libraries form floors: a library may include its own headers and those of the floors below,
// never one above, so that the engine builds and tests without the window and the window's
// identity without the engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <optional>

#include "support/qstring_print.h"

namespace keenstack {
namespace {

struct Library {
    const char* folder; ///< below src/: a folder with its closing slash, or a module's path
    int floor;
};

// A folder nested in another comes first, and a module before its folder; base and i18n share
// the ground floor and do not see each other. Inside ui, the window's state and its run know no
// widget, and no pane knows the window that places it.
constexpr std::array<Library, 11> LIBRARIES{{
    {"base/", 0},
    {"i18n/", 0},
    {"analysis/core/", 1},
    {"analysis/", 2},
    {"export/", 3},
    {"ui/comparison.", 4},
    {"ui/run_controller.", 4},
    {"ui/stored_settings.", 4},
    {"ui/mainwindow.", 6},
    {"ui/", 5},
    {"app/", 7},
}};

std::optional<Library> library_of(const QString& path) {
    for (const Library& library : LIBRARIES) {
        if (path.startsWith(QLatin1String(library.folder))) {
            return library;
        }
    }
    return std::nullopt;
}

/// Whether the file `from` may include the header `to`, both given below src/.
bool may_include(const QString& from, const QString& to) {
    const std::optional<Library> source = library_of(from);
    const std::optional<Library> target = library_of(to);
    if (!source || !target) {
        return false;
    }
    return QLatin1String(source->folder) == QLatin1String(target->folder) || target->floor < source->floor;
}

TEST(Layering, IncludesGoToTheSameLibraryOrDown) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"analysis/core/window.h", "analysis/core/plane.h", true},
        {"analysis/core/window.h", "analysis/profiles.h", false},
        {"analysis/core/metrics.cpp", "i18n/i18n.h", true},
        {"analysis/run.cpp", "analysis/core/window.h", true},
        {"analysis/quality.cpp", "export/json.h", false},
        {"export/json.cpp", "ui/theme.h", false},
        {"ui/theme.cpp", "base/palette.h", true},
        {"app/batch.cpp", "ui/theme.h", true},
        {"base/paths.cpp", "i18n/i18n.h", false},
        {"i18n/i18n.cpp", "base/identity.h", false},
        {"base/paths.cpp", "analysis/core/image.h", false},
        {"ui/comparison.cpp", "ui/comparison.h", true},
        {"ui/comparison.h", "ui/widgets.h", false},
        {"ui/run_controller.cpp", "analysis/run.h", true},
        {"ui/run_controller.h", "ui/imageview.h", false},
        {"ui/image_pane.h", "ui/comparison.h", true},
        {"ui/header_bar.cpp", "ui/mainwindow.h", false},
        {"ui/mainwindow.cpp", "ui/header_bar.h", true},
        {"app/batch.cpp", "ui/stored_settings.h", true},
        {"app/main.cpp", "theme.h", false},           // a bare name says nothing about its library
        {"tools/convert.cpp", "base/paths.h", false}, // neither does an unknown folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(may_include(c.from, c.to), c.allowed) << c.from << " → " << c.to;
    }
}

TEST(Layering, NoSourceFileIncludesAHeaderFromAFloorAbove) {
    const QDir src(QStringLiteral(KEENSTACK_SOURCE_DIR "/src"));
    ASSERT_TRUE(src.exists()) << src.path().toStdString();
    const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QStringList violations;
    int files = 0;
    QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString from = src.relativeFilePath(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        ++files;
        int line_number = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++line_number;
            const QRegularExpressionMatch match = include.match(line);
            if (match.hasMatch() && !may_include(from, match.captured(1))) {
                violations
                    << QStringLiteral("%1:%2 includes %3").arg(from).arg(line_number).arg(match.captured(1));
            }
        }
    }
    EXPECT_GT(files, 0);
    EXPECT_TRUE(violations.isEmpty()) << violations.join('\n').toStdString();
}

} // namespace
} // namespace keenstack
