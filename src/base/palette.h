// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <array>
#include <cstddef>

// The program's colours as text, so that style sheets, widgets and the report share them.
namespace keenstack {

/// The colour palette. Every colour is a style-sheet string: "#rrggbb" or "rgba(r, g, b, a)" with a
/// whole-number alpha 0..255.
struct Palette {
    const char* BG_0;
    const char* BG_1;
    const char* NAVY;
    const char* PANEL;
    const char* PANEL_SOLID;
    const char* HOVER;
    const char* BLUE;
    const char* BLUE_HI;
    const char* BLUE_DIM;
    const char* ACCENT;
    const char* ACCENT_HI;
    const char* ACCENT_DIM;
    const char* SELECT;
    const char* TX;
    const char* TX_2;
    const char* TX_3;
    const char* LINE;
    const char* LINE_HI;
    const char* OK;
    const char* MID;
    const char* LOW;
    const char* BAD;
};

inline constexpr Palette C{
    .BG_0 = "#080c13",
    .BG_1 = "#0d1421",
    .NAVY = "#16263d",
    .PANEL = "rgba(16, 26, 43, 190)",
    .PANEL_SOLID = "#101a2b",
    .HOVER = "rgba(143, 192, 255, 20)",
    .BLUE = "#4f8de0",
    .BLUE_HI = "#8fc0ff",
    .BLUE_DIM = "rgba(79, 141, 224, 40)",
    .ACCENT = "#3fae7c",
    .ACCENT_HI = "#4ec38a",
    .ACCENT_DIM = "rgba(78, 195, 138, 42)",
    .SELECT = "#8fc0ff",
    .TX = "#f5f5f7",
    .TX_2 = "#a8b0bd",
    .TX_3 = "#6b7583",
    .LINE = "rgba(143, 192, 255, 28)",
    .LINE_HI = "rgba(143, 192, 255, 52)",
    .OK = "#4ec38a",
    .MID = "#7aa9e6",
    .LOW = "#e0705a",
    .BAD = "#d3574f",
};

struct LampColor {
    const char* lamp;
    const char* color;
};

/// Lamp key → colour, for the score, quality and sampling lamps alike.
inline constexpr std::array<LampColor, 5> LAMP_COLORS{{
    {"ok", C.OK},
    {"mid", C.MID},
    {"low", C.LOW},
    {"bad", C.BAD},
    {"none", C.TX_3},
}};

/// The colour of the lamp key `lamp`, `fallback` for a key that LAMP_COLORS lacks.
QString lamp_color(const QString& lamp, const char* fallback = C.MID);

/// Image i of a run draws in entry i modulo 6; the winner draws in CURVE_WINNER instead.
inline constexpr std::array<const char*, 6> CURVE_COLORS{"#8fc0ff", "#4f8de0", "#a8b0bd",
                                                         "#6f9fd8", "#c9d3e0", "#3f6ea8"};
inline constexpr const char* CURVE_WINNER = C.ACCENT_HI;

/// The colour of the image at `index` of a run, so that chart, legend and report agree.
QString curve_color(std::size_t index, bool is_winner);

} // namespace keenstack
