// SPDX-License-Identifier: MIT
#include "base/paths.h"

#include <QDir>
#include <QFileInfo>

#include <array>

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

} // namespace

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

} // namespace keenstack
