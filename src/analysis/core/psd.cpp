// SPDX-License-Identifier: MIT
#include "analysis/core/psd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "analysis/core/fft.h"
#include "analysis/core/numeric.h"

namespace keenstack {

namespace {

// The top 12 % of the frequency range holds no real detail of a stack any more: its level is
// the floor of grain and read noise.
constexpr double FLOOR_TAIL_START = 0.88;
constexpr std::size_t FLOOR_MIN_SIZE = 12;
// Whitening and MTF50 need a reference band of a few entries below a fair stretch of curve.
constexpr std::size_t CURVE_MIN_SIZE = 16;
constexpr double BAND_LO = 0.04;
constexpr double BAND_HI = 0.16;
constexpr int SMOOTH_K = 5;

std::size_t fraction_index(std::size_t size, double fraction) {
    return static_cast<std::size_t>(static_cast<double>(size) * fraction);
}

// Signed frequency index of FFT output index u along an axis of n samples: the zero-frequency
// shift by n // 2 moves u to (u + n // 2) mod n, whose distance from the centre n // 2 is this.
int signed_frequency(int u, int n) {
    return u < n - n / 2 ? u : u - n;
}

} // namespace

RadialSpectrum radial_psd(const Plane& patch) {
    const int n = std::min(patch.width(), patch.height());
    const int bins = n / 2;
    if (bins < 2) {
        return {};
    }
    // The mean of the whole patch, not only of the square cut, as the window's brightness.
    const double m = mean(std::span<const float>(patch.data(), patch.size()));
    const std::vector<double> taper = hann_window(n);
    const auto un = static_cast<std::size_t>(n);
    std::vector<double> tapered(un * un);
    for (std::size_t y = 0; y < un; ++y) {
        const float* row = patch.row(static_cast<int>(y));
        for (std::size_t x = 0; x < un; ++x) {
            tapered[y * un + x] = (static_cast<double>(row[x]) - m) * (taper[y] * taper[x]);
        }
    }
    const ComplexGrid f = rfft2(tapered, n, n);

    // The half spectrum stands for the whole grid: every column but the first (and, for even n,
    // the last) has a mirror twin (−v, −u) of the same radius and power in the other half.
    // No correction for the taper's energy: spectra are compared with each other, not calibrated.
    const double nn = static_cast<double>(n) * static_cast<double>(n);
    const int half = half_columns(n);
    const auto uhalf = static_cast<std::size_t>(half);
    const auto ubins = static_cast<std::size_t>(bins);
    std::vector<double> sum(ubins, 0.0);
    std::vector<std::size_t> count(ubins, 0);
    for (int v = 0; v < n; ++v) {
        const int dy = signed_frequency(v, n);
        const std::complex<double>* row = f.data() + static_cast<std::size_t>(v) * uhalf;
        for (int u = 0; u < half; ++u) {
            const auto r = static_cast<std::size_t>(std::sqrt(static_cast<double>(dy * dy + u * u)));
            if (r < ubins) {
                const bool self_mirrored = u == 0 || 2 * u == n;
                const std::size_t twins = self_mirrored ? 1 : 2;
                sum[r] += static_cast<double>(twins) * (std::norm(row[u]) / nn);
                count[r] += twins;
            }
        }
    }

    // Bin 0 carries only the mean brightness and is dropped.
    RadialSpectrum result;
    result.psd.resize(ubins - 1);
    result.freq.resize(ubins - 1);
    for (std::size_t k = 1; k < ubins; ++k) {
        result.psd[k - 1] = sum[k] / static_cast<double>(std::max<std::size_t>(count[k], 1));
        result.freq[k - 1] = static_cast<double>(k) / (2.0 * static_cast<double>(bins));
    }
    return result;
}

double spectral_floor(const std::vector<double>& spectrum) {
    if (spectrum.size() < FLOOR_MIN_SIZE) {
        return 0.0;
    }
    const auto start =
        spectrum.begin() + static_cast<std::ptrdiff_t>(fraction_index(spectrum.size(), FLOOR_TAIL_START));
    return median(std::vector<double>(start, spectrum.end()));
}

std::vector<double> signal_psd(const std::vector<double>& spectrum, double floor) {
    std::vector<double> out(spectrum.size());
    std::transform(spectrum.begin(), spectrum.end(), out.begin(),
                   [floor](double v) { return std::max(v - floor, 0.0); });
    return out;
}

std::vector<double> whitened_curve(const std::vector<double>& spectrum, const std::vector<double>& freq,
                                   double floor) {
    const std::size_t size = spectrum.size();
    std::vector<double> curve(size, 0.0);
    if (size < CURVE_MIN_SIZE || freq.size() != size) {
        return curve;
    }
    std::vector<double> amp = signal_psd(spectrum, floor);
    for (double& a : amp) {
        a = std::sqrt(a);
    }
    amp = detail::_smooth(amp, SMOOTH_K);

    // Reference band low in the spectrum, where the target's own fall-off dominates and the
    // optics still pass nearly everything.
    const std::size_t lo = std::max<std::size_t>(2, fraction_index(size, BAND_LO));
    const std::size_t hi = std::min(std::max(lo + 4, fraction_index(size, BAND_HI)), size - 2);
    if (hi <= lo + 2) {
        return curve;
    }
    std::vector<double> log_f;
    std::vector<double> log_a;
    for (std::size_t i = lo; i < hi; ++i) {
        if (amp[i] > 0.0) {
            log_f.push_back(std::log10(freq[i]));
            log_a.push_back(std::log10(amp[i]));
        }
    }
    if (log_f.size() < 3) {
        return curve;
    }
    const std::optional<LineFit> fit = least_squares_line(log_f, log_a);
    if (!fit) {
        return curve;
    }

    for (std::size_t i = 0; i < size; ++i) {
        const double expected =
            std::pow(10.0, fit->offset + fit->slope * std::log10(std::max(freq[i], 1e-9)));
        const double c = expected > 0.0 ? amp[i] / expected : 0.0;
        curve[i] = std::isnan(c) || c == std::numeric_limits<double>::infinity() ? 0.0 : c;
    }
    const double level = quantile(std::vector<double>(curve.begin() + static_cast<std::ptrdiff_t>(lo),
                                                      curve.begin() + static_cast<std::ptrdiff_t>(hi)),
                                  0.9);
    if (level > 1e-6) {
        for (double& c : curve) {
            c /= level;
        }
    }
    return curve;
}

double mtf50_from_psd(const std::vector<double>& spectrum, const std::vector<double>& freq, double floor) {
    return mtf50_from_curve(whitened_curve(spectrum, freq, floor), freq);
}

double mtf50_from_curve(const std::vector<double>& curve, const std::vector<double>& freq) {
    // The whitened curve is as long as its spectrum.
    const std::size_t size = curve.size();
    if (size < CURVE_MIN_SIZE || std::all_of(curve.begin(), curve.end(), [](double v) { return v == 0.0; })) {
        return 0.0;
    }
    // The search starts above the reference band, which lies near 1 by construction.
    const std::size_t start = std::min(std::max<std::size_t>(6, fraction_index(size, BAND_HI)), size - 2);
    return detail::mtf50_crossing(curve, freq, static_cast<int>(start));
}

int noise_plateau_bin(const std::vector<double>& spectrum, double floor) {
    const std::size_t size = spectrum.size();
    if (size < CURVE_MIN_SIZE || !(floor > 0.0)) {
        return 0;
    }
    const std::vector<double> s = detail::_smooth(spectrum, SMOOTH_K);
    // Twice the floor: the power stands only 3 dB above the noise.
    const auto it = std::find_if(s.begin(), s.end(), [floor](double v) { return v <= 2.0 * floor; });
    if (it == s.end()) {
        return 0;
    }
    // On the 256-bin reference scale, so that windows of different sizes compare.
    const auto j = static_cast<double>(it - s.begin());
    return static_cast<int>(round_half_even_int(j * 256.0 / static_cast<double>(size)));
}

namespace detail {

std::vector<double> _smooth(const std::vector<double>& a, int k) {
    if (k < 2 || a.size() < static_cast<std::size_t>(k)) {
        return a;
    }
    // The window of out[i] is a[i − k / 2 … i + (k − 1) / 2]; neighbours outside count as 0,
    // which damps both ends.
    const auto n = static_cast<std::ptrdiff_t>(a.size());
    const std::ptrdiff_t before = k / 2;
    const std::ptrdiff_t after = (k - 1) / 2;
    std::vector<double> out(a.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, i - before); j <= std::min(n - 1, i + after);
             ++j) {
            sum += a[static_cast<std::size_t>(j)];
        }
        out[static_cast<std::size_t>(i)] = sum / k;
    }
    return out;
}

double mtf50_crossing(const std::vector<double>& curve, const std::vector<double>& freq, int start) {
    const std::size_t size = std::min(curve.size(), freq.size());
    if (size < 2) {
        return 0.0;
    }
    // Interpolation needs the entry before the crossing, so the search starts at 1 at the earliest.
    const auto first = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(start, 0)));
    std::size_t i = first;
    while (i < size && !(curve[i] < 0.5)) {
        ++i;
    }
    if (i >= size) {
        return freq[size - 1];
    }
    const double before = curve[i - 1];
    const double after = curve[i];
    if (std::abs(before - after) < 1e-12) {
        return freq[i];
    }
    // When the curve fell below one half before the search started, t is negative and the line
    // is extended downwards; the clamp keeps the result at or above 0.
    const double t = (before - 0.5) / (before - after);
    return std::clamp(freq[i - 1] + t * (freq[i] - freq[i - 1]), 0.0, 0.5);
}

} // namespace detail

} // namespace keenstack
