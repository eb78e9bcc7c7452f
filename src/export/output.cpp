// SPDX-License-Identifier: MIT
#include "export/output.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keenstack {

namespace {

std::optional<struct stat> status_of(const QString& path) {
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return status;
}

QString system_error() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The descriptor the process already holds for /dev/stdout, /dev/stderr or /dev/fd/N: written
// through it, the output lands where the stream goes, after what was written to it before,
// whether that is a terminal, a pipe or a file.
std::optional<int> stream_descriptor(const QString& target) {
    if (target == QStringLiteral("/dev/stdout")) {
        return STDOUT_FILENO;
    }
    if (target == QStringLiteral("/dev/stderr")) {
        return STDERR_FILENO;
    }
    static const QRegularExpression numbered(QStringLiteral("^/(?:dev/fd|proc/self/fd)/([0-9]{1,9})$"));
    const QRegularExpressionMatch match = numbered.match(target);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

std::optional<QString> write_all(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return system_error();
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return std::nullopt;
}

// A device or a FIFO: replacing it by a regular file would break it, and truncating it means
// nothing.
std::optional<QString> write_straight(const QString& target, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return system_error();
    }
    std::optional<QString> problem = write_all(fd, bytes);
    if (::close(fd) != 0 && !problem) {
        problem = system_error();
    }
    return problem;
}

bool is_special(const std::optional<struct stat>& status) {
    return status && !S_ISREG(status->st_mode);
}

} // namespace

std::optional<QString> output_clash(const QString& target, const QStringList& inputs) {
    const std::optional<struct stat> output = status_of(target);
    if (!output || !S_ISREG(output->st_mode)) {
        return std::nullopt;
    }
    for (const QString& input : inputs) {
        const std::optional<struct stat> read = status_of(input);
        if (read && read->st_dev == output->st_dev && read->st_ino == output->st_ino) {
            return QStringLiteral("it is the input file %1").arg(input);
        }
    }
    return std::nullopt;
}

std::optional<QString> output_problem(const QString& target, const QStringList& inputs) {
    if (std::optional<QString> clash = output_clash(target, inputs)) {
        return clash;
    }
    if (stream_descriptor(target)) {
        return std::nullopt;
    }
    const std::optional<struct stat> status = status_of(target);
    if (is_special(status)) {
        if (S_ISDIR(status->st_mode)) {
            return QString::fromLocal8Bit(std::strerror(EISDIR));
        }
        return access(QFile::encodeName(target).constData(), W_OK) == 0 ? std::nullopt
                                                                        : std::optional(system_error());
    }
    // Made and dropped again: the folder takes the temporary file the output is written through.
    QSaveFile probe(target);
    if (!probe.open(QIODevice::WriteOnly)) {
        return probe.errorString();
    }
    probe.cancelWriting();
    return std::nullopt;
}

std::optional<QString> write_output(const QString& target, const QByteArray& bytes,
                                    const QStringList& inputs) {
    if (std::optional<QString> clash = output_clash(target, inputs)) {
        return clash;
    }
    if (const std::optional<int> fd = stream_descriptor(target)) {
        return write_all(*fd, bytes);
    }
    if (is_special(status_of(target))) {
        return write_straight(target, bytes);
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace keenstack
