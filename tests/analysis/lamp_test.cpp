// SPDX-License-Identifier: MIT
#include "analysis/core/lamp.h"

#include <gtest/gtest.h>

#include "qstring_print.h"

namespace keenstack {
namespace {

TEST(LampKey, NamesEachLampAsFilesAndPaletteKnowIt) {
    // Each Lamp value with the key string lamp_key must return; None has a key as well.
    const std::pair<Lamp, const char*> cases[] = {
        {Lamp::Ok, "ok"}, {Lamp::Mid, "mid"}, {Lamp::Low, "low"}, {Lamp::Bad, "bad"}, {Lamp::None, "none"},
    };
    for (const auto& [lamp, key] : cases) {
        EXPECT_EQ(lamp_key(lamp), key);
    }
}

} // namespace
} // namespace keenstack
