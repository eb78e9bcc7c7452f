// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QtGlobal>

// The report's Mustache template, read and checked before it is rendered: the renderer takes a
// template whose section is never closed for one that renders nothing, and spends time that grows
// with each level of nested sections.
namespace keenstack {

/// The most a template may take: a page's template is a few kilobytes.
inline constexpr qint64 TEMPLATE_MAX_BYTES = qint64{1} << 20;
/// Sections nested deeper than this are no page's layout.
inline constexpr int TEMPLATE_MAX_DEPTH = 16;

/// Why a Mustache template cannot render a page, in the current language: a tag or a section that
/// is never closed, a closing tag of another section or of none, sections nested deeper than
/// TEMPLATE_MAX_DEPTH, or no text outside its tags. Absent when it can.
std::optional<QString> template_problem(const std::string& text);

/// The template at `path`, read and checked. Throws ExportError with the user's message: "Report
/// template missing: path" when there is no file, unreadable with the system's reason, larger than
/// TEMPLATE_MAX_BYTES, or broken with the reason template_problem gives.
std::string read_template(const QString& path);

/// The message for a template whose rendered page holds nothing but white space.
QString empty_page_failure();

} // namespace keenstack
