// SPDX-License-Identifier: MIT
#include "export/save.h"

#include <QSaveFile>

namespace keenstack {

void save_bytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw ExportError(file.errorString());
    }
}

} // namespace keenstack
