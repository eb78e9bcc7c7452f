// SPDX-License-Identifier: MIT
#include "analysis/core/image.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <QFileInfo>

#include "analysis/core/drizzle.h"
#include "analysis/core/measures.h"
#include "analysis/core/memory.h"
#include "analysis/core/numeric.h"
#include "analysis/core/tiff_reader.h"
#include "analysis/core/zoom.h"
#include "base/paths.h"

namespace keenstack {

using detail::Axis;
using detail::LuminanceLayout;
using detail::Normalisation;
using detail::SampleType;
using detail::Series;
using detail::SeriesReader;
using detail::TiffError;
using detail::TiffFile;

namespace {

// Rec. 709 weights of red, green and blue, applied in double.
constexpr std::array<double, 3> LUMA_WEIGHTS = {0.2126, 0.7152, 0.0722};

// The largest plane the engine builds: 4 GB of floats.
constexpr std::uint64_t MAX_PLANE_PIXELS = std::uint64_t{1} << 30;

/// A stored IEEE 754 half-precision float.
struct Half {
    std::uint16_t bits;
};

float to_float(Half half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half.bits & 0x8000U) << 16U;
    const std::uint32_t exponent = (half.bits >> 10U) & 0x1FU;
    const std::uint32_t mantissa = half.bits & 0x3FFU;
    if (exponent == 0) {
        // Zero or subnormal: mantissa · 2^−24, exact in a float.
        const float magnitude = static_cast<float>(mantissa) * 0x1p-24F;
        return sign != 0 ? -magnitude : magnitude;
    }
    // Rebias the exponent from 15 to 127; infinity and NaN keep the all-ones exponent.
    const std::uint32_t wide_exponent = exponent == 0x1FU ? 0xFFU : exponent + 112U;
    return std::bit_cast<float>(sign | wide_exponent << 23U | mantissa << 13U);
}

template <typename T> float to_float(T value) {
    return static_cast<float>(value);
}
double to_double(Half half) {
    return static_cast<double>(to_float(half));
}
template <typename T> double to_double(T value) {
    return static_cast<double>(value);
}

template <typename T> T load(const std::byte* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

/// Calls f with a value of the C++ type that holds one stored sample.
template <typename F> void with_stored_type(SampleType type, F&& f) {
    using Kind = SampleType::Kind;
    switch (type.kind) {
    case Kind::unsigned_integer:
        switch (type.bits) {
        case 8:
            return f(std::uint8_t{});
        case 16:
            return f(std::uint16_t{});
        case 32:
            return f(std::uint32_t{});
        default:
            return f(std::uint64_t{});
        }
    case Kind::signed_integer:
        switch (type.bits) {
        case 8:
            return f(std::int8_t{});
        case 16:
            return f(std::int16_t{});
        case 32:
            return f(std::int32_t{});
        default:
            return f(std::int64_t{});
        }
    case Kind::floating:
        switch (type.bits) {
        case 16:
            return f(Half{});
        case 32:
            return f(float{});
        default:
            return f(double{});
        }
    }
}

/// Widens [lo, hi] to the finite values: an infinity would leave no room for the others, and
/// NaN fails both comparisons.
void include_range(std::span<const float> values, float& lo, float& hi) {
    constexpr float largest = std::numeric_limits<float>::max();
    for (const float v : values) {
        const bool finite = std::abs(v) <= largest;
        lo = finite && v < lo ? v : lo;
        hi = finite && v > hi ? v : hi;
    }
}

/// The display copy of a plane (see _make_preview), made from its rows as they are finished.
class PreviewMaker {
public:
    PreviewMaker(int width, int height, int max_edge) {
        const int edge = std::max(width, height);
        if (edge > max_edge) {
            scale_ = static_cast<double>(max_edge) / static_cast<double>(edge);
            zoom_.emplace(width, height, scale_, 1);
        }
    }

    void push(const float* row) {
        if (zoom_) {
            zoom_->push(row);
        }
    }

    /// (preview, scale); `plane` is the plane the rows belong to, its own preview when small.
    std::pair<Plane, double> finish(const Plane& plane) && {
        if (!zoom_) {
            return {plane, 1.0};
        }
        return {std::move(*zoom_).finish(), scale_};
    }

private:
    double scale_ = 1.0;
    std::optional<RowZoom> zoom_;
};

/// Coordinates of one stored sample in the series.
struct Position {
    int page = 0;
    int sample = 0;
    int row = 0;
    int column = 0;
};

Position position_of(const LuminanceLayout& layout, int i, int j, int channel) {
    Position position;
    const auto place = [&position](Axis::Kind kind, int index) {
        switch (kind) {
        case Axis::Kind::page:
            position.page = index;
            break;
        case Axis::Kind::sample:
            position.sample = index;
            break;
        case Axis::Kind::row:
            position.row = index;
            break;
        case Axis::Kind::column:
            position.column = index;
            break;
        }
    };
    place(layout.rows.kind, i);
    place(layout.columns.kind, j);
    if (layout.colour) {
        place(layout.colour->kind, channel);
    }
    return position;
}

const std::byte* sample_at(SeriesReader& reader, const Position& at) {
    const Series& series = reader.series();
    const int plane = series.planar ? at.sample : 0;
    const auto in_row = series.planar
                            ? static_cast<std::size_t>(at.column)
                            : static_cast<std::size_t>(at.column) * static_cast<std::size_t>(series.samples) +
                                  static_cast<std::size_t>(at.sample);
    return reader.row(at.page, plane, at.row) + in_row * series.sample_bytes();
}

/// Samples from one plane column to the next within a stored row; 0 when neighbouring plane
/// columns lie in different rows, pages or sample planes.
std::size_t column_stride(const LuminanceLayout& layout, const Series& series) {
    switch (layout.columns.kind) {
    case Axis::Kind::column:
        return series.planar ? 1 : static_cast<std::size_t>(series.samples);
    case Axis::Kind::sample:
        return series.planar ? 0 : 1;
    default:
        return 0;
    }
}

/// Leading pages of the series the plane reads.
int pages_used(const LuminanceLayout& layout) {
    if (layout.rows.kind == Axis::Kind::page) {
        return layout.rows.length;
    }
    if (layout.columns.kind == Axis::Kind::page) {
        return layout.columns.length;
    }
    if (layout.colour && layout.colour->kind == Axis::Kind::page) {
        return std::min(layout.colour->length, 3);
    }
    return 1;
}

struct Decoded {
    Plane plane;
    double sum = 0.0; ///< of the normalised values
    int bit_depth = 0;
};

using Sources = std::array<const std::byte*, 3>;

/// Calls visit(i, j, count, sources) for each run of `count` plane samples from column j of plane
/// row i on, `sources` pointing at the stored samples of the run's first pixel, one per colour
/// channel; and row_end(i) after each plane row.
template <typename Visit, typename RowEnd>
void for_each_run(SeriesReader& reader, const LuminanceLayout& layout, Visit&& visit, RowEnd&& row_end) {
    const std::size_t stride = column_stride(layout, reader.series());
    const int run = stride > 0 ? layout.columns.length : 1;
    const int channels = layout.colour ? 3 : 1;
    Sources sources{};
    for (int i = 0; i < layout.rows.length; ++i) {
        for (int j = 0; j < layout.columns.length; j += run) {
            for (int c = 0; c < channels; ++c) {
                sources[static_cast<std::size_t>(c)] = sample_at(reader, position_of(layout, i, j, c));
            }
            visit(i, j, static_cast<std::size_t>(run), sources);
        }
        row_end(i);
    }
}

/// Converts values.size() pixels whose samples lie `step` bytes apart from `sources` on: a grey
/// sample goes to `finish` as stored, colours go to it weighted in double.
template <typename Stored, typename Finish>
void convert_run(const Sources& sources, bool colour, std::size_t step, std::span<float> values,
                 Finish&& finish) {
    if (!colour) {
        const auto convert = [&](auto sample_step) {
            for (std::size_t k = 0; k < values.size(); ++k) {
                values[k] = finish(load<Stored>(sources[0] + k * sample_step));
            }
        };
        // Adjacent samples, the common grey case, get a constant step that vectorises.
        if (step == sizeof(Stored)) {
            convert(std::integral_constant<std::size_t, sizeof(Stored)>{});
        } else {
            convert(step);
        }
        return;
    }
    const auto& w = LUMA_WEIGHTS;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::size_t at = k * step;
        values[k] = finish(w[0] * to_double(load<Stored>(sources[0] + at)) +
                           w[1] * to_double(load<Stored>(sources[1] + at)) +
                           w[2] * to_double(load<Stored>(sources[2] + at)));
    }
}

/// The luminance of each palette index in the units of the colour map, weighted as RGB samples are.
std::vector<float> palette_luminance(const Series& series) {
    const auto& [red, green, blue] = series.colour_map;
    std::vector<float> luminance(red.size());
    const auto& w = LUMA_WEIGHTS;
    for (std::size_t i = 0; i < luminance.size(); ++i) {
        luminance[i] = static_cast<float>(w[0] * red[i] + w[1] * green[i] + w[2] * blue[i]);
    }
    return luminance;
}

/// The rule for integer samples; a palette image is normalised as the 16-bit colours of its map,
/// at the bit depth of its indices.
Normalisation integer_rule(const Series& series) {
    if (series.colour_map[0].empty()) {
        return detail::_normalisation(series.type);
    }
    Normalisation rule = detail::_normalisation({SampleType::Kind::unsigned_integer, 16});
    rule.bit_depth = series.type.bits;
    return rule;
}

/// Builds the normalised luminance plane in one pass over the stored rows it needs, a run of
/// plane columns at a time while the run is in cache: weighting of the colours, conversion to
/// 32-bit floats and, for integer types, normalisation and the running sum. Floating-point data
/// are normalised by their own range, which is known only at the end: they get a second pass
/// over the plane, and 64-bit floats beyond the 32-bit range one more over the file first.
/// Each finished row goes to `row_done` while it is still in cache.
template <typename RowDone>
Decoded decode_luminance(SeriesReader& reader, const LuminanceLayout& layout, RowDone&& row_done) {
    const Series& series = reader.series();
    const int rows = layout.rows.length;
    const int columns = layout.columns.length;
    if (static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns) > MAX_PLANE_PIXELS) {
        throw TiffError(detail::too_large(columns, rows));
    }
    PlaneWriter writer(columns, rows);
    const bool integer = series.type.kind != SampleType::Kind::floating;
    const std::vector<float> palette = palette_luminance(series);
    const std::size_t stride = column_stride(layout, series);
    const bool colour = layout.colour.has_value();
    Normalisation rule = integer ? integer_rule(series) : Normalisation{};
    rule.invert = series.min_is_white;
    double sum = 0.0;
    float lo = std::numeric_limits<float>::infinity();
    float hi = -lo;
    bool onto_unit = false;

    with_stored_type(series.type, [&](auto stored) {
        using Stored = decltype(stored);
        const std::size_t step = stride * sizeof(Stored);
        const auto pass = [&](auto&& finish, auto&& run_done, auto&& row_end) {
            for_each_run(
                reader, layout,
                [&](int i, int j, std::size_t count, const Sources& sources) {
                    const std::span<float> values(writer.row(i) + j, count);
                    convert_run<Stored>(sources, colour, step, values, finish);
                    run_done(values);
                },
                row_end);
        };
        const auto plain = [](auto value) { return to_float(value); };
        if (integer) {
            const auto normalise = [&](std::span<float> values) { sum += detail::_normalise(values, rule); };
            const auto pass_row = [&](int i) { row_done(writer.row(i)); };
            if constexpr (std::is_same_v<Stored, std::uint8_t> || std::is_same_v<Stored, std::uint16_t>) {
                if (!palette.empty()) {
                    const auto lookup = [&palette](auto value) {
                        if constexpr (std::is_integral_v<decltype(value)>) {
                            return palette[value];
                        } else {
                            return static_cast<float>(value);
                        }
                    };
                    pass(lookup, normalise, pass_row);
                    return;
                }
            }
            pass(plain, normalise, pass_row);
            return;
        }
        const auto widen = [&lo, &hi](std::span<const float> values) { include_range(values, lo, hi); };
        const auto nothing = [](auto&&) {};
        if constexpr (!std::is_same_v<Stored, double>) {
            pass(plain, widen, nothing);
        } else {
            // Values beyond the 32-bit range would all become infinite: their range is taken in
            // double, and then they are mapped onto 0 … 1 in double before they are converted.
            double wide_lo = std::numeric_limits<double>::infinity();
            double wide_hi = -wide_lo;
            const auto tracked = [&wide_lo, &wide_hi](double value) {
                if (std::isfinite(value)) {
                    wide_lo = std::min(wide_lo, value);
                    wide_hi = std::max(wide_hi, value);
                }
                return static_cast<float>(value);
            };
            pass(tracked, widen, nothing);
            const bool overflows = std::isfinite(wide_lo) && (std::isinf(static_cast<float>(wide_lo)) ||
                                                              std::isinf(static_cast<float>(wide_hi)));
            if (overflows) {
                // Halved first, so that the span of the extremes of double cannot overflow either.
                const double half_lo = wide_lo / 2.0;
                const double half_span = wide_hi / 2.0 - half_lo;
                const auto scaled = [half_lo, half_span](double value) {
                    return static_cast<float>((value / 2.0 - half_lo) / half_span);
                };
                pass(scaled, nothing, nothing);
                onto_unit = true;
            }
        }
    });

    if (!integer) {
        const bool invert = rule.invert;
        rule = onto_unit ? Normalisation{} : detail::_normalisation(series.type, lo, hi);
        rule.invert = invert;
        for (int i = 0; i < rows; ++i) {
            sum += detail::_normalise({writer.row(i), static_cast<std::size_t>(columns)}, rule);
            row_done(writer.row(i));
        }
    }
    return {std::move(writer).finish(), sum, rule.bit_depth};
}

/// How many pages, and bands of each page, must stay decoded together: the three colour samples
/// of one pixel may lie on three pages, or in three bands of one page.
detail::Holding holding(const LuminanceLayout& layout, const Series& series) {
    if (!layout.colour) {
        return {1, 1};
    }
    switch (layout.colour->kind) {
    case Axis::Kind::page:
        return {3, 1};
    case Axis::Kind::sample:
        return {1, series.planar ? 3 : 1};
    default:
        return {1, 3};
    }
}

} // namespace

namespace {

// The plane of a columns × rows image, its display copy and, for a drizzled file, the reduced plane
// beside it. A plane beyond the largest the engine builds counts as just larger than that, so that
// the figure cannot wrap around.
std::uint64_t planes_bytes(std::uint64_t columns, std::uint64_t rows, double drizzle_factor) {
    const std::uint64_t pixels = columns * rows;
    if (rows != 0 && (pixels / rows != columns || pixels > MAX_PLANE_PIXELS)) {
        return plane_bytes(MAX_PLANE_PIXELS + 1) * 3;
    }
    const std::uint64_t plane = plane_bytes(pixels);
    const std::uint64_t edge = std::max(columns, rows);
    std::uint64_t preview = 0;
    if (edge > static_cast<std::uint64_t>(detail::PREVIEW_MAX_EDGE)) {
        // Sized as the display copy's zoom sizes it.
        const double scale = static_cast<double>(detail::PREVIEW_MAX_EDGE) / static_cast<double>(edge);
        const auto side = [scale](std::uint64_t n) {
            return std::max<std::uint64_t>(
                1, static_cast<std::uint64_t>(std::nearbyint(static_cast<double>(n) * scale)));
        };
        preview = plane_bytes(side(columns) * side(rows));
    }
    return plane * (drizzle_factor > 1.0 ? 2 : 1) + preview;
}

// Refuses, before anything is allocated, a file whose planes and the buffers that decode them would
// not fit into `budget` bytes.
void check_memory(const LuminanceLayout& layout, double drizzle_factor, std::uint64_t decoding,
                  std::uint64_t budget) {
    const auto columns = static_cast<std::uint64_t>(layout.columns.length);
    const auto rows = static_cast<std::uint64_t>(layout.rows.length);
    const std::uint64_t needed = planes_bytes(columns, rows, drizzle_factor) + decoding;
    if (needed > budget) {
        throw TiffError(detail::too_large(columns, rows));
    }
}

} // namespace

AnalysisError::AnalysisError(const QString& message) : std::runtime_error(message.toStdString()) {}

Rect Rect::clipped(int width, int height) const {
    const int side = std::max(8, std::min({size, width, height}));
    return {std::clamp(x, 0, std::max(0, width - side)), std::clamp(y, 0, std::max(0, height - side)), side};
}

Size peek_size(const QString& path) {
    try {
        TiffFile file(path);
        std::vector<Axis> axes = detail::read_series(file).axes();
        std::erase_if(axes, [](const Axis& axis) { return axis.length <= 4; });
        if (axes.size() < 2) {
            return {0, 0};
        }
        return {axes.back().length, axes[axes.size() - 2].length};
    } catch (const TiffError&) {
        return {0, 0};
    }
}

std::uint64_t image_bytes(const QString& path, Size size, std::optional<int> reference_width) {
    const auto [width, height] = size;
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const double factor = detail::_detect_drizzle(QFileInfo(path).fileName(), width, reference_width).first;
    return planes_bytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), factor);
}

namespace {

// load_image once the path names something that is there. `size`, width and height of the plane
// as far as they are known yet, serves the message should memory run out.
LoadedImage load_tiff(const QString& path, const QString& name, std::optional<int> reference_width,
                      std::optional<std::uint64_t> memory_budget, std::pair<int, int>& size) {
    LoadedImage image;
    image.path = path;
    image.name = name;
    Decoded decoded;
    // A plane that stays as it is gets its display copy and its background level while it is
    // decoded, from rows still in cache.
    std::optional<PreviewMaker> preview;
    std::optional<detail::BackgroundTiles> background;
    {
        TiffFile file(path);
        Series series = detail::read_series(file);
        size = {series.width, series.height};
        const std::vector<Axis> axes = series.axes();
        if (std::any_of(axes.begin(), axes.end(), [](const Axis& axis) { return axis.length == 0; })) {
            throw AnalysisError(QStringLiteral("Datei enthält keine Bilddaten."));
        }
        const LuminanceLayout layout = detail::_to_luminance(axes);
        size = {layout.columns.length, layout.rows.length};
        const detail::Holding held = holding(layout, series);
        std::uint64_t decoding = 0;
        for (int page = 0; page < pages_used(layout); ++page) {
            const detail::Page& stored = series.pages[static_cast<std::size_t>(page)];
            decoding = std::max(decoding, detail::check_page_data(file, series, stored, held.bands));
        }
        decoding *= static_cast<std::uint64_t>(std::min(held.pages, pages_used(layout)));
        if (std::min(layout.rows.length, layout.columns.length) < detail::MIN_SIDE) {
            throw AnalysisError(QStringLiteral("Bild ist zu klein für eine sinnvolle Messung (min. 32 px)."));
        }
        image.channels = series.colour_map[0].empty() ? layout.channels : 3;
        image.dtype = series.type.name();
        std::tie(image.drizzle_factor, image.drizzle_source) =
            detail::_detect_drizzle(image.name, layout.columns.length, reference_width);
        check_memory(layout, image.drizzle_factor, decoding, memory_budget.value_or(available_memory()));
        if (image.drizzle_factor <= 1.0) {
            preview.emplace(layout.columns.length, layout.rows.length, detail::PREVIEW_MAX_EDGE);
            background.emplace(layout.columns.length, layout.rows.length);
        }
        SeriesReader reader(path, std::move(file), std::move(series), held);
        decoded = decode_luminance(reader, layout, [&preview, &background](const float* row) {
            if (preview) {
                preview->push(row);
                background->push(row);
            }
        });
    }
    image.raw_shape = {decoded.plane.height(), decoded.plane.width()};
    image.bit_depth = decoded.bit_depth;
    if (preview) {
        image.data = std::move(decoded.plane);
        image.mean_level = decoded.sum / static_cast<double>(image.data.size());
        std::tie(image.preview, image.preview_scale) = std::move(*preview).finish(image.data);
        image.background_level = background->level();
    } else {
        image.data = detail::_downscale(decoded.plane, image.drizzle_factor);
        decoded.plane = {};
        const float* values = image.data.data();
        image.mean_level = sum_in_double(image.data.size(), [values](std::size_t i) { return values[i]; }) /
                           static_cast<double>(image.data.size());
        std::tie(image.preview, image.preview_scale) = detail::_make_preview(image.data);
        image.background_level = background_level(image.data);
    }
    return image;
}

} // namespace

LoadedImage load_image(const QString& path, std::optional<int> reference_width,
                       std::optional<std::uint64_t> memory_budget) {
    // A FIFO, a device or a socket is there, and refused by the reader with a message of its own;
    // so is a path the system refuses for another reason than that nothing is there.
    const std::optional<struct stat> status = path_status(path);
    if ((!status && (errno == ENOENT || errno == ENOTDIR)) || (status && S_ISDIR(status->st_mode))) {
        throw AnalysisError(QStringLiteral("Datei nicht gefunden: %1").arg(shown_path(path)));
    }
    std::pair<int, int> size{0, 0};
    try {
        return load_tiff(path, shown_path(QFileInfo(path).fileName()), reference_width, memory_budget, size);
    } catch (const TiffError& error) {
        throw AnalysisError(QStringLiteral("TIFF konnte nicht gelesen werden (%1).").arg(error.reason()));
    } catch (const std::bad_alloc&) {
        // The budget is an estimate: memory that is not there after all costs this file, not the run.
        throw AnalysisError(QStringLiteral("TIFF konnte nicht gelesen werden (%1).")
                                .arg(detail::too_large(static_cast<std::uint64_t>(size.first),
                                                       static_cast<std::uint64_t>(size.second))));
    }
}

namespace detail {

QString SampleType::name() const {
    switch (kind) {
    case Kind::unsigned_integer:
        return QStringLiteral("uint%1").arg(bits);
    case Kind::signed_integer:
        return QStringLiteral("int%1").arg(bits);
    case Kind::floating:
        return QStringLiteral("float%1").arg(bits);
    }
    return {};
}

LuminanceLayout _to_luminance(std::vector<Axis> axes) {
    while (axes.size() > 2) {
        const auto single =
            std::find_if(axes.begin(), axes.end(), [](const Axis& axis) { return axis.length == 1; });
        if (single == axes.end()) {
            break;
        }
        axes.erase(single);
    }
    if (axes.size() < 2) {
        throw AnalysisError(QStringLiteral("Bild hat eine unerwartete Form."));
    }
    if (axes.size() == 2) {
        return {axes[0], axes[1], std::nullopt, 1};
    }
    const auto shortest = std::min_element(axes.begin(), axes.end(),
                                           [](const Axis& a, const Axis& b) { return a.length < b.length; });
    if (axes.size() > 3 || shortest->length > 4) {
        // A stack: its first entry stands for it.
        axes.erase(axes.begin());
        return _to_luminance(std::move(axes));
    }
    const Axis channel = *shortest;
    axes.erase(shortest);
    if (channel.length >= 3) {
        return {axes[0], axes[1], channel, channel.length};
    }
    return {axes[0], axes[1], std::nullopt, channel.length};
}

Normalisation _normalisation(SampleType type, float lo, float hi) {
    Normalisation rule;
    if (type.kind == SampleType::Kind::floating) {
        const float span = hi - lo;
        if (!std::isfinite(lo) || !std::isfinite(hi) || static_cast<double>(span) < 1e-12) {
            rule.zeros = true;
        } else if (lo < 0.0F || hi > 1.0F) {
            rule.lo = lo;
            rule.span = span;
        }
        return rule;
    }
    // The type's own limits, not the data's: 12-bit camera data in 16-bit samples stay below 1/16.
    const double levels = std::ldexp(1.0, type.bits);
    rule.lo = type.kind == SampleType::Kind::signed_integer ? static_cast<float>(-levels / 2.0) : 0.0F;
    rule.span = static_cast<float>(levels - 1.0);
    rule.replace_non_finite = false;
    rule.bit_depth = type.bits;
    return rule;
}

double _normalise(std::span<float> values, const Normalisation& rule) {
    float* v = values.data();
    if (rule.zeros) {
        std::fill(values.begin(), values.end(), 0.0F);
        return 0.0;
    }
    const float lo = rule.lo;
    const float span = rule.span;
    const float top = lo + span;
    if (!rule.replace_non_finite) {
        // One pass while the values are in registers: normalise, store, sum.
        if (rule.invert) {
            return sum_in_double(values.size(),
                                 [v, top, span](std::size_t i) { return v[i] = (top - v[i]) / span; });
        }
        return sum_in_double(values.size(),
                             [v, lo, span](std::size_t i) { return v[i] = (v[i] - lo) / span; });
    }
    // Values inside the rule's range come out inside 0 … 1, so clamping to it replaces just NaN,
    // +inf and −inf, in a form that vectorises.
    if (rule.invert) {
        return sum_in_double(values.size(), [v, top, span](std::size_t i) {
            const float n = (top - v[i]) / span;
            return v[i] = n >= 0.0F ? std::min(n, 1.0F) : 0.0F;
        });
    }
    return sum_in_double(values.size(), [v, lo, span](std::size_t i) {
        const float n = (v[i] - lo) / span;
        return v[i] = n >= 0.0F ? std::min(n, 1.0F) : 0.0F;
    });
}

std::pair<Plane, double> _make_preview(const Plane& plane, int max_edge) {
    PreviewMaker maker(plane.width(), plane.height(), max_edge);
    for (int y = 0; y < plane.height(); ++y) {
        maker.push(plane.row(y));
    }
    return std::move(maker).finish(plane);
}

} // namespace detail

} // namespace keenstack
