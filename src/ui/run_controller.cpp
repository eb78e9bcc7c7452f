// SPDX-License-Identifier: MIT
#include "ui/run_controller.h"

#include <QPointer>
#include <QThread>

#include <utility>

namespace keenstack::ui {

namespace {

// Threads of runs that have not ended yet, also those of closed windows. GUI thread only.
QList<QPointer<QThread>>& live_threads() {
    // Constructed on first use and never destroyed before exit. QPointer entries turn null once
    // their QThread is deleted, so a stale entry never dangles.
    static QList<QPointer<QThread>> threads;
    return threads;
}

} // namespace

AnalysisWorker::AnalysisWorker(MeasureFunction measure, RunSettings settings,
                               std::shared_ptr<std::atomic<bool>> cancel)
    : measure_(std::move(measure)), settings_(std::move(settings)), cancel_(std::move(cancel)) {}

// Calls measure_ on the worker's thread. The progress lambda emits from that same thread, and the
// controller receives it through a queued connection.
void AnalysisWorker::run() {
    auto outcome = std::make_shared<RunOutcome>(measure_(
        settings_, [this](int done, int total, const QString& name) { emit progress(done, total, name); },
        cancel_.get()));
    // Once the flag is raised, nothing is emitted, even for an outcome that finished. Any status
    // other than Finished or Failed is also sent nowhere.
    if (!cancel_->load()) {
        if (outcome->status == RunOutcome::Status::Finished) {
            emit finished(std::move(outcome));
        } else if (outcome->status == RunOutcome::Status::Failed) {
            emit failed(outcome->failure);
        }
    }
    // The thread ends by itself, also when no one waits for it any more.
    thread()->quit();
}

RunController::RunController(MeasureFunction measure, QObject* parent)
    : QObject(parent), measure_(std::move(measure)) {
    // The worker's finished signal carries a shared_ptr across threads by queued connection, so
    // this type has to be registered first.
    qRegisterMetaType<std::shared_ptr<RunOutcome>>();
}

RunController::~RunController() {
    cancel();
}

void RunController::request(RunSettings settings) {
    // While the receivers of finished or failed are running, delivering_ is true. A request made
    // from inside them is kept, not started, and deliver starts it once they return.
    if (running() || delivering_) {
        waiting_ = std::move(settings);
        return;
    }
    start(std::move(settings));
}

void RunController::cancel() {
    waiting_.reset();
    if (cancel_) {
        cancel_->store(true);
    }
    let_go();
}

void RunController::start(RunSettings settings) {
    measuring_ = settings;
    // Each connection lambda captures this number. A queued signal from an earlier run that still
    // waits in the event queue then fails current() and is dropped.
    const unsigned generation = ++generation_;
    // Every run gets a new flag. A worker that was let go keeps its own raised flag through its
    // shared_ptr, unaffected by the next run's.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    auto* worker = new AnalysisWorker(measure_, std::move(settings), cancel_);
    // No parent: a thread still measuring must outlive a window that is closed.
    auto* thread = new QThread;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &AnalysisWorker::run);
    // After run() calls quit(), finished deletes the worker and then the thread, whether or not a
    // controller still exists.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connections_ = {
        connect(
            worker, &AnalysisWorker::progress, this,
            [this, generation](int done, int total, const QString& name) {
                if (current(generation)) {
                    emit progress(done, total, name);
                }
            },
            Qt::QueuedConnection),
        connect(
            worker, &AnalysisWorker::finished, this,
            [this, generation](const std::shared_ptr<RunOutcome>& outcome) {
                if (!current(generation)) {
                    return;
                }
                // Taken out before let_go so the finished signal can still report these settings.
                const RunSettings measured = std::move(measuring_);
                // Clears cancel_, so running() is false while receivers run and deliver may start
                // the waiting request afterwards.
                let_go();
                // superseded is true exactly when a request arrived during this run, or arrives
                // during delivery and is seen before the emit.
                deliver([&] { emit finished(outcome, measured, waiting_.has_value()); });
            },
            Qt::QueuedConnection),
        connect(
            worker, &AnalysisWorker::failed, this,
            [this, generation](const QString& message) {
                if (!current(generation)) {
                    return;
                }
                let_go();
                deliver([&] { emit failed(message, waiting_.has_value()); });
            },
            Qt::QueuedConnection),
    };
    // Drops entries whose threads have already deleted themselves, so the list holds only threads
    // that can still be waited on.
    live_threads().removeIf([](const QPointer<QThread>& old) { return old.isNull(); });
    live_threads().append(thread);
    thread->start();
}

void RunController::let_go() {
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) {
        disconnect(connection);
    }
    connections_.clear();
    cancel_.reset();
}

void RunController::deliver(const std::function<void()>& send) {
    // Guards against a receiver destroying this controller during send. After that no member may
    // be touched.
    const QPointer<RunController> alive(this);
    delivering_ = true;
    send();
    // A receiver may have closed the window that owns this controller.
    if (!alive) {
        return;
    }
    delivering_ = false;
    // waiting_ may have been cleared by a cancel() inside a receiver. running() may be true if a
    // receiver's request started a run.
    if (waiting_ && !running()) {
        start(*std::exchange(waiting_, std::nullopt));
    }
}

void wait_for_runs() {
    for (const QPointer<QThread>& thread : std::as_const(live_threads())) {
        if (thread) {
            // Blocks until the thread's event loop has ended after run() quits, then deletes the
            // thread here.
            thread->wait();
            delete thread.data();
        }
    }
    live_threads().clear();
}

} // namespace keenstack::ui
