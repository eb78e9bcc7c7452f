// SPDX-License-Identifier: MIT
#pragma once

// The image card: the strip of versions, the image view with the measurement window, the loupe
// beside it, the switches of the window in the card's head, and the comparison of two versions by
// eye (side by side, blinking or as their difference).

#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "analysis/core/image.h"
#include "analysis/presentation.h"
#include "ui/blinker.h"
#include "ui/comparison.h"
#include "ui/imageview.h"
#include "ui/widgets.h"

class QAction;
class QCheckBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace keenstack::ui {

/// How the window of the image at `path` came about, as the image view names it.
WindowMode window_mode(const Comparison& comparison, const QString& path);

/// How two versions are compared.
enum class CompareMode { SideBySide, Blink, Difference };

/// The version to compare with the one at `first` when the user has chosen none, from the records'
/// ranks (0 = unranked): the best-ranked other one (the runner-up beside the winner), else the
/// next one; absent with fewer than two.
std::optional<int> default_second(const std::vector<int>& ranks, int first);

class ImagePane final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImagePane)

public:
    explicit ImagePane(QWidget* parent = nullptr);

    /// The strip of versions for the records of `run`, shown with more than one (`_rebuild_thumbs`).
    void show_run(const RunView& run);
    /// Shows the record at `index` of `run` in the view, at its measured window, and in the loupe,
    /// and marks its thumbnail; it is version A of a comparison. A record whose image is not among
    /// the run's keeps the view as it is.
    void select(const RunView& run, int index, WindowMode mode);
    /// No strip, no image, no comparison.
    void clear();
    /// Sets the alignment switch without reporting it.
    void set_align(bool align);
    bool align() const;
    /// Whether a window drawn now belongs to the selected image alone.
    bool only_this() const;

    /// Turns the comparison of A and B on or off; on needs two versions.
    void set_comparing(bool comparing);
    bool comparing() const { return comparing_; }
    /// Turns the comparison on in `mode`.
    void set_compare_mode(CompareMode mode);
    CompareMode compare_mode() const { return mode_; }
    /// Makes the version at `index` B; A itself changes nothing.
    void choose_second(int index);
    /// Version A and B as positions of the run's records; -1 for none.
    int first() const { return first_; }
    int second() const { return second_; }

    /// A key that reaches the window wherever the focus is, except in a text field: Space (blinks in
    /// the blink comparison, pans while held over the image) and the arrows, which pan a zoomed
    /// image. True when the pane took it.
    bool handle_key(const QKeyEvent& event);
    /// The entries of the View menu for zooming and comparing, with their keys.
    QList<QAction*> zoom_actions() const { return zoom_actions_; }
    QList<QAction*> compare_actions() const { return compare_actions_; }

    ImageView* image_view() const { return image_view_; }
    /// The view of B beside A while comparing side by side.
    ImageView* second_view() const { return second_view_; }
    Blinker& blinker() { return blinker_; }
    LoupePanel* loupe() const { return loupe_; }
    QWidget* strip() const { return strip_; }
    /// The strip's thumbnails, one per record while there is more than one.
    const QList<QLabel*>& thumbs() const { return thumbs_; }
    QCheckBox* align_check() const { return align_check_; }
    QCheckBox* only_this_check() const { return only_this_; }
    QCheckBox* compare_check() const { return compare_check_; }
    Segmented* compare_switch() const { return compare_switch_; }
    QPushButton* blink_button() const { return blink_button_; }
    QPushButton* reset_button() const { return reset_button_; }

signals:
    /// A thumbnail was pressed.
    void image_clicked(int index);
    /// The user drew or moved the window in the view.
    void window_drawn(keenstack::Rect rect);
    void align_toggled(bool align);
    void reset_requested();

private:
    /// One record as the views show it.
    struct Version {
        std::optional<ViewImage> view; ///< absent when its image is not among the run's
        QString name;
        int rank = 0; ///< 0 = unranked
        double score = 0.0;
        QString path;
    };

    void build_actions();
    QWidget* build_compare_bar();
    /// Frames the thumbnail of the selected image (`_restyle_thumbs`) and marks B while comparing.
    void restyle_thumbs();
    QString caption(const Version& version, const char* slot) const;
    /// Hands A and B to the views as the comparison's state asks.
    void refresh_views();
    void show_blink_phase(bool second);
    void sync_switches();

    QWidget* strip_ = nullptr;
    QHBoxLayout* strip_row_ = nullptr;
    QList<QLabel*> thumbs_;
    QWidget* compare_bar_ = nullptr;
    Segmented* compare_switch_ = nullptr;
    QPushButton* blink_button_ = nullptr;
    QLabel* compare_hint_ = nullptr;
    ImageView* image_view_ = nullptr;
    ImageView* second_view_ = nullptr;
    LoupePanel* loupe_ = nullptr;
    QCheckBox* align_check_ = nullptr;
    QCheckBox* only_this_ = nullptr;
    QCheckBox* compare_check_ = nullptr;
    QPushButton* reset_button_ = nullptr;
    QList<QAction*> zoom_actions_;
    QList<QAction*> compare_actions_;
    QAction* compare_action_ = nullptr;
    QList<QAction*> mode_actions_;

    std::vector<Version> versions_;
    int first_ = -1;
    int second_ = -1;
    bool second_chosen_ = false;
    bool comparing_ = false;
    CompareMode mode_ = CompareMode::SideBySide;
    bool space_held_ = false;
    Blinker blinker_;
};

} // namespace keenstack::ui
