// SPDX-License-Identifier: MIT
// A whole batch run of the real program on eight 4000 × 3000 16-bit stacks, timed as a process from
// outside: against the floor of reading them at all (floor_load, a plain libtiff decode of the same
// files into fresh float planes, when it was found at configure time), and on one thread against
// the default of every hardware thread. Prints the wall times of each round on first-touch and on
// recycled memory (see first_touch.h), the median ratios of the pairs against their targets, and
// the peak memory of the run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "first_touch.h"
#include "stack_files.h"

namespace {

using keenstack::bench::let_memory_go_back;
using keenstack::bench::median;
using keenstack::bench::median_ratio;

constexpr int WIDTH = keenstack::bench::STACK_WIDTH;
constexpr int HEIGHT = keenstack::bench::STACK_HEIGHT;
constexpr int FILES = keenstack::bench::STACK_FILES;
constexpr int PREVIEW_WIDTH = 1400;
constexpr int PREVIEW_HEIGHT = 1050;
constexpr int ROUNDS = 7;
constexpr double MB = 1024.0 * 1024.0;
// The default run against the floor, and the default against one thread.
constexpr double FLOOR_TARGET = 1.5;
constexpr double SPEED_UP_TARGET = 1.5;
// Memory: the run holds every plane and its preview; the rest must stay a modest share on top.
constexpr double MEMORY_FACTOR = 1.3;
constexpr double MEMORY_ALLOWANCE = 150.0 * MB;
// Timing figures mean little when other work competes for the cores.
constexpr double QUIET_LOAD = 1.5;

struct ChildRun {
    double milliseconds = 0.0;
    double peak_bytes = 0.0;
    int exit_code = -1;
};

/// Wall times of one program, one per round, and its largest resident size.
struct Times {
    std::vector<double> first_touch;
    std::vector<double> recycled;
    double peak_bytes = 0.0;
};

// Starts a program with its output in files of `dir`, waits for it and takes its resource figures.
// fork, not posix_spawn: a child that shares the benchmark's memory until exec would inherit the
// benchmark's own peak as its maximum resident size.
ChildRun run_program(std::vector<std::string> arguments, const std::filesystem::path& dir) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const std::string out = (dir / "stdout.txt").string();
    const std::string err = (dir / "stderr.txt").string();

    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0 || err_fd < 0 || dup2(out_fd, STDOUT_FILENO) < 0 || dup2(err_fd, STDERR_FILENO) < 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        return run;
    }
    run.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024.0; // reported in KiB
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.exit_code != 0) {
        std::ifstream messages(err);
        std::fprintf(stderr, "%s failed (exit %d):\n%s\n", argv[0], run.exit_code,
                     std::string(std::istreambuf_iterator<char>(messages), {}).c_str());
    }
    return run;
}

std::vector<std::string> batch_command(const std::vector<std::string>& paths,
                                       const std::filesystem::path& dir,
                                       const std::vector<std::string>& options) {
    std::vector<std::string> arguments{KEENSTACK_EXECUTABLE, "--profile", "sun", "--lang", "en"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--json", (dir / "run.json").string()});
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    return arguments;
}

// The load average of the last minute, as uptime shows it.
double load_average() {
    double load = -1.0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

const char* verdict(bool met) {
    return met ? "met" : "missed";
}

} // namespace

int main() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("keenstack_bench_batch_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<std::string> paths = keenstack::bench::write_stack_files(dir);
#ifdef FLOOR_LOAD_EXECUTABLE
    std::vector<std::string> floor_command{FLOOR_LOAD_EXECUTABLE};
    floor_command.insert(floor_command.end(), paths.begin(), paths.end());
#else
    const std::vector<std::string> floor_command;
    std::printf("floor_load was not found when the build was configured (../shared/bench/floor_load.c "
                "beside the project): the floor is skipped\n");
#endif
    const std::vector<std::string> default_command = batch_command(paths, dir, {});
    const std::vector<std::string> single_command = batch_command(paths, dir, {"--threads", "1"});

    const double load_before = load_average();
    Times floor;
    Times batch;
    Times single;
    bool failed = false;
    // Each program first on memory that has gone back to the host, then once more on the memory it
    // has just freed. The three alternate, so that each round's pairs see the same state of the
    // machine and of the page cache.
    const auto time_twice = [&](const std::vector<std::string>& command, Times& times) {
        let_memory_go_back();
        for (std::vector<double>* series : {&times.first_touch, &times.recycled}) {
            const ChildRun run = run_program(command, dir);
            failed = failed || run.exit_code != 0;
            times.peak_bytes = std::max(times.peak_bytes, run.peak_bytes);
            series->push_back(run.milliseconds);
        }
    };
    for (int round = 0; round < ROUNDS; ++round) {
        if (!floor_command.empty()) {
            time_twice(floor_command, floor);
        }
        time_twice(default_command, batch);
        time_twice(single_command, single);
        std::printf("round %d: first touch: floor %7.1f ms, batch %7.1f ms, --threads 1 %7.1f ms; recycled: "
                    "floor %7.1f ms, batch %7.1f ms, --threads 1 %7.1f ms\n",
                    round + 1, floor.first_touch.empty() ? 0.0 : floor.first_touch.back(),
                    batch.first_touch.back(), single.first_touch.back(),
                    floor.recycled.empty() ? 0.0 : floor.recycled.back(), batch.recycled.back(),
                    single.recycled.back());
    }
    const double load_after = load_average();
    std::filesystem::remove_all(dir);
    if (failed) {
        return 1;
    }

    const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    std::printf("%d files of %d x %d uint16 grey, %d rounds, %d hardware threads; medians of the rounds\n",
                FILES, WIDTH, HEIGHT, ROUNDS, threads);
    if (!floor_command.empty()) {
        const double ratio = median_ratio(batch.first_touch, floor.first_touch);
        std::printf(
            "floor, first touch: floor %.1f ms, batch %.1f ms: %.2f x floor (target at most %.1f x): %s\n",
            median(floor.first_touch), median(batch.first_touch), ratio, FLOOR_TARGET,
            verdict(ratio <= FLOOR_TARGET));
        std::printf("floor, recycled:    floor %.1f ms, batch %.1f ms: %.2f x floor\n",
                    median(floor.recycled), median(batch.recycled),
                    median_ratio(batch.recycled, floor.recycled));
        std::printf("one thread, first touch: %.2f x floor\n",
                    median_ratio(single.first_touch, floor.first_touch));
    }
    // Amdahl: a speed-up s on n threads leaves the share p = (1 − 1/s) / (1 − 1/n) of the work parallel.
    const double speed_up = median_ratio(single.first_touch, batch.first_touch);
    std::printf("threads, first touch: --threads 1 %.1f ms, default %.1f ms: %.2f x faster (target at least "
                "%.1f x): %s\n",
                median(single.first_touch), median(batch.first_touch), speed_up, SPEED_UP_TARGET,
                verdict(speed_up >= SPEED_UP_TARGET));
    std::printf("threads, recycled:    --threads 1 %.1f ms, default %.1f ms: %.2f x faster\n",
                median(single.recycled), median(batch.recycled),
                median_ratio(single.recycled, batch.recycled));
    if (threads > 1) {
        std::printf("parallel share of the run, first touch: %.0f %%\n",
                    100.0 * (1.0 - 1.0 / speed_up) / (1.0 - 1.0 / threads));
    }

    const double planes = static_cast<double>(FILES) * WIDTH * HEIGHT * static_cast<double>(sizeof(float));
    const double previews =
        static_cast<double>(FILES) * PREVIEW_WIDTH * PREVIEW_HEIGHT * static_cast<double>(sizeof(float));
    const double budget = MEMORY_FACTOR * (planes + previews) + MEMORY_ALLOWANCE;
    std::printf("memory: planes %.1f MB + previews %.1f MB, peak %.1f MB of budget %.1f MB: %.2f x budget "
                "(target at most 1.00 x): %s; --threads 1: peak %.1f MB\n",
                planes / MB, previews / MB, batch.peak_bytes / MB, budget / MB, batch.peak_bytes / budget,
                verdict(batch.peak_bytes <= budget), single.peak_bytes / MB);
    std::printf("load average: %.2f before, %.2f after%s\n", load_before, load_after,
                std::max(load_before, load_after) > QUIET_LOAD
                    ? ": the machine was busy, the times are not telling"
                    : "");
    return 0;
}
