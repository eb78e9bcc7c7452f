// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include "base/palette.h"

// The program's look: every widget takes its colours and fonts from here.
namespace keenstack {

/// A palette string as QColor; "rgba(…)" components are truncated to whole numbers, anything else
/// goes to QColor's own parser. Blanks around the value are ignored.
QColor qcolor(const QString& value);

/// The interface font at `size` points (callers use 9 to 40) in the first preferred family that is
/// installed, else in the default family.
QFont app_font(double size = 13.0, QFont::Weight weight = QFont::Normal);
/// app_font() choosing from `installed_families` instead of the system's list.
QFont app_font(double size, QFont::Weight weight, const QStringList& installed_families);

/// app_font() at a size in pixels, converted to points at the screen's resolution. Style sheets read
/// only whole pixel sizes (Qt silently drops "10.5px"), so fractional sizes go through the font.
QFont pixel_font(double pixels, QFont::Weight weight = QFont::Normal);

/// The application-wide style sheet; widgets are addressed by class and by the object names
/// "Card", "CardHead", "Primary", "Ghost", "H1", "Sub", "Dim", "Kicker" and "CardTitle".
extern const QString STYLESHEET;

/// Home page of the maker's web site in the current language.
QString site_url();
/// Support page in the current language, the German one for any other language.
QString donate_url();

} // namespace keenstack
