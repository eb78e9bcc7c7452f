// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <vector>

class QPushButton;
class QTextBrowser;

// The window that shows the documents shipped with the program: the manuals and the licence.
namespace keenstack::ui {

/// The documents a link may open inside the window, in lower case.
inline constexpr std::array<const char*, 3> LINKABLE{"readme.md", "readme_en.md", "license"};

/// Documents larger than this are no manual: read whole, they would hold the window for minutes.
inline constexpr qint64 DOCUMENT_MAX_BYTES = qint64{4} << 20;

/// A shipped document as read: its text, or why the file found is not shown (rich text).
struct DocumentRead {
    QString text;
    QString refusal; ///< the file is larger than DOCUMENT_MAX_BYTES or holds no text (a NUL byte)
};

/// The text of the shipped document `filename`, from the program's base directory or else from the
/// working directory; empty when neither holds it as a regular file, or when it is refused. Line
/// ends become "\n"; bytes that are not UTF-8 become replacement characters.
QString read_document(const QString& filename);
/// read_document() from the first of `folders` that yields the file.
QString read_document(const QString& filename, const QStringList& folders);
/// read_document() with the reason of a refusal.
DocumentRead read_document_checked(const QString& filename, const QStringList& folders);
/// The same from the base directory and the working directory.
DocumentRead read_document_checked(const QString& filename);

/// The anchor name GitHub gives a heading: trimmed, lower case, everything but letters, digits,
/// "_", "-" and white space removed, each blank turned into "-" ("Erste Schritte!" → "erste-schritte").
QString slug(const QString& heading);

struct Document {
    QString title;
    QString text;
    bool markdown = false;
};

/// Renders a Markdown or plain-text document and follows its links: to headings, to the other shipped
/// documents (with a way back) and to web and mail addresses outside.
class DocumentWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentWindow)

public:
    DocumentWindow(const QString& title, const QString& text, bool markdown, QWidget* parent = nullptr);

    /// Replaces the shown document and shows it from the top.
    void show_document(const QString& title, const QString& text, bool markdown);

    const Document& current() const { return current_; }
    /// The documents left by following links, the most recent last.
    const std::vector<Document>& history() const { return history_; }
    /// Anchor name → heading text of the current Markdown document.
    const QHash<QString, QString>& headings() const { return headings_; }
    QTextBrowser* view() const { return view_; }
    QPushButton* back_button() const { return back_; }

private:
    void follow(const QString& target);
    void jump_to(const QString& anchor);
    void go_back();
    void set_view_font(bool monospace);

    QTextBrowser* view_;
    QPushButton* back_;
    Document current_;
    std::vector<Document> history_;
    QHash<QString, QString> headings_;
};

} // namespace keenstack::ui
