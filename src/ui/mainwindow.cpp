// SPDX-License-Identifier: MIT
#include "ui/mainwindow.h"

#include "base/identity.h"

#include <QWidget>

namespace keenstack {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(APP_NAME);
    resize(1460, 940);
    setCentralWidget(new QWidget(this));
}

void MainWindow::load_paths(const QStringList& new_paths) {
    paths += new_paths;
}

} // namespace keenstack
