// SPDX-License-Identifier: MIT
#include "analysis/budget.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace keenstack {
namespace {

using namespace std::chrono_literals;

// A later run counts the memory only once a cancelled earlier run has ended and freed what it held;
// an earlier run that goes on is not waited for, and a later run that is cancelled stops waiting.
TEST(RunPresence, ALaterRunWaitsForACancelledEarlierOneUntilItEnds) {
    const struct {
        const char* name;
        bool earlier_cancelled;
        bool later_cancelled;
        bool earlier_ends;
        bool waits;
        bool result;
    } cases[] = {
        {"earlier run going on", false, false, false, false, true},
        {"earlier run cancelled", true, false, true, true, true},
        {"later run cancelled while it waits", true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> earlier_cancel{c.earlier_cancelled};
        std::optional<RunPresence> earlier(std::in_place, &earlier_cancel);
        std::atomic<bool> later_cancel{false};
        std::future<bool> waited = std::async(std::launch::async, [&later_cancel] {
            const RunPresence later(&later_cancel);
            return later.wait_for_cancelled_runs();
        });
        EXPECT_EQ(waited.wait_for(200ms) == std::future_status::timeout, c.waits);
        if (c.earlier_ends) {
            earlier.reset();
        }
        later_cancel = c.later_cancelled;
        ASSERT_EQ(waited.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(waited.get(), c.result);
    }
}

} // namespace
} // namespace keenstack
