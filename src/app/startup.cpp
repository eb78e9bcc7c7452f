// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "i18n/i18n.h"

#include <QFileInfo>

namespace keenstack {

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
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString lower = argument.toLower();
        if ((lower.endsWith(QLatin1String(".tif")) || lower.endsWith(QLatin1String(".tiff"))) &&
            QFileInfo(argument).isFile()) {
            files << argument;
        }
    }
    return files;
}

} // namespace keenstack
