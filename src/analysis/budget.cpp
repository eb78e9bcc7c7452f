// SPDX-License-Identifier: MIT
#include "analysis/budget.h"

#include <algorithm>
#include <chrono>

namespace keenstack {

namespace {

// The runs of the process that can be cancelled, by their cancel flag.
struct Runs {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<const std::atomic<bool>*> going;
};

// Never destroyed: a run may still be going while the program ends.
Runs& runs() {
    static Runs& all = *new Runs;
    return all;
}

bool raised(const std::atomic<bool>* flag) {
    return flag != nullptr && flag->load(std::memory_order_relaxed);
}

// A run's own cancel flag is not signalled: it is looked at this often while the run waits.
constexpr auto CANCEL_POLL = std::chrono::milliseconds(20);

} // namespace

std::uint64_t MemoryLedger::reserve(std::size_t i, std::uint64_t planes) {
    std::unique_lock lock(mutex_);
    // Room for twice the planes leaves the decoding buffers of any sound file their share.
    settled_.wait(lock, [&] { return loading_ == 0 || unlocked_left() / 2 >= planes; });
    const std::uint64_t budget = unlocked_left();
    charges_[i] = planes;
    ++loading_;
    return budget;
}

void MemoryLedger::settle(std::size_t i, std::uint64_t held) {
    {
        const std::lock_guard lock(mutex_);
        charges_[i] = held;
        --loading_;
    }
    settled_.notify_all();
}

std::uint64_t MemoryLedger::left() {
    const std::lock_guard lock(mutex_);
    return unlocked_left();
}

std::uint64_t MemoryLedger::unlocked_left() const {
    std::uint64_t charged = 0;
    for (const std::uint64_t charge : charges_) {
        charged += charge;
    }
    return limit_ > charged ? limit_ - charged : 0;
}

RunPresence::RunPresence(const std::atomic<bool>* cancel) : cancel_(cancel) {
    if (cancel_ != nullptr) {
        const std::lock_guard lock(runs().mutex);
        runs().going.push_back(cancel_);
    }
}

RunPresence::~RunPresence() {
    if (cancel_ == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(runs().mutex);
        std::vector<const std::atomic<bool>*>& going = runs().going;
        going.erase(std::find(going.begin(), going.end(), cancel_));
    }
    runs().ended.notify_all();
}

bool RunPresence::wait_for_cancelled_runs() const {
    std::unique_lock lock(runs().mutex);
    const auto others_cancelled = [this] {
        const std::vector<const std::atomic<bool>*>& going = runs().going;
        return std::any_of(going.begin(), going.end(),
                           [this](const std::atomic<bool>* flag) { return flag != cancel_ && raised(flag); });
    };
    while (others_cancelled()) {
        if (raised(cancel_)) {
            return false;
        }
        runs().ended.wait_for(lock, CANCEL_POLL);
    }
    return !raised(cancel_);
}

} // namespace keenstack
