// SPDX-License-Identifier: MIT
#include "ui/blinker.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cstdint>
#include <vector>

namespace keenstack::ui {
namespace {

// A clock the test moves by hand; the blinker reads it at every tick, so nothing sleeps.
class FakeClockTest : public ::testing::Test {
protected:
    /// Moves the clock on to `to` ms in ticks of 10 ms and returns the times at which B came or went.
    std::vector<std::int64_t> run_until(std::int64_t to) {
        std::vector<std::int64_t> changes;
        const QMetaObject::Connection watch =
            QObject::connect(&blinker, &Blinker::shown_changed, [&](bool) { changes.push_back(now); });
        while (now < to) {
            now += 10;
            blinker.tick();
        }
        QObject::disconnect(watch);
        return changes;
    }

    std::int64_t now = 1000;
    Blinker blinker{[this] { return now; }};
};

TEST_F(FakeClockTest, TheSwitchBlinksTwiceASecondUntilTurnedOff) {
    blinker.set_running(true);
    const std::vector<std::int64_t> changes = run_until(4000);
    // Six changes in three seconds, every 500 ms after the start.
    EXPECT_EQ(changes, (std::vector<std::int64_t>{1500, 2000, 2500, 3000, 3500, 4000}));
    EXPECT_FALSE(blinker.showing_second()); // an even count of changes
    run_until(4500);
    EXPECT_TRUE(blinker.showing_second());
    blinker.set_running(false);
    EXPECT_TRUE(run_until(6000).empty()); // it stays where it was
    EXPECT_TRUE(blinker.showing_second());
}

TEST_F(FakeClockTest, ATapTogglesAndHoldingBlinksUntilReleased) {
    QSignalSpy spy(&blinker, &Blinker::shown_changed);
    blinker.press();
    EXPECT_TRUE(blinker.showing_second());
    blinker.release();
    EXPECT_TRUE(run_until(2000).empty());
    blinker.press(); // back to A …
    blinker.press(); // … an auto-repeat changes nothing
    EXPECT_FALSE(blinker.showing_second());
    // Held since 2000: blinking starts at 2350 and changes every 500 ms from there.
    EXPECT_EQ(run_until(3400), (std::vector<std::int64_t>{2850, 3350}));
    blinker.release();
    EXPECT_TRUE(blinker.showing_second()); // the version shown before the press
    EXPECT_TRUE(run_until(5000).empty());
    blinker.reset();
    EXPECT_FALSE(blinker.showing_second());
}

} // namespace
} // namespace keenstack::ui
