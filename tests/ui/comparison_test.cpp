// SPDX-License-Identifier: MIT
#include "ui/comparison.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include "base/paths.h"

#include <functional>

#include <gtest/gtest.h>

#include "qstring_print.h"

namespace keenstack::ui {
namespace {

// Tests the rules that edit a Comparison (its paths, shared and per-image windows, stacking-log
// overrides, selection and target), plus the helpers that copy it into RunSettings, fold a
// finished run back into it and sort dropped files. Most tests build the fixed state from three(),
// apply one action, then compare the whole struct with a second three() edited by hand, so an
// action touching any unexpected field fails the equality. Run hand-over is modelled by taking
// run_settings first, letting the user edit, then calling take_run. Drop tests create real files
// in a temporary folder.
const Rect FOUND{10, 12, 256};
const Rect DRAWN{40, 48, 128};
const Rect OWN{100, 96, 96};

// Three images, the second with a window and a stacking log of its own, the third selected.
Comparison three() {
    Comparison c;
    c.paths = {"a.tif", "b.tif", "c.tif"};
    c.shared_rect = FOUND;
    c.per_image_rects = {{"b.tif", OWN}};
    c.as3_overrides = {{"b.tif", "b.as3"}};
    // Index 2 is the last of three paths, so removing an earlier image must shift it down to stay
    // on the same entry.
    c.selected = 2;
    return c;
}

TEST(ComparisonRules, EachActionChangesWhatItShouldAndNothingElse) {
    struct Case {
        const char* what;
        std::function<bool(Comparison&)> action; ///< whether a run follows
        std::function<void(Comparison&)> expect; ///< turns three() into the expected state
        // Expected return of action; where the lambda returns a literal, this check is met
        // trivially and only the state comparison tests the action.
        bool run;
    };
    const Case cases[] = {
        {"new paths are appended, repeats in the batch included",
         [](Comparison& c) {
             // "c.tif" is already present and skipped, yet "d.tif" is appended twice: only
             // existing paths are checked, not repeats inside the batch.
             return add_paths(c, {"c.tif", "d.tif", "d.tif"});
         },
         [](Comparison& c) {
             c.paths += {"d.tif", "d.tif"};
         },
         true},
        {"known paths only: nothing new",
         [](Comparison& c) {
             return add_paths(c, {"a.tif", "c.tif"});
         },
         [](Comparison&) {}, false},
        {"paths are compared as exact text",
         [](Comparison& c) {
             // Neither case folding nor path normalisation is applied, so both count as new.
             return add_paths(c, {"A.tif", "./a.tif"});
         },
         [](Comparison& c) {
             c.paths += {"A.tif", "./a.tif"};
         },
         true},
        {"removing an image takes its window and log along and keeps the selection within",
         [](Comparison& c) {
             remove_image(c, "b.tif");
             return true;
         },
         [](Comparison& c) {
             c.paths = {"a.tif", "c.tif"};
             c.per_image_rects.clear();
             c.as3_overrides.clear();
             // Selection 2 on three paths becomes 1 on the two left.
             c.selected = 1;
         },
         true},
        {"removing all keeps the shared window",
         [](Comparison& c) {
             remove_all(c);
             return false;
         },
         [](Comparison& c) {
             c.paths.clear();
             c.per_image_rects.clear();
             c.as3_overrides.clear();
             // shared_rect is left at FOUND, unlike every per-image field.
             c.selected = 0;
         },
         false},
        {"a shared window drops the images' own",
         [](Comparison& c) {
             // std::nullopt targets the shared window; it also clears b's own window and marks the
             // window as drawn.
             draw_window(c, DRAWN, std::nullopt);
             return true;
         },
         [](Comparison& c) {
             c.shared_rect = DRAWN;
             c.per_image_rects.clear();
             c.rect_is_auto = false;
         },
         true},
        {"a window for one image leaves the shared one",
         [](Comparison& c) {
             // Only a's entry is added; FOUND and b's OWN both remain.
             draw_window(c, DRAWN, QString("a.tif"));
             return true;
         },
         [](Comparison& c) {
             c.per_image_rects["a.tif"] = DRAWN;
             c.rect_is_auto = false;
         },
         true},
        {"reset returns to a window still to be found",
         [](Comparison& c) {
             // The expectation keeps three()'s rect_is_auto, so reset must restore it from false;
             // the log overrides survive.
             c.rect_is_auto = false;
             reset_windows(c);
             return true;
         },
         [](Comparison& c) {
             c.shared_rect.reset();
             c.per_image_rects.clear();
         },
         true},
        {"a new target searches a found window anew",
         [](Comparison& c) { return change_target(c, Target::Planet); },
         [](Comparison& c) {
             // With rect_is_auto as three() leaves it, the window counts as found and is dropped
             // for a new search.
             c.target = Target::Planet;
             c.shared_rect.reset();
         },
         true},
        {"a new target keeps a drawn window",
         [](Comparison& c) {
             c.rect_is_auto = false;
             return change_target(c, Target::Moon);
         },
         [](Comparison& c) {
             c.rect_is_auto = false;
             c.target = Target::Moon;
         },
         true},
        {"the current target changes nothing", [](Comparison& c) { return change_target(c, Target::Sun); },
         [](Comparison&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Comparison actual = three();
        EXPECT_EQ(c.action(actual), c.run);
        Comparison expected = three();
        c.expect(expected);
        // Whole-struct equality, so a stray change to any field shows up here.
        EXPECT_EQ(actual, expected);
    }
}

TEST(ComparisonRules, RemovingTheLastImageLeavesTheSelectionAtZero) {
    Comparison c;
    c.paths = {"a.tif", "a.tif"};
    c.selected = 1;
    // Both copies go, and the selection falls back to 0 rather than below it on an empty list.
    remove_image(c, "a.tif");
    EXPECT_TRUE(c.paths.isEmpty());
    EXPECT_EQ(c.selected, 0);
}

TEST(ComparisonRules, ARunGetsACopyOfEveryInputAndOnlyTheUsableOptics) {
    Comparison c = three();
    c.target = Target::Moon;
    c.align = false;
    // The first value is pixel_um; it is far too large to give a finite sampling.
    c.optics = {1e308, 1400.0, 100.0};
    const RunSettings settings = run_settings(c);
    EXPECT_EQ(settings.paths, c.paths);
    EXPECT_EQ(settings.target, Target::Moon);
    EXPECT_EQ(settings.shared_rect, FOUND);
    EXPECT_EQ(settings.per_image_rects, c.per_image_rects);
    EXPECT_EQ(settings.as3_overrides, c.as3_overrides);
    EXPECT_FALSE(settings.align);
    // A pixel size that gives no finite sampling is left out, as the header leaves it out.
    EXPECT_EQ(settings.optics, (Optics{std::nullopt, 1400.0, 100.0}));
    // Incomplete while pixel_um is unusable, complete once it is 2.9, and incomplete again without
    // aperture_mm.
    EXPECT_FALSE(optics_complete(c));
    c.optics.pixel_um = 2.9;
    EXPECT_TRUE(optics_complete(c));
    c.optics.aperture_mm.reset();
    EXPECT_FALSE(optics_complete(c));
}

// A finished run of `paths` that found `window`.
RunView finished(const QStringList& paths, const Rect& window) {
    // Each Metrics holds only its path; the rest stays default, which is all take_run needs here.
    RunView run;
    run.shared_rect = window;
    for (const QString& path : paths) {
        Metrics record;
        record.path = path;
        run.metrics.push_back(record);
    }
    return run;
}

TEST(ComparisonRules, AFinishedRunHandsOverItsWindowAndItsFilesUnlessTheUserMovedOn) {
    struct Case {
        const char* what;
        std::function<void(Comparison&)> meanwhile; ///< what the user did while the run went on
        bool superseded;
        std::optional<Rect> shared_rect;
        QStringList paths;
        int selected;
    };
    // The run measured a, b, c searching the window, and found FOUND; b could not be measured.
    const Case cases[] = {
        {"nothing changed", [](Comparison&) {}, false, FOUND, {"a.tif", "c.tif"}, 1},
        {"a window drawn meanwhile stays",
         [](Comparison& c) { draw_window(c, DRAWN, std::nullopt); },
         true,
         DRAWN,
         {"a.tif", "b.tif", "c.tif"},
         1},
        {"a new target is searched anew",
         [](Comparison& c) { change_target(c, Target::Planet); },
         true,
         std::nullopt,
         {"a.tif", "b.tif", "c.tif"},
         1},
        {"a file added meanwhile stays for the next run",
         [](Comparison& c) { add_paths(c, {"d.tif"}); },
         true,
         FOUND,
         {"a.tif", "b.tif", "c.tif", "d.tif"},
         1},
        {"a window for one image does not touch the shared one",
         [](Comparison& c) { draw_window(c, OWN, QString("a.tif")); },
         true,
         FOUND,
         {"a.tif", "b.tif", "c.tif"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Comparison comparison;
        comparison.paths = {"a.tif", "b.tif", "c.tif"};
        // Selection 2 points at c.tif; in every case it ends at 1, even where all three paths are
        // kept.
        comparison.selected = 2;
        // Settings are captured before the user's edits, as a running job would hold them.
        const RunSettings measured = run_settings(comparison);
        c.meanwhile(comparison);
        // The run measured only a and c; when not superseded, b is dropped from the paths,
        // otherwise the list stays as the user left it. A target change clears the window, and a
        // shared window drawn meanwhile is kept, yet FOUND is still handed over when only files or
        // a per-image window changed.
        take_run(comparison, measured, finished({"a.tif", "c.tif"}, FOUND), c.superseded);
        EXPECT_EQ(comparison.shared_rect, c.shared_rect);
        EXPECT_EQ(comparison.paths, c.paths);
        EXPECT_EQ(comparison.selected, c.selected);
    }
}

TEST(ComparisonRules, ADropGivesTiffsInFolderOrderAndLogsAndLeavesTheRestOut) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    // A .png is left out, while .TIF and .tiff are taken regardless of case or the longer
    // spelling.
    for (const char* name : {"b.tif", "A.TIF", "c.png", "x.tiff"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Files in sub-folders are not collected, as the missing sub/d.tif shows.
    ASSERT_TRUE(dir.mkpath("sub/deeper"));
    QFile nested(dir.filePath("sub/d.tif"));
    ASSERT_TRUE(nested.open(QIODevice::WriteOnly));

    const Dropped dropped =
        sort_dropped({"/elsewhere/one.TIFF", dir.path(), "/elsewhere/run.AS3", "", "/elsewhere/notes.txt"});
    // Upper case comes before lower case; nothing from the sub-folder.
    EXPECT_EQ(dropped.tiffs, (QStringList{"/elsewhere/one.TIFF", dir.filePath("A.TIF"), dir.filePath("b.tif"),
                                          dir.filePath("x.tiff")}));
    // Logs are recognised by extension without regard to case and kept apart from the images.
    EXPECT_EQ(dropped.logs, QStringList{"/elsewhere/run.AS3"});
}

// A dropped folder holding a name that is no UTF-8 gives that file under its own bytes.
TEST(ComparisonRules, ADroppedFolderKeepsTheBytesOfItsNames) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray odd = QFile::encodeName(folder.path()) + "/latin1_\xe4.tif";
    // POSIX open is used so the name's raw bytes reach the file system without passing through
    // QString.
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QStringList tiffs = sort_dropped({folder.path()}).tiffs;
    ASSERT_EQ(tiffs.size(), 1);
    // path_bytes must hand back exactly the bytes written, not a lossy re-encoding.
    EXPECT_EQ(path_bytes(tiffs[0]), odd);
}

} // namespace
} // namespace keenstack::ui
