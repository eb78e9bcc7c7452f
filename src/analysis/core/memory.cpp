// SPDX-License-Identifier: MIT
#include "analysis/core/memory.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace keenstack {

namespace {

constexpr std::uint64_t UNLIMITED = std::numeric_limits<std::uint64_t>::max();

// The first number in a file such as memory.max; UNLIMITED for "max" or an unreadable file.
std::uint64_t number_in(const std::string& path) {
    std::ifstream file(path);
    std::uint64_t value = 0;
    return file >> value ? value : UNLIMITED;
}

std::uint64_t left_under(std::uint64_t limit, std::uint64_t used) {
    if (limit == UNLIMITED || used == UNLIMITED) {
        return UNLIMITED;
    }
    return limit > used ? limit - used : 0;
}

std::uint64_t system_available() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:") {
            return kib * 1024;
        }
    }
    return UNLIMITED;
}

// What is left under the memory limit of the process's control group (v2, else v1).
std::uint64_t cgroup_available() {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroups, line)) {
        if (line.rfind("0::", 0) == 0) {
            const std::string dir = "/sys/fs/cgroup" + line.substr(3);
            const std::uint64_t left =
                left_under(number_in(dir + "/memory.max"), number_in(dir + "/memory.current"));
            if (left != UNLIMITED) {
                return left;
            }
        }
    }
    return left_under(number_in("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
                      number_in("/sys/fs/cgroup/memory/memory.usage_in_bytes"));
}

std::uint64_t soft_limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return UNLIMITED;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// What is left under the process's own limits: the address space (ulimit -v) against its virtual
// size, the data segment (ulimit -d) against its private writable memory. Both counted in pages
// by /proc/self/statm: size, resident, shared, text, lib, data.
std::uint64_t rlimit_available() {
    const std::uint64_t address_space = soft_limit(RLIMIT_AS);
    const std::uint64_t data = soft_limit(RLIMIT_DATA);
    if (address_space == UNLIMITED && data == UNLIMITED) {
        return UNLIMITED;
    }
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t ignored = 0;
    std::uint64_t data_pages = 0;
    if (!(statm >> size >> ignored >> ignored >> ignored >> ignored >> data_pages)) {
        return UNLIMITED;
    }
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // What an earlier run freed stays mapped in the allocator's pool and serves the next one.
    const auto pooled = static_cast<std::uint64_t>(mallinfo2().fordblks);
    const std::uint64_t left =
        std::min(left_under(address_space, size * page), left_under(data, data_pages * page));
    return left > UNLIMITED - pooled ? UNLIMITED : left + pooled;
}

} // namespace

std::uint64_t available_memory() {
    return std::min({system_available(), cgroup_available(), rlimit_available()});
}

std::uint64_t thread_stack_bytes() {
    pthread_attr_t attributes;
    std::size_t stack = 8 << 20; // glibc's default under the usual stack limit
    std::size_t guard = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_getguardsize(&attributes, &guard);
        pthread_attr_destroy(&attributes);
    }
    return static_cast<std::uint64_t>(stack) + static_cast<std::uint64_t>(guard);
}

void tune_allocator() {
    // Scratch arrays of a few MB (spectra, filters, selections) then reuse pages already touched;
    // planes stay larger than the threshold and keep their own huge-page mappings.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // One pool for all threads: a run's helper threads would otherwise each fault in an arena of
    // their own instead of reusing what the run has freed. Their few large blocks hardly contend.
    mallopt(M_ARENA_MAX, 1);
}

} // namespace keenstack
