// SPDX-License-Identifier: MIT
#include "ui/stored_settings.h"

#include <cmath>

#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "base/identity.h"
#include "base/paths.h"

namespace keenstack::ui {

namespace {

// The optics keys sit in one group, and each key name carries its unit.
constexpr const char* LANGUAGE_KEY = "language";
constexpr const char* PROFILE_KEY = "profile";
constexpr const char* PIXEL_KEY = "optics/pixel_um";
constexpr const char* FOCAL_KEY = "optics/focal_mm";
constexpr const char* APERTURE_KEY = "optics/aperture_mm";

// The store is addressed by organisation and application names, in the default format. A fresh
// object is made per use, and its destructor writes pending values.
QSettings store() {
    return QSettings(QString::fromUtf8(APP_BRAND), QString::fromUtf8(APP_NAME));
}

// The files the store reads: the program's own and its organisation's, for the user and the system.
QStringList store_files() {
    // For each config folder, both a per-program file and an organisation-wide file are listed.
    // Folder F gives F/brand/name.conf and F/brand.conf.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders << QLibraryInfo::path(QLibraryInfo::SettingsPath);
    QStringList files;
    for (const QString& folder : folders) {
        const QString brand = folder + u'/' + QString::fromUtf8(APP_BRAND);
        files << brand + u'/' + QString::fromUtf8(APP_NAME) + QStringLiteral(".conf")
              << brand + QStringLiteral(".conf");
    }
    return files;
}

// 0.0 stands for an empty field; anything else unusable is ignored like a missing key.
std::optional<double> stored_number(const QSettings& settings, const char* key) {
    // A text that is not a number fails ok. NaN, infinity, zero and negatives are also rejected,
    // so the 0.0 written for an empty field reads back as absent.
    bool ok = false;
    const double value = settings.value(QLatin1String(key)).toDouble(&ok);
    return ok && std::isfinite(value) && value > 0.0 ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<QString> unusable_settings_file() {
    for (const QString& file : store_files()) {
        // Only a path whose status is known and is not a regular file counts. The first such path,
        // in store_files order, is returned.
        const std::optional<struct stat> status = path_status(file);
        if (status && !S_ISREG(status->st_mode)) {
            return file;
        }
    }
    return std::nullopt;
}

StoredSettings read_settings() {
    // A default StoredSettings: empty language, no target and no optics values.
    if (unusable_settings_file()) {
        return {};
    }
    const QSettings settings = store();
    return {
        .language = settings.value(QLatin1String(LANGUAGE_KEY)).toString(),
        .target = target_from_key(settings.value(QLatin1String(PROFILE_KEY)).toString()),
        .optics = {stored_number(settings, PIXEL_KEY), stored_number(settings, FOCAL_KEY),
                   stored_number(settings, APERTURE_KEY)},
    };
}

void write_window_settings(const Optics& optics, Target target) {
    if (unusable_settings_file()) {
        return;
    }
    QSettings settings = store();
    // An absent value is written as 0.0, which stored_number turns back into absent on the next
    // read.
    settings.setValue(QLatin1String(PIXEL_KEY), optics.pixel_um.value_or(0.0));
    settings.setValue(QLatin1String(FOCAL_KEY), optics.focal_mm.value_or(0.0));
    settings.setValue(QLatin1String(APERTURE_KEY), optics.aperture_mm.value_or(0.0));
    settings.setValue(QLatin1String(PROFILE_KEY), target_key(target));
}

void write_language(const QString& code) {
    if (unusable_settings_file()) {
        return;
    }
    store().setValue(QLatin1String(LANGUAGE_KEY), code);
}

} // namespace keenstack::ui
