// SPDX-License-Identifier: MIT
#include "i18n/i18n.h"

#include "i18n/texts.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace keenstack {
namespace {

constexpr std::size_t index_of(std::string_view code) {
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
        if (LANGUAGES[i].code == code) {
            return i;
        }
    }
    return LANGUAGES.size();
}

constexpr std::size_t DEFAULT_INDEX = index_of(DEFAULT_LANGUAGE);
static_assert(DEFAULT_INDEX < LANGUAGES.size(), "the default language must be one of LANGUAGES");
// The one language that writes a decimal comma.
constexpr std::size_t GERMAN = index_of("de");

// The GUI thread switches the language while an analysis run may be calling t() and num().
std::atomic<std::size_t> current_language{DEFAULT_INDEX};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// The smallest positive double has 1074 decimals; more digits than that would all be zeros.
constexpr int MAX_DIGITS = 1074;
// Up to 309 integer digits of the largest double, sign and point.
constexpr std::size_t MAX_INTEGER_CHARS = 320;

const TextEntry* find_entry(const QString& key) {
    // Built once, on first use; a function-local static is initialised thread-safely.
    static const QHash<QString, const TextEntry*> index = [] {
        QHash<QString, const TextEntry*> result;
        result.reserve(static_cast<qsizetype>(TEXTS.size()));
        for (const TextEntry& entry : TEXTS) {
            result.insert(QString::fromLatin1(entry.key), &entry);
        }
        return result;
    }();
    return index.value(key, nullptr);
}

const TextArg* find_value(QStringView name, const TextArg* first, const TextArg* last) {
    // The last value of a name wins, so that plural()'s count overrides one a caller passed.
    const TextArg* found = nullptr;
    for (const TextArg* arg = first; arg != last; ++arg) {
        if (arg->name == name) {
            found = arg;
        }
    }
    return found;
}

// Replaces every {name}; if one has no value, the text is left as it is. Texts hold no literal
// braces, so every brace pair is a placeholder.
QString substitute(const QString& text, const TextArg* first, const TextArg* last) {
    QString result;
    qsizetype done = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'{', done);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
        if (close < 0) {
            break;
        }
        const TextArg* value = find_value(QStringView(text).sliced(open + 1, close - open - 1), first, last);
        if (value == nullptr) {
            return text;
        }
        result += QStringView(text).sliced(done, open - done);
        result += value->value;
        done = close + 1;
    }
    result += QStringView(text).sliced(done);
    return result;
}

QString lookup(const QString& key, const TextArg* first, const TextArg* last) {
    const TextEntry* entry = find_entry(key);
    if (entry == nullptr) {
        return key;
    }
    const char* text = entry->text[current_language.load()];
    if (*text == '\0') {
        text = entry->text[DEFAULT_INDEX];
    }
    // A text left empty in every language is empty on purpose (e.g. optional legal notes) and
    // stays empty rather than falling back to its key like a missing text would.
    const QString found = QString::fromUtf8(text);
    if (first == last) {
        return found;
    }
    return substitute(found, first, last);
}

} // namespace

void set_language(const QString& code) {
    // Characters outside Latin-1 become '?', which no language code contains.
    const QByteArray latin1 = code.toLatin1();
    const std::size_t index =
        index_of(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
    if (index < LANGUAGES.size()) {
        current_language.store(index);
    }
}

QString language() {
    return QString::fromLatin1(LANGUAGES[current_language.load()].code);
}

QString t(const QString& key, std::initializer_list<TextArg> values) {
    return lookup(key, values.begin(), values.end());
}

QString num(std::optional<double> value, int digits) {
    if (!value || std::isnan(*value)) {
        return QStringLiteral("—");
    }
    const int decimals = std::clamp(digits, 0, MAX_DIGITS);
    // to_chars with a precision prints the exact binary value correctly rounded, ties to even,
    // independent of the C locale; a negative value keeps its sign even when it rounds to zero.
    std::string buffer(MAX_INTEGER_CHARS + static_cast<std::size_t>(decimals), '\0');
    const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value,
                                    std::chars_format::fixed, decimals)
                          .ptr;
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (current_language.load() == GERMAN) {
        text.replace(u'.', u',');
    }
    return text;
}

QString num_general(double value) {
    QString text = QString::number(value, 'g', 6);
    if (current_language.load() == GERMAN) {
        text.replace(u'.', u',');
    }
    return text;
}

QString plural(long long count, const QString& key_one, const QString& key_many,
               std::initializer_list<TextArg> values) {
    std::vector<TextArg> all(values);
    all.emplace_back(QStringLiteral("count"), count);
    return lookup(count == 1 ? key_one : key_many, all.data(), all.data() + all.size());
}

QString escape_markup(QString text) {
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

} // namespace keenstack
