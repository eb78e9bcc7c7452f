// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <deque>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace keenstack::test {

/// Headless and quiet: no first-run pages, no background traffic of the browser itself.
QStringList headless_browser_flags();

/// Headless Chromium driven through the DevTools protocol on a pipe (file descriptors 3 and 4 of
/// the browser), so that a test can lay a page out at any width and measure it from inside.
/// Every failure throws std::runtime_error with the browser's answer.
class DevTools {
public:
    explicit DevTools(const QString& chromium);
    ~DevTools();
    DevTools(const DevTools&) = delete;
    DevTools& operator=(const DevTools&) = delete;

    /// Opens `url` in a page of its own, `width` × `height` CSS pixels at scale 1, and waits until
    /// it has loaded.
    void open(const QUrl& url, int width, int height);
    /// Lays the open page out anew at `width` × `height`.
    void resize(int width, int height);
    /// "screen" or "print": which of the page's media rules apply.
    void emulate_media(const QString& media);
    /// The value of a JavaScript expression in the page, promises awaited.
    QJsonValue evaluate(const QString& expression);
    /// A PNG of the page from its top, `width` × `height` CSS pixels, beyond the viewport too.
    QByteArray screenshot(int width, int height);

private:
    QJsonObject call(const QString& method, const QJsonObject& params = {});
    QJsonObject next_message();
    void wait_for_event(const QString& method);

    QTemporaryDir profile_;
    pid_t pid_ = -1;
    int to_browser_ = -1;
    int from_browser_ = -1;
    int next_id_ = 1;
    QString session_;
    QByteArray received_;
    std::deque<QJsonObject> events_;
};

} // namespace keenstack::test
