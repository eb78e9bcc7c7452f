// SPDX-License-Identifier: MIT
#include "app/selftest.h"

#include "analysis/core/fft.h"
#include "analysis/core/image.h"
#include "analysis/core/zoom.h"
#include "base/identity.h"
#include "base/paths.h"
#include "export/page_template.h"
#include "export/report.h"
#include "export/save.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <mstch/mstch.hpp>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace keenstack {

namespace {

// Opened with truncation in result_dir, so each self-test replaces the previous result.
constexpr const char* RESULT_FILE = "Keenstack_selftest.txt";
// Each name is looked up in the asset folder. A missing one is listed but never fails the test.
constexpr std::array<const char*, 4> ASSET_NAMES{"background", "favicon", "logo", "logo_wordmark"};

// Each probe puts its component to real use in this very build and says why it failed; an empty
// text means the component works.
using Probe = QString (*)();

QString probe_fftw() {
    // The transform of a unit impulse at the origin is one everywhere.
    constexpr int side = 4;
    std::vector<double> grid(side * side, 0.0);
    grid[0] = 1.0;
    for (const std::complex<double>& value : rfft2(grid, side, side)) {
        // Every coefficient must lie within 1e-12 of 1.
        if (std::abs(value - 1.0) > 1e-12) {
            return "FFT liefert falsche Werte";
        }
    }
    return {};
}

QString probe_filter() {
    // Interpolation of either order keeps a constant plane constant.
    constexpr float level = 0.25f;
    // A 5 × 4 plane with all 20 values equal. A zoom of 2 must give 10 × 8 and keep every value
    // within 1e-6 of 0.25.
    const Plane flat = Plane::from_values(5, 4, std::vector<float>(20, level));
    for (int order : {1, 3}) {
        const Plane zoomed = zoom(flat, 2.0, order);
        if (zoomed.width() != 10 || zoomed.height() != 8) {
            return "Zoom liefert falsche Größe";
        }
        for (std::size_t i = 0; i < zoomed.size(); ++i) {
            if (std::abs(zoomed.data()[i] - level) > 1e-6f) {
                return "Zoom liefert falsche Werte";
            }
        }
    }
    return {};
}

// Writes the whole image as one strip, since the rows per strip equal the height. Success means
// libtiff reports exactly all bytes written. The file is closed on both outcomes once it is open.
bool write_grey16_tiff(const QString& path, int side, std::vector<std::uint16_t>& values) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    const auto edge = static_cast<std::uint32_t>(side);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, edge);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, edge);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, edge);
    const auto bytes = static_cast<tmsize_t>(values.size() * sizeof(std::uint16_t));
    const bool written = TIFFWriteEncodedStrip(tiff, 0, values.data(), bytes) == bytes;
    TIFFClose(tiff);
    return written;
}

QString probe_tiff() {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return "kein temporärer Ordner";
    }
    const QString path = dir.filePath("probe.tif");
    constexpr int side = 32; // the smallest image the loader accepts
    std::vector<std::uint16_t> values(side * side);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // i runs from 0 to 1023, so i · 64 rises to 65472 and fits 16 bits without wrapping,
        // giving a ramp with a distinct value per pixel.
        values[i] = static_cast<std::uint16_t>(i * 64);
    }
    if (!write_grey16_tiff(path, side, values)) {
        return "TIFF konnte nicht geschrieben werden";
    }
    const LoadedImage image = load_image(path, std::nullopt);
    if (image.width() != side || image.height() != side || image.channels != 1 || image.bit_depth != 16) {
        return "TIFF liefert falsches Bildformat";
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The loader must scale 16-bit samples by 1/65535; for example, 64 must come back as about
        // 0.000977.
        if (std::abs(image.data.data()[i] - static_cast<float>(values[i]) / 65535.0f) > 1e-6f) {
            return "TIFF liefert falsche Werte";
        }
    }
    return {};
}

QString probe_qt() {
    // Compares the running library's major version (6 for "6.5.3") with the one this build was
    // compiled against.
    if (QString(qVersion()).section('.', 0, 0).toInt() != QT_VERSION_MAJOR) {
        return QString("Laufzeit %1 statt Qt %2").arg(qVersion()).arg(QT_VERSION_MAJOR);
    }
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    if (image.pixel(3, 3) != qRgb(255, 0, 0)) {
        return "QImage funktioniert nicht";
    }
    return {};
}

QString probe_png() {
    QImage image(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Red, green and alpha vary across the pixels, so a lossy or channel-swapping round
            // trip shows up. The decoded image is converted to ARGB32 before comparing, since the
            // decoder may return another format.
            image.setPixel(x, y, qRgba(40 * x, 90 * y, 200, 255 - 30 * x));
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return "PNG-Kodierung fehlgeschlagen";
    }
    if (QImage::fromData(buffer.data(), "PNG").convertToFormat(QImage::Format_ARGB32) != image) {
        return "PNG-Dekodierung liefert andere Pixel";
    }
    return {};
}

QString probe_mstch() {
    // Double braces must escape HTML, so <, > and & have to come back as entities.
    const std::string html = mstch::render("<p>{{value}}</p>", mstch::map{{"value", std::string("<b>&")}});
    if (html != "<p>&lt;b&gt;&amp;</p>") {
        return "HTML-Maskierung fehlerhaft";
    }
    return {};
}

struct Component {
    const char* name;
    Probe probe;
};

constexpr std::array<Component, 6> COMPONENTS{{
    {"fftw3", probe_fftw},
    {"filter", probe_filter},
    {"libtiff", probe_tiff},
    {"qt6", probe_qt},
    {"png", probe_png},
    {"mstch", probe_mstch},
}};

QString run_probe(Probe probe) {
    // A std::exception from a probe becomes that component's failure text. Other exception types
    // are not caught here.
    try {
        return probe();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// Two blanks and a label padded to 14 characters, so that every value starts in column 17.
QString labelled(const QString& label) {
    return "  " + label.leftJustified(14);
}

} // namespace

bool is_installed(const QString& exe_dir) {
    // A CMakeCache.txt beside the executable marks a build tree. Any folder without one counts as
    // an installed build.
    return !QFileInfo(exe_dir + "/CMakeCache.txt").exists();
}

QString result_dir(const QString& base_dir, const QString& exe_dir) {
    // When the program runs from its own base folder, the result lands beside the executable.
    // Otherwise it goes to the user's generic data folder, under the brand and app name.
    if (QDir::cleanPath(base_dir) == QDir::cleanPath(exe_dir)) {
        return exe_dir;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + APP_BRAND + u'/' +
           APP_NAME;
}

int selftest(const QString& base_dir, const QString& exe_dir, const QString& result_dir, std::ostream* out) {
    QStringList lines;
    // Every line is collected for the result file and is also echoed to `out` when a stream is
    // given.
    const auto say = [&](const QString& line) {
        lines << line;
        if (out != nullptr) {
            *out << line.toStdString() << '\n';
        }
    };
    bool ok = true;

    say("Keenstack — Selbsttest");
    say(labelled("Laufzeit") + qVersion());
    say(labelled("Gebaute App") + (is_installed(exe_dir) ? "ja" : "nein (Quelltext)"));
    for (const Component& component : COMPONENTS) {
        const QString reason = run_probe(component.probe);
        // All probes run even after one fails, so the report lists the state of every component.
        ok = ok && reason.isEmpty();
        say("  Paket " + QString(component.name).leftJustified(12) + ' ' +
            (reason.isEmpty() ? QString("vorhanden") : "FEHLT (" + reason + ")"));
    }

    // An error from the asset lookup is reported as a failure of the interface part. Merely
    // missing assets leave `ok` unchanged.
    try {
        const QString asset_dir = base_dir + "/assets";
        say(labelled("Bildordner") + asset_dir);
        for (const char* name : ASSET_NAMES) {
            say("    " + QString(name).leftJustified(14) + ' ' +
                asset(name, asset_dir).value_or("nicht gefunden (nicht kritisch)"));
        }
    } catch (const std::exception& error) {
        ok = false;
        say(labelled("Oberfläche") + "FEHLER: " + QString::fromUtf8(error.what()));
    }

    try {
        // Present, and it parses: a template that renders no page fails the test as a missing one.
        const QString template_path = base_dir + "/export/" + REPORT_TEMPLATE;
        // Checked before reading, so that a failure can be told apart: a missing template versus
        // one that exists but does not parse.
        const bool present = QFileInfo(template_path).isFile();
        try {
            read_template(template_path);
            say("  Report-Vorlage vorhanden");
        } catch (const ExportError& error) {
            ok = false;
            say("  Report-Vorlage " + (present ? "FEHLERHAFT: " + error.message() : QString("FEHLT")));
        }
    } catch (const std::exception& error) {
        ok = false;
        say(labelled("Report") + "FEHLER: " + QString::fromUtf8(error.what()));
    }

    say("");
    say(QString("  Ergebnis: ") + (ok ? "alles in Ordnung" : "es fehlt etwas (siehe oben)"));
    if (out != nullptr) {
        out->flush();
    }

    // Without a console (an installed build on Windows) this file is the only visible result.
    QFile file(result_dir + '/' + RESULT_FILE);
    // A folder that cannot be made or a file that cannot be opened is skipped silently. The exit
    // code still reflects the probes alone.
    if (QDir().mkpath(result_dir) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write((lines.join('\n') + '\n').toUtf8());
    }
    return ok ? 0 : 1;
}

int selftest() {
    // main calls this before any other startup when "--selftest" appears among its arguments. The
    // lines also go to standard output.
    return selftest(base_dir(), executable_dir(), result_dir(base_dir(), executable_dir()), &std::cout);
}

} // namespace keenstack
