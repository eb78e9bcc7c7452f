// SPDX-License-Identifier: MIT
#pragma once

// Everything through which the window waits for the user or hands over to another program, and
// the message boxes it shows.

#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;
class QUrl;
class QWidget;

namespace keenstack::ui {

class DocumentWindow;

/// Modal boxes, file dialogs, documents and the browser. Tests replace it to answer in place of a
/// person.
class Dialogs {
public:
    Dialogs() = default;
    virtual ~Dialogs() = default;
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    /// Shows a prepared message box and returns when it is closed.
    virtual void message(QMessageBox& box);
    /// The files the user chose; empty when cancelled.
    virtual QStringList open_file_names(QWidget* parent, const QString& caption, const QString& filter);
    /// The file the user chose to write, starting at `proposed`; empty when cancelled.
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                                   const QString& filter);
    /// The one file the user chose, starting in `folder`; empty when cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    /// Shows a prepared document window and returns when it is closed.
    virtual void document(DocumentWindow& window);
    virtual void open_url(const QUrl& url);
};

/// Fills `box` as the window's message box: `title` in bold above `text` (rich text), with the
/// warning icon or the information icon.
void fill_info_box(QMessageBox& box, const QString& title, const QString& text, bool warning);

/// Fills `box` as the About box: name and version, what the program is, who made it, its terms
/// and the licence file, and the maker's icon when there is one. A click on a link goes to
/// `open_link`, not to the box.
void fill_about_box(QMessageBox& box, const std::function<void(const QUrl&)>& open_link);

} // namespace keenstack::ui
