// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Where the program and its data files lie.
namespace keenstack {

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
