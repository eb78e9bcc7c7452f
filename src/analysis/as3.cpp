// SPDX-License-Identifier: MIT
#include "analysis/as3.h"

#include <algorithm>
#include <cmath>

#include <cerrno>

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

#include <unistd.h>

#include "base/paths.h"

namespace keenstack {

namespace {

constexpr qsizetype MAX_CHARS = 200000;
// The characters take at most four bytes each in UTF-8. More bytes are needed only where some are
// undecodable, which count for no character: a log of nothing else would be read whole.
constexpr qint64 MAX_BYTES = 4 * qint64{MAX_CHARS};
constexpr qint64 CHUNK_BYTES = 64 * 1024;

// A file name without its last extension; leading dots belong to the name (".as3" stays).
QString strip_extension(const QString& name) {
    qsizetype leading_dots = 0;
    while (leading_dots < name.size() && name[leading_dots] == u'.') {
        ++leading_dots;
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= leading_dots ? name.left(dot) : name;
}

// The log's first 200000 characters as UTF-8 with undecodable bytes dropped and line ends
// made "\n", from its first 800000 bytes at most. Reads chunk by chunk so that a huge log is not
// read whole.
std::optional<QString> read_head(const QString& path) {
    const FileDescriptor file = open_path(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file.valid()) {
        return std::nullopt;
    }
    // A leading byte-order mark stays a character, as any other.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text;
    bool after_cr = false;
    qint64 bytes_read = 0;
    QByteArray bytes(CHUNK_BYTES, Qt::Uninitialized);
    while (text.size() < MAX_CHARS && bytes_read < MAX_BYTES) {
        const ssize_t got = ::read(file.get(), bytes.data(),
                                   static_cast<std::size_t>(std::min(CHUNK_BYTES, MAX_BYTES - bytes_read)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes_read += got;
        // The decoder puts a replacement character where bytes were invalid; those go.
        const QString part = decoder.decode(QByteArrayView(bytes.constData(), got));
        for (const QChar c : part) {
            if (c == QChar::ReplacementCharacter) {
                continue;
            }
            if (after_cr && c == u'\n') {
                after_cr = false;
                continue;
            }
            after_cr = c == u'\r';
            text += after_cr ? QChar(u'\n') : c;
        }
    }
    text.truncate(MAX_CHARS);
    return text;
}

bool is_file(const QString& path) {
    const std::optional<struct stat> status = path_status(path);
    return status && S_ISREG(status->st_mode);
}

} // namespace

std::optional<QString> find_as3(const QString& tiff_path) {
    if (tiff_path.isEmpty()) {
        return std::nullopt;
    }
    const QString path = QDir::fromNativeSeparators(tiff_path);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash + 1);
    const QString stem = strip_extension(path.mid(slash + 1));
    const QString beside = folder + stem + QStringLiteral(".as3");
    if (is_file(beside)) {
        return beside;
    }

    // Sorted by name so that the same folder always gives the same answer.
    QStringList entries = files_in_folder(folder).value_or(QStringList());
    entries.sort();
    const QString wanted = stem.toLower();
    QString winner;
    qsizetype winner_length = -1;
    for (const QString& name : entries) {
        if (!name.toLower().endsWith(QStringLiteral(".as3"))) {
            continue;
        }
        const QString candidate = strip_extension(name).toLower();
        if (wanted.startsWith(candidate) && candidate.size() > winner_length) {
            winner = name;
            winner_length = candidate.size();
        }
    }
    if (winner_length < 0) {
        return std::nullopt;
    }
    return folder + winner;
}

std::optional<double> read_median_quality_from(const QString& log_path) {
    if (log_path.isEmpty() || !is_file(log_path)) {
        return std::nullopt;
    }
    const std::optional<QString> text = read_head(log_path);
    if (!text) {
        return std::nullopt;
    }
    // Unicode properties make \s take every kind of white space and line break; [0-9] stays
    // ASCII digits.
    const QRegularExpression pattern(
        QStringLiteral(R"(median[\s_-]*quality\s*[:=]?\s*([0-9]+(?:[.,][0-9]+)?))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(*text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = match.captured(1).replace(u',', u'.').toDouble(&ok);
    // Hundreds of digits make no finite number.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> read_median_quality(const QString& tiff_path) {
    return read_median_quality_from(find_as3(tiff_path).value_or(QString()));
}

} // namespace keenstack
