// SPDX-License-Identifier: MIT
#include "export/save.h"

#include "export/output.h"

namespace keenstack {

void save_bytes(const QString& path, const QByteArray& bytes, const QStringList& inputs) {
    // write_output returns a reason only on failure; that reason becomes the ExportError's message
    // for the user.
    if (const std::optional<QString> problem = write_output(path, bytes, inputs)) {
        throw ExportError(*problem);
    }
}

} // namespace keenstack
