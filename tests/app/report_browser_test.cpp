// SPDX-License-Identifier: MIT
// The report of a three-image run, written by the real program and opened in a real browser: it
// must load nothing from outside, log no console error, print, and look right in a screenshot.
#include <gtest/gtest.h>

#include <memory>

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
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

const QString SCREENSHOTS = QStringLiteral(KEENSTACK_BINARY_DIR "/screenshots");

// Headless, and quiet: no first-run pages, no background traffic of the browser itself.
const QStringList BROWSER_FLAGS{
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-dev-shm-usage",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--virtual-time-budget=3000",
};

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

class ReportBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        chromium_ = QStandardPaths::findExecutable("chromium");
        if (chromium_.isEmpty()) {
            GTEST_SKIP() << "chromium is not installed: the report is not checked in a browser";
        }
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(SCREENSHOTS));
    }

    // Chromium with its own empty profile; `extra` says what to do with the page.
    Finished browse(const QStringList& extra, const QString& page) {
        QTemporaryDir profile;
        EXPECT_TRUE(profile.isValid());
        return run(chromium_, BROWSER_FLAGS + QStringList{"--user-data-dir=" + profile.path()} + extra +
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

    QString chromium_;
    QTemporaryDir dir_;
};

TEST_F(ReportBrowser, ThreeImageReportLoadsNothingLogsNoErrorAndPrints) {
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);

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

} // namespace
} // namespace keenstack
