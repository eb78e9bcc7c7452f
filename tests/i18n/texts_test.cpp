// SPDX-License-Identifier: MIT
#include "i18n/texts.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace keenstack {
namespace {

// The texts the maker leaves blank on purpose.
const QSet<QString> EMPTY_ON_PURPOSE{"app.disclaimer", "app.about_terms", "app.about_licence_file",
                                     "report.licence"};

// Checks the static text catalogue TEXTS directly and cross-checks it against the program's
// sources; FAMILIES lists the allowed first segment of a key. find() scans the catalogue by key
// and text_of() decodes one language's UTF-8 text, which the tests use to check key syntax and
// uniqueness, both languages filled except the intentional blanks, matching placeholders, and
// exact characters in tricky entries. A small scanner, call_arguments feeding collect_keys under
// keys_looked_up, pulls literal keys out of t() and plural() calls; one test pins it on a sample,
// another runs it over every source file under src and expects each key or key prefix to exist.
const QStringList FAMILIES{"app",    "header", "sampling", "drop",   "winner",  "optics", "image",   "chart",
                           "table",  "col",    "snr",      "detail", "verdict", "reason", "quality", "warn",
                           "dialog", "menu",   "doc",      "donate", "button",  "report"};

// Index 0 is German and 1 English, as the exact-text test below relies on; the catalogue stores
// UTF-8 bytes.
QString text_of(const TextEntry& entry, std::size_t language) {
    return QString::fromUtf8(entry.text[language]);
}

// Linear scan, first match wins, nullptr when absent; duplicates are caught separately by the
// uniqueness test.
const TextEntry* find(const QString& key) {
    for (const TextEntry& entry : TEXTS) {
        if (key == QLatin1String(entry.key)) {
            return &entry;
        }
    }
    return nullptr;
}

// Names inside single-level braces. Sorting and dropping duplicates makes the comparison ignore
// order and repetition, so "{a} {a} {b}" and "{b} {a}" give the same list.
QStringList placeholders(const QString& text) {
    static const QRegularExpression brace(QStringLiteral("\\{([^{}]*)\\}"));
    QStringList names;
    for (const auto& match : brace.globalMatch(text)) {
        names.append(match.captured(1));
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

TEST(Texts, KeysAreUniqueAndDottedLowerCaseWordsOfAKnownFamily) {
    // A lowercase family, a dot, then underscore-joined lowercase words. The optional profile.
    // segment is allowed only under header.profile., so header.profile.sun passes while
    // drop.profile.sun matches the pattern but fails the check below.
    static const QRegularExpression syntax(
        QStringLiteral("^([a-z]+)\\.(profile\\.)?[a-z0-9]+(_[a-z0-9]+)*$"));
    QSet<QString> seen;
    for (const TextEntry& entry : TEXTS) {
        const QString key = QString::fromLatin1(entry.key);
        const auto match = syntax.match(key);
        EXPECT_TRUE(match.hasMatch()) << entry.key;
        // On a failed match captured(1) is empty, which is not a family, so a malformed key also
        // fails here.
        EXPECT_TRUE(FAMILIES.contains(match.captured(1))) << entry.key;
        EXPECT_TRUE(match.captured(2).isEmpty() || key.startsWith(QStringLiteral("header.profile.")))
            << entry.key;
        // seen flags any key listed more than once.
        EXPECT_FALSE(seen.contains(key)) << "twice: " << entry.key;
        seen.insert(key);
    }
}

// A text may be empty only for a key in the blank set, and then in every language; the second loop
// also requires every blank key to be in the catalogue.
TEST(Texts, EveryEntryHasBothLanguagesExceptTheBlankOnes) {
    for (const TextEntry& entry : TEXTS) {
        const bool blank = EMPTY_ON_PURPOSE.contains(QLatin1String(entry.key));
        for (std::size_t lang = 0; lang < LANGUAGES.size(); ++lang) {
            // A null text would be dereferenced by text_of, so this stops the test first.
            ASSERT_NE(entry.text[lang], nullptr) << entry.key;
            EXPECT_EQ(text_of(entry, lang).isEmpty(), blank) << entry.key << ' ' << LANGUAGES[lang].code;
        }
    }
    for (const QString& key : EMPTY_ON_PURPOSE) {
        EXPECT_NE(find(key), nullptr) << key.toStdString();
    }
}

TEST(Texts, PlaceholdersAreLowerCaseNamesAndTheSameInBothLanguages) {
    static const QRegularExpression placeholder(QStringLiteral("\\{[a-z][a-z0-9_]*\\}"));
    for (const TextEntry& entry : TEXTS) {
        // Only languages 0 and 1 are compared, as sorted, deduplicated name lists.
        EXPECT_EQ(placeholders(text_of(entry, 0)), placeholders(text_of(entry, 1))) << entry.key;
        for (std::size_t lang = 0; lang < LANGUAGES.size(); ++lang) {
            // Texts hold no literal braces: every brace belongs to a well-formed placeholder.
            QString rest = text_of(entry, lang);
            // Removing well-formed placeholders first leaves any stray or malformed brace behind,
            // e.g. an unclosed { or {Count} with its capital letter.
            rest.remove(placeholder);
            EXPECT_FALSE(rest.contains(u'{') || rest.contains(u'}'))
                << entry.key << ' ' << LANGUAGES[lang].code;
        }
    }
}

TEST(Texts, CatalogueHoldsEveryKeyTheWindowAndEngineUse) {
    // clang-format off
    const char* const keys[] = {
        "sampling.good", "sampling.coarse", "sampling.fine", "sampling.rather_coarse", "sampling.rather_fine",
        "sampling.detail", "sampling.coarse_text", "sampling.fine_text", "sampling.good_text",
        "sampling.rather_coarse_text", "sampling.rather_fine_text", "sampling.plain_good_text", "warn.sizes",
        "warn.brightness", "warn.drizzle", "verdict.oversharp", "verdict.oversharp_long",
        "verdict.plateau_early", "verdict.sharp_noisy", "verdict.sharp_noisy_long", "verdict.near_best",
        "verdict.near_best_long", "verdict.ideal", "verdict.ideal_long", "verdict.ideal_winner",
        "verdict.very_soft", "verdict.very_soft_long", "verdict.soft", "verdict.soft_long", "verdict.solid",
        "verdict.solid_long", "verdict.balanced", "verdict.balanced_long", "verdict.flat", "verdict.flat_long",
        "verdict.middle", "verdict.middle_long", "verdict.single", "verdict.single_long", "reason.sharp_quiet",
        "reason.sharp_detail", "reason.sharp", "reason.quiet", "reason.detail", "reason.ratio",
        "reason.balance", "quality.very_good", "quality.good", "quality.medium", "quality.weak",
        "quality.very_weak", "quality.unclear", "quality.opt_excellent", "quality.opt_good",
        "quality.opt_medium", "quality.opt_weak", "quality.opt_very_weak", "quality.sharp_near_pixel",
        "quality.sharp_normal", "quality.sharp_early", "quality.sharp_little", "quality.noise_very_clean",
        "quality.noise_clean", "quality.noise_slight", "quality.noise_visible", "quality.noise_heavy",
        "quality.with_optics", "quality.impossible", "quality.without_optics", "quality.relative_only",
        "quality.all_weak", "quality.all_mediocre", "winner.kicker", "winner.caption_single",
        "chart.axis_freq", "chart.band_detail", "chart.band_noise", "table.image", "col.sharpness",
        "col.detail", "col.snr", "col.noise", "detail.contrast", "donate.footer", "winner.reason",
        "dialog.save_csv", "dialog.csv_filter", "dialog.save_html", "dialog.html_filter", "dialog.saved_title",
        "dialog.save_failed", "dialog.report_failed", "dialog.csv_saved", "dialog.html_saved", "report.title",
        "report.profile", "report.images", "report.window", "report.window_auto", "report.window_manual",
        "report.sampling", "report.pixel", "report.focal", "report.aperture", "report.comparison",
        "report.spectrum", "report.verdicts", "report.made_with", "report.licence", "report.weights",
        "report.score_note", "report.chart_note", "app.tagline", "app.disclaimer", "app.about_button",
        "app.about_intro", "app.about_terms_head", "app.about_liability_head", "app.about_images_head",
        "app.about_licence_file", "donate.about_head", "app.about_title", "app.about_terms",
        "app.about_liability", "app.about_images", "app.site_tip", "donate.tip", "donate.about", "menu.file",
        "menu.open", "menu.save_csv", "menu.save_html", "menu.remove_all", "menu.quit", "menu.view",
        "menu.language", "menu.object", "menu.chart", "menu.reset_area", "menu.help", "menu.readme",
        "menu.licence", "menu.donate", "menu.about", "menu.doc_missing_title", "doc.title_readme",
        "doc.title_licence", "doc.close", "button.csv", "button.html", "menu.website", "menu.doc_missing",
        "header.profile.sun", "header.profile.moon", "header.profile.planet", "header.optics", "header.pixel",
        "header.focal", "header.aperture", "header.sampling", "header.sampling_tip_title", "header.pixel_tip",
        "header.focal_tip", "header.aperture_tip", "header.sampling_tip", "header.sampling_empty_tip",
        "optics.hint", "drop.headline", "drop.button", "drop.or", "drop.drag_hint", "drop.mode_auto",
        "drop.mode_manual", "button.add_more", "drop.formats", "drop.text", "drop.loaded", "drop.loaded_one",
        "drop.detail", "winner.single_kicker", "winner.no_compare", "winner.score_tip_title",
        "winner.grade_high", "winner.grade_mid", "winner.caption", "winner.single_hint", "winner.score_tip",
        "winner.absolute", "winner.grade_low", "winner.optics_missing", "winner.relative_only", "image.card",
        "image.align", "image.only_this", "image.reset", "image.version", "image.switch_keys",
        "image.empty", "image.loupe_caption", "image.hint_shared", "image.hint_single",
        "image.align_tip", "image.only_this_tip", "image.hint_auto", "image.window_label", "image.window_size",
        "image.window_min", "image.zoom_fit", "image.zoom_pan", "image.loupe_hint", "chart.card", "chart.mode_mtf",
        "chart.mode_psd", "chart.full_detail", "chart.half", "chart.nothing", "chart.coarse", "chart.fine",
        "chart.axis_power", "chart.empty", "chart.note_mtf", "chart.note_psd", "chart.relative_note",
        "chart.same", "chart.same_noise", "chart.slight", "chart.clear", "table.card", "table.card_sub",
        "table.empty", "table.remove", "table.no_rank_tip", "table.native", "table.mono", "table.load_as3",
        "col.quality", "col.quality_title", "col.rank", "col.rank_title", "col.sharpness_title",
        "col.sharpness_relative_title", "col.detail_title", "col.snr_title", "col.noise_title", "col.as3",
        "col.as3_title", "table.remove_tip", "table.points", "table.drizzle_back", "table.compare_note",
        "col.quality_tip", "col.rank_tip", "col.sharpness_tip", "col.sharpness_relative_tip", "col.detail_tip",
        "col.snr_tip", "col.noise_tip", "col.as3_tip", "col.as3_from", "col.as3_manual", "col.as3_none",
        "quality.provisional", "snr.usable", "snr.grainy", "snr.very_clean", "snr.clean", "snr.noisy",
        "snr.absolute", "detail.resolution", "detail.resolution_no_aperture", "detail.local",
        "detail.local_note", "detail.plateau", "detail.plateau_none", "detail.plateau_early",
        "detail.plateau_late", "detail.size", "detail.background", "detail.background_note", "detail.shift",
        "detail.shift_note", "detail.resolution_note", "detail.resolution_tip", "detail.local_tip",
        "detail.contrast_note", "detail.contrast_tip", "detail.plateau_value", "detail.plateau_tip",
        "detail.size_scaled", "detail.size_tip", "detail.background_tip", "detail.shift_tip",
        "dialog.choose_files", "dialog.as3_novalue_title", "dialog.as3_assigned_title",
        "dialog.load_image_first_title", "dialog.no_tiff_title", "dialog.failed_title", "dialog.no_files_read",
        "dialog.no_files_measured", "dialog.unexpected", "dialog.tiff_filter", "dialog.as3_filter",
        "warn.prefix", "warn.skipped", "dialog.as3_choose", "dialog.as3_novalue", "dialog.as3_assigned",
        "dialog.load_image_first", "dialog.no_tiff",
    };
    // clang-format on
    for (const char* key : keys) {
        // find proves only that the key exists; empty texts are covered by the blank-set test.
        EXPECT_NE(find(QString::fromLatin1(key)), nullptr) << key;
    }
}

// One entry's exact German and English text.
struct ExactText {
    const char* key;
    const char* de;
    const char* en;
};

// Entries whose typography is easy to get wrong: quotation marks, primes, doubled spaces,
// leading or trailing spaces, mnemonic escapes, a link, arrows and signs.
TEST(Texts, TrickyEntriesKeepTheirExactCharacters) {
    // Compared after UTF-8 decoding, so a straight quote instead of a curly one, a lost leading,
    // trailing or doubled space, or a single & instead of && shows up as a mismatch.
    const ExactText cases[] = {
        {"quality.relative_only",
         "{noise} ({snr} dB).<br><br><b>Zur Schärfe:</b> Bei Planeten vergleicht Keenstack die geladenen "
         "Versionen nur untereinander — die Spalte „Schärfe“ zeigt Dezibel gegenüber dem Durchschnitt. Wie "
         "gut die Aufnahme absolut ist, lässt sich am Scheibchen nicht seriös bestimmen. Die Rangfolge "
         "stimmt, die Note bezieht sich nur auf das Rauschen.",
         "{noise} ({snr} dB).<br><br><b>On sharpness:</b> for planets Keenstack only compares the loaded "
         "versions with each other — the “Sharpness” column shows decibels relative to the average. How good "
         "the image is in absolute terms cannot be determined honestly from a planet's disc. The ranking "
         "holds; the grade refers to the noise only."},
        {"detail.resolution_note", "möglich wären {dawes}″ (kleiner = besser) — davon erreicht: {percent} %",
         "{dawes}″ would be possible (smaller is better) — reached: {percent} %"},
        {"image.zoom_pan", "{percent} %  ·  ziehen = verschieben  ·  0 = ganzes Bild",
         "{percent} %  ·  drag = pan  ·  0 = whole image"},
        {"table.remove", "✕  Entfernen", "✕  Remove"},
        {"app.about_button", "Info && Lizenz", "About && licence"},
        {"donate.about",
         "Keenstack ist und bleibt kostenlos. Wer die Entwicklung unterstützen möchte, findet auf <a "
         "href=\"{url}\" style=\"color:{color}\">keenstack.example</a> eine Möglichkeit dazu. Freiwillig — "
         "alle Funktionen sind ohne Spende vollständig nutzbar.",
         "Keenstack is free and will stay free. If you would like to support its development, there is a way "
         "to do so on <a href=\"{url}\" style=\"color:{color}\">keenstack.example</a>. Entirely voluntary — "
         "every feature works without donating."},
        {"verdict.plateau_early", " Das Rauschplateau beginnt schon bei Bin {bin} — sehr früh.",
         " The noise plateau starts as early as bin {bin}."},
        {"warn.prefix", "<b>Hinweis:</b> ", "<b>Note:</b> "},
        {"col.as3_manual", " (von dir zugeordnet)", " (assigned by you)"},
        {"quality.impossible",
         "<br><br><b>Achtung:</b> gemessen wurden rechnerisch {raw} % — mehr, als die Öffnung physikalisch "
         "hergibt. Zwei mögliche Ursachen: das Bild wurde sehr stark nachgeschärft (dann täuscht die Messung "
         "Auflösung vor, die gar nicht vom Teleskop stammt), oder die eingetragene Brennweite bzw. Öffnung "
         "passt nicht zu dieser Aufnahme. Die Einschätzung ist deshalb mit Vorsicht zu lesen.",
         "<br><br><b>Careful:</b> the calculation gives {raw} % — more than the aperture can physically "
         "deliver. Two possible causes: the image was sharpened very hard (then the measurement fakes "
         "resolution that never came from the telescope), or the focal length or aperture entered does not "
         "match this image. Read the rating with caution."},
        {"report.weights",
         "Detailschärfe 40 %, Detailenergie 25 %, SNR 20 %, Kontrast 10 %, Rauschgrund −15 %. Normiert auf "
         "das beste Bild dieses Laufs.",
         "Sharpness 40 %, detail energy 25 %, SNR 20 %, contrast 10 %, noise floor −15 %. Normalised to the "
         "best image of this run."},
        {"image.switch_keys", "← → umschalten", "← → to switch"},
        {"chart.fine", "feinste Strukturen ▶", "finest structures ▶"},
        {"menu.open", "Aufnahmen öffnen …", "Open images …"},
        {"dialog.tiff_filter", "TIFF-Bilder (*.tif *.tiff *.TIF *.TIFF);;Alle Dateien (*)",
         "TIFF images (*.tif *.tiff *.TIF *.TIFF);;All files (*)"},
        {"header.sampling_tip",
         "Wie viel Himmel auf einem Pixel landet. Faustregel: etwa <b>2–3 Pixel</b> pro kleinstem "
         "auflösbarem Detail. Deutlich gröber = unterabgetastet (Details gehen verloren), deutlich feiner = "
         "überabgetastet (bringt nur mehr Rauschen, kein Detail).<br><br>Die Einordnung braucht zusätzlich "
         "die Öffnung — ohne sie wird gegen typische Werte geprüft.",
         "How much sky lands on one pixel. Rule of thumb: about <b>2–3 pixels</b> per smallest resolvable "
         "detail. Much coarser = undersampled (detail is lost), much finer = oversampled (more noise, no "
         "extra detail).<br><br>Rating this needs the aperture as well — without it, typical values are "
         "used."},
    };
    for (const ExactText& c : cases) {
        const TextEntry* entry = find(QString::fromLatin1(c.key));
        // The entry is dereferenced below, so a missing key must stop this iteration's test.
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(text_of(*entry, 0), QString::fromUtf8(c.de)) << c.key;
        EXPECT_EQ(text_of(*entry, 1), QString::fromUtf8(c.en)) << c.key;
    }
}

// A key the code looks up; `prefix` when the code appends the rest at run time.
struct KeyUse {
    // The literal as written in the call.
    QString key;
    // Set when a + follows the literal, so the key is matched as a prefix of catalogue keys.
    bool prefix = false;
};

// The arguments of the call whose opening parenthesis is at `open`, split at top-level commas;
// empty if the call does not close.
QStringList call_arguments(const QString& source, qsizetype open) {
    // Walks from just after the parenthesis, tracking bracket depth so commas inside nested calls,
    // braces or subscripts stay in one argument. Returns as soon as the matching ) is reached;
    // each argument is trimmed of surrounding space.
    QStringList arguments;
    QString current;
    int depth = 0;
    for (qsizetype i = open + 1; i < source.size(); ++i) {
        const QChar c = source[i];
        // Literals are copied unparsed so a comma or bracket inside a string is not taken for
        // syntax.
        if (c == u'"' || c == u'\'') {
            // Copy a string or character literal whole, escapes included.
            const qsizetype start = i;
            for (++i; i < source.size() && source[i] != c; ++i) {
                // A backslash skips the next character, so an escaped quote does not end the
                // literal.
                i += source[i] == u'\\' ? 1 : 0;
            }
            // The slice runs through the closing quote, or to the end of the source for an
            // unterminated literal; the outer loop's ++i then steps past the quote.
            current += QStringView(source).sliced(start, std::min(i + 1, source.size()) - start);
            continue;
        }
        // At depth 0 a ) can only be the call's own closing parenthesis, since every nested opener
        // raised the depth first.
        if (depth == 0 && (c == u',' || c == u')')) {
            arguments.append(current.trimmed());
            current.clear();
            if (c == u')') {
                return arguments;
            }
            continue;
        }
        if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u'}' || c == u']') {
            // Nested closers are counted here and kept in the argument text.
            --depth;
        }
        current += c;
    }
    // Running off the end means the call never closed; the empty list makes the caller collect
    // nothing.
    return {};
}

// Text keys among the string literals of one argument, e.g. both of `n == 1 ? "a.one" : "a.many"`.
void collect_keys(const QString& argument, std::vector<KeyUse>& uses) {
    // A literal holding a lowercase family and a dot. The optional ) covers a wrapper such as
    // QStringLiteral(...), and a following + marks the key as a prefix completed at run time.
    // Literals without a dot, such as the value name "n", are not taken as keys.
    static const QRegularExpression literal(QStringLiteral("\"([a-z]+\\.[a-z0-9_.]*)\"\\s*\\)?\\s*(\\+)?"));
    for (const auto& match : literal.globalMatch(argument)) {
        // hasCaptured(2) is true only when the + was present.
        uses.push_back({match.captured(1), match.hasCaptured(2)});
    }
}

// The keys passed to t() and the two keys passed to plural() in one source text.
std::vector<KeyUse> keys_looked_up(const QString& source) {
    // t or plural not directly preceded by an identifier character, a dot or >, so widget.t(,
    // p->t( and sqrt( are skipped while keenstack::t( is kept.
    static const QRegularExpression call(QStringLiteral("(?<![A-Za-z0-9_.>])(t|plural)\\s*\\("));
    std::vector<KeyUse> uses;
    for (const auto& match : call.globalMatch(source)) {
        // capturedEnd() − 1 is the opening parenthesis the pattern ended on.
        const QStringList arguments = call_arguments(source, match.capturedEnd() - 1);
        const bool is_plural = match.captured(1) == QLatin1String("plural");
        // t's key is argument 0; plural's singular and plural keys are arguments 1 and 2, after
        // the count. Keys inside a values argument are therefore never collected, for either
        // function.
        for (qsizetype i = is_plural ? 1 : 0; i < std::min<qsizetype>(arguments.size(), is_plural ? 3 : 1);
             ++i) {
            collect_keys(arguments[i], uses);
        }
    }
    return uses;
}

TEST(Texts, KeyScanner_FindsKeysOfTAndPluralCalls) {
    // The sample holds a plain call, a qualified call with a ternary and nested values, a plural
    // call across lines with a cast count and a dotted literal among its values, a prefix built
    // with +, a member call and a call with no literal.
    const QString source = QStringLiteral(
        "x = t(\"menu.file\"); y = std::sqrt(2.0); z = keenstack::t(ok ? \"a.one\" : \"a.two\", {{\"n\", "
        "f(1, 2)}});\n"
        "w = plural(static_cast<long long>(v.size()), \"drop.loaded_one\",\n  \"drop.loaded\", {{\"x\", "
        "\"b.c\"}});\n"
        "p = t(QStringLiteral(\"header.profile.\") + key); q = widget.t(\"not.this\"); r = t(name);");
    const std::vector<KeyUse> uses = keys_looked_up(source);
    QStringList found;
    for (const KeyUse& use : uses) {
        found.append(use.key + (use.prefix ? QStringLiteral("*") : QString()));
    }
    // Order follows the source; "b.c", "not.this" and t(name) contribute nothing, and the prefix
    // use carries its *.
    EXPECT_EQ(found, QStringList({"menu.file", "a.one", "a.two", "drop.loaded_one", "drop.loaded",
                                  "header.profile.*"}));
}

TEST(Texts, EveryKeyTheSourcesLookUpIsInTheCatalogue) {
    // Every .cpp and .h file under src, in all subdirectories.
    QDirIterator files(QStringLiteral(KEENSTACK_SOURCE_DIR "/src"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // An unreadable file stops the test rather than silently passing with no keys.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        for (const KeyUse& use : keys_looked_up(QString::fromUtf8(file.readAll()))) {
            bool known = false;
            for (const TextEntry& entry : TEXTS) {
                const QLatin1String key(entry.key);
                // A prefix use needs some catalogue key starting with it, e.g. header.profile. is
                // met by header.profile.sun; a plain use needs an exact match.
                known = known || (use.prefix ? key.startsWith(use.key) : key == use.key);
            }
            EXPECT_TRUE(known) << use.key.toStdString() << (use.prefix ? "…" : "") << " in "
                               << path.toStdString();
        }
    }
}

} // namespace
} // namespace keenstack
