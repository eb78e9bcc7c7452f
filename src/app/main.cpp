// SPDX-License-Identifier: MIT
#include "analysis/core/memory.h"
#include "app/batch.h"
#include "app/selftest.h"
#include "app/startup.h"
#include "base/identity.h"
#include "base/paths.h"
#include "i18n/i18n.h"
#include "ui/mainwindow.h"
#include "ui/stored_settings.h"
#include "ui/theme.h"

#include <QApplication>
#include <QIcon>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <string_view>

int main(int argc, char* argv[]) {
    using namespace keenstack;

    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--selftest") {
            return selftest();
        }
    }

    tune_allocator();

    // The store is then left alone: the program starts with the defaults and keeps nothing.
    if (const std::optional<QString> file = ui::unusable_settings_file()) {
        std::fprintf(stderr, "%s is no regular file: the settings are not read and not kept.\n",
                     path_bytes(shown_path(*file)).constData());
    }

    const QStringList arguments = command_line(argc, argv);
    if (is_batch_command(arguments)) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return run_batch(arguments, out, err);
    }

    // Every widget takes its texts when it is built, so the language comes first.
    set_language(start_language(ui::read_settings().language));

    set_application_identity();
    QApplication app(argc, argv);
    app.setStyleSheet(STYLESHEET);
    app.setFont(app_font(13.0));

    const std::optional<QString> favicon = asset("favicon");
    if (favicon) {
        QApplication::setWindowIcon(QIcon(*favicon));
    }

    // Qt has taken its own options out of argv by now.
    ui::MainWindow* window =
        ui::start_main_window(startup_files(QStringList{QString()} + command_line(argc, argv)));
    if (favicon) {
        window->setWindowIcon(QIcon(*favicon));
    }

    const int status = QApplication::exec();
    // A run may still be measuring for a window that has closed; it must end before its data does.
    ui::wait_for_runs();
    return status;
}
