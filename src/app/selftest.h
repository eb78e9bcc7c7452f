// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <ostream>

namespace keenstack {

/// Checks that the program's components and data files are there, prints the report and writes it
/// to "Keenstack_selftest.txt" beside the executable. Needs no Qt application object.
/// @return 0 when everything is in order, 1 otherwise.
int selftest();

/// The self-test for data in `base_dir` and an executable in `exe_dir`, which also receives the
/// result file; each line also goes to `out` when there is one.
int selftest(const QString& base_dir, const QString& exe_dir, std::ostream* out);

/// True for an installed program, false for one that runs from its build tree (recognised by the
/// CMakeCache.txt that CMake leaves next to the executable there).
bool is_installed(const QString& exe_dir);

} // namespace keenstack
