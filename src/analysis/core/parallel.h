// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// The engine's one way of spreading work over threads: a few helpers made per call and joined
// before it returns, so that no thread outlives the work it was made for.
namespace keenstack {

/// Fewer rows (or columns) than this per band cost more in starting its thread than they save.
inline constexpr int BAND_MIN_ROWS = 32;

/// The machine's hardware threads, at least 1.
int hardware_threads();

/// Runs work(i) for i = 0 … count − 1 on up to `threads` helper threads. The items are handed out
/// in index order, each as soon as a helper is free; before(i) runs on the calling thread just
/// before item i is handed out, so that it can announce or refuse the item. Returns once every item
/// handed out has finished. An exception stops the handing out; once all helpers are joined the one
/// of the lowest item is rethrown (before(i) counting ahead of work(i)), so that the caller sees
/// what a plain loop over the items would have thrown. One thread: that plain loop, on the calling
/// thread. Helpers the system refuses to start are done without; with none, the plain loop runs.
void ordered_for(int count, int threads, const std::function<void(int)>& before,
                 const std::function<void(int)>& work);

/// work(i) for i = 0 … count − 1 on up to `threads` threads, as ordered_for without announcing.
void parallel_for(int count, int threads, const std::function<void(int)>& work);

/// work(begin, end) for consecutive bands that cover 0 … count − 1, one per thread on up to
/// `threads` threads, each band at least `min_band` long unless there is only one. For loops whose
/// items are independent of each other: the result is then the same for any count of threads.
void parallel_bands(int count, int threads, int min_band, const std::function<void(int, int)>& work);

} // namespace keenstack
