// SPDX-License-Identifier: MIT
#pragma once

// Every measured value of a run as JSON, for the batch mode's output.

#include <QJsonObject>
#include <QString>

#include "analysis/run.h"

namespace keenstack {

/// Every field of a measured record under its own name, but the pixel crop: absent values as null,
/// `rect` as {x, y, size}, `align_shift` as [dx, dy], spectra and curves as arrays.
QJsonObject metrics_to_json(const Metrics& metrics);

/// A finished run: profile, language, shared window, winner, warnings and one object per record;
/// a failed run: {"error": failure text}.
QJsonObject run_to_json(const RunOutcome& outcome, Target target, const QString& language);

} // namespace keenstack
