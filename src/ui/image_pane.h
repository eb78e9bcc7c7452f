// SPDX-License-Identifier: MIT
#pragma once

// The image card: the strip of versions, the image view with the measurement window, the loupe
// beside it, and the switches of the window in the card's head.

#include <QList>
#include <QString>

#include "analysis/core/image.h"
#include "analysis/presentation.h"
#include "ui/comparison.h"
#include "ui/imageview.h"
#include "ui/widgets.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace keenstack::ui {

/// How the window of the image at `path` came about, as the image view names it.
WindowMode window_mode(const Comparison& comparison, const QString& path);

class ImagePane final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImagePane)

public:
    explicit ImagePane(QWidget* parent = nullptr);

    /// The strip of versions for the records of `run`, shown with more than one (`_rebuild_thumbs`).
    void show_run(const RunView& run);
    /// Shows the record at `index` of `run` in the view, at its measured window, and in the loupe,
    /// and marks its thumbnail. A record whose image is not among the run's keeps the view as it is.
    void select(const RunView& run, int index, WindowMode mode);
    /// No strip, no image.
    void clear();
    /// Sets the alignment switch without reporting it.
    void set_align(bool align);
    bool align() const;
    /// Whether a window drawn now belongs to the selected image alone.
    bool only_this() const;

    ImageView* image_view() const { return image_view_; }
    LoupePanel* loupe() const { return loupe_; }
    QWidget* strip() const { return strip_; }
    /// The strip's thumbnails, one per record while there is more than one.
    const QList<QLabel*>& thumbs() const { return thumbs_; }
    QCheckBox* align_check() const { return align_check_; }
    QCheckBox* only_this_check() const { return only_this_; }
    QPushButton* reset_button() const { return reset_button_; }

signals:
    /// A thumbnail was pressed.
    void image_clicked(int index);
    /// The user drew or moved the window in the view.
    void window_drawn(keenstack::Rect rect);
    void align_toggled(bool align);
    void reset_requested();

private:
    /// Frames the thumbnail of the selected image (`_restyle_thumbs`).
    void restyle_thumbs(int selected);

    QWidget* strip_ = nullptr;
    QHBoxLayout* strip_row_ = nullptr;
    QList<QLabel*> thumbs_;
    ImageView* image_view_ = nullptr;
    LoupePanel* loupe_ = nullptr;
    QCheckBox* align_check_ = nullptr;
    QCheckBox* only_this_ = nullptr;
    QPushButton* reset_button_ = nullptr;
};

} // namespace keenstack::ui
