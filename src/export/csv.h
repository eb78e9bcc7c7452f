// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "analysis/core/metrics.h"
#include "analysis/presentation.h"

// The measured values of a run as one CSV file for a spreadsheet: UTF-8 with byte-order mark,
// ";" between fields and CR LF after every row, so that a German spreadsheet opens it directly.
namespace keenstack {

/// One column of the CSV file: internal key, headers, and the text written for a record.
struct CsvColumn {
    const char* key;
    const char* de; ///< umlauts written as two letters, as spreadsheets of any code page read them
    const char* en;
    /// The cell of one record; `detail_reference` is the run's largest detail energy.
    QString (*value)(const Metrics& metrics, double detail_reference);
};

/// The 29 columns in file order.
extern const std::array<CsvColumn, 29> CSV_COLUMNS;

/// The file's bytes: headers in the current language ("de": German, else English), then one row
/// per record of the run in its order; numbers through num() of the current language.
QByteArray csv_bytes(const RunView& run);

/// Writes csv_bytes to `path`, which must not be one of `inputs` (the run's files). Throws
/// ExportError with the system's description of a failure.
void write_csv(const QString& path, const RunView& run, const QStringList& inputs);

/// Where the save dialogs of both exports start: the folder of the first path, or the user's home
/// folder when there is none.
QString default_export_dir(const QStringList& paths);

} // namespace keenstack
