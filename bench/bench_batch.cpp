// SPDX-License-Identifier: MIT
// A whole batch run of the real program on eight 4000 × 3000 16-bit stacks against the floor of
// reading them at all: a plain libtiff decode of the same files into fresh float planes. Prints the
// wall time of both on first-touch and on recycled memory (see first_touch.h), the peak memory of
// the run, and the ratios against their targets.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

#include "analysis/core/filters.h"
#include "analysis/core/plane.h"
#include "first_touch.h"
#include "floor_loader.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace {

using keenstack::Plane;
using keenstack::bench::first_touch_milliseconds;
using keenstack::bench::median;
using keenstack::bench::median_ratio;
using keenstack::bench::milliseconds;

constexpr int WIDTH = 4000;
constexpr int HEIGHT = 3000;
constexpr int FILES = 8;
constexpr int PREVIEW_WIDTH = 1400;
constexpr int PREVIEW_HEIGHT = 1050;
constexpr int ROUNDS = 7;
constexpr double MB = 1024.0 * 1024.0;
constexpr double TIME_TARGET = 2.0;
// Memory: the run holds every plane and its preview; the rest must stay a modest share on top.
constexpr double MEMORY_FACTOR = 1.3;
constexpr double MEMORY_ALLOWANCE = 150.0 * MB;

struct ChildRun {
    double milliseconds = 0.0;
    double peak_bytes = 0.0;
    int exit_code = -1;
};

// Versions of one scene from sharp to soft, as a stacker's settings would give them.
std::vector<std::string> write_files(const std::filesystem::path& dir) {
    const Plane scene = keenstack::test::textured_scene(WIDTH, HEIGHT, 7);
    std::vector<std::string> paths;
    for (int i = 0; i < FILES; ++i) {
        const std::string path = (dir / ("Sol_" + std::to_string(i + 1) + ".tif")).string();
        keenstack::test::write_plane_tiff(QString::fromStdString(path),
                                          keenstack::gaussian_filter(scene, 0.6 + 0.3 * i));
        paths.push_back(path);
    }
    return paths;
}

// The planes are kept to the end, as the run keeps its images.
void read_all_floor(const std::vector<std::string>& paths) {
    std::vector<Plane> planes;
    for (const std::string& path : paths) {
        planes.push_back(keenstack::bench::read_floor(path));
    }
}

// Starts the program with its output in files of `dir`, waits for it and takes its resource figures.
// fork, not posix_spawn: a child that shares the benchmark's memory until exec would inherit the
// benchmark's own peak as its maximum resident size.
ChildRun run_batch(const std::vector<std::string>& paths, const std::filesystem::path& dir) {
    std::vector<std::string> arguments{
        KEENSTACK_EXECUTABLE, "--profile", "sun", "--lang", "en", "--json", (dir / "run.json").string()};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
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
        std::fprintf(stderr, "batch run failed (exit %d):\n%s\n", run.exit_code,
                     std::string(std::istreambuf_iterator<char>(messages), {}).c_str());
    }
    return run;
}

} // namespace

int main() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("keenstack_bench_batch_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<std::string> paths = write_files(dir);

    std::vector<double> floor_first;
    std::vector<double> batch_first;
    std::vector<double> floor_recycled;
    std::vector<double> batch_recycled;
    double peak_bytes = 0.0;
    bool failed = false;
    const auto batch = [&] {
        const ChildRun run = run_batch(paths, dir);
        failed = failed || run.exit_code != 0;
        peak_bytes = std::max(peak_bytes, run.peak_bytes);
        return run.milliseconds;
    };
    // Floor and batch alternate, so that both see the same state of the machine and of the page
    // cache; each recycled step reuses the memory that the first-touch step before it has just freed.
    for (int round = 0; round < ROUNDS; ++round) {
        floor_first.push_back(first_touch_milliseconds([&] { read_all_floor(paths); }));
        floor_recycled.push_back(milliseconds([&] { read_all_floor(paths); }));
        keenstack::bench::let_memory_go_back();
        batch_first.push_back(batch());
        batch_recycled.push_back(batch());
        std::printf("round %d: first touch: floor %7.1f ms, batch %7.1f ms; recycled: floor %7.1f ms, batch "
                    "%7.1f ms\n",
                    round + 1, floor_first.back(), batch_first.back(), floor_recycled.back(),
                    batch_recycled.back());
    }
    std::filesystem::remove_all(dir);
    if (failed) {
        return 1;
    }

    const double first = median_ratio(batch_first, floor_first);
    const double planes = static_cast<double>(FILES) * WIDTH * HEIGHT * static_cast<double>(sizeof(float));
    const double previews =
        static_cast<double>(FILES) * PREVIEW_WIDTH * PREVIEW_HEIGHT * static_cast<double>(sizeof(float));
    const double budget = MEMORY_FACTOR * (planes + previews) + MEMORY_ALLOWANCE;
    std::printf("%d files of %d x %d uint16 grey, %d rounds; medians\n", FILES, WIDTH, HEIGHT, ROUNDS);
    std::printf("time, first touch: floor %.1f ms, batch %.1f ms: %.2f x floor (target at most %.1f x): %s\n",
                median(floor_first), median(batch_first), first, TIME_TARGET,
                first <= TIME_TARGET ? "met" : "missed");
    std::printf("time, recycled:    floor %.1f ms, batch %.1f ms: %.2f x floor\n", median(floor_recycled),
                median(batch_recycled), median_ratio(batch_recycled, floor_recycled));
    std::printf("memory: planes %.1f MB + previews %.1f MB, peak %.1f MB of budget %.1f MB: %.2f x budget "
                "(target at most 1.00 x): %s\n",
                planes / MB, previews / MB, peak_bytes / MB, budget / MB, peak_bytes / budget,
                peak_bytes <= budget ? "met" : "missed");
    return 0;
}
