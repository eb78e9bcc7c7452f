// SPDX-License-Identifier: MIT
#include "devtools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <QFile>
#include <QJsonDocument>

// Passed to posix_spawn below, so the browser gets the test's own environment.
extern char** environ;

namespace keenstack::test {

namespace {

// Long enough for a loaded machine under the sanitizers, short of the test's own time limit.
constexpr auto ANSWER_TIMEOUT = std::chrono::seconds(90);

// Every failure in this file goes through here as std::runtime_error; [[noreturn]] lets callers
// skip any return value after it.
[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// A descriptor above the three standard ones and the two the browser expects, closed on exec,
// so that the child's dup2 onto 3 and 4 cannot overwrite the other end of a pipe.
int high_descriptor(int fd) {
    // F_DUPFD_CLOEXEC gives the lowest free descriptor at or above 10. The old descriptor is
    // closed whether or not the copy worked.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    if (moved < 0) {
        fail("no file descriptor for the DevTools pipe");
    }
    return moved;
}

} // namespace

// The same list is used by the one-shot browser runs of the report test and by the DevTools
// constructor, so both kinds of run share one setup.
QStringList headless_browser_flags() {
    return {"--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-dev-shm-usage",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-extensions"};
}

// Two pipes: the read end of `commands` becomes the browser's descriptor 3 and the write end of
// `answers` becomes its descriptor 4. The parent keeps the other two ends as to_browser_ and
// from_browser_.
DevTools::DevTools(const QString& chromium) {
    std::array<int, 2> commands{};
    std::array<int, 2> answers{};
    if (pipe(commands.data()) != 0 || pipe(answers.data()) != 0) {
        fail("no pipe for the browser");
    }
    for (int& fd : commands) {
        fd = high_descriptor(fd);
    }
    for (int& fd : answers) {
        fd = high_descriptor(fd);
    }

    // argv[0] is the path to the browser. profile_ is a temporary folder owned by this object, so
    // each instance starts with an empty profile.
    const QStringList flags = QStringList{chromium, "--remote-debugging-pipe", "--hide-scrollbars",
                                          "--user-data-dir=" + profile_.path()} +
                              headless_browser_flags() + QStringList{"about:blank"};
    // `storage` must outlive `argv`, which points into its strings. It is filled completely before
    // any pointer is taken, so no later growth can move the data.
    std::vector<std::string> storage;
    for (const QString& flag : flags) {
        storage.push_back(QFile::encodeName(flag).toStdString());
    }
    std::vector<char*> argv;
    for (std::string& flag : storage) {
        argv.push_back(flag.data());
    }
    argv.push_back(nullptr);

    // dup2 leaves the new descriptors 3 and 4 without close-on-exec, so they survive the exec. The
    // high originals carry close-on-exec and vanish in the child.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
    // The browser's own chatter (D-Bus, GPU) is no concern of the test.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns an error number rather than setting errno, and it does not search PATH,
    // so `chromium` must be a usable path.
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the browser's ends in every case. Otherwise the parent would never see
    // end-of-file on `answers` once the browser has exited.
    close(commands[0]);
    close(answers[1]);
    to_browser_ = commands[1];
    from_browser_ = answers[0];
    if (spawned != 0) {
        pid_ = -1;
        fail("cannot start " + chromium);
    }
}

// to_browser_ is closed first so the browser reads end-of-file on its command pipe. The loop then
// waits up to 50 × 100 ms = 5 s for it to exit.
DevTools::~DevTools() {
    if (to_browser_ >= 0) {
        close(to_browser_);
    }
    if (from_browser_ >= 0) {
        close(from_browser_);
    }
    if (pid_ > 0) {
        // Its command pipe closed, the browser ends by itself; a stuck one is ended.
        for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            usleep(100000);
        }
        // If the browser is still running after the grace period, it is killed and then reaped
        // with a blocking wait so no zombie is left.
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
}

// Replies arrive as JSON texts, each ended by a NUL byte, and received_ may hold several of them
// or a partial one. For example, with `{"id":1}\0{"me` buffered, the first text is returned and
// the rest is kept. One 90 s deadline covers the whole call. Text that is not a JSON object yields
// an empty object.
QJsonObject DevTools::next_message() {
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_TIMEOUT;
    for (;;) {
        const qsizetype end = received_.indexOf('\0');
        if (end >= 0) {
            const QByteArray message = received_.left(end);
            received_.remove(0, end + 1);
            return QJsonDocument::fromJson(message).object();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{from_browser_, POLLIN, 0};
        // The check on `left` is needed because poll with a negative timeout would wait forever.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            fail("the browser did not answer in time");
        }
        std::array<char, 65536> chunk{};
        const ssize_t got = read(from_browser_, chunk.data(), chunk.size());
        // A read of 0 means the browser closed its end, which usually means it has exited.
        if (got <= 0) {
            fail("the browser closed its pipe");
        }
        received_.append(chunk.data(), static_cast<qsizetype>(got));
    }
}

// Ids count up from 1 per instance. Once open() has attached to a page, sessionId routes each
// command to that page. The write loop handles partial writes.
QJsonObject DevTools::call(const QString& method, const QJsonObject& params) {
    const int id = next_id_++;
    QJsonObject command{{"id", id}, {"method", method}, {"params", params}};
    if (!session_.isEmpty()) {
        command["sessionId"] = session_;
    }
    QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t put =
            write(to_browser_, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent));
        if (put <= 0) {
            fail("cannot send " + method + " to the browser");
        }
        sent += put;
    }
    for (;;) {
        QJsonObject message = next_message();
        // Messages without an id are events. They are queued in order for wait_for_event, so a
        // reply cannot swallow them.
        if (!message.contains("id")) {
            events_.push_back(message);
            continue;
        }
        // Replies to other ids are dropped. Only this call's reply is returned.
        if (message["id"].toInt() != id) {
            continue;
        }
        if (message.contains("error")) {
            fail(method + ": " + QJsonDocument(message["error"].toObject()).toJson(QJsonDocument::Compact));
        }
        // A reply without "result" gives an empty object.
        return message["result"].toObject();
    }
}

// Queued events are used first, oldest first, then fresh ones are read. Every event that does not
// match is discarded, so it is not seen again.
void DevTools::wait_for_event(const QString& method) {
    for (;;) {
        QJsonObject message;
        if (!events_.empty()) {
            message = events_.front();
            events_.pop_front();
        } else {
            message = next_message();
        }
        if (message["method"].toString() == method) {
            return;
        }
    }
}

// session_ is cleared first so that createTarget and attachToTarget go to the browser itself and
// not to a previous page. With flatten true, the page's messages come on this same pipe tagged
// with the session.
void DevTools::open(const QUrl& url, int width, int height) {
    session_.clear();
    const QString target = call("Target.createTarget", {{"url", "about:blank"}})["targetId"].toString();
    session_ =
        call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"].toString();
    // Page events such as loadEventFired are only sent after Page.enable.
    call("Page.enable");
    resize(width, height);
    // Events queued before the navigation are dropped, so a load event of about:blank cannot end
    // the wait below.
    events_.clear();
    call("Page.navigate", {{"url", url.toString()}});
    wait_for_event("Page.loadEventFired");
}

// With deviceScaleFactor 1, one CSS pixel is one pixel of the screenshot.
void DevTools::resize(int width, int height) {
    call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

void DevTools::emulate_media(const QString& media) {
    call("Emulation.setEmulatedMedia", {{"media", media}});
}

// returnByValue asks for the result as JSON instead of a remote object handle. awaitPromise lets
// an async expression like MEASURE_LAYOUT resolve before the reply comes.
QJsonValue DevTools::evaluate(const QString& expression) {
    const QJsonObject answer = call(
        "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    if (answer.contains("exceptionDetails")) {
        fail("the page's script failed: " +
             QJsonDocument(answer["exceptionDetails"].toObject()).toJson(QJsonDocument::Compact));
    }
    return answer["result"].toObject()["value"];
}

// The clip starts at the page's top-left corner. With captureBeyondViewport, content below the 900
// px viewport is captured too. The PNG comes back as base64 in "data".
QByteArray DevTools::screenshot(int width, int height) {
    const QJsonObject clip{{"x", 0}, {"y", 0}, {"width", width}, {"height", height}, {"scale", 1}};
    const QJsonObject answer =
        call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}, {"clip", clip}});
    return QByteArray::fromBase64(answer["data"].toString().toLatin1());
}

} // namespace keenstack::test
