// SPDX-License-Identifier: MIT
#include "analysis/scoring.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <numeric>

#include "i18n/i18n.h"

namespace keenstack {

namespace {

// Index of the first largest value, so ties go to the earliest record; an empty vector gives 0.
std::size_t first_largest(const std::vector<double>& values) {
    return static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

std::size_t first_smallest(const std::vector<double>& values) {
    return static_cast<std::size_t>(std::min_element(values.begin(), values.end()) - values.begin());
}

// Reads one number from each record in run order; `field` may be a member pointer or a lambda,
// since std::invoke calls both.
template <typename Field> std::vector<double> collect(const std::vector<Metrics>& metrics, Field field) {
    std::vector<double> values;
    values.reserve(metrics.size());
    for (const Metrics& m : metrics) {
        values.push_back(std::invoke(field, m));
    }
    return values;
}

// Planet runs compare relative sharpness in dB, but only when every record has one.
bool uses_relative_sharpness(const std::vector<Metrics>& metrics) {
    // One record without a dB value makes the whole run fall back to MTF50, so the records are
    // never ranked on mixed scales.
    return std::all_of(metrics.begin(), metrics.end(), [](const Metrics& m) {
        return m.sharpness_is_relative && m.sharpness_db.has_value();
    });
}

// 100 for the largest raw sum, the others in proportion and clamped to 0 … 100; 50 for everyone
// when no raw sum is positive.
std::vector<double> points_from(const std::vector<double>& raw) {
    // Needs at least one value; score_all only calls it with two or more. Example: raw {2, 1,
    // -0.5} has top 2 and gives {100, 50, 0}.
    const double top = *std::max_element(raw.begin(), raw.end());
    std::vector<double> points(raw.size(), 50.0);
    if (top > 0.0) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Written so that a raw sum that is not a number also gets 0.
            const double share = 100.0 * raw[i] / top;
            points[i] = share > 0.0 ? std::min(share, 100.0) : 0.0;
        }
    }
    return points;
}

// The run's quietest measurable noise floor; 0 when no image has one.
double lowest_positive(const std::vector<double>& values) {
    // 0 counts as "not measured" here. Example: {0, 3, 2} gives 2.
    double lowest = 0.0;
    for (double value : values) {
        if (value > 0.0 && (lowest == 0.0 || value < lowest)) {
            lowest = value;
        }
    }
    return lowest;
}

// Standard competition ranking (1, 1, 3) on the rounded points; equal points keep run order.
std::vector<int> competition_ranks(const std::vector<double>& points) {
    // Sorting indices, not values, keeps each record's rank at its own position. A stable sort
    // leaves equal points in run order.
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return points[a] > points[b]; });
    std::vector<int> ranks(points.size(), 0);
    for (std::size_t place = 0; place < order.size(); ++place) {
        const std::size_t i = order[place];
        // Example: points {80, 90, 80, 70} sort to indices 1, 0, 2, 3. Index 2 equals index 0 and
        // shares its rank, so the ranks are {2, 1, 2, 4}.
        const bool shares_place = place > 0 && !(points[i] < points[order[place - 1]]);
        ranks[i] = shares_place ? ranks[order[place - 1]] : static_cast<int>(place + 1);
    }
    return ranks;
}

detail::Verdict verdict_texts(const char* key, const char* long_key) {
    return {t(key), t(long_key)};
}

} // namespace

namespace detail {

double round_to_tenth(double points) {
    // to_chars prints the exact binary value correctly rounded; points · 10 rounded would
    // misjudge values such as 72.35, stored just below the tie.
    std::array<char, 400> buffer{}; // room for the 309 digits of the largest double
    // Fixed notation with one decimal. Parsing the text back gives the double nearest that
    // decimal, and ranks and lamps compare those values.
    const auto printed =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), points, std::chars_format::fixed, 1);
    double rounded = 0.0;
    std::from_chars(buffer.data(), printed.ptr, rounded);
    return rounded;
}

std::vector<double> _relative_higher_better(const std::vector<double>& values) {
    std::vector<double> result(values.size(), 0.0);
    if (values.empty()) {
        return result;
    }
    // Each value becomes its share of the largest. Negatives clamp to 0, and everything is 0 when
    // the largest is not positive. Example: {4, 2, -1} gives {1, 0.5, 0}.
    const double top = *std::max_element(values.begin(), values.end());
    if (top <= 0.0) {
        return result;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        result[i] = std::clamp(values[i] / top, 0.0, 1.0);
    }
    return result;
}

// A larger floor gives a larger share. Example: floors {1, 2} give {0.5, 1}, so the noisiest
// record gets the full 1.
std::vector<double> _relative_lower_better(const std::vector<double>& values) {
    // The share of the worst value; the negative weight turns it into a penalty.
    return _relative_higher_better(values);
}

// dB are turned back into power ratios before sharing, so 3 dB counts as about twice the power.
// Example: {0, -3, 3} becomes powers {1, 0.501, 1.995} and shares {0.501, 0.251, 1}.
std::vector<double> _relative_from_db(const std::vector<double>& values) {
    std::vector<double> power(values.size());
    std::transform(values.begin(), values.end(), power.begin(),
                   [](double db) { return std::pow(10.0, db / 10.0); });
    return _relative_higher_better(power);
}

std::vector<double> _relative_db(const std::vector<double>& values) {
    if (values.empty()) {
        return {};
    }
    const auto [lo_it, hi_it] = std::minmax_element(values.begin(), values.end());
    const double lo = *lo_it;
    const double hi = *hi_it;
    // A non-positive best gives every record 0. A spread under 1e-9 means all are equal, and every
    // record gets 1 rather than dividing by the spread.
    if (hi <= 0.0) {
        return std::vector<double>(values.size(), 0.0);
    }
    if (hi - lo < 1e-9) {
        return std::vector<double>(values.size(), 1.0);
    }
    std::vector<double> result(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Seventy percent is the share of the best and thirty percent is the position between
        // worst and best, so small gaps still separate records. Example: {10, 20} gives 0.35 and
        // 1.0.
        result[i] = 0.7 * std::clamp(values[i] / hi, 0.0, 1.0) + 0.3 * ((values[i] - lo) / (hi - lo));
    }
    return result;
}

Verdict _verdict(const VerdictFacts& facts) {
    // noise_ratio is the floor over the run's quietest floor. snr_gap is at most 0, being this SNR
    // minus the run's best.
    const bool very_noisy = facts.noise_ratio > 2.5 || facts.snr_gap < -8.0;
    const bool noisy = facts.noise_ratio > 1.5 || facts.snr_gap < -3.5;
    const bool a_little_noisier = facts.noise_ratio > 1.2 || facts.snr_gap < -1.5;
    const bool quiet = !a_little_noisier;
    const bool top_sharp = facts.sharp >= 0.95;
    const bool decent = facts.sharp >= 0.88;
    const bool soft = facts.sharp < 0.85;
    const bool very_soft = facts.sharp < 0.72;

    // Noise outranks softness only for sharp images; a soft image is told it is soft.
    if (top_sharp && very_noisy) {
        Verdict verdict = verdict_texts("verdict.oversharp", "verdict.oversharp_long");
        // An early plateau points at over-sharpening; bins from 130 on are ordinary.
        if (facts.plateau != 0 && facts.plateau < 130) {
            verdict.long_text += t("verdict.plateau_early", {{"bin", facts.plateau}});
        }
        return verdict;
    }
    if (decent && noisy) {
        return verdict_texts("verdict.sharp_noisy", "verdict.sharp_noisy_long");
    }
    if (top_sharp && a_little_noisier) {
        return verdict_texts("verdict.near_best", "verdict.near_best_long");
    }
    if (top_sharp) {
        Verdict verdict = verdict_texts("verdict.ideal", "verdict.ideal_long");
        if (facts.is_winner) {
            verdict.long_text += t("verdict.ideal_winner");
        }
        return verdict;
    }
    // Sharpness between 0.85 and 0.88 is neither decent nor soft, so it falls through to the
    // balanced, flat or middle verdicts.
    if (very_soft) {
        return verdict_texts("verdict.very_soft", "verdict.very_soft_long");
    }
    if (soft) {
        return verdict_texts("verdict.soft", "verdict.soft_long");
    }
    if (decent && quiet) {
        return verdict_texts("verdict.solid", "verdict.solid_long");
    }
    if (quiet && facts.detail > 0.85) {
        return verdict_texts("verdict.balanced", "verdict.balanced_long");
    }
    if (facts.contrast < 0.75) {
        return verdict_texts("verdict.flat", "verdict.flat_long");
    }
    return verdict_texts("verdict.middle", "verdict.middle_long");
}

QString _winner_reason(const ReasonFacts& facts) {
    // The first matching case names the reason, so being sharpest outranks the other facts.
    if (facts.best_sharp && facts.quietest) {
        return t("reason.sharp_quiet");
    }
    if (facts.best_sharp && facts.most_detail) {
        return t("reason.sharp_detail");
    }
    if (facts.best_sharp) {
        return t("reason.sharp");
    }
    if (facts.quietest && facts.detail > 0.9) {
        return t("reason.quiet");
    }
    if (facts.most_detail) {
        return t("reason.detail");
    }
    if (facts.snr > 0.9) {
        return t("reason.ratio");
    }
    return t("reason.balance");
}

} // namespace detail

Lamp lamp_for(double score) {
    // Returns the lamp of the first entry in table order whose lowest score the score reaches; Bad
    // when none does.
    for (const LampThreshold& threshold : LAMP_THRESHOLDS) {
        if (threshold.lowest_score <= score) {
            return threshold.lamp;
        }
    }
    return Lamp::Bad;
}

QString weight_explanation() {
    return t("report.weights");
}

Ranking score_all(std::vector<Metrics>& metrics) {
    if (metrics.empty()) {
        return {};
    }
    // One record cannot be compared. It gets rank 0, no lamp and an invalid score, and the ranking
    // names index 0 with no reason.
    if (metrics.size() == 1) {
        Metrics& single = metrics.front();
        single.score = 0.0;
        single.rank = 0;
        single.score_valid = false;
        single.lamp = Lamp::None;
        single.is_winner = false;
        single.verdict = t("verdict.single");
        single.verdict_long = t("verdict.single_long");
        return {0, QString()};
    }

    const bool relative = uses_relative_sharpness(metrics);
    // In the relative case the raw dB values are kept for the winner reason. Scoring uses their
    // power shares.
    const std::vector<double> sharpness =
        relative ? collect(metrics, [](const Metrics& m) { return *m.sharpness_db; })
                 : collect(metrics, &Metrics::mtf50);
    const std::vector<double> noise_floor = collect(metrics, &Metrics::noise_floor);
    const std::vector<double> detail_energy = collect(metrics, &Metrics::detail_energy);
    const std::vector<double> snr = collect(metrics, &Metrics::snr);

    const std::vector<double> r_sharp =
        relative ? detail::_relative_from_db(sharpness) : detail::_relative_higher_better(sharpness);
    const std::vector<double> r_detail = detail::_relative_higher_better(detail_energy);
    const std::vector<double> r_snr = detail::_relative_db(snr);
    const std::vector<double> r_contrast =
        detail::_relative_higher_better(collect(metrics, &Metrics::contrast));
    const std::vector<double> r_noise = detail::_relative_lower_better(noise_floor);
    // NoiseFloor breaks out of the switch to the final return, so every measure has a vector.
    const auto normalised = [&](ScoredMeasure measure) -> const std::vector<double>& {
        switch (measure) {
        case ScoredMeasure::Sharpness:
            return r_sharp;
        case ScoredMeasure::DetailEnergy:
            return r_detail;
        case ScoredMeasure::Snr:
            return r_snr;
        case ScoredMeasure::Contrast:
            return r_contrast;
        case ScoredMeasure::NoiseFloor:
            break;
        }
        return r_noise;
    };

    const std::size_t n = metrics.size();
    std::vector<double> raw(n, 0.0);
    // Each record's raw sum is the weighted sum of its normalised measures, taken in the order of
    // WEIGHTS.
    for (const Weight& weight : WEIGHTS) {
        const std::vector<double>& values = normalised(weight.measure);
        for (std::size_t i = 0; i < n; ++i) {
            raw[i] += weight.weight * values[i];
        }
    }

    const std::vector<double> points = points_from(raw);
    // The winner is taken from unrounded points, so there is exactly one winner even when rounding
    // gives several records rank 1.
    const std::size_t winner = first_largest(points);

    // With no positive floor in the run, every noise ratio below is 1, which counts as quiet.
    const double best_noise = lowest_positive(noise_floor);
    const double best_snr = *std::max_element(snr.begin(), snr.end());

    std::vector<double> rounded(n);
    // Score, rank and lamp all use the tenth-rounded points, so the shown score and the rank
    // always agree.
    std::transform(points.begin(), points.end(), rounded.begin(), detail::round_to_tenth);
    const std::vector<int> ranks = competition_ranks(rounded);

    for (std::size_t i = 0; i < n; ++i) {
        Metrics& m = metrics[i];
        m.score = rounded[i];
        m.rank = ranks[i];
        m.lamp = lamp_for(rounded[i]);
        m.is_winner = i == winner;
        const detail::Verdict verdict = detail::_verdict({
            .sharp = r_sharp[i],
            .detail = r_detail[i],
            .contrast = r_contrast[i],
            .noise_ratio = best_noise > 0.0 ? m.noise_floor / best_noise : 1.0,
            .snr_gap = m.snr - best_snr,
            .is_winner = m.is_winner,
            .plateau = m.noise_plateau_bin,
        });
        m.verdict = verdict.text;
        m.verdict_long = verdict.long_text;
    }

    // Each fact compares the first index of a raw extreme with the winner. A winner that ties a
    // later index for best is therefore not credited.
    const QString reason = detail::_winner_reason({
        .best_sharp = first_largest(sharpness) == winner,
        .quietest = first_smallest(noise_floor) == winner,
        .most_detail = first_largest(detail_energy) == winner,
        .detail = r_detail[winner],
        .snr = r_snr[winner],
    });
    return {static_cast<int>(winner), reason};
}

} // namespace keenstack
