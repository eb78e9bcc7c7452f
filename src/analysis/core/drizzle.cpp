// SPDX-License-Identifier: MIT
#include "analysis/core/drizzle.h"

#include <array>
#include <cmath>

#include "analysis/core/zoom.h"

namespace keenstack::detail {

namespace {

// A stack is reduced only when it is wider than the run's smallest image by about a usual drizzle
// factor; the factors are tried in this order.
constexpr double DRIZZLE_MIN_RATIO = 1.08;
constexpr std::array<double, 3> KNOWN_DRIZZLE = {1.5, 2.0, 3.0};

// Name tokens in the order they are tested: "drizzle3" would also match "drizzle30".
constexpr std::array<std::pair<const char*, double>, 8> DRIZZLE_TOKENS = {{
    {"drizzle30", 3.0},
    {"drizzle3.0", 3.0},
    {"drizzle15", 1.5},
    {"drizzle1.5", 1.5},
    {"drizzle20", 2.0},
    {"drizzle2.0", 2.0},
    {"drizzle3", 3.0},
    {"drizzle2", 2.0},
}};

} // namespace

double _name_drizzle_hint(const QString& file_name) {
    QString name = file_name.toLower();
    name.remove(QLatin1Char(' '));
    name.replace(QLatin1Char(','), QLatin1Char('.'));
    for (const auto& [token, factor] : DRIZZLE_TOKENS) {
        if (name.contains(QLatin1String(token))) {
            return factor;
        }
    }
    return 0.0;
}

std::pair<double, QString> _detect_drizzle(const QString& file_name, int width,
                                           std::optional<int> reference_width) {
    const double hint = _name_drizzle_hint(file_name);
    if (!reference_width || *reference_width <= 0) {
        if (hint > 0.0) {
            return {hint, QStringLiteral("Dateiname")};
        }
        return {1.0, {}};
    }
    const double ratio = static_cast<double>(width) / static_cast<double>(*reference_width);
    if (ratio < DRIZZLE_MIN_RATIO) {
        return {1.0, {}};
    }
    if (hint > 0.0 && std::abs(ratio - hint) <= 0.1 * hint) {
        return {hint, QStringLiteral("Dateiname und Bildgröße")};
    }
    for (const double factor : KNOWN_DRIZZLE) {
        if (std::abs(ratio - factor) <= 0.05) {
            return {factor, QStringLiteral("Größenverhältnis")};
        }
    }
    return {1.0, {}};
}

Plane _downscale(const Plane& plane, double factor) {
    if (factor <= 1.000001) {
        return plane;
    }
    return zoom(plane, 1.0 / factor, 3);
}

} // namespace keenstack::detail
