// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// The memory of a run: what its files may take while several load at once, and what an earlier
// run of the process still holds.
namespace keenstack {

/// The run's memory limit while several files load at once. Files are handed out in path order,
/// and each reserves the bytes of its planes before it decodes anything; its budget is what the
/// files before it leave, counting those still loading at their reservation. A file that finds
/// memory tight waits until those have settled, so that it meets the budget of a run that loads
/// one file after another.
class MemoryLedger {
public:
    MemoryLedger(std::uint64_t limit, std::size_t files) : limit_(limit), charges_(files, 0) {}

    /// The budget of file i, which reserves `planes` bytes until it settles.
    std::uint64_t reserve(std::size_t i, std::uint64_t planes);

    /// File i holds `held` bytes from now on: its image, or nothing when it could not be loaded.
    void settle(std::size_t i, std::uint64_t held);

    /// What the files leave of the limit.
    std::uint64_t left();

private:
    std::uint64_t unlocked_left() const;

    const std::uint64_t limit_;
    std::mutex mutex_;
    std::condition_variable settled_;
    std::vector<std::uint64_t> charges_; ///< per file: reserved while it loads, then held
    int loading_ = 0;
};

/// Settles a file when its loading ends, whichever way: a file left reserved would stall the ones
/// after it.
struct Settlement {
    MemoryLedger& ledger;
    std::size_t file;
    std::uint64_t held = 0;
    ~Settlement() { ledger.settle(file, held); }
};

/// Marks a run of the process as going on for as long as it lives. A run that has been cancelled
/// still holds its images until it notices; a later run waits for it before it counts what is
/// available, so that the two do not share the memory of one.
class RunPresence {
public:
    explicit RunPresence(const std::atomic<bool>* cancel);
    ~RunPresence();
    RunPresence(const RunPresence&) = delete;
    RunPresence& operator=(const RunPresence&) = delete;

    /// Waits until no other cancelled run of the process is going on. False when this run's own
    /// cancel flag rose meanwhile.
    bool wait_for_cancelled_runs() const;

private:
    const std::atomic<bool>* cancel_;
};

} // namespace keenstack
