// SPDX-License-Identifier: MIT
#pragma once

// Points, ranks, lamps, verdicts and the winner of a run, from the measured records.

#include <array>
#include <vector>

#include <QString>

#include "analysis/core/metrics.h"

namespace keenstack {

/// The measures that count towards the points.
enum class ScoredMeasure {
    Sharpness, ///< mtf50, or sharpness_db in a run where every image has a relative sharpness
    DetailEnergy,
    Snr,
    Contrast,
    NoiseFloor,
};

struct Weight {
    ScoredMeasure measure;
    double weight;
};

/// How much each measure, normalised within the run to 0 … 1, counts towards the points, summed in
/// this order. The noise floor is a share of badness and counts against an image.
inline constexpr std::array<Weight, 5> WEIGHTS{{
    {ScoredMeasure::Sharpness, 0.4},
    {ScoredMeasure::DetailEnergy, 0.25},
    {ScoredMeasure::Snr, 0.2},
    {ScoredMeasure::Contrast, 0.1},
    {ScoredMeasure::NoiseFloor, -0.15},
}};

struct LampThreshold {
    double lowest_score;
    Lamp lamp;
};

/// Score lamps, from the best down; the first entry whose lowest score is reached applies.
inline constexpr std::array<LampThreshold, 4> LAMP_THRESHOLDS{{
    {80.0, Lamp::Ok},
    {60.0, Lamp::Mid},
    {40.0, Lamp::Low},
    {0.0, Lamp::Bad},
}};

/// The outcome of scoring one run.
struct Ranking {
    int winner_index = -1; ///< position in the scored list; −1 for an empty list, 0 for a single image
    QString winner_reason; ///< completes the sentence "winner.reason"; empty for fewer than two images

    bool operator==(const Ranking&) const = default;
};

/// Gives every record of one run (in run order) its points (0 … 100, one decimal, the best
/// image 100), rank, score lamp, verdicts and winner flag, and names the winner and its reason.
/// A single image is not scored: 0 points, rank 0, lamp None and the single-image verdicts.
Ranking score_all(std::vector<Metrics>& metrics);

/// The lamp of the first threshold reached by `score`; Bad when none is.
Lamp lamp_for(double score);

/// The weights in words, for the report's note on the points.
QString weight_explanation();

namespace detail {

/// value / largest value, clamped to 0 … 1; all 0 when the largest is ≤ 0.
std::vector<double> _relative_higher_better(const std::vector<double>& values);
/// The same share as _relative_higher_better, read as badness: 1 for the largest value.
std::vector<double> _relative_lower_better(const std::vector<double>& values);
/// Decibels turned into power ratios, then normalised as higher is better, so that a sharpness
/// in dB weighs like the frequency ratio of MTF50.
std::vector<double> _relative_from_db(const std::vector<double>& values);
/// 0.7 · (v / hi) + 0.3 · (v − lo) / (hi − lo): the spread term keeps values that all lie far
/// from 0 (SNRs) from crowding near 1. All 0 when hi ≤ 0, all 1 when the spread is below 1e-9.
std::vector<double> _relative_db(const std::vector<double>& values);

/// `points` to one decimal: the exact binary value rounded, an exact tie going to the even digit
/// (87.25 → 87.2, but 80.45, stored as 80.4500000000000028…, → 80.5).
double round_to_tenth(double points);

/// What the verdict of one image is drawn from.
struct VerdictFacts {
    double sharp = 0.0;       ///< normalised sharpness, 0 … 1
    double detail = 0.0;      ///< normalised detail energy, 0 … 1
    double contrast = 0.0;    ///< normalised contrast, 0 … 1
    double noise_ratio = 1.0; ///< noise floor as a multiple of the run's lowest positive floor
    double snr_gap = 0.0;     ///< dB below the run's best SNR, ≤ 0
    bool is_winner = false;
    int plateau = 0; ///< noise plateau bin; 0 = none
};

struct Verdict {
    QString text;
    QString long_text;

    bool operator==(const Verdict&) const = default;
};

/// The short and the long verdict in the current language.
Verdict _verdict(const VerdictFacts& facts);

/// Where the winner stands among the run's images.
struct ReasonFacts {
    bool best_sharp = false;  ///< first image with the largest raw sharpness (mtf50 or sharpness_db)
    bool quietest = false;    ///< first image with the smallest noise floor
    bool most_detail = false; ///< first image with the largest detail energy
    double detail = 0.0;      ///< its normalised detail energy
    double snr = 0.0;         ///< its normalised SNR
};

/// The phrase that completes "winner.reason", in the current language.
QString _winner_reason(const ReasonFacts& facts);

} // namespace detail

} // namespace keenstack
