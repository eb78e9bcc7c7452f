// SPDX-License-Identifier: MIT
#include "ui/mainwindow.h"

#include "analysis/as3.h"
#include "analysis/presentation.h"
#include "analysis/profiles.h"
#include "analysis/quality.h"
#include "base/identity.h"
#include "base/palette.h"
#include "base/paths.h"
#include "export/csv.h"
#include "export/report.h"
#include "export/save.h"
#include "i18n/i18n.h"
#include "ui/background.h"
#include "ui/chart.h"
#include "ui/document.h"
#include "ui/imageview.h"
#include "ui/stored_settings.h"
#include "ui/table.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace keenstack::ui {

namespace {

bool is_tiff_name(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(".tif") || lower.endsWith(".tiff");
}

/// The TIFF files directly inside `folder`, by name in code-point order.
QStringList tiffs_in(const QString& folder) {
    QStringList names;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (is_tiff_name(entry.fileName())) {
            names.append(entry.fileName());
        }
    }
    // QString's operator< compares UTF-16 code units, not the locale's collation.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names) {
        paths.append(QDir(folder).filePath(name));
    }
    return paths;
}

QLabel* styled_label(const QString& text, const QString& style, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

// Style sheets drop fractional pixel sizes, so the 11.5 px of small print goes through the font.
QLabel* small_label(const QString& text, const QString& style, QWidget* parent) {
    QLabel* label = styled_label(text, style, parent);
    label->setFont(pixel_font(11.5));
    return label;
}

// The style of every message box of the window, the About box included.
QString message_style() {
    return QStringLiteral("QMessageBox { background: %1; }QLabel { color: %2; font-size: 13px; }")
        .arg(C.PANEL_SOLID, C.TX);
}

// A widget that calls back when it is clicked: thumbnails and legend entries select their image.
template <typename Base> class Pressable : public Base {
public:
    Pressable(std::function<void()> on_press, QWidget* parent)
        : Base(parent), on_press_(std::move(on_press)) {
        Base::setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            on_press_();
        }
        Base::mousePressEvent(event);
    }

private:
    std::function<void()> on_press_;
};

// Removes every item of `row`; its widgets go once control returns to the event loop.
void clear_row(QLayout* row) {
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

const LoadedImage* find_image(const std::vector<LoadedImage>& images, const QString& path) {
    const auto found = std::find_if(images.begin(), images.end(),
                                    [&path](const LoadedImage& image) { return image.path == path; });
    return found == images.end() ? nullptr : &*found;
}

// The file name without its last extension, as the chart, legend and loupe name an image.
QString base_name(const QString& name) {
    return QFileInfo(name).completeBaseName();
}

// Text fields keep the arrow keys for the cursor.
bool takes_text(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

// Threads of runs that have not ended yet, even those of closed windows. GUI thread only.
QList<QPointer<QThread>>& live_threads() {
    static QList<QPointer<QThread>> threads;
    return threads;
}

} // namespace

void Dialogs::message(QMessageBox& box) {
    box.exec();
}

QStringList Dialogs::open_file_names(QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

QString Dialogs::save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString Dialogs::open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void Dialogs::document(DocumentWindow& window) {
    window.exec();
}

void Dialogs::open_url(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

AnalysisWorker::AnalysisWorker(RunSettings settings, std::shared_ptr<std::atomic<bool>> cancel)
    : settings_(std::move(settings)), cancel_(std::move(cancel)) {}

void AnalysisWorker::run() {
    auto outcome = std::make_shared<RunOutcome>(run_analysis(
        settings_, [this](int done, int total, const QString& name) { emit progress(done, total, name); },
        cancel_.get()));
    if (!cancel_->load()) {
        if (outcome->status == RunOutcome::Status::Finished) {
            emit finished(std::move(outcome));
        } else if (outcome->status == RunOutcome::Status::Failed) {
            emit failed(outcome->failure);
        }
    }
    // The thread ends by itself, also when no window waits for it any more.
    thread()->quit();
}

void wait_for_runs() {
    for (const QPointer<QThread>& thread : std::as_const(live_threads())) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
    live_threads().clear();
}

MainWindow::MainWindow() : dialogs_(std::make_unique<Dialogs>()) {
    qRegisterMetaType<std::shared_ptr<RunOutcome>>();
    setWindowTitle(APP_NAME);
    setMinimumSize(1260, 780);
    resize(1460, 940);
    setAcceptDrops(true);
    _background = load_background();
    _logo = load_pixmap("logo");
    _wordmark = load_pixmap("logo_wordmark");
    if (!_wordmark) {
        _wordmark = _logo;
    }
    template_folder = template_dir();
    _build();
    _load_settings();
    // Application-wide, so that the keys arrive also while a child such as the scroll area has the focus.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    _stop_thread();
}

void MainWindow::set_dialogs(std::unique_ptr<Dialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

// ---------------------------------------------------------------------------------------- building

void MainWindow::_build() {
    auto* central = new BackgroundWidget(_background, this);
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _build_menu();
    column->addWidget(_build_header());

    auto* scroll = new QScrollArea(central);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    auto* content = new QWidget(scroll);
    content->setObjectName("Content");
    content->setStyleSheet("QWidget#Content { background: transparent; }");
    content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(30, 20, 30, 24);
    content_layout->setSpacing(18);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(_build_footer());

    _build_dropzone();
    _build_winner();
    _build_middle();
    _build_table();
    warning = new WarningBar(content);
    warning->hide();
    content_layout->addWidget(warning);
    _tail = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    content_layout->addItem(_tail);
    _set_results_visible(false);
}

QWidget* MainWindow::_build_header() {
    auto* header = new QFrame(this);
    header->setFixedHeight(68);
    header->setStyleSheet(
        QStringLiteral("QFrame { background: rgba(11, 17, 28, 225); border-bottom: 1px solid %1; }")
            .arg(C.LINE));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(26, 0, 26, 0);
    row->setSpacing(15);

    brand = new QLabel(header);
    if (_wordmark) {
        brand->setPixmap(_wordmark->scaledToHeight(24, Qt::SmoothTransformation));
    } else {
        const QString name = APP_NAME;
        brand->setTextFormat(Qt::RichText);
        brand->setFont(app_font(18.0));
        brand->setText(escape_markup(name.left(4)) + "<b>" + escape_markup(name.mid(4)) + "</b>");
    }
    row->addWidget(brand);
    row->addWidget(
        styled_label(
            APP_VERSION,
            QStringLiteral(
                "color: %1; font-size: 10px; border: 1px solid %2; border-radius: 9px; padding: 2px 8px;")
                .arg(C.TX_3, C.LINE),
            header),
        0, Qt::AlignVCenter);
    row->addStretch(1);

    QList<SegmentOption> profiles;
    for (const Target option : TARGETS) {
        profiles.append({target_key(option), t("header.profile." + target_key(option))});
    }
    profile_switch = new Segmented(profiles, target_key(target), header);
    row->addWidget(profile_switch, 0, Qt::AlignVCenter);

    const QString caption_style = QStringLiteral("color: %1; font-size: 12px;").arg(C.TX_2);
    row->addWidget(styled_label(t("header.optics"), caption_style, header));
    pixel_field = new NumberField(t("header.pixel"), "µm", 54, "2,9", header);
    focal_field = new NumberField(t("header.focal"), "mm", 58, "1400", header);
    aperture_field = new NumberField(t("header.aperture"), "mm", 54, "100", header);
    pixel_field->setToolTip(t("header.pixel_tip"));
    focal_field->setToolTip(t("header.focal_tip"));
    aperture_field->setToolTip(t("header.aperture_tip"));
    for (NumberField* field : {pixel_field, focal_field, aperture_field}) {
        row->addWidget(field);
        connect(field, &NumberField::changed, this, &MainWindow::_on_optics_changed);
    }

    auto* sampling = new QHBoxLayout;
    sampling->setContentsMargins(0, 0, 0, 0);
    sampling->setSpacing(7);
    sampling->addWidget(styled_label(t("header.sampling"), caption_style, header));
    sampling_value =
        styled_label("—", QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(C.TX), header);
    sampling->addWidget(sampling_value);
    sampling_tag = new QLabel(header);
    sampling_tag->hide();
    sampling->addWidget(sampling_tag);
    sampling->addWidget(new InfoDot(t("header.sampling_tip_title"), t("header.sampling_tip"), header));
    row->addLayout(sampling);
    return header;
}

void MainWindow::_build_dropzone() {
    dropzone = new DropZone(_logo.value_or(QPixmap()));
    connect(dropzone, &DropZone::files_chosen, this, &MainWindow::_choose_files);
    connect(dropzone, &DropZone::add_more, this, &MainWindow::_choose_files);
    content_layout->addWidget(dropzone);

    progress = new QProgressBar;
    progress->setFixedHeight(3);
    progress->setTextVisible(false);
    progress->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; }"
                                           "QProgressBar::chunk { background: %1; border-radius: 2px; }")
                                .arg(C.BLUE));
    progress->hide();
    content_layout->addWidget(progress);
}

void MainWindow::_build_winner() {
    optics_hint = new CallToAction;
    optics_hint->set_text(t("optics.hint"));
    optics_hint->hide();
    content_layout->addWidget(optics_hint);
    winner_box = new WinnerBox;
    winner_box->hide();
    content_layout->addWidget(winner_box);
}

void MainWindow::_build_middle() {
    middle = new QWidget;
    auto* row = new QHBoxLayout(middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);

    image_card = new Card(t("image.card"), QString(), middle);
    thumb_strip = new QWidget(image_card);
    thumb_row = new QHBoxLayout(thumb_strip);
    thumb_row->setContentsMargins(16, 10, 16, 2);
    thumb_row->setSpacing(8);
    image_card->body()->addWidget(thumb_strip);
    auto* view_row = new QHBoxLayout;
    view_row->setContentsMargins(0, 0, 0, 0);
    view_row->setSpacing(0);
    image_view = new ImageView(image_card);
    connect(image_view, &ImageView::rect_drawn, this, &MainWindow::_on_rect_drawn);
    loupe = new LoupePanel(image_card);
    view_row->addWidget(image_view, 1);
    view_row->addWidget(loupe);
    image_card->body()->addLayout(view_row, 1);

    align_check = new QCheckBox(t("image.align"), image_card);
    align_check->setChecked(true);
    align_check->setCursor(Qt::PointingHandCursor);
    align_check->setToolTip(t("image.align_tip"));
    connect(align_check, &QCheckBox::toggled, this, &MainWindow::_on_align_toggled);
    only_this = new QCheckBox(t("image.only_this"), image_card);
    only_this->setCursor(Qt::PointingHandCursor);
    only_this->setToolTip(t("image.only_this_tip"));
    reset_button = new QPushButton(t("image.reset"), image_card);
    reset_button->setObjectName("Ghost");
    reset_button->setCursor(Qt::PointingHandCursor);
    connect(reset_button, &QPushButton::clicked, this, &MainWindow::_reset_rect);
    image_card->head_slot()->addWidget(align_check);
    image_card->head_slot()->addWidget(only_this);
    image_card->head_slot()->addWidget(reset_button);

    chart_card = new Card(t("chart.card"), QString(), middle);
    chart_switch =
        new Segmented({{"mtf", t("chart.mode_mtf")}, {"psd", t("chart.mode_psd")}}, "mtf", chart_card);
    chart_card->head_slot()->addWidget(chart_switch);
    connect(chart_switch, &Segmented::changed, this, &MainWindow::_on_chart_mode);
    auto* chart_body = new QWidget(chart_card);
    auto* chart_column = new QVBoxLayout(chart_body);
    chart_column->setContentsMargins(14, 12, 14, 8);
    chart_column->setSpacing(10);
    chart = new PsdChart(chart_body);
    connect(chart, &PsdChart::curve_clicked, this, &MainWindow::_select_image);
    chart_column->addWidget(chart, 1);
    legend = new QWidget(chart_body);
    legend_row = new QHBoxLayout(legend);
    legend_row->setContentsMargins(6, 0, 6, 0);
    legend_row->setSpacing(14);
    chart_column->addWidget(legend);
    chart_note = small_label({},
                             QStringLiteral("color: %1; background: rgba(143,192,255,14); "
                                            "border: 1px solid %2; border-radius: 12px; padding: 11px 13px;")
                                 .arg(C.TX_2, C.LINE),
                             chart_body);
    chart_note->setWordWrap(true);
    chart_note->setTextFormat(Qt::RichText);
    chart_column->addWidget(chart_note);
    chart_card->body()->addWidget(chart_body);
    _update_chart_note();

    row->addWidget(image_card, 134);
    row->addWidget(chart_card, 100);
    content_layout->addWidget(middle);
}

void MainWindow::_build_table() {
    table_card = new Card(t("table.card"), t("table.card_sub"));
    table = new ResultTable(table_card);
    connect(table, &ResultTable::row_selected, this, &MainWindow::_select_image);
    connect(table, &ResultTable::row_removed, this, &MainWindow::_remove_image);
    connect(table, &ResultTable::as3_requested, this, &MainWindow::_choose_as3);
    table_card->body()->addWidget(table);
    content_layout->addWidget(table_card);
}

QWidget* MainWindow::_build_footer() {
    auto* footer = new QFrame(this);
    footer->setObjectName("Footer");
    footer->setFixedHeight(60);
    footer->setStyleSheet(
        QStringLiteral("QFrame#Footer { background: rgba(11, 17, 28, 200); border-top: 1px solid %1; }")
            .arg(C.LINE));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(30, 0, 30, 0);
    row->setSpacing(14);

    const QString small = QStringLiteral("color: %1;").arg(C.TX_3);
    auto* maker = small_label(APP_FOOTER, small, footer);
    maker->setTextFormat(Qt::PlainText);
    row->addWidget(maker);

    const QString site = site_url(language());
    auto* site_link =
        small_label(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
                        .arg(escape_markup(site), C.BLUE_HI, escape_markup(APP_URL_LABEL)),
                    QString(), footer);
    site_link->setTextFormat(Qt::RichText);
    site_link->setOpenExternalLinks(false);
    site_link->setToolTip(
        Qt::convertFromPlainText(t("app.site_tip", {{"author", APP_AUTHOR}, {"url", site}})));
    row->addWidget(site_link);

    const QString donate = donate_url(language());
    auto* donate_link =
        small_label(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">"
                                   "<span style=\"color: %3;\">&#9829;</span>&nbsp;%4</a>")
                        .arg(escape_markup(donate), C.TX_3, C.ACCENT, t("donate.footer")),
                    QString(), footer);
    donate_link->setTextFormat(Qt::RichText);
    donate_link->setCursor(Qt::PointingHandCursor);
    donate_link->setToolTip(t("donate.tip"));
    row->addWidget(donate_link);
    // Links go through the window, so that they open in the browser by one road.
    for (QLabel* link : {site_link, donate_link}) {
        connect(link, &QLabel::linkActivated, this,
                [this](const QString& url) { dialogs_->open_url(QUrl(url)); });
    }

    auto* about = new QPushButton(t("app.about_button"), footer);
    about->setObjectName("Ghost");
    about->setCursor(Qt::PointingHandCursor);
    connect(about, &QPushButton::clicked, this, &MainWindow::_show_about);
    row->addWidget(about);
    row->addWidget(small_label(t("app.disclaimer"), small, footer));
    row->addStretch(1);

    csv_button = new QPushButton(t("button.csv"), footer);
    csv_button->setCursor(Qt::PointingHandCursor);
    csv_button->setEnabled(false);
    connect(csv_button, &QPushButton::clicked, this, &MainWindow::_export_csv);
    html_button = new QPushButton(t("button.html"), footer);
    html_button->setObjectName("Primary");
    html_button->setCursor(Qt::PointingHandCursor);
    html_button->setEnabled(false);
    connect(html_button, &QPushButton::clicked, this, &MainWindow::_export_html);
    row->addWidget(csv_button);
    row->addWidget(html_button);
    return footer;
}

void MainWindow::_build_menu() {
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(true);

    QMenu* file = bar->addMenu(t("menu.file"));
    QAction* open = file->addAction(t("menu.open"), this, &MainWindow::_choose_files);
    open->setShortcut(QKeySequence::Open);
    file->addSeparator();
    action_csv = file->addAction(t("menu.save_csv"), this, &MainWindow::_export_csv);
    action_csv->setShortcut(QKeySequence::Save);
    action_html = file->addAction(t("menu.save_html"), this, &MainWindow::_export_html);
    file->addSeparator();
    action_clear = file->addAction(t("menu.remove_all"), this, &MainWindow::_remove_all);
    QAction* quit = file->addAction(t("menu.quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu* view = bar->addMenu(t("menu.view"));
    QMenu* object = view->addMenu(t("menu.object"));
    auto* profile_group = new QActionGroup(this);
    for (const Target option : TARGETS) {
        const QString key = target_key(option);
        QAction* action = object->addAction(t("header.profile." + key));
        action->setCheckable(true);
        action->setChecked(option == target);
        profile_group->addAction(action);
        connect(action, &QAction::triggered, this, [this, key] { profile_switch->set_current(key); });
        _profile_actions.insert(key, action);
    }
    QMenu* chart_menu = view->addMenu(t("menu.chart"));
    auto* chart_group = new QActionGroup(this);
    for (const auto& [key, label] : {std::pair<QString, QString>{"mtf", t("chart.mode_mtf")},
                                     std::pair<QString, QString>{"psd", t("chart.mode_psd")}}) {
        QAction* action = chart_menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(key == "mtf");
        chart_group->addAction(action);
        connect(action, &QAction::triggered, this, [this, key] { chart_switch->set_current(key); });
        _chart_actions.insert(key, action);
    }
    view->addSeparator();
    view->addAction(t("menu.reset_area"), this, &MainWindow::_reset_rect);

    QMenu* languages = bar->addMenu(t("menu.language"));
    auto* language_group = new QActionGroup(this);
    for (const LanguageEntry& entry : LANGUAGES) {
        QAction* action = languages->addAction(entry.name);
        action->setCheckable(true);
        action->setChecked(language() == entry.code);
        language_group->addAction(action);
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
}

// The switches are built before the menu's check marks can follow them; connect them here.
void MainWindow::_load_settings() {
    connect(profile_switch, &Segmented::current_changed, this, [this](const QString& key) {
        if (QAction* action = _profile_actions.value(key)) {
            action->setChecked(true);
        }
    });
    connect(chart_switch, &Segmented::current_changed, this, [this](const QString& key) {
        if (QAction* action = _chart_actions.value(key)) {
            action->setChecked(true);
        }
        chart->set_mode(chart_mode_from_key(key).value_or(ChartMode::Mtf));
    });
    const StoredSettings stored = read_settings();
    for (const auto& [value, field] :
         {std::pair{stored.optics.pixel_um, pixel_field}, std::pair{stored.optics.focal_mm, focal_field},
          std::pair{stored.optics.aperture_mm, aperture_field}}) {
        if (value) {
            field->set_value(*value);
        }
    }
    if (stored.target) {
        target = *stored.target;
        profile_switch->set_current(target_key(target), false);
    }
    _update_sampling();
    connect(profile_switch, &Segmented::changed, this, &MainWindow::_on_profile_changed);
}

void MainWindow::_save_settings() const {
    write_window_settings({pixel_field->value(), focal_field->value(), aperture_field->value()}, target);
}

// ---------------------------------------------------------------------------------- small operations

void MainWindow::_info(const QString& title, const QString& text, bool warning) {
    QMessageBox box(this);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::RichText);
    box.setText("<b>" + title + "</b>");
    box.setInformativeText(text);
    box.setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setStyleSheet(message_style());
    dialogs_->message(box);
}

QString MainWindow::_doc_name(const QString& base) {
    return base + (language() == "en" ? "_EN.md" : ".md");
}

void MainWindow::_open_doc(const QString& filename, const QString& title) {
    const QString text = read_document(filename);
    if (text.isEmpty()) {
        _info(t("menu.doc_missing_title"), t("menu.doc_missing", {{"file", escape_markup(filename)}}));
        return;
    }
    DocumentWindow window(title.isEmpty() ? filename : title, text, filename.toLower().endsWith(".md"), this);
    dialogs_->document(window);
}

void MainWindow::_remove_all() {
    if (paths.isEmpty() && images.empty()) {
        return;
    }
    for (const QString& path : std::as_const(paths)) {
        per_image_rects.erase(path);
        as3_overrides.erase(path);
    }
    paths.clear();
    _clear_views();
}

void MainWindow::_set_results_visible(bool visible) {
    optics_hint->setVisible(visible && !_optics_complete());
    winner_box->setVisible(visible);
    middle->setVisible(visible);
    table_card->setVisible(visible);
    if (!visible) {
        warning->hide();
    }
    _tail->changeSize(0, 0, QSizePolicy::Minimum, visible ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    content_layout->invalidate();
}

// ------------------------------------------------------------------------------------------ intake

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        dropzone->set_hover(true);
    }
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
    dropzone->set_hover(false);
}

void MainWindow::dropEvent(QDropEvent* event) {
    dropzone->set_hover(false);
    QStringList tiffs;
    QStringList logs;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty()) {
            continue;
        }
        if (path.toLower().endsWith(".as3")) {
            logs.append(path);
        } else if (QFileInfo(path).isDir()) {
            tiffs += tiffs_in(path);
        } else if (is_tiff_name(path)) {
            tiffs.append(path);
        }
    }
    event->acceptProposedAction();
    if (!tiffs.isEmpty()) {
        _add_paths(tiffs);
    } else if (!logs.isEmpty()) {
        _assign_dropped_as3(logs);
    } else {
        _info(t("dialog.no_tiff_title"), t("dialog.no_tiff"));
    }
}

void MainWindow::_choose_files() {
    const QStringList chosen =
        dialogs_->open_file_names(this, t("dialog.choose_files"), t("dialog.tiff_filter"));
    if (!chosen.isEmpty()) {
        _add_paths(chosen);
    }
}

void MainWindow::load_paths(const QStringList& new_paths) {
    _add_paths(QStringList(new_paths));
}

void MainWindow::_add_paths(const QStringList& new_paths) {
    QStringList added;
    for (const QString& path : new_paths) {
        if (!paths.contains(path)) {
            added.append(path);
        }
    }
    if (added.isEmpty()) {
        return;
    }
    paths += added;
    _start_analysis();
}

// -------------------------------------------------------------------------------------------- runs

bool MainWindow::running() const {
    return _thread != nullptr;
}

void MainWindow::_start_analysis() {
    if (closed_ || paths.isEmpty()) {
        return;
    }
    if (_thread) {
        run_pending_ = true;
        return;
    }
    run_pending_ = false;
    rect_changed_ = false;
    progress->setRange(0, static_cast<int>(paths.size()));
    progress->setValue(0);
    progress->show();

    RunSettings settings;
    settings.paths = paths;
    settings.target = target;
    settings.shared_rect = shared_rect;
    settings.per_image_rects = per_image_rects;
    run_optics_ = _optics();
    settings.optics = run_optics_;
    settings.align = align_check->isChecked();
    settings.as3_overrides = as3_overrides;

    cancel_ = std::make_shared<std::atomic<bool>>(false);
    auto* worker = new AnalysisWorker(std::move(settings), cancel_);
    // No parent: a thread still measuring must outlive a window that is closed.
    auto* thread = new QThread;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &AnalysisWorker::run);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    run_connections_ = {
        connect(worker, &AnalysisWorker::progress, this, &MainWindow::_on_progress, Qt::QueuedConnection),
        connect(worker, &AnalysisWorker::finished, this, &MainWindow::_on_finished, Qt::QueuedConnection),
        connect(worker, &AnalysisWorker::failed, this, &MainWindow::_on_failed, Qt::QueuedConnection),
    };
    _thread = thread;
    live_threads().removeIf([](const QPointer<QThread>& old) { return old.isNull(); });
    live_threads().append(thread);
    thread->start();
}

void MainWindow::_stop_thread() {
    if (_thread) {
        cancel_->store(true);
        for (const QMetaObject::Connection& connection : std::as_const(run_connections_)) {
            disconnect(connection);
        }
        run_connections_.clear();
        _thread->quit();
        _thread->wait(3000);
        _thread = nullptr;
        cancel_.reset();
    }
    progress->hide();
}

void MainWindow::_on_progress(int done, int total, const QString& /*name*/) {
    if (closed_) {
        return;
    }
    progress->setRange(0, std::max(total, 1));
    progress->setValue(done);
}

void MainWindow::_on_failed(const QString& message) {
    if (closed_) {
        return;
    }
    _stop_thread();
    // The failure concerns a state the user has left since; the follow-up run reports on the new one.
    if (std::exchange(run_pending_, false) || paths.isEmpty()) {
        _start_analysis();
        return;
    }
    // The message names files and carries error texts: show them as they are.
    _info(t("dialog.failed_title"), Qt::convertFromPlainText(message), true);
}

void MainWindow::_on_finished(const std::shared_ptr<RunOutcome>& outcome) {
    if (closed_) {
        return;
    }
    _stop_thread();
    // What the user changed while the run went on stays, and a follow-up run measures it.
    const bool pending = std::exchange(run_pending_, false);
    if (paths.isEmpty()) {
        return; // every image was taken out meanwhile
    }
    images = std::move(outcome->images);
    metrics = std::move(outcome->result.metrics);
    if (!rect_changed_) {
        shared_rect = outcome->result.shared_rect;
    }
    winner_reason = outcome->result.ranking.winner_reason;
    if (!pending) {
        paths.clear();
        for (const Metrics& record : metrics) {
            paths.append(record.path);
        }
    }
    warnings = outcome->warnings;
    quality_note_ = outcome->quality_note;
    selected = std::clamp(selected, 0, std::max(0, static_cast<int>(metrics.size()) - 1));
    _refresh_all();
    warning->set_messages(warnings);
    // Optics typed while the run went on were not in its snapshot.
    if (_optics() != run_optics_) {
        _recompute_optics();
    }
    if (pending) {
        _start_analysis();
    }
}

// ------------------------------------------------------------------------------------------- views

void MainWindow::_clear_views() {
    metrics.clear();
    images.clear();
    warnings.clear();
    winner_reason.clear();
    quality_note_.clear();
    selected = 0;
    table->clear();
    chart->clear();
    image_view->clear();
    clear_row(thumb_row);
    thumbs.clear();
    clear_row(legend_row);
    legend_entries.clear();
    winner_box->hide();
    warning->set_messages({});
    dropzone->set_loaded(0, {});
    _enable_exports(false);
    _set_results_visible(false);
}

void MainWindow::_enable_exports(bool enabled) {
    csv_button->setEnabled(enabled);
    html_button->setEnabled(enabled);
    action_csv->setEnabled(enabled);
    action_html->setEnabled(enabled);
}

void MainWindow::_refresh_all() {
    if (metrics.empty()) {
        _set_results_visible(false);
        dropzone->set_loaded(0, {});
        return;
    }
    _set_results_visible(true);
    _enable_exports(true);

    // While a follow-up run is to search the window anew, the window shown is the one measured.
    const int window_size = shared_rect ? shared_rect->size : metrics.front().window_size;
    const QString detail =
        images.empty()
            ? QString()
            : t("drop.detail", {{"width", images.front().width()},
                                {"height", images.front().height()},
                                {"profile", t("header.profile." + target_key(target))},
                                {"size", window_size},
                                {"mode", t(rect_is_auto ? "drop.mode_auto" : "drop.mode_manual")}});
    dropzone->set_loaded(static_cast<int>(metrics.size()), detail);
    _fill_winner();

    const bool relative = std::any_of(metrics.begin(), metrics.end(),
                                      [](const Metrics& record) { return record.sharpness_is_relative; });
    table->set_sharpness_mode(relative);
    QPushButton* mtf_button = chart_switch->button("mtf");
    mtf_button->setEnabled(!relative);
    mtf_button->setToolTip(relative ? t("chart.relative_note") : QString());
    if (relative && chart_switch->current() == "mtf") {
        chart_switch->set_current("psd", false);
    }

    table->set_rows(static_cast<int>(metrics.size()));
    _fill_rows();

    const Profile& profile = get_profile(target);
    chart->set_data(metrics, profile.detail_band, profile.noise_band_start);
    _update_chart_subtitle();
    _update_chart_note();
    _rebuild_legend();
    _rebuild_thumbs();

    selected = std::clamp(selected, 0, static_cast<int>(metrics.size()) - 1);
    _select_image(selected);
    _update_sampling();
}

void MainWindow::_fill_rows() {
    const double reference = _detail_reference();
    const std::optional<BestValues> best = _best_values();
    const Bests bests = best ? Bests{best->mtf50, best->sharpness_db, best->noise} : Bests{};
    for (int i = 0; i < table->count(); ++i) {
        const Metrics& record = metrics[static_cast<std::size_t>(i)];
        table->row(i)->set_data(record, _thumb_for(record), relative_detail(record, reference),
                                _subtitle_for(record), bests);
        table->panel(i)->set_content("<b>" + record.verdict + "</b> " + record.verdict_long,
                                     _extras_for(record));
    }
}

void MainWindow::_fill_winner() {
    const auto winner =
        std::find_if(metrics.begin(), metrics.end(), [](const Metrics& record) { return record.is_winner; });
    const Metrics& shown = winner == metrics.end() ? metrics.front() : *winner;
    if (metrics.size() == 1 || !shown.score_valid) {
        winner_box->set_single(shown.name, _thumb_for(shown), _absolute_note(shown, true));
    } else {
        winner_box->set_winner(shown.name, winner_reason, shown.score, _thumb_for(shown),
                               static_cast<int>(metrics.size()), _absolute_note(shown, false));
    }
}

void MainWindow::_select_image(int index) {
    if (index < 0 || index >= static_cast<int>(metrics.size())) {
        return;
    }
    selected = index;
    const Metrics& record = metrics[static_cast<std::size_t>(index)];
    table->set_selected(index);
    chart->set_highlight(index);
    _restyle_thumbs();
    if (const LoadedImage* image = find_image(images, record.path)) {
        image_view->set_image(image->preview, QSize(image->width(), image->height()), image->name);
        image_view->set_rect(record.rect, rect_is_auto                            ? WindowMode::Auto
                                          : per_image_rects.contains(record.path) ? WindowMode::Single
                                                                                  : WindowMode::Shared);
    }
    loupe->set_content(_thumb_for(record), base_name(record.name), record.verdict);
    image_card->set_subtitle({});
}

void MainWindow::_step_selection(int step) {
    const int count = static_cast<int>(metrics.size());
    _select_image(((selected + step) % count + count) % count);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && !metrics.empty()) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The menu bar steps through its menus with the same keys.
        if (widget != nullptr && widget->window() == this && !takes_text(widget) &&
            qobject_cast<const QMenuBar*>(widget) == nullptr &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Right:
            case Qt::Key_Down:
                _step_selection(1);
                return true;
            case Qt::Key_Left:
            case Qt::Key_Up:
                _step_selection(-1);
                return true;
            default:
                break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::_rebuild_thumbs() {
    clear_row(thumb_row);
    thumbs.clear();
    thumb_strip->setVisible(metrics.size() > 1);
    if (metrics.size() <= 1) {
        return;
    }
    const QString caption = QStringLiteral("color: %1;").arg(C.TX_3);
    thumb_row->addWidget(small_label(t("image.version"), caption, thumb_strip));
    for (int i = 0; i < static_cast<int>(metrics.size()); ++i) {
        const Metrics& record = metrics[static_cast<std::size_t>(i)];
        auto* thumb = new Pressable<QLabel>([this, i] { _select_image(i); }, thumb_strip);
        thumb->setFixedSize(38, 38);
        thumb->setScaledContents(true);
        thumb->setPixmap(_thumb_for(record));
        thumb->setToolTip(
            Qt::convertFromPlainText(record.name + "\n" + t("col.quality") + ": " + record.quality_label));
        thumb_row->addWidget(thumb);
        thumbs.append(thumb);
    }
    thumb_row->addWidget(styled_label(t("image.switch_keys"), caption + " font-size: 11px;", thumb_strip));
    thumb_row->addStretch(1);
    _restyle_thumbs();
}

void MainWindow::_restyle_thumbs() {
    for (int i = 0; i < thumbs.size(); ++i) {
        thumbs[i]->setStyleSheet(
            i == selected ? QStringLiteral("border: 2px solid %1; border-radius: 8px;").arg(C.ACCENT_HI)
                          : QStringLiteral("border: 1px solid %1; border-radius: 8px;").arg(C.LINE));
    }
}

void MainWindow::_rebuild_legend() {
    clear_row(legend_row);
    legend_entries.clear();
    for (int i = 0; i < static_cast<int>(metrics.size()); ++i) {
        const Metrics& record = metrics[static_cast<std::size_t>(i)];
        auto* entry = new Pressable<QWidget>([this, i] { _select_image(i); }, legend);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(7);
        auto* swatch = styled_label(
            {}, QStringLiteral("background: %1; border-radius: 1px;").arg(chart->curve_color(i)), entry);
        swatch->setFixedSize(14, 2);
        auto* name = small_label({}, QStringLiteral("color: %1;").arg(C.TX_2), entry);
        name->setTextFormat(Qt::PlainText);
        name->setText(name->fontMetrics().elidedText(base_name(record.name), Qt::ElideMiddle, 168));
        name->setToolTip(Qt::convertFromPlainText(record.name));
        row->addWidget(swatch, 0, Qt::AlignVCenter);
        row->addWidget(name);
        legend_row->addWidget(entry);
        legend_entries.append(entry);
    }
    legend_row->addStretch(1);
}

QString MainWindow::_absolute_note(const Metrics& record, bool standalone) const {
    return absolute_note(record, standalone);
}

QPixmap MainWindow::_thumb_for(const Metrics& record) const {
    return record.crop ? array_to_pixmap(record.crop) : QPixmap();
}

QString MainWindow::_subtitle_for(const Metrics& record) const {
    return subtitle_for(record);
}

QList<DetailEntry> MainWindow::_extras_for(const Metrics& record) const {
    QList<DetailEntry> entries;
    for (const keenstack::DetailEntry& entry : extras_for(record)) {
        entries.append({entry.title, entry.value, entry.note, entry.lamp, entry.tip});
    }
    return entries;
}

double MainWindow::_detail_reference() const {
    return detail_reference(metrics);
}

std::optional<BestValues> MainWindow::_best_values() const {
    return best_values(metrics);
}

QString MainWindow::_chart_conclusion() const {
    return chart_conclusion(metrics);
}

void MainWindow::_update_chart_note() {
    if (chart_switch->current() == "mtf") {
        const QString conclusion = _chart_conclusion();
        chart_note->setText((conclusion.isEmpty() ? QString() : conclusion + "<br><br>") +
                            t("chart.note_mtf"));
    } else {
        chart_note->setText(t("chart.note_psd"));
    }
}

void MainWindow::_update_chart_subtitle() {
    chart_card->set_subtitle({});
}

// ------------------------------------------------------------------------ what is measured, and how

void MainWindow::_on_profile_changed(const QString& key) {
    target = target_from_key(key).value_or(target);
    if (QAction* action = _profile_actions.value(key)) {
        action->setChecked(true);
    }
    if (rect_is_auto) {
        shared_rect.reset();
        rect_changed_ = true;
    }
    _start_analysis();
}

void MainWindow::_on_chart_mode(const QString& mode) {
    if (QAction* action = _chart_actions.value(mode)) {
        action->setChecked(true);
    }
    chart->set_mode(chart_mode_from_key(mode).value_or(ChartMode::Mtf));
    _update_chart_note();
    _update_chart_subtitle();
}

void MainWindow::_on_align_toggled(bool /*state*/) {
    _start_analysis();
}

void MainWindow::_on_rect_drawn(const Rect& rect) {
    if (only_this->isChecked() && !metrics.empty()) {
        per_image_rects[metrics[static_cast<std::size_t>(selected)].path] = rect;
    } else {
        shared_rect = rect;
        rect_changed_ = true;
        per_image_rects.clear();
    }
    rect_is_auto = false;
    _start_analysis();
}

void MainWindow::_reset_rect() {
    shared_rect.reset();
    rect_changed_ = true;
    per_image_rects.clear();
    rect_is_auto = true;
    _start_analysis();
}

std::optional<double> MainWindow::_read_as3(const QString& file) {
    const std::optional<double> value = read_median_quality_from(file);
    if (!value) {
        _info(t("dialog.as3_novalue_title"),
              t("dialog.as3_novalue", {{"file", escape_markup(QFileInfo(file).fileName())}}), true);
    }
    return value;
}

void MainWindow::_assign_dropped_as3(const QStringList& files) {
    if (metrics.empty()) {
        _info(t("dialog.load_image_first_title"), t("dialog.load_image_first"));
        return;
    }
    const QString file = files.front();
    const std::optional<double> value = _read_as3(file);
    if (!value) {
        return;
    }
    // Taken before the run starts: the box below stays open while it goes on.
    const QString name = metrics[static_cast<std::size_t>(selected)].name;
    as3_overrides[metrics[static_cast<std::size_t>(selected)].path] = file;
    _start_analysis();
    _info(t("dialog.as3_assigned_title"),
          t("dialog.as3_assigned", {{"file", escape_markup(QFileInfo(file).fileName())},
                                    {"name", escape_markup(name)},
                                    {"value", QString::number(*value, 'g', 6)}}));
}

void MainWindow::_choose_as3(int index) {
    if (index < 0 || index >= static_cast<int>(metrics.size())) {
        return;
    }
    const Metrics& record = metrics[static_cast<std::size_t>(index)];
    const QString path = record.path;
    const QString folder = path.contains('/') ? QFileInfo(path).path() : QDir::homePath();
    const QString file = dialogs_->open_file_name(this, t("dialog.as3_choose", {{"name", record.name}}),
                                                  folder, t("dialog.as3_filter"));
    if (file.isEmpty() || !_read_as3(file)) {
        return;
    }
    as3_overrides[path] = file;
    _start_analysis();
}

void MainWindow::_remove_image(int index) {
    if (index < 0 || index >= static_cast<int>(metrics.size())) {
        return;
    }
    const QString path = metrics[static_cast<std::size_t>(index)].path;
    paths.removeAll(path);
    per_image_rects.erase(path);
    as3_overrides.erase(path);
    selected = std::max(0, std::min(selected, static_cast<int>(paths.size()) - 1));
    if (paths.isEmpty()) {
        _clear_views();
        return;
    }
    _start_analysis();
}

// ------------------------------------------------------------------------------------------ optics

Optics MainWindow::_optics() const {
    return usable_optics({pixel_field->value(), focal_field->value(), aperture_field->value()});
}

bool MainWindow::_optics_complete() const {
    const Optics optics = _optics();
    return optics.pixel_um && optics.focal_mm && optics.aperture_mm;
}

void MainWindow::_on_optics_changed() {
    _update_sampling();
    if (!metrics.empty()) {
        QTimer::singleShot(400, this, &MainWindow::_recompute_optics);
    }
}

void MainWindow::_recompute_optics() {
    if (metrics.empty()) {
        return;
    }
    const Optics optics = _optics();
    for (Metrics& record : metrics) {
        apply_optics(record, optics);
    }
    // The new note takes the place of the old one; the run's own warnings keep their order.
    const QString note = assess_all(metrics);
    const qsizetype old = quality_note_.isEmpty() ? -1 : warnings.indexOf(quality_note_);
    if (old >= 0 && note.isEmpty()) {
        warnings.removeAt(old);
    } else if (old >= 0) {
        warnings[old] = note;
    } else if (!note.isEmpty() && !warnings.contains(note)) {
        warnings.prepend(note);
    }
    quality_note_ = note;

    _fill_rows();
    table->set_selected(selected);
    optics_hint->setVisible(!_optics_complete());
    warning->set_messages(warnings);
    _fill_winner();
}

void MainWindow::_mark_missing_optics() {
    const Optics optics = _optics();
    pixel_field->set_missing(!optics.pixel_um);
    focal_field->set_missing(!optics.focal_mm);
    aperture_field->set_missing(!optics.aperture_mm);
}

void MainWindow::_update_sampling() {
    _mark_missing_optics();
    const Optics optics = _optics();
    if (!optics.pixel_um || !optics.focal_mm) {
        sampling_value->setText("—");
        sampling_value->setToolTip(t("header.sampling_empty_tip"));
        sampling_tag->hide();
        return;
    }
    const double value = sampling_arcsec(*optics.pixel_um, *optics.focal_mm);
    const std::optional<double> dawes =
        optics.aperture_mm ? std::optional<double>(dawes_limit(*optics.aperture_mm)) : std::nullopt;
    const SamplingVerdict verdict = sampling_verdict(value, dawes);
    sampling_value->setText(num(value, 2) + "″/px");
    sampling_value->setToolTip(verdict.text);
    const QString color = lamp_color(lamp_key(verdict.lamp));
    sampling_tag->setText(" " + verdict.label + " ");
    sampling_tag->setToolTip(verdict.text);
    sampling_tag->setFixedHeight(20);
    sampling_tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sampling_tag->setAlignment(Qt::AlignCenter);
    sampling_tag->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10px; font-weight: 600; border: 1px solid %1; "
                       "border-radius: 10px; padding: 0 7px;")
            .arg(color));
    sampling_tag->adjustSize();
    sampling_tag->show();
}

// ----------------------------------------------------------------------------------------- exports

struct MainWindow::ExportKind {
    const char* caption;
    const char* file_name; ///< the same in both languages
    const char* filter;
    const char* failed_title;
    const char* saved_text;
};

QString MainWindow::_default_export_dir() const {
    return default_export_dir(paths);
}

void MainWindow::_export(const ExportKind& kind, const std::function<void(const QString&)>& write) {
    if (metrics.empty()) {
        return;
    }
    const QString path = dialogs_->save_file_name(
        this, t(kind.caption), QDir(_default_export_dir()).filePath(kind.file_name), t(kind.filter));
    if (path.isEmpty()) {
        return;
    }
    try {
        write(path);
    } catch (const ExportError& error) {
        _info(t(kind.failed_title), Qt::convertFromPlainText(error.message()), true);
        return;
    }
    _info(t("dialog.saved_title"), t(kind.saved_text, {{"path", escape_markup(path)}}));
}

void MainWindow::_export_csv() {
    static const ExportKind csv{"dialog.save_csv", "Keenstack_Auswertung.csv", "dialog.csv_filter",
                                "dialog.save_failed", "dialog.csv_saved"};
    _export(csv, [this](const QString& path) {
        RunView run;
        run.metrics = metrics;
        run.detail_reference = detail_reference(metrics);
        write_csv(path, run, paths);
    });
}

void MainWindow::_export_html() {
    static const ExportKind html{"dialog.save_html", "Keenstack_Report.html", "dialog.html_filter",
                                 "dialog.report_failed", "dialog.html_saved"};
    _export(html, [this](const QString& path) { _write_report(path); });
}

void MainWindow::_write_report(const QString& path) {
    RunView run;
    run.target = target;
    run.metrics = metrics;
    run.winner_reason = winner_reason;
    run.shared_rect.size = shared_rect ? shared_rect->size : 0;
    run.optics = _optics();
    run.warnings = warnings;
    run.detail_reference = detail_reference(metrics);
    run.relative =
        std::any_of(metrics.begin(), metrics.end(), [](const Metrics& m) { return m.sharpness_is_relative; });
    write_html(path, report_context(run, rect_is_auto), paths, template_folder);
}

// ------------------------------------------------------------------------ language, About, closing

MainWindow* MainWindow::_change_language(const QString& code) {
    if (code == language()) {
        return nullptr;
    }
    const CarriedState state = _carried_state();
    set_language(code);
    write_language(code);
    _stop_thread();
    // Every text is taken when a widget is built, so the new language needs a new window.
    auto* next = new MainWindow;
    next->setAttribute(Qt::WA_DeleteOnClose);
    next->set_dialogs(std::exchange(dialogs_, std::make_unique<Dialogs>()));
    next->restore(state);
    next->show();
    // Shown first, so that the application keeps a window when this one closes.
    close();
    return next;
}

CarriedState MainWindow::_carried_state() const {
    CarriedState state;
    state.paths = paths;
    state.target = target;
    state.pixel = pixel_field->value();
    state.focal = focal_field->value();
    state.aperture = aperture_field->value();
    state.align = align_check->isChecked();
    state.chart = chart->mode();
    state.selected = selected;
    state.shared_rect = shared_rect;
    state.rect_is_auto = rect_is_auto;
    state.per_image_rects = per_image_rects;
    state.as3_overrides = as3_overrides;
    state.geometry = saveGeometry();
    return state;
}

void MainWindow::restore(const CarriedState& state) {
    if (!state.geometry.isEmpty()) {
        restoreGeometry(state.geometry);
    }
    target = state.target;
    profile_switch->set_current(target_key(target), false);
    pixel_field->set_value(state.pixel);
    focal_field->set_value(state.focal);
    aperture_field->set_value(state.aperture);
    {
        // Only the check mark: the run below starts with it.
        const QSignalBlocker quiet(align_check);
        align_check->setChecked(state.align);
    }
    chart_switch->set_current(chart_mode_key(state.chart), false);
    chart->set_mode(state.chart);
    shared_rect = state.shared_rect;
    rect_is_auto = state.rect_is_auto;
    per_image_rects = state.per_image_rects;
    as3_overrides = state.as3_overrides;
    selected = state.selected;
    _update_chart_note();
    _update_sampling();
    if (!state.paths.isEmpty()) {
        paths = state.paths;
        _start_analysis();
    }
}

void MainWindow::_show_about() {
    QMessageBox box(this);
    box.setWindowTitle(t("app.about_title", {{"name", APP_NAME}}));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<b style='font-size:16px'>%1 %2</b>").arg(APP_NAME, APP_VERSION));
    QString about = "<div style='max-width:460px'>" + t("app.tagline") + " — " + t("app.about_intro") +
                    "<br><br>© " + escape_markup(APP_AUTHOR) + " · " + escape_markup(APP_BRAND) +
                    QStringLiteral("<br><a href=\"%1\" style=\"color: %2;\">%3</a>")
                        .arg(escape_markup(site_url(language())), C.BLUE_HI, escape_markup(APP_URL_LABEL));
    const QString sections[][2] = {
        {t("app.about_terms_head"), t("app.about_terms")},
        {t("app.about_liability_head"), t("app.about_liability")},
        {t("app.about_images_head"), t("app.about_images", {{"author", escape_markup(APP_AUTHOR)}})},
        {t("donate.about_head"),
         t("donate.about", {{"url", escape_markup(donate_url(language()))}, {"color", C.BLUE_HI}})},
    };
    for (const auto& [head, body] : sections) {
        // A section without a text would be a lone heading.
        if (!body.isEmpty()) {
            about += "<br><br><b>" + head + "</b><br>" + body;
        }
    }
    if (const QString licence = t("app.about_licence_file"); !licence.isEmpty()) {
        about += "<br><br>" + licence;
    }
    box.setInformativeText(about + "</div>");
    box.setIcon(QMessageBox::NoIcon);
    if (const std::optional<QString> favicon = asset("favicon")) {
        const QPixmap icon(*favicon);
        if (!icon.isNull()) {
            box.setIconPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    box.setStyleSheet(message_style());
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Links go through the window, so that they open in the browser by one road.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this,
                [this](const QString& url) { dialogs_->open_url(QUrl(url)); });
    }
    dialogs_->message(box);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    _save_settings();
    _stop_thread();
    closed_ = true;
    QMainWindow::closeEvent(event);
}

MainWindow* start_main_window(const QStringList& files) {
    auto* window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // The window should be on screen before the first run starts.
    if (!files.isEmpty()) {
        QTimer::singleShot(120, window, [window, files] { window->load_paths(files); });
    }
    return window;
}

} // namespace keenstack::ui
