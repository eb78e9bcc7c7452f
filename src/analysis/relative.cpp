// SPDX-License-Identifier: MIT
#include "analysis/relative.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/core/numeric.h"
#include "analysis/core/psd.h"

namespace keenstack {

namespace {

// Shorter spectra come from windows under 50 px, too small to hold a band.
constexpr std::size_t MIN_LENGTH = 24;
// The reference's tail level is the median of its top fifth.
constexpr double TAIL_START = 0.8;
// The lowest bins hold the smooth disc itself, alike in every version.
constexpr int FIRST_BIN = 3;
// The reference spectrum must exceed its tail level by this factor (20 dB) for a bin to count.
constexpr double USABLE = 100.0;
// The comparison uses the upper half of the usable range; the lowest bins show the disc,
// alike in every version.
constexpr double UPPER_HALF = 0.5;
// Fewest bins a usable range and a band may span.
constexpr int MIN_BINS = 6;
// Values are limited to ±20 dB; energies below 1/100 of the reference count as −20 dB.
constexpr double LIMIT_DB = 20.0;
// Spectral level of white pixel noise of deviation σ: 0.135 · σ².
constexpr double WHITE_LEVEL = 0.135;

// Median of each bin's values over all spectra.
std::vector<double> elementwise_median(const std::vector<std::vector<double>>& spectra) {
    std::size_t length = spectra.empty() ? 0 : spectra.front().size();
    for (const auto& spectrum : spectra) {
        length = std::min(length, spectrum.size());
    }
    std::vector<double> result(length);
    std::vector<double> column(spectra.size());
    for (std::size_t i = 0; i < length; ++i) {
        for (std::size_t k = 0; k < spectra.size(); ++k) {
            column[k] = spectra[k][i];
        }
        result[i] = median(column);
    }
    return result;
}

void reset(std::vector<Metrics>& records) {
    for (auto& record : records) {
        record.sharpness_db.reset();
        record.sharpness_is_relative = false;
    }
}

} // namespace

namespace detail {

double _floor_for(const std::vector<double>& spectrum, double sigma) {
    const double floor = spectral_floor(spectrum);
    return sigma > 0.0 ? std::max(floor, WHITE_LEVEL * sigma * sigma) : floor;
}

std::vector<double> _clean(const std::vector<double>& spectrum, double sigma) {
    return _smooth(signal_psd(spectrum, _floor_for(spectrum, sigma)), 5);
}

std::optional<std::vector<double>> energy_db(const std::vector<double>& energies) {
    const double reference = median(energies);
    if (!(reference > 0.0)) {
        return std::nullopt;
    }
    // Energies below the limit, zero and negative ones included, count as the limit itself.
    const double lowest = reference * std::pow(10.0, -LIMIT_DB / 10.0);
    std::vector<double> values;
    values.reserve(energies.size());
    for (const double energy : energies) {
        values.push_back(10.0 * std::log10(std::max(energy, lowest) / reference));
    }
    // Centring on the values' median keeps the median record at 0 dB for even counts too,
    // where the reference is the mean of two energies.
    const double centre = median(values);
    for (double& value : values) {
        value = std::clamp(value - centre, -LIMIT_DB, LIMIT_DB);
    }
    return values;
}

} // namespace detail

std::pair<int, int> usable_band(const std::vector<std::vector<double>>& spectra) {
    const std::vector<double> ref = elementwise_median(spectra);
    const std::size_t size = ref.size();
    if (size < MIN_LENGTH) {
        return {0, 0};
    }
    const auto tail_start = static_cast<std::ptrdiff_t>(static_cast<double>(size) * TAIL_START);
    const double tail = median(std::vector<double>(ref.begin() + tail_start, ref.end()));

    // Usable bins need not be contiguous; only the first and last one matter.
    int count = 0;
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < size; ++i) {
        if (tail <= 0.0 || ref[i] > USABLE * tail) {
            first = first < 0 ? static_cast<int>(i) : first;
            last = static_cast<int>(i);
            ++count;
        }
    }
    if (count < MIN_BINS) {
        return {0, 0};
    }
    const int lo = std::max(FIRST_BIN, first);
    const int hi = std::min(last, static_cast<int>(size) - 2);
    if (hi - lo < MIN_BINS) {
        return {0, 0};
    }
    return {lo + static_cast<int>(static_cast<double>(hi - lo) * UPPER_HALF), hi};
}

bool apply_relative_sharpness(std::vector<Metrics>& records) {
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].psd.size() >= MIN_LENGTH) {
            usable.push_back(i);
        }
    }
    if (usable.size() < 2) {
        reset(records);
        return false;
    }

    // Windows of different sizes are compared on the bins they share.
    std::size_t length = records[usable.front()].psd.size();
    for (const std::size_t i : usable) {
        length = std::min(length, records[i].psd.size());
    }
    std::vector<std::vector<double>> spectra;
    std::vector<std::vector<double>> cleaned;
    for (const std::size_t i : usable) {
        const auto& psd = records[i].psd;
        spectra.emplace_back(psd.begin(), psd.begin() + static_cast<std::ptrdiff_t>(length));
        cleaned.push_back(detail::_clean(spectra.back(), records[i].noise_floor));
    }
    const auto [lo, hi] = usable_band(cleaned);
    if (hi <= lo) {
        reset(records);
        return false;
    }

    std::vector<double> energies;
    for (std::size_t k = 0; k < usable.size(); ++k) {
        // Unlike the cleaned spectrum the difference keeps its sign: bins below the floor
        // lower the energy.
        const double floor = detail::_floor_for(spectra[k], records[usable[k]].noise_floor);
        std::vector<double> signal = spectra[k];
        for (double& value : signal) {
            value -= floor;
        }
        signal = detail::_smooth(signal, 5);
        double energy = 0.0;
        for (int i = lo; i < hi; ++i) {
            energy += signal[static_cast<std::size_t>(i)];
        }
        energies.push_back(energy);
    }
    const auto values = detail::energy_db(energies);
    if (!values) {
        reset(records);
        return false;
    }

    reset(records);
    for (std::size_t k = 0; k < usable.size(); ++k) {
        Metrics& record = records[usable[k]];
        record.sharpness_db = (*values)[k];
        record.sharpness_is_relative = true;
        // The curve and the optics values rest on MTF50, which means nothing for a planet.
        record.mtf_curve.clear();
        record.effective_arcsec.reset();
        record.optimum_percent.reset();
        record.optimum_raw.reset();
    }
    return true;
}

} // namespace keenstack
