// SPDX-License-Identifier: MIT
#include "ui/imageview.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "analysis/core/display.h"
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
constexpr double CORNER_MARK = 7.0;
constexpr double BADGE_POINTS = 10.0;
constexpr double BADGE_MARGIN = 14.0;
constexpr double HINT_POINTS = 10.5;
constexpr double HINT_MARGIN = 14.0;
// The least room between the mode hint and the zoom badge beside it.
constexpr double HINT_GAP = 8.0;

const char* const BACKGROUND = "rgba(5, 8, 13, 150)";
const char* const DIMMING = "rgba(5, 8, 13, 130)";
const char* const LABEL_FILL = "rgba(5, 8, 13, 215)";
const char* const LABEL_LINE = "rgba(143, 192, 255, 105)";
const char* const BADGE_FILL = "rgba(9, 14, 24, 210)";

// Screen positions are whole pixels, ties going to the even one as everywhere in the program.
QPoint rounded(QPointF point) {
    return {static_cast<int>(round_half_even_int(point.x())),
            static_cast<int>(round_half_even_int(point.y()))};
}

int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

// A rounded box with a centred text, as the label, badge and hint draw it.
void paint_box(QPainter& painter, const QRectF& box, double radius, const char* fill, const char* line,
               const QFont& font, const char* text_color, const QString& text) {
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

} // namespace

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

QPixmap thumb_for(const Metrics& record) {
    return array_to_pixmap(record.crop);
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(360);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void ImageView::set_image(const std::optional<Plane>& preview, QSize native_size, const QString& name) {
    if (native_size != native_size_) {
        zoom_ = 1.0;
        pan_ = {};
    }
    const Plane plane = preview.value_or(Plane{});
    // Reselecting the image on screen costs nothing; any other image is converted once, here.
    if (!plane.shares_storage_with(preview_)) {
        image_ = array_to_image(plane);
        pixmap_ = QPixmap::fromImage(image_);
        preview_ = plane;
        fitted_ = QPixmap();
        prepare_fitted();
    }
    native_size_ = native_size;
    name_ = name;
    update();
}

void ImageView::set_rect(std::optional<Rect> rect, WindowMode mode) {
    rect_ = rect;
    mode_ = mode;
    update();
}

void ImageView::clear() {
    image_ = QImage();
    pixmap_ = QPixmap();
    fitted_ = QPixmap();
    preview_ = Plane{};
    rect_.reset();
    update();
}

void ImageView::reset_view() {
    zoom_ = 1.0;
    pan_ = {};
    emit zoom_changed(zoom_);
    update();
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    prepare_fitted();
}

void ImageView::prepare_fitted() {
    const QSize size = fit_rect().size().toSize();
    if (image_.isNull() || size.isEmpty()) {
        fitted_ = QPixmap();
    } else if (size == pixmap_.size()) {
        fitted_ = pixmap_;
    } else if (size != fitted_.size()) {
        fitted_ = QPixmap::fromImage(image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

bool ImageView::zoomed() const {
    return zoom_ > ZOOMED_ABOVE;
}

bool ImageView::has_image() const {
    return !pixmap_.isNull();
}

QRectF ImageView::fit_rect() const {
    if (pixmap_.isNull() || pixmap_.width() <= 0 || pixmap_.height() <= 0) {
        return {};
    }
    const QRectF area = QRectF(rect()).adjusted(BORDER, BORDER, -BORDER, -BORDER);
    if (area.width() <= 0.0 || area.height() <= 0.0) {
        return {};
    }
    const double scale = std::min(area.width() / pixmap_.width(), area.height() / pixmap_.height());
    QRectF fit(0.0, 0.0, pixmap_.width() * scale, pixmap_.height() * scale);
    fit.moveCenter(area.center());
    return fit;
}

QRectF ImageView::display_rect() const {
    const QRectF fit = fit_rect();
    if (!zoomed() || fit.isEmpty()) {
        return fit;
    }
    QRectF shown(0.0, 0.0, fit.width() * zoom_, fit.height() * zoom_);
    shown.moveCenter(fit.center() + pan_);
    return shown;
}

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
    return {shown.left() + point.x() * shown.width() / native_size_.width(),
            shown.top() + point.y() * shown.height() / native_size_.height()};
}

QRectF ImageView::image_to_screen(const Rect& window) const {
    const QRectF shown = display_rect();
    if (shown.isEmpty() || native_size_.width() <= 0 || native_size_.height() <= 0) {
        return {};
    }
    const double sx = shown.width() / native_size_.width();
    const double sy = shown.height() / native_size_.height();
    return {shown.left() + window.x * sx, shown.top() + window.y * sy, window.size * sx, window.size * sy};
}

QPointF ImageView::screen_to_image(QPointF point) const {
    const QRectF shown = display_rect();
    if (shown.isEmpty() || native_size_.width() <= 0 || native_size_.height() <= 0) {
        return {};
    }
    return {(point.x() - shown.left()) * native_size_.width() / shown.width(),
            (point.y() - shown.top()) * native_size_.height() / shown.height()};
}

void ImageView::zoom_at(double factor, QPointF anchor) {
    const QPointF at = rounded(anchor);
    const QPointF image_point = screen_to_image(at);
    zoom_ = std::clamp(zoom_ * factor, MIN_ZOOM, MAX_ZOOM);
    if (!zoomed()) {
        pan_ = {};
    } else {
        // Keep the image point under the pointer, unless a pan limit intervenes.
        pan_ += at - image_to_screen(image_point);
        clamp_pan();
    }
    emit zoom_changed(zoom_);
    update();
}

ImageView::Handle ImageView::hit_test(QPointF point) const {
    if (!rect_) {
        return Handle::None;
    }
    const QRectF square = image_to_screen(*rect_);
    if (square.isEmpty()) {
        return Handle::None;
    }
    const std::array<std::pair<QPointF, Handle>, 4> corners{{
        {square.topLeft(), Handle::TopLeft},
        {square.topRight(), Handle::TopRight},
        {square.bottomLeft(), Handle::BottomLeft},
        {square.bottomRight(), Handle::BottomRight},
    }};
    for (const auto& [corner, handle] : corners) {
        if (std::abs(point.x() - corner.x()) <= HANDLE_GRAB &&
            std::abs(point.y() - corner.y()) <= HANDLE_GRAB) {
            return handle;
        }
    }
    return square.contains(point) ? Handle::Move : Handle::None;
}

Rect ImageView::window_from_handle(QPoint position) const {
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
    return moved.clipped(native_size_.width(), native_size_.height());
}

int ImageView::drawn_size(QPoint end) const {
    const QPointF delta = screen_to_image(end) - screen_to_image(drag_start_);
    return truncated(std::max(std::abs(delta.x()), std::abs(delta.y())));
}

void ImageView::wheelEvent(QWheelEvent* event) {
    // Consumed in every case, so that the page holding the view never scrolls under it.
    event->accept();
    if (!has_image()) {
        return;
    }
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
    reset_view();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (!has_image()) {
        return;
    }
    const QPoint position = rounded(event->position());
    const bool pan_request = event->button() == Qt::MiddleButton ||
                             (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (pan_request && zoomed()) {
        panning_ = true;
        last_pan_ = position;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton || !display_rect().contains(position)) {
        return;
    }
    drag_start_ = position;
    drag_current_ = position;
    handle_ = hit_test(position);
    if (handle_ != Handle::None) {
        grabbed_ = *rect_;
        live_ = grabbed_;
        return;
    }
    drawing_ = true;
    update();
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = rounded(event->position());
    if (panning_) {
        pan_ += position - last_pan_;
        last_pan_ = position;
        clamp_pan();
        update();
    } else if (handle_ != Handle::None) {
        live_ = window_from_handle(position);
        update();
    } else if (drawing_) {
        drag_current_ = position;
        update();
    } else {
        switch (hit_test(position)) {
        case Handle::None:
            setCursor(Qt::CrossCursor);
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
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_) {
        panning_ = false;
        setCursor(Qt::CrossCursor);
        return;
    }
    if (handle_ != Handle::None) {
        const Rect edited = live_.value_or(grabbed_);
        handle_ = Handle::None;
        live_.reset();
        if (!rect_ || edited != *rect_) {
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
    if (size < MIN_WINDOW) {
        update();
        return;
    }
    const QPointF centre = (screen_to_image(drag_start_) + screen_to_image(end)) / 2.0;
    const Rect drawn{truncated(centre.x() - size / 2.0), truncated(centre.y() - size / 2.0), size};
    emit rect_drawn(drawn.clipped(native_size_.width(), native_size_.height()));
}

std::optional<ImageView::Square> ImageView::current_square() const {
    if (drawing_) {
        const QRectF spanned = QRectF(QPointF(drag_start_), QPointF(drag_current_)).normalized();
        const double side = std::max(spanned.width(), spanned.height());
        QRectF square(0.0, 0.0, side, side);
        square.moveCenter(spanned.center());
        return Square{square, drawn_size(drag_current_)};
    }
    if (handle_ != Handle::None && live_) {
        return Square{image_to_screen(*live_), live_->size};
    }
    if (rect_) {
        return Square{image_to_screen(*rect_), 0};
    }
    return std::nullopt;
}

QString ImageView::size_label() const {
    const std::optional<Square> square = current_square();
    if (!has_image() || !square || square->screen.isEmpty()) {
        return {};
    }
    if (square->live_size > 0) {
        if (square->live_size < MIN_WINDOW) {
            return t("image.window_min", {{"size", square->live_size}, {"min", MIN_WINDOW}});
        }
        return t("image.window_size", {{"size", square->live_size}});
    }
    if (rect_) {
        return t("image.window_label", {{"size", rect_->size}});
    }
    return {};
}

void ImageView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), qcolor(BACKGROUND));
    if (!has_image()) {
        painter.setFont(app_font(12.0));
        painter.setPen(qcolor(C.TX_3));
        painter.drawText(rect(), Qt::AlignCenter, t("image.empty"));
        return;
    }
    paint_image(painter);
    if (const std::optional<Square> square = current_square(); square && !square->screen.isEmpty()) {
        paint_window(painter, *square);
    }
    paint_badge(painter);
    paint_mode_hint(painter);
}

void ImageView::paint_image(QPainter& painter) const {
    const QRectF shown = display_rect();
    if (!zoomed() && !fitted_.isNull() && fitted_.size() == shown.size().toSize()) {
        // Within half a pixel of the fit rectangle, which keeps the copy free of resampling.
        painter.drawPixmap(shown.topLeft().toPoint(), fitted_);
        return;
    }
    // Antialiased edges would send every pixel of the scaled image through the rasteriser; the
    // image's edges lie outside the view or on whole pixels closely enough.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPixmap(shown, pixmap_, QRectF(pixmap_.rect()));
    painter.restore();
}

void ImageView::paint_window(QPainter& painter, const Square& square) const {
    const QRectF& s = square.screen;
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(rect()));
    outside.addRect(s);
    painter.fillPath(outside, qcolor(DIMMING));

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
    const QRectF box(s.left(), std::max(s.top() - 24.0, 2.0), text_width(font, label) + 16.0, 18.0);
    paint_box(painter, box, 6.0, LABEL_FILL, LABEL_LINE, font, C.SELECT, label);
}

QString ImageView::badge_text() const {
    return zoomed() ? t("image.zoom_level", {{"zoom", num(zoom_, 1)}}) : t("image.zoom_hint");
}

QRectF ImageView::badge_rect() const {
    const double box_width = text_width(app_font(BADGE_POINTS), badge_text()) + 20.0;
    return {width() - BADGE_MARGIN - box_width, 12.0, box_width, 24.0};
}

void ImageView::paint_badge(QPainter& painter) const {
    paint_box(painter, badge_rect(), 8.0, BADGE_FILL, C.LINE, app_font(BADGE_POINTS),
              zoomed() ? C.BLUE_HI : C.TX_3, badge_text());
}

ImageView::ModeHint ImageView::mode_hint() const {
    QString text;
    switch (mode_) {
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
    const QFont font = app_font(HINT_POINTS);
    const double box_width = text_width(font, text) + 20.0;
    // Top left beside the badge where the whole text fits; otherwise along the bottom edge, where
    // nothing else is drawn, shortened only when even the view's width is too small for it.
    if (HINT_MARGIN + box_width + HINT_GAP <= badge_rect().left()) {
        return {text, QRectF(HINT_MARGIN, 12.0, box_width, 26.0)};
    }
    const double room = std::max(0.0, width() - 2.0 * HINT_MARGIN);
    if (box_width > room) {
        text = QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, room - 20.0));
    }
    const double fitted = std::min(box_width, room);
    return {text, QRectF(HINT_MARGIN, height() - 12.0 - 26.0, fitted, 26.0)};
}

void ImageView::paint_mode_hint(QPainter& painter) const {
    const ModeHint hint = mode_hint();
    paint_box(painter, hint.box, 8.0, BADGE_FILL, C.LINE, app_font(HINT_POINTS), C.TX_2, hint.text);
}

} // namespace keenstack::ui
