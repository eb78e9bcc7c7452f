// SPDX-License-Identifier: MIT
#include "analysis/core/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace keenstack {

namespace {

// What the calling thread and the helpers of one ordered_for share, always under `mutex`.
class Dispatch {
public:
    /// Calling thread, before the first item: the helpers that work the items.
    void set_helpers(int helpers) {
        const std::lock_guard lock(mutex_);
        helpers_ = helpers;
    }

    /// Calling thread: waits until a helper is free. False once an item has failed.
    bool wait_for_helper() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return busy_ < helpers_; });
        return !error_;
    }

    /// Calling thread: hands the next item out.
    void release() {
        {
            const std::lock_guard lock(mutex_);
            ++released_;
            ++busy_;
        }
        handed_out_.notify_one();
    }

    /// Calling thread: no more items; the helpers end once the items handed out are taken.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        handed_out_.notify_all();
    }

    /// Helper: the next item handed out, or −1 once there is none and none will come.
    int take() {
        std::unique_lock lock(mutex_);
        handed_out_.wait(lock, [this] { return taken_ < released_ || closed_; });
        return taken_ < released_ ? taken_++ : -1;
    }

    /// Helper: item i is done, with the exception it threw if any.
    void finish(int item, std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex_);
            --busy_;
            if (error) {
                fail(item, 1, std::move(error));
            }
        }
        freed_.notify_one();
    }

    /// Calling thread: before(item) threw.
    void fail_before(int item, std::exception_ptr error) {
        const std::lock_guard lock(mutex_);
        fail(item, 0, std::move(error));
    }

    /// After the helpers are joined: rethrows the exception of the lowest item, if any.
    void rethrow() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    void fail(int item, int phase, std::exception_ptr error) {
        if (!error_ || std::pair(item, phase) < std::pair(error_item_, error_phase_)) {
            error_ = std::move(error);
            error_item_ = item;
            error_phase_ = phase;
        }
    }

    int helpers_ = 0;
    std::mutex mutex_;
    std::condition_variable handed_out_;
    std::condition_variable freed_;
    int released_ = 0;
    int taken_ = 0;
    int busy_ = 0; ///< handed out and not finished
    bool closed_ = false;
    std::exception_ptr error_;
    int error_item_ = 0;
    int error_phase_ = 0;
};

// Closes the dispatch when the calling thread leaves, also by an exception, before the helpers are
// joined: a helper waiting for work would otherwise wait for ever.
struct CloseOnExit {
    Dispatch& dispatch;
    ~CloseOnExit() { dispatch.close(); }
};

} // namespace

int hardware_threads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void ordered_for(int count, int threads, const std::function<void(int)>& before,
                 const std::function<void(int)>& work) {
    const auto in_order = [&] {
        for (int i = 0; i < count; ++i) {
            before(i);
            work(i);
        }
    };
    const int wanted = std::min(threads, count);
    if (wanted <= 1) {
        in_order();
        return;
    }
    Dispatch dispatch;
    bool helped = false;
    {
        std::vector<std::jthread> pool;
        const CloseOnExit closer{dispatch};
        pool.reserve(static_cast<std::size_t>(wanted));
        // The system may give fewer threads than asked for (a limit of processes, or no address
        // space left for their stacks): the items then go to those it gave.
        try {
            while (pool.size() < static_cast<std::size_t>(wanted)) {
                pool.emplace_back([&dispatch, &work] {
                    for (int item = dispatch.take(); item >= 0; item = dispatch.take()) {
                        std::exception_ptr error;
                        // Not swallowed: handed to the calling thread, which rethrows it.
                        try {
                            work(item);
                        } catch (...) {
                            error = std::current_exception();
                        }
                        dispatch.finish(item, std::move(error));
                    }
                });
            }
        } catch (const std::system_error&) {
        }
        helped = !pool.empty();
        dispatch.set_helpers(static_cast<int>(pool.size()));
        for (int i = 0; helped && i < count && dispatch.wait_for_helper(); ++i) {
            try {
                before(i);
            } catch (...) {
                dispatch.fail_before(i, std::current_exception());
                break;
            }
            dispatch.release();
        }
    }
    if (!helped) {
        in_order();
        return;
    }
    dispatch.rethrow();
}

void parallel_for(int count, int threads, const std::function<void(int)>& work) {
    ordered_for(
        count, threads, [](int) {}, work);
}

void parallel_bands(int count, int threads, int min_band, const std::function<void(int, int)>& work) {
    const long long items = std::max(0, count);
    const int bands =
        static_cast<int>(std::clamp<long long>(items / std::max(1, min_band), 1, std::max(1, threads)));
    parallel_for(bands, bands, [&](int band) {
        work(static_cast<int>(items * band / bands), static_cast<int>(items * (band + 1) / bands));
    });
}

} // namespace keenstack
