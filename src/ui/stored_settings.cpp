// SPDX-License-Identifier: MIT
#include "ui/stored_settings.h"

#include <cmath>

#include <QSettings>

#include "base/identity.h"

namespace keenstack::ui {

namespace {

constexpr const char* LANGUAGE_KEY = "language";
constexpr const char* PROFILE_KEY = "profile";
constexpr const char* PIXEL_KEY = "optics/pixel_um";
constexpr const char* FOCAL_KEY = "optics/focal_mm";
constexpr const char* APERTURE_KEY = "optics/aperture_mm";

QSettings store() {
    return QSettings(QString::fromUtf8(APP_BRAND), QString::fromUtf8(APP_NAME));
}

// 0.0 stands for an empty field; anything else unusable is ignored like a missing key.
std::optional<double> stored_number(const QSettings& settings, const char* key) {
    bool ok = false;
    const double value = settings.value(QLatin1String(key)).toDouble(&ok);
    return ok && std::isfinite(value) && value > 0.0 ? std::optional(value) : std::nullopt;
}

} // namespace

StoredSettings read_settings() {
    const QSettings settings = store();
    return {
        .language = settings.value(QLatin1String(LANGUAGE_KEY)).toString(),
        .target = target_from_key(settings.value(QLatin1String(PROFILE_KEY)).toString()),
        .optics = {stored_number(settings, PIXEL_KEY), stored_number(settings, FOCAL_KEY),
                   stored_number(settings, APERTURE_KEY)},
    };
}

void write_window_settings(const Optics& optics, Target target) {
    QSettings settings = store();
    settings.setValue(QLatin1String(PIXEL_KEY), optics.pixel_um.value_or(0.0));
    settings.setValue(QLatin1String(FOCAL_KEY), optics.focal_mm.value_or(0.0));
    settings.setValue(QLatin1String(APERTURE_KEY), optics.aperture_mm.value_or(0.0));
    settings.setValue(QLatin1String(PROFILE_KEY), target_key(target));
}

void write_language(const QString& code) {
    store().setValue(QLatin1String(LANGUAGE_KEY), code);
}

} // namespace keenstack::ui
