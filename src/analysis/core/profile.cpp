// SPDX-License-Identifier: MIT
#include "analysis/core/profile.h"

#include <algorithm>

#include "analysis/core/numeric.h"

namespace keenstack {

QString target_key(Target target) {
    switch (target) {
    case Target::Sun:
        return QStringLiteral("sun");
    case Target::Moon:
        return QStringLiteral("moon");
    case Target::Planet:
        break;
    }
    return QStringLiteral("planet");
}

std::optional<Target> target_from_key(const QString& key) {
    for (const Target target : TARGETS) {
        if (target_key(target) == key) {
            return target;
        }
    }
    return std::nullopt;
}

int scale_band(int bound, int n) {
    if (n <= 0) {
        return 0;
    }
    const long long v = round_half_even_int(static_cast<double>(bound) * n / REFERENCE_BINS);
    // Not std::clamp: for n = 1 the upper limit lies below the lower one, and 1 wins.
    return static_cast<int>(std::max<long long>(1, std::min<long long>(n - 1, v)));
}

} // namespace keenstack
