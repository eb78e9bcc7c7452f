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

#include <array>
#include <optional>

#include "analysis/core/display.h"
#include "analysis/core/image.h"
#include "analysis/core/metrics.h"
#include "analysis/core/plane.h"
#include "ui/render.h"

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

/// What the view draws of the versions it holds.
enum class ViewContent {
    First,      ///< the first version (A)
    Second,     ///< the second version (B), where the first one would be
    Difference, ///< A − B on a colour scale centred on zero
};

/// One version as the view draws it: its planes, the alignment shift of its record and its window.
struct ViewImage {
    LoadedImage image;
    /// The record's alignment shift: the feature at point p of the run's first image lies at
    /// p − shift here. The view draws every version shifted back, so one feature meets one pixel.
    QPoint shift;
    std::optional<Rect> window;
    WindowMode mode = WindowMode::Auto;
    /// Shown in the top-left corner instead of the window's mode hint when not empty.
    QString caption;
};

/// The large image view: shows one image with its measurement window, zooms at the pointer from
/// the whole image up to eight device pixels per image pixel, pans a zoomed image and lets the user
/// draw, move and resize the window. It only proposes a window (rect_drawn); it shows a new one once
/// the owner hands it back with set_rect. Where a screen pixel covers less than one pixel of the
/// display copy it draws the native plane itself, only the visible part, in device pixels. It can
/// also hold a second version (B) to show in place of the first or as the difference of the two.
class ImageView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageView)

public:
    static constexpr double MIN_ZOOM = 1.0;
    /// The zoom factor over the whole image reaches at least this ...
    static constexpr double MAX_ZOOM = 12.0;
    /// ... and at least this many device pixels per image pixel, whatever the image's size.
    static constexpr double MAX_PIXEL_SCALE = 8.0;
    /// The smallest window, in image pixels, that can be drawn or resized to.
    static constexpr int MIN_WINDOW = 64;
    /// The reach of a corner handle in screen pixels.
    static constexpr int HANDLE_GRAB = 12;
    /// The reach of the window's frame while zoomed, in screen pixels on either side of the line.
    static constexpr int FRAME_GRAB = 6;
    /// One arrow key moves a zoomed image by this many screen pixels.
    static constexpr double KEY_PAN = 60.0;

    explicit ImageView(QWidget* parent = nullptr);

    /// Shows `image`, the space of every Rect its native size. An image of another native size
    /// resets zoom and pan, one of the same size keeps them, so that versions of one recording are
    /// compared at the same spot.
    void set_image(const ViewImage& image);
    /// The second version, or none; it is drawn at the scale and spot of the first.
    void set_second(const std::optional<ViewImage>& image);
    void set_content(ViewContent content);
    ViewContent content() const { return content_; }
    void set_rect(std::optional<Rect> rect, WindowMode mode = WindowMode::Auto);
    /// Whether presses may draw, move and resize the window; panning and zooming work regardless.
    void set_editable(bool editable);
    /// Whether Space is held: a press with any button then pans.
    void set_space_held(bool held);
    /// No image and no window; zoom, pan and native size stay.
    void clear();
    /// The whole image again: zoom 1, no pan.
    void reset_view();
    /// One device pixel per image pixel, at the pointer when it is over the view, else at its centre.
    void zoom_one_to_one();
    /// One wheel notch in or out, at the pointer or the centre as for zoom_one_to_one.
    void zoom_step(int notches);
    /// Moves a zoomed image by `delta` screen pixels; false (and nothing moves) when not zoomed.
    bool pan_by(QPointF delta);
    /// Takes over the scale and the spot of `leader`: the same feature under the same pixel of both.
    void follow(const ImageView& leader);
    double zoom_level() const { return zoom_; }
    /// The largest zoom factor for the image shown.
    double max_zoom() const;
    /// Device pixels per image pixel as drawn now; 0 without image.
    double pixel_scale() const;
    bool zoomed() const;

    const QString& image_name() const { return first_.view.image.name; }
    std::optional<Rect> window() const { return first_.view.window; }
    WindowMode mode() const { return first_.view.mode; }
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
    /// The range of the difference's colour scale (luminance, 0 … 1) for the versions held; 0
    /// without a second version.
    double difference_range() const;
    /// The text beside the difference's colour bar: its range in per cent of full scale, or that
    /// the versions do not differ.
    QString scale_text() const;

    /// The zoom badge's text and box as they would be painted now, top right.
    QString badge_text() const;
    QRectF badge_rect() const;
    /// The mode hint (or the caption) as it would be painted now: its text, shortened with "…"
    /// where the view is too narrow, and its box, which never meets the badge's.
    struct ModeHint {
        QString text;
        QRectF box;
    };
    ModeHint mode_hint() const;

signals:
    /// A new window in native image pixels, already clipped to the image.
    void rect_drawn(keenstack::Rect rect);
    void zoom_changed(double zoom);
    /// Zoom or pan changed by the user or by a reset; not by follow().
    void view_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// A zoomed image keeps its scale and the image point at the centre; the whole image stays whole.
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Handle { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };

    /// The square drawn now, in screen pixels, and its live size in image pixels (0 for none).
    struct Square {
        QRectF screen;
        int live_size = 0;
    };

    /// A version with the stretch of its display copy, worked out once when it is handed over.
    struct Held {
        ViewImage view;
        DisplayStretch stretch;
    };

    /// The last picture rendered and what it was rendered from, so that a repaint of the overlays
    /// alone reuses it.
    struct Rendered {
        const float* first = nullptr;
        const float* second = nullptr;
        ViewContent content = ViewContent::First;
        Sampling sampling;
        QSize size;
        QImage image;
    };

    /// fit_rect for a widget of `size`.
    QRectF fit_for(QSize size) const;
    /// Shows `scale` screen pixels per image pixel with the shared point `centre` (an image point
    /// plus its shift) at the widget's centre.
    void place(double scale, QPointF centre);
    const Held* shown() const;
    /// Where the version drawn now lies on screen, and the part of it inside the view.
    QRectF placed_rect() const;
    QRectF image_area() const;
    /// The shift of the version drawn now.
    QPoint shown_shift() const;
    bool has_image() const;
    QPointF anchor() const;
    void zoom_at(double factor, QPointF anchor);
    void zoom_to(double zoom, QPointF anchor);
    void clamp_pan();
    void start_pan(QPoint position);
    Handle hit_test(QPointF point) const;
    Rect window_from_handle(QPoint position) const;
    int drawn_size(QPoint end) const;
    void update_cursor(QPoint position);
    std::optional<Square> current_square() const;
    void paint_image(QPainter& painter);
    void paint_window(QPainter& painter, const Square& square) const;
    void paint_badge(QPainter& painter) const;
    void paint_mode_hint(QPainter& painter) const;
    void paint_scale(QPainter& painter) const;

    Held first_;
    std::optional<Held> second_;
    ViewContent content_ = ViewContent::First;
    mutable std::optional<double> difference_range_;
    Rendered rendered_;
    QSize native_size_;
    double zoom_ = 1.0;
    QPointF pan_;
    bool editable_ = true;
    bool space_held_ = false;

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
