// SPDX-License-Identifier: MIT
#include "app/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tiffio.h>

#include "analysis/core/filters.h"
#include "analysis/core/measures.h"
#include "analysis/core/zoom.h"
#include "analysis/presentation.h"
#include "analysis/run.h"
#include "base/identity.h"
#include "child_process.h"
#include "export/csv.h"
#include "export/json.h"
#include "export/report.h"
#include "file_names.h"
#include "i18n/i18n.h"
#include "qstring_print.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

// The settings the batch mode falls back on live in a folder of this test process, never the
// machine's, nor one shared with a test process running beside it. QSettings takes its folder once
// per process, so this must happen before the first one is made.
class IsolatedSettings : public ::testing::Environment {
public:
    // A temporary folder that could not be made fails the run here, rather than letting the
    // settings fall back to a folder outside the test.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_.path()));
    }

private:
    // The folder lives as long as the environment object, which gtest keeps until the program
    // ends, and is removed with it.
    QTemporaryDir folder_;
};

// Registering in a static initialiser puts the environment in place before any test runs. gtest
// takes ownership of the object passed to it.
[[maybe_unused]] const ::testing::Environment* const isolated_settings =
    ::testing::AddGlobalTestEnvironment(new IsolatedSettings);

// Every field of a measured record, in the order of the record, but the pixel crop.
const QStringList RECORD_KEYS{"name",
                              "path",
                              "mtf50",
                              "detail_energy",
                              "local_sharpness",
                              "snr",
                              "noise_floor",
                              "contrast",
                              "tonal_range",
                              "background_noise",
                              "noise_plateau_bin",
                              "psd",
                              "psd_bins",
                              "rect",
                              "window_size",
                              "align_shift",
                              "mtf_curve",
                              "sharpness_db",
                              "sharpness_is_relative",
                              "sampling_arcsec",
                              "effective_arcsec",
                              "dawes_arcsec",
                              "optimum_percent",
                              "optimum_raw",
                              "drizzle_factor",
                              "drizzle_source",
                              "raw_width",
                              "raw_height",
                              "native_width",
                              "native_height",
                              "channels",
                              "bit_depth",
                              "mean_level",
                              "as3_quality",
                              "as3_path",
                              "as3_manual",
                              "score",
                              "rank",
                              "score_valid",
                              "lamp",
                              "verdict",
                              "verdict_long",
                              "is_winner",
                              "quality_lamp",
                              "quality_label",
                              "quality_text",
                              "quality_confident"};

// Each entry pairs a JSON key with the Metrics member it must mirror, so expect_record can check
// every field of one type in one loop through m.*field.
template <typename T> using Fields = std::vector<std::pair<QString, T Metrics::*>>;

// Together with the lists below, these lists cover every key of RECORD_KEYS once, except rect and
// align_shift, which expect_record checks on their own.
const Fields<double> DOUBLE_FIELDS{{"mtf50", &Metrics::mtf50},
                                   {"detail_energy", &Metrics::detail_energy},
                                   {"local_sharpness", &Metrics::local_sharpness},
                                   {"snr", &Metrics::snr},
                                   {"noise_floor", &Metrics::noise_floor},
                                   {"contrast", &Metrics::contrast},
                                   {"tonal_range", &Metrics::tonal_range},
                                   {"background_noise", &Metrics::background_noise},
                                   {"drizzle_factor", &Metrics::drizzle_factor},
                                   {"mean_level", &Metrics::mean_level},
                                   {"score", &Metrics::score}};
// JSON has one number type, so the integer fields must also be doubles. toInt(-1) returns −1 for a
// value that is no whole number, and a record field of −1 could not be told apart from it.
const Fields<int> INT_FIELDS{{"noise_plateau_bin", &Metrics::noise_plateau_bin},
                             {"window_size", &Metrics::window_size},
                             {"raw_width", &Metrics::raw_width},
                             {"raw_height", &Metrics::raw_height},
                             {"native_width", &Metrics::native_width},
                             {"native_height", &Metrics::native_height},
                             {"channels", &Metrics::channels},
                             {"bit_depth", &Metrics::bit_depth},
                             {"rank", &Metrics::rank}};
const Fields<bool> BOOL_FIELDS{{"sharpness_is_relative", &Metrics::sharpness_is_relative},
                               {"as3_manual", &Metrics::as3_manual},
                               {"score_valid", &Metrics::score_valid},
                               {"is_winner", &Metrics::is_winner},
                               {"quality_confident", &Metrics::quality_confident}};
const Fields<QString> TEXT_FIELDS{{"name", &Metrics::name},
                                  {"path", &Metrics::path},
                                  {"drizzle_source", &Metrics::drizzle_source},
                                  {"as3_path", &Metrics::as3_path},
                                  {"verdict", &Metrics::verdict},
                                  {"verdict_long", &Metrics::verdict_long},
                                  {"quality_label", &Metrics::quality_label},
                                  {"quality_text", &Metrics::quality_text}};
// A lamp is written as the string lamp_key gives for it, not as a number.
const Fields<Lamp> LAMP_FIELDS{{"lamp", &Metrics::lamp}, {"quality_lamp", &Metrics::quality_lamp}};
// An absent optional must appear as an explicit JSON null. A missing key reads as undefined and
// fails the isNull check.
const Fields<std::optional<double>> OPTIONAL_FIELDS{{"sharpness_db", &Metrics::sharpness_db},
                                                    {"sampling_arcsec", &Metrics::sampling_arcsec},
                                                    {"effective_arcsec", &Metrics::effective_arcsec},
                                                    {"dawes_arcsec", &Metrics::dawes_arcsec},
                                                    {"optimum_percent", &Metrics::optimum_percent},
                                                    {"optimum_raw", &Metrics::optimum_raw},
                                                    {"as3_quality", &Metrics::as3_quality}};
// Arrays of doubles are compared element by element, after their lengths.
const Fields<std::vector<double>> ARRAY_FIELDS{
    {"psd", &Metrics::psd}, {"psd_bins", &Metrics::psd_bins}, {"mtf_curve", &Metrics::mtf_curve}};

// The JSON form of a window, built the same way for runs and for records: its corner x and y, and
// one side length.
QJsonObject rect_json(const Rect& rect) {
    return {{"x", rect.x}, {"y", rect.y}, {"size", rect.size}};
}

// Numbers are compared exactly: the file must give back the very doubles that were measured.
void expect_record(const QJsonObject& json, const Metrics& m) {
    // The trace carries the image name, so a failure inside the loops shows which record it came
    // from.
    SCOPED_TRACE(m.name.toStdString());
    for (const auto& [key, field] : DOUBLE_FIELDS) {
        EXPECT_TRUE(json[key].isDouble()) << key.toStdString();
        // EXPECT_EQ on doubles is exact: the written number must read back as the very double that
        // was measured.
        EXPECT_EQ(json[key].toDouble(), m.*field) << key.toStdString();
    }
    for (const auto& [key, field] : INT_FIELDS) {
        EXPECT_TRUE(json[key].isDouble()) << key.toStdString();
        EXPECT_EQ(json[key].toInt(-1), m.*field) << key.toStdString();
    }
    for (const auto& [key, field] : BOOL_FIELDS) {
        EXPECT_TRUE(json[key].isBool()) << key.toStdString();
        EXPECT_EQ(json[key].toBool(), m.*field) << key.toStdString();
    }
    for (const auto& [key, field] : TEXT_FIELDS) {
        EXPECT_TRUE(json[key].isString()) << key.toStdString();
        EXPECT_EQ(json[key].toString(), m.*field) << key.toStdString();
    }
    for (const auto& [key, field] : LAMP_FIELDS) {
        EXPECT_TRUE(json[key].isString()) << key.toStdString();
        // Lamps are compared through lamp_key, the same mapping the writer is expected to use.
        EXPECT_EQ(json[key].toString(), lamp_key(m.*field)) << key.toStdString();
    }
    for (const auto& [key, field] : OPTIONAL_FIELDS) {
        // A present optional is compared exactly, like the plain doubles.
        if ((m.*field).has_value()) {
            EXPECT_EQ(json[key].toDouble(), *(m.*field)) << key.toStdString();
        } else {
            EXPECT_TRUE(json[key].isNull()) << key.toStdString();
        }
    }
    for (const auto& [key, field] : ARRAY_FIELDS) {
        const QJsonArray array = json[key].toArray();
        const std::vector<double>& values = m.*field;
        // ASSERT ends this record's check on a length mismatch, so the loop below never indexes
        // past the shorter of the two.
        ASSERT_EQ(static_cast<std::size_t>(array.size()), values.size()) << key.toStdString();
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(array[static_cast<qsizetype>(i)].toDouble(), values[i])
                << key.toStdString() << "[" << i << "]";
        }
    }
    // Every record checked here must carry a window. Without one, the comparison of rect below
    // would have nothing to compare with.
    ASSERT_TRUE(m.rect.has_value());
    EXPECT_EQ(json["rect"].toObject(), rect_json(*m.rect));
    // align_shift is written as a two-element array of the shift's first and second values.
    EXPECT_EQ(json["align_shift"].toArray(), (QJsonArray{m.align_shift.first, m.align_shift.second}));
}

// Sorted so that the comparison with an equally sorted expected list does not depend on the order
// in which keys are stored.
QStringList sorted_keys(const QJsonObject& object) {
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// The exit code of run_batch and the text it wrote to its two streams. The code stays −1 until a
// run fills it in.
struct BatchResult {
    int code = -1;
    QString out;
    QString err;
};

// Each test gets a fresh folder for its files. The stored settings are cleared before and after
// every test, so one test's stored profile or language never becomes another test's default.
class BatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QSettings(APP_BRAND, APP_NAME).clear();
    }

    void TearDown() override { QSettings(APP_BRAND, APP_NAME).clear(); }

    // The scene is made once per process and shared by every test that uses it.
    static const Plane& scene() {
        static const Plane plane = test::textured_scene(600, 400, 11);
        return plane;
    }

    // The scene blurred, and moved by (dx, dy) to the right and down.
    static Plane version(double sigma, int dx = 0, int dy = 0) {
        // Each pixel reads the blurred pixel dx to its left and dy above it, with the index held
        // at zero on the left and top edges. The content thus moves right and down by (dx, dy).
        const Plane blurred = gaussian_filter(scene(), sigma);
        return test::plane_from(600, 400, [&](int x, int y) {
            return static_cast<double>(blurred(std::max(0, x - dx), std::max(0, y - dy)));
        });
    }

    QString write(const QString& name, const Plane& plane) const {
        const QString path = dir_.filePath(name);
        test::write_plane_tiff(path, plane);
        return path;
    }

    // A file with a .tif name but no TIFF contents. EXPECT is used instead of ASSERT because
    // gtest's ASSERT cannot be used in a function that returns a value.
    QString write_junk(const QString& name) const {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no TIFF at all");
        return path;
    }

    // Three versions; the second is shifted, so that the alignment has something to find.
    QStringList three_files() const {
        return {write("a.tif", version(0.8)), write("b.tif", version(1.6, 6, 4)),
                write("c.tif", version(2.4))};
    }

    // The streams live in their own scope, so they are destroyed and flushed into the two strings
    // before result is returned.
    static BatchResult batch(const QStringList& arguments) {
        BatchResult result;
        {
            QTextStream out(&result.out);
            QTextStream err(&result.err);
            result.code = run_batch(arguments, out, err);
        }
        return result;
    }

    // EXPECT is used because the helper returns a value. After a failed open or parse the object
    // is empty, and the caller's checks fail on that instead.
    static QJsonObject read_json(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        return document.object();
    }

    QString json_path() const { return dir_.filePath("run.json"); }

    QTemporaryDir dir_;
};

// These are the settings the batch mode makes for --profile sun and the given files, all else at
// its defaults. Tests repeat a run in-process with them to get the values the batch output must
// match.
RunSettings sun_settings(const QStringList& paths) {
    RunSettings settings;
    settings.target = Target::Sun;
    settings.paths = paths;
    return settings;
}

// The defaults carry a target and a stale file list. Options left out must keep the default
// target, but the files named on the command line replace the stored ones.
TEST(ParseBatchArguments, ReadsEveryOptionAndKeepsTheDefaultsOfTheRest) {
    RunSettings defaults;
    defaults.target = Target::Moon;
    defaults.paths = QStringList{"stale.tif"};

    // Files may stand before and after options, and keep their order.
    const auto bare = parse_batch_arguments({"a.tif", "--json", "out.json", "b.tif"}, defaults);
    ASSERT_TRUE(std::holds_alternative<BatchOptions>(bare)) << std::get<QString>(bare).toStdString();
    const BatchOptions& plain = std::get<BatchOptions>(bare);
    EXPECT_EQ(plain.json_path, "out.json");
    EXPECT_EQ(plain.csv_path, "");
    EXPECT_EQ(plain.html_path, "");
    EXPECT_EQ(plain.settings.paths, QStringList({"a.tif", "b.tif"}));
    EXPECT_EQ(plain.settings.target, Target::Moon);
    EXPECT_FALSE(plain.settings.shared_rect.has_value());
    EXPECT_EQ(plain.settings.optics, Optics{});
    EXPECT_TRUE(plain.settings.align);
    EXPECT_FALSE(plain.language.has_value());
    EXPECT_FALSE(plain.settings.threads.has_value());

    // Every option at once. "2,9" uses a decimal comma and must read as 2.9.
    const auto full = parse_batch_arguments(
        {"--profile", "planet",    "--pixel",    "2,9",    "--focal",  "2000",      "--aperture", "203.2",
         "--window",  "10,20,300", "--no-align", "--lang", "en",       "--threads", "3",          "--json",
         "out.json",  "--csv",     "out.csv",    "--html", "out.html", "a.tif"},
        defaults);
    ASSERT_TRUE(std::holds_alternative<BatchOptions>(full)) << std::get<QString>(full).toStdString();
    const BatchOptions& all = std::get<BatchOptions>(full);
    EXPECT_EQ(all.settings.target, Target::Planet);
    // The optics compare as pixel size, focal length and aperture, in that order.
    EXPECT_EQ(all.settings.optics, (Optics{2.9, 2000.0, 203.2}));
    EXPECT_EQ(all.settings.shared_rect, (Rect{10, 20, 300}));
    EXPECT_FALSE(all.settings.align);
    EXPECT_EQ(all.language, "en");
    EXPECT_EQ(all.json_path, "out.json");
    EXPECT_EQ(all.csv_path, "out.csv");
    EXPECT_EQ(all.html_path, "out.html");
    EXPECT_EQ(all.settings.threads, 3);
    EXPECT_EQ(all.settings.paths, QStringList({"a.tif"}));
}

TEST(ParseBatchArguments, UsageErrorsNameTheBadArgument) {
    // A valid rest of the command, so that only the argument under test can be wrong.
    const QStringList rest{"--json", "out.json", "a.tif"};
    // Each case pairs arguments with the exact message, which quotes the value as it was typed.
    // The output checks show that "./runs/x" and "runs//x" count as the same file, and the message
    // quotes the second spelling. /dev/stdout given twice is refused too. An empty value is
    // refused for an output, and an empty file argument is named by its position.
    const std::pair<QStringList, QString> cases[] = {
        {QStringList{"--pixel", "abc"} + rest, "Invalid value for --pixel: abc"},
        {QStringList{"--pixel", "0"} + rest, "Invalid value for --pixel: 0"},
        {QStringList{"--pixel", "-3,75"} + rest, "Invalid value for --pixel: -3,75"},
        {QStringList{"--pixel", "inf"} + rest, "Invalid value for --pixel: inf"},
        {QStringList{"--pixel", "2,9,1"} + rest, "Invalid value for --pixel: 2,9,1"},
        {QStringList{"--focal", "0,0"} + rest, "Invalid value for --focal: 0,0"},
        {QStringList{"--aperture", "-100"} + rest, "Invalid value for --aperture: -100"},
        // Positive each, but no finite sampling or Dawes limit together.
        {QStringList{"--pixel", "1e308", "--focal", "1e-300", "--aperture", "1e-300"} + rest,
         "Invalid value for --pixel: 1e308"},
        {QStringList{"--pixel", "2,9", "--focal", "1e-307"} + rest, "Invalid value for --focal: 1e-307"},
        {QStringList{"--aperture", "1e-307"} + rest, "Invalid value for --aperture: 1e-307"},
        {QStringList{"--profile", "mars"} + rest, "Invalid value for --profile: mars"},
        {QStringList{"--profile", "Sun"} + rest, "Invalid value for --profile: Sun"},
        {QStringList{"--lang", "fr"} + rest, "Invalid value for --lang: fr"},
        {QStringList{"--window", "10,20"} + rest, "Invalid value for --window: 10,20"},
        {QStringList{"--window", "10,20,0"} + rest, "Invalid value for --window: 10,20,0"},
        {QStringList{"--window", "-1,20,100"} + rest, "Invalid value for --window: -1,20,100"},
        {QStringList{"--window", "a,b,c"} + rest, "Invalid value for --window: a,b,c"},
        {QStringList{"--threads", "0"} + rest, "Invalid value for --threads: 0"},
        {QStringList{"--threads", "-2"} + rest, "Invalid value for --threads: -2"},
        {QStringList{"--threads", "1.5"} + rest, "Invalid value for --threads: 1.5"},
        {QStringList{"--threads", "all"} + rest, "Invalid value for --threads: all"},
        {QStringList{"--verbose"} + rest, "Unknown option: --verbose"},
        {rest + QStringList{"--focal"}, "Missing value after --focal"},
        {{"--csv", "", "a.tif"}, "Invalid value for --csv: "},
        {{"--html", "", "a.tif"}, "Invalid value for --html: "},
        {{"--profile", "sun", "a.tif"}, "Missing an output: --json, --csv or --html OUT"},
        {{"--json", "out.json"}, "No TIFF files given"},
        {{"--html", "out.html"}, "No TIFF files given"},
        {{"--json", "out.json", "a.tif", ""}, "Argument 4 is empty: a file name is missing there"},
        {{"--json", "x", "--csv", "x", "a.tif"}, "--json and --csv name the same file: x"},
        {{"--csv", "./runs/x", "--html", "runs//x", "a.tif"}, "--csv and --html name the same file: runs//x"},
        {{"--json", "/dev/stdout", "--html", "/dev/stdout", "a.tif"},
         "--json and --html name the same file: /dev/stdout"},
    };
    // Each case parses against empty settings, so no default can stand in for a missing or bad
    // value.
    for (const auto& [arguments, message] : cases) {
        const auto parsed = parse_batch_arguments(arguments, RunSettings{});
        // ASSERT ends the loop before std::get<QString> would throw on a result that holds
        // options.
        ASSERT_TRUE(std::holds_alternative<QString>(parsed)) << arguments.join(' ').toStdString();
        EXPECT_EQ(std::get<QString>(parsed), message) << arguments.join(' ').toStdString();
    }
}

// Naming an output, or asking for help with --help or -h, selects the batch mode. Files and other
// options on their own do not.
TEST(IsBatchCommand, OnlyAnOutputFileAsksForTheBatchMode) {
    EXPECT_TRUE(is_batch_command({"--json", "out.json", "a.tif"}));
    EXPECT_TRUE(is_batch_command({"--csv", "out.csv", "a.tif"}));
    EXPECT_TRUE(is_batch_command({"a.tif", "--html", "out.html"}));
    EXPECT_TRUE(is_batch_command({"a.tif", "--no-align", "--json", "out.json"}));
    EXPECT_FALSE(is_batch_command({"a.tif", "--no-align"}));
    EXPECT_FALSE(is_batch_command({"--lang", "en"}));
    EXPECT_FALSE(is_batch_command({"a.tif", "b.tif"}));
    EXPECT_FALSE(is_batch_command({}));
    EXPECT_TRUE(is_batch_command({"--help"}));
    EXPECT_TRUE(is_batch_command({"a.tif", "-h"}));
}

// Help wins over the output and file given with it: exit code 0, the usage on the standard stream,
// nothing on the error stream, and the JSON file is never made.
TEST_F(BatchRun, HelpPrintsTheOptionsAndReadsNothing) {
    for (const char* help : {"--help", "-h"}) {
        const BatchResult result = batch({"--json", json_path(), help, write("a.tif", version(0.8))});
        EXPECT_EQ(result.code, 0) << help;
        EXPECT_TRUE(result.out.startsWith("Usage: keenstack [--profile sun|moon|planet]")) << help;
        EXPECT_TRUE(result.out.endsWith("At least one of --json, --csv and --html is needed.\n")) << help;
        EXPECT_TRUE(result.err.isEmpty()) << help;
        EXPECT_FALSE(QFile::exists(json_path())) << help;
    }
}

// A usage error exits with 2. The error stream holds the message, then the full usage. Nothing is
// written to the standard stream and no output file appears.
TEST_F(BatchRun, AUsageErrorExitsWithTwoBeforeAnythingIsRead) {
    const BatchResult result = batch({"--pixel", "0", "--json", json_path(), write("a.tif", version(0.8))});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err,
              "Invalid value for --pixel: 0\n"
              "Usage: keenstack [--profile sun|moon|planet] [--pixel UM] [--focal MM] [--aperture MM]\n"
              "                 [--window X,Y,SIZE] [--no-align] [--lang de|en] [--threads N]\n"
              "                 [--json OUT] [--csv OUT] [--html OUT] FILE...\n"
              "At least one of --json, --csv and --html is needed.\n");
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_FALSE(QFile::exists(json_path()));
}

TEST_F(BatchRun, ThreeFilesGiveProgressTableAndTheRecordsOfTheRunAsJson) {
    const QStringList paths = three_files();
    const BatchResult result =
        batch(QStringList{"--profile", "sun", "--lang", "en", "--json", json_path()} + paths);
    // The error stream carries progress, so it is printed if the run fails.
    ASSERT_EQ(result.code, 0) << result.err.toStdString();

    // One line per callback: three loads, three measurements, the end.
    EXPECT_EQ(result.err,
              "[1/3] a.tif\n[2/3] b.tif\n[3/3] c.tif\n[1/3] a.tif\n[2/3] b.tif\n[3/3] c.tif\n[3/3]\n");

    // The run is repeated in-process in the same language. The expected table and records come
    // from that repeat, so the batch output must equal it exactly.
    set_language("en");
    const RunOutcome expected = run_analysis(sun_settings(paths));
    ASSERT_EQ(expected.status, RunOutcome::Status::Finished);
    const std::vector<Metrics>& records = expected.result.metrics;
    ASSERT_EQ(records.size(), 3u);

    // The table lists the images best first.
    std::vector<const Metrics*> by_rank;
    for (const Metrics& m : records) {
        by_rank.push_back(&m);
    }
    // Ascending rank, so rank 1 comes first.
    std::sort(by_rank.begin(), by_rank.end(),
              [](const Metrics* a, const Metrics* b) { return a->rank < b->rank; });
    // The table is a header, then one tab-separated line per image. SNR gets " dB" appended, and
    // the verdict follows the noise value without a column heading of its own.
    QString table = "Rank\tScore\tFile\tSharpness\tSNR\tNoise\n";
    for (const Metrics* m : by_rank) {
        table += QString::number(m->rank) + '\t' + num(m->score, 1) + '\t' + m->name + '\t' +
                 num(m->mtf50, 4) + '\t' + num(m->snr, 1) + " dB\t" + num(m->noise_floor, 5) + '\t' +
                 m->verdict + '\n';
    }
    EXPECT_EQ(result.out, table);
    // a.tif, the least blurred version at sigma 0.8, must come first with a score of 100.0.
    EXPECT_TRUE(result.out.section('\n', 1, 1).startsWith("1\t100.0\ta.tif\t")) << result.out.toStdString();

    const QJsonObject json = read_json(json_path());
    EXPECT_EQ(sorted_keys(json), QStringList({"images", "language", "profile", "warnings", "window",
                                              "winner_index", "winner_reason"}));
    EXPECT_EQ(json["profile"].toString(), "sun");
    EXPECT_EQ(json["language"].toString(), "en");
    EXPECT_EQ(json["window"].toObject(), rect_json(expected.result.shared_rect));
    EXPECT_EQ(json["winner_index"].toInt(-1), expected.result.ranking.winner_index);
    // The winner index is a.tif's position among the inputs.
    EXPECT_EQ(json["winner_index"].toInt(-1), 0);
    EXPECT_EQ(json["winner_reason"].toString(), expected.result.ranking.winner_reason);
    EXPECT_FALSE(json["winner_reason"].toString().isEmpty());
    EXPECT_EQ(json["warnings"].toArray(), QJsonArray::fromStringList(expected.warnings));

    const QJsonArray images = json["images"].toArray();
    ASSERT_EQ(images.size(), 3);
    QStringList expected_keys = RECORD_KEYS;
    expected_keys.sort();
    // The records in the JSON are in input order, so images[i] matches records[i] of the repeated
    // run.
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QJsonObject record = images[i].toObject();
        EXPECT_EQ(sorted_keys(record), expected_keys);
        expect_record(record, records[static_cast<std::size_t>(i)]);
        // Without optics every derived value is absent.
        for (const char* key : {"sampling_arcsec", "effective_arcsec", "dawes_arcsec", "optimum_percent",
                                "optimum_raw", "as3_quality", "sharpness_db"}) {
            EXPECT_TRUE(record[key].isNull()) << key;
        }
    }
}

TEST_F(BatchRun, AGivenWindowIsUsedForAllAndFollowedUnlessAlignmentIsOff) {
    const QStringList paths = three_files();
    const QStringList common{"--profile", "sun",         "--lang", "en",
                             "--window",  "200,100,200", "--json", json_path()};
    // Each case is the extra options, the shift expected for b.tif, and the window expected for
    // it.
    const struct {
        QStringList options;
        QJsonArray shift;
        QJsonObject moved_rect;
    } cases[] = {
        {{}, {-6, -4}, rect_json({206, 104, 200})},
        {{"--no-align"}, {0, 0}, rect_json({200, 100, 200})},
    };
    // With alignment, b.tif's window follows its content, which moved by (6, 4): it lands at (206,
    // 104) and the shift is reported as (−6, −4). With --no-align the window stays where it was
    // given and the shift is (0, 0).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ASSERT_EQ(batch(common + c.options + paths).code, 0);
        const QJsonObject json = read_json(json_path());
        // In both cases the run's window is the given one, and the first image keeps it unchanged
        // with a zero shift.
        EXPECT_EQ(json["window"].toObject(), rect_json({200, 100, 200}));
        const QJsonArray images = json["images"].toArray();
        ASSERT_EQ(images.size(), 3);
        EXPECT_EQ(images[0]["rect"].toObject(), rect_json({200, 100, 200}));
        EXPECT_EQ(images[0]["align_shift"].toArray(), (QJsonArray{0, 0}));
        EXPECT_EQ(images[1]["rect"].toObject(), c.moved_rect);
        EXPECT_EQ(images[1]["align_shift"].toArray(), c.shift);
    }
}

// A stacking log with a number of hundreds of digits: the outputs show six significant digits,
// the JSON keeps the value.
TEST_F(BatchRun, AStackingLogValueOfManyDigitsIsShownRounded) {
    const QString image = write("a.tif", version(0.8));
    QFile log(dir_.filePath("a.as3"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The log value is 1 followed by 300 zeros and ".5". This decimal of over 300 digits reads as
    // the double nearest 1e300.
    log.write("Median quality: 1" + QByteArray(300, '0') + ".5\n");
    log.close();
    const QString csv = dir_.filePath("r.csv");
    // The German CSV separates its fields with semicolons. Column 16 of the first data row holds
    // the stacking log value, shown with six significant digits as 1e+300.
    ASSERT_EQ(batch({"--lang", "de", "--json", json_path(), "--csv", csv, image}).code, 0);
    EXPECT_EQ(read_json(json_path())["images"].toArray()[0].toObject()["as3_quality"].toDouble(), 1e300);
    QFile table(csv);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QList<QByteArray> row = table.readAll().split('\n')[1].split(';');
    EXPECT_EQ(row[16], "1e+300");
}

TEST_F(BatchRun, PixelSizeWithDecimalCommaAndFocalLengthGiveTheSampling) {
    const QStringList paths{write("a.tif", version(0.8)), write("c.tif", version(2.4))};
    const QStringList common{"--profile", "sun", "--lang", "de", "--pixel", "2,9", "--focal", "2000"};

    ASSERT_EQ(batch(common + QStringList{"--json", json_path()} + paths).code, 0);
    for (const QJsonValue& image : read_json(json_path())["images"].toArray()) {
        const QJsonObject record = image.toObject();
        // 206.265 · 2.9 / 2000 ≈ 0.299 arcseconds per pixel: the pixel size in µm over the focal
        // length in mm, scaled by the arcseconds per radian divided by 1000.
        EXPECT_DOUBLE_EQ(record["sampling_arcsec"].toDouble(), 206.265 * 2.9 / 2000.0);
        // The effective resolution is the sampling divided by mtf50 and by 2, compared exactly.
        // The program must therefore compute it in the same order.
        EXPECT_EQ(record["effective_arcsec"].toDouble(),
                  record["sampling_arcsec"].toDouble() / record["mtf50"].toDouble() / 2.0);
        // Without an aperture there is no Dawes limit and no optimum.
        EXPECT_TRUE(record["dawes_arcsec"].isNull());
        EXPECT_TRUE(record["optimum_percent"].isNull());
    }

    // The aperture also takes a decimal comma, and its Dawes limit must equal dawes_limit(203.2)
    // exactly.
    ASSERT_EQ(batch(common + QStringList{"--aperture", "203,2", "--json", json_path()} + paths).code, 0);
    for (const QJsonValue& image : read_json(json_path())["images"].toArray()) {
        EXPECT_EQ(image["dawes_arcsec"].toDouble(), dawes_limit(203.2));
        EXPECT_TRUE(image["optimum_percent"].isDouble());
        EXPECT_TRUE(image["optimum_raw"].isDouble());
    }
}

TEST_F(BatchRun, StoredProfileAndLanguageAreTheDefaults) {
    const QStringList paths{write("a.tif", version(0.8)), write("c.tif", version(2.4))};
    const struct {
        QString stored_profile;
        QString stored_language;
        QString profile;
        QString language;
    } cases[] = {
        {"moon", "en", "moon", "en"},
        {"pluto", "fr", "sun", "de"},
        {"", "", "sun", "de"},
    };
    // A valid stored pair becomes the defaults. Unknown stored values such as "pluto" and "fr", or
    // empty ones, fall back to sun and de.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored_profile.toStdString());
        {
            // The settings object is scoped so that it is destroyed, and its values written,
            // before the run reads them.
            QSettings settings(APP_BRAND, APP_NAME);
            settings.setValue("profile", c.stored_profile);
            settings.setValue("language", c.stored_language);
        }
        // Neither --profile nor --lang is given, so only the stored values can decide.
        ASSERT_EQ(batch(QStringList{"--json", json_path()} + paths).code, 0);
        const QJsonObject json = read_json(json_path());
        EXPECT_EQ(json["profile"].toString(), c.profile);
        EXPECT_EQ(json["language"].toString(), c.language);
    }
}

TEST_F(BatchRun, NoReadableFileExitsWithOneAndWritesTheFailure) {
    // One file that is no TIFF and one that does not exist.
    const QStringList paths{write_junk("x.tif"), dir_.filePath("missing.tif")};
    const BatchResult result = batch(QStringList{"--lang", "en", "--json", json_path()} + paths);
    // With no readable file, the run exits with 1, prints no table, and the JSON holds only an
    // error key.
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.out.isEmpty());

    const QJsonObject json = read_json(json_path());
    EXPECT_EQ(json.keys(), QStringList({"error"}));
    const QString failure = json["error"].toString();
    EXPECT_TRUE(failure.startsWith("None of the files could be read.\n\nx.tif: ")) << failure.toStdString();
    // The reason for each file comes in German even under --lang en, and ends with the full path
    // that was given.
    EXPECT_TRUE(failure.endsWith("\nmissing.tif: Datei nicht gefunden: " + paths[1]))
        << failure.toStdString();
    // The error stream shows the two progress lines, then the same failure text as the JSON.
    EXPECT_EQ(result.err, "[1/2] x.tif\n[2/2] missing.tif\n" + failure + '\n');
}

// Whole runs as the batch mode writes them, on one, two and seven threads: the same bytes, whatever
// order the helpers finish in.
TEST_F(BatchRun, TheJsonOfARunIsTheSameBytesForOneTwoAndSevenThreads) {
    // A disc of radius 120 around (150, 150), filled with the scene raised by 0.2, on a flat
    // background of 0.02. The planet and moon cases run on it.
    const Plane disc = test::plane_from(300, 300, [](int x, int y) {
        const double r = std::hypot(x - 150.0, y - 150.0);
        return r < 120.0 ? 0.2 + static_cast<double>(scene()(x, y)) : 0.02;
    });
    // Longer than the search copy's 900 px, so that the window search averages reduced rows.
    const Plane large = test::textured_scene(1200, 800, 5);
    // Good files mixed with junk: b.tif moved by (6, 4), e.tif moved by (−3, 2), and
    // d_drizzle20.tif as a linear 2× enlargement.
    const QStringList mixed{
        write("a.tif", version(0.8)),       write_junk("junk.tif"),
        write("b.tif", version(1.6, 6, 4)), write("d_drizzle20.tif", zoom(version(1.2), 2.0, 1)),
        write("c.tif", version(2.4)),       write("e.tif", version(1.2, -3, 2))};
    const QStringList planets{write("p1.tif", gaussian_filter(disc, 0.8)), write_junk("p_junk.tif"),
                              write("p2.tif", gaussian_filter(disc, 1.6)),
                              write("p3.tif", gaussian_filter(disc, 2.4))};
    const QStringList larges{write("l1.tif", gaussian_filter(large, 0.8)),
                             write("l2.tif", gaussian_filter(large, 1.6)),
                             write("l3.tif", gaussian_filter(large, 2.4))};

    // A case is its label, the run's settings, and the status every thread count must reach.
    struct Case {
        const char* name;
        RunSettings settings;
        RunOutcome::Status status = RunOutcome::Status::Finished;
    };
    std::vector<Case> cases;
    cases.push_back({"sun: bad and drizzled files among good ones, found window", sun_settings(mixed)});
    cases.push_back({"the same without alignment", sun_settings(mixed)});
    cases.back().settings.align = false;
    cases.push_back({"given window, one image with a window of its own", sun_settings(mixed)});
    cases.back().settings.shared_rect = Rect{200, 100, 200};
    // The window of an image is keyed by its path. mixed[4] is c.tif, which gets a window apart
    // from the shared one.
    cases.back().settings.per_image_rects[mixed[4]] = Rect{40, 60, 160};
    cases.push_back({"planet", sun_settings(planets)});
    cases.back().settings.target = Target::Planet;
    cases.push_back({"moon: the disc search on the mean", sun_settings(planets)});
    cases.back().settings.target = Target::Moon;
    cases.push_back({"large images: the search averages reduced rows", sun_settings(larges)});
    // A 16-pixel window in the corner leaves nothing to measure. The JSON of the failure must be
    // just as stable across thread counts.
    cases.push_back({"nothing measurable", sun_settings(mixed), RunOutcome::Status::Failed});
    cases.back().settings.shared_rect = Rect{0, 0, 16};

    set_language("en");
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray reference;
        // One thread gives the reference bytes. Two and seven threads must give the same bytes.
        for (const int threads : {1, 2, 7}) {
            SCOPED_TRACE(threads);
            c.settings.threads = threads;
            const RunOutcome outcome = run_analysis(c.settings);
            EXPECT_EQ(outcome.status, c.status) << outcome.failure.toStdString();
            // The JSON is compared in its written form, so key order, number formatting and array
            // order must all match.
            const QByteArray json =
                QJsonDocument(run_to_json(outcome, c.settings.target, language())).toJson();
            if (threads == 1) {
                reference = json;
                continue;
            }
            EXPECT_EQ(json, reference);
        }
    }
}

// One output that cannot be written costs that output only: it is named before the run, the
// others are written, the ranking is printed, and the exit code says that something failed.
TEST_F(BatchRun, AnOutputThatCannotBeWrittenIsNamedAtOnceAndTheOthersAreWritten) {
    const QString image = write("a.tif", version(0.8));
    // A path inside folders that do not exist.
    const QString bad = dir_.filePath("no/such/folder/run.out");
    const QString csv = dir_.filePath("run.csv");
    // The report's template lies beside the program, not beside this test: --html fails here.
    ASSERT_FALSE(QFile::exists(template_dir() + "/report.html.j2"));
    const QString html = dir_.filePath("run.html");
    const QString no_template = "Report template missing: " + template_dir() + "/report.html.j2\n";

    // Each round makes one of the JSON or CSV outputs unwritable, while the HTML fails for its
    // missing template.
    for (const char* option : {"--json", "--csv"}) {
        SCOPED_TRACE(option);
        QFile::remove(json_path());
        QFile::remove(csv);
        QStringList arguments{"--lang", "en", "--json", json_path(), "--csv", csv, "--html", html, image};
        // indexOf finds the option, and the entry after it is its value, which is replaced by the
        // bad path.
        arguments[arguments.indexOf(option) + 1] = bad;
        const BatchResult result = batch(arguments);
        EXPECT_EQ(result.code, 1);
        // The unwritable path is named first, before the template problem and before any progress,
        // because outputs are checked before the run.
        EXPECT_TRUE(result.err.startsWith("Could not write " + bad + ": the folder does not exist.\n"))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("\n" + no_template + "[1/1] a.tif\n")) << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith("Rank\tScore\tFile\t")) << result.out.toStdString();
        // Only the output given the bad path is missing; the other one is written.
        EXPECT_EQ(QFile::exists(json_path()), std::string_view(option) != "--json");
        EXPECT_EQ(QFile::exists(csv), std::string_view(option) != "--csv");
        EXPECT_FALSE(QFile::exists(html));
    }

    // With nothing left to write, nothing is measured.
    const BatchResult none = batch({"--lang", "en", "--json", bad, "--html", html, image});
    // Both outputs fail their checks before the run: exit 1, both messages, no progress line and
    // no table.
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.startsWith("Could not write " + bad + ": the folder does not exist.\n"))
        << none.err.toStdString();
    EXPECT_TRUE(none.err.endsWith("\n" + no_template)) << none.err.toStdString();
    EXPECT_FALSE(none.err.contains("[1/1]"));
    EXPECT_TRUE(none.out.isEmpty());
}

TEST_F(BatchRun, CsvIsTheWindowsExportOfTheSameRun) {
    const QStringList paths = three_files();
    const QString csv = dir_.filePath("Keenstack_Auswertung.csv");
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        // The batch CSV must be byte for byte what the window's export writes from the same run:
        // presented and passed to csv_bytes, in both languages.
        ASSERT_EQ(batch(QStringList{"--profile", "sun", "--lang", language, "--csv", csv} + paths).code, 0);
        set_language(language);
        const RunSettings settings = sun_settings(paths);
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), csv_bytes(present(run_analysis(settings), settings)));
    }
    // Only the outputs asked for are written.
    EXPECT_FALSE(QFile::exists(json_path()));
}

TEST_F(BatchRun, AnOutputThatIsOneOfTheInputsIsRefusedBeforeAnythingIsRead) {
    const QString victim = write("victim.tif", version(0.8));
    QFile original(victim);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const QString other = write("other.tif", version(2.4));
    for (const char* option : {"--json", "--csv", "--html"}) {
        SCOPED_TRACE(option);
        // The input named as the output is also the first input file.
        const BatchResult result = batch({"--lang", "en", option, victim, victim, other});
        // This is refused as a usage error with exit 2, and the input's bytes must be unchanged
        // afterwards.
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.err, "Could not write " + victim + ": it is the input file " + victim + ".\n");
        QFile after(victim);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
    }
}

TEST_F(BatchRun, AFifoOrADeviceAsTheOutputIsWrittenIntoAndStaysWhatItIs) {
    const QStringList paths{write("a.tif", version(0.8)), write("c.tif", version(2.4))};
    // lstat looks at the node itself without following a link. The result is the node's type bits,
    // or 0 when lstat fails.
    const auto file_type = [](const QString& path) {
        struct stat status {};
        return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0U;
    };
    const QString fifo = dir_.filePath("fifo.json");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer opens it, so the reader runs on its own
    // thread and collects everything the run writes.
    std::future<QByteArray> read = std::async(std::launch::async, [&fifo] {
        QFile file(fifo);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    ASSERT_EQ(batch(QStringList{"--lang", "en", "--json", fifo} + paths).code, 0);
    EXPECT_EQ(QJsonDocument::fromJson(read.get())["images"].toArray().size(), 2);
    // The FIFO is still a FIFO after the run, so the output was written into it, not put in its
    // place.
    EXPECT_EQ(file_type(fifo), S_IFIFO);

    // A node that reads and writes like the null device; only root may make one.
    const QString device = dir_.filePath("device.json");
    // Making a device node needs privileges. Without them mknod fails and the rest is skipped.
    if (mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device node can be made here";
    }
    ASSERT_EQ(batch(QStringList{"--lang", "en", "--json", device} + paths).code, 0);
    EXPECT_EQ(file_type(device), S_IFCHR);
}

TEST_F(BatchRun, AFifoAmongTheInputsIsSkippedWithoutWaitingForIt) {
    const QString fifo = dir_.filePath("x.tif");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString good = write("good.tif", version(0.8));
    // The FIFO comes first. If the run opened it for reading, it would wait forever, since nothing
    // writes to it.
    ASSERT_EQ(batch({"--lang", "en", "--json", json_path(), fifo, good}).code, 0);
    const QJsonObject json = read_json(json_path());
    EXPECT_EQ(json["images"].toArray().size(), 1);
    // The last warning names the skipped file with the reader's reason, in German.
    EXPECT_EQ(json["warnings"].toArray().last().toString(),
              "Skipped: x.tif: TIFF konnte nicht gelesen werden (keine reguläre Datei).");
}

TEST_F(BatchRun, ControlCharactersInAFileNameAreShownEscapedOnItsLine) {
    // The name holds a newline, a tab and an escape character.
    const QString path = write("a\nb\tc\x1b.tif", version(0.8));
    const BatchResult result = batch({"--lang", "en", "--json", json_path(), path});
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(result.err, "[1/1] a\\nb\\tc\\u001b.tif\n[1/1] a\\nb\\tc\\u001b.tif\n[1/1]\n");
    EXPECT_EQ(result.out.section('\n', 1, 1).section('\t', 2, 2), "a\\nb\\tc\\u001b.tif")
        << result.out.toStdString();
    // Two newlines: the header and the one row, since the name adds none of its own.
    EXPECT_EQ(result.out.count('\n'), 2);
    // The JSON keeps the name as it is.
    EXPECT_EQ(read_json(json_path())["images"].toArray().at(0)["name"].toString(), "a\nb\tc\x1b.tif");
}

// The real program, started without any display: the batch mode must not need one.
TEST_F(BatchRun, TheExecutableRunsWithoutADisplayAndExitsWithTwoOnAUsageError) {
    // QProcess runs here under a QCoreApplication. Its argc and argv must stay valid for as long
    // as the application lives, so they are locals of the test.
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);

    // All display variables are removed, so the program cannot reach a display. Its settings
    // folder is inside the test folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(variable);
    }
    environment.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    // Each run may take up to 120 seconds and must end normally, not by a signal. The process is
    // returned so that its code and streams can be read.
    const auto run = [&environment](const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(KEENSTACK_BINARY_DIR "/keenstack", arguments);
        EXPECT_TRUE(process->waitForFinished(120000)) << process->errorString().toStdString();
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        return process;
    };

    const QStringList paths{write("a.tif", version(0.8)), write("c.tif", version(2.4))};
    const auto finished = run(QStringList{"--profile", "sun", "--lang", "en", "--json", json_path()} + paths);
    EXPECT_EQ(finished->exitCode(), 0) << finished->readAllStandardError().toStdString();
    EXPECT_TRUE(finished->readAllStandardOutput().startsWith("Rank\tScore\tFile\t"));
    EXPECT_EQ(read_json(json_path())["images"].toArray().size(), 2);

    // An unknown language exits with 2, and the message is the first line on the error stream.
    const auto usage = run(QStringList{"--lang", "xx", "--json", json_path()} + paths);
    EXPECT_EQ(usage->exitCode(), 2);
    EXPECT_TRUE(usage->readAllStandardError().startsWith("Invalid value for --lang: xx\n"));

    // The report is the page the window's export writes from the same run, at the same minute.
    const QString html = dir_.filePath("Keenstack_Report.html");
    const auto report = run(
        QStringList{"--profile", "sun", "--lang", "en", "--pixel", "2.9", "--focal", "2000", "--html", html} +
        paths);
    EXPECT_EQ(report->exitCode(), 0) << report->readAllStandardError().toStdString();
    QFile written(html);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(written.readAll());
    // The creation time is taken from the written page, so the expected page built below can use
    // the very same text.
    const QRegularExpressionMatch created =
        QRegularExpression("<div class=\"created\">([^<]*)</div>").match(page);
    ASSERT_TRUE(created.hasMatch());

    set_language("en");
    RunSettings settings = sun_settings(paths);
    // No aperture, as on the command line above.
    settings.optics = {2.9, 2000.0, std::nullopt};
    QVariantMap context = report_context(present(run_analysis(settings), settings), true);
    context["created"] = created.captured(1);
    const QString expected = dir_.filePath("expected.html");
    // The expected page is written with the templates of the build folder, the same ones the
    // program uses.
    write_html(expected, context, {}, KEENSTACK_BINARY_DIR "/export");
    QFile expected_file(expected);
    ASSERT_TRUE(expected_file.open(QIODevice::ReadOnly));
    EXPECT_EQ(page, QString::fromUtf8(expected_file.readAll()));
    // Mustache escapes the slash as well; the browser shows it as one.
    EXPECT_TRUE(page.contains("<dd>0.30″&#x2F;px · good</dd>"));
}

// The real program through a shell: its standard output as the output file, and a limit of its
// address space under which a file too large for it costs that file, not the run.
// The real program, started through a shell so that a limit can be set for it.
class BatchProgram : public BatchRun {
protected:
    void SetUp() override {
        BatchRun::SetUp();
        environment_.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    }

    // sh -c takes "sh" as $0 and the arguments as $1 onward, and "$@" passes them on unchanged.
    // File names with spaces or odd bytes are therefore never split again by the shell.
    std::unique_ptr<QProcess> shell(const QString& command, const QStringList& arguments) const {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment_);
        process->start("/bin/sh", QStringList{"-c", command + " \"$@\"", "sh"} + arguments);
        EXPECT_TRUE(process->waitForFinished(120000)) << process->errorString().toStdString();
        return process;
    }

    static inline const QString PROGRAM = KEENSTACK_BINARY_DIR "/keenstack";

private:
    // These members are declared before app_, so they are built before it and destroyed after it,
    // keeping argc and argv valid for its whole life.
    int argc_ = 1;
    char name_[10] = "app_tests";
    char* argv_[2] = {name_, nullptr};
    const QCoreApplication app_{argc_, argv_};
    // Each child gets a copy of the test's environment, with its settings folder moved into the
    // test folder by SetUp.
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
};

// Its standard output as the output file, and a limit of its address space under which a file too
// large for it costs that file, not the run.
TEST_F(BatchProgram, WritesToStandardOutputAndSkipsAFileBeyondItsMemoryLimit) {
    const QStringList paths{write("a.tif", version(0.8)), write("c.tif", version(2.4))};

    // exec replaces the shell, so the exit code is the program's own. The JSON goes to standard
    // output before the table.
    const auto to_stdout =
        shell("exec " + PROGRAM, QStringList{"--lang", "en", "--json", "/dev/stdout"} + paths);
    EXPECT_EQ(to_stdout->exitCode(), 0);
    const QByteArray out = to_stdout->readAllStandardOutput();
    const qsizetype table = out.indexOf("Rank\tScore\tFile\t");
    // The table must not be at the start. Everything before it is the JSON, and it must parse with
    // both images.
    ASSERT_GT(table, 0) << out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(out.left(table))["images"].toArray().size(), 2);

    if (test::SANITIZED) {
        GTEST_SKIP() << "the sanitizers cannot start under a limit of the address space";
    }
    // A small file whose header declares 8192 × 8192 px: 256 MB of plane, never decoded.
    test::TiffPage page;
    // The file is written as 32 × 32 pixels of 8 bits with deflate, then its header's width and
    // length are patched to 8192.
    page.width = 32;
    page.height = 32;
    page.sample = test::Sample::u8;
    page.block = 1 << 30;
    page.compression = test::Compression::deflate;
    const QString large = dir_.filePath("large.tif");
    test::write_tiff(large, {page});
    test::patch_tag(large, 0, TIFFTAG_IMAGEWIDTH, 8192);
    test::patch_tag(large, 0, TIFFTAG_IMAGELENGTH, 8192);
    // ulimit -v 256000 allows 262,144,000 bytes, less than the 268,435,456 bytes that 8192 × 8192
    // four-byte samples would take.
    const auto limited = shell("ulimit -v 256000 && exec " + PROGRAM,
                               QStringList{"--lang", "en", "--json", json_path(), large} + paths);
    EXPECT_EQ(limited->exitCode(), 0) << limited->readAllStandardError().toStdString();
    const QJsonObject json = read_json(json_path());
    EXPECT_EQ(json["images"].toArray().size(), 2);
    // The run goes on with the two small files, and the last warning names the large one with the
    // size its header declares.
    EXPECT_EQ(json["warnings"].toArray().last().toString(),
              "Skipped: large.tif: TIFF konnte nicht gelesen werden (Bild zu groß: 8192 × 8192 px).");
}

// File names reach the program as the bytes of its arguments: a name that is no UTF-8 is read and
// written under its own bytes, and a path longer than one call of the system takes is read too.
TEST_F(BatchProgram, TakesFileNamesAsTheirBytesAndPathsBeyondTheSystemsLimit) {
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray deep = test::make_deep_folder(folder, 4200) + "/deep.tif";
    // The name ends in the byte 0xE4, which is no valid UTF-8 on its own.
    test::move_to(QFile::encodeName(write("a.tif", version(0.8))), folder + "/latin1_\xe4.tif");
    test::move_to(QFile::encodeName(write("b.tif", version(2.4))), deep);
    // The shell makes the names from octal escapes, so that the command line itself stays ASCII.
    const auto run =
        shell(R"(run() { f=$(printf '%s/latin1_\344.tif' "$1"); o=$(printf '%s/out_\344.csv' "$1");
                                      shift; exec "$@" --csv "$o" "$f"; }; run)",
              {dir_.path(), PROGRAM, "--lang", "en", "--json", json_path(), QString::fromLatin1(deep)});
    ASSERT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    const QJsonArray images = read_json(json_path())["images"].toArray();
    ASSERT_EQ(images.size(), 2);
    // Records follow the order of the command line, where deep.tif comes before the file appended
    // by the shell.
    EXPECT_EQ(images[0]["name"].toString(), "deep.tif");
    // In the JSON the name is decoded as UTF-8, so the lone byte becomes the replacement character
    // U+FFFD.
    EXPECT_EQ(images[1]["name"].toString(), QString::fromUtf8("latin1_\uFFFD.tif"));
    struct stat status {};
    // The CSV exists under its raw byte name, not a re-encoded one.
    EXPECT_EQ(stat((folder + "/out_\xe4.csv").constData(), &status), 0);
    test::empty_folder(folder);
}

// A copy of the program whose report template is missing or does not parse names the problem
// before it reads anything and writes no report; the other outputs are written.
TEST_F(BatchProgram, AReportTemplateThatIsMissingOrBrokenIsNamedBeforeTheRun) {
    // A copy of the program with an export folder beside it, where the copy looks for
    // report.html.j2.
    const QString program = dir_.filePath("copy/keenstack");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("copy/export")));
    ASSERT_TRUE(QFile::copy(PROGRAM, program));
    const QString template_path = dir_.filePath("copy/export/report.html.j2");
    const QString image = write("a.tif", version(0.8));
    const struct {
        const char* name;
        std::optional<QByteArray> text;
        QString message;
    } cases[] = {
        {"missing", std::nullopt, "Report template missing: " + template_path},
        {"empty", "", "Report template broken: gives no page"},
        {"a section never closed", "<html>\n{{#metrics}}\n</html>\n",
         "Report template broken: section “metrics” from line 2 is never closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without a template and without the JSON of the round before.
        QFile::remove(template_path);
        QFile::remove(json_path());
        if (c.text) {
            QFile file(template_path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.text);
        }
        const auto run = shell("exec " + program, {"--lang", "en", "--json", json_path(), "--html",
                                                   dir_.filePath("r.html"), image});
        // The report alone fails: exit 1, the template message before the first progress line, the
        // JSON written, and no report.
        EXPECT_EQ(run->exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(run->readAllStandardError()).startsWith(c.message + "\n[1/1] a.tif\n"));
        EXPECT_TRUE(QFile::exists(json_path()));
        EXPECT_FALSE(QFile::exists(dir_.filePath("r.html")));
    }
}

// A full disk under the output: the message says so, in the run's language and with the path, and
// the file written before is kept.
TEST_F(BatchProgram, AFullDiskIsNamedAsSuchAndTheOldOutputIsKept) {
    const QStringList paths{write("a.tif", version(0.8)), write("c.tif", version(2.4))};
    const QString disk = dir_.filePath("disk");
    ASSERT_TRUE(QDir().mkdir(disk));
    const QString json = disk + "/run.json";
    // A tmpfs of 16 KB in a mount namespace of the shell's own, with the earlier output on it.
    const auto full =
        shell("unshare -rm sh -c 'mount -t tmpfs -o size=16k tmpfs \"$0\" || exit 77; "
              "echo earlier > \"$0/run.json\"; \"$@\"; status=$?; cat \"$0/run.json\"; exit $status'",
              QStringList{disk, PROGRAM, "--lang", "de", "--json", json} + paths);
    const QString err = QString::fromUtf8(full->readAllStandardError());
    // Where namespaces or mounts are not allowed, the test is skipped instead of failing.
    if (full->exitCode() == 77 || err.startsWith("unshare")) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << err.toStdString();
    }
    EXPECT_EQ(full->exitCode(), 1);
    // The message is in German, as asked with --lang de, and names the full path.
    EXPECT_TRUE(
        err.endsWith(json + " konnte nicht geschrieben werden: kein Platz mehr auf dem Datenträger.\n"))
        << err.toStdString();
    // The ranking table comes first, then the earlier file, as it was.
    EXPECT_TRUE(full->readAllStandardOutput().endsWith("\nearlier\n"));
}

// A window beyond the image is measured as it fits, and every output says which one that was.
TEST_F(BatchProgram, AWindowBeyondTheImageIsNamedWithTheWindowMeasured) {
    const QStringList paths = three_files();
    const QString html = dir_.filePath("r.html");
    // The given side is the largest int. On the 600 × 400 images the window is measured at (0, 0)
    // with 400 px, the largest square the height allows.
    const auto run = shell("exec " + PROGRAM, QStringList{"--lang", "en", "--window", "0,0,2147483647",
                                                          "--json", json_path(), "--html", html} +
                                                  paths);
    ASSERT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    const QJsonObject json = read_json(json_path());
    EXPECT_EQ(json["window"].toObject(), rect_json({0, 0, 400}));
    EXPECT_EQ(json["images"].toArray()[0].toObject()["rect"].toObject(), rect_json({0, 0, 400}));
    const QString note =
        "The given measurement window (0, 0, 2147483647 px) reaches beyond the image; it was "
        "measured at (0, 0) with 400 px.";
    // The note about the window must be among the run's warnings.
    EXPECT_TRUE(json["warnings"].toArray().contains(note)) << json["warnings"].toArray().size();
    QFile report(html);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(page.contains("<dd>400 px · ")) << page.toStdString();
    // The report shows the measured 400 px, never the given size.
    EXPECT_FALSE(page.contains("2147483647 px ·"));
}

// The ranking table is the run's last output: when standard output takes it no more, the run failed.
TEST_F(BatchProgram, AFailedWriteOfTheTableToStandardOutputExitsWithOne) {
    // On Linux every write to /dev/full fails for lack of space, so the table cannot be written.
    const auto full = shell("exec " + PROGRAM + " >/dev/full",
                            {"--lang", "en", "--json", json_path(), write("a.tif", version(0.8))});
    EXPECT_EQ(full->exitCode(), 1);
    EXPECT_TRUE(
        full->readAllStandardError().endsWith("Could not write /dev/stdout: no space left on the device.\n"));
    // The JSON is written before the table, so it exists even though the run fails.
    EXPECT_TRUE(QFile::exists(json_path()));
}

// A settings file that is a FIFO is not opened: the run starts with the defaults instead of waiting.
TEST_F(BatchProgram, ASettingsFileThatIsNoRegularFileIsNotRead) {
    // The settings file the program would read in the test's config folder is made a FIFO instead
    // of a file.
    const QString config = dir_.filePath("config/ORVALUX");
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_EQ(mkfifo(QFile::encodeName(config + "/Keenstack.conf").constData(), 0600), 0);
    // timeout 60 ends the program if it blocks opening the FIFO, so a hang becomes a failed exit
    // code instead of a stalled test.
    const auto run =
        shell("exec timeout 60 " + PROGRAM, {"--json", json_path(), write("a.tif", version(0.8))});
    EXPECT_EQ(run->exitCode(), 0);
    EXPECT_TRUE(run->readAllStandardError().startsWith(
        QFile::encodeName(config) + "/Keenstack.conf is no regular file: the settings are not "
                                    "read and not kept.\n"));
    // With no settings read, the language falls back to de.
    EXPECT_EQ(read_json(json_path())["language"].toString(), "de");
}

// A set too large for the memory of the program is measured as far as it fits, with every output
// written, at any thread count: the first files, and the size message for the others.
TEST_F(BatchProgram, UnderALimitOfItsAddressSpaceASetIsMeasuredAsFarAsItFits) {
    if (test::SANITIZED) {
        GTEST_SKIP() << "the sanitizers cannot start under a limit of the address space";
    }
    // Eight of them take more than the limit, whatever the program itself takes.
    const QStringList paths = test::write_large_stacks(dir_.path(), 4096, 8);
    const QString csv = dir_.filePath("run.csv");
    const QString html = dir_.filePath("run.html");
    // The limit must hold the same way at one, two and four threads, and at the machine's own
    // thread count.
    for (const int threads : {1, 2, 4, QThread::idealThreadCount()}) {
        SCOPED_TRACE(threads);
        QFile::remove(json_path());
        QFile::remove(csv);
        QFile::remove(html);
        // ulimit -v 500000 allows about 512 MB of address space for the program and its eight
        // stacks.
        const auto limited = shell("ulimit -v 500000 && exec " + PROGRAM,
                                   QStringList{"--lang", "en", "--threads", QString::number(threads),
                                               "--json", json_path(), "--csv", csv, "--html", html} +
                                       paths);
        ASSERT_EQ(limited->exitCode(), 0) << limited->readAllStandardError().toStdString();
        const QJsonArray images = read_json(json_path())["images"].toArray();
        ASSERT_GE(images.size(), 1);
        // At least one image fits and at least one does not.
        ASSERT_LT(images.size(), paths.size());
        for (qsizetype i = 0; i < images.size(); ++i) {
            // The measured images are the first files, in the order given.
            EXPECT_EQ(images[i]["name"].toString(), QFileInfo(paths[i]).fileName());
        }
        // The last warning lists the skipped files after "Skipped: ", separated by " · ".
        const QStringList skipped = read_json(json_path())["warnings"]
                                        .toArray()
                                        .last()
                                        .toString()
                                        .mid(QStringLiteral("Skipped: ").size())
                                        .split(" · ");
        // Every file not measured is listed once, each with the size message.
        EXPECT_EQ(skipped.size(), paths.size() - images.size());
        for (const QString& entry : skipped) {
            EXPECT_TRUE(entry.endsWith("(Bild zu groß: 4096 × 4096 px).")) << entry.toStdString();
        }
        // The CSV and the report are written and not empty, even though part of the set was
        // skipped.
        EXPECT_TRUE(QFileInfo(csv).size() > 0 && QFileInfo(html).size() > 0);
    }
}

} // namespace
} // namespace keenstack
