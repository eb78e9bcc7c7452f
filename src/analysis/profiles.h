// SPDX-License-Identifier: MIT
#pragma once

// The three target profiles and the lookup of a target's profile.

#include <array>

#include <QString>

#include "analysis/core/profile.h"

namespace keenstack {

extern const std::array<Profile, 3> PROFILES; ///< in the order of TARGETS

/// The target of a new window and of a store without one.
inline constexpr Target DEFAULT_TARGET = Target::Sun;

const Profile& get_profile(Target target);

} // namespace keenstack
