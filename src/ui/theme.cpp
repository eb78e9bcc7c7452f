// SPDX-License-Identifier: MIT
#include "ui/theme.h"

#include "base/identity.h"
#include "i18n/i18n.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>
#include <cstddef>

namespace keenstack {

// Parses a colour string in one of two forms. For "rgba(143, 192, 255, 14)" each comma-separated
// part is trimmed, read as a double and truncated, giving 143, 192, 255 and 14. Alpha uses
// QColor's 0–255 scale, so an alpha written as "0.5" becomes 0. Any other text, such as "#4f8de0"
// or a colour name, goes to QColor::fromString.
QColor qcolor(const QString& value) {
    const QString text = value.trimmed();
    if (!text.startsWith(QLatin1String("rgba"))) {
        return QColor::fromString(text);
    }
    const qsizetype open = text.indexOf('(');
    // Everything between the first '(' and the first ')' is split on commas.
    const QStringList parts = text.mid(open + 1, text.indexOf(')') - open - 1).split(',');
    std::array<int, 4> rgba{};
    // Bounded by both sizes: parts beyond the fourth are ignored, and missing ones leave 0 from
    // the zero-filled array, so "rgba(10, 20, 30)" has alpha 0.
    for (std::size_t i = 0; i < rgba.size() && i < static_cast<std::size_t>(parts.size()); ++i) {
        // Truncation, not rounding: "12.9" gives 12.
        rgba[i] = static_cast<int>(std::trunc(parts[static_cast<qsizetype>(i)].trimmed().toDouble()));
    }
    return QColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Walks PREFERRED in order and takes the first family found in installed_families. If none
// matches, the default-constructed QFont keeps the application's default family. Size, weight and
// antialiasing are set either way, so the result always carries the requested size. Taking the
// list as a parameter lets the choice be made without querying the font database.
QFont app_font(double size, QFont::Weight weight, const QStringList& installed_families) {
    // System fonts first, so the program looks native where it can.
    static constexpr std::array<const char*, 7> PREFERRED{
        ".AppleSystemUIFont", "SF Pro Display", "Segoe UI", "Helvetica Neue", "Inter", "Roboto", "Arial"};
    QFont font;
    for (const char* family : PREFERRED) {
        if (installed_families.contains(QLatin1String(family))) {
            font = QFont(family);
            break;
        }
    }
    font.setPointSizeF(size);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Asks QFontDatabase for the installed families on each call, then defers to the overload above.
QFont app_font(double size, QFont::Weight weight) {
    return app_font(size, weight, QFontDatabase::families());
}

// A point is 1/72 inch, so points = pixels × 72 / dpi. For example, 11.5 px at a logical 96 dpi
// gives 8.625 pt, and at 144 dpi gives 5.75 pt. Without a primary screen, 96 dpi is assumed.
double points_for_pixels(double pixels) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    return pixels * 72.0 / dpi;
}

QFont pixel_font(double pixels, QFont::Weight weight) {
    return app_font(points_for_pixels(pixels), weight);
}

namespace {

// Colours used several times are copied into QStrings once; values used only once are wrapped in
// QString at their use. The rules are joined with newlines into one sheet. Object-name selectors
// such as #Primary are more specific than the bare class rules, so they override them for the
// properties they set. A widget's own setStyleSheet wins over this sheet whatever the specificity.
QString build_stylesheet() {
    const QString tx = C.TX;
    const QString tx_2 = C.TX_2;
    const QString tx_3 = C.TX_3;
    const QString line = C.LINE;
    const QString line_hi = C.LINE_HI;
    const QString blue = C.BLUE;
    const QString blue_hi = C.BLUE_HI;
    const QString panel_solid = C.PANEL_SOLID;
    return QStringList{
        "QWidget { color: " + tx + "; background: transparent; }",
        "QToolTip { background-color: " + panel_solid + "; color: " + tx_2 + "; border: 1px solid " +
            line_hi + "; border-radius: 8px; padding: 9px 11px; font-size: 12px; }",
        "QFrame#Card { background: " + QString(C.PANEL) + "; border: 1px solid " + line +
            "; border-radius: 16px; }",
        "QFrame#CardHead { border: none; border-bottom: 1px solid " + line + "; background: transparent; }",
        "QPushButton { color: " + tx_2 + "; background: rgba(143, 192, 255, 14); border: 1px solid " + line +
            "; border-radius: 9px; padding: 7px 14px; font-size: 13px; }",
        "QPushButton:hover { color: " + tx +
            "; background: rgba(79, 141, 224, 38); border-color: " + line_hi + "; }",
        "QPushButton:pressed { background: rgba(79, 141, 224, 60); }",
        "QPushButton:disabled { color: " + tx_3 + "; background: transparent; border-color: " + line + "; }",
        "QPushButton#Primary { color: #ffffff; background: " + blue + "; border: 1px solid " + blue_hi +
            "; font-weight: 600; }",
        "QPushButton#Primary:hover { background: #5c99e8; }",
        "QPushButton#Primary:disabled { color: " + tx_3 + "; background: rgba(79,141,224,40); }",
        "QPushButton#Ghost { background: transparent; }",
        "QPushButton#Ghost:hover { background: rgba(143, 192, 255, 20); }",
        "QLineEdit { color: " + tx + "; background: rgba(143, 192, 255, 12); border: 1px solid " + line +
            "; border-radius: 9px; padding: 6px 9px; font-size: 13px; selection-background-color: " + blue +
            "; }",
        "QLineEdit:focus { border-color: " + blue + "; background: rgba(79, 141, 224, 30); }",
        "QCheckBox { color: " + tx_2 + "; font-size: 12px; spacing: 7px; }",
        "QCheckBox:hover { color: " + tx + "; }",
        "QCheckBox::indicator { width: 15px; height: 15px; border: 1px solid " + line_hi +
            "; border-radius: 4px; background: rgba(143, 192, 255, 12); }",
        "QCheckBox::indicator:checked { background: " + blue + "; border-color: " + blue_hi + "; }",
        "QScrollArea { border: none; background: transparent; }",
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }",
        "QScrollBar::handle:vertical { background: rgba(143, 192, 255, 45); border-radius: 5px; "
        "min-height: 40px; }",
        "QScrollBar::handle:vertical:hover { background: rgba(143, 192, 255, 80); }",
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }",
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }",
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }",
        "QScrollBar::handle:horizontal { background: rgba(143, 192, 255, 45); border-radius: 5px; "
        "min-width: 40px; }",
        "QLabel#H1 { font-size: 19px; }",
        "QLabel#Sub { color: " + tx_2 + "; font-size: 13px; }",
        "QLabel#Dim { color: " + tx_3 + "; font-size: 12px; }",
        "QLabel#Kicker { color: " + QString(C.ACCENT) +
            "; font-size: 11px; font-weight: 600; letter-spacing: 2px; }",
        "QLabel#CardTitle { font-size: 13px; font-weight: 600; }",
        "QMenu { background: " + panel_solid + "; border: 1px solid " + line_hi +
            "; border-radius: 10px; padding: 6px; }",
        "QMenu::item { padding: 7px 18px; border-radius: 6px; color: " + tx_2 + "; }",
        "QMenu::item:selected { background: " + QString(C.BLUE_DIM) + "; color: " + tx + "; }",
        // Without these the platform's light colours show through the dark window.
        "QMenu::item:disabled { background: transparent; color: " + tx_3 + "; }",
        "QMenu::separator { height: 1px; background: " + line + "; margin: 5px 10px; }",
        "QMenuBar { background: " + panel_solid + "; color: " + tx_2 + "; border-bottom: 1px solid " + line +
            "; padding: 2px 8px; font-size: 13px; }",
        "QMenuBar::item { background: transparent; padding: 5px 10px; border-radius: 6px; }",
        "QMenuBar::item:selected { background: " + QString(C.HOVER) + "; color: " + tx + "; }",
        "QMenuBar::item:pressed { background: " + QString(C.BLUE_DIM) + "; color: " + tx + "; }",
        "QMenuBar::item:disabled { color: " + tx_3 + "; }",
    }
        .join('\n');
}

} // namespace

// Built once during static initialisation and never rebuilt, so every reader gets the same text.
const QString STYLESHEET = build_stylesheet();

// Reads language() at each call, so a language switched after start-up is reflected in the link.
QString site_url() {
    return site_url(language());
}

QString donate_url() {
    return donate_url(language());
}

} // namespace keenstack
