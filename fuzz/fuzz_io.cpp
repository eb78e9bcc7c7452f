// SPDX-License-Identifier: MIT
#include "fuzz_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QFile>
#include <QTemporaryDir>

namespace keenstack::fuzz {

namespace {

// Created once per process on the first call and shared by write_file and remove_file, so the same
// name always maps to the same path; the validity check runs on every call, so a folder that could
// not be made aborts each time.
const QTemporaryDir& folder() {
    static const QTemporaryDir dir;
    if (!dir.isValid()) {
        finding(QStringLiteral("no temporary folder: ") + dir.errorString());
    }
    return dir;
}

} // namespace

QString write_file(const QString& name, Bytes bytes) {
    const QString path = folder().filePath(name);
    QFile file(path);
    // Truncate drops whatever a longer earlier input left in the file, and a short write counts as
    // a finding rather than leaving a partial file behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
        finding(QStringLiteral("cannot write ") + path);
    }
    return path;
}

void remove_file(const QString& name) {
    QFile::remove(folder().filePath(name));
}

void finding(const QString& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

std::vector<Bytes> split_files(Bytes input, std::size_t max_files) {
    std::vector<Bytes> files;
    const auto* separator = reinterpret_cast<const std::uint8_t*>(FILE_SEPARATOR.data());
    // Stops after max_files − 1 cuts, so the last piece keeps the rest: with max_files 3,
    // "A⟨sep⟩B⟨sep⟩C⟨sep⟩D" gives A, B and "C⟨sep⟩D". With max_files 0 or 1, or no separator, the
    // whole input is one piece, and empty input gives one empty piece.
    while (files.size() + 1 < max_files) {
        const auto at = std::search(input.begin(), input.end(), separator, separator + FILE_SEPARATOR.size());
        if (at == input.end()) {
            break;
        }
        files.push_back(input.first(static_cast<std::size_t>(at - input.begin())));
        // Skips the piece just taken and its separator, so the search resumes right after it.
        input = input.subspan(files.back().size() + FILE_SEPARATOR.size());
    }
    files.push_back(input);
    return files;
}

} // namespace keenstack::fuzz
