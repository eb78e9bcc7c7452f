// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include <QString>

#include "analysis/core/profile.h"

namespace keenstack {

extern const std::array<Profile, 3> PROFILES;      ///< sun, moon, planet
extern const std::array<QString, 3> PROFILE_ORDER; ///< the order the user is offered them
extern const QString DEFAULT_PROFILE;              ///< "sun"

/// The profile of `key`; any other key gives the Sun profile.
const Profile& get_profile(const QString& key);

} // namespace keenstack
