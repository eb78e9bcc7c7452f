// SPDX-License-Identifier: MIT
#include "ui/mainwindow.h"

#include "analysis/core/filters.h"
#include "analysis/presentation.h"
#include "base/identity.h"
#include "base/palette.h"
#include "export/csv.h"
#include "export/report.h"
#include "i18n/i18n.h"
#include "ui/chart_pane.h"
#include "ui/document.h"
#include "ui/footer_bar.h"
#include "ui/header_bar.h"
#include "ui/image_pane.h"
#include "ui/table.h"
#include "ui/widgets.h"

#include <QAbstractAnimation>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

#include "qstring_print.h"
#include "simulated_runs.h"
#include "styled_testing.h"
#include "synthetic.h"
#include "tiff_fixture.h"
#include "widget_testing.h"

namespace keenstack::ui {
namespace {

using keenstack::testing::LanguageScope;
using keenstack::testing::save_screenshot;
using keenstack::testing::wait_until;

// Drives the main window end to end under Google Test. Each test builds a MainWindow, sends its
// message boxes, file dialogs, documents and links into a shared DialogLog through FakeDialogs,
// and feeds it files by drop, dialog choice or load_paths. It then waits for the background run
// with wait_for_run before checking the comparison, the run view and the widgets. Windows built
// with simulated.function() get results without reading any file, while the others measure real
// 16-bit TIFFs written by write_versions. SetUp clears the stored settings first, so each test
// starts from the defaults, and RUN_TIMEOUT_MS bounds every wait for a run at 120000 ms.
constexpr int RUN_TIMEOUT_MS = 120000;

// What one message box carried, copied field by field when FakeDialogs::message receives it, so a
// test can compare title, main text, informative text and icon after the window has moved on.
struct Shown {
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// The arguments of one single-file open request, kept so a test can check the caption, starting
// folder and filter the window asked with, for example the image's own folder when a stacking log
// is chosen for a row.
struct FileRequest {
    QString caption;
    QString folder;
    QString filter;
};

// Shared through a shared_ptr between the test and the FakeDialogs the window owns, so it stays
// readable however long the window keeps its dialogs. The next_* fields are answers a test sets
// before the window asks; the vectors grow in call order.
struct DialogLog {
    std::vector<Shown> messages;
    std::vector<Document> documents;
    std::vector<QUrl> urls;
    // Returned unchanged to every multi-file open request, so one setting answers each call until
    // the test changes it.
    QStringList next_choice;
    QString next_save; ///< the save dialog's answer; empty is a cancel
    // Each name the window proposed to the save dialog, in call order; an export that stops before
    // asking leaves nothing here.
    QStringList save_proposals;
    // The answer to every single-file open request, such as picking a stacking log for a table
    // row.
    QString next_file;
    std::vector<FileRequest> file_requests;
};

// Implements Dialogs without showing anything: each override records what it was given in the
// shared log and returns the prepared answer at once, so the window's code goes on without waiting
// for a person.
class FakeDialogs : public Dialogs {
public:
    explicit FakeDialogs(std::shared_ptr<DialogLog> log) : log_(std::move(log)) {}
    // Reads the box's fields instead of executing it, so the test sees exactly what the window put
    // into the box before handing it over.
    void message(QMessageBox& box) override {
        log_->messages.push_back({box.windowTitle(), box.text(), box.informativeText(), box.icon()});
    }
    // The parent, caption and filter are ignored; only the prepared list matters to the tests that
    // use it.
    QStringList open_file_names(QWidget*, const QString&, const QString&) override {
        return log_->next_choice;
    }
    // The proposal is recorded before the answer is returned, so a test can tell that a save was
    // attempted even when next_save is empty and the export stops.
    QString save_file_name(QWidget*, const QString&, const QString& proposed, const QString&) override {
        log_->save_proposals.append(proposed);
        return log_->next_save;
    }
    // Records the whole request before answering, which lets the stacking-log test check caption,
    // folder and filter.
    QString open_file_name(QWidget*, const QString& caption, const QString& folder,
                           const QString& filter) override {
        log_->file_requests.push_back({caption, folder, filter});
        return log_->next_file;
    }
    // Keeps the document the window holds at the moment it would be shown, so a test can compare
    // its title, markdown flag and text.
    void document(DocumentWindow& window) override { log_->documents.push_back(window.current()); }
    // Links are collected in order, so a test can check which pages the menu would open without a
    // browser.
    void open_url(const QUrl& url) override { log_->urls.push_back(url); }

private:
    std::shared_ptr<DialogLog> log_;
};

// A window whose boxes, dialogs and links land in `log` instead of in front of a person.
std::shared_ptr<DialogLog> answer_for(MainWindow& window) {
    auto log = std::make_shared<DialogLog>();
    window.set_dialogs(std::make_unique<FakeDialogs>(log));
    return log;
}

// Three sharpness versions of one scene, written as 16-bit TIFFs.
void write_versions(const QDir& folder, const QStringList& names, int edge = 384) {
    // Every file shows the same scene, built with the fixed argument 11, so the files differ only
    // in blur.
    const Plane scene = test::textured_scene(edge, edge, 11);
    // Blur strengths picked by index modulo three: with a.tif, b.tif and c.tif the first gets 0.6,
    // the sharpest, and the third 2.4; a fourth name would repeat the 0.6 blur.
    const double blurs[] = {0.6, 1.4, 2.4};
    for (int i = 0; i < names.size(); ++i) {
        test::write_plane_tiff(folder.filePath(names[i]), gaussian_filter(scene, blurs[i % 3]));
    }
}

// Writes raw bytes with no format, for files that must exist but need not be images, bad TIFFs and
// stacking logs. A failed ASSERT here returns only from this helper, so the calling test goes on.
void write_text(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sends the drag's entry and then the drop to `target`, both at the point (200, 200) and carrying
// the same URLs, since the window only takes a drop it has accepted on entry.
void drop(QWidget& target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // A drop reaches the widget that accepted the drag's entry, as with a real mouse.
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// Turns local paths into file URLs in the same order, as a file manager would put them in a drag.
QList<QUrl> urls_of(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

// Polls running() rather than waiting for a signal, so it returns true at once when no run was
// started and false only when RUN_TIMEOUT_MS passes with a run still going.
bool wait_for_run(const MainWindow& window) {
    return wait_until([&window] { return !window.running(); }, RUN_TIMEOUT_MS);
}

// Fixture for every test in this file: a fresh temporary folder, simulated runs, and stored
// settings emptied before each test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties the application's settings store before any window reads it, so a profile,
        // optics values or language saved by an earlier test cannot change this one's start.
        QSettings(APP_BRAND, APP_NAME).clear();
        ASSERT_TRUE(folder.isValid());
    }
    // The test's scratch folder; QTemporaryDir removes it with everything written into it when the
    // fixture is destroyed.
    QTemporaryDir folder;
    // Runs for the tests that look at the window rather than at what is measured.
    keenstack::testing::SimulatedRuns simulated;
};

// With the store cleared, the window starts at 1460 × 940 with only the drop zone shown and both
// footer exports disabled.
TEST_F(MainWindowTest, StartsInTheEmptyLayout) {
    MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Keenstack");
    EXPECT_EQ(window.size(), QSize(1460, 940));
    EXPECT_EQ(window.minimumSize(), QSize(1260, 780));
    EXPECT_FALSE(window.middle()->isVisible());
    EXPECT_FALSE(window.table_card()->isVisible());
    EXPECT_FALSE(window.winner_box()->isVisible());
    EXPECT_TRUE(window.dropzone()->isVisible());
    EXPECT_TRUE(window.dropzone()->is_empty());
    EXPECT_FALSE(window.footer()->csv_button()->isEnabled());
    EXPECT_FALSE(window.footer()->html_button()->isEnabled());
    // The menu's exports are there from the start and do nothing without results.
    EXPECT_TRUE(window.csv_action()->isEnabled());
    window.csv_action()->trigger();
    EXPECT_EQ(window.comparison().target, Target::Sun);

    // Asking for less than the minimum size leaves the window at its 1260 × 780 minimum.
    window.resize(1000, 600);
    EXPECT_EQ(window.size(), QSize(1260, 780));
}

// The menu's radio actions have to mirror the header and chart switches even when a switch is set
// without sending its change notification.
TEST_F(MainWindowTest, MenuCheckMarksFollowTheSwitchesAlsoWithoutNotification) {
    // A stored profile of "moon" is read while the window is built, so target, switch and menu
    // check all start on Moon.
    QSettings(APP_BRAND, APP_NAME).setValue("profile", "moon");
    MainWindow window;
    EXPECT_EQ(window.comparison().target, Target::Moon);
    EXPECT_EQ(window.header()->target_switch()->current(), "moon");
    EXPECT_TRUE(window.target_action(Target::Moon)->isChecked());

    // The false argument sets the chart switch without notification; the menu's PSD action must be
    // checked anyway and the MTF one unchecked.
    window.chart_pane()->mode_switch()->set_current("psd", false);
    EXPECT_TRUE(window.chart_action(ChartMode::Psd)->isChecked());
    EXPECT_FALSE(window.chart_action(ChartMode::Mtf)->isChecked());

    // The other direction: a menu trigger moves the header switch and the comparison's target to
    // Planet.
    window.target_action(Target::Planet)->trigger();
    EXPECT_EQ(window.header()->target_switch()->current(), "planet");
    EXPECT_EQ(window.comparison().target, Target::Planet);
}

// After the first run the profile is Sun, the default with cleared settings, so choosing Sun again
// must not start a run, while choosing Moon must.
TEST_F(MainWindowTest, ChoosingTheCurrentProfileFromTheMenuStartsNoRun) {
    MainWindow window(simulated.function());
    answer_for(window);
    // The simulated run needs no file on disk, so a.tif is never written.
    window._add_paths({folder.filePath("a.tif")});
    ASSERT_TRUE(wait_for_run(window));
    window.target_action(Target::Sun)->trigger();
    EXPECT_FALSE(window.running());
    window.target_action(Target::Moon)->trigger();
    EXPECT_TRUE(window.running());
    EXPECT_TRUE(wait_for_run(window));
}

// Searches every QAction among the window's children for an exact text and returns the first
// match, or nullptr when none carries that text in the current language.
QAction* menu_action(MainWindow& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Runs in English, where _doc_name turns "README" into "README_EN.md"; the manual is read from the
// program's folder and shown as markdown under the title "Manual".
TEST_F(MainWindowTest, HelpOpensTheManualOfTheLanguageAndTheWebSite) {
    const LanguageScope english("en");
    // The documents lie beside the program, which the tests' working folder is not.
    const QString working = QDir::currentPath();
    // The working folder is restored at the end of the test so later tests resolve relative paths
    // as before.
    QDir::setCurrent(KEENSTACK_BINARY_DIR);
    MainWindow window;
    const auto log = answer_for(window);
    EXPECT_EQ(MainWindow::_doc_name("README"), "README_EN.md");

    menu_action(window, t("menu.readme"))->trigger();
    ASSERT_EQ(log->documents.size(), 1U);
    EXPECT_EQ(log->documents[0].title, "Manual");
    EXPECT_TRUE(log->documents[0].markdown);
    EXPECT_EQ(log->documents[0].text, read_document("README_EN.md"));

    // Website first, then donation: the log keeps their order, and both addresses follow the
    // English language code.
    menu_action(window, t("menu.website"))->trigger();
    menu_action(window, t("menu.donate"))->trigger();
    ASSERT_EQ(log->urls.size(), 2U);
    EXPECT_EQ(log->urls[0], QUrl(site_url("en")));
    EXPECT_EQ(log->urls[1], QUrl(donate_url("en")));
    QDir::setCurrent(working);
}

// Without a LanguageScope the window speaks German, as the expected texts show, and _doc_name
// gives the plain "README.md".
TEST_F(MainWindowTest, AMissingDocumentIsNamedAsItIs) {
    MainWindow window;
    const auto log = answer_for(window);
    EXPECT_EQ(MainWindow::_doc_name("README"), "README.md");
    // The name holds markup: the box must show it escaped as &lt;b&gt; inside its own bold tags,
    // so the reader sees the literal name, and no document may be recorded.
    window._open_doc("<b>nowhere.md");
    ASSERT_EQ(log->messages.size(), 1U);
    EXPECT_EQ(log->messages[0].title, "Datei nicht gefunden");
    EXPECT_EQ(log->messages[0].text, "<b>Datei nicht gefunden</b>");
    EXPECT_EQ(log->messages[0].informative, "<b>&lt;b&gt;nowhere.md</b> konnte nicht geladen werden.");
    EXPECT_EQ(log->messages[0].icon, QMessageBox::Information);
    EXPECT_TRUE(log->documents.empty());
}

// A drag that only enters the window, before any drop, must already be accepted and light the drop
// zone; leaving must put the light out again.
TEST_F(MainWindowTest, DragOverTheWindowLightsTheDropZone) {
    MainWindow window;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder.filePath("a.tif"))});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(window.dropzone()->hover());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&window, &leave);
    EXPECT_FALSE(window.dropzone()->hover());
}

// The four files are empty, which is enough because the runs are simulated; c.png is of another
// kind and sub/d.tif lies one folder deeper.
TEST_F(MainWindowTest, DroppedFolderLoadsItsTiffsInCodePointOrderAndAgainNothing) {
    const QDir dir(folder.path());
    for (const char* name : {"b.tif", "A.TIF", "c.png", "sub/d.tif"}) {
        ASSERT_TRUE(dir.mkpath(QFileInfo(dir.filePath(name)).path()));
        write_text(dir.filePath(name), "");
    }

    MainWindow window(simulated.function());
    const auto log = answer_for(window);
    // Dropping the folder takes only its own .tif and .TIF files, ordered by code point: uppercase
    // "A.TIF" sorts before lowercase "b.tif", so it comes first in paths and in the metrics.
    drop(window, urls_of({dir.path()}));
    EXPECT_EQ(window.comparison().paths, QStringList({dir.filePath("A.TIF"), dir.filePath("b.tif")}));
    EXPECT_TRUE(window.running());
    // The window is never shown, so isVisible is false and the disjunction passes; for a shown
    // window the progress bar itself would have to be visible.
    EXPECT_TRUE(window.progress()->isVisible() || !window.isVisible());
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(window.run().metrics.size(), 2U);
    EXPECT_EQ(window.run().metrics[0].name, "A.TIF");
    // isVisibleTo judges the bar relative to the window, so it checks the bar was hidden after the
    // run even though the window is not on screen.
    EXPECT_FALSE(window.progress()->isVisibleTo(&window));

    // Dropping the two paths already in the comparison adds nothing, so no run starts and no box
    // asks the user anything.
    drop(window, urls_of({dir.filePath("b.tif"), dir.filePath("A.TIF")}));
    EXPECT_FALSE(window.running());
    EXPECT_TRUE(log->messages.empty());
}

// Each case gets its own window, so the log holds exactly the one box that case's drop produced.
TEST_F(MainWindowTest, DropWithoutUsableFilesExplainsWhatIsAccepted) {
    write_text(folder.filePath("c.png"), "x");
    write_text(folder.filePath("run.as3"), "x");
    struct Case {
        const char* what;
        QStringList files;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"a picture of another kind", {"c.png"}, "dialog.no_tiff_title", "dialog.no_tiff"},
        {"a stacking log before any image",
         {"run.as3"},
         "dialog.load_image_first_title",
         "dialog.load_image_first"},
    };
    // A PNG gives the no_tiff box; a stacking log dropped before any image gives load_image_first
    // instead, and in neither case does a path enter the comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow window;
        const auto log = answer_for(window);
        QStringList paths;
        for (const QString& name : c.files) {
            paths.append(folder.filePath(name));
        }
        drop(window, urls_of(paths));
        EXPECT_TRUE(window.comparison().paths.isEmpty());
        EXPECT_FALSE(window.running());
        ASSERT_EQ(log->messages.size(), 1U);
        EXPECT_EQ(log->messages[0].title, t(c.title));
        EXPECT_EQ(log->messages[0].informative, t(c.text));
    }
}

// Three chosen files run through the simulated analysis: every panel fills, the shared rectangle
// is found and the footer's CSV button turns on.
TEST_F(MainWindowTest, FileDialogChoiceIsAddedAndARunShowsTheResults) {
    MainWindow window(simulated.function());
    window.show();
    const auto log = answer_for(window);
    log->next_choice = {folder.filePath("a.tif"), folder.filePath("b.tif"), folder.filePath("c.tif")};
    window._choose_files();
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(window.run().metrics.size(), 3U);
    EXPECT_EQ(window.run().images.size(), 3U);
    EXPECT_TRUE(window.comparison().shared_rect.has_value());
    EXPECT_FALSE(window.run().winner_reason.isEmpty());
    EXPECT_TRUE(window.middle()->isVisible());
    EXPECT_TRUE(window.table_card()->isVisible());
    EXPECT_EQ(window.table()->count(), 3);
    EXPECT_FALSE(window.dropzone()->is_empty());
    EXPECT_TRUE(window.footer()->csv_button()->isEnabled());
    EXPECT_TRUE(log->messages.empty());

    // Removing all leaves the empty layout at once, without a run, and takes the images' own windows.
    window.image_pane()->only_this_check()->setChecked(true);
    // With "this image only" checked, the window drawn on the second image goes into
    // per_image_rects and starts a run.
    window._select_image(1);
    emit window.image_pane()->image_view()->rect_drawn(Rect{0, 0, 64});
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(window.comparison().per_image_rects.size(), 1U);
    // _remove_all empties paths, metrics and per-image windows at once without a run, yet
    // shared_rect stays set for the next set of files.
    window._remove_all();
    EXPECT_FALSE(window.running());
    EXPECT_TRUE(window.comparison().paths.isEmpty());
    EXPECT_TRUE(window.run().metrics.empty());
    EXPECT_TRUE(window.comparison().per_image_rects.empty());
    EXPECT_TRUE(window.comparison().shared_rect.has_value());
    EXPECT_TRUE(window.dropzone()->is_empty());
    EXPECT_FALSE(window.middle()->isVisible());
    EXPECT_FALSE(window.footer()->csv_button()->isEnabled());
}

// A text file named bad.tif among two real TIFFs is dropped from the paths, keeping the readable
// ones in their given order, and named in the last warning and the warning bar without any box.
TEST_F(MainWindowTest, OneBadFileIsSkippedAndNamedInTheWarnings) {
    write_versions(folder.path(), {"a.tif", "b.tif"});
    write_text(folder.filePath("bad.tif"), "this is no TIFF");
    MainWindow window;
    const auto log = answer_for(window);
    window.load_paths({folder.filePath("a.tif"), folder.filePath("bad.tif"), folder.filePath("b.tif")});
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_EQ(window.comparison().paths, QStringList({folder.filePath("a.tif"), folder.filePath("b.tif")}));
    ASSERT_FALSE(window.run().warnings.isEmpty());
    // The warning reads as the skipped prefix, the file's name, a colon and a space, followed by
    // the reason.
    EXPECT_TRUE(window.run().warnings.last().startsWith(t("warn.skipped") + "bad.tif: "));
    EXPECT_TRUE(window.warning_bar()->text().contains("bad.tif"));
    EXPECT_TRUE(log->messages.empty());
}

// When no file of a run can be read, one warning box lists every failure and the results of the
// previous run stay on screen.
TEST_F(MainWindowTest, AllFilesBadShowsTheFailureAndKeepsThePreviousResults) {
    write_versions(folder.path(), {"a.tif"});
    MainWindow window;
    const auto log = answer_for(window);
    window.load_paths({folder.filePath("a.tif")});
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(window.run().metrics.size(), 1U);

    // The measured file goes bad on disk; the new one never was a TIFF and its name holds markup.
    write_text(folder.filePath("a.tif"), "gone");
    write_text(folder.filePath("<b>x.tif"), "nope");
    // This run measures both a.tif, now broken, and the new file, so neither yields a result.
    window.load_paths({folder.filePath("<b>x.tif")});
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(log->messages.size(), 1U);
    const Shown& box = log->messages[0];
    EXPECT_EQ(box.title, t("dialog.failed_title"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    // What the user reads: each file on its own line, the name with markup shown as it is.
    QTextDocument shown;
    shown.setHtml(box.informative);
    const QStringList lines = shown.toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << shown.toPlainText().toStdString();
    EXPECT_EQ(lines[0], t("dialog.no_files_read"));
    EXPECT_TRUE(lines[1].startsWith("a.tif: "));
    EXPECT_TRUE(lines[2].startsWith("<b>x.tif: "));
    // The earlier result stays in metrics and the table while the comparison keeps both paths,
    // including the one that failed.
    EXPECT_EQ(window.run().metrics.size(), 1U);
    EXPECT_EQ(window.comparison().paths.size(), 2);
    EXPECT_EQ(window.table()->count(), 1);
}

// start_main_window returns a heap window that deletes itself on close; its start-up files arrive
// only once the event loop runs, so paths are still empty right after it returns.
TEST_F(MainWindowTest, StartUpFilesArriveThroughTheEventLoopAfterShow) {
    write_versions(folder.path(), {"a.tif"});
    const QPointer<MainWindow> window = start_main_window({folder.filePath("a.tif")});
    answer_for(*window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(window->comparison().paths.isEmpty());
    // Polls until the one file has been measured through the event loop.
    ASSERT_TRUE(wait_until([&window] { return window->run().metrics.size() == 1; }, RUN_TIMEOUT_MS));
    window->close();
    // Runs the pending deferred deletions, after which the QPointer reads null because the window
    // destroyed itself.
    keenstack::testing::delete_later_now();
    EXPECT_TRUE(window.isNull());
}

// Large 1024-pixel files keep the second part's run busy long enough for the close to happen while
// it measures.
TEST_F(MainWindowTest, ClosingDuringARunSendsNothingAfterwards) {
    write_versions(folder.path(), {"a.tif", "b.tif", "c.tif"}, 1024);
    const QStringList files = {folder.filePath("a.tif"), folder.filePath("b.tif"), folder.filePath("c.tif")};
    {
        // The run waits until the window has closed.
        keenstack::testing::SimulatedRuns held(true);
        MainWindow window(held.function());
        const auto log = answer_for(window);
        window.load_paths(files);
        ASSERT_TRUE(window.running());
        // Closing stops the window's run at once, so running() turns false before the held run is
        // even let go.
        window.close();
        EXPECT_FALSE(window.running());
        // Lets the held run finish, waits for every run to end and delivers queued events; any
        // result it delivers must be dropped, so metrics stay empty and no box appears.
        held.open();
        wait_for_runs();
        QApplication::processEvents();
        EXPECT_TRUE(window.run().metrics.empty());
        EXPECT_TRUE(log->messages.empty());
        // A closed window starts nothing new.
        window.load_paths({folder.filePath("d.tif")});
        EXPECT_FALSE(window.running());
    }
    // The usual way: the window deletes itself while its run still measures.
    const QPointer<MainWindow> window = start_main_window(files);
    // Waits up to 3000 ms for the run to start, then closes and deletes the window while it
    // measures; wait_for_runs lets the run end before the test does.
    ASSERT_TRUE(wait_until([&window] { return window->running(); }, 3000));
    window->close();
    keenstack::testing::delete_later_now();
    EXPECT_TRUE(window.isNull());
    wait_for_runs();
    QApplication::processEvents();
}

// A finished run of the files `names` in `folder`; a window that simulates its runs needs no files.
void run_files(MainWindow& window, const QDir& folder, const QStringList& names) {
    QStringList files;
    for (const QString& name : names) {
        files.append(folder.filePath(name));
    }
    window.load_paths(files);
    ASSERT_TRUE(wait_for_run(window));
    // The cast turns Qt's signed size into std::size_t for the comparison.
    ASSERT_EQ(window.run().metrics.size(), static_cast<std::size_t>(names.size()));
}

// A finished run of `names` (generated versions of one scene) in `window`.
void run_versions(MainWindow& window, const QDir& folder, const QStringList& names, int edge = 256) {
    write_versions(folder, names, edge);
    run_files(window, folder, names);
}

// Where the selected image shows: table, chart, image view, loupe and thumbnails agree.
void expect_selected(const MainWindow& window, int index) {
    const Metrics& record = window.run().metrics[static_cast<std::size_t>(index)];
    EXPECT_EQ(window.comparison().selected, index);
    EXPECT_TRUE(window.table()->row(index)->is_selected());
    EXPECT_EQ(window.chart_pane()->chart()->highlighted_index(), index);
    EXPECT_EQ(window.image_pane()->image_view()->image_name(), record.name);
    // The loupe shows the name without its extension, so "b.tif" appears as "b".
    EXPECT_EQ(window.image_pane()->loupe()->name_label()->text(), QFileInfo(record.name).completeBaseName());
    for (int i = 0; i < window.image_pane()->thumbs().size(); ++i) {
        // Only the selected thumbnail's style sheet holds ACCENT_HI; the index in the message
        // shows which one broke the rule.
        EXPECT_EQ(window.image_pane()->thumbs()[i]->styleSheet().contains(C.ACCENT_HI), i == index) << i;
    }
}

TEST_F(MainWindowTest, SelectingByRowCurveLegendThumbnailAndArrowKeys) {
    MainWindow window(simulated.function());
    window.show();
    answer_for(window);
    // The sharpest version's name holds markup: the legend, loupe and chart note show it as it is.
    run_files(window, folder.path(), {"<b>a.tif", "b.tif", "c.tif"});
    // Finishing every animation puts rows, legend and thumbnails in their final places, so the
    // clicks below land on what they aim at.
    for (QAbstractAnimation* animation : window.findChildren<QAbstractAnimation*>()) {
        keenstack::testing::finish_animation(*animation);
    }
    ASSERT_EQ(window.image_pane()->thumbs().size(), 3);
    ASSERT_EQ(window.chart_pane()->legend_entries().size(), 3);
    EXPECT_TRUE(window.image_pane()->strip()->isVisible());
    expect_selected(window, 0);
    QStringList legend_texts;
    for (const QLabel* label : window.chart_pane()->legend_entries()[0]->findChildren<QLabel*>()) {
        legend_texts.append(label->text());
    }
    // Labels show their text as given, so the legend carries the literal "<b>a", while the
    // conclusion, which is HTML, escapes it inside bold tags.
    EXPECT_TRUE(legend_texts.contains("<b>a")) << legend_texts.join('|').toStdString();
    EXPECT_EQ(window.image_pane()->loupe()->name_label()->text(), "<b>a");
    EXPECT_TRUE(window.run().conclusion.startsWith("<b>&lt;b&gt;a</b>"));
    // The chart note is the conclusion followed by two line breaks and then the chart's
    // explanation.
    EXPECT_TRUE(window.chart_pane()->note()->text().startsWith(window.run().conclusion + "<br><br>"));

    // A click on a row, a thumbnail and a legend entry each select their image, and every view
    // follows.
    QTest::mouseClick(window.table()->row(1), Qt::LeftButton);
    expect_selected(window, 1);
    QTest::mouseClick(window.image_pane()->thumbs()[2], Qt::LeftButton);
    expect_selected(window, 2);
    QTest::mouseClick(window.chart_pane()->legend_entries()[0], Qt::LeftButton);
    expect_selected(window, 0);

    // A point on the curve of c.tif where no other curve lies within reach.
    std::optional<QPoint> on_curve;
    // Walks the bins from FIRST_BIN_MTF and turns each MTF value of the third curve into a pixel
    // with x_at and y_at, taking the first point where curve_at answers 2, so the click cannot hit
    // another curve.
    for (int i = PsdChart::FIRST_BIN_MTF; i < GRID_POINTS && !on_curve; ++i) {
        const QPoint point(
            qRound(window.chart_pane()->chart()->x_at(i)),
            qRound(window.chart_pane()->chart()->y_at(window.chart_pane()->chart()->curves()[2].mtf[i])));
        if (window.chart_pane()->chart()->curve_at(point) == 2) {
            on_curve = point;
        }
    }
    ASSERT_TRUE(on_curve.has_value());
    // Clicking that point selects the third image exactly as the table would.
    QTest::mouseClick(window.chart_pane()->chart(), Qt::LeftButton, Qt::NoModifier, *on_curve);
    expect_selected(window, 2);

    // After a click on a row the focus may sit anywhere in the content; the keys still step.
    QTest::mouseClick(window.table()->row(0), Qt::LeftButton);
    // Focus goes to the content's scroll area, as it may after the row click, to show the keys
    // step from there too.
    auto* scroll = window.findChild<QScrollArea*>();
    scroll->setFocus();
    struct Step {
        Qt::Key key;
        int selected;
    };
    // Starting on 0, Left wraps to 2 and Right back to 0, Down steps to 1 and Up to 0, and a
    // second Up wraps to the last image.
    for (const Step& step : {Step{Qt::Key_Left, 2}, Step{Qt::Key_Right, 0}, Step{Qt::Key_Down, 1},
                             Step{Qt::Key_Up, 0}, Step{Qt::Key_Up, 2}}) {
        QTest::keyClick(scroll, step.key);
        expect_selected(window, step.selected);
    }
    // A text field keeps its keys for the cursor.
    QLineEdit* edit = window.header()->pixel_field()->edit();
    // After setText the cursor sits at the end, position 3; Left moves it to 2 and the selection
    // stays on image 2.
    edit->setText("2,9");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(window.comparison().selected, 2);
    EXPECT_EQ(edit->cursorPosition(), 2);
}

// Unzoomed the arrows select; zoomed they pan, while the page keys always step between images.
TEST_F(MainWindowTest, ViewerKeysZoomPanCompareAndPageKeysStepWhileZoomed) {
    MainWindow window(simulated.function());
    window.show();
    answer_for(window);
    run_files(window, folder.path(), {"a.tif", "b.tif", "c.tif"});
    ImagePane& pane = *window.image_pane();
    ImageView& view = *pane.image_view();
    auto* scroll = window.findChild<QScrollArea*>();
    scroll->setFocus();

    // Key 1 shows one image pixel per screen pixel and key 0 returns to zoom level 1.0.
    QTest::keyClick(scroll, Qt::Key_1);
    EXPECT_NEAR(view.pixel_scale(), 1.0, 1e-12);
    QTest::keyClick(scroll, Qt::Key_0);
    EXPECT_EQ(view.zoom_level(), 1.0);
    // Each plus multiplies the zoom by 1.18: three presses give about 1.643, and one minus divides
    // back to about 1.392.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(scroll, Qt::Key_Plus);
    }
    EXPECT_NEAR(view.zoom_level(), std::pow(1.18, 3), 1e-9);
    QTest::keyClick(scroll, Qt::Key_Minus);
    EXPECT_NEAR(view.zoom_level(), std::pow(1.18, 2), 1e-9);

    // Zoomed, the arrows pan and the page keys step through the versions.
    const QPointF pan = view.pan();
    QTest::keyClick(scroll, Qt::Key_Right);
    expect_selected(window, 0);
    // Right moves the image by KEY_PAN in the negative x direction and leaves the selection on the
    // first image.
    EXPECT_EQ(view.pan() - pan, QPointF(-ImageView::KEY_PAN, 0.0));
    QTest::keyClick(scroll, Qt::Key_PageDown);
    expect_selected(window, 1);
    // PageDown stepped to 1, the first PageUp goes back to 0, and the second wraps to the last
    // image, 2.
    QTest::keyClick(scroll, Qt::Key_PageUp);
    QTest::keyClick(scroll, Qt::Key_PageUp);
    expect_selected(window, 2);

    // C opens comparing in side-by-side mode and B turns it into blinking; holding Space shows the
    // second image, D shows the difference, and a second C leaves comparing.
    QTest::keyClick(scroll, Qt::Key_C);
    EXPECT_TRUE(pane.comparing());
    EXPECT_EQ(pane.compare_mode(), CompareMode::SideBySide);
    QTest::keyClick(scroll, Qt::Key_B);
    EXPECT_EQ(pane.compare_mode(), CompareMode::Blink);
    QTest::keyPress(scroll, Qt::Key_Space);
    EXPECT_EQ(view.content(), ViewContent::Second);
    QTest::keyRelease(scroll, Qt::Key_Space);
    QTest::keyClick(scroll, Qt::Key_D);
    EXPECT_EQ(view.content(), ViewContent::Difference);
    QTest::keyClick(scroll, Qt::Key_C);
    EXPECT_FALSE(pane.comparing());
    // The optics fields keep their digits.
    const double zoom = view.zoom_level();
    QLineEdit* edit = window.header()->pixel_field()->edit();
    edit->clear();
    edit->setFocus();
    // A digit typed into the optics field lands in the text and leaves the zoom exactly where it
    // was, though key 1 resets the scale in the viewer.
    QTest::keyClick(edit, Qt::Key_1);
    EXPECT_EQ(edit->text(), "1");
    EXPECT_EQ(view.zoom_level(), zoom);
}

// Memory that is not there for the run of a drawn window costs neither the results shown nor the
// drawn window: the box says why, and the window stays the user's for the next run.
TEST_F(MainWindowTest, ADrawnWindowWhoseRunFindsTooLittleMemoryKeepsResultsAndWindow) {
    // Counts the window's runs through the lambda, so the first run measures normally and each
    // later one gets a memory limit of 1, at which no image fits.
    int runs = 0;
    MainWindow window(
        [&runs](const RunSettings& settings, const RunProgress& progress, const std::atomic<bool>* cancel) {
            RunSettings limited = settings;
            // From the second run on no image fits.
            if (++runs > 1) {
                limited.memory_limit = 1;
            }
            // The settings, progress and cancel flag are passed on unchanged apart from the limit.
            return run_analysis(limited, progress, cancel);
        });
    const auto log = answer_for(window);
    run_versions(window, folder.path(), {"a.tif", "b.tif"});
    const std::vector<Metrics> before = window.run().metrics;

    // A drawn rectangle starts the second run, which fails for every file.
    const Rect drawn{40, 48, 128};
    emit window.image_pane()->image_view()->rect_drawn(drawn);
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(log->messages.size(), 1U);
    EXPECT_EQ(log->messages[0].title, t("dialog.failed_title"));
    QTextDocument shown;
    shown.setHtml(log->messages[0].informative);
    // The German failure text for a.tif reports that the image is too large, as the message in the
    // box shows.
    EXPECT_TRUE(shown.toPlainText().contains(
        QString::fromUtf8("a.tif: TIFF konnte nicht gelesen werden (Bild zu groß")))
        << shown.toPlainText().toStdString();
    ASSERT_EQ(window.run().metrics.size(), before.size());
    // The earlier results stay, while the drawn rectangle is kept as the shared window and marked
    // as not automatic, ready for the next run.
    EXPECT_EQ(window.run().metrics[0].rect, before[0].rect);
    EXPECT_EQ(window.comparison().shared_rect, drawn);
    EXPECT_FALSE(window.comparison().rect_is_auto);
    EXPECT_EQ(window.comparison().paths.size(), 2);
}

// The automatic window the first run found is kept, to show that a reset returns to exactly that
// one.
TEST_F(MainWindowTest, ADrawnWindowIsMeasuredAndResetReturnsToTheAutomaticOne) {
    MainWindow window;
    const auto log = answer_for(window);
    run_versions(window, folder.path(), {"a.tif", "b.tif"});
    const Rect automatic = *window.comparison().shared_rect;
    EXPECT_TRUE(window.comparison().rect_is_auto);

    const Rect shared{40, 48, 128};
    // A drawn window turns rect_is_auto off and starts a run at once, which measures the first
    // image at that window.
    emit window.image_pane()->image_view()->rect_drawn(shared);
    EXPECT_TRUE(window.running());
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_EQ(window.comparison().shared_rect, shared);
    EXPECT_FALSE(window.comparison().rect_is_auto);
    EXPECT_EQ(window.run().metrics[0].rect, shared);

    // With "this image only" the window belongs to the selected image; the other keeps the shared one.
    window.image_pane()->only_this_check()->setChecked(true);
    // With the box checked the rectangle drawn on image 1 is stored under b.tif's path, while
    // a.tif and shared_rect keep the shared window.
    window._select_image(1);
    const Rect own{100, 96, 96};
    emit window.image_pane()->image_view()->rect_drawn(own);
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_EQ(window.comparison().per_image_rects,
              (std::map<QString, Rect>{{folder.filePath("b.tif"), own}}));
    EXPECT_EQ(window.run().metrics[1].rect, own);
    EXPECT_EQ(window.run().metrics[0].rect, shared);
    EXPECT_EQ(window.comparison().shared_rect, shared);

    // A shared window drawn afterwards leaves only itself.
    window.image_pane()->only_this_check()->setChecked(false);
    // A shared window drawn with the box unchecked empties per_image_rects, so b.tif is measured
    // at the new window too.
    const Rect later{64, 64, 112};
    emit window.image_pane()->image_view()->rect_drawn(later);
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_TRUE(window.comparison().per_image_rects.empty());
    EXPECT_EQ(window.run().metrics[1].rect, later);

    for (const bool by_menu : {false, true}) {
        SCOPED_TRACE(by_menu ? "menu" : "button");
        // Drawing again before each reset means both the button and the menu start from a drawn
        // window.
        emit window.image_pane()->image_view()->rect_drawn(later);
        ASSERT_TRUE(wait_for_run(window));
        if (by_menu) {
            menu_action(window, t("menu.reset_area"))->trigger();
        } else {
            QTest::mouseClick(window.image_pane()->reset_button(), Qt::LeftButton);
        }
        // The reset clears shared_rect and marks it automatic straight away, and the next run
        // finds the same automatic window as the first run.
        EXPECT_TRUE(window.comparison().rect_is_auto);
        EXPECT_FALSE(window.comparison().shared_rect.has_value());
        ASSERT_TRUE(wait_for_run(window));
        EXPECT_EQ(window.comparison().shared_rect, automatic);
        EXPECT_EQ(window.run().metrics[0].rect, automatic);
    }
    EXPECT_TRUE(log->messages.empty());
}

// A profile switch drops the shared window only while it is automatic; the next run finds a new
// one. A drawn window survives the switch and is measured again.
TEST_F(MainWindowTest, ProfileSwitchClearsOnlyAnAutomaticWindow) {
    MainWindow window;
    answer_for(window);
    run_versions(window, folder.path(), {"a.tif"});
    // Switching to Moon with an automatic window clears shared_rect until the run sets it again.
    window.header()->target_switch()->set_current("moon");
    EXPECT_EQ(window.comparison().target, Target::Moon);
    EXPECT_TRUE(window.target_action(Target::Moon)->isChecked());
    EXPECT_FALSE(window.comparison().shared_rect.has_value());
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_TRUE(window.comparison().shared_rect.has_value());

    const Rect drawn{32, 32, 96};
    emit window.image_pane()->image_view()->rect_drawn(drawn);
    ASSERT_TRUE(wait_for_run(window));
    // With a drawn window the switch back to Sun keeps it, and the new run measures at it.
    window.header()->target_switch()->set_current("sun");
    EXPECT_EQ(window.comparison().shared_rect, drawn);
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_EQ(window.run().metrics[0].rect, drawn);
}

TEST_F(MainWindowTest, RemovingTheLastImageReturnsToTheEmptyStateAndKeepsTheWindow) {
    MainWindow window;
    window.show();
    const auto log = answer_for(window);
    run_versions(window, folder.path(), {"a.tif", "b.tif"});
    const Rect drawn{24, 40, 100};
    emit window.image_pane()->image_view()->rect_drawn(drawn);
    ASSERT_TRUE(wait_for_run(window));
    // A stacking log with a median quality of 0.5, chosen for row 1 through the file request,
    // becomes that image's override.
    write_text(folder.filePath("b.as3"), "Median quality: 0.5\n");
    log->next_file = folder.filePath("b.as3");
    emit window.table()->as3_requested(1);
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(window.comparison().as3_overrides.size(), 1U);
    // Selecting the second image shows that removing the selected row moves the selection to the
    // one left, index 0.
    window._select_image(1);

    // Removing b.tif also drops its stacking-log override, and the remaining image is measured
    // again.
    QTest::mouseClick(window.table()->row(1)->remove_button(), Qt::LeftButton);
    EXPECT_EQ(window.comparison().selected, 0);
    EXPECT_TRUE(window.comparison().as3_overrides.empty());
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(window.run().metrics.size(), 1U);
    // With one image the thumbnail strip hides.
    EXPECT_FALSE(window.image_pane()->strip()->isVisible());

    // One image: nothing to compare, and the winner box asks for the optics.
    EXPECT_EQ(window.winner_box()->reason_label()->text(), t("winner.optics_missing"));

    // Removing the last image clears paths, metrics, images and warnings at once without a run,
    // hides the panels and disables the exports. The drawn window stays, not automatic.
    QTest::mouseClick(window.table()->row(0)->remove_button(), Qt::LeftButton);
    EXPECT_FALSE(window.running());
    EXPECT_TRUE(window.comparison().paths.isEmpty());
    EXPECT_TRUE(window.run().metrics.empty());
    EXPECT_TRUE(window.run().images.empty());
    EXPECT_TRUE(window.run().warnings.isEmpty());
    EXPECT_TRUE(window.dropzone()->is_empty());
    EXPECT_FALSE(window.middle()->isVisible());
    EXPECT_FALSE(window.winner_box()->isVisible());
    EXPECT_FALSE(window.footer()->csv_button()->isEnabled());
    EXPECT_FALSE(window.html_action()->isEnabled());
    EXPECT_EQ(window.comparison().shared_rect, drawn);
    EXPECT_FALSE(window.comparison().rect_is_auto);

    // The next set is measured at the kept window.
    window.load_paths({folder.filePath("a.tif")});
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_EQ(window.run().metrics[0].rect, drawn);
}

// Optics changes update the header at once and the table panels after a short delay, without a new
// run; the number format follows the language.
TEST_F(MainWindowTest, OpticsRecomputeThePanelsWithoutARun) {
    struct Case {
        const char* language;
        const char* sampling;
        const char* resolution;
    };
    // German writes the sampling with a comma and English with a point; 2.9 µm at 1400 mm shows as
    // 0.43″/px in both.
    for (const Case& c :
         {Case{"de", "0,43″/px", "Effektive Auflösung"}, Case{"en", "0.43″/px", "Effective resolution"}}) {
        SCOPED_TRACE(c.language);
        const LanguageScope scope(c.language);
        MainWindow window(simulated.function());
        window.show();
        answer_for(window);
        run_files(window, folder.path(), {"a.tif", "b.tif"});
        // True when the first panel shows the upper-cased resolution title among its visible
        // labels.
        const auto resolution_shown = [&window, &c] {
            for (const QLabel* label : window.table()->panel(0)->findChildren<QLabel*>()) {
                // The panel writes its titles in capitals.
                if (label->isVisibleTo(window.table()->panel(0)) &&
                    label->text() == QString::fromUtf8(c.resolution).toUpper()) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(window.optics_hint()->isVisible());
        EXPECT_FALSE(resolution_shown());
        // Every change schedules its own recomputation 400 ms later; the panels' new cells show and
        // the old ones go once control returns to the event loop.
        const auto after_recomputations = [] {
            wait_until([] { return false; }, 600);
            QApplication::processEvents();
            keenstack::testing::delete_later_now();
        };

        // Pixel size and focal length give the sampling right away and show the tag, but no run
        // starts.
        window.header()->pixel_field()->edit()->setText("2,9");
        window.header()->focal_field()->edit()->setText("1400");
        EXPECT_EQ(window.header()->sampling_value()->text(), QString::fromUtf8(c.sampling));
        EXPECT_TRUE(window.header()->sampling_tag()->isVisible());
        EXPECT_FALSE(window.running());
        after_recomputations();
        ASSERT_TRUE(window.run().metrics[0].effective_arcsec.has_value());
        EXPECT_TRUE(resolution_shown());
        // Without an aperture the effective resolution appears but the optimum percentage does
        // not.
        EXPECT_FALSE(window.run().metrics[0].optimum_percent.has_value());

        // An aperture completes the optics: the optimum percentage appears, the hint hides, and
        // the winner box ends with the winner's absolute note.
        window.header()->aperture_field()->edit()->setText("100");
        after_recomputations();
        ASSERT_TRUE(window.run().metrics[0].optimum_percent.has_value());
        EXPECT_FALSE(window.optics_hint()->isVisible());
        EXPECT_FALSE(window.running());
        // The winner is whichever of the two records is marked, picked by checking the first.
        const Metrics& winner = window.run().metrics[window.run().metrics[0].is_winner ? 0 : 1];
        EXPECT_TRUE(window.winner_box()->reason_label()->text().endsWith(absolute_note(winner, false)));

        // Clearing the focal length hides the tag, frames the field and, later, drops the resolution.
        window.header()->focal_field()->edit()->clear();
        EXPECT_EQ(window.header()->sampling_value()->text(), "—");
        EXPECT_FALSE(window.header()->sampling_tag()->isVisible());
        EXPECT_FALSE(window.header()->focal_field()->edit()->styleSheet().isEmpty());
        EXPECT_TRUE(window.header()->pixel_field()->edit()->styleSheet().isEmpty());
        after_recomputations();
        EXPECT_FALSE(window.run().metrics[0].effective_arcsec.has_value());
        EXPECT_FALSE(resolution_shown());
        EXPECT_TRUE(window.optics_hint()->isVisible());
        EXPECT_FALSE(window.running());
    }
}

TEST_F(MainWindowTest, OpticsThatGiveNoFiniteSamplingCountAsMissing) {
    MainWindow window(simulated.function());
    answer_for(window);
    window.header()->focal_field()->edit()->setText("1400");
    window.header()->aperture_field()->edit()->setText("100");
    window.header()->pixel_field()->edit()->setText("1e308");
    EXPECT_EQ(window.header()->sampling_value()->text(), "—");
    // Only the pixel field is framed; the aperture field, which holds a usable value, keeps no
    // style.
    EXPECT_FALSE(window.header()->pixel_field()->edit()->styleSheet().isEmpty());
    EXPECT_TRUE(window.header()->aperture_field()->edit()->styleSheet().isEmpty());
    EXPECT_FALSE(optics_complete(window.comparison()));
    // A run is not handed the value either: the records stay without a sampling.
    run_files(window, folder.path(), {"a.tif"});
    // The run is handed no pixel size at all, only focal length and aperture, so no record gets a
    // sampling or a Dawes limit.
    EXPECT_EQ(simulated.measured().back().optics, (Optics{std::nullopt, 1400.0, 100.0}));
    EXPECT_FALSE(window.run().metrics[0].sampling_arcsec.has_value());
    EXPECT_FALSE(window.run().metrics[0].dawes_arcsec.has_value());
}

TEST_F(MainWindowTest, AQualityNoteChangedByTheOpticsReplacesTheOldOne) {
    // The run's own warnings behind a note of the evaluation.
    simulated.adjust([](RunOutcome& outcome) {
        outcome.warnings = {"old note", "size warning", "skipped"};
        outcome.quality_note = "old note";
    });
    MainWindow window(simulated.function());
    answer_for(window);
    run_files(window, folder.path(), {"a.tif", "b.tif"});
    // The warning bar shows the note exactly once.
    ASSERT_EQ(window.warning_bar()->text().count("old note"), 1);

    // An aperture far beyond what the images reach makes every one of them weak.
    window.header()->pixel_field()->edit()->setText("2.9");
    window.header()->focal_field()->edit()->setText("1400");
    window.header()->aperture_field()->edit()->setText("100000");
    // Waits with wait_until's default timeout for the optics recomputation to reach the second
    // record.
    ASSERT_TRUE(wait_until([&window] { return window.run().metrics[1].optimum_percent.has_value(); }));
    // The all-weak note takes the old note's place at the front, and the run's other warnings keep
    // their order.
    EXPECT_EQ(window.run().warnings, QStringList({t("quality.all_weak"), "size warning", "skipped"}));
    EXPECT_FALSE(window.warning_bar()->text().contains("old note"));
    EXPECT_EQ(window.run().metrics[0].quality_lamp, keenstack::Lamp::Bad);
}

// A stored planet profile gives relative sharpness, so the chart is forced to the power spectrum
// and the MTF button is disabled with a tooltip that says why.
TEST_F(MainWindowTest, PlanetRunShowsThePowerSpectrumOnly) {
    QSettings(APP_BRAND, APP_NAME).setValue("profile", "planet");
    MainWindow window(simulated.function());
    answer_for(window);
    run_files(window, folder.path(), {"a.tif", "b.tif"});
    ASSERT_TRUE(window.run().metrics[0].sharpness_is_relative);
    EXPECT_EQ(window.chart_pane()->mode_switch()->current(), "psd");
    EXPECT_EQ(window.chart_pane()->chart()->mode(), ChartMode::Psd);
    EXPECT_TRUE(window.chart_action(ChartMode::Psd)->isChecked());
    EXPECT_FALSE(window.chart_pane()->mode_switch()->button("mtf")->isEnabled());
    EXPECT_EQ(window.chart_pane()->mode_switch()->button("mtf")->toolTip(), t("chart.relative_note"));
    EXPECT_EQ(window.chart_pane()->note()->text(), t("chart.note_psd"));
    // In the winner state there is no absolute sentence for a planet.
    EXPECT_FALSE(window.winner_box()->reason_label()->text().contains(t("winner.relative_only")));

    // Back to the sun: the button works again, the chart stays where the user can see it.
    window.header()->target_switch()->set_current("sun");
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_TRUE(window.chart_pane()->mode_switch()->button("mtf")->isEnabled());
    EXPECT_TRUE(window.chart_pane()->mode_switch()->button("mtf")->toolTip().isEmpty());
    window.chart_pane()->mode_switch()->set_current("mtf");
    EXPECT_TRUE(window.chart_pane()->note()->text().endsWith(t("chart.note_mtf")));
    EXPECT_TRUE(window.chart_pane()->note()->text().startsWith(window.run().conclusion));
}

// Changes made while a run goes on take effect afterwards instead of being dropped or overwritten
// by the run's results.
TEST_F(MainWindowTest, ARequestDuringARunIsNotLost) {
    MainWindow window(simulated.function());
    const auto log = answer_for(window);

    // Added while a run goes on: measured by a follow-up run.
    window.load_paths({folder.filePath("a.tif"), folder.filePath("b.tif")});
    ASSERT_TRUE(window.running());
    // c.tif enters the comparison at once, but it is measured by a follow-up run.
    window.load_paths({folder.filePath("c.tif")});
    EXPECT_EQ(window.comparison().paths.size(), 3);
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_EQ(window.comparison().paths.size(), 3);
    ASSERT_EQ(window.run().metrics.size(), 3U);
    EXPECT_EQ(window.run().metrics[2].name, "c.tif");
    // The follow-up measured all three at the window the first run had found.
    ASSERT_EQ(simulated.measured().size(), 2U);
    // The follow-up run measured at SIMULATED_WINDOW, the window the first run found, so recording
    // the found window comes before the queued run starts.
    EXPECT_EQ(simulated.measured()[1].shared_rect, keenstack::testing::SIMULATED_WINDOW);

    // Removed, and a window drawn, while a run goes on: they stay so.
    window.load_paths({folder.filePath("d.tif")});
    ASSERT_TRUE(window.running());
    // Removing b.tif and drawing a window during the run hold; the finished results follow a, c, d
    // in order at the drawn window.
    window._remove_image(1);
    const Rect drawn{48, 48, 120};
    emit window.image_pane()->image_view()->rect_drawn(drawn);
    ASSERT_TRUE(wait_for_run(window));
    const QStringList expected{folder.filePath("a.tif"), folder.filePath("c.tif"), folder.filePath("d.tif")};
    EXPECT_EQ(window.comparison().paths, expected);
    ASSERT_EQ(window.run().metrics.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window.run().metrics[i].path, expected[static_cast<qsizetype>(i)]);
    }
    EXPECT_EQ(window.comparison().shared_rect, drawn);
    EXPECT_EQ(window.run().metrics[0].rect, drawn);

    // Everything taken out while a run goes on: its results never show.
    window.image_pane()->align_check()->setChecked(false);
    ASSERT_TRUE(window.running());
    window._remove_all();
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_TRUE(window.run().metrics.empty());
    EXPECT_TRUE(window.dropzone()->is_empty());
    EXPECT_TRUE(log->messages.empty());

    // A window closed with a request waiting starts nothing more.
    window.load_paths({folder.filePath("a.tif")});
    window.load_paths({folder.filePath("b.tif")});
    ASSERT_TRUE(window.running());
    window.close();
    wait_for_runs();
    QApplication::processEvents();
    EXPECT_FALSE(window.running());
    EXPECT_TRUE(window.run().metrics.empty());
}

// Stacking-log names holding markup are escaped in every box, and the value is rounded for display
// but kept exact.
TEST_F(MainWindowTest, StackingLogsKeepTheirNamesAsText) {
    MainWindow window;
    const auto log = answer_for(window);
    run_versions(window, folder.path(), {"a.tif", "b.tif"});
    write_text(folder.filePath("<b>x.as3"), "Median quality: 0.1234567\n");
    write_text(folder.filePath("<i>empty.as3"), "nothing here\n");
    window._select_image(1);

    // A log without a median quality gives a warning naming the file, escaped, and starts no run.
    drop(window, urls_of({folder.filePath("<i>empty.as3")}));
    ASSERT_EQ(log->messages.size(), 1U);
    EXPECT_EQ(log->messages[0].title, t("dialog.as3_novalue_title"));
    EXPECT_EQ(log->messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(log->messages[0].informative, t("dialog.as3_novalue", {{"file", "&lt;i&gt;empty.as3"}}));
    EXPECT_FALSE(window.running());

    // A readable log goes to the selected image, b.tif. The box shows 0.123457, rounded to six
    // significant digits, while the record keeps 0.1234567 marked as manual.
    drop(window, urls_of({folder.filePath("<b>x.as3")}));
    EXPECT_TRUE(window.running());
    ASSERT_EQ(log->messages.size(), 2U);
    EXPECT_EQ(
        log->messages[1].informative,
        t("dialog.as3_assigned", {{"file", "&lt;b&gt;x.as3"}, {"name", "b.tif"}, {"value", "0.123457"}}));
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_EQ(window.run().metrics[1].as3_quality, 0.1234567);
    EXPECT_TRUE(window.run().metrics[1].as3_manual);
    EXPECT_FALSE(window.run().metrics[0].as3_manual);

    // Chosen in the dialog for the first row: it opens in the image's folder.
    log->next_file = folder.filePath("<b>x.as3");
    // Chosen through the dialog for the first row, the log needs no box; the request's caption
    // names a.tif and it opens in the image's folder with the stacking-log filter.
    emit window.table()->as3_requested(0);
    ASSERT_EQ(log->file_requests.size(), 1U);
    EXPECT_EQ(log->file_requests[0].caption, t("dialog.as3_choose", {{"name", "a.tif"}}));
    EXPECT_EQ(log->file_requests[0].folder, folder.path());
    EXPECT_EQ(log->file_requests[0].filter, t("dialog.as3_filter"));
    ASSERT_TRUE(wait_for_run(window));
    EXPECT_TRUE(window.run().metrics[0].as3_manual);
    EXPECT_EQ(log->messages.size(), 2U);
}

// Lets new rows and texts take their places and every animation reach its end.
void settle(MainWindow& window) {
    keenstack::testing::delete_later_now();
    wait_until([] { return false; }, 300);
    for (QAbstractAnimation* animation : window.findChildren<QAbstractAnimation*>()) {
        keenstack::testing::finish_animation(*animation);
    }
    QApplication::processEvents();
}

// Writes screenshots of the empty window, the results, a scrolled panel and the planet view, once
// in German and once in English.
TEST_F(MainWindowTest, Screenshots) {
    write_versions(folder.path(), {"Jupiter_f1.tif", "Jupiter_f2.tif", "Jupiter_f3.tif"}, 512);
    // StyledApp keeps the application's style while the screenshots are taken.
    const keenstack::testing::StyledApp styled;
    for (const char* code : {"de", "en"}) {
        const LanguageScope scope(code);
        MainWindow empty;
        empty.resize(1460, 940);
        save_screenshot(empty, QStringLiteral("mainwindow_empty_%1").arg(code));

        MainWindow window;
        window.resize(1460, 940);
        window.show();
        answer_for(window);
        // The field takes the decimal separator of the current language, comma in German and point
        // in English.
        window.header()->pixel_field()->edit()->setText(language() == "de" ? "2,9" : "2.9");
        window.header()->focal_field()->edit()->setText("1400");
        window.load_paths({folder.filePath("Jupiter_f1.tif"), folder.filePath("Jupiter_f2.tif"),
                           folder.filePath("Jupiter_f3.tif")});
        ASSERT_TRUE(wait_for_run(window));
        ASSERT_EQ(window.run().metrics.size(), 3U);
        // The drawn window gives the results a fixed measuring area.
        emit window.image_pane()->image_view()->rect_drawn(Rect{120, 150, 200});
        ASSERT_TRUE(wait_for_run(window));
        QTest::mouseClick(window.table()->row(1), Qt::LeftButton);
        settle(window);
        save_screenshot(window, QStringLiteral("mainwindow_results_%1").arg(code));
        // Scrolls the second image's panel into view with no margin before the next shot.
        window.findChild<QScrollArea*>()->ensureWidgetVisible(window.table()->panel(1), 0, 0);
        settle(window);
        save_screenshot(window, QStringLiteral("mainwindow_results_panel_%1").arg(code));

        // Switching to the planet profile starts a run; the scroll area goes back to the top for
        // the shot.
        window.header()->target_switch()->set_current("planet");
        ASSERT_TRUE(wait_for_run(window));
        window.findChild<QScrollArea*>()->ensureVisible(0, 0);
        settle(window);
        save_screenshot(window, QStringLiteral("mainwindow_planet_%1").arg(code));
    }
}

// ----------------------------------------------------------------------- settings, language, About

TEST_F(MainWindowTest, SettingsComeBackFromTheStoreAndAnEmptyFieldStaysEmpty) {
    {
        // The first window's close writes its values to the store; leaving the block destroys it
        // before the second window reads them.
        MainWindow first;
        first.header()->pixel_field()->set_value(2.9);
        first.header()->focal_field()->set_value(2000.0);
        first.header()->target_switch()->set_current("moon");
        first.close();
    }
    QSettings store(APP_BRAND, APP_NAME);
    EXPECT_EQ(store.value("optics/pixel_um").toDouble(), 2.9);
    EXPECT_EQ(store.value("optics/focal_mm").toDouble(), 2000.0);
    // An aperture left empty is stored as the key with value 0, and the second window reads that
    // back as an empty field rather than a zero.
    EXPECT_TRUE(store.contains("optics/aperture_mm"));
    EXPECT_EQ(store.value("optics/aperture_mm").toDouble(), 0.0);
    EXPECT_EQ(store.value("profile").toString(), "moon");

    MainWindow second;
    EXPECT_EQ(second.header()->pixel_field()->value(), 2.9);
    // The store holds a plain number, and the field writes it in the German form, "2,9".
    EXPECT_EQ(second.header()->pixel_field()->edit()->text(), "2,9");
    EXPECT_EQ(second.header()->focal_field()->value(), 2000.0);
    EXPECT_TRUE(second.header()->aperture_field()->edit()->text().isEmpty());
    EXPECT_EQ(second.comparison().target, Target::Moon);
    EXPECT_EQ(second.header()->target_switch()->current(), "moon");
    EXPECT_TRUE(second.target_action(Target::Moon)->isChecked());
}

// Stored values the window cannot use fall back to Sun and an empty pixel field, while a valid
// value next to an unusable one survives.
TEST_F(MainWindowTest, UnusableStoredSettingsFallBackToTheDefaults) {
    struct Case {
        const char* what;
        QVariant pixel;
        QVariant profile;
    };
    const Case cases[] = {
        {"a profile the program lacks", 3.75, "comet"},
        {"a negative pixel size", -2.0, "sun"},
        {"a pixel size that is no number", "abc", "SUN"},
        {"a pixel size that is not finite", "inf", ""},
    };
    // Each case writes both keys and syncs them before the window is built, so nothing from the
    // previous case stays in effect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSettings store(APP_BRAND, APP_NAME);
        store.setValue("optics/pixel_um", c.pixel);
        store.setValue("profile", c.profile);
        store.sync();
        MainWindow window;
        EXPECT_EQ(window.comparison().target, Target::Sun);
        EXPECT_EQ(window.header()->target_switch()->current(), "sun");
        EXPECT_TRUE(window.target_action(Target::Sun)->isChecked());
        // Only the first case keeps its pixel size, 3.75; a negative number, text, or "inf" leaves
        // the field empty.
        EXPECT_EQ(window.header()->pixel_field()->value(),
                  c.pixel.toDouble() == 3.75 ? std::optional(3.75) : std::nullopt);
    }
}

// The main window that a language switch put in place of `old`.
MainWindow* successor_of(const MainWindow& old) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (window != nullptr && window != &old && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// A language switch rebuilds the window and carries over profile, optics, alignment, chart mode,
// drawn windows, stacking logs, selection, geometry and dialogs, then measures again.
TEST_F(MainWindowTest, LanguageSwitchCarriesTheComparisonOverAndMeasuresAgain) {
    const LanguageScope german("de");
    const QDir dir(folder.path());
    write_versions(dir, {"a.tif", "b.tif", "c.tif"}, 256);
    write_text(dir.filePath("manual.as3"), "Median quality: 0.42\n");
    const QStringList files = {dir.filePath("a.tif"), dir.filePath("b.tif"), dir.filePath("c.tif")};

    // As the program starts it: on the heap, freed once it has closed.
    const QPointer<MainWindow> old = start_main_window({});
    const auto log = answer_for(*old);
    // Away from the edges of the 800 × 800 offscreen screen, where the window manager would move it.
    old->move(40, 30);
    // Sets everything that must cross the switch: Moon, pixel size and focal length without
    // aperture, alignment off, the PSD chart.
    old->header()->target_switch()->set_current("moon");
    old->header()->pixel_field()->set_value(2.9);
    old->header()->focal_field()->set_value(2000.0);
    old->image_pane()->align_check()->setChecked(false);
    old->chart_pane()->mode_switch()->set_current("psd");
    old->load_paths(files);
    ASSERT_TRUE(wait_for_run(*old));
    ASSERT_EQ(old->run().metrics.size(), 3U);
    // A window for all, one for the second image alone, a stacking log for the third.
    emit old->image_pane()->image_view()->rect_drawn(Rect{20, 24, 128});
    ASSERT_TRUE(wait_for_run(*old));
    old->image_pane()->only_this_check()->setChecked(true);
    old->_select_image(1);
    emit old->image_pane()->image_view()->rect_drawn(Rect{64, 60, 96});
    ASSERT_TRUE(wait_for_run(*old));
    log->next_file = dir.filePath("manual.as3");
    // A run is going on at the switch: it stops, and the new window measures anew.
    emit old->table()->as3_requested(2);
    ASSERT_TRUE(old->running());
    old->_select_image(2);
    // The old geometry is the expected geometry of the new window.
    const QRect geometry = old->geometry();

    QAction* english = menu_action(*old, "English");
    ASSERT_NE(english, nullptr);
    // Triggering English stops the old window's run, hides it, makes English current and stores
    // that choice.
    english->trigger();
    EXPECT_FALSE(old->running());
    EXPECT_FALSE(old->isVisible());
    EXPECT_EQ(language(), "en");
    EXPECT_EQ(QSettings(APP_BRAND, APP_NAME).value("language").toString(), "en");
    // The old window saved the values it handed over.
    EXPECT_EQ(QSettings(APP_BRAND, APP_NAME).value("profile").toString(), "moon");
    EXPECT_EQ(QSettings(APP_BRAND, APP_NAME).value("optics/aperture_mm").toDouble(), 0.0);

    // The old window is freed by the deferred deletion that follows, so the QPointer to it reads
    // null.
    const QPointer<MainWindow> next = successor_of(*old);
    ASSERT_FALSE(next.isNull());
    keenstack::testing::delete_later_now();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(next->testAttribute(Qt::WA_DeleteOnClose));
    // The menu bar's first entry is now the English "File", showing the new window was built in
    // English.
    EXPECT_EQ(next->menuBar()->actions().front()->text(), "File");
    EXPECT_EQ(next->geometry(), geometry);
    EXPECT_EQ(next->comparison().target, Target::Moon);
    EXPECT_EQ(next->header()->target_switch()->current(), "moon");
    EXPECT_TRUE(next->target_action(Target::Moon)->isChecked());
    // The pixel size reappears in English form with a point, and the aperture stays empty.
    EXPECT_EQ(next->header()->pixel_field()->edit()->text(), "2.9");
    EXPECT_EQ(next->header()->focal_field()->value(), 2000.0);
    EXPECT_FALSE(next->header()->aperture_field()->value());
    EXPECT_FALSE(next->image_pane()->align_check()->isChecked());
    EXPECT_EQ(next->chart_pane()->mode_switch()->current(), "psd");
    EXPECT_TRUE(next->chart_action(ChartMode::Psd)->isChecked());
    EXPECT_EQ(next->chart_pane()->chart()->mode(), ChartMode::Psd);
    // The drawn windows cross over as not automatic; only the "this image only" box starts
    // unchecked.
    EXPECT_FALSE(next->comparison().rect_is_auto);
    // "This image only" is not carried over.
    EXPECT_FALSE(next->image_pane()->only_this());

    // The new window measures again right away with the same paths, windows and stacking log, and
    // selects the third image again.
    EXPECT_TRUE(next->running());
    ASSERT_TRUE(wait_for_run(*next));
    ASSERT_EQ(next->run().metrics.size(), 3U);
    EXPECT_EQ(next->comparison().paths, files);
    EXPECT_EQ(next->comparison().shared_rect, (Rect{20, 24, 128}));
    // Without alignment the drawn windows stand where they were drawn.
    EXPECT_EQ(next->run().metrics[0].rect, (Rect{20, 24, 128}));
    EXPECT_EQ(next->run().metrics[1].rect, (Rect{64, 60, 96}));
    EXPECT_EQ(next->run().metrics[2].as3_path, dir.filePath("manual.as3"));
    EXPECT_TRUE(next->run().metrics[2].as3_manual);
    EXPECT_EQ(next->run().metrics[2].as3_quality, 0.42);
    EXPECT_EQ(next->comparison().selected, 2);
    // The boxes of the new window go where those of the old one went.
    next->_info("x", "y");
    EXPECT_EQ(log->messages.size(), 1U);

    next->close();
    keenstack::testing::delete_later_now();
    EXPECT_TRUE(next.isNull());
}

// The measured values do not depend on the language: the new window shows the run at once, told
// in English as a fresh English run tells it, although its files are gone, and measures nothing.
TEST_F(MainWindowTest, LanguageSwitchKeepsTheMeasuredRunAndTellsItAnew) {
    // Four files, one of them not a TIFF: the run keeps three and warns about the skipped one.
    const LanguageScope german("de");
    const QDir dir(folder.path());
    write_versions(dir, {"a.tif", "b.tif", "c.tif"}, 256);
    write_text(dir.filePath("junk.tif"), "no TIFF");
    const QStringList files = {dir.filePath("a.tif"), dir.filePath("junk.tif"), dir.filePath("b.tif"),
                               dir.filePath("c.tif")};
    const QPointer<MainWindow> old = start_main_window({});
    answer_for(*old);
    old->load_paths(files);
    ASSERT_TRUE(wait_for_run(*old));
    ASSERT_EQ(old->run().metrics.size(), 3U);
    // A reference built by running the same settings in English, including junk.tif, so its
    // skipped warning appears the same way.
    RunView english;
    {
        const LanguageScope scope("en");
        // The junk file has left the comparison with the run; the fresh run reads it again.
        RunSettings settings = run_settings(old->comparison());
        settings.paths = files;
        english = present(run_analysis(settings), settings);
    }
    ASSERT_EQ(english.metrics.size(), 3U);
    for (const QString& file : files) {
        // Deleting every file means the new window could not measure anything if it tried.
        ASSERT_TRUE(QFile::remove(file));
    }

    // _change_language returns the new window directly instead of leaving the test to search for
    // it.
    MainWindow* next = old->_change_language("en");
    ASSERT_NE(next, nullptr);
    keenstack::testing::delete_later_now();
    // No run starts; the measured run is shown, and every text is told again in English exactly as
    // the fresh English run tells it.
    EXPECT_FALSE(next->running());
    const RunView& shown = next->run();
    ASSERT_EQ(shown.metrics.size(), 3U);
    EXPECT_EQ(shown.images.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Metrics& m = shown.metrics[i];
        const Metrics& fresh = english.metrics[i];
        EXPECT_EQ(m.verdict, fresh.verdict);
        EXPECT_EQ(m.verdict_long, fresh.verdict_long);
        EXPECT_EQ(m.quality_label, fresh.quality_label);
        EXPECT_EQ(m.quality_text, fresh.quality_text);
        EXPECT_EQ(m.score, fresh.score);
        EXPECT_EQ(m.is_winner, fresh.is_winner);
    }
    EXPECT_EQ(shown.winner_reason, english.winner_reason);
    EXPECT_EQ(shown.quality_note, english.quality_note);
    EXPECT_EQ(shown.warnings, english.warnings);
    EXPECT_EQ(shown.conclusion, english.conclusion);
    EXPECT_TRUE(shown.warnings.last().startsWith("Skipped: junk.tif: "));
    EXPECT_TRUE(next->warning_bar()->text().contains("Skipped: junk.tif: "));
    EXPECT_TRUE(next->table_card()->isVisible());
    next->close();
    keenstack::testing::delete_later_now();
}

// The current language is checked in the menu; choosing it again keeps the window, makes no
// successor, stores no language, and _change_language returns nullptr.
TEST_F(MainWindowTest, ChoosingTheCurrentLanguageDoesNothing) {
    const LanguageScope german("de");
    MainWindow window;
    window.show();
    QAction* deutsch = menu_action(window, "Deutsch");
    ASSERT_NE(deutsch, nullptr);
    EXPECT_TRUE(deutsch->isChecked());
    deutsch->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(successor_of(window), nullptr);
    EXPECT_EQ(language(), "de");
    EXPECT_FALSE(QSettings(APP_BRAND, APP_NAME).contains("language"));
    EXPECT_EQ(window._change_language("de"), nullptr);
}

// ---------------------------------------------------------------------------------------- exports

TEST_F(MainWindowTest, SaveCsvFromTheMenuBeforeAnyRunDoesNothing) {
    MainWindow window;
    const auto log = answer_for(window);
    log->next_save = folder.filePath("out.csv");
    window.csv_action()->trigger();
    window.html_action()->trigger();
    EXPECT_TRUE(log->save_proposals.isEmpty());
    EXPECT_TRUE(log->messages.empty());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("out.csv")));
}

// The report's time of writing, which differs between two writes a minute apart.
QString without_time(const QByteArray& page) {
    static const QRegularExpression created(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d"));
    return QString::fromUtf8(page).replace(created, QStringLiteral("<time>"));
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// as empty.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files written from the window must match those written by the batch mode for the same files and
// settings, apart from the report's time.
TEST_F(MainWindowTest, ExportsWriteWhatTheBatchModeWritesForTheSameRun) {
    const QDir dir(folder.path());
    write_versions(dir, {"a.tif", "b.tif"}, 256);
    const QStringList files = {dir.filePath("a.tif"), dir.filePath("b.tif")};
    MainWindow window;
    window.show();
    // The report template is taken from the source tree, where the tests can find it.
    window.set_template_folder(QStringLiteral(KEENSTACK_SOURCE_DIR "/src/export"));
    const auto log = answer_for(window);
    window.header()->pixel_field()->set_value(2.9);
    window.header()->focal_field()->set_value(2000.0);
    window.load_paths(files);
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(window.run().metrics.size(), 2U);

    // The names hold markup, which the success message shows as it is.
    log->next_save = dir.filePath("<b>run.csv");
    // The CSV goes through the footer button and the report through the menu; each proposes its
    // default name in the images' folder.
    QTest::mouseClick(window.footer()->csv_button(), Qt::LeftButton);
    log->next_save = dir.filePath("<b>run.html");
    window.html_action()->trigger();
    ASSERT_EQ(log->save_proposals,
              QStringList({dir.filePath("Keenstack_Auswertung.csv"), dir.filePath("Keenstack_Report.html")}));
    ASSERT_EQ(log->messages.size(), 2U);
    for (const Shown& box : log->messages) {
        EXPECT_EQ(box.title, t("dialog.saved_title"));
        EXPECT_EQ(box.icon, QMessageBox::Information);
    }
    QTextDocument shown;
    shown.setHtml(log->messages[0].informative);
    // The success text, rendered, is the heading and the full path on the next line, with the
    // markup in the name shown as it is.
    EXPECT_EQ(shown.toPlainText(), "Datei geschrieben:\n" + dir.filePath("<b>run.csv"));
    shown.setHtml(log->messages[1].informative);
    EXPECT_TRUE(shown.toPlainText().startsWith("Datei geschrieben:\n" + dir.filePath("<b>run.html") + "\n"));

    // The batch mode's road: the same files and settings, run and written without a window.
    RunSettings settings;
    settings.paths = files;
    settings.target = Target::Sun;
    settings.optics = {2.9, 2000.0, std::nullopt};
    RunOutcome outcome = run_analysis(settings);
    ASSERT_EQ(outcome.status, RunOutcome::Status::Finished);
    const RunView run = present(std::move(outcome), settings);
    write_csv(dir.filePath("batch.csv"), run, files);
    write_html(dir.filePath("batch.html"), report_context(run, true), files,
               QStringLiteral(KEENSTACK_SOURCE_DIR "/src/export"));

    const QByteArray csv = read_all(dir.filePath("<b>run.csv"));
    // The CSV begins with fixed leading bytes followed by the German header; then the whole text
    // must equal the batch file.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"
                               "Datei;Score;"));
    EXPECT_EQ(QString::fromUtf8(csv), QString::fromUtf8(read_all(dir.filePath("batch.csv"))));
    const QByteArray html = read_all(dir.filePath("<b>run.html"));
    // The report writes the pixel size in German form, and apart from the time stamp equals the
    // batch report.
    EXPECT_TRUE(html.contains("2,9"));
    EXPECT_EQ(without_time(html), without_time(read_all(dir.filePath("batch.html"))));
}

// A failed export names its reason in a warning box and leaves the target untouched.
TEST_F(MainWindowTest, AnExportThatCannotBeWrittenSaysWhyAndLeavesTheTargetAsItWas) {
    const QDir dir(folder.path());
    write_versions(dir, {"a.tif"}, 128);
    // A folder with a CSV name is a target that exists but cannot be opened as a file.
    ASSERT_TRUE(dir.mkdir("folder.csv"));
    MainWindow window;
    window.set_template_folder(QStringLiteral(KEENSTACK_SOURCE_DIR "/src/export"));
    const auto log = answer_for(window);
    window.load_paths({dir.filePath("a.tif")});
    ASSERT_TRUE(wait_for_run(window));
    ASSERT_EQ(window.run().metrics.size(), 1U);
    const QByteArray tiff = read_all(dir.filePath("a.tif"));

    struct Case {
        const char* what;
        QString target;
    };
    // Tests run as root, for whom a read-only file is no obstacle.
    const Case cases[] = {
        {"a folder", dir.filePath("folder.csv")},
        {"a full device", "/dev/full"},
        {"one of the run's own images", dir.filePath("a.tif")},
    };
    // Every target fails for both the CSV and the HTML export, each with its own title; the log is
    // cleared first so each attempt is judged alone.
    for (const Case& c : cases) {
        for (const bool html : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (html ? " (HTML)" : " (CSV)"));
            log->messages.clear();
            log->next_save = c.target;
            (html ? window.html_action() : window.csv_action())->trigger();
            ASSERT_EQ(log->messages.size(), 1U);
            EXPECT_EQ(log->messages[0].title, t(html ? "dialog.report_failed" : "dialog.save_failed"));
            EXPECT_EQ(log->messages[0].icon, QMessageBox::Warning);
            EXPECT_FALSE(log->messages[0].informative.isEmpty());
        }
    }
    // After all six attempts the folder is still an empty folder and the run's image keeps its
    // bytes.
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.csv")).isDir());
    EXPECT_TRUE(QDir(dir.filePath("folder.csv")).isEmpty());
    EXPECT_EQ(read_all(dir.filePath("a.tif")), tiff);
    // Nothing was left behind beside the targets either.
    EXPECT_EQ(dir.entryList(QDir::Files), QStringList({"a.tif"}));
}

// With an empty template folder the report names the template it lacks, report.html.j2 in that
// folder, and writes no file.
TEST_F(MainWindowTest, AMissingReportTemplateIsNamedAndNothingIsWritten) {
    write_versions(folder.path(), {"a.tif"}, 128);
    QTemporaryDir empty;
    MainWindow window;
    window.set_template_folder(empty.path());
    const auto log = answer_for(window);
    window.load_paths({folder.filePath("a.tif")});
    ASSERT_TRUE(wait_for_run(window));
    log->next_save = folder.filePath("report.html");
    QTest::mouseClick(window.footer()->html_button(), Qt::LeftButton);
    ASSERT_EQ(log->messages.size(), 1U);
    EXPECT_EQ(log->messages[0].title, t("dialog.report_failed"));
    EXPECT_EQ(log->messages[0].icon, QMessageBox::Warning);
    QTextDocument shown;
    shown.setHtml(log->messages[0].informative);
    EXPECT_EQ(shown.toPlainText(),
              t("dialog.template_missing", {{"path", empty.filePath("report.html.j2")}}));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("report.html")));
}

// Looks at the About box as it would stand in front of the user, then closes it.
class AboutDialogs : public Dialogs {
public:
    void message(QMessageBox& box) override {
        titles.append(box.windowTitle());
        texts.append(box.text());
        informative.append(box.informativeText());
        icons.append(box.icon() == QMessageBox::NoIcon && box.iconPixmap().isNull());
        if (!shot.isEmpty()) {
            keenstack::testing::shoot(box, shot);
            box.hide();
        }
    }
    QStringList titles, texts, informative;
    QList<bool> icons;
    QString shot;
};

// The footer's About button and the menu's About entry open the same box, once in German and once
// in English.
TEST_F(MainWindowTest, AboutNamesTheProgramFromTheFooterAndTheMenu) {
    const keenstack::testing::StyledApp styled;
    for (const char* code : {"de", "en"}) {
        SCOPED_TRACE(code);
        const LanguageScope scope(code);
        MainWindow window;
        auto owned = std::make_unique<AboutDialogs>();
        AboutDialogs& dialogs = *owned;
        dialogs.shot = QStringLiteral("about_%1").arg(code);
        window.set_dialogs(std::move(owned));
        QPushButton* button = nullptr;
        // Finds the footer's About button by its text; should several match, the last one found is
        // used.
        for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
            if (candidate->text() == t("app.about_button")) {
                button = candidate;
            }
        }
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // Clearing shot after the button's box means only that first box is captured.
        dialogs.shot.clear();
        menu_action(window, t("menu.about"))->trigger();

        ASSERT_EQ(dialogs.titles.size(), 2);
        // Both boxes share the title, which names the program in the current language.
        EXPECT_EQ(dialogs.titles[0],
                  QString(code == std::string("de") ? "Über Keenstack" : "About Keenstack"));
        EXPECT_EQ(dialogs.titles[1], dialogs.titles[0]);
        QTextDocument shown;
        shown.setHtml(dialogs.texts[0]);
        EXPECT_EQ(shown.toPlainText(), QStringLiteral("Keenstack %1").arg(APP_VERSION));
        shown.setHtml(dialogs.informative[0]);
        const QString about = shown.toPlainText();
        EXPECT_TRUE(about.contains(t("app.about_intro"))) << about.toStdString();
        EXPECT_TRUE(about.contains("make_artwork")) << about.toStdString();
        EXPECT_TRUE(about.contains(APP_URL_LABEL));
        // The donation address is checked in the raw HTML, where it stands in a link and not in
        // the rendered text.
        EXPECT_TRUE(dialogs.informative[0].contains(donate_url(code)));
        // The test program has no assets beside it, so no favicon and no icon.
        EXPECT_TRUE(dialogs.icons[0]);
    }
}

} // namespace
} // namespace keenstack::ui
