// SPDX-License-Identifier: MIT
#pragma once

// What the program takes from its start: the language and the files on the command line.

#include <QString>
#include <QStringList>

namespace keenstack {

/// Names the program to Qt before its application object exists: application and display name,
/// version, organisation (the settings store's) and the desktop entry its windows belong to.
void set_application_identity();

/// The language to start in: `stored` when it is a known code, else the default language.
QString start_language(const QString& stored);

/// The TIFF files among the command-line `arguments` (the program's own path first, each as
/// path_from_bytes decodes it), in the order given: existing files whose name ends in ".tif" or
/// ".tiff" in any case. Anything else is dropped.
QStringList startup_files(const QStringList& arguments);

/// The command line's arguments after the program's own path, each as path_from_bytes decodes
/// it, so that a file name that is no UTF-8 reaches the file system as it was given.
QStringList command_line(int argc, char** argv);

} // namespace keenstack
