// SPDX-License-Identifier: MIT
#include "child_process.h"

#include <exception>
#include <fstream>

#include <QByteArray>

#include <QFile>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mount.h>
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

namespace {

bool write_text(const char* path, const QByteArray& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && write(fd, text.constData(), static_cast<std::size_t>(text.size())) == text.size();
    if (fd >= 0) {
        close(fd);
    }
    return written;
}

// A mount namespace of this process's own: as root directly, else as the root of a new user
// namespace that maps this user.
bool own_mount_namespace() {
    if (unshare(CLONE_NEWNS) == 0) {
        return true;
    }
    const QByteArray uid = QByteArray::number(getuid());
    const QByteArray gid = QByteArray::number(getgid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && write_text("/proc/self/setgroups", "deny") &&
           write_text("/proc/self/uid_map", "0 " + uid + " 1") &&
           write_text("/proc/self/gid_map", "0 " + gid + " 1");
}

} // namespace

QString in_child_on_tmpfs(const QString& folder, int kilobytes, const std::function<QString()>& body) {
    return in_child([&] {
        // Private, so that the mount stays in this namespace.
        if (!own_mount_namespace() || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return NO_TMPFS;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
            return NO_TMPFS;
        }
        return body();
    });
}

QString in_child_with_room(std::uint64_t room, const std::function<QString()>& body) {
    return limited(room, true, body);
}

} // namespace keenstack::test
