// SPDX-License-Identifier: MIT
#include "export/csv.h"

#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "export/save.h"
#include "i18n/i18n.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

// UTF-8 byte order mark that csv_bytes writes before the header; rows() skips exactly this many
// bytes.
const QByteArray BOM = QByteArrayLiteral("\xEF\xBB\xBF");

// Twenty-nine columns separated by semicolons and ended by CR LF; the indexes used below count
// from zero in this order: 1 score, 3 MTF50, 4 relative sharpness, 5 relative detail, 6 absolute
// detail, 12 to 16 plateau through as3, 24 to 26 window, 27 verdict.
const QString GERMAN_HEADER =
    "Datei;Score;Bewertung;MTF50 (Zyklen/Pixel);Schaerfe relativ (dB);Detailenergie (relativ);"
    "Detailenergie (absolut);SNR (dB);Rauschgrund;Lokale Schaerfe;Kontrast;Tonwertumfang;"
    "Rauschplateau ab Bin;Effektive Aufloesung (Bogensekunden);Theoretisches Limit (Bogensekunden);"
    "Anteil am Optimum (%);as3 Median quality;Drizzle-Faktor;Breite in Datei (px);Hoehe in Datei (px);"
    "Breite nativ (px);Hoehe nativ (px);Kanaele;Bittiefe;Auswertefenster x;Auswertefenster y;"
    "Auswertefenster Groesse (px);Urteil;Pfad\r\n";
// Same columns in the same order as the German header, so every index holds in both languages;
// only the labels differ.
const QString ENGLISH_HEADER =
    "File;Score;Rating;MTF50 (cycles/pixel);Sharpness relative (dB);Detail energy (relative);"
    "Detail energy (absolute);SNR (dB);Noise floor;Local sharpness;Contrast;Tonal range;"
    "Noise plateau from bin;Effective resolution (arcsec);Theoretical limit (arcsec);Share of optimum (%);"
    "as3 median quality;Drizzle factor;Width in file (px);Height in file (px);Native width (px);"
    "Native height (px);Channels;Bit depth;Window x;Window y;Window size (px);Verdict;Path\r\n";

// set_language changes state shared by all tests, so TearDown restores German and a test that ends
// in English does not leak into the next.
class Csv : public testing::Test {
protected:
    void TearDown() override { set_language("de"); }
};

// A record with every column filled: optics, a stacking log of quality 0 and a window.
Metrics full_record() {
    Metrics m;
    m.name = "a.tif";
    m.path = "/data/a.tif";
    // 87.25 is exact in binary and so a true tie at one decimal; it is written as 87.2, rounding
    // to even.
    m.score = 87.25;
    m.quality_label = "gut";
    m.mtf50 = 0.123456;
    // With the run reference 0.0024691356 this gives relative detail 0.0012345678 / 0.0024691356 =
    // 0.5, written as 0,500.
    m.detail_energy = 0.0012345678;
    m.snr = 31.456;
    m.noise_floor = 0.00123456;
    m.local_sharpness = 0.0234567;
    m.contrast = 0.1;
    m.tonal_range = 0.5;
    m.noise_plateau_bin = 171;
    m.effective_arcsec = 0.834567;
    m.dawes_arcsec = 0.5713;
    m.optimum_percent = 68.46;
    // A present quality of zero prints as 0,00; only a reset optional prints a dash.
    m.as3_quality = 0.0;
    m.raw_width = 1280;
    m.raw_height = 960;
    m.native_width = 640;
    m.native_height = 480;
    m.drizzle_factor = 2.0;
    m.channels = 3;
    m.bit_depth = 16;
    // Columns 24 and 25 come from rect, while column 26 comes from window_size and stays filled
    // when rect is reset.
    m.rect = Rect{10, 20, 256};
    m.window_size = 256;
    m.verdict = "Scharf und sauber — sehr gute Aufnahme.";
    return m;
}

// A run of `records` whose largest detail energy is `reference`.
RunView run_of(std::vector<Metrics> records, double reference) {
    RunView run;
    run.metrics = std::move(records);
    run.detail_reference = reference;
    return run;
}

// The rows after the header, without the byte order mark.
QStringList rows(const QByteArray& bytes) {
    // Every row ends with CR LF, the last one too, so the split leaves an empty final item to
    // check and drop, then the header is removed.
    QStringList lines = QString::fromUtf8(bytes.mid(BOM.size())).split("\r\n");
    EXPECT_EQ(lines.takeLast(), QString()); // the last row ends with CR LF too
    lines.removeFirst();
    return lines;
}

// Splits on every semicolon and ignores quotes, so only use it on rows without quoted separators.
QStringList cells(const QString& row) {
    return row.split(';');
}

TEST_F(Csv, HeaderRowIsExactInBothLanguages) {
    set_language("de");
    // An empty run writes nothing after the header row.
    EXPECT_EQ(csv_bytes(run_of({}, 0.0)), BOM + GERMAN_HEADER.toUtf8());
    set_language("en");
    EXPECT_EQ(csv_bytes(run_of({}, 0.0)), BOM + ENGLISH_HEADER.toUtf8());
    EXPECT_EQ(cells(GERMAN_HEADER).size(), 29);
}

TEST_F(Csv, FullRecordRowIsExactInBothLanguages) {
    const std::vector<Metrics> run{full_record()};
    set_language("de");
    // German uses decimal commas and English points; text cells such as the label and verdict are
    // copied as they are, and column 4 stays empty because the sharpness is not relative.
    EXPECT_EQ(csv_bytes(run_of(run, 0.0024691356)),
              BOM + (GERMAN_HEADER +
                     "a.tif;87,2;gut;0,12346;;0,500;1,234568e-03;31,46;0,001235;0,02346;0,10000;0,5000;171;"
                     "0,835;0,571;68,5;0,00;2,000;1280;960;640;480;3;16;10;20;256;"
                     "Scharf und sauber — sehr gute Aufnahme.;/data/a.tif\r\n")
                        .toUtf8());
    set_language("en");
    EXPECT_EQ(
        rows(csv_bytes(run_of(run, 0.0024691356))),
        QStringList{"a.tif;87.2;gut;0.12346;;0.500;1.234568e-03;31.46;0.001235;0.02346;0.10000;0.5000;171;"
                    "0.835;0.571;68.5;0.00;2.000;1280;960;640;480;3;16;10;20;256;"
                    "Scharf und sauber — sehr gute Aufnahme.;/data/a.tif"});
}

// Scores keep one decimal; detail energy keeps six decimals in scientific form whatever its size.
TEST_F(Csv, NumbersRoundTiesToEvenAndDetailEnergyIsScientific) {
    struct Case {
        double score;
        double detail_energy;
        const char* de_score;
        const char* de_energy;
        const char* en_energy;
    };
    // 0.05 and 0.15 both give 0,1 because neither double is an exact decimal tie: the stored 0.05
    // lies just above, and the stored 0.15 just below.
    const Case cases[] = {
        {87.25, 0.0012345678, "87,2", "1,234568e-03", "1.234568e-03"},
        {87.26, 123456789.0, "87,3", "1,234568e+08", "1.234568e+08"},
        {100.0, 0.0, "100,0", "0,000000e+00", "0.000000e+00"},
        // The exponent has at least two digits and a third when it needs one.
        {0.05, 2.5e-05, "0,1", "2,500000e-05", "2.500000e-05"},
        {0.15, 1e-100, "0,1", "1,000000e-100", "1.000000e-100"},
    };
    for (const Case& c : cases) {
        Metrics m = full_record();
        m.score = c.score;
        m.detail_energy = c.detail_energy;
        set_language("de");
        // Reference 1.0 only fills the relative column; columns 1 and 6 hold the score and the
        // absolute energy.
        const QStringList de = cells(rows(csv_bytes(run_of({m}, 1.0))).front());
        EXPECT_EQ(de[1], c.de_score);
        EXPECT_EQ(de[6], c.de_energy);
        set_language("en");
        EXPECT_EQ(cells(rows(csv_bytes(run_of({m}, 1.0))).front())[6], c.en_energy);
    }
}

// A record marked relative empties column 3 and writes sharpness_db with two decimals in column 4,
// and records of both kinds can share one table.
TEST_F(Csv, PlanetRunFillsRelativeSharpnessInsteadOfMtf50) {
    set_language("de");
    Metrics planet = full_record();
    planet.sharpness_is_relative = true;
    planet.sharpness_db = -0.4;
    Metrics other = full_record();
    const QStringList lines = rows(csv_bytes(run_of({planet, other}, 0.0)));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(cells(lines[0])[3], "");
    EXPECT_EQ(cells(lines[0])[4], "-0,40");
    EXPECT_EQ(cells(lines[1])[3], "0,12346");
    EXPECT_EQ(cells(lines[1])[4], "");
    // Without a positive reference the relative detail is 0.
    EXPECT_EQ(cells(lines[0])[5], "0,000");
}

// A zero plateau bin and zero effective arcsec count as unknown just like the reset optionals,
// each giving an em dash; a missing rect empties x and y only.
TEST_F(Csv, UnknownValuesGiveDashesAndAMissingWindowEmptyCells) {
    set_language("en");
    Metrics m = full_record();
    m.noise_plateau_bin = 0;
    m.effective_arcsec = 0.0;
    m.dawes_arcsec.reset();
    m.optimum_percent.reset();
    m.as3_quality.reset();
    m.rect.reset();
    const QStringList row = cells(rows(csv_bytes(run_of({m}, 1.0))).front());
    EXPECT_EQ(row.mid(12, 5), QStringList({"—", "—", "—", "—", "—"}));
    EXPECT_EQ(row[24], "");
    EXPECT_EQ(row[25], "");
    EXPECT_EQ(row[26], "256");
}

// A quoted field is wrapped in double quotes with inner quotes doubled; a bare line feed stays
// inside its quotes, and rows() splits only on CR LF, so the row survives whole.
TEST_F(Csv, OnlyFieldsWithSeparatorQuoteOrLineBreakAreQuoted) {
    set_language("en");
    Metrics m = full_record();
    m.name = "Jupiter; best.tif";
    m.path = "/data/Jupiter; best.tif";
    m.quality_label = "say \"good\"";
    m.verdict = "two\nlines";
    const QString row = rows(csv_bytes(run_of({m}, 1.0))).join("\r\n");
    EXPECT_TRUE(row.startsWith("\"Jupiter; best.tif\";87.2;\"say \"\"good\"\"\";0.12346;"))
        << row.toStdString();
    EXPECT_TRUE(row.endsWith(";\"two\nlines\";\"/data/Jupiter; best.tif\"")) << row.toStdString();
    // A comma, a dash or a quote-free apostrophe needs no quotes.
    m = full_record();
    m.name = "it's, 1 — 2.tif";
    EXPECT_TRUE(rows(csv_bytes(run_of({m}, 1.0))).front().startsWith("it's, 1 — 2.tif;"));
}

// A reference equal to the record's own energy gives relative detail 1,000, and score 0 still
// prints with one decimal.
TEST_F(Csv, SingleImageRunIsWrittenWithScoreZeroAndItsVerdict) {
    set_language("de");
    Metrics m = full_record();
    m.score = 0.0;
    m.verdict = t("verdict.single");
    const QStringList row = cells(rows(csv_bytes(run_of({m}, m.detail_energy))).front());
    EXPECT_EQ(row[1], "0,0");
    EXPECT_EQ(row[5], "1,000");
    EXPECT_EQ(row[27], "Einzelne Aufnahme — es gibt nichts zu vergleichen.");
}

// write_csv stores exactly the bytes that csv_bytes returns; its third argument lists the run's
// input paths.
TEST_F(Csv, WriteCsvWritesTheFileAndReportsAnUnwritableTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    set_language("de");
    const std::vector<Metrics> run{full_record()};
    const QString path = dir.filePath("Keenstack_Auswertung.csv");
    write_csv(path, run_of(run, 0.0024691356), {});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), csv_bytes(run_of(run, 0.0024691356)));

    // A missing folder raises ExportError with a localized message, and no file is left behind.
    const QString missing = dir.filePath("no/such/folder/out.csv");
    try {
        write_csv(missing, run_of(run, 0.0), {});
        FAIL() << "no error";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.message(), missing + " konnte nicht geschrieben werden: den Ordner gibt es nicht.");
    }
    EXPECT_FALSE(QFile::exists(missing));

    // One of the run's own files is never replaced by its table.
    try {
        // The target matches one of the listed inputs, so the write is refused and the earlier
        // file keeps its content, as read back below.
        write_csv(path, run_of(run, 0.0), {"/elsewhere/a.tif", path});
        FAIL() << "no error";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.message(),
                  path + " konnte nicht geschrieben werden: das ist die Eingabedatei " + path + ".");
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), csv_bytes(run_of(run, 0.0024691356)));
}

// Only the folder of the first path counts; an empty list gives the home folder.
TEST(DefaultExportDir, FolderOfTheFirstPathOrHome) {
    EXPECT_EQ(default_export_dir({"/data/sun/a.tif", "/other/b.tif"}), "/data/sun");
    EXPECT_EQ(default_export_dir({}), QDir::homePath());
}

} // namespace
} // namespace keenstack
