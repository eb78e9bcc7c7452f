// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <QStringList>

namespace keenstack {

/// The program's main window. For now it only keeps the files it is handed.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    /// The files of the comparison, in order.
    QStringList paths;

public slots:
    /// Intake from outside the window, such as the command line.
    void load_paths(const QStringList& new_paths);
};

} // namespace keenstack
