// SPDX-License-Identifier: MIT
#include "ui/image_pane.h"

#include "base/palette.h"
#include "i18n/i18n.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace keenstack::ui {

namespace {

// Each mode's key for the segmented switch. The switch's `changed` handler in build_compare_bar
// turns a key back into a mode by comparing it with these keys, so the three must stay distinct.
// The empty string after the switch is reached only by a value outside the enum.
QString mode_key(CompareMode mode) {
    switch (mode) {
    case CompareMode::SideBySide:
        return QStringLiteral("side");
    case CompareMode::Blink:
        return QStringLiteral("blink");
    case CompareMode::Difference:
        return QStringLiteral("diff");
    }
    return {};
}

// The order must match the order in which build_actions appends to mode_actions_ (side, blink,
// difference). sync_switches pairs action i with MODES[i] to decide which action is checked.
constexpr CompareMode MODES[] = {CompareMode::SideBySide, CompareMode::Blink, CompareMode::Difference};

} // namespace

// The auto flag wins over everything else. Otherwise a per-image rectangle stored for `path` makes
// it Single, and any other path is Shared. For example, with rect_is_auto false and a rectangle
// stored only for path p, p gives Single and every other path gives Shared.
WindowMode window_mode(const Comparison& comparison, const QString& path) {
    return comparison.rect_is_auto                     ? WindowMode::Auto
           : comparison.per_image_rects.contains(path) ? WindowMode::Single
                                                       : WindowMode::Shared;
}

// Scans every index except `first` and keeps the smallest positive rank. The strict `<` makes the
// earliest index win a tie. Example: ranks {1, 2, 0} with first 0 give 1. Ranks {0, 0, 0} with
// first 2 find nothing ranked and fall back to (2 + 1) % 3 = 0. With first = -1 no index is
// excluded, and the fallback is 0.
std::optional<int> default_second(const std::vector<int>& ranks, int first) {
    const int count = static_cast<int>(ranks.size());
    if (count < 2) {
        return std::nullopt;
    }
    std::optional<int> best;
    for (int i = 0; i < count; ++i) {
        const int rank = ranks[static_cast<std::size_t>(i)];
        if (i != first && rank > 0 && (!best || rank < ranks[static_cast<std::size_t>(*best)])) {
            best = i;
        }
    }
    // The fallback wraps around, so the last index pairs with index 0.
    return best ? *best : (first + 1) % count;
}

// The children that sync_switches touches are built before build_actions runs, because it ends by
// calling sync_switches. These are the compare check, compare_switch_, compare_bar_, blink_button_
// and compare_hint_.
ImagePane::ImagePane(QWidget* parent) : Card(t("image.card"), QString(), parent) {
    strip_ = new QWidget(this);
    strip_row_ = new QHBoxLayout(strip_);
    strip_row_->setContentsMargins(16, 10, 16, 2);
    strip_row_->setSpacing(8);
    body()->addWidget(strip_);
    body()->addWidget(build_compare_bar());
    auto* view_row = new QHBoxLayout;
    view_row->setContentsMargins(0, 0, 0, 0);
    view_row->setSpacing(0);
    image_view_ = new ImageView(this);
    // Only the first view edits the window. Its drawn rectangle leaves the pane as window_drawn.
    connect(image_view_, &ImageView::rect_drawn, this, &ImagePane::window_drawn);
    second_view_ = new ImageView(this);
    // The second view shows B side by side and never takes part in drawing the window.
    second_view_->set_editable(false);
    second_view_->hide();
    // Side by side the two views are locked: the same scale and the same feature at the centre.
    connect(image_view_, &ImageView::view_changed, this, [this] {
        // Outside side-by-side the second view is hidden, so there is nothing to keep in step.
        if (second_view_->isVisible()) {
            second_view_->follow(*image_view_);
        }
    });
    // ImageView::follow repaints without emitting view_changed. This keeps the two connections
    // from feeding each other in a loop.
    connect(second_view_, &ImageView::view_changed, this, [this] { image_view_->follow(*second_view_); });
    loupe_ = new LoupePanel(this);
    view_row->addWidget(image_view_, 1);
    view_row->addWidget(second_view_, 1);
    view_row->addWidget(loupe_);
    body()->addLayout(view_row, 1);

    align_check_ = new QCheckBox(t("image.align"), this);
    // Alignment starts on. set_align later changes only the check mark.
    align_check_->setChecked(true);
    align_check_->setCursor(Qt::PointingHandCursor);
    align_check_->setToolTip(t("image.align_tip"));
    connect(align_check_, &QCheckBox::toggled, this, &ImagePane::align_toggled);
    only_this_ = new QCheckBox(t("image.only_this"), this);
    only_this_->setCursor(Qt::PointingHandCursor);
    only_this_->setToolTip(t("image.only_this_tip"));
    compare_check_ = new QCheckBox(t("image.compare"), this);
    compare_check_->setCursor(Qt::PointingHandCursor);
    compare_check_->setToolTip(t("image.compare_tip"));
    // Stays disabled until a run with two or more versions arrives. sync_switches turns it on
    // then.
    compare_check_->setEnabled(false);
    // sync_switches sets this box under a signal blocker, so its own updates never come back here.
    connect(compare_check_, &QCheckBox::toggled, this, &ImagePane::set_comparing);
    reset_button_ = new QPushButton(t("image.reset"), this);
    reset_button_->setObjectName("Ghost");
    reset_button_->setCursor(Qt::PointingHandCursor);
    connect(reset_button_, &QPushButton::clicked, this, &ImagePane::reset_requested);
    head_slot()->addWidget(align_check_);
    head_slot()->addWidget(only_this_);
    head_slot()->addWidget(compare_check_);
    head_slot()->addWidget(reset_button_);

    // Each phase change of the blinker swaps the picture in the first view. show_blink_phase
    // ignores changes outside the blink comparison.
    connect(&blinker_, &Blinker::shown_changed, this, &ImagePane::show_blink_phase);
    build_actions();
}

QWidget* ImagePane::build_compare_bar() {
    compare_bar_ = new QWidget(this);
    auto* row = new QHBoxLayout(compare_bar_);
    row->setContentsMargins(16, 8, 16, 2);
    row->setSpacing(12);
    // The initial key comes from mode_, which sync_switches keeps current afterwards.
    compare_switch_ = new Segmented({{mode_key(CompareMode::SideBySide), t("image.mode_side")},
                                     {mode_key(CompareMode::Blink), t("image.mode_blink")},
                                     {mode_key(CompareMode::Difference), t("image.mode_diff")}},
                                    mode_key(mode_), compare_bar_, true);
    // Turns the chosen key back into a mode. A key matching no mode does nothing.
    connect(compare_switch_, &Segmented::changed, this, [this](const QString& key) {
        for (const CompareMode mode : MODES) {
            if (mode_key(mode) == key) {
                set_compare_mode(mode);
            }
        }
    });
    row->addWidget(compare_switch_);
    blink_button_ = new QPushButton(t("image.blink_run"), compare_bar_);
    blink_button_->setObjectName("Ghost");
    blink_button_->setCheckable(true);
    blink_button_->setCursor(Qt::PointingHandCursor);
    // The button drives the blinker directly. set_comparing and set_compare_mode uncheck it with
    // its signals blocked and reset the blinker themselves.
    connect(blink_button_, &QPushButton::toggled, &blinker_, &Blinker::set_running);
    row->addWidget(blink_button_);
    compare_hint_ = styled_label({}, QStringLiteral("color: %1;").arg(C.TX_3), 11.0, compare_bar_);
    // Plain text keeps the translated hints from being read as rich text.
    compare_hint_->setTextFormat(Qt::PlainText);
    row->addWidget(compare_hint_, 1);
    // Hidden until sync_switches sees comparing_ set.
    compare_bar_->hide();
    return compare_bar_;
}

// The zoom actions act on the first view only. While the views are side by side, the second view
// follows it through view_changed.
void ImagePane::build_actions() {
    struct Zoom {
        const char* text;
        QList<QKeySequence> keys;
        std::function<void()> act;
    };
    const Zoom zooms[] = {
        {"menu.zoom_one", {QKeySequence(Qt::Key_1)}, [this] { image_view_->zoom_one_to_one(); }},
        {"menu.zoom_whole", {QKeySequence(Qt::Key_0)}, [this] { image_view_->reset_view(); }},
        {"menu.zoom_in",
         {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(QKeySequence::ZoomIn)},
         [this] { image_view_->zoom_step(1); }},
        {"menu.zoom_out",
         {QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)},
         [this] { image_view_->zoom_step(-1); }},
    };
    for (const Zoom& zoom : zooms) {
        auto* action = new QAction(t(zoom.text), this);
        action->setShortcuts(zoom.keys);
        // Each action calls its stored lambda. The key lists give zoom-in several keys, for
        // example both + and =.
        connect(action, &QAction::triggered, this, zoom.act);
        zoom_actions_.append(action);
    }
    compare_action_ = new QAction(t("menu.compare"), this);
    compare_action_->setCheckable(true);
    compare_action_->setShortcut(QKeySequence(Qt::Key_C));
    compare_action_->setEnabled(false);
    // `triggered` carries the new check state, so the menu entry turns the comparison on and off.
    connect(compare_action_, &QAction::triggered, this, &ImagePane::set_comparing);
    compare_actions_.append(compare_action_);
    // The group makes the three mode entries exclusive. sync_switches still sets each entry's
    // checked state explicitly.
    auto* group = new QActionGroup(this);
    const std::pair<CompareMode, std::pair<const char*, Qt::Key>> modes[] = {
        {CompareMode::SideBySide, {"image.mode_side", Qt::Key_S}},
        {CompareMode::Blink, {"image.mode_blink", Qt::Key_B}},
        {CompareMode::Difference, {"image.mode_diff", Qt::Key_D}},
    };
    for (const auto& [mode, entry] : modes) {
        auto* action = new QAction(t(entry.first), this);
        action->setCheckable(true);
        action->setShortcut(QKeySequence(entry.second));
        action->setEnabled(false);
        group->addAction(action);
        // The mode is captured by value, so each entry keeps its own mode after the loop.
        connect(action, &QAction::triggered, this, [this, mode] { set_compare_mode(mode); });
        mode_actions_.append(action);
        compare_actions_.append(action);
    }
    // Puts the initial enabled and checked states into the new actions.
    sync_switches();
}

// Rebuilds versions_ from the run's records. B's path is read before versions_ is cleared, so a B
// the user chose survives a rerun as long as its file is still among the records.
void ImagePane::show_run(const RunView& run) {
    clear_layout(strip_row_);
    thumbs_.clear();
    // Only a user-chosen B whose index is still in range is carried over. Otherwise the empty path
    // matches nothing below.
    const QString chosen = second_chosen_ && second_ >= 0 && second_ < static_cast<int>(versions_.size())
                               ? versions_[static_cast<std::size_t>(second_)].path
                               : QString();
    versions_.clear();
    for (const Metrics& record : run.metrics) {
        // A record whose score is not valid gets rank 0. caption and default_second both treat 0
        // as unranked.
        Version version{std::nullopt, QFileInfo(record.name).completeBaseName(),
                        record.score_valid ? record.rank : 0, record.score, record.path};
        const auto image =
            std::find_if(run.images.begin(), run.images.end(),
                         [&record](const LoadedImage& loaded) { return loaded.path == record.path; });
        // A record whose image is missing keeps no view, and refresh_views will not compare with
        // it. The window mode set here stays until select replaces it.
        if (image != run.images.end()) {
            version.view = ViewImage{*image,
                                     QPoint(record.align_shift.first, record.align_shift.second),
                                     record.rect,
                                     WindowMode::Auto,
                                     {}};
        }
        versions_.push_back(std::move(version));
    }
    // A chosen B stays B while its file is still compared.
    const auto kept = std::find_if(versions_.begin(), versions_.end(), [&chosen](const Version& v) {
        // An empty `chosen` never matches, so no carried-over B means no match.
        return !chosen.isEmpty() && v.path == chosen;
    });
    second_chosen_ = kept != versions_.end();
    // Without a kept B, second_ is -1 and refresh_views picks a default while comparing.
    second_ = second_chosen_ ? static_cast<int>(kept - versions_.begin()) : -1;
    // Clamps A into the new record count. For example, first_ 4 with three versions becomes 2, and
    // with no versions first_ becomes -1.
    first_ = std::min(first_, static_cast<int>(versions_.size()) - 1);
    if (versions_.size() < 2) {
        // With fewer than two versions the comparison is switched off. set_comparing would also
        // refuse to turn it on.
        set_comparing(false);
    }
    sync_switches();

    const std::vector<Metrics>& records = run.metrics;
    // One record needs no strip, so the row stays empty and hidden.
    strip_->setVisible(records.size() > 1);
    if (records.size() <= 1) {
        return;
    }
    const QString caption = QStringLiteral("color: %1;").arg(C.TX_3);
    strip_row_->addWidget(styled_label(t("image.version"), caption, 11.5, strip_));
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const Metrics& record = records[static_cast<std::size_t>(i)];
        // Pressing a thumbnail only emits image_clicked. Selection happens when select is called
        // back.
        auto* thumb = new Pressable<QLabel>([this, i] { emit image_clicked(i); }, strip_);
        thumb->setFixedSize(38, 38);
        thumb->setScaledContents(true);
        thumb->setPixmap(thumb_for(record));
        thumb->setToolTip(
            Qt::convertFromPlainText(record.name + "\n" + t("col.quality") + ": " + record.quality_label));
        // A right-click makes the version B of a comparison.
        thumb->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handler is called with the thumbnail's own index. choose_second ignores it when that
        // index is A.
        connect(thumb, &QWidget::customContextMenuRequested, this, [this, i] { choose_second(i); });
        strip_row_->addWidget(thumb);
        thumbs_.append(thumb);
    }
    strip_row_->addWidget(styled_label(t("image.switch_keys"), caption + " font-size: 11px;", strip_));
    strip_row_->addStretch(1);
}

// `index` must be valid for run.metrics, because it is used unchecked. A becomes `index`.
void ImagePane::select(const RunView& run, int index, WindowMode mode) {
    const Metrics& record = run.metrics[static_cast<std::size_t>(index)];
    const int previous = first_;
    first_ = index;
    // If the new A is the chosen B, the pair is swapped rather than broken. Example: A = 0 and B =
    // 2, then select(2) gives A = 2 and B = 0. With no previous A, B is dropped and refresh_views
    // picks a default.
    if (second_chosen_ && second_ == index) {
        // A takes B's place: B becomes the previous A, so that the pair stays a pair.
        second_ = previous >= 0 && previous != index ? previous : -1;
        second_chosen_ = second_ >= 0;
    }
    const auto image =
        std::find_if(run.images.begin(), run.images.end(),
                     [&record](const LoadedImage& loaded) { return loaded.path == record.path; });
    // The size check covers a run whose strip was not rebuilt by show_run. In that case the view
    // keeps what it shows.
    if (image != run.images.end() && index < static_cast<int>(versions_.size())) {
        std::optional<ViewImage>& view = versions_[static_cast<std::size_t>(index)].view;
        view = ViewImage{
            *image, QPoint(record.align_shift.first, record.align_shift.second), record.rect, mode, {}};
        // Only a replaced view is handed to the image views again.
        refresh_views();
    }
    restyle_thumbs();
    // The loupe shows the record's crop, its base file name and its verdict.
    loupe_->set_content(thumb_for(record), QFileInfo(record.name).completeBaseName(), record.verdict);
    set_subtitle({});
}

// Empties every list and index before sync_switches, so the switches end up disabled and
// unchecked.
void ImagePane::clear() {
    clear_layout(strip_row_);
    thumbs_.clear();
    versions_.clear();
    first_ = -1;
    second_ = -1;
    second_chosen_ = false;
    set_comparing(false);
    sync_switches();
    image_view_->clear();
    second_view_->clear();
}

void ImagePane::set_align(bool align) {
    // Only the check mark: whoever sets it starts the run that uses it.
    const QSignalBlocker quiet(align_check_);
    align_check_->setChecked(align);
}

bool ImagePane::align() const {
    return align_check_->isChecked();
}

bool ImagePane::only_this() const {
    return only_this_->isChecked();
}

void ImagePane::set_comparing(bool comparing) {
    // Two versions are needed. A request to turn on with fewer leaves the comparison off.
    comparing = comparing && versions_.size() >= 2;
    // A request that changes nothing still resyncs. This puts back a check mark that a menu entry
    // or the box changed on its own, for example a request refused above.
    if (comparing == comparing_) {
        sync_switches();
        return;
    }
    comparing_ = comparing;
    // Any change stops blinking. The button is unchecked with its signals blocked, so unchecking
    // it does not reach Blinker::set_running; the blinker gets only its own reset.
    blinker_.reset();
    {
        const QSignalBlocker quiet(blink_button_);
        blink_button_->setChecked(false);
    }
    sync_switches();
    // refresh_views may pick a default B, and restyle_thumbs reads second_. So the views are
    // refreshed before the thumbnails are restyled.
    refresh_views();
    restyle_thumbs();
}

void ImagePane::set_compare_mode(CompareMode mode) {
    // Changing mode stops a running blink, in the same way set_comparing does.
    if (mode != mode_) {
        mode_ = mode;
        blinker_.reset();
        const QSignalBlocker quiet(blink_button_);
        blink_button_->setChecked(false);
    }
    // Choosing a mode also turns the comparison on. set_comparing then does the syncing and
    // refreshing. With fewer than two versions the new mode_ is kept but the comparison stays off.
    if (!comparing_) {
        set_comparing(true);
        return;
    }
    sync_switches();
    refresh_views();
}

void ImagePane::choose_second(int index) {
    // Out-of-range indices and A itself are ignored.
    if (index < 0 || index >= static_cast<int>(versions_.size()) || index == first_) {
        return;
    }
    second_ = index;
    // A chosen B is no longer replaced by default_second, and show_run keeps it across reruns.
    second_chosen_ = true;
    refresh_views();
    // Also runs when not comparing. refresh_views then just shows A, and the new B appears once
    // the comparison is on.
    restyle_thumbs();
}

// Pushes comparing_, mode_ and the number of versions into every switch. QAction::setChecked emits
// `toggled` but not `triggered`, so the action connections above are not re-entered. The check box
// needs an explicit blocker because it is wired through `toggled`.
void ImagePane::sync_switches() {
    const bool possible = versions_.size() >= 2;
    {
        const QSignalBlocker quiet(compare_check_);
        compare_check_->setEnabled(possible);
        compare_check_->setChecked(comparing_);
    }
    compare_action_->setEnabled(possible);
    compare_action_->setChecked(comparing_);
    for (int i = 0; i < mode_actions_.size(); ++i) {
        mode_actions_[i]->setEnabled(possible);
        // A mode entry shows checked only while comparing, and only the entry for the current
        // mode.
        mode_actions_[i]->setChecked(comparing_ && MODES[i] == mode_);
    }
    compare_switch_->set_current(mode_key(mode_), false);
    compare_bar_->setVisible(comparing_);
    // The blink button and the extra hint belong to the blink mode only.
    blink_button_->setVisible(mode_ == CompareMode::Blink);
    compare_hint_->setText(mode_ == CompareMode::Blink
                               ? t("image.compare_hint") + "  ·  " + t("image.blink_hint")
                               : t("image.compare_hint"));
}

QString ImagePane::caption(const Version& version, const char* slot) const {
    // A rank of 0 or less uses the unranked caption, which has neither rank nor points. Points are
    // printed with one decimal.
    if (version.rank <= 0) {
        return t("image.caption_unranked", {{"slot", slot}, {"name", version.name}});
    }
    return t(
        "image.caption",
        {{"slot", slot}, {"name", version.name}, {"rank", version.rank}, {"points", num(version.score, 1)}});
}

void ImagePane::refresh_views() {
    const int count = static_cast<int>(versions_.size());
    // Without a user-chosen B, B is recomputed on every refresh, so it follows A. Example: ranks
    // {1, 2, 3} with A = 0 give B = 1. With A = 1, B becomes 0.
    if (comparing_ && !second_chosen_) {
        std::vector<int> ranks;
        for (const Version& version : versions_) {
            ranks.push_back(version.rank);
        }
        second_ = default_second(ranks, first_).value_or(-1);
    }
    // Both versions must be in range and must have an image in the run. Otherwise the pane falls
    // back to showing A alone.
    const bool valid = comparing_ && first_ >= 0 && first_ < count && second_ >= 0 && second_ < count &&
                       versions_[static_cast<std::size_t>(first_)].view &&
                       versions_[static_cast<std::size_t>(second_)].view;
    if (!valid) {
        image_view_->set_second(std::nullopt);
        image_view_->set_content(ViewContent::First);
        image_view_->set_editable(true);
        second_view_->hide();
        // The cleared caption lets the view show its window-mode hint instead. mode_hint falls
        // back to that hint when the caption is empty.
        if (first_ >= 0 && first_ < count && versions_[static_cast<std::size_t>(first_)].view) {
            ViewImage a = *versions_[static_cast<std::size_t>(first_)].view;
            a.caption.clear();
            image_view_->set_image(a);
        }
        return;
    }
    ViewImage a = *versions_[static_cast<std::size_t>(first_)].view;
    a.caption = caption(versions_[static_cast<std::size_t>(first_)], "A");
    ViewImage b = *versions_[static_cast<std::size_t>(second_)].view;
    b.caption = caption(versions_[static_cast<std::size_t>(second_)], "B");
    image_view_->set_image(a);
    // Side by side, the first view holds A alone and stays editable, and the second view shows B.
    // In blink and difference modes the first view holds both images, cannot be edited and chooses
    // what to draw through set_content.
    const bool side = mode_ == CompareMode::SideBySide;
    image_view_->set_second(side ? std::nullopt : std::optional(b));
    image_view_->set_editable(side);
    image_view_->set_content(mode_ == CompareMode::Difference ? ViewContent::Difference
                             : mode_ == CompareMode::Blink && blinker_.showing_second() ? ViewContent::Second
                                                                                        : ViewContent::First);
    second_view_->setVisible(side);
    if (side) {
        second_view_->set_image(b);
        // B starts at A's scale and centre. From then on each view follows the other through
        // view_changed.
        second_view_->follow(*image_view_);
    }
}

// Ignored unless the pane is comparing in blink mode, so a blinker that keeps running cannot
// change a plain view.
void ImagePane::show_blink_phase(bool second) {
    if (comparing_ && mode_ == CompareMode::Blink) {
        image_view_->set_content(second ? ViewContent::Second : ViewContent::First);
    }
}

bool ImagePane::handle_key(const QKeyEvent& event) {
    const bool press = event.type() == QEvent::KeyPress;
    if (event.key() == Qt::Key_Space) {
        const bool blink = comparing_ && mode_ == CompareMode::Blink;
        const bool over_view = image_view_->underMouse() || second_view_->underMouse();
        // Space is taken while blinking, while the pointer is over either view, or for the release
        // of a press taken earlier (space_held_). Press and release therefore always pair up.
        if (!blink && !over_view && !space_held_) {
            return false;
        }
        // Auto-repeat is swallowed without acting, so holding Space does not press the blinker
        // again and again.
        if (event.isAutoRepeat()) {
            return true;
        }
        // The views read this flag on a mouse press to start panning.
        space_held_ = press;
        image_view_->set_space_held(press);
        second_view_->set_space_held(press);
        if (blink) {
            if (press) {
                blinker_.press();
            } else {
                blinker_.release();
            }
        }
        return true;
    }
    // The arrows act only on a press, and only while the first view is zoomed.
    if (!press || !image_view_->zoomed()) {
        return false;
    }
    const double step = ImageView::KEY_PAN;
    switch (event.key()) {
    case Qt::Key_Left:
        // A positive x moves the picture right, so Left shows more of the image's left side.
        // pan_by returns false when the view is not zoomed.
        return image_view_->pan_by({step, 0.0});
    case Qt::Key_Right:
        return image_view_->pan_by({-step, 0.0});
    case Qt::Key_Up:
        return image_view_->pan_by({0.0, step});
    case Qt::Key_Down:
        return image_view_->pan_by({0.0, -step});
    default:
        return false;
    }
}

// A's frame is solid and takes precedence. B's frame is dashed and is shown only while comparing.
// Every other thumbnail gets the thin plain frame, which also clears any earlier mark.
void ImagePane::restyle_thumbs() {
    for (int i = 0; i < thumbs_.size(); ++i) {
        QString style = QStringLiteral("border: 1px solid %1; border-radius: 8px;").arg(C.LINE);
        if (i == first_) {
            style = QStringLiteral("border: 2px solid %1; border-radius: 8px;").arg(C.ACCENT_HI);
        } else if (comparing_ && i == second_) {
            style = QStringLiteral("border: 2px dashed %1; border-radius: 8px;").arg(C.BLUE_HI);
        }
        thumbs_[i]->setStyleSheet(style);
    }
}

} // namespace keenstack::ui
