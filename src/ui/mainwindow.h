// SPDX-License-Identifier: MIT
#pragma once

// The program's only main window: it holds the comparison and the run it shows, places the panes
// in one column between header and footer, and ties their signals to the comparison's rules, the
// run controller, the dialogs and the exports.

#include <QByteArray>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "analysis/core/profile.h"
#include "analysis/presentation.h"
#include "analysis/run.h"
#include "ui/chart.h"
#include "ui/comparison.h"
#include "ui/dialogs.h"
#include "ui/run_controller.h"

class QAction;
class QProgressBar;
class QSpacerItem;
class QVBoxLayout;

namespace keenstack::ui {

class CallToAction;
class Card;
class ChartPane;
class DropZone;
class FooterBar;
class HeaderBar;
class ImagePane;
class ResultTable;
class WarningBar;
class WinnerBox;

/// What a window in another language takes over from the one it replaces; every entry has the
/// value of a new window as its default.
struct CarriedState {
    Comparison comparison;
    ChartMode chart = ChartMode::Mtf;
    QByteArray geometry;
    /// The run shown: its images and measured values stay, its texts are told anew.
    RunView run;
    /// A run went on, or waited, which the new window asks for again.
    bool run_requested = false;
};

class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    /// `measure` measures every run of the window; tests hand in a stand-in.
    explicit MainWindow(MeasureFunction measure = run_analysis);
    ~MainWindow() override;

    /// Replaces the way the window shows modal boxes, dialogs and links (for tests).
    void set_dialogs(std::unique_ptr<Dialogs> dialogs) { dialogs_ = std::move(dialogs); }
    /// The folder of the report template; tests point it elsewhere.
    void set_template_folder(const QString& folder) { template_folder_ = folder; }

    /// Intake from outside the window, such as the command line.
    void load_paths(const QStringList& paths);
    void _choose_files();
    /// Adds the paths not in the comparison yet and starts a run when there is any.
    void _add_paths(const QStringList& paths);
    /// Starts a run of the comparison as it stands; while one goes on, the newest request waits.
    void _start_analysis();
    /// Makes the record at `index` the selected one in every view; other indices do nothing.
    void _select_image(int index);
    void _remove_image(int index);
    /// Takes every image out at once, without a run: the empty window.
    void _remove_all();
    /// The window's modal message box; `text` is rich text.
    void _info(const QString& title, const QString& text, bool warning = false);
    /// "README" → "README.md", or "README_EN.md" in English.
    static QString _doc_name(const QString& base);
    void _open_doc(const QString& filename, const QString& title = {});
    /// Replaces this window by one in the language `code`, which takes over the comparison;
    /// returns the new window, or null when `code` is the current language.
    MainWindow* _change_language(const QString& code);
    CarriedState _carried_state() const;
    /// Takes over the state of a window that this one replaces: its run is shown told in the
    /// current language, without reading a file; a run that went on there is asked for here.
    void restore(const CarriedState& state);

    const Comparison& comparison() const { return comparison_; }
    /// The run shown; empty before the first and after the last image has gone.
    const RunView& run() const { return run_; }
    bool running() const { return runs_.running(); }

    HeaderBar* header() const { return header_; }
    DropZone* dropzone() const { return dropzone_; }
    QProgressBar* progress() const { return progress_; }
    CallToAction* optics_hint() const { return optics_hint_; }
    WinnerBox* winner_box() const { return winner_box_; }
    /// The row of image and chart cards.
    QWidget* middle() const { return middle_; }
    ImagePane* image_pane() const { return image_pane_; }
    ChartPane* chart_pane() const { return chart_pane_; }
    Card* table_card() const { return table_card_; }
    ResultTable* table() const { return table_; }
    WarningBar* warning_bar() const { return warning_; }
    FooterBar* footer() const { return footer_; }
    QAction* target_action(Target target) const { return target_actions_.at(target); }
    QAction* chart_action(ChartMode mode) const { return chart_actions_.at(mode); }
    QAction* csv_action() const { return action_csv_; }
    QAction* html_action() const { return action_html_; }

protected:
    /// Arrow keys and Page Up/Down step through the images wherever the focus is, except in a text
    /// field; the image card takes Space and, while its image is zoomed, the arrows first.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _build();
    void _build_menu();
    void _build_dropzone();
    void _build_winner();
    void _build_middle();
    void _build_table();
    void _load_settings();
    void _save_settings() const;
    void _set_results_visible(bool visible);

    void _on_progress(int done, int total, const QString& name);
    void _on_failed(const QString& message, bool superseded);
    void _on_finished(const std::shared_ptr<RunOutcome>& outcome, const RunSettings& measured,
                      bool superseded);
    /// Fills every view from the run shown.
    void _refresh_all();

    void _on_profile_changed(Target target);
    void _on_align_toggled(bool align);
    void _on_rect_drawn(const Rect& rect);
    void _reset_rect();
    void _assign_dropped_as3(const QStringList& files);
    void _choose_as3(int index);
    void _on_optics_changed();
    /// The run shown for the optics of the fields, without measuring again.
    void _recompute_optics();

    QString _default_export_dir() const;
    void _export_csv();
    void _export_html();
    /// Writes the report of the run shown to `path`; throws ExportError.
    void _write_report(const QString& path);
    void _show_about();

    /// The empty state: no run, no image, views cleared, exports off, the large drop zone.
    void clear_views();
    /// The footer's export buttons and the menu's export entries.
    void enable_exports(bool enabled);
    /// Steps the selection by `step` images, wrapping around.
    void step_selection(int step);
    /// The stacking log's "Median quality"; absent after a warning box when it has none.
    std::optional<double> read_as3(const QString& file);
    struct ExportKind;
    void export_to(const ExportKind& kind, const std::function<void(const QString&)>& write);

    const MeasureFunction measure_;
    RunController runs_;
    Comparison comparison_;
    RunView run_;
    std::unique_ptr<Dialogs> dialogs_;
    QString template_folder_;
    std::optional<QPixmap> background_;
    std::optional<QPixmap> logo_;
    std::optional<QPixmap> wordmark_;
    bool closed_ = false;

    HeaderBar* header_ = nullptr;
    QVBoxLayout* content_layout_ = nullptr;
    DropZone* dropzone_ = nullptr;
    QProgressBar* progress_ = nullptr;
    CallToAction* optics_hint_ = nullptr;
    WinnerBox* winner_box_ = nullptr;
    QWidget* middle_ = nullptr;
    ImagePane* image_pane_ = nullptr;
    ChartPane* chart_pane_ = nullptr;
    Card* table_card_ = nullptr;
    ResultTable* table_ = nullptr;
    WarningBar* warning_ = nullptr;
    QSpacerItem* tail_ = nullptr;
    FooterBar* footer_ = nullptr;
    std::map<Target, QAction*> target_actions_;
    std::map<ChartMode, QAction*> chart_actions_;
    QAction* action_csv_ = nullptr;
    QAction* action_html_ = nullptr;
};

/// Builds the main window on the heap, shows it and hands it `files` 120 ms later, once it is on
/// screen. The window deletes itself when closed.
MainWindow* start_main_window(const QStringList& files);

} // namespace keenstack::ui
