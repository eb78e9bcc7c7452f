// SPDX-License-Identifier: MIT
#pragma once

// The current language, text lookup by key and number formatting in that language.

#include <QString>

#include <array>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

namespace keenstack {

struct LanguageEntry {
    const char* code;
    const char* name;
};

/// The interface languages, code and own name, in the order of the language menu.
inline constexpr std::array<LanguageEntry, 2> LANGUAGES{{{"de", "Deutsch"}, {"en", "English"}}};
inline constexpr const char* DEFAULT_LANGUAGE = "de";

/// Makes `code` the current language; a code that is not in LANGUAGES is ignored.
/// Safe to call while other threads call t() and num().
void set_language(const QString& code);

/// The current language code, "de" until set_language() changes it.
QString language();

/// Any integer type but bool, so that counts and sizes need no cast.
template <typename T>
concept WholeNumber = std::is_integral_v<T> && !std::is_same_v<T, bool>;

/// A named value for t(): a text or a whole number (written in decimal digits).
/// Decimal numbers are formatted by the caller, with num() as a rule.
struct TextArg {
    TextArg(QString name, QString value) : name(std::move(name)), value(std::move(value)) {}
    TextArg(QString name, const char* value) : name(std::move(name)), value(QString::fromUtf8(value)) {}
    template <WholeNumber Integer>
    TextArg(QString name, Integer value) : name(std::move(name)), value(QString::number(value)) {}

    QString name;
    QString value;
};

/// The text of `key` in the current language with every {name} replaced by its value.
/// An unknown key gives the key itself. Without values, or when the text needs a value that
/// is missing, the text comes back unsubstituted so that the gap stays visible; values the
/// text does not use are ignored. Values are inserted as they are, markup included.
QString t(const QString& key, std::initializer_list<TextArg> values = {});

/// `value` in fixed-point notation with exactly `digits` decimals (0 to 1074), the exact binary
/// value rounded with ties to the even digit, no grouping, and a decimal comma in German.
/// An absent value, or one that is not a number, gives "—".
QString num(std::optional<double> value, int digits = 2);

/// `value` in the shortest general notation, as typed rather than as measured: up to six
/// significant digits without trailing zeros (2.0 → 2, 1.5 → 1.5, 203.2 → 203.2, 0.00001 → 1e-05),
/// with a decimal comma in German.
QString num_general(double value);

/// t() of `key_one` when `count` is exactly 1, else of `key_many`, with `count` among the values.
QString plural(long long count, const QString& key_one, const QString& key_many,
               std::initializer_list<TextArg> values = {});

/// `text` with &, < and > escaped, so that a file name or message put into a rich text stays text.
QString escape_markup(QString text);

} // namespace keenstack
