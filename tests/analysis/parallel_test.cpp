// SPDX-License-Identifier: MIT
#include "analysis/core/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QString>

#include "child_process.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

// A distinct exception type, so the catch below takes only what the test's own callbacks threw;
// any other exception escapes the catch and fails the test.
struct Failure : std::runtime_error {
    explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

// Gives other helpers time to run ahead, so that an order kept only by luck would show.
void linger(int item) {
    // The pause is (item * 7) % 5 milliseconds, so 0 to 4 ms: item 1 waits 2 ms, item 2 waits 4 ms
    // and item 5 none, which lets later items finish before earlier ones.
    std::this_thread::sleep_for(std::chrono::milliseconds((item * 7) % 5));
}

// The first callback announces item i and the second does its work; the test checks three things
// for several thread counts: announcements come in order 0..19 on the calling thread, each work
// call happens exactly once, and no more work calls overlap than the thread count.
TEST(OrderedFor, AnnouncesInOrderOnTheCallingThreadAndRunsEachItemOnceWithinTheThreadCount) {
    for (const int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        // Taken before the call, so both callbacks can compare against the thread that called
        // ordered_for.
        const std::thread::id caller = std::this_thread::get_id();
        // Filled without a lock, because every announcement is expected on the calling thread; the
        // check inside the announce callback guards that.
        std::vector<int> announced;
        // std::atomic can be neither copied nor moved, so the vector gets its final size here and
        // is never resized; each counter starts at 0.
        std::vector<std::atomic<int>> runs(20);
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        // Both flags start true and are only ever and-ed with later checks, so a single false
        // result sticks until the end.
        std::atomic<bool> announced_first{true};
        std::atomic<bool> off_caller{true};
        ordered_for(
            20, threads,
            [&](int i) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                announced.push_back(i);
            },
            [&](int i) {
                // Items run while others are announced: the announcement must come first.
                announced_first = announced_first && runs[static_cast<std::size_t>(i)] == 0;
                // The two sides must agree: with one thread every item runs on the calling thread,
                // and with more threads no item may run there.
                off_caller = off_caller && (threads == 1) == (std::this_thread::get_id() == caller);
                const int now = ++running;
                // Peak tracking: on failure compare_exchange_weak reloads seen, so the loop ends
                // once this thread stored its count or another thread already stored an equal or
                // larger one.
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                // The pause sits between the increment and decrement of running, so items that
                // overlap in time are actually counted as concurrent.
                linger(i);
                ++runs[static_cast<std::size_t>(i)];
                --running;
            });
        std::vector<int> expected(20);
        for (int i = 0; i < 20; ++i) {
            expected[static_cast<std::size_t>(i)] = i;
        }
        EXPECT_EQ(announced, expected);
        for (const std::atomic<int>& count : runs) {
            EXPECT_EQ(count, 1);
        }
        // With one thread this allows a peak of exactly 1, so any overlap at all fails the test.
        EXPECT_LE(most, threads);
        EXPECT_TRUE(announced_first);
        // One thread works on the calling thread, more on helpers only.
        EXPECT_TRUE(off_caller);
    }
}

// Either callback may throw; ordered_for must rethrow the exception a sequential loop would meet
// first, and it may do so only after every item already handed out has finished its work.
TEST(OrderedFor, RethrowsWhatAPlainLoopWouldHaveThrownAfterAllItemsHandedOutAreDone) {
    const struct {
        const char* name;
        int failing_work_1; ///< −1 for none
        int failing_work_2;
        int failing_before; ///< −1 for none
        const char* thrown;
    } cases[] = {
        {"two failing items: the lower one", 5, 3, -1, "work 3"},
        {"a failing item before a refused one", 3, -1, 4, "work 3"},
        {"a refused item before a failing one", 6, -1, 4, "before 4"},
        {"an item refused before it is handed out", -1, -1, 0, "before 0"},
    };
    // Row by row: items 3 and 5 fail and a loop reaches 3 first; work 3 fails before item 4's
    // announcement throws; item 4's announcement throws before work 6 would run; item 0's
    // announcement throws, so no item is ever handed out.
    for (const auto& c : cases) {
        for (const int threads : {1, 2, 7}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            std::atomic<int> running{0};
            std::atomic<int> started{0};
            std::mutex mutex;
            // Holds only items whose announcement returned normally; an announcement that throws
            // is never recorded.
            std::vector<int> handed_out;
            try {
                ordered_for(
                    10, threads,
                    [&](int i) {
                        if (i == c.failing_before) {
                            throw Failure("before " + std::to_string(i));
                        }
                        const std::lock_guard lock(mutex);
                        handed_out.push_back(i);
                    },
                    [&](int i) {
                        // running goes back down before the throw, so a failing item still leaves
                        // running at zero, while started counts each entry into the work callback.
                        ++running;
                        ++started;
                        linger(i);
                        --running;
                        if (i == c.failing_work_1 || i == c.failing_work_2) {
                            throw Failure("work " + std::to_string(i));
                        }
                    });
                // Reached only if ordered_for returns normally, and every case expects a throw.
                ADD_FAILURE() << "nothing thrown";
            } catch (const Failure& failure) {
                EXPECT_EQ(std::string(failure.what()), c.thrown);
            }
            // Every item handed out ran to its end before the exception reached the caller.
            EXPECT_EQ(running, 0);
            // Every item whose announcement succeeded was worked on, and no other item was,
            // including items handed out after a failure.
            EXPECT_EQ(started, static_cast<int>(handed_out.size()));
            // Nothing is handed out after the first failure that the calling thread saw.
            const int first_failure = std::min(c.failing_work_1 < 0 ? 10 : c.failing_work_1,
                                               c.failing_before < 0 ? 10 : c.failing_before);
            // Up to one extra item per thread may already be in flight when the first failure
            // happens.
            EXPECT_LE(static_cast<int>(handed_out.size()), first_failure + threads);
        }
    }
}

// Under a tight limit of the address space the system refuses most helper stacks; the items are
// then done by the helpers it gave, or on the calling thread.
TEST(OrderedFor, DoesEveryItemWithTheHelpersTheSystemGives) {
    if (test::SANITIZED) {
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    }
    // No room for a single helper stack, then room for a few.
    for (const std::uint64_t headroom : {std::uint64_t{1} << 20, std::uint64_t{24} << 20}) {
        SCOPED_TRACE(headroom);
        // The lambda's findings return only as this text, so the whole check is one string
        // comparison.
        const QString said = test::in_child_with_headroom(headroom, [] {
            std::mutex mutex;
            std::vector<std::thread::id> workers;
            std::vector<int> announced;
            std::vector<int> runs(40, 0);
            // Asks for as many threads as items, more than the system grants under the limit;
            // announced needs no lock because announcements stay on the calling thread.
            ordered_for(
                40, 40, [&](int i) { announced.push_back(i); },
                [&](int i) {
                    // One lock guards both runs and workers, since work calls may come from
                    // several threads at once.
                    const std::lock_guard lock(mutex);
                    ++runs[static_cast<std::size_t>(i)];
                    if (std::find(workers.begin(), workers.end(), std::this_thread::get_id()) ==
                        workers.end()) {
                        workers.push_back(std::this_thread::get_id());
                    }
                });
            const bool each_once = std::all_of(runs.begin(), runs.end(), [](int n) { return n == 1; });
            // The two flags print as 1 for true, which is what the expected text holds.
            return QStringLiteral("%1 announced, each once: %2, fewer threads than asked: %3")
                .arg(announced.size())
                .arg(each_once)
                .arg(workers.size() < 40);
        });
        EXPECT_EQ(said, "40 announced, each once: 1, fewer threads than asked: 1");
    }
}

// The thread counts run up to 64, far more than the 5 items; zero items must call the function not
// once.
TEST(ParallelFor, CoversEveryIndexOnceForAnyThreadCount) {
    for (const int threads : {1, 2, 7, 64}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(5);
        // Atomic increments, since the calls may run at the same time on several threads.
        parallel_for(5, threads, [&](int i) { ++runs[static_cast<std::size_t>(i)]; });
        for (const std::atomic<int>& count : runs) {
            EXPECT_EQ(count, 1);
        }
    }
    int calls = 0;
    parallel_for(0, 4, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_GE(hardware_threads(), 1);
}

// Each row gives the half-open bands expected: 100 items on 2 threads split 50/50; on 7 threads a
// minimum of 32 leaves room for only 3 bands, and the extra item goes to the last one (33, 33,
// 34); 31 items stay in one band; 0 items still yield one empty band.
TEST(ParallelBands, CoverTheItemsInConsecutiveBandsNoShorterThanAsked) {
    struct Case {
        int count;
        int threads;
        int min_band;
        std::vector<std::pair<int, int>> bands;
    };
    const std::vector<Case> cases{
        {100, 1, 32, {{0, 100}}},
        {100, 2, 32, {{0, 50}, {50, 100}}},
        {100, 7, 32, {{0, 33}, {33, 66}, {66, 100}}},
        {31, 7, 32, {{0, 31}}},
        {9, 64, 1, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}},
        {0, 2, 32, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.threads) + " threads");
        std::mutex mutex;
        std::vector<std::pair<int, int>> bands;
        parallel_bands(c.count, c.threads, c.min_band, [&](int begin, int end) {
            const std::lock_guard lock(mutex);
            bands.emplace_back(begin, end);
        });
        // Sorted because the bands may be reported from several threads in any order.
        std::sort(bands.begin(), bands.end());
        EXPECT_EQ(bands, c.bands);
    }
}

} // namespace
} // namespace keenstack
