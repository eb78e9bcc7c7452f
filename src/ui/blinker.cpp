// SPDX-License-Identifier: MIT
#include "ui/blinker.h"

#include <chrono>

namespace keenstack::ui {

namespace {

std::int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Blinker::Blinker(Clock clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : steady_ms) {
    timer_.setInterval(TICK_MS);
    connect(&timer_, &QTimer::timeout, this, &Blinker::tick);
}

void Blinker::press() {
    if (held_) {
        return;
    }
    held_ = true;
    pressed_at_ = clock_();
    // While the switch runs, a press only records its time; tick starts no held blink then,
    // because running already blinks.
    if (!running_) {
        resting_ = !resting_;
        show(resting_);
    }
    follow_timer();
}

void Blinker::release() {
    if (!held_) {
        return;
    }
    held_ = false;
    if (held_blink_) {
        held_blink_ = false;
        // press toggled resting_, so toggling again restores the version shown before the press.
        resting_ = !resting_;
        if (!running_) {
            show(resting_);
        }
    }
    follow_timer();
}

void Blinker::set_running(bool running) {
    if (running == running_) {
        return;
    }
    running_ = running;
    if (running) {
        started_at_ = clock_();
        started_on_ = shown_;
    } else {
        resting_ = shown_;
        held_blink_ = false;
    }
    follow_timer();
}

void Blinker::reset() {
    held_ = false;
    held_blink_ = false;
    running_ = false;
    resting_ = false;
    show(false);
    follow_timer();
}

void Blinker::tick() {
    const std::int64_t now = clock_();
    if (held_ && !held_blink_ && !running_ && now - pressed_at_ >= HOLD_MS) {
        held_blink_ = true;
        // The phase counts from when the hold reached 350 ms, not from this tick, which can come
        // up to 25 ms later.
        started_at_ = pressed_at_ + HOLD_MS;
        started_on_ = shown_;
    }
    if (blinking()) {
        // The version alternates every 500 ms, and phase 0 keeps started_on_. Example: started on
        // B, 600 ms later is phase 1, so A shows.
        const bool odd = ((now - started_at_) / PHASE_MS) % 2 == 1;
        show(started_on_ != odd);
    }
}

void Blinker::show(bool second) {
    // The signal is emitted only on a change, so repeated ticks within one phase send nothing.
    if (second != shown_) {
        shown_ = second;
        emit shown_changed(second);
    }
}

void Blinker::follow_timer() {
    if (held_ || running_) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

} // namespace keenstack::ui
