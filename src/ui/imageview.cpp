// SPDX-License-Identifier: MIT
#include "ui/imageview.h"

#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "analysis/core/numeric.h"
#include "i18n/i18n.h"
#include "ui/theme.h"

namespace keenstack::ui {

namespace {

// Free space around the fitted image.
constexpr double BORDER = 16.0;
// Zoom factor of one wheel notch; a notch is 120 units of angle or, on touch pads, 50 pixels.
constexpr double NOTCH_FACTOR = 1.18;
constexpr double NOTCH_ANGLE = 120.0;
constexpr double NOTCH_PIXELS = 50.0;
// Above this the view counts as zoomed: zooming out by steps never lands exactly on 1.
constexpr double ZOOMED_ABOVE = 1.0001;
// Within this of 1 the zoom shows the fit rectangle itself.
constexpr double FIT_TOLERANCE = 1e-4;
// Side length, in screen pixels, of the squares drawn on the window's corners.
constexpr double CORNER_MARK = 7.0;
// Font size of the zoom badge and the colour scale, in points.
constexpr double BADGE_POINTS = 10.0;
// Distance of the badge and the colour scale from the view's right edge.
constexpr double BADGE_MARGIN = 14.0;
// Font size of the mode hint and its distance from the view's left edge.
constexpr double HINT_POINTS = 10.5;
constexpr double HINT_MARGIN = 14.0;
// The least room between the mode hint and the zoom badge beside it.
constexpr double HINT_GAP = 8.0;
// The difference's colour bar in its box at the bottom right.
constexpr double SCALE_BAR = 84.0;

// Colours given as strings for qcolor. In order: the ground around the picture, the dimming
// outside the window, the size label's fill and frame, and the fill behind the badge, hint and
// scale.
const char* const BACKGROUND = "rgba(5, 8, 13, 150)";
const char* const DIMMING = "rgba(5, 8, 13, 130)";
const char* const LABEL_FILL = "rgba(5, 8, 13, 215)";
const char* const LABEL_LINE = "rgba(143, 192, 255, 105)";
const char* const BADGE_FILL = "rgba(9, 14, 24, 210)";

// Screen positions are whole pixels, ties going to the even one as everywhere in the program.
QPoint rounded(QPointF point) {
    // For example, 10.5 becomes 10 and 11.5 becomes 12.
    return {static_cast<int>(round_half_even_int(point.x())),
            static_cast<int>(round_half_even_int(point.y()))};
}

// Truncation goes toward zero, so a drag of -0.7 image pixels counts as 0, just as +0.7 does.
int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

// A rounded box with a centred text, as the label, badge and hint draw it.
void paint_box(QPainter& painter, const QRectF& box, double radius, const char* fill, const char* line,
               const QFont& font, const char* text_color, const QString& text) {
    // A one-pixel frame in the line colour around the fill, then the text centred in the box.
    painter.setPen(QPen(qcolor(line), 1.0));
    painter.setBrush(qcolor(fill));
    painter.drawRoundedRect(box, radius, radius);
    painter.setFont(font);
    painter.setPen(qcolor(text_color));
    painter.drawText(box, Qt::AlignCenter, text);
}

double text_width(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// `all` less `hole` filled with `color`, as four plain bands: a path around the hole would send
// every pixel through the rasteriser.
void fill_around(QPainter& painter, const QRectF& all, const QRectF& hole_wanted, const QColor& color) {
    // The hole is first cut down to `all`, so no band reaches outside it. A hole that misses `all`
    // fills `all` whole.
    const QRectF hole = hole_wanted.intersected(all);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (hole.isEmpty()) {
        painter.fillRect(all, color);
    } else {
        // The top and bottom bands span the full width. The side bands cover only the hole's
        // height, so no area is painted twice, which would darken it under a translucent colour.
        painter.fillRect(QRectF(all.left(), all.top(), all.width(), hole.top() - all.top()), color);
        painter.fillRect(QRectF(all.left(), hole.bottom(), all.width(), all.bottom() - hole.bottom()), color);
        painter.fillRect(QRectF(all.left(), hole.top(), hole.left() - all.left(), hole.height()), color);
        painter.fillRect(QRectF(hole.right(), hole.top(), all.right() - hole.right(), hole.height()), color);
    }
    painter.restore();
}

// A share as the badge and the colour scale print it: whole per cent from 10 on, finer below.
QString percent_text(double percent) {
    // For example, 12.3 is printed with no decimals, 3.45 with one and 0.45 with two.
    return num(percent, percent >= 10.0 ? 0 : (percent >= 1.0 ? 1 : 2));
}

// The plane a version is drawn from at `device_scale` device pixels per native pixel, and how
// many of its pixels make one native pixel: the display copy while a device pixel covers at least
// one of its pixels, the native plane beyond.
struct Source {
    // per_native is the preview's width over the native width. For example, a 1000-pixel preview
    // of a 4000-pixel image gives 0.25.
    const Plane* plane = nullptr;
    double per_native = 1.0;
};

// With per_native 0.25, a device scale of 0.2 uses the preview and 0.5 uses the native plane. If
// the native plane is empty the preview is always used. Without a usable preview, or with zero
// native width, the native plane is used.
Source source_for(const LoadedImage& image, double device_scale) {
    if (image.preview && !image.preview->empty() && image.data.width() > 0) {
        const double per_native = static_cast<double>(image.preview->width()) / image.data.width();
        if (device_scale <= per_native || image.data.empty()) {
            return {&*image.preview, per_native};
        }
    }
    return {&image.data, 1.0};
}

// The stretch is taken from the preview whenever one exists, whichever plane source_for later
// draws from.
DisplayStretch stretch_of(const LoadedImage& image) {
    return display_bounds(image.preview && !image.preview->empty() ? *image.preview : image.data);
}

// Two images count as one when their native planes share storage, or when both are empty. This
// lets the views reuse a stretch they already hold.
bool same_planes(const LoadedImage& a, const LoadedImage& b) {
    return a.data.shares_storage_with(b.data) || (a.data.empty() && b.data.empty());
}

} // namespace

// The plane is stretched to 8-bit grey with rows packed at `width` bytes. The QImage only wraps
// grey.bytes, so it is copied before `grey` goes out of scope.
QImage array_to_image(const std::optional<Plane>& data) {
    if (!data || data->empty()) {
        return {};
    }
    const GreyImage grey = display_stretch(*data);
    const QImage view(grey.bytes.data(), grey.width, grey.height, grey.width, QImage::Format_Grayscale8);
    return view.copy();
}

QPixmap array_to_pixmap(const std::optional<Plane>& data) {
    return QPixmap::fromImage(array_to_image(data));
}

// A record without a crop gives an empty pixmap.
QPixmap thumb_for(const Metrics& record) {
    return array_to_pixmap(record.crop);
}

// Mouse tracking delivers moves without a button held, which is what lets update_cursor change the
// cursor while hovering.
ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(360);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void ImageView::set_image(const ViewImage& image) {
    const QSize size(image.image.width(), image.image.height());
    // A new native size resets zoom and pan. Versions of equal size keep the current view when
    // switching between them.
    if (size != native_size_) {
        zoom_ = 1.0;
        pan_ = {};
    }
    // Reselecting the image on screen costs nothing, nor does swapping it with the second one.
    if (!same_planes(image.image, first_.view.image)) {
        // The stretch is reused when the planes are unchanged, and taken from the second image
        // when A is the old B. Otherwise it is computed again.
        first_.stretch = second_ && same_planes(image.image, second_->view.image) ? second_->stretch
                                                                                  : stretch_of(image.image);
    }
    first_.view = image;
    native_size_ = size;
    // The cached difference range depends on both images and their shifts, so any new image drops
    // it.
    difference_range_.reset();
    update();
}

void ImageView::set_second(const std::optional<ViewImage>& image) {
    if (!image) {
        second_.reset();
    } else if (second_ && same_planes(image->image, second_->view.image)) {
        second_->view = *image;
    } else {
        const DisplayStretch stretch =
            same_planes(image->image, first_.view.image) ? first_.stretch : stretch_of(image->image);
        second_ = Held{*image, stretch};
    }
    difference_range_.reset();
    update();
}

// A change of content cancels any drawing, corner drag or live outline in progress. Only the First
// content can be edited.
void ImageView::set_content(ViewContent content) {
    if (content != content_) {
        content_ = content;
        drawing_ = false;
        handle_ = Handle::None;
        live_.reset();
        update();
    }
}

void ImageView::set_rect(std::optional<Rect> rect, WindowMode mode) {
    first_.view.window = rect;
    first_.view.mode = mode;
    update();
}

void ImageView::set_editable(bool editable) {
    editable_ = editable;
    setCursor(editable ? Qt::CrossCursor : Qt::ArrowCursor);
}

void ImageView::set_space_held(bool held) {
    space_held_ = held;
}

// rendered_ is emptied so paint_image cannot reuse the old picture. The empty LoadedImage makes
// has_image false.
void ImageView::clear() {
    first_ = Held{};
    first_.view.image = LoadedImage{};
    second_.reset();
    difference_range_.reset();
    rendered_ = Rendered{};
    update();
}

// Emits both signals so that a view following this one, and any listener to the zoom, return to
// the fit as well.
void ImageView::reset_view() {
    zoom_ = 1.0;
    pan_ = {};
    emit zoom_changed(zoom_);
    emit view_changed();
    update();
}

const ImageView::Held* ImageView::shown() const {
    // Second content without a second image falls back to the first image.
    return content_ == ViewContent::Second && second_ ? &*second_ : &first_;
}

bool ImageView::has_image() const {
    return !first_.view.image.data.empty();
}

bool ImageView::zoomed() const {
    return zoom_ > ZOOMED_ABOVE;
}

// The result is at least MAX_ZOOM. When the fit shows a native pixel small, the limit rises to the
// zoom at which one native pixel covers MAX_PIXEL_SCALE device pixels, which is MAX_PIXEL_SCALE /
// fit_scale.
double ImageView::max_zoom() const {
    const QRectF fit = fit_rect();
    if (fit.isEmpty()) {
        return MAX_ZOOM;
    }
    const double fit_scale = fit.width() / native_size_.width() * devicePixelRatioF();
    return std::max(MAX_ZOOM, MAX_PIXEL_SCALE / fit_scale);
}

// Device pixels per native pixel of the displayed image, which the badge prints as a percentage.
// The result is 0 without an image.
double ImageView::pixel_scale() const {
    const QRectF shown = display_rect();
    if (shown.isEmpty() || native_size_.width() <= 0) {
        return 0.0;
    }
    return shown.width() / native_size_.width() * devicePixelRatioF();
}

QRectF ImageView::fit_rect() const {
    return fit_for(size());
}

// The largest rectangle with the image's aspect ratio inside the widget, less BORDER on each side,
// centred. Example: a widget of 832×432 gives an area of 800×400. A 4000×1000 image then scales by
// min(0.2, 0.4) = 0.2 to 800×200, centred at (416, 216).
QRectF ImageView::fit_for(QSize size) const {
    if (!has_image() || native_size_.width() <= 0 || native_size_.height() <= 0) {
        return {};
    }
    const QRectF area = QRectF(QPointF(), QSizeF(size)).adjusted(BORDER, BORDER, -BORDER, -BORDER);
    if (area.width() <= 0.0 || area.height() <= 0.0) {
        return {};
    }
    const double scale = std::min(area.width() / native_size_.width(), area.height() / native_size_.height());
    QRectF fit(0.0, 0.0, native_size_.width() * scale, native_size_.height() * scale);
    fit.moveCenter(area.center());
    return fit;
}

QRectF ImageView::display_rect() const {
    const QRectF fit = fit_rect();
    // Within the tolerance the fit rectangle is returned as it is and pan_ is ignored. This is
    // also the case that clamp_pan and zoom_to reset pan_ for.
    if (fit.isEmpty() || std::abs(zoom_ - 1.0) <= FIT_TOLERANCE) {
        return fit;
    }
    QRectF shown(0.0, 0.0, fit.width() * zoom_, fit.height() * zoom_);
    shown.moveCenter(fit.center() + pan_);
    return shown;
}

// Example: with a fit width of 600 at zoom 2 the limit is 300 + 200 = 500. The 1200-wide image can
// then move until its left edge lies 200 (a third of 600) inside the fit rectangle.
void ImageView::clamp_pan() {
    const QRectF fit = fit_rect();
    if (!zoomed() || fit.isEmpty()) {
        pan_ = {};
        return;
    }
    // The zoomed image may be pushed until its edge lies a third of the fit size inside the fit
    // rectangle, never further.
    const double limit_x = fit.width() * (zoom_ - 1.0) / 2.0 + fit.width() / 3.0;
    const double limit_y = fit.height() * (zoom_ - 1.0) / 2.0 + fit.height() / 3.0;
    pan_ = {std::clamp(pan_.x(), -limit_x, limit_x), std::clamp(pan_.y(), -limit_y, limit_y)};
}

QPointF ImageView::image_to_screen(QPointF point) const {
    const QRectF shown = display_rect();
    if (shown.isEmpty() || native_size_.width() <= 0 || native_size_.height() <= 0) {
        return {};
    }
    const QPointF shift(first_.view.shift);
    // A native point plus the first version's alignment shift, scaled into the displayed
    // rectangle. screen_to_image is the exact inverse.
    return {shown.left() + (point.x() + shift.x()) * shown.width() / native_size_.width(),
            shown.top() + (point.y() + shift.y()) * shown.height() / native_size_.height()};
}

QRectF ImageView::image_to_screen(const Rect& window) const {
    const QRectF shown = display_rect();
    if (shown.isEmpty() || native_size_.width() <= 0 || native_size_.height() <= 0) {
        return {};
    }
    const double sx = shown.width() / native_size_.width();
    const double sy = shown.height() / native_size_.height();
    // The window is placed with the shift of the version on screen, so while B is shown it sits in
    // B's frame. The point form above always uses the first version's shift.
    const QPoint shift = shown_shift();
    return {shown.left() + (window.x + shift.x()) * sx, shown.top() + (window.y + shift.y()) * sy,
            window.size * sx, window.size * sy};
}

QPointF ImageView::screen_to_image(QPointF point) const {
    const QRectF shown = display_rect();
    if (shown.isEmpty() || native_size_.width() <= 0 || native_size_.height() <= 0) {
        return {};
    }
    const QPointF shift(first_.view.shift);
    // Example: shown left 100, width 400, native width 2000 and shift x 10. Screen x 200 maps to
    // 100 × 5 − 10 = 490. image_to_screen(490) gives 100 + 500 × 0.2 = 200 again.
    return {(point.x() - shown.left()) * native_size_.width() / shown.width() - shift.x(),
            (point.y() - shown.top()) * native_size_.height() / shown.height() - shift.y()};
}

QPoint ImageView::shown_shift() const {
    return shown()->view.shift;
}

QPointF ImageView::anchor() const {
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    // Key and menu zooms use the pointer when it is over the view, and otherwise the view's
    // centre.
    return underMouse() && rect().contains(pointer) ? QPointF(pointer) : QRectF(rect()).center();
}

void ImageView::zoom_at(double factor, QPointF anchor) {
    // The lower bound is the smaller of MIN_ZOOM and the current zoom. A zoom that place or
    // resizeEvent left below MIN_ZOOM is therefore not pushed up by zooming out. The upper bound
    // is max_zoom.
    zoom_to(std::clamp(zoom_ * factor, std::min(MIN_ZOOM, zoom_), max_zoom()), anchor);
}

void ImageView::zoom_to(double zoom, QPointF anchor) {
    // The anchor is rounded first, and the image point under it is taken at the old zoom, before
    // zoom_ changes.
    const QPointF at = rounded(anchor);
    const QPointF image_point = screen_to_image(at);
    zoom_ = zoom;
    if (!zoomed()) {
        pan_ = {};
    } else {
        // Keep the image point under the pointer, unless a pan limit intervenes.
        pan_ += at - image_to_screen(image_point);
        clamp_pan();
    }
    emit zoom_changed(zoom_);
    emit view_changed();
    update();
}

// The zoom at which one native pixel fills one device pixel. Example: 4000 native pixels fitted
// into 800 logical pixels at a ratio of 2 (1600 device pixels) give 2.5, capped at max_zoom.
void ImageView::zoom_one_to_one() {
    const QRectF fit = fit_rect();
    if (fit.isEmpty()) {
        return;
    }
    const double one = native_size_.width() / (fit.width() * devicePixelRatioF());
    zoom_to(std::min(one, max_zoom()), anchor());
}

void ImageView::zoom_step(int notches) {
    if (has_image()) {
        // Each notch multiplies the zoom by NOTCH_FACTOR. +1 gives ×1.18 and −1 gives ÷1.18.
        zoom_at(std::pow(NOTCH_FACTOR, notches), anchor());
    }
}

bool ImageView::pan_by(QPointF delta) {
    // Returns false when not zoomed, so the key handler can leave the arrows to others.
    if (!zoomed()) {
        return false;
    }
    pan_ += delta;
    clamp_pan();
    emit view_changed();
    update();
    return true;
}

void ImageView::follow(const ImageView& leader) {
    const QRectF lead = leader.display_rect();
    if (lead.isEmpty()) {
        return;
    }
    // The leader's scale and the point both share (an image point plus its shift) at its centre.
    const double scale = lead.width() / leader.native_size_.width();
    place(scale, (QRectF(leader.rect()).center() - lead.topLeft()) / scale);
    update();
}

void ImageView::place(double scale, QPointF centre) {
    const QRectF fit = fit_rect();
    if (fit.isEmpty()) {
        return;
    }
    // This inverts display_rect. Zoom is the wanted scale over the fit scale, and pan_ puts
    // `centre` at the widget's centre. Example: a fit of 400 for an 800-pixel image (0.5) at scale
    // 1 gives zoom 2. A result within the tolerance of 1 snaps back to the plain fit.
    zoom_ = scale / (fit.width() / native_size_.width());
    const QPointF top_left = QRectF(rect()).center() - centre * scale;
    pan_ = top_left + QPointF(native_size_.width(), native_size_.height()) * (scale / 2.0) - fit.center();
    if (std::abs(zoom_ - 1.0) <= FIT_TOLERANCE) {
        zoom_ = 1.0;
        pan_ = {};
    }
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The old display rectangle is rebuilt from the old size. The scale and the native point at
    // the old centre are then kept across the resize.
    const QRectF before = fit_for(event->oldSize());
    if (!zoomed() || before.isEmpty() || fit_rect().isEmpty()) {
        return;
    }
    QRectF shown(0.0, 0.0, before.width() * zoom_, before.height() * zoom_);
    shown.moveCenter(before.center() + pan_);
    const double scale = shown.width() / native_size_.width();
    const QPointF old_centre(event->oldSize().width() / 2.0, event->oldSize().height() / 2.0);
    place(scale, (old_centre - shown.topLeft()) / scale);
    // A resize that leaves the view unzoomed goes back to the plain fit. view_changed lets a
    // following view take the new placement.
    if (zoomed()) {
        clamp_pan();
    } else {
        zoom_ = 1.0;
        pan_ = {};
    }
    emit view_changed();
}

ImageView::Handle ImageView::hit_test(QPointF point) const {
    // Only the shown version's window can be hit. Without one there is nothing to grab.
    const std::optional<Rect>& window = shown()->view.window;
    if (!window) {
        return Handle::None;
    }
    const QRectF square = image_to_screen(*window);
    if (square.isEmpty()) {
        return Handle::None;
    }
    const std::array<std::pair<QPointF, Handle>, 4> corners{{
        {square.topLeft(), Handle::TopLeft},
        {square.topRight(), Handle::TopRight},
        {square.bottomLeft(), Handle::BottomLeft},
        {square.bottomRight(), Handle::BottomRight},
    }};
    // Corners are tested before the inside, in the order TL, TR, BL, BR. On a window only a few
    // pixels wide on screen, the first matching corner wins.
    for (const auto& [corner, handle] : corners) {
        if (std::abs(point.x() - corner.x()) <= HANDLE_GRAB &&
            std::abs(point.y() - corner.y()) <= HANDLE_GRAB) {
            return handle;
        }
    }
    if (!zoomed()) {
        return square.contains(point) ? Handle::Move : Handle::None;
    }
    // Zoomed, the window may fill the view: only its frame moves it, its inside pans the image.
    const QRectF outer = square.adjusted(-FRAME_GRAB, -FRAME_GRAB, FRAME_GRAB, FRAME_GRAB);
    const QRectF inner = square.adjusted(FRAME_GRAB, FRAME_GRAB, -FRAME_GRAB, -FRAME_GRAB);
    return outer.contains(point) && !inner.contains(point) ? Handle::Move : Handle::None;
}

Rect ImageView::window_from_handle(QPoint position) const {
    // Deltas are measured in image pixels from the press and truncated toward zero. Each case
    // keeps the opposite corner fixed.
    const QPointF delta = screen_to_image(position) - screen_to_image(drag_start_);
    const int dx = truncated(delta.x());
    const int dy = truncated(delta.y());
    const auto [x, y, s] = grabbed_.as_tuple();
    // The window stays square: a corner follows whichever pointer movement enlarges it more.
    Rect moved = grabbed_;
    switch (handle_) {
    case Handle::Move:
        moved = {x + dx, y + dy, s};
        break;
    case Handle::BottomRight: {
        const int side = std::max(s + std::max(dx, dy), MIN_WINDOW);
        moved = {x, y, side};
        break;
    }
    case Handle::TopLeft: {
        // Example: s = 100 with dx = −20 and dy = −5 gives side 120. x and y then move back by 20,
        // so the bottom right stays in place. MIN_WINDOW is the least side in every case.
        const int side = std::max(s - std::min(dx, dy), MIN_WINDOW);
        moved = {x + s - side, y + s - side, side};
        break;
    }
    case Handle::TopRight: {
        const int side = std::max(s + std::max(dx, -dy), MIN_WINDOW);
        moved = {x, y + s - side, side};
        break;
    }
    case Handle::BottomLeft: {
        const int side = std::max(s + std::max(-dx, dy), MIN_WINDOW);
        moved = {x + s - side, y, side};
        break;
    }
    case Handle::None:
        break;
    }
    // A result is clipped to the image size, so a drag never leaves the window outside the image.
    return moved.clipped(native_size_.width(), native_size_.height());
}

int ImageView::drawn_size(QPoint end) const {
    const QPointF delta = screen_to_image(end) - screen_to_image(drag_start_);
    // The larger of the two pointer movements in image pixels, truncated, becomes the side of a
    // drawn window.
    return truncated(std::max(std::abs(delta.x()), std::abs(delta.y())));
}

void ImageView::wheelEvent(QWheelEvent* event) {
    // Consumed in every case, so that the page holding the view never scrolls under it.
    event->accept();
    if (!has_image()) {
        return;
    }
    // 120 units of angle make one notch. Touch pads that report only pixels fall back to 50 pixels
    // a notch. Fractional steps zoom by a fraction of a notch, for example 60 units gives
    // 1.18^0.5.
    double steps = event->angleDelta().y() / NOTCH_ANGLE;
    if (steps == 0.0) {
        steps = event->pixelDelta().y() / NOTCH_PIXELS;
    }
    if (steps == 0.0) {
        return;
    }
    zoom_at(std::pow(NOTCH_FACTOR, steps), event->position());
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    // A double click returns to the fit, as the 0 key does.
    reset_view();
}

void ImageView::start_pan(QPoint position) {
    panning_ = true;
    last_pan_ = position;
    setCursor(Qt::ClosedHandCursor);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (!has_image()) {
        return;
    }
    const QPoint position = rounded(event->position());
    // Middle button, held Space, Alt or Meta all ask for panning. Unzoomed, they fall through to
    // the normal handling below.
    const bool pan_request = event->button() == Qt::MiddleButton || space_held_ ||
                             (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (pan_request && zoomed()) {
        start_pan(position);
        return;
    }
    if (event->button() != Qt::LeftButton || !display_rect().contains(position)) {
        return;
    }
    // In a view that cannot be edited, or one showing B or the difference, a left press can only
    // pan, and only while zoomed.
    if (!editable_ || content_ != ViewContent::First) {
        if (zoomed()) {
            start_pan(position);
        }
        return;
    }
    // Shift draws a new window anywhere; without it a zoomed image pans wherever the window is
    // not grabbed.
    const bool draw_new = (event->modifiers() & Qt::ShiftModifier) != 0;
    handle_ = draw_new ? Handle::None : hit_test(position);
    if (handle_ != Handle::None) {
        drag_start_ = position;
        drag_current_ = position;
        // The content here is First, so hit_test looked at first_'s window, which therefore
        // exists. grabbed_ is the copy that window_from_handle measures from.
        grabbed_ = *first_.view.window;
        live_ = grabbed_;
        return;
    }
    if (zoomed() && !draw_new) {
        start_pan(position);
        return;
    }
    // The new window's square grows from this point until the release.
    drag_start_ = position;
    drag_current_ = position;
    drawing_ = true;
    update();
}

void ImageView::update_cursor(QPoint position) {
    const bool edits = editable_ && content_ == ViewContent::First;
    switch (edits ? hit_test(position) : Handle::None) {
    case Handle::None:
        // Over nothing grabbable, a zoomed view offers panning. Otherwise it shows the drawing
        // cross, or the arrow when it cannot be edited.
        setCursor(zoomed() ? Qt::OpenHandCursor : (edits ? Qt::CrossCursor : Qt::ArrowCursor));
        break;
    case Handle::Move:
        setCursor(Qt::SizeAllCursor);
        break;
    case Handle::TopLeft:
    case Handle::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case Handle::TopRight:
    case Handle::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    }
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = rounded(event->position());
    if (panning_) {
        // The picture follows the pointer one screen pixel for one, within clamp_pan's limits.
        pan_ += position - last_pan_;
        last_pan_ = position;
        clamp_pan();
        emit view_changed();
        update();
    } else if (handle_ != Handle::None) {
        live_ = window_from_handle(position);
        update();
    } else if (drawing_) {
        drag_current_ = position;
        update();
    } else {
        update_cursor(position);
    }
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_) {
        panning_ = false;
        // Ending a pan restores the cursor for whatever is under the pointer now.
        update_cursor(rounded(event->position()));
        return;
    }
    if (handle_ != Handle::None) {
        // Only a changed window is reported. The view keeps its own window until set_rect or
        // set_image brings a new one, and an unchanged drag just repaints without the live
        // outline.
        const Rect edited = live_.value_or(grabbed_);
        handle_ = Handle::None;
        live_.reset();
        if (!first_.view.window || edited != *first_.view.window) {
            emit rect_drawn(edited);
        } else {
            update();
        }
        return;
    }
    if (!drawing_) {
        return;
    }
    drawing_ = false;
    const QPoint end = rounded(event->position());
    const int size = drawn_size(end);
    // A square smaller than MIN_WINDOW in image pixels is dropped without a signal.
    if (size < MIN_WINDOW) {
        update();
        return;
    }
    // The square is centred on the midpoint of the drag in image coordinates. Example: from (100,
    // 100) to (160, 130) the size is 60 and the centre is (130, 115), giving x 100 and y 85.
    const QPointF centre = (screen_to_image(drag_start_) + screen_to_image(end)) / 2.0;
    const Rect drawn{truncated(centre.x() - size / 2.0), truncated(centre.y() - size / 2.0), size};
    emit rect_drawn(drawn.clipped(native_size_.width(), native_size_.height()));
}

std::optional<ImageView::Square> ImageView::current_square() const {
    // The difference shows no window. live_size is 0 for a settled window, which size_label uses
    // to tell a drag from a resting window.
    if (content_ == ViewContent::Difference) {
        return std::nullopt;
    }
    if (drawing_) {
        // While drawing, the screen square takes the longer side of the drag and keeps the drag's
        // centre, matching the square the release will report.
        const QRectF spanned = QRectF(QPointF(drag_start_), QPointF(drag_current_)).normalized();
        const double side = std::max(spanned.width(), spanned.height());
        QRectF square(0.0, 0.0, side, side);
        square.moveCenter(spanned.center());
        return Square{square, drawn_size(drag_current_)};
    }
    if (handle_ != Handle::None && live_) {
        return Square{image_to_screen(*live_), live_->size};
    }
    if (const std::optional<Rect>& window = shown()->view.window) {
        return Square{image_to_screen(*window), 0};
    }
    return std::nullopt;
}

QString ImageView::size_label() const {
    const std::optional<Square> square = current_square();
    if (!has_image() || !square || square->screen.isEmpty()) {
        return {};
    }
    // During a drag the label gives the live size and names the minimum while the size is below
    // it.
    if (square->live_size > 0) {
        if (square->live_size < MIN_WINDOW) {
            return t("image.window_min", {{"size", square->live_size}, {"min", MIN_WINDOW}});
        }
        return t("image.window_size", {{"size", square->live_size}});
    }
    if (const std::optional<Rect>& window = shown()->view.window) {
        return t("image.window_label", {{"size", window->size}});
    }
    return {};
}

double ImageView::difference_range() const {
    if (!second_ || !has_image()) {
        return 0.0;
    }
    // Computed once and cached until set_image, set_second or clear drops it. The shift passed is
    // A's minus B's.
    if (!difference_range_) {
        difference_range_ = ui::difference_range(first_.view.image.data, second_->view.image.data,
                                                 first_.view.shift - second_->view.shift);
    }
    return *difference_range_;
}

void ImageView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture is opaque: the ground is laid only around it.
    fill_around(painter, QRectF(rect()), has_image() ? image_area() : QRectF(), qcolor(BACKGROUND));
    if (!has_image()) {
        painter.setFont(app_font(12.0));
        painter.setPen(qcolor(C.TX_3));
        painter.drawText(rect(), Qt::AlignCenter, t("image.empty"));
        return;
    }
    paint_image(painter);
    // The rest is painted in order over the picture: the window with its dimming, then the badge,
    // the hint and, in the difference, the colour scale.
    if (const std::optional<Square> square = current_square(); square && !square->screen.isEmpty()) {
        paint_window(painter, *square);
    }
    paint_badge(painter);
    paint_mode_hint(painter);
    if (content_ == ViewContent::Difference && second_) {
        paint_scale(painter);
    }
}

QRectF ImageView::placed_rect() const {
    const QRectF shown_rect = display_rect();
    const double scale = shown_rect.width() / native_size_.width();
    const ViewImage& view = shown()->view;
    // The version's own rectangle: the first image's place moved by its shift.
    return {shown_rect.topLeft() + QPointF(view.shift) * scale,
            QSizeF(view.image.width() * scale, view.image.height() * scale)};
}

QRectF ImageView::image_area() const {
    return placed_rect().intersected(QRectF(rect()));
}

void ImageView::paint_image(QPainter& painter) {
    const Held& held = *shown();
    const bool difference = content_ == ViewContent::Difference && second_;
    const double dpr = devicePixelRatioF();
    const double scale = display_rect().width() / native_size_.width(); // screen pixels per image pixel
    const LoadedImage& image = held.view.image;
    const QRectF placed = placed_rect();
    const QRectF visible = image_area();
    if (visible.isEmpty()) {
        return;
    }
    // Whole device pixels: the picture lands on the screen's own grid, unresampled.
    const QRect device(QPoint(static_cast<int>(std::floor(visible.left() * dpr)),
                              static_cast<int>(std::floor(visible.top() * dpr))),
                       QPoint(static_cast<int>(std::ceil(visible.right() * dpr)) - 1,
                              static_cast<int>(std::ceil(visible.bottom() * dpr)) - 1));
    // The plane is chosen by device pixels per native pixel, as source_for describes.
    Source source = source_for(image, scale * dpr);
    // The difference needs both images at the same ratio of preview to native pixels. Widths are
    // cross-multiplied instead of divided. For example, previews 1000 of 4000 and 500 of 2000
    // match because 500 × 4000 = 1000 × 2000.
    if (difference && source.plane != &image.data &&
        !(second_->view.image.preview && second_->view.image.preview->width() * image.width() ==
                                             image.preview->width() * second_->view.image.width())) {
        source = {&image.data, 1.0}; // the two display copies differ in scale: compare the planes
    }
    // The native coordinate of the device grid's top-left pixel, so sampling starts exactly there.
    const QPointF native_origin = (QPointF(device.topLeft()) / dpr - placed.topLeft()) / scale;
    const Sampling sampling{scale * dpr / source.per_native, native_origin * source.per_native};
    const Plane* second_plane = nullptr;
    if (difference) {
        const LoadedImage& other = second_->view.image;
        // B is taken from the same kind of plane as A, so both are sampled at one rate.
        second_plane = source.plane == &image.data ? &other.data : &*other.preview;
    }
    // The cached picture is reused only when plane, content, sampling and size all match. Hover
    // repaints cost nothing, while pans and zooms change the sampling and render again.
    const bool fresh = rendered_.first == source.plane->data() &&
                       rendered_.second == (second_plane != nullptr ? second_plane->data() : nullptr) &&
                       rendered_.content == content_ && rendered_.sampling == sampling &&
                       rendered_.size == device.size() && !rendered_.image.isNull();
    if (!fresh) {
        QImage picture =
            difference
                ? render_difference(*source.plane, *second_plane,
                                    QPointF(first_.view.shift - second_->view.shift) * source.per_native,
                                    difference_range(), sampling, device.size())
                : render_grey(*source.plane, held.stretch, sampling, device.size());
        // With the device ratio set, the picture is drawn at its logical size, one image pixel per
        // device pixel.
        picture.setDevicePixelRatio(dpr);
        rendered_ = {source.plane->data(),
                     second_plane != nullptr ? second_plane->data() : nullptr,
                     content_,
                     sampling,
                     device.size(),
                     std::move(picture)};
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(QPointF(device.topLeft()) / dpr, rendered_.image);
    painter.restore();
}

void ImageView::paint_window(QPainter& painter, const Square& square) const {
    const QRectF& s = square.screen;
    // The whole view outside the window is dimmed, including the ground around the image.
    fill_around(painter, QRectF(rect()), s, qcolor(DIMMING));

    painter.setPen(QPen(qcolor(C.SELECT), 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qcolor(C.SELECT));
    for (const QPointF corner : {s.topLeft(), s.topRight(), s.bottomLeft(), s.bottomRight()}) {
        QRectF mark(0.0, 0.0, CORNER_MARK, CORNER_MARK);
        mark.moveCenter(corner);
        painter.drawRect(mark);
    }

    const QString label = size_label();
    if (label.isEmpty()) {
        return;
    }
    const QFont font = app_font(9.0);
    // The label sits 24 pixels above the window's top edge, but never closer than 2 to the top of
    // the view.
    const QRectF box(s.left(), std::max(s.top() - 24.0, 2.0), text_width(font, label) + 16.0, 18.0);
    paint_box(painter, box, 6.0, LABEL_FILL, LABEL_LINE, font, C.SELECT, label);
}

QString ImageView::badge_text() const {
    // The percentage of device pixels per native pixel. For example, a scale of 0.25 prints as 25,
    // with one text for a zoomed view and another for the fit.
    const QString percent = percent_text(pixel_scale() * 100.0);
    return zoomed() ? t("image.zoom_pan", {{"percent", percent}})
                    : t("image.zoom_fit", {{"percent", percent}});
}

QRectF ImageView::badge_rect() const {
    const double box_width = text_width(app_font(BADGE_POINTS), badge_text()) + 20.0;
    // The box hugs its text, with 10 pixels each side, at the top right.
    return {width() - BADGE_MARGIN - box_width, 12.0, box_width, 24.0};
}

void ImageView::paint_badge(QPainter& painter) const {
    paint_box(painter, badge_rect(), 8.0, BADGE_FILL, C.LINE, app_font(BADGE_POINTS),
              zoomed() ? C.BLUE_HI : C.TX_3, badge_text());
}

ImageView::ModeHint ImageView::mode_hint() const {
    QString text;
    bool caption = true;
    // The text is chosen in this order: the difference names both files, then the shown version's
    // A or B caption, and otherwise the window mode of the first image.
    if (content_ == ViewContent::Difference && second_) {
        text = t("image.diff_caption", {{"a", QFileInfo(first_.view.image.name).completeBaseName()},
                                        {"b", QFileInfo(second_->view.image.name).completeBaseName()}});
    } else if (!shown()->view.caption.isEmpty()) {
        text = shown()->view.caption;
    } else {
        caption = false;
        switch (first_.view.mode) {
        case WindowMode::Auto:
            text = t("image.hint_auto");
            break;
        case WindowMode::Shared:
            text = t("image.hint_shared");
            break;
        case WindowMode::Single:
            text = t("image.hint_single");
            break;
        }
    }
    const QFont font = app_font(HINT_POINTS);
    const double box_width = text_width(font, text) + 20.0;
    // Top left beside the badge where the whole text fits; otherwise along the bottom edge, where
    // nothing else is drawn, shortened only when even the view's width is too small for it.
    if (HINT_MARGIN + box_width + HINT_GAP <= badge_rect().left()) {
        return {text, QRectF(HINT_MARGIN, 12.0, box_width, 26.0)};
    }
    const double room = std::max(0.0, width() - 2.0 * HINT_MARGIN);
    // Eliding in the middle keeps a caption's slot at the start and its points at the end. Other
    // hints lose their end.
    if (box_width > room) {
        // A caption keeps both ends: the version's letter and its points.
        text = QFontMetricsF(font).elidedText(text, caption ? Qt::ElideMiddle : Qt::ElideRight,
                                              std::max(0.0, room - 20.0));
    }
    // The box never exceeds the width available between the two margins.
    const double fitted = std::min(box_width, room);
    return {text, QRectF(HINT_MARGIN, height() - 12.0 - 26.0, fitted, 26.0)};
}

void ImageView::paint_mode_hint(QPainter& painter) const {
    const ModeHint hint = mode_hint();
    paint_box(painter, hint.box, 8.0, BADGE_FILL, C.LINE, app_font(HINT_POINTS), C.TX_2, hint.text);
}

QString ImageView::scale_text() const {
    const double range = difference_range();
    // A range of zero has its own text. Otherwise the range prints as a percentage.
    return range > 0.0 ? t("image.diff_range", {{"range", percent_text(range * 100.0)}})
                       : t("image.diff_none");
}

void ImageView::paint_scale(QPainter& painter) const {
    const double range = difference_range();
    const QString text = scale_text();
    const QFont font = app_font(BADGE_POINTS);
    const double box_width = 10.0 + SCALE_BAR + 10.0 + text_width(font, text) + 12.0;
    // The box is at the bottom right, on the same row as a hint moved to the bottom.
    const QRectF box(width() - BADGE_MARGIN - box_width, height() - 12.0 - 26.0, box_width, 26.0);
    painter.setPen(QPen(qcolor(C.LINE), 1.0));
    painter.setBrush(qcolor(BADGE_FILL));
    painter.drawRoundedRect(box, 8.0, 8.0);
    const QRectF bar(box.left() + 10.0, box.center().y() - 4.0, SCALE_BAR, 8.0);
    QLinearGradient ramp(bar.topLeft(), bar.topRight());
    // Five stops map the bar from −range at the left through 0 in the middle to +range at the
    // right.
    for (const double at : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        ramp.setColorAt(at, QColor::fromRgb(difference_colour((at * 2.0 - 1.0) * range, range)));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ramp);
    painter.drawRect(bar);
    painter.setFont(font);
    painter.setPen(qcolor(C.TX_2));
    painter.drawText(QRectF(bar.right() + 10.0, box.top(), box.right() - bar.right() - 10.0, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace keenstack::ui
