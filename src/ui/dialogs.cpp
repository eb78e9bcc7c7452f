// SPDX-License-Identifier: MIT
#include "ui/dialogs.h"

#include "base/identity.h"
#include "base/palette.h"
#include "base/paths.h"
#include "i18n/i18n.h"
#include "ui/document.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QUrl>

namespace keenstack::ui {

void Dialogs::message(QMessageBox& box) {
    // Blocks until the user closes the box; its result is not used.
    box.exec();
}

QStringList Dialogs::open_file_names(QWidget* parent, const QString& caption, const QString& filter) {
    // An empty start folder leaves the choice to the platform dialog; cancelling gives an empty
    // list.
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

QString Dialogs::save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                                const QString& filter) {
    // Cancelling gives an empty string.
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString Dialogs::open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void Dialogs::document(DocumentWindow& window) {
    window.exec();
}

void Dialogs::open_url(const QUrl& url) {
    // Hands the link to the desktop; whether it opened is not checked.
    QDesktopServices::openUrl(url);
}

namespace {

// The style of every message box of the window, the About box included.
QString message_style() {
    // %1 is the solid panel colour behind the box, %2 the text colour of its labels.
    return QStringLiteral("QMessageBox { background: %1; }QLabel { color: %2; font-size: 13px; }")
        .arg(C.PANEL_SOLID, C.TX);
}

} // namespace

void fill_info_box(QMessageBox& box, const QString& title, const QString& text, bool warning) {
    box.setWindowTitle(title);
    // Rich text makes the <b> around the title render as bold rather than show as tags.
    box.setTextFormat(Qt::RichText);
    box.setText("<b>" + title + "</b>");
    box.setInformativeText(text);
    box.setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setStyleSheet(message_style());
}

void fill_about_box(QMessageBox& box, const std::function<void(const QUrl&)>& open_link) {
    box.setWindowTitle(t("app.about_title", {{"name", APP_NAME}}));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<b style='font-size:16px'>%1 %2</b>").arg(APP_NAME, APP_VERSION));
    // Author and brand are escaped before joining the markup; the translated texts are inserted as
    // they come.
    QString about = "<div style='max-width:460px'>" + t("app.tagline") + " — " + t("app.about_intro") +
                    "<br><br>© " + escape_markup(APP_AUTHOR) + " · " + escape_markup(APP_BRAND) +
                    QStringLiteral("<br><a href=\"%1\" style=\"color: %2;\">%3</a>")
                        .arg(escape_markup(site_url(language())), C.BLUE_HI, escape_markup(APP_URL_LABEL));
    const QString sections[][2] = {
        {t("app.about_terms_head"), t("app.about_terms")},
        {t("app.about_liability_head"), t("app.about_liability")},
        {t("app.about_images_head"), t("app.about_images", {{"author", escape_markup(APP_AUTHOR)}})},
        {t("donate.about_head"),
         t("donate.about", {{"url", escape_markup(donate_url(language()))}, {"color", C.BLUE_HI}})},
    };
    // Each section is a heading with its body text, appended in the order listed.
    for (const auto& [head, body] : sections) {
        // A section without a text would be a lone heading.
        if (!body.isEmpty()) {
            about += "<br><br><b>" + head + "</b><br>" + body;
        }
    }
    // The licence line is added only when its translation is non-empty.
    if (const QString licence = t("app.about_licence_file"); !licence.isEmpty()) {
        about += "<br><br>" + licence;
    }
    box.setInformativeText(about + "</div>");
    box.setIcon(QMessageBox::NoIcon);
    // Without the asset, or when it does not load as an image, the box keeps no icon.
    if (const std::optional<QString> favicon = asset("favicon")) {
        const QPixmap icon(*favicon);
        if (!icon.isNull()) {
            box.setIconPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    box.setStyleSheet(message_style());
    // Lets the reader select text and follow the links in the box's labels.
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    // External opening is turned off on every label so that each activated link goes to open_link;
    // the connections use the box as context and end with it.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setOpenExternalLinks(false);
        QObject::connect(label, &QLabel::linkActivated, &box,
                         [open_link](const QString& url) { open_link(QUrl(url)); });
    }
}

} // namespace keenstack::ui
