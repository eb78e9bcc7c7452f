// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

class QWidget;

// Widgets as the program shows them: its style sheet and font, on its dark ground.
namespace keenstack::testing {

/// The program's style sheet and font for one test; the plain look returns when it ends.
class StyledApp {
public:
    StyledApp();
    ~StyledApp();
    StyledApp(const StyledApp&) = delete;
    StyledApp& operator=(const StyledApp&) = delete;

private:
    QFont font_;
};

/// A top-level widget `width` px wide with the main window's dark ground and a padded column layout.
QWidget* make_stage(int width);

/// Shows `widget`, gives word-wrapped labels their height and saves the screenshot `name`.
void shoot(QWidget& widget, const QString& name);

} // namespace keenstack::testing
