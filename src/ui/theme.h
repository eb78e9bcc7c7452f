// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>

// The program's identity and look: every widget takes its colours, fonts and asset paths from here.
namespace keenstack {

inline constexpr const char* APP_NAME = "Keenstack";
inline constexpr const char* APP_VERSION = "0.2";
/// The maker's brand, also the organisation name of the settings store.
inline constexpr const char* APP_BRAND = "ORVALUX";
inline constexpr const char* APP_AUTHOR = "Keenstack-Team";
/// Site root and German home page; `.example` is reserved, so the link points at no one else.
inline constexpr const char* APP_URL = "https://keenstack.example";
inline constexpr const char* APP_URL_LABEL = "keenstack.example";

/// Language code → home page and → support page.
extern const QMap<QString, QString> SITE_URLS;
extern const QMap<QString, QString> DONATE_URLS;
/// "Keenstack 0.2".
extern const QString APP_FOOTER;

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

/// The colour of `lamp`, `fallback` for a key that LAMP_COLORS lacks.
QString lamp_color(const QString& lamp, const char* fallback = C.MID);

/// Image i of a run draws in entry i modulo 6; the winner draws in CURVE_WINNER instead.
inline constexpr std::array<const char*, 6> CURVE_COLORS{"#8fc0ff", "#4f8de0", "#a8b0bd",
                                                         "#6f9fd8", "#c9d3e0", "#3f6ea8"};
inline constexpr const char* CURVE_WINNER = C.ACCENT_HI;

/// The colour of the image at `index` of a run, so that chart and legend agree.
QString curve_color(std::size_t index, bool is_winner);

/// A palette string as QColor; "rgba(…)" components are truncated to whole numbers, anything else
/// goes to QColor's own parser. Blanks around the value are ignored.
QColor qcolor(const QString& value);

/// The interface font at `size` points (callers use 9 to 40) in the first preferred family that is
/// installed, else in the default family.
QFont app_font(double size = 13.0, QFont::Weight weight = QFont::Normal);

/// Folder of the running executable, found without a Qt application object.
QString executable_dir();

/// The folder `assets` in the program's base directory, fixed at start.
extern const QString ASSET_DIR;

/// The first existing file `basename` + extension in `asset_dir`, trying the extensions in their
/// order; absent when the folder or every such file is missing. Assets are optional.
std::optional<QString> asset(const QString& basename, const QString& asset_dir = ASSET_DIR);

/// The application-wide style sheet; widgets are addressed by class and by the object names
/// "Card", "CardHead", "Primary", "Ghost", "H1", "Sub", "Dim", "Kicker" and "CardTitle".
extern const QString STYLESHEET;

/// Home page of the maker's web site in the current language.
QString site_url();
/// Support page in the current language, the German one for any other language.
QString donate_url();

namespace detail {

/// Image formats an asset may come in; the first one found wins.
inline constexpr std::array<const char*, 7> _ASSET_EXTENSIONS{".png", ".jpg", ".jpeg", ".webp",
                                                              ".bmp", ".ico", ".icns"};

/// The folder with the program's data files for an executable in `exe_dir`: an installed program
/// keeps them in `<prefix>/share/keenstack` beside `<prefix>/bin`; otherwise (a build tree, or an
/// unpacked copy) they lie next to the executable.
QString _base_dir(const QString& exe_dir);
/// The base directory of this run, found once.
const QString& _base_dir();

/// app_font() choosing from `installed_families` instead of the system's list.
QFont _app_font(double size, QFont::Weight weight, const QStringList& installed_families);

} // namespace detail

} // namespace keenstack
