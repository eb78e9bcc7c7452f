// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QString>

namespace keenstack {

/// A file of an export could not be written; the message describes why, for the user.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

/// Writes `bytes` as the whole content of `path`. Throws ExportError with the system's description.
void save_bytes(const QString& path, const QByteArray& bytes);

} // namespace keenstack
