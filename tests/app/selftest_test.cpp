// SPDX-License-Identifier: MIT
#include "app/selftest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sstream>

namespace keenstack {
namespace {

// A data folder and an executable folder of their own, and no Qt application object: the
// self-test must work without one.
class SelftestTest : public ::testing::Test {
protected:
    // Both folders lie inside one temporary root. No test in this file creates a QCoreApplication,
    // so the last assertion checks that selftest is really called without one.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(base_));
        ASSERT_TRUE(QDir().mkpath(exe_));
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
    }

    // The file is created or truncated. An ASSERT inside a void helper ends only the helper, not
    // the test.
    void write(const QString& path, const QByteArray& content = {}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    // EXPECT rather than ASSERT: a missing file yields an empty array, and the caller's comparison
    // then fails with both texts shown.
    QByteArray result_file() {
        QFile file(exe_ + "/Keenstack_selftest.txt");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // For example, {"a", "b"} gives "a\nb\n": lines joined and exactly one line feed at the end.
    static QByteArray text_of(const QStringList& lines) { return (lines.join('\n') + '\n').toUtf8(); }

    QTemporaryDir root_;
    // These initialisers read root_, so root_ must stay declared above them to be constructed
    // first.
    const QString base_ = root_.filePath("share/keenstack");
    const QString exe_ = root_.filePath("bin");
};

// Every line of a report whose components are all present, the varying parts given.
QStringList full_report(const QString& built, const QStringList& asset_lines, const QString& report_template,
                        const QString& result) {
    // The fixed order is: title, Qt runtime version, whether the app is built, six package lines,
    // the asset lines, the template state, a blank line, and the verdict.
    QStringList lines{"Keenstack — Selbsttest", QString("  Laufzeit      ") + qVersion(),
                      "  Gebaute App   " + built};
    lines << "  Paket fftw3        vorhanden"
          << "  Paket filter       vorhanden"
          << "  Paket libtiff      vorhanden"
          << "  Paket qt6          vorhanden"
          << "  Paket png          vorhanden"
          << "  Paket mstch        vorhanden";
    lines << asset_lines << "  Report-Vorlage " + report_template << ""
          << "  Ergebnis: " + result;
    return lines;
}

// With no template and no assets the exit code is 1. The stream gets the same text as the result
// file. "ja" comes from exe_ having no CMakeCache.txt.
TEST_F(SelftestTest, Selftest_MissingTemplateFailsAndReportsEveryLine) {
    std::ostringstream out;
    EXPECT_EQ(selftest(base_, exe_, exe_, &out), 1);

    const QStringList expected = full_report("ja",
                                             {"  Bildordner    " + base_ + "/assets",
                                              "    background     nicht gefunden (nicht kritisch)",
                                              "    favicon        nicht gefunden (nicht kritisch)",
                                              "    logo           nicht gefunden (nicht kritisch)",
                                              "    logo_wordmark  nicht gefunden (nicht kritisch)"},
                                             "FEHLT", "es fehlt etwas (siehe oben)");
    EXPECT_EQ(QString::fromStdString(out.str()), QString::fromUtf8(text_of(expected)));
    // UTF-8 without a byte-order mark, one line feed at the very end.
    EXPECT_EQ(result_file(), text_of(expected));
}

// CMakeCache.txt in exe_ turns the built line into "nein (Quelltext)". logo.png is listed although
// logo.jpg also exists. Full equality below proves the 5000-byte older file was replaced, not
// overwritten only in its first bytes.
TEST_F(SelftestTest, Selftest_WithTemplateFromBuildTreeIsInOrderAndListsAssets) {
    ASSERT_TRUE(QDir().mkpath(base_ + "/export"));
    ASSERT_TRUE(QDir().mkpath(base_ + "/assets"));
    write(base_ + "/export/report.html.j2", "<html></html>");
    write(base_ + "/assets/logo.jpg");
    write(base_ + "/assets/logo.png");
    write(base_ + "/assets/favicon.ico");
    write(exe_ + "/CMakeCache.txt");
    write(exe_ + "/Keenstack_selftest.txt", QByteArray(5000, 'x')); // an older, longer result

    // A null stream is allowed: the result then goes only to the file.
    EXPECT_EQ(selftest(base_, exe_, exe_, nullptr), 0);

    const QStringList expected = full_report("nein (Quelltext)",
                                             {"  Bildordner    " + base_ + "/assets",
                                              "    background     nicht gefunden (nicht kritisch)",
                                              "    favicon        " + base_ + "/assets/favicon.ico",
                                              "    logo           " + base_ + "/assets/logo.png",
                                              "    logo_wordmark  nicht gefunden (nicht kritisch)"},
                                             "vorhanden", "alles in Ordnung");
    EXPECT_EQ(result_file(), text_of(expected));
}

// A missing asset folder only marks each asset as not found; the verdict stays good.
TEST_F(SelftestTest, Selftest_WithoutAssetFolderStillInOrder) {
    ASSERT_TRUE(QDir().mkpath(base_ + "/export"));
    write(base_ + "/export/report.html.j2", "<html></html>");
    std::ostringstream out;
    EXPECT_EQ(selftest(base_, exe_, exe_, &out), 0);
    EXPECT_NE(out.str().find("    logo           nicht gefunden (nicht kritisch)\n"), std::string::npos);
    EXPECT_NE(out.str().find("\n  Ergebnis: alles in Ordnung\n"), std::string::npos);
}

// mkpath fails because "plain" is a file, yet selftest still returns 0, and no result lands beside
// the executable instead.
TEST_F(SelftestTest, Selftest_UnwritableResultFileOnlyShowsInExitCode) {
    ASSERT_TRUE(QDir().mkpath(base_ + "/export"));
    write(base_ + "/export/report.html.j2", "<html></html>");
    // A folder below a plain file can be made by no one, root included.
    write(root_.filePath("plain"));
    EXPECT_EQ(selftest(base_, exe_, root_.filePath("plain/folder"), nullptr), 0);
    EXPECT_FALSE(QFile::exists(exe_ + "/Keenstack_selftest.txt"));
}

// An installed program cannot write into /usr/bin: its result goes to the user's data folder,
// which is made when missing. Data beside the executable keep the result beside it too.
TEST_F(SelftestTest, ResultDir_UserDataFolderForTheInstalledLayoutElseBesideTheExecutable) {
    // XDG_DATA_HOME is pointed into the temporary root so the test never writes to the real user
    // folder; the old value is restored at the end.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString data_home = root_.filePath("home/data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_home));

    // When the data folder equals the executable's folder, a trailing slash included, the result
    // stays beside the executable. Any other data folder, even one spelled with "..", sends it to
    // the program's folder under the data home.
    EXPECT_EQ(result_dir(exe_, exe_), exe_);
    EXPECT_EQ(result_dir(exe_ + "/", exe_), exe_);
    EXPECT_EQ(result_dir(base_, exe_), data_home + "/ORVALUX/Keenstack");
    EXPECT_EQ(result_dir(root_.filePath("bin/../share/keenstack"), exe_), data_home + "/ORVALUX/Keenstack");

    ASSERT_TRUE(QDir().mkpath(base_ + "/export"));
    write(base_ + "/export/report.html.j2", "<html></html>");
    // The folder under data_home does not exist yet, so this also checks that selftest creates it.
    EXPECT_EQ(selftest(base_, exe_, result_dir(base_, exe_), nullptr), 0);
    QFile result(data_home + "/ORVALUX/Keenstack/Keenstack_selftest.txt");
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_TRUE(result.readAll().endsWith("\n  Ergebnis: alles in Ordnung\n"));
    EXPECT_FALSE(QFile::exists(exe_ + "/Keenstack_selftest.txt"));

    if (saved.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", saved);
    }
}

TEST_F(SelftestTest, Selftest_ATemplateThatDoesNotParseFailsAndSaysWhy) {
    ASSERT_TRUE(QDir().mkpath(base_ + "/export"));
    write(base_ + "/export/report.html.j2", "<html>\n{{#metrics}}<p>{{name}}</p>\n</html>");
    std::ostringstream out;
    EXPECT_EQ(selftest(base_, exe_, exe_, &out), 1);
    EXPECT_NE(
        out.str().find("\n  Report-Vorlage FEHLERHAFT: Report-Vorlage defekt: Abschnitt „metrics“ aus Zeile "
                       "2 wird nicht geschlossen\n"),
        std::string::npos)
        << out.str();
}

// The build copies the report template into the folder `export` beside the executable.
TEST_F(SelftestTest, Selftest_BuildTreeShipsTheReportTemplate) {
    // The build tree serves as the data folder here, so the template copied there must be found.
    std::ostringstream out;
    EXPECT_EQ(selftest(KEENSTACK_BINARY_DIR, exe_, exe_, &out), 0) << out.str();
    EXPECT_NE(out.str().find("\n  Report-Vorlage vorhanden\n"), std::string::npos) << out.str();

    QFile shipped(KEENSTACK_BINARY_DIR "/export/report.html.j2");
    QFile source(KEENSTACK_SOURCE_DIR "/src/export/report.html.j2");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(shipped.readAll(), source.readAll());
}

// is_installed is true until a CMakeCache.txt appears in the folder.
TEST_F(SelftestTest, IsInstalled_BuildTreeHasCMakeCache) {
    EXPECT_TRUE(is_installed(exe_));
    write(exe_ + "/CMakeCache.txt");
    EXPECT_FALSE(is_installed(exe_));
}

} // namespace
} // namespace keenstack
