// SPDX-License-Identifier: MIT
#include "widget_testing.h"

#include "i18n/i18n.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace keenstack::testing {

QString save_screenshot(QWidget& widget, const QString& name) {
    // The folder lies below the build directory given at compile time. mkpath also succeeds when
    // the folder already exists.
    const QString folder = QStringLiteral(KEENSTACK_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    // Polishing and activating the layout first makes the grab show the final style and geometry.
    widget.ensurePolished();
    if (widget.layout() != nullptr) {
        widget.layout()->activate();
    }
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    // The condition is checked before the deadline, so a condition that already holds returns true
    // even with a timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Each pass handles events for at most 10 ms before the condition is checked again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void finish_animation(QAbstractAnimation& animation) {
    animation.setCurrentTime(animation.totalDuration());
}

void delete_later_now() {
    // nullptr covers every receiver. DeferredDelete events are delivered only this way, not by
    // processEvents().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

LanguageScope::LanguageScope(const QString& code) {
    set_language(code);
}

LanguageScope::~LanguageScope() {
    // German comes back whatever code the constructor was given.
    set_language(QStringLiteral("de"));
}

} // namespace keenstack::testing
