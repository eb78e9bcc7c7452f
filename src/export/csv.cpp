// SPDX-License-Identifier: MIT
#include "export/csv.h"

#include <charconv>
#include <cmath>

#include <QDir>
#include <QFileInfo>

#include "analysis/presentation.h"
#include "base/paths.h"
#include "export/save.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

const QString DASH = QStringLiteral("—");

// A value that is absent or 0 means "not known" for the optics columns.
QString known(const std::optional<double>& value, int digits) {
    // A value that is present but exactly 0.0 also prints as the dash, so a measured zero cannot
    // be told apart from a missing one.
    return value && *value != 0.0 ? num(value, digits) : DASH;
}

// "1.234568e-03": six decimals of the correctly rounded mantissa and an exponent of a sign and at
// least two digits, with the decimal separator of the current language.
QString scientific(double value) {
    // 32 bytes cover the longest result at precision 6, for example "-1.234568e-308", which is 14
    // characters.
    char buffer[32];
    // to_chars writes no terminating zero, so the length comes from the returned end pointer. It
    // always uses '.', whatever the locale, which is why the replace below is needed.
    const char* end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    // "1.234568e-03" becomes "1,234568e-03" in German. The comma is safe because fields are split
    // by ';', not ','.
    if (language() == QLatin1String("de")) {
        text.replace(u'.', u',');
    }
    return text;
}

QString whole(int value) {
    return QString::number(value);
}

// Quotes only where a spreadsheet would otherwise split or end the field.
QString field(const QString& text) {
    // A field holding a comma is left as it is, since the separator is ';'.
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n')) {
        return text;
    }
    QString quoted = text;
    // Inner quotes are doubled before wrapping, so `say "x"` becomes `"say ""x"""`.
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString row(const QStringList& fields) {
    QStringList cells;
    for (const QString& text : fields) {
        cells << field(text);
    }
    // Every row ends in CRLF, the last one included.
    return cells.join(u';') + QStringLiteral("\r\n");
}

} // namespace

// The array order is the column order of the file. Each entry holds a key, the German and English
// headers, and a function of one Metrics and the run's detail reference. Only "detail_relativ"
// uses that reference. Some columns print an empty field, namely MTF50 when sharpness is relative,
// relative sharpness when absent, and the window x and y without a rect. Others print the dash
// instead.
const std::array<CsvColumn, 29> CSV_COLUMNS{{
    {"datei", "Datei", "File", [](const Metrics& m, double) { return m.name; }},
    {"score", "Score", "Score", [](const Metrics& m, double) { return num(m.score, 1); }},
    {"bewertung", "Bewertung", "Rating", [](const Metrics& m, double) { return m.quality_label; }},
    {"mtf50", "MTF50 (Zyklen/Pixel)", "MTF50 (cycles/pixel)",
     [](const Metrics& m, double) { return m.sharpness_is_relative ? QString() : num(m.mtf50, 5); }},
    {"schaerfe_relativ", "Schaerfe relativ (dB)", "Sharpness relative (dB)",
     [](const Metrics& m, double) { return m.sharpness_db ? num(m.sharpness_db, 2) : QString(); }},
    {"detail_relativ", "Detailenergie (relativ)", "Detail energy (relative)",
     [](const Metrics& m, double reference) { return num(relative_detail(m, reference), 3); }},
    {"detail_absolut", "Detailenergie (absolut)", "Detail energy (absolute)",
     [](const Metrics& m, double) { return scientific(m.detail_energy); }},
    {"snr_db", "SNR (dB)", "SNR (dB)", [](const Metrics& m, double) { return num(m.snr, 2); }},
    {"rauschgrund", "Rauschgrund", "Noise floor",
     [](const Metrics& m, double) { return num(m.noise_floor, 6); }},
    {"lokale_schaerfe", "Lokale Schaerfe", "Local sharpness",
     [](const Metrics& m, double) { return num(m.local_sharpness, 5); }},
    {"kontrast", "Kontrast", "Contrast", [](const Metrics& m, double) { return num(m.contrast, 5); }},
    {"tonwertumfang", "Tonwertumfang", "Tonal range",
     [](const Metrics& m, double) { return num(m.tonal_range, 4); }},
    {"rauschplateau_bin", "Rauschplateau ab Bin", "Noise plateau from bin",
     [](const Metrics& m, double) { return m.noise_plateau_bin != 0 ? whole(m.noise_plateau_bin) : DASH; }},
    {"aufloesung_bogensek", "Effektive Aufloesung (Bogensekunden)", "Effective resolution (arcsec)",
     [](const Metrics& m, double) { return known(m.effective_arcsec, 3); }},
    {"limit_bogensek", "Theoretisches Limit (Bogensekunden)", "Theoretical limit (arcsec)",
     [](const Metrics& m, double) { return known(m.dawes_arcsec, 3); }},
    {"prozent_optimum", "Anteil am Optimum (%)", "Share of optimum (%)",
     [](const Metrics& m, double) { return known(m.optimum_percent, 1); }},
    // A stacking log may well report a quality of 0, so only an absent value is unknown here.
    {"as3_median_quality", "as3 Median quality", "as3 median quality",
     [](const Metrics& m, double) { return m.as3_quality ? as3_text(m.as3_quality, 2) : DASH; }},
    {"drizzle_faktor", "Drizzle-Faktor", "Drizzle factor",
     [](const Metrics& m, double) { return num(m.drizzle_factor, 3); }},
    {"breite_datei", "Breite in Datei (px)", "Width in file (px)",
     [](const Metrics& m, double) { return whole(m.raw_width); }},
    {"hoehe_datei", "Hoehe in Datei (px)", "Height in file (px)",
     [](const Metrics& m, double) { return whole(m.raw_height); }},
    {"breite_nativ", "Breite nativ (px)", "Native width (px)",
     [](const Metrics& m, double) { return whole(m.native_width); }},
    {"hoehe_nativ", "Hoehe nativ (px)", "Native height (px)",
     [](const Metrics& m, double) { return whole(m.native_height); }},
    {"kanaele", "Kanaele", "Channels", [](const Metrics& m, double) { return whole(m.channels); }},
    {"bittiefe", "Bittiefe", "Bit depth", [](const Metrics& m, double) { return whole(m.bit_depth); }},
    {"fenster_x", "Auswertefenster x", "Window x",
     [](const Metrics& m, double) { return m.rect ? whole(m.rect->x) : QString(); }},
    {"fenster_y", "Auswertefenster y", "Window y",
     [](const Metrics& m, double) { return m.rect ? whole(m.rect->y) : QString(); }},
    {"fenster_groesse", "Auswertefenster Groesse (px)", "Window size (px)",
     [](const Metrics& m, double) { return whole(m.window_size); }},
    {"urteil", "Urteil", "Verdict", [](const Metrics& m, double) { return m.verdict; }},
    {"pfad", "Pfad", "Path", [](const Metrics& m, double) { return shown_path(m.path); }},
}};

QByteArray csv_bytes(const RunView& run) {
    // The language is read once here for the headers, but scientific() reads it again for each
    // cell of "detail_absolut".
    const bool german = language() == QLatin1String("de");
    QStringList headers;
    for (const CsvColumn& column : CSV_COLUMNS) {
        headers << QString::fromUtf8(german ? column.de : column.en);
    }
    // The header row comes first, then one row for each entry of run.metrics in its order, each
    // cell quoted as field() requires.
    QString text = row(headers);
    for (const Metrics& m : run.metrics) {
        QStringList cells;
        for (const CsvColumn& column : CSV_COLUMNS) {
            cells << column.value(m, run.detail_reference);
        }
        text += row(cells);
    }
    // The UTF-8 byte order mark lets spreadsheet programs read the text as UTF-8 instead of a
    // local code page.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

void write_csv(const QString& path, const RunView& run, const QStringList& inputs) {
    // The whole file is built in memory by csv_bytes before save_bytes receives it together with
    // `inputs`.
    save_bytes(path, csv_bytes(run), inputs);
}

// Uses the folder of the first path only, made absolute against the current folder when relative.
// An empty list gives the home folder.
QString default_export_dir(const QStringList& paths) {
    return paths.isEmpty() ? QDir::homePath() : QFileInfo(paths.front()).absolutePath();
}

} // namespace keenstack
