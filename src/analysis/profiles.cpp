// SPDX-License-Identifier: MIT
#include "analysis/profiles.h"

#include <algorithm>

namespace keenstack {

// Bands in bins of the 256-bin reference spectrum; each detail band ends well below the band
// that the chart shades as noise.
const std::array<Profile, 3> PROFILES{{
    {
        .key = QStringLiteral("sun"),
        .label = QStringLiteral("Sonne"),
        .detail_band = {50, 125},
        .noise_band_start = 150,
        .window = 512,
        .min_window = 128,
        .locate = WindowLocator::Detail,
        .max_window_fraction = 0.55,
        .hint = QStringLiteral("H-Alpha oder Weißlicht"),
        .description = QStringLiteral("Gemessen wird auf der detailreichsten Region der Sonnenoberfläche — "
                                      "typischerweise eine aktive Region, Filament oder Fleckengruppe."),
    },
    {
        .key = QStringLiteral("moon"),
        .label = QStringLiteral("Mond"),
        .detail_band = {55, 135},
        .noise_band_start = 155,
        .window = 512,
        .min_window = 128,
        .locate = WindowLocator::Detail,
        .max_window_fraction = 0.55,
        .hint = QStringLiteral("Krater und Terminator"),
        .description = QStringLiteral("Gemessen wird auf der kontrastreichsten Region — meist am Terminator, "
                                      "wo die Schatten die feinsten Strukturen zeigen."),
    },
    {
        // A planet fills only a small part of the frame, so its window is smaller and may take
        // almost the whole shorter side.
        .key = QStringLiteral("planet"),
        .label = QStringLiteral("Planet"),
        .detail_band = {40, 110},
        .noise_band_start = 140,
        .window = 256,
        .min_window = 96,
        .locate = WindowLocator::Disc,
        .max_window_fraction = 0.9,
        .relative_sharpness = true,
        .hint = QStringLiteral("Scheibchen wird automatisch gesucht"),
        .description = QStringLiteral("Das Scheibchen wird über eine Helligkeitsschwelle gefunden und das "
                                      "Auswertefenster darauf zentriert."),
    },
}};

const std::array<QString, 3> PROFILE_ORDER{QStringLiteral("sun"), QStringLiteral("moon"),
                                           QStringLiteral("planet")};

const QString DEFAULT_PROFILE = QStringLiteral("sun");

const Profile& get_profile(const QString& key) {
    const auto it = std::find_if(PROFILES.begin(), PROFILES.end(),
                                 [&key](const Profile& profile) { return profile.key == key; });
    // The Sun profile is first: an unknown key falls back to it.
    return it != PROFILES.end() ? *it : PROFILES.front();
}

} // namespace keenstack
