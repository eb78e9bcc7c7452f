// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What the process may still allocate, and how the allocator hands memory back.
namespace keenstack {

/// Bytes the process may still allocate: the least of the system's available memory, what is left
/// under the memory limit of its control group, and what is left under its own limits of address
/// space and data size (ulimit -v, -d), where blocks the allocator keeps free for reuse count as
/// available. The largest value when none of them can be read.
std::uint64_t available_memory();

/// Address space the stack of one more thread takes (its default size and guard page): it counts
/// against a limit of the address space even where its pages are never touched.
std::uint64_t thread_stack_bytes();

/// Keeps freed blocks below the plane size in the process, for every thread, instead of returning
/// them to the system: fresh memory costs more in page faults than the measuring done in it. Call
/// once at start, before any thread is made.
void tune_allocator();

} // namespace keenstack
