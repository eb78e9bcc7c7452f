// SPDX-License-Identifier: MIT
#include "ui/run_controller.h"

#include <QApplication>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "qstring_print.h"
#include "widget_testing.h"

namespace keenstack::ui {
namespace {

using keenstack::testing::wait_until;

// A measuring function that takes no time but waits at a gate until the test opens it, once per
// run. A path named "bad" fails the run; every other run finishes with one record per path.
class GatedRuns {
public:
    // Each call returns a run that shares the gate's state, logs its paths and wakes wait_entered,
    // then blocks until more opens than passes have been counted. An open given before a run
    // arrives is banked, so two opens followed by two runs let both through; each open releases
    // exactly one run.
    MeasureFunction function() {
        return [state = state_](const RunSettings& settings, const RunProgress& progress,
                                const std::atomic<bool>* cancel) {
            std::unique_lock lock(state->mutex);
            state->entered.push_back(settings.paths);
            state->changed.notify_all();
            // The predicate lets one run pass per open, and it also covers opens that came before
            // this run reached the gate.
            state->changed.wait(lock, [&] { return state->opened > state->passed; });
            ++state->passed;
            // Read after the gate so that a cancel issued while the run waited is seen; a null
            // flag counts as not cancelled.
            state->cancelled.push_back(cancel != nullptr && cancel->load());
            // The mutex is released before progress and the outcome are built, so open() and the
            // readers on the test thread never wait on a run's callbacks.
            lock.unlock();
            // One progress call for each run that passes the gate, reporting 0 of the path count
            // and the first path; value(0) gives an empty string for an empty list.
            progress(0, static_cast<int>(settings.paths.size()), settings.paths.value(0));
            RunOutcome outcome;
            // Any element equal to "bad" fails the whole run with no records.
            if (settings.paths.contains("bad")) {
                outcome.status = RunOutcome::Status::Failed;
                outcome.failure = "nothing read";
                return outcome;
            }
            outcome.status = RunOutcome::Status::Finished;
            // Success gives one record per path, carrying nothing but the path, so the tests can
            // check the record count.
            for (const QString& path : settings.paths) {
                Metrics record;
                record.path = path;
                outcome.result.metrics.push_back(record);
            }
            return outcome;
        };
    }

    /// Lets the next waiting run (or the next to come) go on.
    void open() {
        const std::lock_guard lock(state_->mutex);
        ++state_->opened;
        state_->changed.notify_all();
    }

    /// Blocks until `count` runs have reached the gate.
    void wait_entered(std::size_t count) {
        std::unique_lock lock(state_->mutex);
        // Counts runs that reached the gate, whether or not they have passed it.
        state_->changed.wait(lock, [&] { return state_->entered.size() >= count; });
    }

    std::vector<QStringList> entered() const {
        const std::lock_guard lock(state_->mutex);
        return state_->entered;
    }

    std::vector<bool> cancelled() const {
        const std::lock_guard lock(state_->mutex);
        return state_->cancelled;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<QStringList> entered;
        std::vector<bool> cancelled;
        // opened − passed is how many runs may still go through without another open.
        int opened = 0;
        int passed = 0;
    };
    // Shared with the run threads, which may outlive the test's objects.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What a finished signal carried, reduced to the paths measured, the number of records and the
// superseded flag.
struct Finished {
    QStringList measured;
    std::size_t records;
    bool superseded;
};

struct Failed {
    QString message;
    bool superseded;
};

// Everything a controller sends, in order.
struct Received {
    std::vector<std::variant<Finished, Failed>> endings;
    int progress = 0;
};

// The lambdas hold received by reference, so it has to outlive every signal the controller sends.
void listen(RunController& runs, Received& received) {
    QObject::connect(&runs, &RunController::progress, [&received] { ++received.progress; });
    QObject::connect(&runs, &RunController::finished,
                     [&received](const std::shared_ptr<RunOutcome>& outcome, const RunSettings& measured,
                                 bool superseded) {
                         received.endings.emplace_back(
                             Finished{measured.paths, outcome->result.metrics.size(), superseded});
                     });
    QObject::connect(&runs, &RunController::failed, [&received](const QString& message, bool superseded) {
        received.endings.emplace_back(Failed{message, superseded});
    });
}

// Settings with only the paths set; every other field keeps its default.
RunSettings of(const QStringList& paths) {
    RunSettings settings;
    settings.paths = paths;
    return settings;
}

class RunControllerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Whatever is still waiting at the gate ends, so that no thread outlives the test.
        for (int i = 0; i < 8; ++i) {
            // Eight opens are more than any test here starts runs (three at most); surplus opens
            // stay banked in a gate that goes with the fixture.
            gate.open();
        }
        wait_for_runs();
        QApplication::processEvents();
    }
    GatedRuns gate;
    Received received;
};

TEST_F(RunControllerTest, ARequestDuringARunWaitsAndTheNewestWins) {
    RunController runs(gate.function());
    listen(runs, received);
    // The first request starts a run at once, so running() is already true before the gate is
    // opened.
    runs.request(of({"a"}));
    EXPECT_TRUE(runs.running());
    // Both requests arrive while the first run waits at the gate; only the newest is kept, so
    // {"a", "b"} is never measured, as gate.entered() later shows.
    runs.request(of({"a", "b"}));
    runs.request(of({"a", "b", "c"}));
    gate.wait_entered(1);
    gate.open();
    ASSERT_TRUE(wait_until([&] { return received.endings.size() == 1; }));
    const auto* first = std::get_if<Finished>(&received.endings[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->measured, QStringList{"a"});
    EXPECT_EQ(first->records, 1U);
    // Superseded because a newer request was waiting when this run ended.
    EXPECT_TRUE(first->superseded);
    // The newest request started as the first run ended; the one between never ran.
    EXPECT_TRUE(runs.running());
    gate.open();
    ASSERT_TRUE(wait_until([&] { return received.endings.size() == 2; }));
    const auto* second = std::get_if<Finished>(&received.endings[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->measured, (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(second->superseded);
    EXPECT_FALSE(runs.running());
    EXPECT_EQ(gate.entered(), (std::vector<QStringList>{{"a"}, {"a", "b", "c"}}));
    // Two progress signals, one from each of the two runs that went through the measuring
    // function.
    EXPECT_EQ(received.progress, 2);
}

TEST_F(RunControllerTest, AFailureWithARequestWaitingIsSupersededAndTheFollowUpRuns) {
    RunController runs(gate.function());
    listen(runs, received);
    runs.request(of({"bad"}));
    runs.request(of({"a"}));
    // Both opens are banked up front, one for the failing run and one for the follow-up it hands
    // over to.
    gate.open();
    gate.open();
    ASSERT_TRUE(wait_until([&] { return received.endings.size() == 2; }));
    const auto* failed = std::get_if<Failed>(&received.endings[0]);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message, "nothing read");
    // A failure that ends while a request waits is marked superseded, just as a finished run is.
    EXPECT_TRUE(failed->superseded);
    const auto* follow_up = std::get_if<Finished>(&received.endings[1]);
    ASSERT_NE(follow_up, nullptr);
    EXPECT_EQ(follow_up->measured, QStringList{"a"});
    EXPECT_FALSE(follow_up->superseded);

    // Alone, a failure is no one's but its own.
    runs.request(of({"bad"}));
    gate.open();
    ASSERT_TRUE(wait_until([&] { return received.endings.size() == 3; }));
    ASSERT_TRUE(std::holds_alternative<Failed>(received.endings[2]));
    EXPECT_FALSE(std::get<Failed>(received.endings[2]).superseded);
}

TEST_F(RunControllerTest, ARequestWhileTheOutcomeIsHandedOverTakesThePlaceOfTheWaitingOne) {
    RunController runs(gate.function());
    listen(runs, received);
    // The receiver of a superseded run asks again with what it knows now, as the window does.
    QObject::connect(&runs, &RunController::finished,
                     [&runs](const std::shared_ptr<RunOutcome>&, const RunSettings&, bool superseded) {
                         // Connected after listen(), so Qt calls it second and received already
                         // holds the superseded ending; the request made here replaces the waiting
                         // {"a", "then"}, which therefore never runs.
                         if (superseded) {
                             runs.request(of({"a", "now"}));
                         }
                     });
    runs.request(of({"a"}));
    runs.request(of({"a", "then"}));
    gate.open();
    gate.open();
    ASSERT_TRUE(wait_until([&] { return received.endings.size() == 2; }));
    EXPECT_EQ(gate.entered(), (std::vector<QStringList>{{"a"}, {"a", "now"}}));
}

TEST_F(RunControllerTest, CancelSendsNothingDropsTheWaitingRequestAndRaisesTheFlag) {
    RunController runs(gate.function());
    listen(runs, received);
    runs.request(of({"a"}));
    runs.request(of({"b"}));
    gate.wait_entered(1);
    // Cancelled while the first run waits at the gate and {"b"} is queued behind it.
    runs.cancel();
    EXPECT_FALSE(runs.running());
    // Releases the cancelled run so it returns; neither its outcome nor its progress may reach a
    // receiver.
    gate.open();
    wait_for_runs();
    QApplication::processEvents();
    EXPECT_TRUE(received.endings.empty());
    EXPECT_EQ(received.progress, 0);
    EXPECT_EQ(gate.entered(), (std::vector<QStringList>{{"a"}}));
    // The flag was already raised when the run passed the gate.
    EXPECT_EQ(gate.cancelled(), std::vector<bool>{true});

    // The controller is free for the next run at once.
    runs.request(of({"c"}));
    gate.open();
    ASSERT_TRUE(wait_until([&] { return received.endings.size() == 1; }));
    EXPECT_EQ(std::get<Finished>(received.endings[0]).measured, QStringList{"c"});
}

TEST_F(RunControllerTest, AnOutcomeWaitingInTheEventQueueIsDroppedByCancel) {
    RunController runs(gate.function());
    listen(runs, received);
    runs.request(of({"a"}));
    // The banked open lets the run through as soon as it reaches the gate.
    gate.open();
    // The run has ended and its signals wait to be delivered.
    wait_for_runs();
    // Cancel comes after the run has ended but before the event loop runs, so the queued progress
    // and finished signals must be discarded.
    runs.cancel();
    QApplication::processEvents();
    EXPECT_TRUE(received.endings.empty());
    EXPECT_EQ(received.progress, 0);
}

TEST_F(RunControllerTest, DestroyedDuringARunItSendsNothingAndItsThreadEnds) {
    auto runs = std::make_unique<RunController>(gate.function());
    listen(*runs, received);
    runs->request(of({"a"}));
    runs->request(of({"b"}));
    gate.wait_entered(1);
    // Destroyed while the first run is held at the gate and {"b"} waits; the open that follows
    // lets the orphaned thread finish, and its flag shows it was cancelled.
    runs.reset();
    gate.open();
    wait_for_runs();
    QApplication::processEvents();
    EXPECT_TRUE(received.endings.empty());
    EXPECT_EQ(gate.entered().size(), 1U);
    EXPECT_EQ(gate.cancelled(), std::vector<bool>{true});
}

} // namespace
} // namespace keenstack::ui
