// SPDX-License-Identifier: MIT
#include "styled_testing.h"

#include "ui/theme.h"
#include "widget_testing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace keenstack::testing {

StyledApp::StyledApp() : font_(QApplication::font()) {
    qApp->setStyleSheet(STYLESHEET);
    QApplication::setFont(app_font(13.0));
}

StyledApp::~StyledApp() {
    qApp->setStyleSheet(QString());
    QApplication::setFont(font_);
}

QWidget* make_stage(int width) {
    auto* stage = new QWidget;
    stage->setObjectName(QStringLiteral("Stage"));
    stage->setAttribute(Qt::WA_StyledBackground);
    stage->setStyleSheet(QStringLiteral("QWidget#Stage { background: %1; }").arg(C.BG_0));
    stage->setFixedWidth(width);
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    return stage;
}

// Shown first, as in the program: word-wrapped labels take their height only in a shown layout.
void shoot(QWidget& widget, const QString& name) {
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    if (widget.hasHeightForWidth()) {
        widget.resize(widget.width(), widget.heightForWidth(widget.width()));
    }
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus(); // a focus frame would look like a field marked missing
    }
    QCoreApplication::processEvents();
    save_screenshot(widget, name);
}

} // namespace keenstack::testing
