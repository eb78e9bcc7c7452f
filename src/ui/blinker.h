// SPDX-License-Identifier: MIT
#pragma once

// When a blink comparison shows B instead of A: a tap of the key toggles, holding it or the
// switch blinks at a fixed rate, all timed by a clock that tests replace.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace keenstack::ui {

class Blinker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Blinker)

public:
    /// Milliseconds on some steady clock.
    using Clock = std::function<std::int64_t()>;
    /// Each version stays this long while blinking: about two changes a second.
    static constexpr int PHASE_MS = 500;
    /// A key held this long starts blinking.
    static constexpr int HOLD_MS = 350;
    /// How often the timer looks at the clock while something is timed.
    static constexpr int TICK_MS = 25;

    /// `clock` absent: the steady clock of the system.
    explicit Blinker(Clock clock = {}, QObject* parent = nullptr);

    /// The key went down: the other version at once, and blinking once it is held for HOLD_MS.
    /// A press while the key is down (auto-repeat) changes nothing.
    void press();
    /// The key came up: a blink begun by holding it ends on the version shown before the press.
    void release();
    /// The switch: blinking from now until it is turned off, which keeps the version shown then.
    void set_running(bool running);
    bool running() const { return running_; }
    bool showing_second() const { return shown_; }
    /// Back to A with nothing held or running.
    void reset();
    /// Follows the clock; the timer calls it, tests call it after moving their clock.
    void tick();

signals:
    void shown_changed(bool second);

private:
    bool blinking() const { return running_ || held_blink_; }
    void show(bool second);
    void follow_timer();

    Clock clock_;
    QTimer timer_;
    bool shown_ = false;
    bool resting_ = false; ///< what is shown while nothing blinks
    bool running_ = false;
    bool held_ = false;
    bool held_blink_ = false;
    std::int64_t pressed_at_ = 0;
    std::int64_t started_at_ = 0;
    bool started_on_ = false; ///< the version shown when the blinking began
};

} // namespace keenstack::ui
