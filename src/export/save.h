// SPDX-License-Identifier: MIT
#pragma once

// Writing an export's file, and the failure an export reports.

#include <stdexcept>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace keenstack {

/// A file of an export could not be written; the message describes why, for the user.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

/// Writes `bytes` as the whole content of `path` through the one output writer (write_output),
/// which refuses a target that is one of `inputs`. Throws ExportError with its reason.
void save_bytes(const QString& path, const QByteArray& bytes, const QStringList& inputs);

} // namespace keenstack
