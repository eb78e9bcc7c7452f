// SPDX-License-Identifier: MIT
#include "base/palette.h"

namespace keenstack {

// Compares against the five keys one after another, and an unknown key such as "great" yields
// `fallback`, C.MID unless the caller passes another.
QString lamp_color(const QString& lamp, const char* fallback) {
    for (const LampColor& entry : LAMP_COLORS) {
        if (lamp == QLatin1String(entry.lamp)) {
            return entry.color;
        }
    }
    return fallback;
}

QString curve_color(std::size_t index, bool is_winner) {
    // The winner ignores `index`, and otherwise colours repeat every six images: index 7 gives 7 %
    // 6 = 1, "#4f8de0".
    return is_winner ? CURVE_WINNER : CURVE_COLORS[index % CURVE_COLORS.size()];
}

} // namespace keenstack
