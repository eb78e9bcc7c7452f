// SPDX-License-Identifier: MIT
#pragma once

// The self-test start mode: are the components and data files there?

#include <QString>

#include <ostream>

namespace keenstack {

/// Checks that the program's components and data files are there, prints the report and writes it
/// to "Keenstack_selftest.txt" in result_dir(). Needs no Qt application object.
/// @return 0 when everything is in order, 1 otherwise.
int selftest();

/// The self-test for data in `base_dir` and an executable in `exe_dir`; the result file goes into
/// `result_dir`, and each line also to `out` when there is one.
int selftest(const QString& base_dir, const QString& exe_dir, const QString& result_dir, std::ostream* out);

/// The folder that receives the self-test's result file: the executable's own folder when the data
/// lie beside it (a build tree, an unpacked copy); for a program installed with its data in
/// `<prefix>/share/keenstack`, whose `<prefix>/bin` a user cannot write, the user's data folder
/// (`$XDG_DATA_HOME/ORVALUX/Keenstack`, by default `~/.local/share/ORVALUX/Keenstack`).
QString result_dir(const QString& base_dir, const QString& exe_dir);

/// True for an installed program, false for one that runs from its build tree (recognised by the
/// CMakeCache.txt that CMake leaves next to the executable there).
bool is_installed(const QString& exe_dir);

} // namespace keenstack
