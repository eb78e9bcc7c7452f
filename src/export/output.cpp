// SPDX-License-Identifier: MIT
#include "export/output.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <variant>

#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

// Links followed at the end of a path before it counts as a loop, as the system counts them.
constexpr int MAX_LINKS = 40;
// Names tried for the temporary file before giving up.
constexpr int TEMPORARY_TRIES = 16;

// The catalogue's reason for an error of the system.
QString reason_for(int error) {
    switch (error) {
    case ENOSPC:
        return t(QStringLiteral("dialog.no_space"));
    case EDQUOT:
        return t(QStringLiteral("dialog.quota"));
    case EROFS:
        return t(QStringLiteral("dialog.read_only"));
    case EACCES:
    case EPERM:
        return t(QStringLiteral("dialog.no_permission"));
    case EISDIR:
        return t(QStringLiteral("dialog.is_folder"));
    case ENOENT:
    case ENOTDIR:
        return t(QStringLiteral("dialog.no_folder"));
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString failure(const QString& target, const QString& reason) {
    return t(QStringLiteral("dialog.write_failed"),
             {{QStringLiteral("path"), shown_path(target)}, {QStringLiteral("reason"), reason}});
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

// 0, or the error number of the write that failed.
int write_all(int fd, const QByteArray& bytes, detail::WriteCall write) {
    const char* data = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return ENOSPC; // a file that takes nothing more is full
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

// A device or a FIFO: replacing it by a regular file would break it, and truncating it means
// nothing.
int write_straight(const QString& target, const QByteArray& bytes, detail::WriteCall write) {
    FileDescriptor fd = open_path(target, O_WRONLY | O_NOCTTY);
    if (!fd.valid()) {
        return errno;
    }
    const int error = write_all(fd.get(), bytes, write);
    const int closed = ::close(fd.release()) == 0 ? 0 : errno;
    return error != 0 ? error : closed;
}

bool is_special(const std::optional<struct stat>& status) {
    return status && !S_ISREG(status->st_mode);
}

// Where a regular file is written: the file itself, or the file a link at the end of the path
// points to (also one that does not exist yet), as its folder and name.
std::variant<PathInFolder, int> file_place(const QString& target) {
    std::optional<PathInFolder> place = open_folder_of(target);
    for (int links = 0; place; ++links) {
        char buffer[PATH_MAX];
        const ssize_t length =
            readlinkat(place->folder.get(), place->leaf.constData(), buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINVAL || errno == ENOENT) {
                return std::move(*place); // no link: the file, or where it is to be made
            }
            return errno;
        }
        if (links == MAX_LINKS) {
            return ELOOP;
        }
        const QString to = path_from_bytes(QByteArray(buffer, length));
        if (to.startsWith(u'/')) {
            place = open_folder_of(to);
            continue;
        }
        // A relative link points from the folder that holds it.
        const qsizetype slash = to.lastIndexOf(u'/');
        FileDescriptor folder = open_path(slash < 0 ? QStringLiteral(".") : to.left(slash),
                                          O_PATH | O_DIRECTORY, 0, place->folder.get());
        if (!folder.valid()) {
            return errno;
        }
        place = PathInFolder{std::move(folder), path_bytes(to.mid(slash + 1))};
    }
    return errno;
}

// A new file beside the target that takes its place once it is complete, with the permissions of
// the file it replaces; dropped, unless committed, when it goes.
class Replacement {
public:
    /// Made in the target's folder, or the error number of why it cannot be.
    static std::variant<Replacement, int> beside(const QString& target) {
        std::variant<PathInFolder, int> found = file_place(target);
        if (const int* error = std::get_if<int>(&found)) {
            return *error;
        }
        Replacement replacement(std::move(std::get<PathInFolder>(found)));
        const int folder = replacement.place_.folder.get();
        const char* leaf = replacement.place_.leaf.constData();
        struct stat existing {};
        const bool exists = fstatat(folder, leaf, &existing, 0) == 0;
        if (exists && S_ISDIR(existing.st_mode)) {
            return EISDIR;
        }
        // A file the user may not write is not replaced behind its back.
        if (exists && faccessat(folder, leaf, W_OK, 0) != 0) {
            return errno;
        }
        for (int tries = 0; tries < TEMPORARY_TRIES && !replacement.fd_.valid(); ++tries) {
            replacement.temporary_ = replacement.place_.leaf + '.' +
                                     QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
            replacement.fd_ = FileDescriptor(::openat(folder, replacement.temporary_.constData(),
                                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!replacement.fd_.valid() && errno != EEXIST) {
                return errno;
            }
        }
        if (!replacement.fd_.valid()) {
            return EEXIST;
        }
        if (exists && fchmod(replacement.fd_.get(), existing.st_mode & 07777) != 0) {
            return errno;
        }
        return replacement;
    }

    Replacement(Replacement&&) = default;
    Replacement& operator=(Replacement&&) = delete;
    ~Replacement() {
        if (!committed_ && fd_.valid()) {
            fd_ = FileDescriptor();
            unlinkat(place_.folder.get(), temporary_.constData(), 0);
        }
    }

    int fd() const { return fd_.get(); }

    /// 0 once the new file has taken the target's place, on disk; else the error number, and the
    /// new file is gone.
    int commit() {
        // A full disk may show only now, when the written pages go to it.
        const int synced = fsync(fd_.get()) == 0 ? 0 : errno;
        const int closed = ::close(fd_.get()) == 0 ? 0 : errno;
        fd_.release();
        int error = synced != 0 ? synced : closed;
        if (error == 0 && renameat(place_.folder.get(), temporary_.constData(), place_.folder.get(),
                                   place_.leaf.constData()) != 0) {
            error = errno;
        }
        if (error != 0) {
            unlinkat(place_.folder.get(), temporary_.constData(), 0);
            return error;
        }
        committed_ = true;
        return 0;
    }

private:
    explicit Replacement(PathInFolder place) : place_(std::move(place)) {}

    PathInFolder place_;
    QByteArray temporary_;
    FileDescriptor fd_;
    bool committed_ = false;
};

} // namespace

QString write_failure(const QString& target, int error) {
    return failure(target, reason_for(error));
}

std::optional<QString> output_clash(const QString& target, const QStringList& inputs) {
    const std::optional<struct stat> output = path_status(target);
    if (!output || !S_ISREG(output->st_mode)) {
        return std::nullopt;
    }
    for (const QString& input : inputs) {
        const std::optional<struct stat> read = path_status(input);
        if (read && read->st_dev == output->st_dev && read->st_ino == output->st_ino) {
            return failure(target, t(QStringLiteral("dialog.input_file"),
                                     {{QStringLiteral("input"), shown_path(input)}}));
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
    const std::optional<struct stat> status = path_status(target);
    if (is_special(status)) {
        if (S_ISDIR(status->st_mode)) {
            return write_failure(target, EISDIR);
        }
        const std::optional<PathInFolder> place = open_folder_of(target);
        if (!place || faccessat(place->folder.get(), place->leaf.constData(), W_OK, 0) != 0) {
            return write_failure(target, errno);
        }
        return std::nullopt;
    }
    // Made and dropped again: the folder takes the temporary file the output is written through.
    const std::variant<Replacement, int> probe = Replacement::beside(target);
    if (const int* error = std::get_if<int>(&probe)) {
        return write_failure(target, *error);
    }
    return std::nullopt;
}

std::optional<QString> write_output(const QString& target, const QByteArray& bytes,
                                    const QStringList& inputs) {
    return detail::write_output(target, bytes, inputs, ::write);
}

namespace detail {

std::optional<QString> write_output(const QString& target, const QByteArray& bytes, const QStringList& inputs,
                                    WriteCall write) {
    if (std::optional<QString> clash = output_clash(target, inputs)) {
        return clash;
    }
    int error = 0;
    if (const std::optional<int> fd = stream_descriptor(target)) {
        error = write_all(*fd, bytes, write);
    } else if (const std::optional<struct stat> status = path_status(target); is_special(status)) {
        error = S_ISDIR(status->st_mode) ? EISDIR : write_straight(target, bytes, write);
    } else {
        std::variant<Replacement, int> made = Replacement::beside(target);
        if (const int* refused = std::get_if<int>(&made)) {
            error = *refused;
        } else {
            Replacement& replacement = std::get<Replacement>(made);
            error = write_all(replacement.fd(), bytes, write);
            if (error == 0) {
                error = replacement.commit();
            }
        }
    }
    if (error != 0) {
        return write_failure(target, error);
    }
    return std::nullopt;
}

} // namespace detail

} // namespace keenstack
