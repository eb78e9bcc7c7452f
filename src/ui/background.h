// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

#include "base/paths.h"

class QPaintEvent;

// The window's backdrop: gradients with a darkened picture of the Moon on the right.
namespace keenstack::ui {

/// The asset `basename` as a pixmap; absent when the asset is missing or cannot be decoded.
std::optional<QPixmap> load_pixmap(const QString& basename, const QString& asset_dir = ASSET_DIR);

/// `pixmap` cut to the bounding box of the pixels of the file at `path` that are brighter than
/// 0.14 times its brightest (BT.601 luma), so that the disc fills the picture. Unchanged when the
/// file cannot be decoded, nothing is bright, or the box is narrower or lower than 32 pixels.
QPixmap trim_dark_border(const QPixmap& pixmap, const QString& path);

/// `pixmap` faded out in a circle: opaque to 0.4664 times its width from the centre, clear from
/// 0.53 times its width, so that no rectangle shows against the window's gradient.
QPixmap feather(const QPixmap& pixmap);

/// The asset "background" trimmed, feathered and scaled down to at most 1800 pixels of height;
/// absent without the asset.
std::optional<QPixmap> load_background(const QString& asset_dir = ASSET_DIR);

/// Where a picture of `picture` size lands in a backdrop of `area` size: scaled into a square
/// beside the right edge, centred vertically.
QRect background_picture_rect(QSize area, QSize picture);

/// The main window's central widget: paints the backdrop behind all content.
class BackgroundWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundWidget)

public:
    explicit BackgroundWidget(std::optional<QPixmap> picture, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QPixmap> picture_;
    // The picture at the size of the last paint, so that a repaint without resize scales nothing.
    QPixmap scaled_;
};

} // namespace keenstack::ui
