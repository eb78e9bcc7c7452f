// SPDX-License-Identifier: MIT
#pragma once

// The pixels of the image view: the visible part of a plane, sampled straight into device pixels
// with the display stretch, and the difference of two planes on a symmetric colour scale.

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QSize>

#include "analysis/core/display.h"
#include "analysis/core/plane.h"

namespace keenstack::ui {

/// How device pixels sample a plane: device pixel (x, y) of the rendered area covers the plane from
/// origin + (x, y) / scale to origin + (x + 1, y + 1) / scale, in plane pixels.
struct Sampling {
    double scale = 1.0; ///< device pixels per plane pixel
    QPointF origin;     ///< the plane point at the top-left corner of the rendered area
    bool operator==(const Sampling&) const = default;
};

/// How a device pixel gets its value from the plane.
enum class Filter {
    Nearest, ///< the plane pixel under its centre: pixels stay pixels
    Linear,  ///< interpolated between the four plane pixels around its centre
    Area,    ///< the mean of the plane pixels whose centres it covers
};

/// Nearest from 2 device pixels per plane pixel on and at 1:1 (within 0.1 %), Linear between
/// them, Area below 1:1, where a device pixel covers more than one plane pixel.
Filter filter_for(double scale);

/// `size` device pixels of `plane` in grey, through `stretch`; samples beyond the plane's edge
/// repeat its border. Format_RGB32, which the window's backing store takes without conversion; a null
/// image for an empty plane or size.
QImage render_grey(const Plane& plane, const DisplayStretch& stretch, const Sampling& sampling, QSize size);

/// The colour of the difference `value` on the scale ±`range`: blue below zero, orange above, the
/// view's dark ground at zero and beyond ±range the full colour. A range of 0 shows everything as 0.
QRgb difference_colour(double value, double range);

/// `size` device pixels of a − b, b sampled `b_offset` plane pixels further on (the point p of a
/// meets p + b_offset of b), through difference_colour. Format_RGB32.
QImage render_difference(const Plane& a, const Plane& b, QPointF b_offset, double range,
                         const Sampling& sampling, QSize size);

/// The difference that bounds the colour scale of a − b: the 99.5th percentile of |a(p) − b(p +
/// b_offset)| over the points both planes hold, on a grid of at most about a million of them. 0
/// when they share no point.
double difference_range(const Plane& a, const Plane& b, QPoint b_offset);

} // namespace keenstack::ui
