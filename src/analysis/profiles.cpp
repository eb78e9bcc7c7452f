// SPDX-License-Identifier: MIT
#include "analysis/profiles.h"

#include <cstddef>

namespace keenstack {

// Bands in bins of the 256-bin reference spectrum; each detail band ends well below the band
// that the chart shades as noise.
const std::array<Profile, 3> PROFILES{{
    {
        .target = Target::Sun,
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
        .target = Target::Moon,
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
        .target = Target::Planet,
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

const Profile& get_profile(Target target) {
    // PROFILES stands in the order of the enumerators.
    return PROFILES[static_cast<std::size_t>(target)];
}

} // namespace keenstack
