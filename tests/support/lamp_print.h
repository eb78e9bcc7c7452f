// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "analysis/core/lamp.h"

namespace keenstack {

// Lets GoogleTest name a lamp that differs by its key instead of its number.
inline void PrintTo(Lamp lamp, std::ostream* out) {
    *out << lamp_key(lamp).toStdString();
}

} // namespace keenstack
