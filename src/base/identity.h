// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>

// Who the program is and where its maker can be found.
namespace keenstack {

inline constexpr const char* APP_NAME = "Keenstack";
/// The version of project() in the top CMakeLists.txt, e.g. "0.2".
extern const char* const APP_VERSION;
/// The maker's brand, also the organisation name of the settings store.
inline constexpr const char* APP_BRAND = "ORVALUX";
inline constexpr const char* APP_AUTHOR = "Keenstack-Team";
/// Site root and German home page; `.example` is reserved, so the link points at no one else.
inline constexpr const char* APP_URL = "https://keenstack.example";
inline constexpr const char* APP_URL_LABEL = "keenstack.example";
/// The name of the installed desktop entry (keenstack.desktop) and of the icon in the icon theme,
/// by which desktops match the program's windows to its menu entry.
inline constexpr const char* APP_DESKTOP_NAME = "keenstack";

/// Language code → home page and → support page.
extern const QMap<QString, QString> SITE_URLS;
extern const QMap<QString, QString> DONATE_URLS;
/// APP_NAME and APP_VERSION: "Keenstack 0.2".
extern const QString APP_FOOTER;

/// Home page of the maker's web site for `language`, APP_URL for a language it lacks.
QString site_url(const QString& language);
/// Support page for `language`, the German one for a language it lacks.
QString donate_url(const QString& language);

} // namespace keenstack
