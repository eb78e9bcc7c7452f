// SPDX-License-Identifier: MIT
#include "child_process.h"

#include <exception>
#include <fstream>

#include <QByteArray>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace keenstack::test {

QString in_child(const std::function<QString()>& body) {
    int channel[2];
    if (pipe(channel) != 0) {
        return QStringLiteral("(no pipe)");
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        QByteArray said;
        // Nothing may leave the child but through the pipe: the test framework above would go on
        // running the other tests in it.
        try {
            said = body().toUtf8();
        } catch (const std::exception& error) {
            said = QByteArray("(child threw: ") + error.what() + ')';
        }
        const bool written =
            write(channel[1], said.constData(), static_cast<std::size_t>(said.size())) == said.size();
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, got);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return QStringLiteral("(child ended with status %1)").arg(status);
    }
    return QString::fromUtf8(said);
}

namespace {

// The child's address space may grow by `headroom` bytes, less `pooled` where it is larger.
QString limited(std::uint64_t headroom, bool pooled, const std::function<QString()>& body) {
    return in_child([&] {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const auto size = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        const auto free = pooled ? static_cast<std::uint64_t>(mallinfo2().fordblks) : 0;
        if (free >= headroom) {
            return QStringLiteral("(the child has more room than that)");
        }
        const rlimit limit{size + headroom - free, size + headroom - free};
        return setrlimit(RLIMIT_AS, &limit) == 0 ? body() : QStringLiteral("(no limit)");
    });
}

} // namespace

QString in_child_with_headroom(std::uint64_t headroom, const std::function<QString()>& body) {
    return limited(headroom, false, body);
}

QString in_child_with_room(std::uint64_t room, const std::function<QString()>& body) {
    return limited(room, true, body);
}

} // namespace keenstack::test
