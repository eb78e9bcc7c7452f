// SPDX-License-Identifier: MIT
// The report written by the real program and opened in a real browser: it must load nothing from
// outside, log no console error and print; laid out from a phone's width to a desktop's, no element
// may stick out of the page and no file name may break inside a part; in print, the curve colours
// stay visible on white.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "analysis/core/filters.h"
#include "analysis/core/zoom.h"
#include "devtools.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

const QString SCREENSHOTS = QStringLiteral(KEENSTACK_BINARY_DIR "/screenshots");

// Loaded, scripts run and timers elapsed before the browser shoots, dumps or prints.
const QString TIME_BUDGET = QStringLiteral("--virtual-time-budget=3000");

struct Finished {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Finished run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(180000))
        << program.toStdString() << ": " << process.errorString().toStdString();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// What the page measures of itself: its width and the widest extent of its content, every element
// that reaches out of the page (inside a scrolling panel only the panel counts, inside the chart only
// the chart), and every file name that wraps other than after a separator or overflows its box.
const QString MEASURE_LAYOUT = QStringLiteral(R"js(
(async () => {
  await document.fonts.ready;
  const page = document.documentElement.clientWidth;
  const inScroller = (e) => {
    for (let a = e.parentElement; a && a !== document.body; a = a.parentElement) {
      if (getComputedStyle(a).overflowX !== 'visible') return true;
    }
    return false;
  };
  const label = (e) => e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className
      ? '.' + e.className.trim().split(/\s+/).join('.') : '');
  const wide = [];
  for (const e of document.body.querySelectorAll('*')) {
    if ((e.closest('svg') && e.tagName.toLowerCase() !== 'svg') || inScroller(e)) continue;
    const r = e.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    if (r.left < -0.5 || r.right > page + 0.5) wide.push(`${label(e)} ${Math.round(r.left)}..${Math.round(r.right)}`);
  }
  const broken = [];
  const names = document.querySelectorAll(
      '.winner h1, .image .name, .verdict h3, .legend span span, .facts .names dd span');
  for (const e of names) {
    const lines = [''];
    let top = null;
    const walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.length; ++i) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const box = range.getClientRects()[0];
        if (!box) continue;
        if (top !== null && box.top > top + 1) lines.push('');
        top = box.top;
        lines[lines.length - 1] += node.data[i];
      }
    }
    for (let k = 0; k + 1 < lines.length; ++k) {
      if (!/[-_ ]$/.test(lines[k])) broken.push(`${label(e)} "${e.textContent}" breaks after "${lines[k]}"`);
    }
    if (getComputedStyle(e).display !== 'inline' && e.scrollWidth > e.clientWidth + 1) {
      broken.push(`${label(e)} "${e.textContent}" overflows its box`);
    }
  }
  return {page, content: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight,
          names: names.length, wide, broken};
})()
)js");

// Where each curve swatch outside the chart's dark panel lies, and whether print keeps its colours.
const QString SWATCHES = QStringLiteral(R"js(
[...document.querySelectorAll('.swatch')].filter((e) => !e.closest('.spectrum')).map((e) => {
  const r = e.getBoundingClientRect();
  return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height,
          exact: getComputedStyle(e).printColorAdjust === 'exact'};
})
)js");

// The entries of a JSON array of texts, one a line.
std::string texts(const QJsonValue& list) {
    QStringList lines;
    for (const QJsonValue& entry : list.toArray()) {
        lines << entry.toString();
    }
    return lines.join('\n').toStdString();
}

// The relative luminance of an sRGB colour, as the contrast ratios of WCAG define it.
double luminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

class ReportBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        chromium_ = QStandardPaths::findExecutable("chromium");
        if (chromium_.isEmpty()) {
            GTEST_SKIP() << "chromium is not installed: the report is not checked in a browser";
        }
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(SCREENSHOTS));
        // QProcess wants an application object.
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }

    // Chromium with its own empty profile; `extra` says what to do with the page.
    Finished browse(const QStringList& extra, const QString& page) {
        QTemporaryDir profile;
        EXPECT_TRUE(profile.isValid());
        return run(chromium_, test::headless_browser_flags() +
                                  QStringList{TIME_BUDGET, "--user-data-dir=" + profile.path()} + extra +
                                  QStringList{QUrl::fromLocalFile(page).toString()});
    }

    // Three versions of one scene, the third with a name that needs escaping, and a file that is
    // no TIFF at all, so that the page also shows a warning.
    QStringList inputs() const {
        const Plane scene = test::textured_scene(600, 400, 11);
        QStringList paths;
        const std::pair<const char*, double> versions[] = {
            {"a.tif", 0.8}, {"b.tif", 1.6}, {"c <3>.tif", 2.4}};
        for (const auto& [name, sigma] : versions) {
            paths << dir_.filePath(name);
            test::write_plane_tiff(paths.back(), gaussian_filter(scene, sigma));
        }
        paths << dir_.filePath("broken.tif");
        QFile junk(paths.back());
        EXPECT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("no TIFF at all");
        return paths;
    }

    // Versions of one Sun recording under the names a stacking tool gives them, one of them
    // drizzled 1.5×, so that the table's subtitles and the warnings carry factors too.
    QStringList long_named_inputs() const {
        const Plane scene = test::textured_scene(600, 400, 11);
        const std::pair<const char*, double> versions[] = {
            {"2024-06-12-0931_7-Sun_Halpha_lapl5_ap1289_conv_s070.tif", 0.8},
            {"2024-06-12-0931_7-Sun_Halpha_lapl5_ap2460_conv_s070.tif", 1.4},
            {"2024-06-12-0931_7-Sun_Halpha_lapl4_ap1289_conv_s085.tif", 2.0}};
        QStringList paths;
        for (const auto& [name, sigma] : versions) {
            paths << dir_.filePath(name);
            test::write_plane_tiff(paths.back(), gaussian_filter(scene, sigma));
        }
        paths << dir_.filePath("2024-06-12-0931_7-Sun_Halpha_lapl5_ap1289_drizzle15_s070.tif");
        test::write_plane_tiff(paths.back(), zoom(gaussian_filter(scene, 1.1), 1.5, 1));
        return paths;
    }

    // The report of `arguments` written by the real program into `report`.
    static void write_report(const QString& report, const QStringList& arguments) {
        const Finished written =
            run(KEENSTACK_BINARY_DIR "/keenstack", QStringList{"--html", report} + arguments);
        ASSERT_EQ(written.code, 0) << written.err.toStdString();
    }

    int argc_ = 1;
    char name_[10] = "app_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
    QString chromium_;
    QTemporaryDir dir_;
};

TEST_F(ReportBrowser, ThreeImageReportLoadsNothingLogsNoErrorAndPrints) {
    const QString report = SCREENSHOTS + "/report_three.html";
    const Finished written = run(KEENSTACK_BINARY_DIR "/keenstack",
                                 QStringList{"--lang", "de", "--profile", "sun", "--pixel", "2,9", "--focal",
                                             "2000", "--aperture", "203,2", "--html", report} +
                                     inputs());
    ASSERT_EQ(written.code, 0) << written.err.toStdString();

    // The screenshot, with the browser's console on standard error and every request in the net log.
    const QString screenshot = SCREENSHOTS + "/report_three.png";
    const QString net_log = dir_.filePath("net.json");
    QFile::remove(screenshot);
    const Finished shown = browse({"--enable-logging=stderr", "--log-net-log=" + net_log,
                                   "--screenshot=" + screenshot, "--window-size=1200,2400"},
                                  report);
    EXPECT_EQ(shown.code, 0) << shown.err.toStdString();
    // Console messages come as "…:CONSOLE:line] text"; the rest (D-Bus, GPU) is the browser's own.
    const QRegularExpression console_line(QStringLiteral(":CONSOLE[:(]"));
    QStringList console;
    for (const QByteArray& line : shown.err.split('\n')) {
        if (console_line.match(QString::fromUtf8(line)).hasMatch()) {
            console << QString::fromUtf8(line);
        }
    }
    EXPECT_TRUE(console.isEmpty()) << console.join('\n').toStdString();

    // The browser fetches for itself too (updates, accounts): those have no initiating origin. What
    // the page asks for has one ("null" for a local file), and must stay on file: and data:.
    QFile log(net_log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no net log";
    const QJsonObject net = QJsonDocument::fromJson(log.readAll()).object();
    const int start_job =
        net["constants"].toObject()["logEventTypes"].toObject()["URL_REQUEST_START_JOB"].toInt(-1);
    ASSERT_GE(start_job, 0) << "the net log is not complete";
    const QJsonArray logged = net["events"].toArray();
    EXPECT_FALSE(logged.isEmpty());
    for (const QJsonValue& event : logged) {
        const QJsonObject params = event["params"].toObject();
        // The end of a job is logged as the same event type, without parameters.
        if (event["type"].toInt() != start_job || !params.contains("url") ||
            params["initiator"].toString() == "not an origin") {
            continue;
        }
        const QString requested = params["url"].toString();
        EXPECT_TRUE(requested.startsWith("file:") || requested.startsWith("data:"))
            << requested.toStdString();
    }

    const QImage picture(screenshot);
    ASSERT_FALSE(picture.isNull()) << "no screenshot";
    EXPECT_EQ(picture.size(), QSize(1200, 2400));
    // The dark theme of the page's own style sheet applies: the content security policy lets it in.
    EXPECT_LT(qGray(picture.pixel(4, 4)), 40);

    // Attribute values are entity-decoded: the escaped slashes of the thumbnails form data URIs.
    const Finished dom = browse({"--dump-dom"}, report);
    const QString tree = QString::fromUtf8(dom.out);
    // Four thumbnails: the winner's and one per table row.
    EXPECT_EQ(tree.count("src=\"data:image/png;base64,iVBORw0KGgo"), 4);
    EXPECT_TRUE(tree.contains("<h3>c &lt;3&gt;.tif</h3>"));
    EXPECT_TRUE(tree.contains("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1100 380\">"));
    EXPECT_TRUE(tree.contains("<b>So liest du die Kurven:</b>"));
    EXPECT_TRUE(tree.contains("broken.tif"));

    const QString pdf = SCREENSHOTS + "/report_three.pdf";
    QFile::remove(pdf);
    const Finished printed = browse({"--no-pdf-header-footer", "--print-to-pdf=" + pdf}, report);
    EXPECT_EQ(printed.code, 0) << printed.err.toStdString();
    QFile document(pdf);
    ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << "no PDF";
    const QByteArray bytes = document.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GT(bytes.size(), 10000);
}

TEST_F(ReportBrowser, FromPhoneToDesktopNothingSticksOutAndNamesBreakOnlyAfterSeparators) {
    const QString four = SCREENSHOTS + "/report_long_names.html";
    const QString single = SCREENSHOTS + "/report_single.html";
    const QStringList images = long_named_inputs();
    write_report(four, QStringList{"--lang", "de", "--profile", "sun", "--pixel", "2,9", "--focal", "2000",
                                   "--aperture", "203,2"} +
                           images);
    write_report(single, {"--lang", "en", "--profile", "sun", images[0]});

    test::DevTools browser(chromium_);
    for (const auto& [page, stem] : {std::pair{four, QStringLiteral("report_long_names")},
                                     std::pair{single, QStringLiteral("report_single")}}) {
        browser.open(QUrl::fromLocalFile(page), 1400, 900);
        for (const int width : {360, 500, 768, 800, 1024, 1400}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 px").arg(stem).arg(width).toStdString());
            browser.resize(width, 900);
            const QJsonObject layout = browser.evaluate(MEASURE_LAYOUT).toObject();
            EXPECT_EQ(layout["page"].toInt(), width);
            EXPECT_LE(layout["content"].toInt(), width);
            EXPECT_EQ(texts(layout["wide"]), "");
            EXPECT_EQ(texts(layout["broken"]), "");
            // Facts, winner box or single box, table, legend and verdicts, or without a chart fewer.
            EXPECT_GE(layout["names"].toInt(), 4);

            const int height = std::min(layout["height"].toInt(), 6000);
            QFile shot(SCREENSHOTS + QStringLiteral("/%1_%2.png").arg(stem).arg(width));
            ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
            shot.write(browser.screenshot(width, height));
        }
    }
}

TEST_F(ReportBrowser, PrintKeepsTheCurveSwatchesVisibleOnWhite) {
    const QString report = SCREENSHOTS + "/report_print.html";
    write_report(report, QStringList{"--lang", "en", "--profile", "sun"} + long_named_inputs());

    test::DevTools browser(chromium_);
    browser.open(QUrl::fromLocalFile(report), 800, 900);
    browser.emulate_media("print");
    const QJsonObject layout = browser.evaluate(MEASURE_LAYOUT).toObject();
    const QImage picture = QImage::fromData(browser.screenshot(800, layout["height"].toInt()), "PNG");
    ASSERT_FALSE(picture.isNull());
    picture.save(SCREENSHOTS + "/report_print.png");
    // The paper is white where the swatches stand.
    EXPECT_GT(qGray(picture.pixel(4, 4)), 240);

    const QJsonArray swatches = browser.evaluate(SWATCHES).toArray();
    // One in each table row and each verdict.
    EXPECT_EQ(swatches.size(), 8);
    for (const QJsonValue& value : swatches) {
        const QJsonObject swatch = value.toObject();
        const QRect box(static_cast<int>(swatch["x"].toDouble()), static_cast<int>(swatch["y"].toDouble()),
                        static_cast<int>(std::ceil(swatch["width"].toDouble())),
                        static_cast<int>(std::ceil(swatch["height"].toDouble())));
        SCOPED_TRACE(QStringLiteral("swatch at %1,%2").arg(box.x()).arg(box.y()).toStdString());
        EXPECT_TRUE(swatch["exact"].toBool()) << "the printer would leave out its colour";
        ASSERT_TRUE(picture.rect().contains(box));
        // Some of the curve colours are nearly white: what marks the swatch on paper must stand out
        // from it at least 3 : 1, the contrast asked of graphical objects.
        double darkest = 1.0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                darkest = std::min(darkest, luminance(picture.pixel(x, y)));
            }
        }
        EXPECT_GE(1.05 / (darkest + 0.05), 3.0);
    }
}

} // namespace
} // namespace keenstack
