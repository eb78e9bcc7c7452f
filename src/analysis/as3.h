// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>

// AutoStakkert's stacking log (.as3) beside a stack: its "Median quality" rates the frames
// used for that stack, comparable only within one recording. The log is optional, so
// nothing here fails: every problem gives an absent result.
namespace keenstack {

/// The log belonging to a TIFF: base.as3 beside it, else the log in its folder whose stem is
/// the longest case-insensitive prefix of the TIFF's stem (AutoStakkert appends suffixes such
/// as "_lapl6_ap120_conv" to the stacks it writes). Absent when there is none.
std::optional<QString> find_as3(const QString& tiff_path);

/// The first "Median quality" number in the first 200000 characters of a log; absent when
/// the file is missing, unreadable or has no such number.
std::optional<double> read_median_quality_from(const QString& log_path);

/// read_median_quality_from applied to the log that find_as3 finds for the TIFF.
std::optional<double> read_median_quality(const QString& tiff_path);

} // namespace keenstack
