// SPDX-License-Identifier: MIT
#include "analysis/as3.h"

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qstring_print.h"

namespace keenstack {
namespace {

// Fails the current test when the file cannot be opened or not every byte is written. An ASSERT in
// a void helper only leaves the helper, so the calling test goes on with whatever was written.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// Makes the temporary folder the current one while a test runs without folder parts.
class CurrentFolder {
public:
    // Keeps the folder that was current before, so the destructor can bring it back even when an
    // expectation fails midway. Copying is deleted so that no second object restores the folder a
    // second time.
    explicit CurrentFolder(const QString& path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString previous_;
};

// Each name in `logs` becomes a file in a fresh temporary folder, and `tiff` is the image whose
// log is looked for in that folder.
struct FindCase {
    const char* name;
    std::vector<const char*> logs;
    const char* tiff;
    const char* expected; ///< nullptr = no log
};

class FindAs3 : public testing::TestWithParam<FindCase> {};

// Every log gets the same content, so only the file names decide the result. When no log is
// expected, the failure message shows the path that was found anyway.
TEST_P(FindAs3, PicksTheLogThatBelongsToTheTiff) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* log : GetParam().logs) {
        write_file(folder.filePath(QString::fromUtf8(log)), "Median quality: 0.5\n");
    }
    const std::optional<QString> found = find_as3(folder.filePath(QString::fromUtf8(GetParam().tiff)));
    if (GetParam().expected == nullptr) {
        EXPECT_FALSE(found.has_value()) << found.value_or(QString()).toStdString();
    } else {
        EXPECT_EQ(found, folder.filePath(QString::fromUtf8(GetParam().expected)));
    }
}

// Together these cases fix the rule that a log matches when its stem, ignoring case, equals the
// TIFF's stem or is a prefix of it. Of several matches the longest stem wins. Between equal stems
// the first in name order wins, here "SOL" before "sol". Only the last extension is dropped, so
// "Sol.stack" is a stem.
INSTANTIATE_TEST_SUITE_P(
    Folders, FindAs3,
    testing::Values(
        FindCase{"SameStem", {"Sol_60p.as3"}, "Sol_60p.tif", "Sol_60p.as3"},
        FindCase{"StackerSuffixes", {"Sol_60p.as3"}, "Sol_60p_lapl6_ap120_conv.tif", "Sol_60p.as3"},
        FindCase{"CaseIgnored", {"SOL_60P.AS3"}, "Sol_60p_conv.tif", "SOL_60P.AS3"},
        FindCase{"LongestStemWins", {"Sol.as3", "Sol_60p.as3"}, "Sol_60p_lapl6.tif", "Sol_60p.as3"},
        FindCase{"EqualStemsTakeFirstByName", {"sol.as3", "SOL.as3"}, "Sol_x.tif", "SOL.as3"},
        FindCase{"LongerStemNeverMatches", {"Sol_60p_lapl6_ap120.as3"}, "Sol_60p_lapl6.tif", nullptr},
        FindCase{"OtherNamesDoNotMatch", {"Moon.as3", "Sol_60p.txt"}, "Sol_60p.tif", nullptr},
        FindCase{"NoLogInFolder", {}, "Sol_60p.tif", nullptr},
        FindCase{"OnlyLastExtensionIsDropped", {"Sol.stack.as3"}, "Sol.stack.tif", "Sol.stack.as3"}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

TEST(FindAs3Paths, EmptyPathGivesNoLog) {
    EXPECT_FALSE(find_as3(QString()).has_value());
}

// The folder's name would match as a log, so this shows that only files count as logs.
TEST(FindAs3Paths, FolderNamedLikeALogIsNoLog) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Sol.as3")));
    EXPECT_FALSE(find_as3(folder.filePath(QStringLiteral("Sol_conv.tif"))).has_value());
}

TEST(FindAs3Paths, MissingFolderGivesNoLog) {
    QTemporaryDir folder;
    EXPECT_FALSE(find_as3(folder.filePath(QStringLiteral("gone/Sol.tif"))).has_value());
}

// With a bare file name the returned log path stays bare as well, and is not widened to the folder
// it was found in.
TEST(FindAs3Paths, PathWithoutFolderSearchesTheCurrentFolder) {
    QTemporaryDir folder;
    write_file(folder.filePath(QStringLiteral("Sol_60p.as3")), "Median quality: 0.5\n");
    const CurrentFolder current(folder.path());
    EXPECT_EQ(find_as3(QStringLiteral("Sol_60p.tif")), QStringLiteral("Sol_60p.as3"));
    EXPECT_EQ(find_as3(QStringLiteral("Sol_60p_conv.tif")), QStringLiteral("Sol_60p.as3"));
    EXPECT_FALSE(find_as3(QStringLiteral("Moon.tif")).has_value());
}

struct LogCase {
    const char* name;
    QByteArray content;
    std::optional<double> expected;
};

class ReadMedianQuality : public testing::TestWithParam<LogCase> {};

// The content is written as raw bytes, so the cases below also test decoding: BOM, invalid UTF-8
// and a no-break space.
TEST_P(ReadMedianQuality, ReadsTheFirstNumberAfterMedianQuality) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("run.as3"));
    write_file(path, GetParam().content);
    EXPECT_EQ(read_median_quality_from(path), GetParam().expected);
}

// The words "median" and "quality" match in any case, joined directly or by a space, underscore,
// hyphen or line breaks, and a colon, equals sign or white space may follow. The first occurrence
// that is followed by a number wins. A decimal comma reads as a point. Only ASCII digits count.
// 1e300 fits a double, but 1e400 overflows and gives no value.
INSTANTIATE_TEST_SUITE_P(
    Logs, ReadMedianQuality,
    testing::Values(
        LogCase{"ColonAndPoint", "Frames: 500\nMedian quality: 0.532\n", 0.532},
        LogCase{"UnderscoreEqualsAndComma", "median_quality=0,61", 0.61},
        LogCase{"HyphenUpperCaseInteger", "MEDIAN-QUALITY 7", 7.0},
        LogCase{"FirstPlaceFollowedByNumber", "Median quality (APs)\nAPs: 120\nMedian quality 0.48\n", 0.48},
        LogCase{"WordsSplitOverLines", "Median\r\n  quality\r\n:\r\n 0.25", 0.25},
        LogCase{"NoSpaceBetweenWords", "MedianQuality:3", 3.0},
        LogCase{"NoBreakSpaceIsWhiteSpace",
                "Median quality:\xc2\xa0"
                "0.3",
                0.3},
        LogCase{"TrailingPointIsNotPartOfNumber", "Median quality: 12.", 12.0},
        LogCase{"Latin1ByteSkipped", "Qualit\xe4t: gut\nMedian \xe4quality: 0.7\n", 0.7},
        LogCase{"LeadingByteOrderMark", "\xef\xbb\xbfMedian quality: 0.9", 0.9},
        LogCase{"NoNumber", "Median quality: n/a\n", std::nullopt},
        LogCase{"ArabicIndicDigitsAreNoNumber", "Median quality: \xd9\xa3", std::nullopt},
        LogCase{"NoLine", "Frames: 500\nQuality 0.5\n", std::nullopt}, LogCase{"EmptyFile", "", std::nullopt},
        LogCase{"OnlyUndecodableBytes", "\xff\xfe\xfd\xc0", std::nullopt},
        LogCase{"ThreeHundredDigitsAreKeptWhole", "Median quality: 1" + QByteArray(300, '0'), 1e300},
        LogCase{"TooManyDigitsForANumber", "Median quality: 1" + QByteArray(400, '0'), std::nullopt}),
    [](const testing::TestParamInfo<LogCase>& info) { return info.param.name; });

// `lines` times "ä\r\n": two characters each once decoded and normalised, four bytes. The
// leading "x" puts a "\r" at the end of every 64 KiB block and its "\n" at the next one's start.
QByteArray filler(int lines) {
    // For n lines the text holds 1 + 4n bytes but 1 + 2n characters, so limits counted in
    // characters and in bytes differ by about half.
    QByteArray text("x");
    for (int i = 0; i < lines; ++i) {
        text += "\xc3\xa4\r\n";
    }
    return text;
}

// The occurrence ends exactly at the 200 000th character, which shows that the limit counts
// decoded characters and includes the last one.
TEST(ReadMedianQualityLimit, OccurrenceEndingAtCharacterTwoHundredThousandIsFound) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.as3"));
    // 1 + 199980 + 19 characters.
    write_file(path, filler(99990) + "Median quality: 0.5");
    EXPECT_EQ(read_median_quality_from(path), 0.5);
}

// 100 000 lines already give 200 001 characters, so the phrase starts beyond the limit and is not
// read.
TEST(ReadMedianQualityLimit, OccurrenceAfterCharacterTwoHundredThousandIsIgnored) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.as3"));
    write_file(path, filler(100000) + "Median quality: 0.5");
    EXPECT_FALSE(read_median_quality_from(path).has_value());
}

// An empty path, a missing file and a folder all give no value rather than an error.
TEST(ReadMedianQualityPaths, EmptyMissingAndFolderPathsGiveNoValue) {
    QTemporaryDir folder;
    EXPECT_FALSE(read_median_quality_from(QString()).has_value());
    EXPECT_FALSE(read_median_quality_from(folder.filePath(QStringLiteral("missing.as3"))).has_value());
    EXPECT_FALSE(read_median_quality_from(folder.path()).has_value());
}

// read_median_quality first finds the log beside the TIFF and then reads it. A TIFF without a
// matching log gives no value.
TEST(ReadMedianQualityForTiff, ReadsTheLogBesideTheTiff) {
    QTemporaryDir folder;
    write_file(folder.filePath(QStringLiteral("Jup_40p.as3")), "Median quality: 0.41\n");
    EXPECT_EQ(read_median_quality(folder.filePath(QStringLiteral("Jup_40p_lapl5_conv.tif"))), 0.41);
    EXPECT_FALSE(read_median_quality(folder.filePath(QStringLiteral("Sat.tif"))).has_value());
}

} // namespace
} // namespace keenstack
