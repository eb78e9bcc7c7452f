// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "analysis/core/metrics.h"
#include "analysis/core/plane.h"
#include "analysis/presentation.h"

// The HTML report of a run: one self-contained page filled from the template "report.html.j2",
// with the thumbnails as PNG data URIs and the spectrum chart as inline SVG.
namespace keenstack {

/// The template's file name in template_dir().
inline constexpr const char* REPORT_TEMPLATE = "report.html.j2";

/// The edge in pixels that a report thumbnail does not exceed.
inline constexpr int THUMB_SIZE = 132;

/// The crop as a grey PNG data URI ("data:image/png;base64,…"): the display stretch, then scaled
/// down with Lanczos so that neither side exceeds `size` (an image that fits keeps its size).
/// Empty for an absent or empty crop. Throws ExportError when the PNG cannot be encoded.
QString thumb_data_uri(const std::optional<Plane>& crop, int size = THUMB_SIZE);

/// The power spectra of the records on six decades below their common peak, with the detail band
/// (two reference bins) and the noise band from `noise_start`, as one line of SVG; `colors` holds
/// one curve colour per record. Empty when no record has a spectrum of more than 8 values or the
/// peak is not positive.
QString chart_svg(const std::vector<Metrics>& records, const QStringList& colors,
                  std::pair<int, int> detail_band, int noise_start, int width = 1100, int height = 380);

/// The folder `export` in the program's base directory, which holds the template.
QString template_dir();

/// The template's context for a run in the current language; `window_is_auto` says whether the
/// user left the placing of the window to the program. Markup values (`chart_svg`, `chart_note`,
/// `score_note`, each entry of `warnings`, whose file names are escaped already, each row's
/// `name_html`) are inserted unescaped by the template; every other value is text. Each row also
/// has `verdict_paragraphs`, its long verdict split at "<br><br>", so that the template can show
/// the breaks as paragraphs; `name_html`, the escaped name with a line-break opportunity after
/// each "_" and "-"; and `score_valid`, false for a single image, whose score of 0 is no score.
/// Throws ExportError when a thumbnail cannot be encoded.
QVariantMap report_context(const RunView& run, bool window_is_auto);

/// Fills the template of `folder` with `context` and writes the page to `path` as UTF-8; `path`
/// must not be one of `inputs` (the run's files). `weight_explanation` and `created` (the local
/// time now) are added when the context lacks them. Throws ExportError, writing nothing: for a
/// template that is missing or broken (read_template), a page of nothing but white space, or a
/// file-system error, each with the user's message.
void write_html(const QString& path, QVariantMap context, const QStringList& inputs,
                const QString& folder = template_dir());

} // namespace keenstack
