// SPDX-License-Identifier: MIT
#pragma once

// The catalogue of every text the user sees, in German and English.

#include "i18n/i18n.h"

#include <array>
#include <span>

namespace keenstack {

/// One catalogue entry: its key and its UTF-8 text in each language, in the order of LANGUAGES.
struct TextEntry {
    const char* key;
    std::array<const char*, LANGUAGES.size()> text;
};

/// Every text the user sees, looked up by t(); constant for the life of the process.
extern const std::span<const TextEntry> TEXTS;

} // namespace keenstack
