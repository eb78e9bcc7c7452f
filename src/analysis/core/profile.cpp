// SPDX-License-Identifier: MIT
#include "analysis/core/profile.h"

#include <algorithm>

#include "analysis/core/numeric.h"

namespace keenstack {

int scale_band(int bound, int n) {
    if (n <= 0) {
        return 0;
    }
    const long long v = round_half_even_int(static_cast<double>(bound) * n / REFERENCE_BINS);
    // Not std::clamp: for n = 1 the upper limit lies below the lower one, and 1 wins.
    return static_cast<int>(std::max<long long>(1, std::min<long long>(n - 1, v)));
}

} // namespace keenstack
