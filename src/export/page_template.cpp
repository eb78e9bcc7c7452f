// SPDX-License-Identifier: MIT
#include "export/page_template.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"
#include "export/save.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

// Characters treated as blank around tag contents and in the empty-template check.
constexpr const char* WHITE_SPACE = " \t\r\n";

// An all-blank string gives an empty string; otherwise find_last_not_of cannot return npos,
// because at least one non-blank character exists.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(WHITE_SPACE) - first + 1);
}

QString broken(const QString& reason) {
    return t(QStringLiteral("dialog.template_broken"), {{QStringLiteral("reason"), reason}});
}

// `key` is a message catalogue key; `open` stays empty for messages that do not name the section
// still open.
QString section_reason(const char* key, const std::string& name, int line, const std::string& open = {}) {
    return t(QString::fromLatin1(key), {{QStringLiteral("name"), QString::fromStdString(name)},
                                        {QStringLiteral("line"), line},
                                        {QStringLiteral("open"), QString::fromStdString(open)}});
}

// Reads the tags as the renderer does: "{{" and "}}" until a tag "{{=<% %>=}}" sets other
// delimiters, a triple mustache taking one brace more, and the first character of a tag telling
// its kind.
class TemplateReader {
public:
    explicit TemplateReader(const std::string& text) : text_(text) {}

    // Scans from tag to tag; each iteration looks at the literal text before the next open
    // delimiter and then at the tag itself. The first problem found ends the scan.
    std::optional<QString> problem() {
        std::size_t at = 0;
        while (at < text_.size()) {
            const std::size_t start = text_.find(open_, at);
            const std::size_t literal_end = start == std::string::npos ? text_.size() : start;
            // find_first_not_of returns npos when the stretch is all blank, and npos is never less
            // than literal_end; a template made only of tags and blanks therefore counts as empty.
            has_text_ = has_text_ || text_.find_first_not_of(WHITE_SPACE, at) < literal_end;
            if (start == std::string::npos) {
                break;
            }
            const int line = line_at(start);
            std::size_t end = text_.find(close_, start + 1);
            // Also catches a close delimiter that overlaps the open one: with delimiters <% %>,
            // the text "<%>" finds "%>" at 1, which is less than 2.
            if (end == std::string::npos || end < start + open_.size()) {
                return broken(
                    t(QStringLiteral("dialog.template_open_tag"), {{QStringLiteral("line"), line}}));
            }
            const std::size_t inner = start + open_.size();
            // Triple mustache, for example "{{{name}}}": "}}" is first found at 7 and the
            // character at 9 is '}', so end moves to 8. The content becomes "{name}", whose first
            // character marks it as neither a section nor a close.
            if (text_[inner] == '{' && end + close_.size() < text_.size() &&
                text_[end + close_.size()] == '}') {
                ++end;
            }
            if (std::optional<QString> reason = tag(text_.substr(inner, end - inner), line)) {
                return broken(*reason);
            }
            at = end + close_.size();
        }
        // The innermost section still open is reported, with the line where it was opened.
        if (!sections_.empty()) {
            return broken(
                section_reason("dialog.template_unclosed", sections_.back().name, sections_.back().line));
        }
        if (!has_text_) {
            return broken(t(QStringLiteral("dialog.template_empty")));
        }
        return std::nullopt;
    }

private:
    struct Section {
        std::string name;
        int line;
    };

    // A set-delimiter tag without a blank between its two delimiters leaves the current delimiters
    // unchanged and is not reported.
    std::optional<QString> tag(const std::string& inside, int line) {
        if (inside.size() >= 2 && inside.front() == '=' && inside.back() == '=') {
            const std::string delimiters = trimmed(inside.substr(1, inside.size() - 2));
            const std::size_t gap = delimiters.find_first_of(WHITE_SPACE);
            if (gap != std::string::npos) {
                open_ = delimiters.substr(0, gap);
                close_ = trimmed(delimiters.substr(gap));
            }
            return std::nullopt;
        }
        const std::string content = trimmed(inside);
        if (content.empty()) {
            return std::nullopt;
        }
        // The character after the kind mark starts the name, which is trimmed, so "# items " gives
        // "items".
        const std::string name = trimmed(content.substr(1));
        if (content.front() == '#' || content.front() == '^') {
            // Checked before the push, so no more than TEMPLATE_MAX_DEPTH sections are ever open
            // at once.
            if (static_cast<int>(sections_.size()) == TEMPLATE_MAX_DEPTH) {
                return t(QStringLiteral("dialog.template_too_deep"),
                         {{QStringLiteral("depth"), TEMPLATE_MAX_DEPTH}, {QStringLiteral("line"), line}});
            }
            sections_.push_back({name, line});
        } else if (content.front() == '/') {
            if (sections_.empty()) {
                return section_reason("dialog.template_stray_close", name, line);
            }
            // A close must name the innermost open section; closing an outer section first is
            // reported together with the name that was expected.
            if (sections_.back().name != name) {
                return section_reason("dialog.template_mismatch", name, line, sections_.back().name);
            }
            sections_.pop_back();
        }
        return std::nullopt;
    }

    // Counted on from the last tag, so that a template of many tags is read in one pass.
    int line_at(std::size_t position) {
        // Positions only grow, because the scan moves forward, so each newline is counted once;
        // position must not be smaller than counted_.
        line_ += static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                             text_.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
        counted_ = position;
        return line_;
    }

    // A reference: the string must outlive the reader. template_problem uses a temporary reader
    // within a single expression.
    const std::string& text_;
    std::string open_ = "{{";
    std::string close_ = "}}";
    std::vector<Section> sections_;
    bool has_text_ = false;
    int line_ = 1;
    std::size_t counted_ = 0;
};

QString unreadable(const QString& path, int error) {
    return t(QStringLiteral("dialog.template_unreadable"),
             {{QStringLiteral("path"), shown_path(path)},
              {QStringLiteral("reason"), QString::fromLocal8Bit(std::strerror(error))}});
}

} // namespace

std::optional<QString> template_problem(const std::string& text) {
    return TemplateReader(text).problem();
}

// Opened with O_NONBLOCK so that a FIFO of that name does not block the open while waiting for a
// writer; the regular-file check below then rejects it.
std::string read_template(const QString& path) {
    const QString missing =
        t(QStringLiteral("dialog.template_missing"), {{QStringLiteral("path"), shown_path(path)}});
    const FileDescriptor file = open_path(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file.valid()) {
        // A path that does not exist, or passes through something that is not a folder, reads as a
        // missing template; any other error gets the system's description.
        throw ExportError(errno == ENOENT || errno == ENOTDIR ? missing : unreadable(path, errno));
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0) {
        throw ExportError(unreadable(path, errno));
    }
    // A folder, a FIFO or a device of that name is no template file.
    if (!S_ISREG(status.st_mode)) {
        throw ExportError(missing);
    }
    // The size is shown in whole mebibytes, rounded down by the shift.
    const QString too_large = broken(
        t(QStringLiteral("dialog.template_too_large"), {{QStringLiteral("size"), TEMPLATE_MAX_BYTES >> 20}}));
    // Refuses an oversized file before reading any of it.
    if (status.st_size > TEMPLATE_MAX_BYTES) {
        throw ExportError(too_large);
    }
    // One byte more than allowed tells a file that has grown since.
    std::string text(static_cast<std::size_t>(TEMPLATE_MAX_BYTES) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t read = ::read(file.get(), text.data() + got, text.size() - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw ExportError(unreadable(path, errno));
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    // More bytes than the limit means the file grew after fstat.
    if (got > static_cast<std::size_t>(TEMPLATE_MAX_BYTES)) {
        throw ExportError(too_large);
    }
    text.resize(got);
    // Only a template that passes the same tag check as template_problem is returned.
    if (const std::optional<QString> problem = template_problem(text)) {
        throw ExportError(*problem);
    }
    return text;
}

// The same message that template_problem gives for a template with no text outside its tags.
QString empty_page_failure() {
    return broken(t(QStringLiteral("dialog.template_empty")));
}

} // namespace keenstack
