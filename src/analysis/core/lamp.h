// SPDX-License-Identifier: MIT
#pragma once

// The rating lamps that score, quality and sampling share.

#include <QString>

namespace keenstack {

/// A rating light, from the best to the worst. The score, quality and sampling lamps share it;
/// None is the score lamp of an image that was not ranked (a run of one).
enum class Lamp { Ok, Mid, Low, Bad, None };

/// The lamp's key where it becomes text (JSON, CSV, report, palette): "ok", "mid", "low", "bad"
/// or "none".
QString lamp_key(Lamp lamp);

} // namespace keenstack
