// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/core/image.h"
#include "analysis/core/measures.h"
#include "analysis/core/metrics.h"
#include "analysis/presentation.h"
#include "analysis/profiles.h"
#include "analysis/run.h"
#include "ui/chart.h"

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QSpacerItem;
class QThread;
class QUrl;
class QVBoxLayout;

namespace keenstack::ui {

class Card;
class CallToAction;
class DocumentWindow;
class DropZone;
class ImageView;
class LoupePanel;
class NumberField;
class PsdChart;
class ResultTable;
struct DetailEntry;
class Segmented;
class WarningBar;
class WinnerBox;

/// Everything through which the window waits for the user or hands over to another program: modal
/// boxes, file dialogs, documents and the browser. Tests replace it to answer in place of a person.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    /// Shows a prepared message box and returns when it is closed.
    virtual void message(QMessageBox& box);
    /// The files the user chose; empty when cancelled.
    virtual QStringList open_file_names(QWidget* parent, const QString& caption, const QString& filter);
    /// The file the user chose to write, starting at `proposed`; empty when cancelled.
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                                   const QString& filter);
    /// The one file the user chose, starting in `folder`; empty when cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    /// Shows a prepared document window and returns when it is closed.
    virtual void document(DocumentWindow& window);
    virtual void open_url(const QUrl& url);
};

/// One run on a thread of its own: measures the snapshot it was given and hands the outcome over.
/// The cancellation flag is shared with whoever started the run, so that it outlives either side.
class AnalysisWorker : public QObject {
    Q_OBJECT

public:
    AnalysisWorker(RunSettings settings, std::shared_ptr<std::atomic<bool>> cancel);

    /// Runs in the worker's thread and ends that thread's event loop when done.
    void run();

signals:
    void progress(int done, int total, const QString& name);
    /// The images and records pass to the receiver as they are, without a copy of any plane.
    void finished(std::shared_ptr<keenstack::RunOutcome> outcome);
    void failed(const QString& message);

private:
    const RunSettings settings_;
    const std::shared_ptr<std::atomic<bool>> cancel_;
};

/// What a window in another language takes over from the one it replaces; every entry has the
/// value of a new window as its default.
struct CarriedState {
    QStringList paths;
    Target target = DEFAULT_TARGET;
    std::optional<double> pixel;
    std::optional<double> focal;
    std::optional<double> aperture;
    bool align = true;
    ChartMode chart = ChartMode::Mtf;
    int selected = 0;
    std::optional<Rect> shared_rect;
    bool rect_is_auto = true;
    std::map<QString, Rect> per_image_rects;
    std::map<QString, QString> as3_overrides;
    QByteArray geometry;
};

/// Blocks until every run thread that is still going has ended; for the end of the program.
void wait_for_runs();

/// The program's only main window: it owns the comparison and places the views.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    /// Replaces the way the window shows modal boxes, dialogs and links (for tests).
    void set_dialogs(std::unique_ptr<Dialogs> dialogs);

    // The comparison.
    QStringList paths;
    std::vector<LoadedImage> images;
    std::vector<Metrics> metrics;
    std::optional<Rect> shared_rect;
    std::map<QString, Rect> per_image_rects;
    bool rect_is_auto = true;
    int selected = 0;
    QString winner_reason;
    QStringList warnings;
    Target target = DEFAULT_TARGET;
    std::map<QString, QString> as3_overrides;
    QMap<QString, QAction*> _profile_actions;
    QMap<QString, QAction*> _chart_actions;

    // Widgets other parts of the program use.
    Segmented* profile_switch = nullptr;
    NumberField* pixel_field = nullptr;
    NumberField* focal_field = nullptr;
    NumberField* aperture_field = nullptr;
    QLabel* sampling_value = nullptr;
    QLabel* sampling_tag = nullptr;
    DropZone* dropzone = nullptr;
    QProgressBar* progress = nullptr;
    CallToAction* optics_hint = nullptr;
    WinnerBox* winner_box = nullptr;
    QWidget* middle = nullptr;
    Card* image_card = nullptr;
    QWidget* thumb_strip = nullptr;
    QHBoxLayout* thumb_row = nullptr;
    /// The strip's thumbnails, one per record while there is more than one.
    QList<QLabel*> thumbs;
    ImageView* image_view = nullptr;
    LoupePanel* loupe = nullptr;
    QCheckBox* align_check = nullptr;
    QCheckBox* only_this = nullptr;
    QPushButton* reset_button = nullptr;
    Card* chart_card = nullptr;
    Segmented* chart_switch = nullptr;
    PsdChart* chart = nullptr;
    QWidget* legend = nullptr;
    QHBoxLayout* legend_row = nullptr;
    /// The legend's entries, one per record.
    QList<QWidget*> legend_entries;
    QLabel* chart_note = nullptr;
    Card* table_card = nullptr;
    ResultTable* table = nullptr;
    WarningBar* warning = nullptr;
    QLabel* brand = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* html_button = nullptr;
    QAction* action_csv = nullptr;
    QAction* action_html = nullptr;
    QAction* action_clear = nullptr;
    QVBoxLayout* content_layout = nullptr;
    /// The folder of the report template; tests point it elsewhere.
    QString template_folder;

    /// The window's modal message box; `text` is rich text.
    void _info(const QString& title, const QString& text, bool warning = false);
    /// "README" → "README.md", or "README_EN.md" in English.
    static QString _doc_name(const QString& base);
    void _open_doc(const QString& filename, const QString& title = {});
    void _remove_all();
    void _set_results_visible(bool visible);

    /// Intake from outside the window, such as the command line.
    void load_paths(const QStringList& new_paths);
    void _choose_files();
    void _add_paths(const QStringList& new_paths);
    void _start_analysis();
    void _stop_thread();
    /// Whether a run is going on.
    bool running() const;

    void _on_progress(int done, int total, const QString& name);
    void _on_failed(const QString& message);
    void _on_finished(const std::shared_ptr<RunOutcome>& outcome);

    /// Where the save dialogs start: the folder of the first path, else the home folder.
    QString _default_export_dir() const;
    void _export_csv();
    void _export_html();
    /// Writes the report of the last run to `path`; throws ExportError.
    void _write_report(const QString& path);

    /// Replaces this window by one in the language `code`, which takes over the comparison;
    /// returns the new window, or null when `code` is the current language.
    MainWindow* _change_language(const QString& code);
    CarriedState _carried_state() const;
    void restore(const CarriedState& state);
    void _show_about();
    // The results.
    void _refresh_all();
    /// Makes the record at `index` the selected one in every view; other indices do nothing.
    void _select_image(int index);
    void _rebuild_thumbs();
    void _restyle_thumbs();
    void _rebuild_legend();
    QString _absolute_note(const Metrics& record, bool standalone) const;
    /// The record's crop as a pixmap; null without a crop.
    QPixmap _thumb_for(const Metrics& record) const;
    QString _subtitle_for(const Metrics& record) const;
    QList<DetailEntry> _extras_for(const Metrics& record) const;
    double _detail_reference() const;
    std::optional<BestValues> _best_values() const;
    QString _chart_conclusion() const;
    void _update_chart_note();
    void _update_chart_subtitle();

    // What the user changes about the measurement.
    void _on_profile_changed(const QString& key);
    void _on_chart_mode(const QString& mode);
    void _on_align_toggled(bool state);
    void _on_rect_drawn(const Rect& rect);
    void _reset_rect();
    void _assign_dropped_as3(const QStringList& files);
    void _choose_as3(int index);
    void _remove_image(int index);

    // The optics.
    void _on_optics_changed();
    void _recompute_optics();
    void _mark_missing_optics();
    void _update_sampling();
    bool _optics_complete() const;
    /// The three fields' values, without any that gives no finite positive sampling or Dawes limit.
    Optics _optics() const;

protected:
    /// Arrow keys step through the images wherever the focus is, except in a text field.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _build();
    void _build_menu();
    QWidget* _build_header();
    void _build_dropzone();
    void _build_winner();
    void _build_middle();
    void _build_table();
    QWidget* _build_footer();
    void _load_settings();
    void _save_settings() const;
    /// The empty state: no image, views cleared, exports off, the large drop zone.
    void _clear_views();
    struct ExportKind;
    void _export(const ExportKind& kind, const std::function<void(const QString&)>& write);
    /// Steps the selection by `step` images, wrapping around.
    void _step_selection(int step);
    /// Table rows and detail panels from `metrics`, one per row already there.
    void _fill_rows();
    void _fill_winner();
    /// The footer's export buttons and the menu's export entries.
    void _enable_exports(bool enabled);
    /// The stacking log's "Median quality"; absent after a warning box when it has none.
    std::optional<double> _read_as3(const QString& file);

    std::unique_ptr<Dialogs> dialogs_;
    std::optional<QPixmap> _background;
    std::optional<QPixmap> _logo;
    std::optional<QPixmap> _wordmark;
    QSpacerItem* _tail = nullptr;

    QPointer<QThread> _thread;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QList<QMetaObject::Connection> run_connections_;
    bool closed_ = false;
    // A run requested while another goes on starts when that one ends, from the state then.
    bool run_pending_ = false;
    // Set when the user sets or clears the shared window while a run goes on, so that the run's
    // window does not overwrite the user's.
    bool rect_changed_ = false;
    // The optics the running run measures with.
    Optics run_optics_;
    // The note of the quality judgement among `warnings`, replaced when the optics change.
    QString quality_note_;
};

/// Builds the main window on the heap, shows it and hands it `files` 120 ms later, once it is on
/// screen. The window deletes itself when closed.
MainWindow* start_main_window(const QStringList& files);

} // namespace keenstack::ui
