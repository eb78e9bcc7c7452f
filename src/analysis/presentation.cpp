// SPDX-License-Identifier: MIT
#include "analysis/presentation.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>

#include "analysis/core/numeric.h"
#include "analysis/quality.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

// Share of the Dawes limit reached, in percent: the resolution entry's lamp, from the best down.
constexpr double RESOLUTION_OK = 70.0;
// A share of 62 % falls short of 70 but reaches 55, so the resolution lamp is Mid; a share of 39 %
// passes none of the three thresholds and gives Bad.
constexpr double RESOLUTION_MID = 55.0;
constexpr double RESOLUTION_LOW = 40.0;
// Tonal range as a share of 0 … 1: punchy from 45 %, flat below 25 %.
constexpr double TONAL_OK = 0.45;
// A tonal range of 0.30 gives Mid and 0.20 gives Low; the contrast lamp has no Bad step.
constexpr double TONAL_MID = 0.25;
// Noise plateau bins on the 256-bin scale: clean from 160, noise swallowing detail below 130.
constexpr int PLATEAU_OK = 160;
// Also the point below which plateau_entry adds the early-plateau note: bin 145 gets Mid with no
// note, and bin 120 gets Low with the note.
constexpr int PLATEAU_MID = 130;
// A background spread below this is no measurable background at all.
constexpr double BACKGROUND_MIN = 0.00005;
// Share of the Dawes limit reached, in percent: the grade of the absolute note, from the best down.
constexpr double GRADE_HIGH = 85.0;
// Only three grades: a share of 70 % falls below 85 but reaches 65, so it reads as the middle
// grade.
constexpr double GRADE_MID = 65.0;
// Spread of the chart's comparison values (1 − worst / best): below SAME the curves coincide,
// below SLIGHT the lead is small.
constexpr double SPREAD_SAME = 0.04;
// Best 0.40 and worst 0.36 give a spread of 0.10, which reads as slight; a worst of 0.30 gives
// 0.25, which reads as clear.
constexpr double SPREAD_SLIGHT = 0.15;
// With coinciding curves, noise floors further apart than this factor name the quietest image.
constexpr double NOISE_APART = 1.3;

// Zero counts as absent, so an optional holding 0.0 leaves out its entry, note or lamp just as an
// empty one does.
bool given(const std::optional<double>& value) {
    return value.has_value() && *value != 0.0;
}

// "+3", "-12", "+0": the window's shift with its sign always written.
QString signed_pixels(int value) {
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value);
}

// The entry starts with the no-aperture note and no lamp; the Dawes note and the lamp replace them
// only when both the Dawes limit and the reached share are present and nonzero.
DetailEntry resolution_entry(const Metrics& m) {
    DetailEntry entry{t(QStringLiteral("detail.resolution")),
                      num(m.effective_arcsec, 2) + QStringLiteral("″"),
                      t(QStringLiteral("detail.resolution_no_aperture")), std::nullopt,
                      t(QStringLiteral("detail.resolution_tip"))};
    if (given(m.dawes_arcsec) && given(m.optimum_percent)) {
        const double percent = *m.optimum_percent;
        entry.note = t(QStringLiteral("detail.resolution_note"),
                       {{QStringLiteral("dawes"), num(m.dawes_arcsec, 2)},
                        {QStringLiteral("percent"), round_half_even_int(percent)}});
        entry.lamp = percent >= RESOLUTION_OK    ? Lamp::Ok
                     : percent >= RESOLUTION_MID ? Lamp::Mid
                     : percent >= RESOLUTION_LOW ? Lamp::Low
                                                 : Lamp::Bad;
    }
    return entry;
}

// Bin 0 stands for no plateau found: the value keeps the none text, the note keeps the late text
// and there is no lamp.
DetailEntry plateau_entry(const Metrics& m) {
    const int bin = m.noise_plateau_bin;
    DetailEntry entry{t(QStringLiteral("detail.plateau")), t(QStringLiteral("detail.plateau_none")),
                      t(QStringLiteral("detail.plateau_late")), std::nullopt,
                      t(QStringLiteral("detail.plateau_tip"))};
    if (bin != 0) {
        entry.value = t(QStringLiteral("detail.plateau_value"), {{QStringLiteral("bin"), bin}});
        if (bin < PLATEAU_MID) {
            entry.note = t(QStringLiteral("detail.plateau_early"));
        }
        // The lamp never reaches Bad here; every bin below PLATEAU_MID is Low.
        entry.lamp = bin >= PLATEAU_OK ? Lamp::Ok : bin >= PLATEAU_MID ? Lamp::Mid : Lamp::Low;
    }
    return entry;
}

DetailEntry size_entry(const Metrics& m) {
    // A drizzle factor above 1 puts the native size and its source into the note, while the value
    // always shows the raw dimensions.
    const QString note = m.drizzle_factor > 1.0 ? t(QStringLiteral("detail.size_scaled"),
                                                    {{QStringLiteral("width"), m.native_width},
                                                     {QStringLiteral("height"), m.native_height},
                                                     {QStringLiteral("source"), m.drizzle_source}})
                                                : t(QStringLiteral("table.native"));
    return {t(QStringLiteral("detail.size")), QStringLiteral("%1 × %2 px").arg(m.raw_width).arg(m.raw_height),
            note, std::nullopt, t(QStringLiteral("detail.size_tip"))};
}

// The file name without its last extension, as markup.
QString shown_name(const Metrics& m) {
    return escape_markup(QFileInfo(m.name).completeBaseName());
}

} // namespace

QString subtitle_for(const Metrics& m) {
    QStringList parts;
    if (m.drizzle_factor > 1.0) {
        // Shortest general notation: 2.0 reads 2, 1.5 reads 1,5 in German.
        parts << t(QStringLiteral("table.drizzle_back"),
                   {{QStringLiteral("factor"), num_general(m.drizzle_factor)}});
    }
    parts << QStringLiteral("%1 bit · %2")
                 .arg(m.bit_depth)
                 .arg(m.channels >= 3 ? QStringLiteral("RGB") : t(QStringLiteral("table.mono")));
    return parts.join(QStringLiteral(" · "));
}

// Local sharpness, contrast, plateau and size are always present; resolution, background and shift
// are added only when their values are nonzero or large enough, so the list holds four to seven
// entries in this fixed order.
std::vector<DetailEntry> extras_for(const Metrics& m) {
    std::vector<DetailEntry> entries;
    if (given(m.effective_arcsec)) {
        entries.push_back(resolution_entry(m));
    }
    entries.push_back({t(QStringLiteral("detail.local")), num(m.local_sharpness, 4),
                       t(QStringLiteral("detail.local_note")), std::nullopt,
                       t(QStringLiteral("detail.local_tip"))});
    entries.push_back({t(QStringLiteral("detail.contrast")), num(m.contrast, 4),
                       t(QStringLiteral("detail.contrast_note"),
                         {{QStringLiteral("range"), round_half_even_int(m.tonal_range * 100.0)}}),
                       m.tonal_range >= TONAL_OK    ? Lamp::Ok
                       : m.tonal_range >= TONAL_MID ? Lamp::Mid
                                                    : Lamp::Low,
                       t(QStringLiteral("detail.contrast_tip"))});
    entries.push_back(plateau_entry(m));
    entries.push_back(size_entry(m));
    if (m.background_noise > BACKGROUND_MIN) {
        entries.push_back({t(QStringLiteral("detail.background")), num(m.background_noise, 4),
                           t(QStringLiteral("detail.background_note")), std::nullopt,
                           t(QStringLiteral("detail.background_tip"))});
    }
    const auto [dx, dy] = m.align_shift;
    // A shift of (0, 0) means the window was not moved, and then no entry is shown.
    if (dx != 0 || dy != 0) {
        entries.push_back(
            {t(QStringLiteral("detail.shift")),
             signed_pixels(dx) + QStringLiteral(" / ") + signed_pixels(dy) + QStringLiteral(" px"),
             t(QStringLiteral("detail.shift_note")), std::nullopt, t(QStringLiteral("detail.shift_tip"))});
    }
    return entries;
}

double detail_reference(const std::vector<Metrics>& metrics) {
    if (metrics.empty()) {
        return 0.0;
    }
    return std::max_element(
               metrics.begin(), metrics.end(),
               [](const Metrics& a, const Metrics& b) { return a.detail_energy < b.detail_energy; })
        ->detail_energy;
}

double relative_detail(const Metrics& metrics, double reference) {
    // The comparison is false for a zero, negative or NaN reference, so each of these gives 0.0.
    return reference > 0.0 ? metrics.detail_energy / reference : 0.0;
}

std::optional<BestValues> best_values(const std::vector<Metrics>& metrics) {
    if (metrics.empty()) {
        return std::nullopt;
    }
    BestValues best;
    // MTF50 is seeded from the first record so that a run of values at or below zero still yields
    // its largest. The other two bests start empty so that records without a value do not count.
    best.mtf50 = metrics.front().mtf50;
    std::optional<double> sharpness_db;
    std::optional<double> noise;
    for (const Metrics& m : metrics) {
        best.mtf50 = std::max(best.mtf50, m.mtf50);
        if (m.sharpness_db) {
            // The first dB value present seeds the maximum through value_or, so negative values
            // are kept rather than being compared against 0.
            sharpness_db = std::max(sharpness_db.value_or(*m.sharpness_db), *m.sharpness_db);
        }
        // Noise floors of zero or below are skipped; a run with none of them reports 0 as its best
        // noise.
        if (m.noise_floor > 0.0) {
            noise = std::min(noise.value_or(m.noise_floor), m.noise_floor);
        }
    }
    best.sharpness_db = sharpness_db.value_or(0.0);
    best.noise = noise.value_or(0.0);
    return best;
}

QString absolute_note(const Metrics& m, bool standalone) {
    // Relative sharpness is checked first: a planet record gets no absolute sentence even when
    // optics values remain.
    if (m.sharpness_is_relative) {
        return standalone ? t(QStringLiteral("winner.relative_only")) : QString();
    }
    // The reached share needs only to be present, so 0 % is graded low; the effective resolution
    // must be nonzero.
    if (m.optimum_percent && given(m.effective_arcsec)) {
        const double percent = *m.optimum_percent;
        const QString grade = t(percent >= GRADE_HIGH  ? QStringLiteral("winner.grade_high")
                                : percent >= GRADE_MID ? QStringLiteral("winner.grade_mid")
                                                       : QStringLiteral("winner.grade_low"));
        return t(QStringLiteral("winner.absolute"),
                 {{QStringLiteral("arcsec"), num(m.effective_arcsec, 2)},
                  {QStringLiteral("percent"), round_half_even_int(percent)},
                  {QStringLiteral("grade"), grade}});
    }
    return standalone ? t(QStringLiteral("winner.optics_missing")) : QString();
}

QString chart_conclusion(const std::vector<Metrics>& metrics) {
    if (metrics.size() < 2) {
        return {};
    }
    // Relative sharpness is in decibels of power: back to a power ratio, comparable like MTF50.
    const bool relative = std::all_of(metrics.begin(), metrics.end(), [](const Metrics& m) {
        return m.sharpness_is_relative && m.sharpness_db.has_value();
    });
    const auto value_of = [relative](const Metrics& m) {
        return relative ? std::pow(10.0, *m.sharpness_db / 10.0) : m.mtf50;
    };
    // Pointers let the records be sorted without moving them. The stable sort keeps input order
    // among equal values, so the earlier record is named on a tie.
    std::vector<const Metrics*> order;
    for (const Metrics& m : metrics) {
        order.push_back(&m);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&value_of](const Metrics* a, const Metrics* b) { return value_of(*a) > value_of(*b); });
    const double best = value_of(*order.front());
    // Written as a negation so that a NaN best, as well as zero or a negative one, gives an empty
    // conclusion.
    if (!(best > 0.0)) {
        return {};
    }
    const double spread = 1.0 - value_of(*order.back()) / best;
    if (spread < SPREAD_SAME) {
        // Once the curves coincide, the records are sorted by noise floor with the quietest first.
        // With floors of 0.010 and 0.014, 0.014 exceeds 1.3 × 0.010 = 0.013, so the quietest image
        // is named.
        std::stable_sort(order.begin(), order.end(),
                         [](const Metrics* a, const Metrics* b) { return a->noise_floor < b->noise_floor; });
        if (order.back()->noise_floor > NOISE_APART * order.front()->noise_floor) {
            return t(QStringLiteral("chart.same_noise"),
                     {{QStringLiteral("name"), shown_name(*order.front())}});
        }
        return t(QStringLiteral("chart.same"));
    }
    return t(spread < SPREAD_SLIGHT ? QStringLiteral("chart.slight") : QStringLiteral("chart.clear"),
             {{QStringLiteral("name"), shown_name(*order.front())},
              {QStringLiteral("percent"), round_half_even_int(spread * 100.0)}});
}

RunView present(RunOutcome outcome, const RunSettings& measured) {
    RunView run;
    run.target = measured.target;
    run.optics = measured.optics;
    run.images = std::move(outcome.images);
    run.metrics = std::move(outcome.result.metrics);
    run.winner_reason = std::move(outcome.result.ranking.winner_reason);
    run.shared_rect = outcome.result.shared_rect;
    run.warnings = std::move(outcome.warnings);
    run.quality_note = std::move(outcome.quality_note);
    run.notes = std::move(outcome.notes);
    // These values are read from run.metrics after the move; outcome.result.metrics is no longer
    // used. An empty run gets default bests.
    run.detail_reference = detail_reference(run.metrics);
    run.bests = best_values(run.metrics).value_or(BestValues{});
    run.relative = std::any_of(run.metrics.begin(), run.metrics.end(),
                               [](const Metrics& m) { return m.sharpness_is_relative; });
    run.conclusion = chart_conclusion(run.metrics);
    return run;
}

RunView retold(RunView run) {
    if (run.metrics.empty()) {
        return run;
    }
    // The evaluation reads the measured values only: told again, it gives the same points and
    // ranks, and its texts in the language now.
    run.winner_reason = score_all(run.metrics).winner_reason;
    run.quality_note = assess_all(run.metrics);
    run.warnings = run_warnings(run.quality_note, run.images, run.notes, run.shared_rect);
    run.conclusion = chart_conclusion(run.metrics);
    return run;
}

RunView with_optics(RunView run, const Optics& optics) {
    for (Metrics& record : run.metrics) {
        apply_optics(record, optics);
    }
    run.optics = optics;
    // The new note takes the place of the old one; the run's own warnings keep their order.
    const QString note = assess_all(run.metrics);
    // The old note is found by its text. An empty old note gives -1, so an empty string is never
    // searched for among the warnings.
    const qsizetype old = run.quality_note.isEmpty() ? -1 : run.warnings.indexOf(run.quality_note);
    if (old >= 0 && note.isEmpty()) {
        run.warnings.removeAt(old);
    } else if (old >= 0) {
        run.warnings[old] = note;
    } else if (!note.isEmpty() && !run.warnings.contains(note)) {
        // A note that is new to the run goes in front. For example, a note that vanishes is
        // removed, and a changed note replaces the old one at its own index.
        run.warnings.prepend(note);
    }
    run.quality_note = note;
    return run;
}

QString as3_text(std::optional<double> quality, int digits) {
    // A log holds a few digits; a number of hundreds of them would fill a line.
    constexpr int SHOWN_DIGITS = 6;
    const QString fixed = num(quality, digits);
    // With digits 2, the value 1234567.5 prints as "1234567.50", which holds nine digits; that
    // exceeds six, so it shows as "1.23457e+06" instead. An absent value returns whatever num
    // gives for it.
    if (!quality ||
        std::count_if(fixed.begin(), fixed.end(), [](QChar c) { return c.isDigit(); }) <= SHOWN_DIGITS) {
        return fixed;
    }
    QString general = QString::number(*quality, 'g', SHOWN_DIGITS);
    // Only the decimal point changes for German; an exponent form keeps its letter and sign.
    return language() == QLatin1String("de") ? general.replace(u'.', u',') : general;
}

} // namespace keenstack
