// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

class QAbstractAnimation;
class QWidget;

// What the widget tests share: pictures for a person to look at, and waiting without QtTest's
// macros (they pass silently inside GoogleTest).
namespace keenstack::testing {

/// Grabs `widget` (laid out and polished first) into build/screenshots/`name`.png and returns the
/// file's path; the folder is made when missing.
QString save_screenshot(QWidget& widget, const QString& name);

/// Runs the event loop until `condition` holds or `timeout_ms` have passed; true when it held.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 3000);

/// Jumps an animation to its last frame, as if its time had run out.
void finish_animation(QAbstractAnimation& animation);

/// Deletes what deleteLater() scheduled; processEvents() alone leaves it.
void delete_later_now();

/// Sets the current language for one test and restores German when it ends.
class LanguageScope {
public:
    explicit LanguageScope(const QString& code);
    ~LanguageScope();
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

} // namespace keenstack::testing
