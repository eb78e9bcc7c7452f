// SPDX-License-Identifier: MIT
#include "export/json.h"

#include <cmath>

#include <QJsonArray>

#include "analysis/core/lamp.h"
#include "base/paths.h"

namespace keenstack {

namespace {

// JSON has no NaN or infinity; such a value is as good as absent.
QJsonValue number(double value) {
    // QJsonValue() is a null value, so the key stays in the object with null instead of vanishing;
    // a NaN mtf50, for example, is written as "mtf50": null.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// An unset optional and an optional that holds NaN or infinity both come out as null, so a reader
// of the JSON cannot tell the two apart.
QJsonValue optional_number(const std::optional<double>& value) {
    return value ? number(*value) : QJsonValue();
}

// Each element goes through number(), so the array is as long as the vector and a non-finite entry
// becomes null at its own index; psd and psd_bins therefore keep matching positions.
QJsonArray numbers(const std::vector<double>& values) {
    QJsonArray array;
    for (double v : values) {
        array.append(number(v));
    }
    return array;
}

// Used for a record's own crop window and for the run's shared window, so both appear with the
// same three keys.
QJsonObject rect_to_json(const Rect& rect) {
    return QJsonObject{
        {QStringLiteral("x"), rect.x}, {QStringLiteral("y"), rect.y}, {QStringLiteral("size"), rect.size}};
}

} // namespace

QJsonObject metrics_to_json(const Metrics& m) {
    QJsonObject o;
    o.insert(QStringLiteral("name"), m.name);
    // Paths go through shown_path, as as3_path does further down, rather than being written raw.
    o.insert(QStringLiteral("path"), shown_path(m.path));
    o.insert(QStringLiteral("mtf50"), number(m.mtf50));
    o.insert(QStringLiteral("detail_energy"), number(m.detail_energy));
    o.insert(QStringLiteral("local_sharpness"), number(m.local_sharpness));
    o.insert(QStringLiteral("snr"), number(m.snr));
    o.insert(QStringLiteral("noise_floor"), number(m.noise_floor));
    o.insert(QStringLiteral("contrast"), number(m.contrast));
    o.insert(QStringLiteral("tonal_range"), number(m.tonal_range));
    o.insert(QStringLiteral("background_noise"), number(m.background_noise));
    o.insert(QStringLiteral("noise_plateau_bin"), m.noise_plateau_bin);
    o.insert(QStringLiteral("psd"), numbers(m.psd));
    o.insert(QStringLiteral("psd_bins"), numbers(m.psd_bins));
    // A record without a crop window still carries the key, as "rect": null.
    o.insert(QStringLiteral("rect"), m.rect ? QJsonValue(rect_to_json(*m.rect)) : QJsonValue());
    o.insert(QStringLiteral("window_size"), m.window_size);
    // The pair becomes a two-element array, with first as dx and second as dy.
    o.insert(QStringLiteral("align_shift"), QJsonArray{m.align_shift.first, m.align_shift.second});
    o.insert(QStringLiteral("mtf_curve"), numbers(m.mtf_curve));
    o.insert(QStringLiteral("sharpness_db"), optional_number(m.sharpness_db));
    o.insert(QStringLiteral("sharpness_is_relative"), m.sharpness_is_relative);
    o.insert(QStringLiteral("sampling_arcsec"), optional_number(m.sampling_arcsec));
    o.insert(QStringLiteral("effective_arcsec"), optional_number(m.effective_arcsec));
    o.insert(QStringLiteral("dawes_arcsec"), optional_number(m.dawes_arcsec));
    o.insert(QStringLiteral("optimum_percent"), optional_number(m.optimum_percent));
    o.insert(QStringLiteral("optimum_raw"), optional_number(m.optimum_raw));
    o.insert(QStringLiteral("drizzle_factor"), number(m.drizzle_factor));
    o.insert(QStringLiteral("drizzle_source"), m.drizzle_source);
    o.insert(QStringLiteral("raw_width"), m.raw_width);
    o.insert(QStringLiteral("raw_height"), m.raw_height);
    o.insert(QStringLiteral("native_width"), m.native_width);
    o.insert(QStringLiteral("native_height"), m.native_height);
    o.insert(QStringLiteral("channels"), m.channels);
    o.insert(QStringLiteral("bit_depth"), m.bit_depth);
    o.insert(QStringLiteral("mean_level"), number(m.mean_level));
    o.insert(QStringLiteral("as3_quality"), optional_number(m.as3_quality));
    o.insert(QStringLiteral("as3_path"), shown_path(m.as3_path));
    o.insert(QStringLiteral("as3_manual"), m.as3_manual);
    o.insert(QStringLiteral("score"), number(m.score));
    o.insert(QStringLiteral("rank"), m.rank);
    o.insert(QStringLiteral("score_valid"), m.score_valid);
    // lamp_key turns the lamp enum into its string key; quality_lamp below is written the same
    // way.
    o.insert(QStringLiteral("lamp"), lamp_key(m.lamp));
    o.insert(QStringLiteral("verdict"), m.verdict);
    o.insert(QStringLiteral("verdict_long"), m.verdict_long);
    o.insert(QStringLiteral("is_winner"), m.is_winner);
    o.insert(QStringLiteral("quality_lamp"), lamp_key(m.quality_lamp));
    o.insert(QStringLiteral("quality_label"), m.quality_label);
    o.insert(QStringLiteral("quality_text"), m.quality_text);
    o.insert(QStringLiteral("quality_confident"), m.quality_confident);
    return o;
}

// A run that did not finish yields an object whose only key is "error"; profile, language and
// images are left out.
QJsonObject run_to_json(const RunOutcome& outcome, Target target, const QString& language) {
    if (outcome.status != RunOutcome::Status::Finished) {
        return QJsonObject{{QStringLiteral("error"), outcome.failure}};
    }
    QJsonArray images;
    // Images keep the order of outcome.result.metrics.
    for (const Metrics& m : outcome.result.metrics) {
        images.append(metrics_to_json(m));
    }
    return QJsonObject{
        {QStringLiteral("profile"), target_key(target)},
        {QStringLiteral("language"), language},
        {QStringLiteral("window"), rect_to_json(outcome.result.shared_rect)},
        {QStringLiteral("winner_index"), outcome.result.ranking.winner_index},
        {QStringLiteral("winner_reason"), outcome.result.ranking.winner_reason},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(outcome.warnings)},
        {QStringLiteral("images"), images},
    };
}

} // namespace keenstack
