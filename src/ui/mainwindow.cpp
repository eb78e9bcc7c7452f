// SPDX-License-Identifier: MIT
#include "ui/mainwindow.h"

#include "analysis/as3.h"
#include "base/identity.h"
#include "base/palette.h"
#include "base/paths.h"
#include "export/csv.h"
#include "export/report.h"
#include "export/save.h"
#include "i18n/i18n.h"
#include "ui/background.h"
#include "ui/chart_pane.h"
#include "ui/document.h"
#include "ui/footer_bar.h"
#include "ui/header_bar.h"
#include "ui/image_pane.h"
#include "ui/stored_settings.h"
#include "ui/table.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace keenstack::ui {

namespace {

// How long after a change of the optics the records follow it, so that typing stays fluent.
constexpr int OPTICS_DELAY_MS = 400;

} // namespace

// measure_ is declared before runs_, so it is filled first and runs_ receives the member; the
// parameter has already been moved from by then.
MainWindow::MainWindow(MeasureFunction measure)
    : measure_(std::move(measure)), runs_(measure_, this), dialogs_(std::make_unique<Dialogs>()),
      template_folder_(template_dir()) {
    setWindowTitle(APP_NAME);
    setMinimumSize(1260, 780);
    resize(1460, 940);
    // Without this the window never receives dragEnterEvent and dropEvent, and files cannot be
    // dropped anywhere on it.
    setAcceptDrops(true);
    background_ = load_background();
    logo_ = load_pixmap("logo");
    wordmark_ = load_pixmap("logo_wordmark");
    // The wordmark falls back to the plain logo; both are optional and may still be empty when
    // neither image loads.
    if (!wordmark_) {
        wordmark_ = logo_;
    }
    // The widgets must exist before the connections below and before _load_settings, which writes
    // into the header.
    _build();
    connect(&runs_, &RunController::progress, this, &MainWindow::_on_progress);
    connect(&runs_, &RunController::finished, this, &MainWindow::_on_finished);
    connect(&runs_, &RunController::failed, this, &MainWindow::_on_failed);
    // Settings come last, so the stored target and optics land in the built header and in the
    // comparison.
    _load_settings();
    // Application-wide, so that the keys arrive also while a child such as the scroll area has the focus.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    // The filter sits on the application, which would otherwise keep calling eventFilter on this
    // window after it is gone.
    qApp->removeEventFilter(this);
}

// ---------------------------------------------------------------------------------------- building

void MainWindow::_build() {
    auto* central = new BackgroundWidget(background_, this);
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header starts with the comparison's default target; _load_settings replaces it with the
    // stored one later.
    header_ = new HeaderBar(wordmark_, comparison_.target, central);
    column->addWidget(header_);
    connect(header_, &HeaderBar::optics_changed, this, &MainWindow::_on_optics_changed);

    auto* scroll = new QScrollArea(central);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area, its content and its viewport are all kept transparent, so that the
    // background widget shows through behind the cards.
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    auto* content = new QWidget(scroll);
    content->setObjectName("Content");
    content->setStyleSheet("QWidget#Content { background: transparent; }");
    content_layout_ = new QVBoxLayout(content);
    content_layout_->setContentsMargins(30, 20, 30, 24);
    content_layout_->setSpacing(18);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Stretch 1 gives the scroll area all the height that header and footer leave over.
    column->addWidget(scroll, 1);

    footer_ = new FooterBar(central);
    connect(footer_, &FooterBar::link_activated, this, [this](const QUrl& url) { dialogs_->open_url(url); });
    connect(footer_, &FooterBar::about_requested, this, &MainWindow::_show_about);
    connect(footer_, &FooterBar::csv_requested, this, &MainWindow::_export_csv);
    connect(footer_, &FooterBar::html_requested, this, &MainWindow::_export_html);
    column->addWidget(footer_);

    // The order of these calls is the top-to-bottom order of the content: drop zone, progress bar,
    // optics hint, winner box, image and chart row, table card, warning bar, tail spacer.
    _build_dropzone();
    _build_winner();
    _build_middle();
    _build_table();
    warning_ = new WarningBar(content);
    warning_->hide();
    content_layout_->addWidget(warning_);
    // The tail spacer expands while results are shown, pushing the cards to the top;
    // _set_results_visible makes it fixed otherwise.
    tail_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    content_layout_->addItem(tail_);
    // This call needs every result widget already built; the window starts empty, with only the
    // drop zone.
    _set_results_visible(false);
    // The menu is built last because it takes actions from the image pane and connects to the
    // header and the chart pane.
    _build_menu();
}

void MainWindow::_build_dropzone() {
    dropzone_ = new DropZone(logo_.value_or(QPixmap()));
    connect(dropzone_, &DropZone::files_chosen, this, &MainWindow::_choose_files);
    // Choosing files and adding more files both open the same file dialog.
    connect(dropzone_, &DropZone::add_more, this, &MainWindow::_choose_files);
    content_layout_->addWidget(dropzone_);

    progress_ = new QProgressBar;
    progress_->setFixedHeight(3);
    progress_->setTextVisible(false);
    // The bar is 3 px high and has no text; its range is set per run in _start_analysis and
    // _on_progress.
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; }"
                                            "QProgressBar::chunk { background: %1; border-radius: 2px; }")
                                 .arg(C.BLUE));
    progress_->hide();
    content_layout_->addWidget(progress_);
}

void MainWindow::_build_winner() {
    optics_hint_ = new CallToAction;
    optics_hint_->set_text(t("optics.hint"));
    // Hidden here; _set_results_visible and _recompute_optics show it only while the optics in the
    // comparison are incomplete.
    optics_hint_->hide();
    content_layout_->addWidget(optics_hint_);
    winner_box_ = new WinnerBox;
    winner_box_->hide();
    content_layout_->addWidget(winner_box_);
}

void MainWindow::_build_middle() {
    middle_ = new QWidget;
    auto* row = new QHBoxLayout(middle_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    image_pane_ = new ImagePane(middle_);
    connect(image_pane_, &ImagePane::image_clicked, this, &MainWindow::_select_image);
    connect(image_pane_, &ImagePane::window_drawn, this, &MainWindow::_on_rect_drawn);
    connect(image_pane_, &ImagePane::align_toggled, this, &MainWindow::_on_align_toggled);
    connect(image_pane_, &ImagePane::reset_requested, this, &MainWindow::_reset_rect);
    chart_pane_ = new ChartPane(middle_);
    connect(chart_pane_, &ChartPane::image_clicked, this, &MainWindow::_select_image);
    // The stretch factors split the row 134 to 100, so the image card gets about 57 % of the width
    // and the chart card about 43 %.
    row->addWidget(image_pane_, 134);
    row->addWidget(chart_pane_, 100);
    content_layout_->addWidget(middle_);
}

void MainWindow::_build_table() {
    table_card_ = new Card(t("table.card"), t("table.card_sub"));
    // The table is a child of the card and sits in its body, so hiding the card also hides the
    // table.
    table_ = new ResultTable(table_card_);
    connect(table_, &ResultTable::row_selected, this, &MainWindow::_select_image);
    connect(table_, &ResultTable::row_removed, this, &MainWindow::_remove_image);
    connect(table_, &ResultTable::as3_requested, this, &MainWindow::_choose_as3);
    table_card_->body()->addWidget(table_);
    content_layout_->addWidget(table_card_);
}

void MainWindow::_build_menu() {
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(true);

    QMenu* file = bar->addMenu(t("menu.file"));
    QAction* open = file->addAction(t("menu.open"), this, &MainWindow::_choose_files);
    open->setShortcut(QKeySequence::Open);
    file->addSeparator();
    action_csv_ = file->addAction(t("menu.save_csv"), this, &MainWindow::_export_csv);
    action_csv_->setShortcut(QKeySequence::Save);
    action_html_ = file->addAction(t("menu.save_html"), this, &MainWindow::_export_html);
    file->addSeparator();
    file->addAction(t("menu.remove_all"), this, &MainWindow::_remove_all);
    QAction* quit = file->addAction(t("menu.quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu* view = bar->addMenu(t("menu.view"));
    QMenu* object = view->addMenu(t("menu.object"));
    // An action group is exclusive by default, so only one target can carry a check mark at a
    // time.
    auto* target_group = new QActionGroup(this);
    for (const Target target : TARGETS) {
        QAction* action = object->addAction(t("header.profile." + target_key(target)));
        action->setCheckable(true);
        action->setChecked(target == comparison_.target);
        target_group->addAction(action);
        // The menu goes through the header rather than through the comparison directly, so the
        // header stays the one place where the target is set.
        connect(action, &QAction::triggered, this, [this, target] { header_->set_target(target, true); });
        // target_action() reads this map with at(), which throws for a target that was not in
        // TARGETS.
        target_actions_[target] = action;
    }
    QMenu* chart_menu = view->addMenu(t("menu.chart"));
    auto* chart_group = new QActionGroup(this);
    for (const auto& [mode, label] :
         {std::pair{ChartMode::Mtf, t("chart.mode_mtf")}, std::pair{ChartMode::Psd, t("chart.mode_psd")}}) {
        QAction* action = chart_menu->addAction(label);
        action->setCheckable(true);
        // The chart pane starts in MTF mode, so that entry starts out checked.
        action->setChecked(mode == ChartMode::Mtf);
        chart_group->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { chart_pane_->set_mode(mode); });
        chart_actions_[mode] = action;
    }
    view->addSeparator();
    view->addAction(t("menu.reset_area"), this, &MainWindow::_reset_rect);
    view->addSeparator();
    // The zoom and compare actions belong to the image pane; the menu only lists them.
    view->addActions(image_pane_->zoom_actions());
    view->addSeparator();
    view->addActions(image_pane_->compare_actions());

    QMenu* languages = bar->addMenu(t("menu.language"));
    auto* language_group = new QActionGroup(this);
    for (const LanguageEntry& entry : LANGUAGES) {
        QAction* action = languages->addAction(entry.name);
        action->setCheckable(true);
        action->setChecked(language() == entry.code);
        language_group->addAction(action);
        // The code is copied into a local so that the lambda holds its own value and not a
        // reference to the loop entry.
        const QString code = entry.code;
        connect(action, &QAction::triggered, this, [this, code] { _change_language(code); });
    }

    QMenu* help = bar->addMenu(t("menu.help"));
    help->addAction(t("menu.readme"), this,
                    [this] { _open_doc(_doc_name("README"), t("doc.title_readme")); });
    help->addAction(t("menu.licence"), this, [this] { _open_doc("LICENSE", t("doc.title_licence")); });
    help->addSeparator();
    help->addAction(t("menu.website"), this, [this] { dialogs_->open_url(QUrl(site_url(language()))); });
    QAction* donate =
        help->addAction(t("menu.donate"), this, [this] { dialogs_->open_url(QUrl(donate_url(language()))); });
    donate->setStatusTip(t("donate.tip"));
    QAction* about = help->addAction(t("menu.about"), this, &MainWindow::_show_about);
    about->setMenuRole(QAction::AboutRole);

    // The check marks follow the switches, also when these are set without notification.
    connect(header_, &HeaderBar::target_shown, this,
            [this](Target target) { target_actions_[target]->setChecked(true); });
    connect(chart_pane_, &ChartPane::mode_shown, this,
            [this](ChartMode mode) { chart_actions_[mode]->setChecked(true); });
    // target_changed is what finally reaches the comparison and may start a run.
    connect(header_, &HeaderBar::target_changed, this, &MainWindow::_on_profile_changed);
}

void MainWindow::_load_settings() {
    const StoredSettings stored = read_settings();
    header_->set_optics(stored.optics);
    if (stored.target) {
        // The comparison takes the stored target before the header shows it, so both agree;
        // without a stored target the comparison keeps its default.
        comparison_.target = *stored.target;
        header_->set_target(*stored.target);
    }
}

void MainWindow::_save_settings() const {
    // The optics are read from the header fields, so values typed but not yet applied to the
    // records are stored too.
    write_window_settings(header_->optics(), comparison_.target);
}

// ---------------------------------------------------------------------------------- small operations

void MainWindow::_info(const QString& title, const QString& text, bool warning) {
    QMessageBox box(this);
    // The box is built here and shown through dialogs_, so that a replaced Dialogs can intercept
    // every message.
    fill_info_box(box, title, text, warning);
    dialogs_->message(box);
}

QString MainWindow::_doc_name(const QString& base) {
    return base + (language() == "en" ? "_EN.md" : ".md");
}

void MainWindow::_open_doc(const QString& filename, const QString& title) {
    const DocumentRead document = read_document_checked(filename);
    // A refusal is reported before anything else; an empty text with no refusal counts as a
    // missing file.
    if (!document.refusal.isEmpty()) {
        _info(t("menu.doc_refused_title"), document.refusal, true);
        return;
    }
    if (document.text.isEmpty()) {
        _info(t("menu.doc_missing_title"), t("menu.doc_missing", {{"file", escape_markup(filename)}}));
        return;
    }
    DocumentWindow window(title.isEmpty() ? filename : title, document.text,
                          filename.toLower().endsWith(".md"), this);
    dialogs_->document(window);
}

void MainWindow::_remove_all() {
    // With no paths and no images there is nothing to take out, so no run is cancelled and no view
    // is cleared.
    if (comparison_.paths.isEmpty() && run_.images.empty()) {
        return;
    }
    remove_all(comparison_);
    clear_views();
}

void MainWindow::_set_results_visible(bool visible) {
    // The hint needs both conditions: results are shown and the optics are incomplete.
    optics_hint_->setVisible(visible && !optics_complete(comparison_));
    winner_box_->setVisible(visible);
    middle_->setVisible(visible);
    table_card_->setVisible(visible);
    if (!visible) {
        warning_->hide();
    }
    tail_->changeSize(0, 0, QSizePolicy::Minimum, visible ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // changeSize does not update the layout by itself, so the layout is invalidated to apply the
    // spacer's new policy.
    content_layout_->invalidate();
}

// ------------------------------------------------------------------------------------------ intake

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted; for any other drag the drop is refused and the zone
    // does not light up.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        dropzone_->set_hover(true);
    }
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
    dropzone_->set_hover(false);
}

void MainWindow::dropEvent(QDropEvent* event) {
    dropzone_->set_hover(false);
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        paths.append(path_from_url(url));
    }
    const Dropped dropped = sort_dropped(paths);
    // The drop is accepted even when nothing in it is usable; the box in the else branch then says
    // why.
    event->acceptProposedAction();
    // Images take precedence: when TIFFs and logs are dropped together, the logs are ignored.
    if (!dropped.tiffs.isEmpty()) {
        _add_paths(dropped.tiffs);
    } else if (!dropped.logs.isEmpty()) {
        // Only the first log is used, and it is assigned to the selected image.
        _assign_dropped_as3(dropped.logs);
    } else {
        _info(t("dialog.no_tiff_title"), t("dialog.no_tiff"));
    }
}

void MainWindow::_choose_files() {
    const QStringList chosen =
        dialogs_->open_file_names(this, t("dialog.choose_files"), t("dialog.tiff_filter"));
    // A cancelled dialog returns an empty list, and nothing happens.
    if (!chosen.isEmpty()) {
        _add_paths(chosen);
    }
}

void MainWindow::load_paths(const QStringList& paths) {
    _add_paths(paths);
}

void MainWindow::_add_paths(const QStringList& paths) {
    // add_paths reports whether anything was added; dropping only files that are already in the
    // comparison starts no run.
    if (add_paths(comparison_, paths)) {
        _start_analysis();
    }
}

// -------------------------------------------------------------------------------------------- runs

void MainWindow::_start_analysis() {
    // Once the window has closed, or when there is nothing to measure, no run is requested.
    if (closed_ || comparison_.paths.isEmpty()) {
        return;
    }
    // The bar is reset only for a fresh run; a request made during a run leaves the bar as it
    // stands.
    if (!runs_.running()) {
        // With 5 paths, for example, the range is 0 to 5 and the bar starts empty.
        progress_->setRange(0, static_cast<int>(comparison_.paths.size()));
        progress_->setValue(0);
        progress_->show();
    }
    runs_.request(run_settings(comparison_));
}

void MainWindow::_on_progress(int done, int total, const QString& /*name*/) {
    // A total of 0 would give a range of 0 to 0, which QProgressBar draws as a busy indicator;
    // clamping to 1 keeps it a plain bar.
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(done);
}

void MainWindow::_on_failed(const QString& message, bool superseded) {
    progress_->hide();
    // The failure concerns a state the user has left since; the follow-up run reports on the new one.
    if (superseded) {
        _start_analysis();
        return;
    }
    // The message names files and carries error texts: show them as they are.
    _info(t("dialog.failed_title"), Qt::convertFromPlainText(message), true);
}

void MainWindow::_on_finished(const std::shared_ptr<RunOutcome>& outcome, const RunSettings& measured,
                              bool superseded) {
    progress_->hide();
    // The outcome's contents are moved out, so the shared object is left emptied after this line.
    RunView run = present(std::move(*outcome), measured);
    // The comparison learns what was measured before run_ is replaced by the new run.
    take_run(comparison_, measured, run, superseded);
    run_ = std::move(run);
    _refresh_all();
    warning_->set_messages(run_.warnings);
    // Optics typed while the run went on were not in its snapshot.
    if (usable_optics(comparison_.optics) != measured.optics) {
        _recompute_optics();
    }
    // The waiting request is made anew from the state now, with the window this run has found.
    if (superseded) {
        _start_analysis();
    }
}

// ------------------------------------------------------------------------------------------- views

void MainWindow::clear_views() {
    // Any run is cancelled first, then every view is emptied; a count of 0 returns the drop zone
    // to its large, empty form.
    runs_.cancel();
    progress_->hide();
    run_ = {};
    table_->clear();
    chart_pane_->clear();
    image_pane_->clear();
    winner_box_->hide();
    warning_->set_messages({});
    dropzone_->set_loaded(0, {});
    enable_exports(false);
    _set_results_visible(false);
}

void MainWindow::enable_exports(bool enabled) {
    footer_->set_exports_enabled(enabled);
    action_csv_->setEnabled(enabled);
    action_html_->setEnabled(enabled);
}

void MainWindow::_refresh_all() {
    const std::vector<Metrics>& records = run_.metrics;
    // With no records the results are hidden; the export entries are not touched here.
    if (records.empty()) {
        _set_results_visible(false);
        dropzone_->set_loaded(0, {});
        return;
    }
    _set_results_visible(true);
    enable_exports(true);

    // While a follow-up run is to search the window anew, the window shown is the one measured.
    const int window_size =
        comparison_.shared_rect ? comparison_.shared_rect->size : records.front().window_size;
    // The width and height shown come from the first image; without images the detail text is
    // empty.
    const QString detail =
        run_.images.empty()
            ? QString()
            : t("drop.detail",
                {{"width", run_.images.front().width()},
                 {"height", run_.images.front().height()},
                 {"profile", t("header.profile." + target_key(comparison_.target))},
                 {"size", window_size},
                 {"mode", t(comparison_.rect_is_auto ? "drop.mode_auto" : "drop.mode_manual")}});
    dropzone_->set_loaded(static_cast<int>(records.size()), detail);
    winner_box_->show_run(run_);
    table_->show_run(run_);
    chart_pane_->show_run(run_);
    image_pane_->show_run(run_);
    // The stored selection is clamped to the new record count, so selecting index 7 with 5 records
    // gives index 4; the early return above guarantees at least one record.
    _select_image(std::clamp(comparison_.selected, 0, static_cast<int>(records.size()) - 1));
}

void MainWindow::_select_image(int index) {
    // Indices outside the records, including −1, are ignored, which lets every caller pass through
    // unchecked indices.
    if (index < 0 || index >= static_cast<int>(run_.metrics.size())) {
        return;
    }
    comparison_.selected = index;
    table_->set_selected(index);
    chart_pane_->select(index);
    image_pane_->select(run_, index,
                        window_mode(comparison_, run_.metrics[static_cast<std::size_t>(index)].path));
}

void MainWindow::step_selection(int step) {
    const int count = static_cast<int>(run_.metrics.size());
    // In C++ the % of a negative number stays negative, hence the +count: with count 5, selected 0
    // and step −1, this gives (−1 + 5) % 5 = 4. The only caller runs it with at least one record,
    // so count is never 0.
    _select_image(((comparison_.selected + step) % count + count) % count);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    // Only key presses and releases are looked at, and only while there are records to step
    // through.
    if ((press || event->type() == QEvent::KeyRelease) && !run_.metrics.empty()) {
        // The widget must belong to this window, take no text and not be the menu bar; an arrow
        // key pressed on the keypad still counts, but any other modifier lets the key pass.
        const auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The menu bar steps through its menus with the same keys.
        if (widget != nullptr && widget->window() == this && !takes_text(widget) &&
            qobject_cast<const QMenuBar*>(widget) == nullptr &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The image card first: Space and, while zoomed, the arrows are its own.
            if (image_pane_->handle_key(*key)) {
                return true;
            }
            // Releases are mapped to Key_unknown, so only presses step the selection; releases of
            // the arrow keys go on to the base class.
            switch (press ? key->key() : Qt::Key_unknown) {
            case Qt::Key_Right:
            case Qt::Key_Down:
            case Qt::Key_PageDown:
                step_selection(1);
                return true;
            case Qt::Key_Left:
            case Qt::Key_Up:
            case Qt::Key_PageUp:
                step_selection(-1);
                return true;
            default:
                break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------------ what is measured, and how

void MainWindow::_on_profile_changed(Target target) {
    // A run starts only when change_target reports a change.
    if (change_target(comparison_, target)) {
        _start_analysis();
    }
}

void MainWindow::_on_align_toggled(bool align) {
    comparison_.align = align;
    _start_analysis();
}

void MainWindow::_on_rect_drawn(const Rect& rect) {
    // The drawn window applies to the selected image alone only while the pane is in its
    // single-image mode and there are records; otherwise it applies to every image.
    const bool own = image_pane_->only_this() && !run_.metrics.empty();
    draw_window(comparison_, rect,
                own ? std::optional(run_.metrics[static_cast<std::size_t>(comparison_.selected)].path)
                    : std::nullopt);
    _start_analysis();
}

void MainWindow::_reset_rect() {
    reset_windows(comparison_);
    _start_analysis();
}

std::optional<double> MainWindow::read_as3(const QString& file) {
    const std::optional<double> value = read_median_quality_from(file);
    // The warning is shown here, so callers only need to test for an absent value.
    if (!value) {
        _info(t("dialog.as3_novalue_title"),
              t("dialog.as3_novalue", {{"file", escape_markup(QFileInfo(file).fileName())}}), true);
    }
    return value;
}

void MainWindow::_assign_dropped_as3(const QStringList& files) {
    // A log has nothing to attach to until at least one image has been measured.
    if (run_.metrics.empty()) {
        _info(t("dialog.load_image_first_title"), t("dialog.load_image_first"));
        return;
    }
    const QString file = files.front();
    const std::optional<double> value = read_as3(file);
    if (!value) {
        return;
    }
    // Taken before the run starts: the box below stays open while it goes on.
    const Metrics& record = run_.metrics[static_cast<std::size_t>(comparison_.selected)];
    const QString name = record.name;
    // The override is keyed by path, so it stays with the image even when removals shift its
    // index.
    comparison_.as3_overrides[record.path] = file;
    _start_analysis();
    // The confirmation is shown after the run has been requested, so the run is not held up by the
    // open box.
    _info(t("dialog.as3_assigned_title"),
          t("dialog.as3_assigned", {{"file", escape_markup(QFileInfo(file).fileName())},
                                    {"name", escape_markup(name)},
                                    {"value", QString::number(*value, 'g', 6)}}));
}

void MainWindow::_choose_as3(int index) {
    if (index < 0 || index >= static_cast<int>(run_.metrics.size())) {
        return;
    }
    const Metrics& record = run_.metrics[static_cast<std::size_t>(index)];
    const QString path = record.path;
    // Example: "a/b.tif" opens the dialog in "a"; a bare file name with no slash opens it in the
    // home folder.
    const QString folder = path.contains('/') ? QFileInfo(path).path() : QDir::homePath();
    const QString file = dialogs_->open_file_name(this, t("dialog.as3_choose", {{"name", record.name}}),
                                                  folder, t("dialog.as3_filter"));
    // A cancelled dialog, or a log without a value, leaves the overrides unchanged.
    if (file.isEmpty() || !read_as3(file)) {
        return;
    }
    comparison_.as3_overrides[path] = file;
    _start_analysis();
}

void MainWindow::_remove_image(int index) {
    if (index < 0 || index >= static_cast<int>(run_.metrics.size())) {
        return;
    }
    remove_image(comparison_, run_.metrics[static_cast<std::size_t>(index)].path);
    // When the last image goes, the window returns to its empty state instead of starting a run.
    if (comparison_.paths.isEmpty()) {
        clear_views();
        return;
    }
    _start_analysis();
}

// ------------------------------------------------------------------------------------------ optics

void MainWindow::_on_optics_changed() {
    // The comparison takes the fields at once; the records are recomputed later.
    comparison_.optics = header_->optics();
    // Every change schedules its own recomputation, which reads the fields as they stand then.
    if (!run_.metrics.empty()) {
        // Without records nothing is scheduled; the next finished run compares the optics by
        // itself.
        QTimer::singleShot(OPTICS_DELAY_MS, this, &MainWindow::_recompute_optics);
    }
}

void MainWindow::_recompute_optics() {
    // The records can vanish before the timer fires, for example after the last image has been
    // removed.
    if (run_.metrics.empty()) {
        return;
    }
    // Only the table, the hint, the warnings and the winner box are refreshed here; the chart and
    // image panes are left as they are.
    run_ = with_optics(std::move(run_), usable_optics(comparison_.optics));
    table_->fill(run_);
    table_->set_selected(comparison_.selected);
    optics_hint_->setVisible(!optics_complete(comparison_));
    warning_->set_messages(run_.warnings);
    winner_box_->show_run(run_);
}

// ----------------------------------------------------------------------------------------- exports

struct MainWindow::ExportKind {
    // caption, filter, failed_title and saved_text are keys passed to t(); file_name is used
    // unchanged and joined to the export folder.
    const char* caption;
    const char* file_name; ///< the same in both languages
    const char* filter;
    const char* failed_title;
    const char* saved_text;
};

QString MainWindow::_default_export_dir() const {
    return default_export_dir(comparison_.paths);
}

void MainWindow::export_to(const ExportKind& kind, const std::function<void(const QString&)>& write) {
    // With no records there is nothing to export, and no dialog opens.
    if (run_.metrics.empty()) {
        return;
    }
    const QString path = dialogs_->save_file_name(
        this, t(kind.caption), QDir(_default_export_dir()).filePath(kind.file_name), t(kind.filter));
    if (path.isEmpty()) {
        return;
    }
    // Only an ExportError is caught and reported; after such an error the success box is not
    // shown, and other exceptions pass on to the caller.
    try {
        write(path);
    } catch (const ExportError& error) {
        _info(t(kind.failed_title), Qt::convertFromPlainText(error.message()), true);
        return;
    }
    _info(t("dialog.saved_title"), t(kind.saved_text, {{"path", escape_markup(path)}}));
}

void MainWindow::_export_csv() {
    // The descriptor is built once, on the first export of this kind.
    static const ExportKind csv{"dialog.save_csv", "Keenstack_Auswertung.csv", "dialog.csv_filter",
                                "dialog.save_failed", "dialog.csv_saved"};
    export_to(csv, [this](const QString& path) { write_csv(path, run_, comparison_.paths); });
}

void MainWindow::_export_html() {
    static const ExportKind html{"dialog.save_html", "Keenstack_Report.html", "dialog.html_filter",
                                 "dialog.report_failed", "dialog.html_saved"};
    export_to(html, [this](const QString& path) { _write_report(path); });
}

void MainWindow::_write_report(const QString& path) {
    // The template folder can be replaced through set_template_folder.
    write_html(path, report_context(run_, comparison_.rect_is_auto), comparison_.paths, template_folder_);
}

// ------------------------------------------------------------------------ language, About, closing

MainWindow* MainWindow::_change_language(const QString& code) {
    if (code == language()) {
        // Choosing the current language does nothing, and this window stays open.
        return nullptr;
    }
    // The state is taken before runs_.cancel() below, because running() would read false after it
    // and the new window would not ask for the run again.
    const CarriedState state = _carried_state();
    // The language is set before the new window is built, because each widget takes its texts when
    // it is constructed.
    set_language(code);
    write_language(code);
    runs_.cancel();
    progress_->hide();
    // Every text is taken when a widget is built, so the new language needs a new window.
    auto* next = new MainWindow(measure_);
    next->setAttribute(Qt::WA_DeleteOnClose);
    // The new window takes over this window's Dialogs, so a replaced one travels along; this
    // window keeps a fresh default one until it closes.
    next->set_dialogs(std::exchange(dialogs_, std::make_unique<Dialogs>()));
    next->restore(state);
    next->show();
    // Shown first, so that the application keeps a window when this one closes.
    close();
    return next;
}

CarriedState MainWindow::_carried_state() const {
    // The geometry carries the window's size and position over to the new window.
    return {comparison_, chart_pane_->mode(), saveGeometry(), run_, runs_.running()};
}

void MainWindow::restore(const CarriedState& state) {
    // An empty geometry, the default, keeps the size set by the constructor.
    if (!state.geometry.isEmpty()) {
        restoreGeometry(state.geometry);
    }
    comparison_ = state.comparison;
    header_->set_target(comparison_.target);
    header_->set_optics(comparison_.optics);
    // The optics are read back from the header, so the comparison holds exactly what the fields
    // show.
    comparison_.optics = header_->optics();
    image_pane_->set_align(comparison_.align);
    chart_pane_->set_mode(state.chart);
    // The measured values do not depend on the language, only their texts do: the files need not
    // be there any more, and nothing is measured twice.
    if (!state.run.metrics.empty()) {
        run_ = retold(state.run);
        _refresh_all();
        warning_->set_messages(run_.warnings);
        // Optics typed just before the switch had not reached the records yet.
        if (usable_optics(comparison_.optics) != run_.optics) {
            _recompute_optics();
        }
    }
    // A run that was going on or waiting is asked for again; a window that had no records also
    // tries one, which does nothing when there are no paths.
    if (state.run_requested || state.run.metrics.empty()) {
        _start_analysis();
    }
}

void MainWindow::_show_about() {
    QMessageBox box(this);
    // Links go through the window, so that they open in the browser by one road.
    fill_about_box(box, [this](const QUrl& url) { dialogs_->open_url(url); });
    dialogs_->message(box);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    _save_settings();
    // The run is cancelled and closed_ is set, so a handler that arrives later does not request a
    // new run.
    runs_.cancel();
    progress_->hide();
    closed_ = true;
    QMainWindow::closeEvent(event);
}

MainWindow* start_main_window(const QStringList& files) {
    // The window uses the default measurement function.
    auto* window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // The window should be on screen before the first run starts.
    if (!files.isEmpty()) {
        // The timer's context is the window, so the call is dropped if the window is gone before
        // it fires; the file list is copied into the lambda.
        QTimer::singleShot(120, window, [window, files] { window->load_paths(files); });
    }
    return window;
}

} // namespace keenstack::ui
