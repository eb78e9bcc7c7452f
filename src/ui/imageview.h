// SPDX-License-Identifier: MIT
#pragma once

// The image view with the measurement window, and the display stretch of planes to pixmaps.

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

#include "analysis/core/image.h"
#include "analysis/core/metrics.h"
#include "analysis/core/plane.h"

namespace keenstack::ui {

/// A luminance plane as an 8-bit grey image with the display stretch (see display_stretch); a null
/// image for an absent or empty plane. Needs no QApplication.
QImage array_to_image(const std::optional<Plane>& data);
/// array_to_image as a pixmap, for widgets.
QPixmap array_to_pixmap(const std::optional<Plane>& data);
/// The record's measured crop as a pixmap (`_thumb_for`); null without a crop.
QPixmap thumb_for(const Metrics& record);

/// Who set the measurement window that the view shows.
enum class WindowMode {
    Auto,   ///< found automatically
    Shared, ///< set by the user for every image
    Single, ///< set by the user for this image only
};

/// The large image view: shows one image with its measurement window, zooms at the pointer, pans
/// a zoomed image and lets the user draw, move and resize the window. It only proposes a window
/// (rect_drawn); it shows a new one once the owner hands it back with set_rect.
class ImageView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageView)

public:
    static constexpr double MIN_ZOOM = 1.0;
    static constexpr double MAX_ZOOM = 12.0;
    /// The smallest window, in image pixels, that can be drawn or resized to.
    static constexpr int MIN_WINDOW = 64;
    /// The reach of a corner handle in screen pixels.
    static constexpr int HANDLE_GRAB = 12;

    explicit ImageView(QWidget* parent = nullptr);

    /// Shows `preview` (absent: no image) for an image of `native_size` pixels, the space of every
    /// Rect; the preview may be smaller. An image of another native size resets zoom and pan, one of
    /// the same size keeps them, so that versions of one recording are compared at the same spot.
    void set_image(const std::optional<Plane>& preview, QSize native_size, const QString& name = {});
    void set_rect(std::optional<Rect> rect, WindowMode mode = WindowMode::Auto);
    /// No image and no window; zoom, pan and native size stay.
    void clear();
    /// The whole image again: zoom 1, no pan.
    void reset_view();
    double zoom_level() const { return zoom_; }

    const QString& image_name() const { return name_; }
    std::optional<Rect> window() const { return rect_; }
    WindowMode mode() const { return mode_; }
    QPointF pan() const { return pan_; }

    /// Where the whole image lies at zoom 1: the widget less a 16 px border, keeping the aspect.
    QRectF fit_rect() const;
    /// Where the image lies on screen now.
    QRectF display_rect() const;
    /// Image point → screen point; (0, 0) without a display rectangle.
    QPointF image_to_screen(QPointF point) const;
    QRectF image_to_screen(const Rect& window) const;
    /// Screen point → image point, unclamped; (0, 0) without a display rectangle.
    QPointF screen_to_image(QPointF point) const;
    /// The text of the window's size label as it would be painted now; empty when none is.
    QString size_label() const;

    /// The zoom badge's box as it would be painted now, top right.
    QRectF badge_rect() const;
    /// The mode hint as it would be painted now: its text, shortened with "…" where the view is
    /// too narrow, and its box, which never meets the badge's.
    struct ModeHint {
        QString text;
        QRectF box;
    };
    ModeHint mode_hint() const;

signals:
    /// A new window in native image pixels, already clipped to the image.
    void rect_drawn(keenstack::Rect rect);
    void zoom_changed(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Handle { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };

    /// The square drawn now, in screen pixels, and its live size in image pixels (0 for none).
    struct Square {
        QRectF screen;
        int live_size = 0;
    };

    void prepare_fitted();
    bool zoomed() const;
    bool has_image() const;
    void zoom_at(double factor, QPointF anchor);
    void clamp_pan();
    Handle hit_test(QPointF point) const;
    Rect window_from_handle(QPoint position) const;
    int drawn_size(QPoint end) const;
    std::optional<Square> current_square() const;
    void paint_image(QPainter& painter) const;
    void paint_window(QPainter& painter, const Square& square) const;
    QString badge_text() const;
    void paint_badge(QPainter& painter) const;
    void paint_mode_hint(QPainter& painter) const;

    Plane preview_; // kept only to know when set_image hands the same image again
    QImage image_;
    QPixmap pixmap_;
    // The image scaled once to the fit rectangle: at zoom 1 painting is a plain copy, and shrinking
    // by averaging shows fine detail without the aliasing of sampling.
    QPixmap fitted_;
    QSize native_size_;
    QString name_;
    std::optional<Rect> rect_;
    WindowMode mode_ = WindowMode::Auto;
    double zoom_ = 1.0;
    QPointF pan_;

    bool drawing_ = false;
    bool panning_ = false;
    QPoint drag_start_;
    QPoint drag_current_;
    QPoint last_pan_;
    Handle handle_ = Handle::None;
    Rect grabbed_;
    std::optional<Rect> live_;
};

} // namespace keenstack::ui
