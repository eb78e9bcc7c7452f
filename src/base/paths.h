// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

// Where the program and its data files lie, and how the paths of the user's files reach the file
// system: as the bytes it knows them by, also where they are no UTF-8 or longer than one call of
// the system takes.
namespace keenstack {

/// The bytes by which the file system knows `path`: UTF-8, but for the characters U+DC80 … U+DCFF
/// that path_from_bytes puts for bytes that are no UTF-8, which become those bytes again.
QByteArray path_bytes(const QString& path);

/// A name from the file system (an argument of the command line, a folder entry) as text: UTF-8,
/// each byte that is no part of valid UTF-8 kept as the lone surrogate U+DC00 + byte, so that
/// path_bytes gives the very bytes back.
QString path_from_bytes(const QByteArray& bytes);

/// The local path of a file URL (as a drop hands it over), its bytes kept as path_from_bytes keeps
/// them; empty for a URL of anything but a local file.
QString path_from_url(const QUrl& url);

/// The path as the user is shown it: each byte that path_from_bytes kept as U+FFFD.
QString shown_path(const QString& path);

/// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    /// Hands the descriptor over; this one is empty afterwards.
    int release() noexcept;

private:
    void close() noexcept;

    int fd_ = -1;
};

/// Opens `path` as openat(2) does relative to `folder` (AT_FDCWD: the current folder), close-on-exec,
/// also where it is longer than the system takes in one call: the folders on its way are then
/// opened one after another. Invalid, with errno set, on failure.
FileDescriptor open_path(const QString& path, int flags, mode_t mode = 0, int folder = AT_FDCWD);

/// The folder that holds the last component of `path`, opened for the *at calls (O_PATH), and that
/// component; for a path without a slash the current folder. Absent, with errno set, on failure.
struct PathInFolder {
    FileDescriptor folder;
    QByteArray leaf;
};
std::optional<PathInFolder> open_folder_of(const QString& path);

/// stat(2) of `path`, a link at its end followed; absent, with errno set, when there is nothing.
std::optional<struct stat> path_status(const QString& path);

/// The names of the regular files in `folder` (the current folder when empty), links to one
/// included, as path_from_bytes gives them, in the order the system lists them. Absent, with
/// errno set, when the folder cannot be read.
std::optional<QStringList> files_in_folder(const QString& folder);

/// Folder of the running executable, found without a Qt application object.
QString executable_dir();

/// The folder with the program's data files for an executable in `exe_dir`: an installed program
/// keeps them in `<prefix>/share/keenstack` beside `<prefix>/bin`; otherwise (a build tree, or an
/// unpacked copy) they lie next to the executable.
QString base_dir(const QString& exe_dir);
/// The base directory of this run, found once.
const QString& base_dir();

/// The folder `assets` in the program's base directory, fixed at start.
extern const QString ASSET_DIR;

/// The first existing file `basename` + extension in `asset_dir`, trying ".png", ".jpg", ".jpeg",
/// ".webp", ".bmp", ".ico" and ".icns" in this order; absent when the folder or every such file is
/// missing. Assets are optional.
std::optional<QString> asset(const QString& basename, const QString& asset_dir = ASSET_DIR);

} // namespace keenstack
