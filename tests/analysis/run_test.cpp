// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tiffio.h>

#include "analysis/core/filters.h"
#include "analysis/core/memory.h"
#include "analysis/core/numeric.h"
#include "analysis/core/parallel.h"
#include "analysis/core/zoom.h"
#include "analysis/presentation.h"
#include "analysis/run.h"
#include "base/paths.h"
#include "child_process.h"
#include "file_names.h"
#include "i18n/i18n.h"
#include "qstring_print.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

// Whole runs on TIFF files written for the test: one scene in several versions.
class RunFiles : public ::testing::Test {
protected:
    // Each test starts in German so that the expected texts below match; the language test further
    // down switches languages and sets German again before it ends.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        set_language("de");
    }

    // The file name given here is what results, progress calls and warnings show, while the
    // returned full path is what the run is given and what `Metrics::path` holds.
    QString write(const QString& name, const Plane& plane) {
        const QString path = dir_.filePath(name);
        test::write_plane_tiff(path, plane);
        return path;
    }

    // Writes a short text in place of a TIFF, so the file exists but fails when read and yields
    // the "TIFF konnte nicht gelesen werden" message rather than "Datei nicht gefunden".
    QString write_junk(const QString& name) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no TIFF at all");
        return path;
    }

    // Built once, as a function-local static, and shared by every test, so all blurred versions
    // show the same 600 × 400 scene and differ only in blur.
    static const Plane& scene() {
        static const Plane plane = test::textured_scene(600, 400, 11);
        return plane;
    }

    // A larger sigma gives a blurrier version, so the tests expect the rank order to follow sigma:
    // 0.8 is the sharpest and 2.4 the least sharp of those used.
    static Plane blurred(double sigma) { return gaussian_filter(scene(), sigma); }

    // Only paths and target are set; tests change `shared_rect`, `align`, `memory_limit` or
    // `threads` on the returned copy before running.
    RunSettings settings(const QStringList& paths, Target target = Target::Sun) const {
        RunSettings s;
        s.paths = paths;
        s.target = target;
        return s;
    }

    // One temporary folder per test, so file names such as a.tif can repeat across tests without
    // clashing.
    QTemporaryDir dir_;
};

TEST_F(RunFiles, ThreeVersionsRankTheSharpestFirstWithoutWarnings) {
    // The paths are deliberately not in sharpness order: b (1.6), a (0.8), c (2.4). Metrics keep
    // path order, so the sharpest file sits at index 1 and must be winner and rank 1 with score
    // 100, b rank 2 and c rank 3.
    const QStringList paths{write("b.tif", blurred(1.6)), write("a.tif", blurred(0.8)),
                            write("c.tif", blurred(2.4))};
    std::vector<std::tuple<int, int, QString>> calls;
    const RunOutcome outcome = run_analysis(settings(paths), [&](int done, int total, const QString& name) {
        calls.emplace_back(done, total, name);
    });

    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished) << outcome.failure.toStdString();
    ASSERT_EQ(outcome.result.metrics.size(), 3u);
    EXPECT_EQ(outcome.result.ranking.winner_index, 1);
    EXPECT_EQ(outcome.result.metrics[1].rank, 1);
    EXPECT_EQ(outcome.result.metrics[0].rank, 2);
    EXPECT_EQ(outcome.result.metrics[2].rank, 3);
    EXPECT_TRUE(outcome.result.metrics[1].is_winner);
    EXPECT_EQ(outcome.result.metrics[1].score, 100.0);
    EXPECT_TRUE(outcome.warnings.isEmpty()) << outcome.warnings.join('\n').toStdString();
    EXPECT_EQ(outcome.images.size(), 3u);
    // Every image was measured at the one shared window.
    for (const Metrics& m : outcome.result.metrics) {
        EXPECT_EQ(m.rect, outcome.result.shared_rect);
        EXPECT_EQ(m.align_shift, std::make_pair(0, 0));
    }
    // The callback reports one pass of loads, done 0 to 2 of 3 with each file name, then one pass
    // of measurements in the same order, then a last call with done equal to total and an empty
    // name.
    const std::vector<std::tuple<int, int, QString>> expected{
        {0, 3, "b.tif"}, {1, 3, "a.tif"}, {2, 3, "c.tif"}, {0, 3, "b.tif"},
        {1, 3, "a.tif"}, {2, 3, "c.tif"}, {3, 3, ""}};
    EXPECT_EQ(calls, expected);
}

TEST_F(RunFiles, ABadFileIsSkippedAndNamedEscapedInTheLastWarning) {
    // The junk file's name holds <, > and &, which the warning must show HTML-escaped. Metrics
    // skip it, so the second entry belongs to the third path.
    const QStringList paths{write("a.tif", blurred(0.8)), write_junk("Sol <b>&.tif"),
                            write("c.tif", blurred(1.6))};
    const RunOutcome outcome = run_analysis(settings(paths));

    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    ASSERT_EQ(outcome.result.metrics.size(), 2u);
    EXPECT_EQ(outcome.result.metrics[0].path, paths[0]);
    EXPECT_EQ(outcome.result.metrics[1].path, paths[2]);
    ASSERT_FALSE(outcome.warnings.isEmpty());
    EXPECT_TRUE(
        outcome.warnings.last().startsWith(QStringLiteral("Übersprungen: Sol &lt;b&gt;&amp;.tif: TIFF konnte "
                                                          "nicht gelesen werden (")))
        << outcome.warnings.last().toStdString();
}

TEST_F(RunFiles, NoReadableFileFailsWithEveryFileOnItsOwnLine) {
    // missing.tif is never written, so this run has one file that cannot be read and one that does
    // not exist.
    const QStringList paths{write_junk("x.tif"), dir_.filePath("missing.tif")};
    const RunOutcome outcome = run_analysis(settings(paths));

    ASSERT_EQ(outcome.status, RunOutcome::Status::Failed);
    // The failure text is a heading, an empty line, then one line per file; two files give four
    // lines, and the missing file's line ends with its full path.
    const QStringList lines = outcome.failure.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Keine der Dateien konnte gelesen werden.");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].startsWith("x.tif: TIFF konnte nicht gelesen werden ("));
    EXPECT_EQ(lines[3], "missing.tif: Datei nicht gefunden: " + paths[1]);
}

TEST_F(RunFiles, NoMeasurableFileFails) {
    // A window of 16 px gives a spectrum too short to measure.
    RunSettings s = settings({write("a.tif", blurred(0.8))});
    // Rect fields are x, y and size: a square 16 px wide at the origin, too small for the
    // spectrum, so the only file cannot be measured and the run fails, not just warns.
    s.shared_rect = Rect{0, 0, 16};
    const RunOutcome outcome = run_analysis(s);
    ASSERT_EQ(outcome.status, RunOutcome::Status::Failed);
    EXPECT_EQ(outcome.failure,
              "Keine Datei konnte gemessen werden.\n\na.tif: Auswertefenster ist zu klein für ein Spektrum.");
}

TEST_F(RunFiles, DifferentSizesAreWarnedAbout) {
    // Scaling the 600 × 400 version by 640/600 gives 640 × 426.67, rounded to 427, which is the
    // upper bound the warning names; only the file that differs from the first is listed as
    // affected.
    const Plane wider = zoom(blurred(0.8), 640.0 / 600.0, 1);
    const QStringList paths{write("a.tif", blurred(0.8)), write("wide.tif", wider)};
    const RunOutcome outcome = run_analysis(settings(paths));
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    ASSERT_EQ(outcome.warnings.size(), 1);
    EXPECT_TRUE(outcome.warnings[0].startsWith(
        "Die Bilder haben unterschiedliche Abmessungen (600×400 bis 640×427 px)"))
        << outcome.warnings[0].toStdString();
    EXPECT_TRUE(outcome.warnings[0].endsWith("Betroffen: wide.tif"));
}

TEST_F(RunFiles, ADrizzledFileIsScaledBackAndWarnedAbout) {
    // The second file is twice the size of the first, 1200 px wide; the run reports factor 2,
    // keeps 1200 as `raw_width` and measures at the native 600, giving one warning and no
    // size-mismatch warning.
    const QStringList paths{write("a.tif", blurred(0.8)),
                            write("b_drizzle20.tif", zoom(blurred(0.8), 2.0, 1))};
    const RunOutcome outcome = run_analysis(settings(paths));
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    ASSERT_EQ(outcome.result.metrics.size(), 2u);
    EXPECT_EQ(outcome.result.metrics[1].drizzle_factor, 2.0);
    EXPECT_EQ(outcome.result.metrics[1].native_width, 600);
    EXPECT_EQ(outcome.result.metrics[1].raw_width, 1200);
    ASSERT_EQ(outcome.warnings.size(), 1);
    EXPECT_EQ(outcome.warnings[0],
              "Als Drizzle erkannt (2×): b_drizzle20.tif. Diese Bilder wurden vor der Messung "
              "auf die native Pixelgröße zurückgerechnet, damit der Vergleich fair bleibt.");
}

TEST_F(RunFiles, APlanetRunComparesSharpnessRelatively) {
    // A bright textured disc on black, in three versions.
    const Plane disc = test::plane_from(300, 300, [](int x, int y) {
        const double r = std::hypot(x - 150.0, y - 150.0);
        return r < 120.0 ? 0.2 + static_cast<double>(scene()(x, y)) : 0.02;
    });
    const QStringList paths{write("p1.tif", gaussian_filter(disc, 0.8)),
                            write("p2.tif", gaussian_filter(disc, 1.6)),
                            write("p3.tif", gaussian_filter(disc, 2.4))};
    // For a planet, sharpness is reported as a relative value in dB and no MTF curve is filled;
    // the least blurred disc, p1, must score the higher dB and win.
    const RunOutcome outcome = run_analysis(settings(paths, Target::Planet));
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    for (const Metrics& m : outcome.result.metrics) {
        EXPECT_TRUE(m.sharpness_is_relative);
        EXPECT_TRUE(m.sharpness_db.has_value());
        EXPECT_TRUE(m.mtf_curve.empty());
    }
    EXPECT_GT(*outcome.result.metrics[0].sharpness_db, *outcome.result.metrics[2].sharpness_db);
    EXPECT_EQ(outcome.result.ranking.winner_index, 0);
}

// A run told again in the other language gives every text as a fresh run in that language: the
// verdicts, the winner's reason, the quality texts, the warnings and the chart's conclusion.
TEST_F(RunFiles, ARunToldInTheOtherLanguageReadsAsAFreshRunThere) {
    // The same disc as in the planet test above, built again because that one is local to its
    // test.
    const Plane disc = test::plane_from(300, 300, [](int x, int y) {
        const double r = std::hypot(x - 150.0, y - 150.0);
        return r < 120.0 ? 0.2 + static_cast<double>(scene()(x, y)) : 0.02;
    });
    // Three runs whose texts differ in kind: a sun run with a skipped file and a window far beyond
    // the 600 × 400 images, so it carries both kinds of warning; a planet run in dB; and a single
    // image that is measured but not ranked.
    const struct {
        const char* name;
        RunSettings settings;
    } cases[] = {
        {"sun, one file skipped, a window beyond the image",
         [&] {
             RunSettings s = settings({write("a.tif", blurred(0.8)), write_junk("junk.tif"),
                                       write("b.tif", blurred(2.4)), write("c.tif", blurred(1.2))});
             s.shared_rect = Rect{100, 100, 5000};
             return s;
         }()},
        {"planet in dB",
         settings({write("p1.tif", gaussian_filter(disc, 0.8)), write("p2.tif", gaussian_filter(disc, 2.4))},
                  Target::Planet)},
        {"one image", settings({write("single.tif", blurred(0.8))})},
    };
    for (const auto& c : cases) {
        // Each case is checked in both directions, so a text that only one language gets right
        // cannot pass.
        for (const auto& [from, to] : {std::pair{"de", "en"}, std::pair{"en", "de"}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + from + " → " + to);
            set_language(from);
            // `present` renders the outcome in the current language; `retold` renders the same
            // view again after the switch and must match a fresh run presented in the new
            // language, score included.
            RunView first = present(run_analysis(c.settings), c.settings);
            set_language(to);
            const RunView told = retold(std::move(first));
            const RunView fresh = present(run_analysis(c.settings), c.settings);
            ASSERT_EQ(told.metrics.size(), fresh.metrics.size());
            for (std::size_t i = 0; i < told.metrics.size(); ++i) {
                EXPECT_EQ(told.metrics[i].verdict, fresh.metrics[i].verdict);
                EXPECT_EQ(told.metrics[i].verdict_long, fresh.metrics[i].verdict_long);
                EXPECT_EQ(told.metrics[i].quality_label, fresh.metrics[i].quality_label);
                EXPECT_EQ(told.metrics[i].quality_text, fresh.metrics[i].quality_text);
                EXPECT_EQ(told.metrics[i].score, fresh.metrics[i].score);
            }
            EXPECT_EQ(told.winner_reason, fresh.winner_reason);
            EXPECT_EQ(told.quality_note, fresh.quality_note);
            EXPECT_EQ(told.warnings, fresh.warnings);
            EXPECT_EQ(told.conclusion, fresh.conclusion);
        }
    }
    // Leaves the process language German, as SetUp sets it, whatever the last direction in the
    // loop was.
    set_language("de");
}

TEST_F(RunFiles, OneImageIsMeasuredButNotRanked) {
    // With one image there is nothing to compare: the score is marked invalid, rank stays 0, and
    // winner_index is still 0.
    const RunOutcome outcome = run_analysis(settings({write("a.tif", blurred(0.8))}));
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    ASSERT_EQ(outcome.result.metrics.size(), 1u);
    EXPECT_FALSE(outcome.result.metrics[0].score_valid);
    EXPECT_EQ(outcome.result.metrics[0].rank, 0);
    EXPECT_EQ(outcome.result.ranking.winner_index, 0);
}

TEST_F(RunFiles, AShiftedVersionIsFollowedByTheWindow) {
    // The second version shows the scene 6 px further right and 4 px further down.
    const Plane base = blurred(0.8);
    // Pixel (x, y) takes the base at (x − 6, y − 4), clamped at the top and left edges, so the
    // content moves 6 px right and 4 px down.
    const Plane moved = test::plane_from(600, 400, [&](int x, int y) {
        return static_cast<double>(base(std::max(0, x - 6), std::max(0, y - 4)));
    });
    RunSettings s = settings({write("a.tif", base), write("b.tif", moved)});
    s.shared_rect = Rect{200, 100, 200};
    const RunOutcome outcome = run_analysis(s);
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    // The window follows the content: the reported shift is (−6, −4) and the window moves from
    // (200, 100) to (206, 104) at the same size.
    EXPECT_EQ(outcome.result.metrics[1].align_shift, std::make_pair(-6, -4));
    EXPECT_EQ(outcome.result.metrics[1].rect, (Rect{206, 104, 200}));

    // With alignment off, the same settings keep a zero shift and the window exactly where it was
    // given.
    s.align = false;
    const RunOutcome unaligned = run_analysis(s);
    EXPECT_EQ(unaligned.result.metrics[1].align_shift, std::make_pair(0, 0));
    EXPECT_EQ(unaligned.result.metrics[1].rect, (Rect{200, 100, 200}));
}

TEST_F(RunFiles, AStackingLogBesideTheFileIsRead) {
    // The image is Sol_60p_conv.tif while the log beside it is Sol_60p.as3; the run still pairs
    // them and reads the median quality 0.532, and marks the log as found rather than manual.
    const QStringList paths{write("Sol_60p_conv.tif", blurred(0.8)), write("b.tif", blurred(1.6))};
    QFile log(dir_.filePath("Sol_60p.as3"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("Median quality: 0.532\n");
    log.close();
    const RunOutcome outcome = run_analysis(settings(paths));
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    EXPECT_EQ(outcome.result.metrics[0].as3_quality, 0.532);
    EXPECT_EQ(outcome.result.metrics[0].as3_path, dir_.filePath("Sol_60p.as3"));
    EXPECT_FALSE(outcome.result.metrics[0].as3_manual);
    // b.tif has no log beside it, so its quality stays empty.
    EXPECT_FALSE(outcome.result.metrics[1].as3_quality.has_value());
}

TEST_F(RunFiles, ARaisedCancelFlagEndsTheRunWithoutAResult) {
    const QStringList paths{write("a.tif", blurred(0.8)), write("b.tif", blurred(1.6))};
    std::atomic<bool> cancel{false};
    int calls = 0;
    // The first progress call raises the flag, so the run must stop after that one call, report
    // Cancelled and carry no metrics.
    const RunOutcome outcome = run_analysis(
        settings(paths),
        [&](int, int, const QString&) {
            ++calls;
            cancel = true;
        },
        &cancel);
    EXPECT_EQ(outcome.status, RunOutcome::Status::Cancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(outcome.result.metrics.empty());
}

} // namespace
} // namespace keenstack

namespace keenstack {
namespace {

// Names are kept as the file system's bytes: a name that is no UTF-8 and a path longer than one
// call of the system takes are read, measured and named, with the stacking log beside them; the
// undecodable byte is shown as U+FFFD.
TEST_F(RunFiles, NamesThatAreNoUtf8AndPathsBeyondTheSystemsLimitAreMeasured) {
    // Paths are built from the folder's bytes, not from a QString, so the non-UTF-8 bytes below
    // reach the file system unchanged.
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray deep = test::make_deep_folder(folder, 4200);
    // Writes short.tif and a log whose quality is "0." followed by sigma × 10 as an integer: 0.8
    // gives "0.8" and 1.6 gives "0.16". Both files are then moved to the target bytes, the log
    // taking the target's name with ".tif" replaced by ".as3".
    const auto place = [&](const QByteArray& to, double sigma) {
        test::move_to(QFile::encodeName(write("short.tif", blurred(sigma))), to);
        QFile log(dir_.filePath("short.as3"));
        EXPECT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("Median quality: 0." + QByteArray::number(static_cast<int>(sigma * 10)) + "\n");
        log.close();
        test::move_to(QFile::encodeName(dir_.filePath("short.as3")), to.chopped(4) + ".as3");
        return path_from_bytes(to);
    };
    // The single bytes after each underscore are not UTF-8 on their own; the third file is never
    // placed, so it must appear in the last warning as not found.
    const QStringList paths{place(folder + "/latin1_\xe4.tif", 0.8), place(deep + "/deep_\xf6.tif", 1.6),
                            path_from_bytes(folder + "/gone_\xfc.tif")};
    const RunOutcome outcome = run_analysis(settings(paths));
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished) << outcome.failure.toStdString();
    ASSERT_EQ(outcome.result.metrics.size(), 2u);
    EXPECT_EQ(outcome.result.metrics[0].name, QString::fromUtf8("latin1_\uFFFD.tif"));
    EXPECT_EQ(outcome.result.metrics[0].path, paths[0]);
    EXPECT_EQ(outcome.result.metrics[0].as3_quality, 0.8);
    EXPECT_EQ(outcome.result.metrics[1].name, QString::fromUtf8("deep_\uFFFD.tif"));
    EXPECT_EQ(outcome.result.metrics[1].as3_quality, 0.16);
    EXPECT_EQ(outcome.warnings.last(),
              QString::fromUtf8("Übersprungen: gone_\uFFFD.tif: Datei nicht gefunden: ") +
                  shown_path(paths[2]));
    // Removes everything placed under the folder, the deep tree included.
    test::empty_folder(folder);
}

// A window given beyond the reference image is measured where it fits, for every image, and the
// warnings name both.
TEST_F(RunFiles, AWindowBeyondTheImageIsMeasuredWhereItFitsAndNamed) {
    RunSettings s = settings({write("a.tif", blurred(0.8)), write("b.tif", blurred(1.6))});
    // The 480 px window at (500, 300) does not fit a 600 × 400 image: the size shrinks to the
    // shorter side, 400, and the square moves back until it ends at the edges, x = 600 − 400 = 200
    // and y = 400 − 400 = 0.
    s.shared_rect = Rect{500, 300, 480};
    const RunOutcome outcome = run_analysis(s);
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    EXPECT_EQ(outcome.result.shared_rect, (Rect{200, 0, 400}));
    EXPECT_EQ(outcome.result.metrics[0].rect, (Rect{200, 0, 400}));
    EXPECT_EQ(outcome.warnings.last(),
              "Das angegebene Auswertefenster (500, 300, 480 px) reicht über das Bild hinaus; "
              "gemessen wurde bei (200, 0) mit 400 px.");
}

// The same fixture under its own name, grouping the tests that set a memory limit.
class RunMemory : public RunFiles {};

// 4000 × 3000 pixels at 4 bytes each make the 48 000 000-byte plane; constant data compresses the
// file below 1 MiB, so the refusal must come from the decoded size and not the file size.
TEST_F(RunMemory, AFileBeyondTheRunsMemoryIsRefusedWhileASmallOneIsMeasured) {
    // 4000 × 3000 of constant data: a small deflate file whose plane alone needs 48 MB.
    test::TiffPage big;
    big.width = 4000;
    big.height = 3000;
    big.block = 64;
    big.compression = test::Compression::deflate;
    big.value = [](int, int, int) { return 30000.0; };
    const QString big_path = dir_.filePath("mosaic.tif");
    test::write_tiff(big_path, {big});
    ASSERT_LT(QFileInfo(big_path).size(), 1 << 20);

    RunSettings s = settings({big_path, write("small.tif", blurred(0.8))});
    // A limit of 30 MiB: below the large plane, well above the small 600 × 400 file.
    s.memory_limit = std::uint64_t{30} << 20;
    const RunOutcome outcome = run_analysis(s);
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished) << outcome.failure.toStdString();
    ASSERT_EQ(outcome.result.metrics.size(), 1u);
    EXPECT_EQ(outcome.result.metrics[0].name, "small.tif");
    EXPECT_EQ(outcome.warnings.last(),
              "Übersprungen: mosaic.tif: TIFF konnte nicht gelesen werden (Bild zu groß: 4000 × 3000 px).");
}

TEST_F(RunMemory, ImagesAlreadyLoadedCountAgainstTheLimit) {
    // Each 600 × 400 plane takes 960 000 bytes and its record's 220 px crop 196 240 more: room for
    // two, not three.
    const QStringList paths{write("a.tif", blurred(0.8)), write("b.tif", blurred(1.2)),
                            write("c.tif", blurred(1.6))};
    RunSettings s = settings(paths);
    // 2 × 1 156 240 = 2 312 480 bytes fits under 2 500 000, while a third image would need 3 468
    // 720, so c.tif is refused.
    s.memory_limit = 2'500'000;
    const RunOutcome outcome = run_analysis(s);
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    EXPECT_EQ(outcome.result.metrics.size(), 2u);
    EXPECT_TRUE(outcome.warnings.last().endsWith(
        "c.tif: TIFF konnte nicht gelesen werden (Bild zu groß: 600 × 400 px)."));
}

// A set too large for the memory is measured as far as it fits, in path order, and the rest is
// skipped with the size message, whatever the thread count: loading leaves measuring its memory.
TEST_F(RunMemory, UnderALimitOfTheAddressSpaceASetIsMeasuredAsFarAsItFitsAtAnyThreadCount) {
    // The test relies on a limit placed on the child process's address space.
    if (test::SANITIZED) {
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    }
    // Every stack written here is 2048 × 2048, the size each skip message must name.
    const QStringList paths = test::write_large_stacks(dir_.path(), 2048, 6);
    const struct {
        const char* name;
        std::optional<Rect> window;
        std::uint64_t room;
    } cases[] = {
        {"the planes fill the memory", std::nullopt, std::uint64_t{160} << 20},
        {"a window as large as the images: measuring takes the most", Rect{0, 0, 2048},
         std::uint64_t{420} << 20},
    };
    for (const auto& c : cases) {
        // The same outcome is expected at one, two, four and the machine's full thread count, so
        // the set that fits must not depend on how many files load at once.
        for (const int threads : {1, 2, 4, hardware_threads()}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            RunSettings s = settings(paths);
            s.shared_rect = c.window;
            s.threads = threads;
            // The run happens in a child process held to the given room; its outcome comes back as
            // one string because the parent only receives that text.
            const QString said = test::in_child_with_room(c.room, [&] {
                tune_allocator(); // as the program does at start
                const RunOutcome outcome = run_analysis(s);
                if (outcome.status != RunOutcome::Status::Finished) {
                    return QStringLiteral("failed: ") + outcome.failure;
                }
                QStringList measured;
                for (const Metrics& m : outcome.result.metrics) {
                    measured << m.name;
                }
                // Measured names separated by spaces, a bar, then the last warning, which the
                // parent splits apart again.
                return measured.join(u' ') + u'|' + outcome.warnings.last();
            });
            const qsizetype bar = said.indexOf(u'|');
            ASSERT_GT(bar, 0) << said.toStdString();
            const QStringList measured = said.left(bar).split(u' ');
            const QString skipped = said.mid(bar + 1);
            // Fewer measured than given, so the limit really cuts the set.
            ASSERT_LT(measured.size(), paths.size()) << said.toStdString();
            QStringList expected;
            // Those measured must be the first files in path order, with no gap.
            for (qsizetype i = 0; i < measured.size(); ++i) {
                expected << QFileInfo(paths[i]).fileName();
            }
            EXPECT_EQ(measured, expected);
            // After the "Übersprungen: " prefix the skipped files are joined by " · "; there must
            // be one entry per unmeasured file, each with the size message.
            const QStringList entries = skipped.mid(QStringLiteral("Übersprungen: ").size()).split(" · ");
            EXPECT_EQ(entries.size(), paths.size() - measured.size()) << skipped.toStdString();
            for (const QString& entry : entries) {
                EXPECT_TRUE(entry.endsWith("(Bild zu groß: 2048 × 2048 px).")) << entry.toStdString();
            }
        }
    }
}

TEST(AvailableMemory, TellsSomethingBetweenNothingAndTheLargestValue) {
    const std::uint64_t bytes = available_memory();
    // Only checks that a nonzero amount is reported.
    EXPECT_GT(bytes, 0u);
}

// A 7000 × 7000 mosaic in 32-bit float: 196 MB on disk, loaded and measured like any stack.
TEST_F(RunFiles, ALargeFloatMosaicLoadsAndMeasures) {
    test::TiffPage page;
    page.width = 7000;
    page.height = 7000;
    page.sample = test::Sample::f32;
    page.block = 256;
    const auto value = [](int x, int y) { return 100.0 + ((x * 37 + y * 91) % 251) + 0.001 * x; };
    // The first argument of the page's value callback is ignored; each pixel comes from `value`,
    // so the test can recompute the window below.
    page.value = [&](int, int x, int y) { return value(x, y); };
    const QString path = dir_.filePath("mosaic_f32.tif");
    test::write_tiff(path, {page});
    const RunOutcome outcome = run_analysis(settings({path}));
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished) << outcome.failure.toStdString();
    ASSERT_EQ(outcome.result.metrics.size(), 1u);
    EXPECT_EQ(outcome.result.metrics[0].native_width, 7000);
    EXPECT_EQ(outcome.result.metrics[0].bit_depth, 32);
    EXPECT_EQ(outcome.result.metrics[0].window_size, 512);
    // Float data are normalised by their own range: from 100 at (0, 0) to 100 + 250 + 6.999, which
    // every column reaches in some row and the last column tops.
    const Metrics& m = outcome.result.metrics[0];
    ASSERT_TRUE(m.rect);
    std::vector<double> window;
    for (int y = m.rect->y; y < m.rect->y + m.rect->size; ++y) {
        for (int x = m.rect->x; x < m.rect->x + m.rect->size; ++x) {
            // Minimum 100, range 250 + 6.999 = 256.999, so each value maps to (v − 100) / 256.999
            // before the standard deviation is compared.
            window.push_back((value(x, y) - 100.0) / 256.999);
        }
    }
    EXPECT_NEAR(m.contrast, population_std(std::span<const double>(window)), 1e-6);
}

} // namespace
} // namespace keenstack

namespace keenstack {
namespace {

// Runs on several threads: the calls the caller sees and the memory the files may take.
class RunThreads : public RunFiles {
protected:
    using Calls = std::vector<std::tuple<int, int, QString>>;

    // A 600 × 400 file whose header is sound, so that its size can be peeked, but whose pixels lie
    // beyond the end of the file: it fails only once it loads.
    QString write_cut_off(const QString& name) {
        // The header stays valid, so `peek_size` still reports 600 × 400 before any load.
        test::TiffPage page;
        page.width = 600;
        page.height = 400;
        page.block = 400;
        const QString path = dir_.filePath(name);
        test::write_tiff(path, {page});
        // The strip offset is set to the file's length, pointing the pixel data past the end, so
        // reading the header succeeds but decoding fails.
        test::patch_tag(path, 0, TIFFTAG_STRIPOFFSETS, static_cast<std::uint32_t>(QFileInfo(path).size()));
        EXPECT_EQ(peek_size(path), (Size{600, 400}));
        return path;
    }

    // The run with the calls of its progress callback, each checked to come from the calling thread.
    RunOutcome run(RunSettings s, int threads, Calls& calls, std::function<void()> on_call = {}) {
        // The thread id is taken before the run so each callback can check it runs on this thread
        // even when helpers do the work.
        s.threads = threads;
        const std::thread::id caller = std::this_thread::get_id();
        return run_analysis(s, [&](int done, int total, const QString& name) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            calls.emplace_back(done, total, name);
            // The optional hook runs after the call is recorded, so a hook that throws still
            // leaves that call in `calls`.
            if (on_call) {
                on_call();
            }
        });
    }
};

TEST_F(RunThreads, EveryLoadAndMeasurementIsAnnouncedOnceInPathOrderOnTheCallingThread) {
    const QStringList paths{write("a.tif", blurred(0.8)), write_junk("junk.tif"),
                            write("c.tif", blurred(1.6)), write("d.tif", blurred(2.4)),
                            write("e.tif", blurred(1.2))};
    // Loads announce all five files, junk included, with done 0 to 4. Measurements announce only
    // the four that loaded, done 0 to 3 but still out of 5, and the end call is {5, 5, ""}.
    const Calls expected{{0, 5, "a.tif"}, {1, 5, "junk.tif"}, {2, 5, "c.tif"}, {3, 5, "d.tif"},
                         {4, 5, "e.tif"}, {0, 5, "a.tif"},    {1, 5, "c.tif"}, {2, 5, "d.tif"},
                         {3, 5, "e.tif"}, {5, 5, ""}};
    // One, two and seven threads must give the identical sequence.
    for (const int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        Calls calls;
        const RunOutcome outcome = run(settings(paths), threads, calls);
        ASSERT_EQ(outcome.status, RunOutcome::Status::Finished) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.result.metrics.size(), 4u);
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(RunThreads, ACancelFromTheProgressCallbackEndsTheRunAtOnceAtAnyPoint) {
    const QStringList paths{write("a.tif", blurred(0.8)), write("b.tif", blurred(1.6)),
                            write("c.tif", blurred(2.4)), write("d.tif", blurred(1.2))};
    // Four loads, four measurements and the end. Cancel is checked before each load and each
    // measurement: raised at any of the first seven calls, it stops the run before anything else is
    // announced; raised at the last measurement or the end, it comes too late and the run finishes.
    for (std::size_t at = 1; at <= 9; ++at) {
        SCOPED_TRACE(at);
        std::atomic<bool> cancel{false};
        Calls calls;
        RunSettings s = settings(paths);
        s.threads = 2;
        const RunOutcome outcome = run_analysis(
            s,
            [&](int done, int total, const QString& name) {
                calls.emplace_back(done, total, name);
                cancel = calls.size() == at;
            },
            &cancel);
        if (at < 8) {
            EXPECT_EQ(outcome.status, RunOutcome::Status::Cancelled);
            EXPECT_EQ(calls.size(), at);
            EXPECT_TRUE(outcome.images.empty());
            EXPECT_TRUE(outcome.result.metrics.empty());
        } else {
            EXPECT_EQ(outcome.status, RunOutcome::Status::Finished);
            EXPECT_EQ(calls.size(), 9u);
        }
    }
}

// The same two files fit at every thread count, so reservations must be made before decoding;
// otherwise parallel loads could all pass the check and exceed the limit together.
TEST_F(RunThreads, FilesLoadingAtOnceReserveTheirPlanesBeforeTheyDecode) {
    // Each 600 × 400 plane and its record take 1 156 240 bytes: room for two, not four, however many
    // load at once.
    const QStringList paths{write("a.tif", blurred(0.8)), write("b.tif", blurred(1.2)),
                            write("c.tif", blurred(1.6)), write("d.tif", blurred(2.0))};
    for (const int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        RunSettings s = settings(paths);
        s.memory_limit = 2'500'000;
        Calls calls;
        const RunOutcome outcome = run(s, threads, calls);
        ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
        ASSERT_EQ(outcome.result.metrics.size(), 2u);
        EXPECT_EQ(outcome.result.metrics[0].name, "a.tif");
        EXPECT_EQ(outcome.result.metrics[1].name, "b.tif");
        EXPECT_EQ(outcome.warnings.last(),
                  "Übersprungen: c.tif: TIFF konnte nicht gelesen werden (Bild zu groß: 600 × 400 px). · "
                  "d.tif: TIFF konnte nicht gelesen werden (Bild zu groß: 600 × 400 px).");
    }
}

// The cut-off file is first; once it fails, its reserved plane must be released, so a and b still
// fit under 2 500 000 at every thread count.
TEST_F(RunThreads, AFileThatFailsWhileOthersLoadLeavesThemItsMemory) {
    // One thread: the cut-off file holds nothing once it has failed, so a and b fit. Several: the
    // files after it must not be refused for the memory it had reserved while it was loading.
    const QStringList paths{write_cut_off("cut.tif"), write("a.tif", blurred(0.8)),
                            write("b.tif", blurred(1.6))};
    for (const int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        RunSettings s = settings(paths);
        s.memory_limit = 2'500'000;
        Calls calls;
        const RunOutcome outcome = run(s, threads, calls);
        ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
        ASSERT_EQ(outcome.result.metrics.size(), 2u);
        EXPECT_EQ(outcome.result.metrics[1].name, "b.tif");
        EXPECT_TRUE(
            outcome.warnings.last().startsWith("Übersprungen: cut.tif: TIFF konnte nicht gelesen werden ("))
            << outcome.warnings.last().toStdString();
    }
}

TEST_F(RunThreads, AnErrorOutsideTheEngineEndsTheRunAfterTheHelpersAreJoined) {
    const QStringList paths{write("a.tif", blurred(0.8)), write("b.tif", blurred(1.6)),
                            write("c.tif", blurred(2.4))};
    Calls calls;
    // The hook throws on the second call, so no third call may be recorded and the run reports
    // Failed instead of letting the exception escape.
    const RunOutcome outcome = run(settings(paths), 2, calls, [&calls] {
        if (calls.size() == 2) {
            throw std::runtime_error("display gone");
        }
    });
    ASSERT_EQ(outcome.status, RunOutcome::Status::Failed);
    // The failure text is a German heading, an empty line, then the exception's type and its
    // message.
    EXPECT_EQ(outcome.failure, "Unerwarteter Fehler bei der Analyse:\n\nstd::runtime_error: display gone");
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
} // namespace keenstack
