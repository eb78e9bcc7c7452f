// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "base/identity.h"
#include "base/paths.h"
#include "i18n/i18n.h"

#include <QGuiApplication>

namespace keenstack {

// Only names the program to Qt and stores nothing itself, so whatever reads these names back has
// to run after this call.
void set_application_identity() {
    QGuiApplication::setApplicationName(APP_NAME);
    QGuiApplication::setApplicationDisplayName(APP_NAME);
    QGuiApplication::setApplicationVersion(APP_VERSION);
    QGuiApplication::setOrganizationName(APP_BRAND);
    QGuiApplication::setDesktopFileName(APP_DESKTOP_NAME);
}

// Searches LANGUAGES for an exact, case-sensitive match of the stored code, so "DE" would fall
// back to DEFAULT_LANGUAGE even if "de" is listed.
QString start_language(const QString& stored) {
    for (const LanguageEntry& entry : LANGUAGES) {
        if (stored == QLatin1String(entry.code)) {
            return stored;
        }
    }
    return DEFAULT_LANGUAGE;
}

QStringList startup_files(const QStringList& arguments) {
    QStringList files;
    // Starts at 1 because entry 0 is taken to be the program's own path.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString lower = argument.toLower();
        // path_status follows a link at the end of the name, so a link to a regular TIFF is kept,
        // while a folder called "x.tif" or a missing file fails the S_ISREG or presence test.
        const std::optional<struct stat> status = path_status(argument);
        if ((lower.endsWith(QLatin1String(".tif")) || lower.endsWith(QLatin1String(".tiff"))) && status &&
            S_ISREG(status->st_mode)) {
            files << argument;
        }
    }
    return files;
}

QStringList command_line(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        // Each argument's raw bytes go through path_from_bytes, so bytes that are not UTF-8
        // survive as lone surrogates that path_bytes later restores.
        arguments.append(path_from_bytes(QByteArray(argv[i])));
    }
    return arguments;
}

} // namespace keenstack
