// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include <QString>

// Lets GoogleTest show a QString that differs as readable text instead of single characters.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
