// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include <QString>

#include "analysis/core/metrics.h"

// Records whose spectra and sharpness curves look measured, for the views that draw them: what a
// 512 × 512 window of a blurred, noisy surface gives, without running the engine.
namespace keenstack::test {

/// A 1/f² scene seen through a Gaussian transfer that falls to one half at `mtf50` cycles per
/// pixel, over white noise of power `noise` (the scene has power 1 at 0.01 cycles per pixel).
inline Metrics measured_record(const QString& name, double mtf50, double noise, bool winner = false) {
    constexpr int bins = 255;
    Metrics record;
    record.name = name;
    record.path = QStringLiteral("/data/") + name;
    record.mtf50 = mtf50;
    record.is_winner = winner;
    for (int i = 0; i < bins; ++i) {
        const double f = (i + 1) / 512.0;
        const double transfer = std::exp(-std::numbers::ln2 * (f / mtf50) * (f / mtf50));
        const double scene = (0.01 / f) * (0.01 / f);
        record.psd_bins.push_back(f);
        record.psd.push_back(scene * transfer * transfer + noise);
        record.mtf_curve.push_back(transfer);
    }
    return record;
}

/// Six stacks of one recording, differently sharp and noisy; the third is the winner.
inline std::vector<Metrics> six_measured_records() {
    struct Stack {
        double mtf50;
        double noise;
    };
    constexpr std::array<Stack, 6> stacks{{
        {0.11, 2e-6},
        {0.14, 5e-6},
        {0.19, 3e-6},
        {0.16, 1.2e-5},
        {0.09, 1e-6},
        {0.13, 4e-6},
    }};
    std::vector<Metrics> records;
    for (std::size_t i = 0; i < stacks.size(); ++i) {
        records.push_back(measured_record(QStringLiteral("stack_%1.tif").arg(i + 1), stacks[i].mtf50,
                                          stacks[i].noise, i == 2));
    }
    return records;
}

} // namespace keenstack::test
