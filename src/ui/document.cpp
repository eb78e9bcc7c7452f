// SPDX-License-Identifier: MIT
#include "ui/document.h"

#include "base/paths.h"
#include "i18n/i18n.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace keenstack::ui {

namespace {

// The first monospaced family of the usual system ones, else whatever the system offers.
QString monospace_family() {
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"Menlo", "Consolas"}) {
        if (installed.contains(QLatin1String(family))) {
            return QString::fromLatin1(family);
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// Qt's Markdown gives headings no space above them, and tables black lines on the dark ground.
void dress_markdown(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level > 0) {
            QTextBlockFormat format;
            format.setTopMargin(level <= 2 ? 18.0 : 12.0);
            format.setBottomMargin(6.0);
            QTextCursor(block).mergeBlockFormat(format);
        }
    }
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorderBrush(qcolor(C.LINE_HI));
            format.setBorderCollapse(true);
            format.setCellPadding(5.0);
            table->setFormat(format);
        }
    }
}

bool is_linkable(const QString& name) {
    const QString lower = name.toLower();
    return std::any_of(LINKABLE.begin(), LINKABLE.end(),
                       [&lower](const char* linkable) { return lower == QLatin1String(linkable); });
}

} // namespace

QString read_document(const QString& filename) {
    return read_document_checked(filename).text;
}

QString read_document(const QString& filename, const QStringList& folders) {
    return read_document_checked(filename, folders).text;
}

DocumentRead read_document_checked(const QString& filename) {
    return read_document_checked(filename, {base_dir(), QDir::currentPath()});
}

DocumentRead read_document_checked(const QString& filename, const QStringList& folders) {
    for (const QString& folder : folders) {
        // A folder of that name, a FIFO or a device (which would wait for a writer), or a file that
        // cannot be read leaves the next folder to try.
        const QString path = QDir(folder).filePath(filename);
        const std::optional<struct stat> status = path_status(path);
        if (!status || !S_ISREG(status->st_mode)) {
            continue;
        }
        const auto refused = [&filename](const char* key) {
            return DocumentRead{
                {},
                t(QString::fromLatin1(key), {{QStringLiteral("file"), escape_markup(filename)},
                                             {QStringLiteral("size"), DOCUMENT_MAX_BYTES >> 20}})};
        };
        if (status->st_size > DOCUMENT_MAX_BYTES) {
            return refused("menu.doc_too_large");
        }
        const FileDescriptor fd = open_path(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
        QFile file;
        if (!fd.valid() || !file.open(fd.get(), QIODevice::ReadOnly)) {
            continue;
        }
        // One byte more than allowed tells a file that has grown since.
        const QByteArray bytes = file.read(DOCUMENT_MAX_BYTES + 1);
        if (file.error() != QFileDevice::NoError) {
            continue;
        }
        if (bytes.size() > DOCUMENT_MAX_BYTES) {
            return refused("menu.doc_too_large");
        }
        if (bytes.contains('\0')) {
            return refused("menu.doc_no_text");
        }
        QStringDecoder utf8(QStringDecoder::Utf8); // drops a leading byte-order mark
        QString text = utf8.decode(bytes);
        return {text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n'), {}};
    }
    return {};
}

QString slug(const QString& heading) {
    QString result;
    for (const char32_t c : heading.trimmed().toLower().toUcs4()) {
        if (c == U' ') {
            result += '-';
        } else if (QChar::isLetterOrNumber(c) || c == U'_' || c == U'-' || QChar::isSpace(c)) {
            result += QString::fromUcs4(&c, 1);
        }
    }
    return result;
}

DocumentWindow::DocumentWindow(const QString& title, const QString& text, bool markdown, QWidget* parent)
    : QDialog(parent), view_(new QTextBrowser), back_(new QPushButton(QStringLiteral("←"))) {
    resize(880, 740);
    setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(C.PANEL_SOLID));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    view_->setOpenLinks(false);
    // The manuals' pictures lie beside them, in the folders where read_document finds them.
    view_->setSearchPaths({base_dir(), QDir::currentPath()});
    connect(view_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { follow(url.toString()); });
    column->addWidget(view_, 1);

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("DocumentFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("QWidget#DocumentFooter { background: %1; }").arg(C.PANEL_SOLID));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 12, 18, 12);
    back_->setFixedWidth(44);
    back_->setCursor(Qt::PointingHandCursor);
    back_->hide();
    connect(back_, &QPushButton::clicked, this, &DocumentWindow::go_back);
    row->addWidget(back_);
    row->addStretch();
    auto* close = new QPushButton(t(QStringLiteral("doc.close")));
    close->setObjectName(QStringLiteral("Primary"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    column->addWidget(footer);

    show_document(title, text, markdown);
}

void DocumentWindow::show_document(const QString& title, const QString& text, bool markdown) {
    setWindowTitle(title);
    current_ = Document{title, text, markdown};
    headings_.clear();
    set_view_font(!markdown);
    if (markdown) {
        static const QRegularExpression HEADING(QStringLiteral("^#{1,6}\\s+(.+)$"),
                                                QRegularExpression::UseUnicodePropertiesOption);
        for (const QString& line : text.split('\n')) {
            const QRegularExpressionMatch match = HEADING.match(line);
            const QString heading = match.captured(1).trimmed();
            if (!heading.isEmpty()) {
                headings_.insert(slug(heading), heading); // of equal anchors the last one counts
            }
        }
        view_->setMarkdown(text);
        // The generated HTML paints links in the default blue, which is unreadable on the dark ground.
        QString html = view_->toHtml();
        html.replace(QStringLiteral("color:#0000ff"), QStringLiteral("color:") + C.BLUE_HI);
        view_->setHtml(html);
        dress_markdown(*view_->document());
    } else {
        view_->setPlainText(text);
    }
    view_->verticalScrollBar()->setValue(0);
    back_->setVisible(!history_.empty());
}

void DocumentWindow::set_view_font(bool monospace) {
    // The font goes into the view's own style sheet: a font size there would override setFont().
    // In points: Qt's Markdown spaces paragraphs by the font's point size, none for a pixel font.
    const QString font = monospace
                             ? QStringLiteral("font-family: '%1'; font-size: 11pt;").arg(monospace_family())
                             : QStringLiteral("font-size: %1pt;").arg(points_for_pixels(13.0));
    view_->setStyleSheet(
        QStringLiteral("QTextBrowser { background: %1; color: %2; border: none; padding: 26px 32px; %3 }")
            .arg(C.BG_1, C.TX, font));
}

void DocumentWindow::follow(const QString& target) {
    if (target.startsWith(QLatin1String("http://")) || target.startsWith(QLatin1String("https://")) ||
        target.startsWith(QLatin1String("mailto:"))) {
        QDesktopServices::openUrl(QUrl(target));
        return;
    }
    if (target.startsWith('#')) {
        jump_to(target.mid(1));
        return;
    }
    const qsizetype hash = target.indexOf('#');
    const QString name = target.left(hash); // the whole target when there is no "#"
    if (!is_linkable(name)) {
        return;
    }
    const QString text = read_document(name);
    if (text.isEmpty()) {
        return;
    }
    history_.push_back(current_);
    show_document(name, text, name.toLower().endsWith(QLatin1String(".md")));
    if (hash >= 0) {
        jump_to(target.mid(hash + 1));
    }
}

void DocumentWindow::jump_to(const QString& anchor) {
    const auto heading = headings_.constFind(anchor);
    if (heading == headings_.constEnd()) {
        return;
    }
    // Only heading blocks: the heading's words also stand in the table of contents above it. Qt's
    // Markdown gives headings no anchors of their own, so the block is found by its text.
    for (QTextBlock block = view_->document()->begin(); block.isValid(); block = block.next()) {
        const QString shown = block.text().trimmed();
        if (block.blockFormat().headingLevel() == 0 ||
            (shown.compare(*heading, Qt::CaseInsensitive) != 0 && slug(shown) != anchor)) {
            continue;
        }
        const QTextCursor cursor(block);
        view_->setTextCursor(cursor);
        view_->ensureCursorVisible();
        // The heading comes to rest 24 px below the top where the document is long enough.
        QScrollBar* bar = view_->verticalScrollBar();
        bar->setValue(std::min(bar->maximum(), bar->value() + view_->cursorRect(cursor).top() - 24));
        return;
    }
}

void DocumentWindow::go_back() {
    if (history_.empty()) {
        return;
    }
    const Document previous = history_.back();
    history_.pop_back();
    show_document(previous.title, previous.text, previous.markdown);
}

} // namespace keenstack::ui
