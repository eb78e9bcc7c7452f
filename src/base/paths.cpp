// SPDX-License-Identifier: MIT
#include "base/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <functional>

#include <dirent.h>
#include <unistd.h>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#endif

namespace keenstack {

namespace {

// Image formats an asset may come in; the first one found wins.
constexpr std::array<const char*, 7> ASSET_EXTENSIONS{".png", ".jpg", ".jpeg", ".webp",
                                                      ".bmp", ".ico", ".icns"};

// A byte that is no UTF-8 stands as this plus the byte, a lone low surrogate no text holds.
constexpr char16_t ESCAPE_BASE = 0xDC00;
constexpr char16_t FIRST_ESCAPE = 0xDC80;
constexpr char16_t LAST_ESCAPE = 0xDCFF;

// Length of the well-formed UTF-8 sequence at the start of `bytes` (no overlong forms, no
// surrogates, nothing beyond U+10FFFF); 0 when there is none.
qsizetype sequence_length(QByteArrayView bytes) {
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    qsizetype length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < lo || byte(1) > hi) {
        return 0;
    }
    for (qsizetype i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// Walks the text: `character` for each code point that is text (a pair of surrogates counting as
// one), `escaped` for each kept byte, and `character` with U+FFFD for any other lone surrogate.
void walk(const QString& text, const std::function<void(char32_t)>& character,
          const std::function<void(char)>& escaped) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            character(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= FIRST_ESCAPE && unit <= LAST_ESCAPE) {
            escaped(static_cast<char>(unit - ESCAPE_BASE));
        } else {
            character(QChar::isSurrogate(unit) ? char32_t{QChar::ReplacementCharacter} : char32_t{unit});
        }
    }
}

// Text without surrogates holds no kept byte and converts as it stands.
bool has_surrogates(const QString& path) {
    return std::any_of(path.begin(), path.end(), [](QChar c) { return c.isSurrogate(); });
}

// openat(2) of a path that fits into one call.
FileDescriptor open_short(int folder, const QByteArray& path, int flags, mode_t mode) {
    return FileDescriptor(::openat(folder, path.constData(), flags | O_CLOEXEC, mode));
}

} // namespace

QByteArray path_bytes(const QString& path) {
    if (!has_surrogates(path)) {
        return path.toUtf8();
    }
    QByteArray bytes;
    bytes.reserve(path.size());
    walk(
        path, [&bytes](char32_t c) { bytes += QString::fromUcs4(&c, 1).toUtf8(); },
        [&bytes](char byte) { bytes += byte; });
    return bytes;
}

QString path_from_bytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype run = 0; // start of the well-formed bytes not yet decoded
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = sequence_length(QByteArrayView(bytes).sliced(i));
        if (length > 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + run, i - run);
        text += QChar(static_cast<char16_t>(ESCAPE_BASE + static_cast<unsigned char>(bytes[i])));
        run = ++i;
    }
    return text + QString::fromUtf8(bytes.constData() + run, i - run);
}

QString path_from_url(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    // A path on another host has no bytes of this system.
    if (!url.host().isEmpty()) {
        return url.toLocalFile();
    }
    return path_from_bytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString shown_path(const QString& path) {
    if (!has_surrogates(path)) {
        return path;
    }
    QString shown;
    shown.reserve(path.size());
    walk(
        path, [&shown](char32_t c) { shown += QString::fromUcs4(&c, 1); },
        [&shown](char) { shown += QChar(QChar::ReplacementCharacter); });
    return shown;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    close();
}

// Keeps errno: a descriptor closed on the way out of a failure must not change what it says.
void FileDescriptor::close() noexcept {
    if (fd_ >= 0) {
        const int saved = errno;
        ::close(fd_);
        errno = saved;
        fd_ = -1;
    }
}

int FileDescriptor::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

FileDescriptor open_path(const QString& path, int flags, mode_t mode, int folder) {
    QByteArray bytes = path_bytes(path);
    if (bytes.size() < PATH_MAX) {
        return open_short(folder, bytes, flags, mode);
    }
    // The system takes at most PATH_MAX bytes at once: the folders on the way are opened in
    // pieces that fit, each cut at a slash.
    FileDescriptor on_the_way;
    while (bytes.size() >= PATH_MAX) {
        const qsizetype cut = bytes.left(PATH_MAX - 1).lastIndexOf('/');
        if (cut < 0) {
            errno = ENAMETOOLONG;
            return {};
        }
        FileDescriptor next =
            open_short(on_the_way.valid() ? on_the_way.get() : folder,
                       cut == 0 ? QByteArray("/") : bytes.left(cut), O_PATH | O_DIRECTORY, 0);
        if (!next.valid()) {
            return {};
        }
        on_the_way = std::move(next);
        bytes.remove(0, cut + 1);
    }
    return open_short(on_the_way.get(), bytes.isEmpty() ? QByteArray(".") : bytes, flags, mode);
}

std::optional<PathInFolder> open_folder_of(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    PathInFolder split{
        slash < 0 ? FileDescriptor(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC))
                  : open_path(slash == 0 ? QStringLiteral("/") : path.left(slash), O_PATH | O_DIRECTORY),
        path_bytes(path.mid(slash + 1))};
    if (!split.folder.valid()) {
        return std::nullopt;
    }
    return split;
}

std::optional<struct stat> path_status(const QString& path) {
    struct stat status {};
    const QByteArray bytes = path_bytes(path);
    if (bytes.size() < PATH_MAX) {
        if (::stat(bytes.constData(), &status) != 0) {
            return std::nullopt;
        }
        return status;
    }
    const std::optional<PathInFolder> split = open_folder_of(path);
    if (!split || ::fstatat(split->folder.get(), split->leaf.constData(), &status, 0) != 0) {
        return std::nullopt;
    }
    return status;
}

// QCoreApplication knows this only once it exists, and the self-test runs without one.
QString executable_dir() {
#if defined(Q_OS_WIN)
    std::array<wchar_t, 32768> path{};
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return QFileInfo(QString::fromWCharArray(path.data(), static_cast<qsizetype>(length))).absolutePath();
#elif defined(Q_OS_MACOS)
    std::array<char, 4096> path{};
    auto length = static_cast<uint32_t>(path.size());
    if (_NSGetExecutablePath(path.data(), &length) != 0) {
        return QDir::currentPath();
    }
    return QFileInfo(QString::fromUtf8(path.data())).canonicalPath();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#endif
}

QString base_dir(const QString& exe_dir) {
    const QString installed = QDir::cleanPath(exe_dir + "/../share/keenstack");
    return QFileInfo(installed).isDir() ? installed : exe_dir;
}

const QString& base_dir() {
    static const QString dir = base_dir(executable_dir());
    return dir;
}

const QString ASSET_DIR = base_dir() + "/assets";

std::optional<QString> asset(const QString& basename, const QString& asset_dir) {
    if (!QFileInfo(asset_dir).isDir()) {
        return std::nullopt;
    }
    for (const char* extension : ASSET_EXTENSIONS) {
        const QString path = asset_dir + '/' + basename + extension;
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> files_in_folder(const QString& folder) {
    FileDescriptor fd = open_path(folder.isEmpty() ? QStringLiteral(".") : folder, O_RDONLY | O_DIRECTORY);
    if (!fd.valid()) {
        return std::nullopt;
    }
    DIR* listing = fdopendir(fd.get());
    if (listing == nullptr) {
        return std::nullopt;
    }
    fd.release(); // closed with the listing
    QStringList names;
    while (const dirent* entry = readdir(listing)) {
        struct stat status {};
        const bool file =
            entry->d_type == DT_REG ||
            ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
             fstatat(dirfd(listing), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode));
        if (file) {
            names.append(path_from_bytes(QByteArray(entry->d_name)));
        }
    }
    closedir(listing);
    return names;
}

} // namespace keenstack
