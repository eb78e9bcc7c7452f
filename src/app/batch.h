// SPDX-License-Identifier: MIT
#pragma once

// The run without a window: command-line options, the outputs and the ranking on standard output.

#include <optional>
#include <variant>

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "analysis/run.h"

namespace keenstack {

/// A headless run asked for on the command line. Each output path is empty when not asked for;
/// at least one is set.
struct BatchOptions {
    RunSettings settings;
    std::optional<QString> language;
    QString json_path;
    QString csv_path;
    QString html_path;
};

/// True when the arguments (the program's path excluded) ask for a run without a window or for
/// the summary of its options (--help, -h).
bool is_batch_command(const QStringList& arguments);

/// The options of a batch command, or a message naming the bad argument. Unset values keep the
/// defaults of `defaults` (stored profile, alignment on, automatic window, no optics).
std::variant<BatchOptions, QString> parse_batch_arguments(const QStringList& arguments,
                                                          const RunSettings& defaults);

/// Runs a batch command: progress to `err`, a ranking table to `out`, and the JSON, CSV and HTML
/// files asked for, the last two as the window's exports write them; with --help or -h only the
/// summary of the options to `out`.
/// Exit code 0 for a finished run or help, 1 for a failed run, 2 for a usage error.
int run_batch(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace keenstack
