// SPDX-License-Identifier: MIT
// The window must stay responsive while a run measures eight 4000 × 3000 16-bit stacks: a real main
// window on the offscreen platform loads them as the command line would, and a 5 ms timer in the
// GUI thread notes when it fires. Expected: no gap between two firings of 50 ms or more from the
// start of the run until `finished` arrives, and the delivery of `finished` (the window taking the
// results over and filling its views) under 150 ms. Also shown: the longest gap in the second after
// `finished` (the views painting their new contents), the same timer's longest gap in a second without
// a run (the machine's own share), the slowest delivery of `progress` and the conversion of one
// preview to an image and to a pixmap.
//     bench_responsiveness [ROUNDS]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPixmap>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/core/memory.h"
#include "analysis/core/plane.h"
#include "first_touch.h"
#include "stack_files.h"
#include "ui/imageview.h"
#include "ui/mainwindow.h"
#include "ui/theme.h"

namespace keenstack {
namespace {

using bench::median;

constexpr int DEFAULT_ROUNDS = 5;
constexpr int TICK_MS = 5;
constexpr double GAP_TARGET_MS = 50.0;
constexpr double FINISHED_TARGET_MS = 150.0;
constexpr double IDLE_MS = 1000.0;
constexpr double SETTLE_MS = 1000.0;
constexpr double RUN_TIMEOUT_MS = 600000.0;

double ms(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

/// Times every queued call that reaches the watched window: the one during which the run stops is
/// the delivery of `finished`, the others while it runs are `progress`.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        // The run's signals reach the window through its run controller.
        if (window_ == nullptr || receiver != runs_ || event->type() != QEvent::MetaCall) {
            return QApplication::notify(receiver, event);
        }
        const bool was_running = window_->running();
        const double start = ms(*clock_);
        const bool result = QApplication::notify(receiver, event);
        const double took = ms(*clock_) - start;
        if (was_running && !window_->running()) {
            finished_at = start;
            finished_ms = took;
        } else if (was_running) {
            slowest_progress_ms = std::max(slowest_progress_ms, took);
        }
        return result;
    }

    void watch(const ui::MainWindow* window, const QElapsedTimer* clock) {
        window_ = window;
        runs_ = window != nullptr ? window->findChild<ui::RunController*>() : nullptr;
        clock_ = clock;
        finished_at.reset();
        finished_ms = 0.0;
        slowest_progress_ms = 0.0;
    }

    std::optional<double> finished_at;
    double finished_ms = 0.0;
    double slowest_progress_ms = 0.0;

private:
    const ui::MainWindow* window_ = nullptr;
    const QObject* runs_ = nullptr;
    const QElapsedTimer* clock_ = nullptr;
};

struct Round {
    double idle_gap_ms = 0.0; ///< longest gap in the second before the run, the machine's own
    double run_ms = 0.0;
    double gap_ms = 0.0;        ///< longest gap from the start of the run until `finished` arrives
    double finished_ms = 0.0;   ///< the delivery of `finished`
    double settle_gap_ms = 0.0; ///< longest gap in the second after that delivery
    double progress_ms = 0.0;   ///< slowest delivery of `progress`
    double image_ms = 0.0;      ///< array_to_image of one preview
    double pixmap_ms = 0.0;     ///< array_to_pixmap of one preview
};

/// The longest gap between the firings that lie in [from, to], counting the stretches from `from`
/// to the first and from the last to `to`.
double longest_gap(const std::vector<double>& firings, double from, double to) {
    double longest = 0.0;
    double last = from;
    for (const double at : firings) {
        if (at >= from && at <= to) {
            longest = std::max(longest, at - last);
            last = at;
        }
    }
    return std::max(longest, to - last);
}

/// The median time of three calls of `convert`, in milliseconds.
double median_ms(const std::function<bool()>& convert) {
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer one;
        one.start();
        const bool null = convert();
        times.push_back(ms(one));
        if (null) {
            return 0.0;
        }
    }
    return median(times);
}

std::optional<Round> measure(TimingApplication& app, const QStringList& paths) {
    ui::MainWindow window;
    window.show();
    // The window on screen and painted once, as before a user drops files.
    QApplication::processEvents();
    QApplication::processEvents();

    QElapsedTimer clock;
    std::vector<double> firings;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(TICK_MS);
    QObject::connect(&tick, &QTimer::timeout, [&] { firings.push_back(ms(clock)); });
    const auto run_events_until = [&](double until) {
        while (ms(clock) < until) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };

    clock.start();
    app.watch(&window, &clock);
    tick.start();
    // The same timer without a run: what the machine alone allows.
    run_events_until(IDLE_MS);
    const double run_start = ms(clock);
    window.load_paths(paths);
    while (!app.finished_at && ms(clock) < run_start + RUN_TIMEOUT_MS) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!app.finished_at) {
        app.watch(nullptr, nullptr);
        return std::nullopt;
    }
    const double finished_at = *app.finished_at;
    const double done_at = finished_at + app.finished_ms;
    const double finished_ms = app.finished_ms;
    const double progress_ms = app.slowest_progress_ms;
    run_events_until(done_at + SETTLE_MS);
    tick.stop();
    app.watch(nullptr, nullptr);
    if (static_cast<qsizetype>(window.run().metrics.size()) != paths.size()) {
        std::printf("the run measured %zu of %lld files\n", window.run().metrics.size(),
                    static_cast<long long>(paths.size()));
        return std::nullopt;
    }

    Round round;
    round.idle_gap_ms = longest_gap(firings, 0.0, run_start);
    round.run_ms = finished_at - run_start;
    round.gap_ms = longest_gap(firings, run_start, finished_at);
    round.finished_ms = finished_ms;
    round.settle_gap_ms = longest_gap(firings, done_at, done_at + SETTLE_MS);
    round.progress_ms = progress_ms;
    // One preview to a grey image and on to a pixmap, as the views take each of theirs in the GUI
    // thread: the display stretch against the conversion for the screen.
    const std::optional<Plane>& preview = window.run().images.front().preview;
    round.image_ms = median_ms([&] { return ui::array_to_image(preview).isNull(); });
    round.pixmap_ms = median_ms([&] { return ui::array_to_pixmap(preview).isNull(); });
    return round;
}

void summary(const char* what, const std::vector<double>& values, std::optional<double> target) {
    const double worst = *std::max_element(values.begin(), values.end());
    std::printf("%-34s median %8.1f ms   max %8.1f ms", what, median(values), worst);
    if (target) {
        std::printf("   target < %.0f ms: %s", *target, worst < *target ? "met" : "missed");
    }
    std::printf("\n");
}

} // namespace
} // namespace keenstack

int main(int argc, char** argv) {
    using namespace keenstack;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_ROUNDS;
    // Memory behaves as in the program, which tunes it before any thread exists.
    tune_allocator();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The window reads and writes its settings; none of the user's.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    TimingApplication app(argc, argv);
    app.setStyleSheet(STYLESHEET);
    app.setFont(app_font(13.0));

    const QTemporaryDir stacks;
    QStringList paths;
    for (const std::string& path : bench::write_stack_files(stacks.path().toStdString())) {
        paths.append(QString::fromStdString(path));
    }
    std::printf("%d files of %d × %d px, %d rounds, a %d ms timer in the GUI thread\n\n", bench::STACK_FILES,
                bench::STACK_WIDTH, bench::STACK_HEIGHT, rounds, TICK_MS);
    std::printf("%5s %9s %9s %9s %12s %11s %12s %8s %8s\n", "round", "idle gap", "run", "gap", "finished",
                "settle gap", "progress", "image", "pixmap");

    std::vector<double> idle;
    std::vector<double> gaps;
    std::vector<double> finished;
    std::vector<double> settle;
    std::vector<double> progress;
    std::vector<double> images;
    std::vector<double> pixmaps;
    for (int i = 0; i < rounds; ++i) {
        const std::optional<Round> round = measure(app, paths);
        if (!round) {
            std::printf("round %d: the run did not finish\n", i + 1);
            return 1;
        }
        std::printf("%5d %9.1f %9.0f %9.1f %12.1f %11.1f %12.1f %8.1f %8.1f\n", i + 1, round->idle_gap_ms,
                    round->run_ms, round->gap_ms, round->finished_ms, round->settle_gap_ms,
                    round->progress_ms, round->image_ms, round->pixmap_ms);
        idle.push_back(round->idle_gap_ms);
        gaps.push_back(round->gap_ms);
        finished.push_back(round->finished_ms);
        settle.push_back(round->settle_gap_ms);
        progress.push_back(round->progress_ms);
        images.push_back(round->image_ms);
        pixmaps.push_back(round->pixmap_ms);
    }
    std::printf("\n");
    summary("longest gap without a run", idle, std::nullopt);
    summary("longest gap while running", gaps, GAP_TARGET_MS);
    summary("finished delivery (_on_finished)", finished, FINISHED_TARGET_MS);
    summary("longest gap in the second after", settle, std::nullopt);
    summary("slowest progress delivery", progress, std::nullopt);
    summary("array_to_image of one preview", images, std::nullopt);
    summary("array_to_pixmap of one preview", pixmaps, std::nullopt);
    return 0;
}
