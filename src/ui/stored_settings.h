// SPDX-License-Identifier: MIT
#pragma once

// What the program keeps between sessions, in the settings store of the user: the language, the
// optics of the header and the target. Nothing else is stored.

#include <optional>

#include <QString>

#include "analysis/core/measures.h"
#include "analysis/core/profile.h"

namespace keenstack::ui {

struct StoredSettings {
    QString language;             ///< as stored: any text, empty when missing
    std::optional<Target> target; ///< absent when missing or naming no target
    Optics optics;                ///< each a finite positive number, or absent
};

/// A file of the store that is there but no regular file, if any: a FIFO or a device in its place
/// would stop the program at its first look at a setting. While there is one, the store is left
/// alone: read_settings gives nothing and the writes keep nothing.
std::optional<QString> unusable_settings_file();

StoredSettings read_settings();

/// What a window keeps when it closes; an absent optics value is stored as 0.0, an empty field.
void write_window_settings(const Optics& optics, Target target);

void write_language(const QString& code);

} // namespace keenstack::ui
