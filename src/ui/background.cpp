// SPDX-License-Identifier: MIT
#include "ui/background.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace keenstack::ui {

namespace {

// A picture higher than this is scaled down once, so that a paint scales a bounded picture.
constexpr int MAX_HEIGHT = 1800;
// Sky darker than this share of the brightest pixel is cut away.
constexpr double BRIGHT_SHARE = 0.14;
// A bright part smaller than this is noise or a star, not the disc.
constexpr int MIN_BOX = 32;

/// The 8-bit luma of every pixel, ITU-R BT.601 weights; alpha is ignored.
std::vector<std::uint8_t> luma(const QImage& decoded) {
    // Rows are appended in order, so pixel (x, y) lands at index y * width + x; trim_dark_border
    // relies on this to map an index back to its row and column.
    std::vector<std::uint8_t> values;
    values.reserve(static_cast<std::size_t>(decoded.width()) * static_cast<std::size_t>(decoded.height()));
    if (decoded.format() == QImage::Format_Grayscale8) {
        // The weights sum to 1000, so a grey pixel is its own luma.
        for (int y = 0; y < decoded.height(); ++y) {
            const uchar* line = decoded.constScanLine(y);
            values.insert(values.end(), line, line + decoded.width());
        }
        return values;
    }
    // Any format other than the two 32-bit RGB ones is converted first, so every scanline below
    // can be read as an array of QRgb.
    const QImage image = decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32
                             ? decoded
                             : decoded.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Integer division truncates: pure red (255, 0, 0) gives 76245 / 1000 = 76.
            values.push_back(static_cast<std::uint8_t>(
                (299 * qRed(line[x]) + 587 * qGreen(line[x]) + 114 * qBlue(line[x])) / 1000));
        }
    }
    return values;
}

/// First index whose flag is set and one past the last; (0, 0) when none is.
std::pair<int, int> bright_span(const std::vector<bool>& bright) {
    const auto first = std::find(bright.begin(), bright.end(), true);
    if (first == bright.end()) {
        return {0, 0};
    }
    // The reverse search stops at the last set flag, and rend() minus it counts the flags up to
    // and including that one, so flags 0,1,1,0 give (1, 3).
    const auto last = std::find(bright.rbegin(), bright.rend(), true);
    return {static_cast<int>(first - bright.begin()), static_cast<int>(bright.rend() - last)};
}

int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

} // namespace

// Absent in two cases: asset() finds no path, or the file there does not decode into a pixmap.
std::optional<QPixmap> load_pixmap(const QString& basename, const QString& asset_dir) {
    const std::optional<QString> path = asset(basename, asset_dir);
    if (!path) {
        return std::nullopt;
    }
    QPixmap pixmap(*path);
    if (pixmap.isNull()) {
        return std::nullopt;
    }
    return pixmap;
}

QPixmap trim_dark_border(const QPixmap& pixmap, const QString& path) {
    // The box is measured on this decoded image and then scaled to the pixmap by fx and fy below,
    // so the two need not be the same size.
    const QImage decoded(path);
    if (decoded.isNull() || decoded.width() == 0 || decoded.height() == 0) {
        return pixmap;
    }
    const int width = decoded.width();
    const std::vector<std::uint8_t> values = luma(decoded);
    // values is not empty, since both sides were checked above. Example: a brightest luma of 200
    // gives 28, and a pixel must be strictly above it. An all-black picture gives 0, no pixel
    // passes, and the span check returns the pixmap unchanged.
    const double threshold = BRIGHT_SHARE * *std::max_element(values.begin(), values.end());

    std::vector<bool> bright_rows(static_cast<std::size_t>(decoded.height()), false);
    std::vector<bool> bright_columns(static_cast<std::size_t>(width), false);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] > threshold) {
            bright_rows[i / static_cast<std::size_t>(width)] = true;
            bright_columns[i % static_cast<std::size_t>(width)] = true;
        }
    }
    const auto [top, bottom] = bright_span(bright_rows);
    const auto [left, right] = bright_span(bright_columns);
    // The spans are half-open, so right - left is the box width; 31 bright columns fail the test
    // against 32.
    if (right - left < MIN_BOX || bottom - top < MIN_BOX) {
        return pixmap;
    }
    // Example: an image 1000 wide with a pixmap 500 wide gives fx 0.5, so left 101 becomes 50
    // after truncation.
    const double fx = static_cast<double>(pixmap.width()) / width;
    const double fy = static_cast<double>(pixmap.height()) / decoded.height();
    return pixmap.copy(truncated(left * fx), truncated(top * fy), truncated((right - left) * fx),
                       truncated((bottom - top) * fy));
}

QPixmap feather(const QPixmap& pixmap) {
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPixmap result(pixmap.size());
    // Filling with transparent gives the pixmap an alpha channel for the mask below to write into.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, pixmap);
    // DestinationIn keeps the drawn colours and multiplies their alpha by the gradient's, so the
    // colour stops below act only as a mask.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The fade follows the width alone, so it is a circle; beyond its radius the pad spread clears.
    QRadialGradient fade(QPointF(pixmap.width() / 2.0, pixmap.height() / 2.0), 0.53 * pixmap.width());
    fade.setColorAt(0.0, QColor(0, 0, 0, 255));
    fade.setColorAt(0.88, QColor(0, 0, 0, 255));
    fade.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.fillRect(result.rect(), fade);
    return result;
}

std::optional<QPixmap> load_background(const QString& asset_dir) {
    const std::optional<QPixmap> picture = load_pixmap(QStringLiteral("background"), asset_dir);
    if (!picture) {
        return std::nullopt;
    }
    // Trimming comes before feathering so the circular fade is fitted to the disc, not to the dark
    // border. The path is looked up again because trim_dark_border decodes the file itself.
    QPixmap prepared = feather(trim_dark_border(*picture, *asset(QStringLiteral("background"), asset_dir)));
    // Scaling is done last, on the finished picture, so each paint scales a picture at most 1800
    // pixels high.
    if (prepared.height() > MAX_HEIGHT) {
        prepared = prepared.scaledToHeight(MAX_HEIGHT, Qt::SmoothTransformation);
    }
    return prepared;
}

QRect background_picture_rect(QSize area, QSize picture) {
    const int w = area.width();
    const int h = area.height();
    // Example: an area of 1600 by 900 gives margins 72 and 81 and an edge of min(738, 736) = 736,
    // so a square picture lands at x 792, y 82, size 736. std::max keeps the edge at 1 or more
    // when the area is tiny.
    const int margin_x = truncated(w * 0.045);
    const int margin_y = truncated(h * 0.09);
    const int edge = std::max(1, truncated(std::min<double>(h - 2 * margin_y, w * 0.46)));
    const QSize scaled = picture.scaled(edge, edge, Qt::KeepAspectRatio);
    return {w - scaled.width() - margin_x, (h - scaled.height()) / 2, scaled.width(), scaled.height()};
}

BackgroundWidget::BackgroundWidget(std::optional<QPixmap> picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
    // A null pixmap becomes absent, so paintEvent only has to test whether a picture is present.
    if (picture_ && picture_->isNull()) {
        picture_.reset();
    }
}

void BackgroundWidget::paintEvent(QPaintEvent* /*event*/) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Layers go from bottom to top: base gradient, picture, glow, veil. Each later fill is
    // translucent over the ones before it.
    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0.0, QColor(11, 17, 28));
    base.setColorAt(0.45, QColor(22, 38, 61));
    base.setColorAt(1.0, QColor(8, 12, 19));
    painter.fillRect(rect(), base);

    if (picture_) {
        const QRect target = background_picture_rect(size(), picture_->size());
        // target already keeps the picture's aspect, so IgnoreAspectRatio stretches nothing. The
        // scaled copy is rebuilt only when the target size changes.
        if (scaled_.size() != target.size()) {
            scaled_ = picture_->scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        painter.setOpacity(0.55);
        painter.drawPixmap(target.topLeft(), scaled_);
        // Opacity is set back to 1 so the glow and veil are drawn at their own alpha.
        painter.setOpacity(1.0);
    }

    QRadialGradient glow(QPointF(w * 0.78, h * 0.5), 0.55 * std::max(w, h));
    glow.setColorAt(0.0, QColor(143, 192, 255, 24));
    glow.setColorAt(1.0, QColor(143, 192, 255, 0));
    painter.fillRect(rect(), glow);

    // Darkest on the left where the content begins, lightest over the picture.
    QLinearGradient veil(0, 0, w, 0);
    veil.setColorAt(0.0, QColor(8, 12, 19, 226));
    veil.setColorAt(0.55, QColor(8, 12, 19, 196));
    veil.setColorAt(1.0, QColor(8, 12, 19, 168));
    painter.fillRect(rect(), veil);
}

} // namespace keenstack::ui
