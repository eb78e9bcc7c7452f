// SPDX-License-Identifier: MIT
#pragma once

// Runs on a thread of their own, one at a time: the newest request waits behind the run that goes
// on, and the outcome comes back by queued signals. The engine underneath knows nothing of threads.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/run.h"

namespace keenstack::ui {

/// What measures a run: run_analysis in the program, a stand-in in tests. Called on the run's thread.
using MeasureFunction =
    std::function<RunOutcome(const RunSettings&, const RunProgress&, const std::atomic<bool>*)>;

/// One run on a thread of its own: measures the snapshot it was given and hands the outcome over.
/// The cancellation flag is shared with whoever started the run, so that it outlives either side.
class AnalysisWorker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisWorker)

public:
    AnalysisWorker(MeasureFunction measure, RunSettings settings, std::shared_ptr<std::atomic<bool>> cancel);

    /// Runs in the worker's thread and ends that thread's event loop when done.
    void run();

signals:
    void progress(int done, int total, const QString& name);
    /// The images and records pass to the receiver as they are, without a copy of any plane.
    void finished(std::shared_ptr<keenstack::RunOutcome> outcome);
    void failed(const QString& message);

private:
    const MeasureFunction measure_;
    const RunSettings settings_;
    const std::shared_ptr<std::atomic<bool>> cancel_;
};

/// Owns the run of a window: its thread and worker, its cancel flag and connections, and the one
/// request that waits while a run goes on.
class RunController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunController)

public:
    explicit RunController(MeasureFunction measure = run_analysis, QObject* parent = nullptr);
    /// Cancels a run that goes on; its thread ends by itself, and nothing of it is sent.
    ~RunController() override;

    /// Starts a run of `settings` at once, or keeps them while a run goes on (also while its outcome
    /// is being handed over); a later request takes the place of a kept one.
    void request(RunSettings settings);
    /// Raises the running run's cancel flag, cuts its signals and drops the kept request. Returns at
    /// once: the thread ends when the measuring looks at the flag, before its next file.
    void cancel();
    /// From the request that starts a run until its outcome is handed over or it is cancelled.
    bool running() const { return cancel_ != nullptr; }

signals:
    void progress(int done, int total, const QString& name);
    /// A run ended with an outcome; `measured` are its settings. `superseded`: a newer request
    /// waits and starts once the receivers return.
    void finished(const std::shared_ptr<keenstack::RunOutcome>& outcome,
                  const keenstack::RunSettings& measured, bool superseded);
    /// A run produced nothing or broke down; `message` is plain text.
    void failed(const QString& message, bool superseded);

private:
    void start(RunSettings settings);
    /// Forgets the running run: its signals cut, its thread left to end by itself.
    void let_go();
    /// Whether a signal of the run numbered `generation` still counts.
    bool current(unsigned generation) const { return generation == generation_ && running(); }
    /// Emits through `send`, then starts the request kept meanwhile.
    void deliver(const std::function<void()>& send);

    const MeasureFunction measure_;
    std::shared_ptr<std::atomic<bool>> cancel_; ///< of the running run; null when none runs
    QList<QMetaObject::Connection> connections_;
    RunSettings measuring_;
    std::optional<RunSettings> waiting_;
    bool delivering_ = false;
    // Counts the runs started: a signal of a run let go may still wait in the event queue.
    unsigned generation_ = 0;
};

/// Blocks until every run thread that is still going has ended; for the end of the program.
void wait_for_runs();

} // namespace keenstack::ui
