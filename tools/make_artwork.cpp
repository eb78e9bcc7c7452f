// SPDX-License-Identifier: MIT
// Draws the program's pictures from code alone: the Moon on dark sky behind the window, the
// emblem as window icon and logo, and the wordmark of the header. Run by hand:
//     make_artwork <folder>      (the repository keeps the results in data/assets)
// The build draws the desktop icons of the package, one file per size in the icon theme's layout:
//     make_artwork --icons <folder>   (<folder>/hicolor/<n>x<n>/apps/keenstack.png)
// Every random choice comes from fixed seeds, so a run gives the same files again.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string_view>
#include <vector>

#include "base/palette.h"

namespace {

using keenstack::C;

// ---------------------------------------------------------------------------------------------
// Small maths: vectors, a seeded generator and smooth value noise.

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalized(Vec3 a) {
    return a * (1.0 / std::sqrt(dot(a, a)));
}

/// A 3 × 3 rotation, applied as rows · vector.
struct Rotation {
    std::array<Vec3, 3> rows;
    Vec3 operator()(Vec3 v) const { return {dot(rows[0], v), dot(rows[1], v), dot(rows[2], v)}; }
    Rotation transposed() const {
        return {{Vec3{rows[0].x, rows[1].x, rows[2].x}, Vec3{rows[0].y, rows[1].y, rows[2].y},
                 Vec3{rows[0].z, rows[1].z, rows[2].z}}};
    }
};

Rotation tilt(double about_x, double about_y) {
    const double cx = std::cos(about_x), sx = std::sin(about_x);
    const double cy = std::cos(about_y), sy = std::sin(about_y);
    // R_y · R_x
    return {{Vec3{cy, sy * sx, sy * cx}, Vec3{0.0, cx, -sx}, Vec3{-sy, cy * sx, cy * cx}}};
}

/// SplitMix64: small, fast and the same on every platform (the standard distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31U);
    }
    /// Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11U) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    /// Standard normal (Box–Muller).
    double normal() {
        const double u = 1.0 - uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * uniform());
    }
    /// A direction uniform on the sphere.
    Vec3 direction() {
        const double z = uniform(-1.0, 1.0);
        const double phi = uniform(0.0, 2.0 * std::numbers::pi);
        const double r = std::sqrt(1.0 - z * z);
        return {r * std::cos(phi), r * std::sin(phi), z};
    }

private:
    std::uint64_t state_;
};

double lattice(int x, int y, int z, std::uint32_t seed) {
    auto h = static_cast<std::uint32_t>(x) * 0x8DA6B343U ^ static_cast<std::uint32_t>(y) * 0xD8163841U ^
             static_cast<std::uint32_t>(z) * 0xCB1AB31FU ^ seed * 0x165667B1U;
    h ^= h >> 15U;
    h *= 0x2C1B3C6DU;
    h ^= h >> 12U;
    h *= 0x297A2D39U;
    h ^= h >> 15U;
    return static_cast<double>(h) / 4294967295.0 * 2.0 - 1.0;
}

double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

/// Smooth value noise in −1 … 1.
double value_noise(Vec3 p, std::uint32_t seed) {
    const double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    const double u = fade(p.x - fx), v = fade(p.y - fy), w = fade(p.z - fz);
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    auto corner = [&](int dx, int dy, int dz) { return lattice(ix + dx, iy + dy, iz + dz, seed); };
    return mix(mix(mix(corner(0, 0, 0), corner(1, 0, 0), u), mix(corner(0, 1, 0), corner(1, 1, 0), u), v),
               mix(mix(corner(0, 0, 1), corner(1, 0, 1), u), mix(corner(0, 1, 1), corner(1, 1, 1), u), v), w);
}

/// Fractal sum of `octaves` noise layers, each twice as fine and half as strong; about −1 … 1.
double fbm(Vec3 p, int octaves, std::uint32_t seed) {
    double sum = 0.0, amplitude = 1.0, norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * value_noise(p, seed + static_cast<std::uint32_t>(i));
        norm += amplitude;
        amplitude *= 0.5;
        p = p * 2.03 + Vec3{17.1, -9.3, 4.7};
    }
    return sum / norm;
}

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// ---------------------------------------------------------------------------------------------
// A float picture with a separable Gaussian blur.

struct Field {
    int width = 0, height = 0;
    std::vector<double> values;

    Field(int w, int h, double fill = 0.0)
        : width(w), height(h), values(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    double& at(int x, int y) {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    double at(int x, int y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

Field blurred(const Field& in, double sigma) {
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[static_cast<std::size_t>(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
        sum += kernel[static_cast<std::size_t>(i + radius)];
    }
    for (double& k : kernel) {
        k /= sum;
    }
    auto pass = [&](const Field& source, bool horizontal) {
        Field out(source.width, source.height);
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                double acc = 0.0;
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = horizontal ? std::clamp(x + i, 0, source.width - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + i, 0, source.height - 1);
                    acc += kernel[static_cast<std::size_t>(i + radius)] * source.at(sx, sy);
                }
                out.at(x, y) = acc;
            }
        }
        return out;
    };
    return pass(pass(in, true), false);
}

// ---------------------------------------------------------------------------------------------
// The Moon on dark sky.

constexpr int SKY_WIDTH = 1600;
constexpr int SKY_HEIGHT = 1200;
constexpr double DISC_X = 812.0; // centre and radius of the disc in pixels
constexpr double DISC_Y = 590.0;
constexpr double DISC_R = 430.0;

struct Mare {
    double x, y; // as seen, in disc radii, y up
    double size; // in disc radii
    double weight;
};

// Dark plains as seen from Earth; the noise field breaks their outlines up.
constexpr std::array<Mare, 10> MARIA{{
    {-0.55, 0.15, 0.36, 0.75},
    {-0.30, 0.50, 0.22, 0.7},
    {-0.64, -0.25, 0.22, 0.6},
    {-0.20, -0.32, 0.18, 0.5},
    {0.02, 0.42, 0.20, 0.7},
    {0.28, 0.58, 0.15, 0.7},
    {0.20, 0.14, 0.17, 0.65},
    {0.55, 0.24, 0.15, 0.75},
    {0.47, -0.18, 0.13, 0.6},
    {-0.05, 0.08, 0.12, 0.45},
}};

struct Crater {
    Vec3 centre;      // body frame, unit length
    double radius;    // radians
    double freshness; // 0.25 old and worn … 1 young and crisp
};

Vec3 seen(double x, double y) {
    return {x, y, std::sqrt(std::max(0.0, 1.0 - x * x - y * y))};
}

/// Height of a crater's bowl, rim and ejecta at `d` crater radii from its centre, in crater radii.
double crater_profile(double d, const Crater& crater) {
    const bool large = crater.radius > 0.03;
    const double depth = large ? 0.18 : 0.3;
    const double rim = 0.06;
    double h = 0.0;
    if (d < 1.0) {
        // Small craters are bowls; large ones have a flat floor, wide walls and a central peak.
        h = large ? -depth + (depth + rim) * smoothstep(0.3, 1.0, d) : -depth + (depth + rim) * d * d;
        if (large) {
            h += 0.45 * depth * std::exp(-(d / 0.14) * (d / 0.14));
        }
    } else if (d < 3.0) {
        h = rim * std::exp(-(d - 1.0) * 2.5);
    }
    return h * crater.freshness;
}

/// Brightness added by a crater's fresh ejecta: young craters ring themselves with bright dust.
double crater_halo(double d, const Crater& crater) {
    if (crater.freshness < 0.85 || d > 2.5) {
        return 0.0;
    }
    return 0.35 * (crater.freshness - 0.85) / 0.15 * std::exp(-(d - 1.0) * (d - 1.0) / 0.5);
}

class Moon {
public:
    Moon();
    QImage render() const;

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(SKY_WIDTH) +
               static_cast<std::size_t>(x);
    }
    double mare_share(Vec3 q) const;
    double ray_light(Vec3 q) const;
    void add_craters();
    double shadow(int x, int y, double incidence) const;

    struct Rayed {
        Vec3 centre;
        double radius;
        std::vector<std::array<double, 2>> rays; // angle, strength
    };

    Rotation body_from_view_ = tilt(0.12, -0.09);
    Rotation view_from_body_ = body_from_view_.transposed();
    // Light from the upper right: a waxing gibbous Moon with the terminator on the left.
    Vec3 sun_ = normalized(Vec3{0.50, 0.14, 0.855});
    std::vector<Vec3> body_; // body-frame point of every pixel on the disc
    std::vector<bool> on_disc_;
    std::vector<Vec3> mare_centres_;
    std::vector<Rayed> rayed_;
    Field height_{SKY_WIDTH, SKY_HEIGHT}; // relief of the craters, in disc radii
    Field halo_{SKY_WIDTH, SKY_HEIGHT};   // bright ejecta
    Random random_{20240611U};
};

Moon::Moon()
    : body_(static_cast<std::size_t>(SKY_WIDTH) * static_cast<std::size_t>(SKY_HEIGHT)),
      on_disc_(body_.size(), false) {
    for (int y = 0; y < SKY_HEIGHT; ++y) {
        for (int x = 0; x < SKY_WIDTH; ++x) {
            const double nx = (x + 0.5 - DISC_X) / DISC_R;
            const double ny = (DISC_Y - y - 0.5) / DISC_R;
            if (nx * nx + ny * ny < 1.0) {
                body_[index(x, y)] = body_from_view_(seen(nx, ny));
                on_disc_[index(x, y)] = true;
            }
        }
    }
    for (const Mare& mare : MARIA) {
        mare_centres_.push_back(body_from_view_(seen(mare.x, mare.y)));
    }
    for (const auto& [x, y, r] : std::array<std::array<double, 3>, 3>{
             {{-0.16, -0.64, 0.020}, {-0.40, 0.02, 0.016}, {0.40, -0.46, 0.012}}}) {
        Rayed rayed{body_from_view_(seen(x, y)), r, {}};
        for (int k = 0; k < 18; ++k) {
            rayed.rays.push_back(
                {random_.uniform(-std::numbers::pi, std::numbers::pi), random_.uniform(0.3, 1.0)});
        }
        rayed_.push_back(rayed);
    }
    add_craters();
}

double Moon::mare_share(Vec3 q) const {
    // Warping the noise's input frays the plains' shores.
    const Vec3 warp{fbm(q * 3.0, 3, 5U), fbm(q * 3.0 + Vec3{5.2, 1.3, 2.8}, 3, 6U), 0.0};
    double field = 0.8 * fbm(q * 1.8 + warp * 0.5 + Vec3{3.0, 1.0, -2.0}, 6, 11U);
    for (std::size_t k = 0; k < MARIA.size(); ++k) {
        const Vec3 d = q + warp * 0.12 - mare_centres_[k];
        field += 0.8 * MARIA[k].weight * std::exp(-dot(d, d) / (MARIA[k].size * MARIA[k].size));
    }
    return smoothstep(0.12, 0.42, field);
}

double Moon::ray_light(Vec3 q) const {
    double light = 0.0;
    for (const Rayed& rayed : rayed_) {
        const Vec3 e1 = normalized(cross(rayed.centre, Vec3{0.0, 0.0, 1.0}));
        const Vec3 e2 = cross(rayed.centre, e1);
        const Vec3 v = q - rayed.centre;
        const double d = std::sqrt(dot(v, v)) / rayed.radius;
        const double angle = std::atan2(dot(v, e2), dot(v, e1));
        light += 0.16 * std::exp(-d / 2.5);
        double rays = 0.0;
        for (const auto& [a, strength] : rayed.rays) {
            const double gap = std::remainder(angle - a, 2.0 * std::numbers::pi);
            rays += strength * std::exp(-gap * gap / 0.0015);
        }
        // Rays start beyond the rim and break up into streaks as they run out.
        light +=
            0.14 * rays * smoothstep(1.2, 4.0, d) * std::exp(-d / 22.0) * (0.6 + 0.4 * fbm(q * 40.0, 2, 71U));
    }
    return light;
}

void Moon::add_craters() {
    // Many small, few large; the younger maria carry fewer.
    std::vector<Crater> craters;
    while (craters.size() < 3200) {
        const Vec3 centre = random_.direction();
        if (view_from_body_(centre).z < -0.05) {
            continue;
        }
        const double radius = std::min(0.085, 0.0032 * std::pow(1.0 - random_.uniform(), -1.0 / 1.9));
        if (random_.uniform() < 0.75 * mare_share(centre)) {
            continue;
        }
        craters.push_back({centre, radius, random_.uniform(0.25, 1.0)});
    }
    for (const Rayed& rayed : rayed_) {
        craters.push_back({rayed.centre, rayed.radius, 1.0});
    }
    for (const Crater& crater : craters) {
        const Vec3 v = view_from_body_(crater.centre);
        const int px = static_cast<int>(DISC_X + v.x * DISC_R);
        const int py = static_cast<int>(DISC_Y - v.y * DISC_R);
        const int reach = static_cast<int>(3.0 * crater.radius * DISC_R) + 2;
        for (int y = std::max(0, py - reach); y <= std::min(SKY_HEIGHT - 1, py + reach); ++y) {
            for (int x = std::max(0, px - reach); x <= std::min(SKY_WIDTH - 1, px + reach); ++x) {
                if (!on_disc_[index(x, y)]) {
                    continue;
                }
                const Vec3 d = body_[index(x, y)] - crater.centre;
                const double distance = std::sqrt(dot(d, d)) / crater.radius;
                height_.at(x, y) += crater.radius * crater_profile(distance, crater);
                halo_.at(x, y) += crater_halo(distance, crater);
            }
        }
    }
}

/// 1 in full light, less where a crater wall up-sun hides the Sun; only low Sun casts shadows.
double Moon::shadow(int x, int y, double incidence) const {
    if (incidence > 0.35 || incidence <= 0.0) {
        return 1.0;
    }
    // Toward the Sun across the image, climbing at the Sun's elevation over the local ground.
    const double step_x = sun_.x / std::hypot(sun_.x, sun_.y);
    const double step_y = -sun_.y / std::hypot(sun_.x, sun_.y);
    const double climb = incidence / std::sqrt(1.0 - incidence * incidence) / DISC_R;
    const double start = height_.at(x, y);
    for (int s = 1; s < 60; ++s) {
        const int sx = static_cast<int>(std::lround(x + s * step_x));
        const int sy = static_cast<int>(std::lround(y + s * step_y));
        if (sx < 0 || sy < 0 || sx >= SKY_WIDTH || sy >= SKY_HEIGHT || !on_disc_[index(sx, sy)]) {
            break;
        }
        if (height_.at(sx, sy) > start + s * climb) {
            return 0.12;
        }
    }
    return 1.0;
}

QImage Moon::render() const {
    Field light(SKY_WIDTH, SKY_HEIGHT);
    for (int y = 0; y < SKY_HEIGHT; ++y) {
        for (int x = 0; x < SKY_WIDTH; ++x) {
            const double nx = (x + 0.5 - DISC_X) / DISC_R;
            const double ny = (DISC_Y - y - 0.5) / DISC_R;
            const double r = std::sqrt(nx * nx + ny * ny);
            // Sky: a faint glow of scattered light round the disc.
            const double sky = 3.0 + 6.0 * std::exp(-std::max(0.0, r - 1.0) * DISC_R / 50.0);
            if (r >= 1.0) {
                light.at(x, y) = sky;
                continue;
            }
            const Vec3 q = body_[index(x, y)];
            const double z = std::sqrt(1.0 - r * r);
            const double mare = mare_share(q);
            const double highland = 1.0 + 0.10 * fbm(q * 6.0, 5, 23U) + 0.06 * fbm(q * 24.0, 3, 41U) +
                                    0.04 * fbm(q * 90.0, 2, 43U);
            const double plain = 0.56 + 0.09 * fbm(q * 4.0 + Vec3{1.0, 2.0, 3.0}, 6, 57U);
            const double albedo = highland + (plain - highland) * mare + ray_light(q) + halo_.at(x, y);

            // Slopes of the crater field tilt the sphere's normal (central differences, in disc radii).
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, SKY_WIDTH - 1);
            const int yu = std::max(y - 1, 0), yd = std::min(y + 1, SKY_HEIGHT - 1);
            const double gx = (height_.at(xr, y) - height_.at(xl, y)) * 0.5 * DISC_R;
            const double gy = (height_.at(x, yu) - height_.at(x, yd)) * 0.5 * DISC_R;
            const Vec3 normal = normalized(Vec3{nx - 1.6 * z * gx, ny - 1.6 * z * gy, z});
            const double ground = dot(Vec3{nx, ny, z}, sun_);
            // Beyond the terminator only the odd peak catches the Sun.
            const double incidence =
                std::max(0.0, dot(normal, sun_)) * shadow(x, y, ground) * smoothstep(-0.04, 0.02, ground);
            // Half Lambert, half Lommel–Seeliger, with a soft limb darkening on top.
            const double reflect = 0.5 * incidence + incidence / (incidence + z + 1e-6);
            const double limb = 0.7 + 0.3 * std::sqrt(z);
            const double edge = std::clamp((1.0 - r) * DISC_R + 0.5, 0.0, 1.0); // antialiased limb
            light.at(x, y) = sky + edge * 190.0 * std::pow(std::max(0.0, albedo * reflect * limb), 0.85);
        }
    }

    // A touch of seeing blur, then sensor grain.
    const Field soft = blurred(light, 0.8);
    QImage image(SKY_WIDTH, SKY_HEIGHT, QImage::Format_Grayscale8);
    Random grain(77U);
    for (int y = 0; y < SKY_HEIGHT; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < SKY_WIDTH; ++x) {
            const double value = soft.at(x, y);
            const double sigma = value > 20.0 ? 2.0 : 0.35;
            line[x] = static_cast<uchar>(std::clamp(std::lround(value + sigma * grain.normal()), 0L, 255L));
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// The emblem: a lit Moon inside the corner marks of the measurement window.

/// Draws the emblem into the square `box`.
void draw_emblem(QPainter& painter, const QRectF& box) {
    const double s = box.width();
    const QPointF centre = box.center();
    const double r = 0.31 * s;

    // Disc: light blue, lit from the upper right.
    QRadialGradient disc(centre + QPointF(0.28 * r, -0.30 * r), 1.35 * r);
    disc.setColorAt(0.0, QColor(233, 242, 255));
    disc.setColorAt(0.55, QColor(C.BLUE_HI));
    disc.setColorAt(1.0, QColor(C.BLUE));
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(centre, r, r);

    // A few craters: a darker bowl whose lower-left wall, facing the Sun, catches the light.
    painter.save();
    QPainterPath clip;
    clip.addEllipse(centre, r, r);
    painter.setClipPath(clip);
    for (const auto& [x, y, cr] : std::array<std::array<double, 3>, 5>{{{0.30, -0.35, 0.20},
                                                                        {-0.10, 0.32, 0.26},
                                                                        {0.42, 0.30, 0.12},
                                                                        {-0.05, -0.05, 0.10},
                                                                        {0.55, -0.02, 0.08}}}) {
        const QPointF at = centre + QPointF(x * r, y * r);
        QPainterPath bowl;
        bowl.addEllipse(at, cr * r, cr * r);
        QPainterPath shade;
        shade.addEllipse(at + QPointF(0.3 * cr * r, -0.3 * cr * r), cr * r, cr * r);
        painter.setBrush(QColor(63, 110, 168, 110));
        painter.drawPath(bowl);
        painter.setBrush(QColor(240, 246, 255, 150));
        painter.drawPath(bowl.subtracted(shade));
    }
    // Night side: a dark lune on the left.
    QPainterPath night;
    night.addEllipse(centre, r, r);
    QPainterPath lit;
    lit.addEllipse(centre + QPointF(0.42 * r, -0.06 * r), 1.02 * r, 1.02 * r);
    painter.setBrush(QColor(13, 20, 33, 215));
    painter.drawPath(night.subtracted(lit));
    painter.restore();

    // Corner marks of the measurement window in the accent green, never thinner than about a pixel
    // and a half, so that they still read in a 16 px menu icon.
    QPen pen(QColor(C.ACCENT_HI), std::max(0.055 * s, 1.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inset = 0.09 * s;
    const double arm = 0.17 * s;
    const QRectF frame = box.adjusted(inset, inset, -inset, -inset);
    const std::array<QPointF, 4> corners{frame.topLeft(), frame.topRight(), frame.bottomRight(),
                                         frame.bottomLeft()};
    const std::array<QPointF, 4> along{QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1)};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const QPointF before = along[(k + 3) % 4];
        QPainterPath mark;
        mark.moveTo(corners[k] - before * arm);
        mark.lineTo(corners[k]);
        mark.lineTo(corners[k] + along[k] * arm);
        painter.drawPath(mark);
    }
}

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

/// The emblem alone on a clear ground: the drop zone's logo.
QImage logo(int size) {
    QImage image = blank(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_emblem(painter, QRectF(0, 0, size, size));
    return image;
}

/// The emblem on a dark rounded tile, so that it stands out on light and dark task bars alike.
QImage app_icon(int size) {
    QImage image = blank(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0.03 * size, 0.03 * size, 0.94 * size, 0.94 * size);
    QLinearGradient ground(tile.topLeft(), tile.bottomLeft());
    ground.setColorAt(0.0, QColor(C.NAVY));
    ground.setColorAt(1.0, QColor(C.BG_0));
    painter.setPen(QPen(QColor(143, 192, 255, 70), 0.012 * size));
    painter.setBrush(ground);
    painter.drawRoundedRect(tile, 0.22 * size, 0.22 * size);
    draw_emblem(painter, tile.adjusted(0.07 * size, 0.07 * size, -0.07 * size, -0.07 * size));
    return image;
}

/// Emblem and name, "Keen" light and "stack" bold, in the main text colour on a clear ground.
QImage wordmark(int height) {
    QFont light(QStringLiteral("Inter"));
    light.setPixelSize(static_cast<int>(0.62 * height));
    light.setWeight(QFont::Normal);
    QFont bold = light;
    bold.setWeight(QFont::Bold);

    const QFontMetricsF light_metrics(light);
    const QFontMetricsF bold_metrics(bold);
    const double gap = 0.22 * height;
    const double text_x = height + gap;
    const double stack_x = text_x + light_metrics.horizontalAdvance(QStringLiteral("Keen"));
    const double width = stack_x + bold_metrics.horizontalAdvance(QStringLiteral("stack")) + 0.05 * height;
    // Cap height centred on the emblem.
    const double baseline = 0.5 * height + 0.5 * light_metrics.capHeight();

    QImage image = blank(static_cast<int>(std::ceil(width)), height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_emblem(painter, QRectF(0, 0, height, height));
    QPainterPath text;
    text.addText(text_x, baseline, light, QStringLiteral("Keen"));
    text.addText(stack_x, baseline, bold, QStringLiteral("stack"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(C.TX));
    painter.drawPath(text);
    return image;
}

// The sizes desktops ask the icon theme for, from menus and panels up to software centres.
constexpr std::array<int, 9> ICON_SIZES{16, 22, 24, 32, 48, 64, 128, 256, 512};

bool save(const QImage& image, const QString& folder, const char* name) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    // Highest PNG compression: the files live in the repository and in the package.
    if (!QDir().mkpath(folder) || !image.save(path, "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s  %d x %d\n", qPrintable(path), image.width(), image.height());
    return true;
}

// Each size is drawn anew rather than scaled from one picture, so that small icons stay crisp.
bool save_icons(const QString& folder) {
    for (int size : ICON_SIZES) {
        if (!save(app_icon(size), QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size),
                  "keenstack")) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const bool icons = argc == 3 && std::string_view(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: make_artwork <folder>\n       make_artwork --icons <folder>\n");
        return 2;
    }
    const QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    if (icons) {
        return save_icons(folder) ? 0 : 1;
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const bool ok = save(Moon().render(), folder, "background") && save(app_icon(256), folder, "favicon") &&
                    save(logo(256), folder, "logo") && save(wordmark(96), folder, "logo_wordmark");
    return ok ? 0 : 1;
}
