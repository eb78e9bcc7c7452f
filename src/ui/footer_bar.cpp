// SPDX-License-Identifier: MIT
#include "ui/footer_bar.h"

#include "base/identity.h"
#include "base/palette.h"
#include "i18n/i18n.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace keenstack::ui {

namespace {

// The footer's small print: 11.5 px, which style sheets cannot give.
constexpr double SMALL_PRINT = 11.5;

} // namespace

// Lays the band out left to right: the maker's line, the site link, the donate link, About, the
// disclaimer, a stretch, then the CSV and HTML buttons pushed to the right edge.
FooterBar::FooterBar(QWidget* parent) : QFrame(parent) {
    setObjectName("Footer");
    setFixedHeight(60);
    setStyleSheet(
        QStringLiteral("QFrame#Footer { background: rgba(11, 17, 28, 200); border-top: 1px solid %1; }")
            .arg(C.LINE));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(30, 0, 30, 0);
    row->setSpacing(14);

    const QString small = QStringLiteral("color: %1;").arg(C.TX_3);
    // Plain text, so that the maker's line is shown literally and never read as markup.
    auto* maker = styled_label(APP_FOOTER, small, SMALL_PRINT, this);
    maker->setTextFormat(Qt::PlainText);
    row->addWidget(maker);

    const QString site = site_url(language());
    // The address and its label are escaped before going into the anchor, so a quote or angle
    // bracket in either cannot break the href or the markup around it.
    auto* site_link =
        styled_label(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
                         .arg(escape_markup(site), C.BLUE_HI, escape_markup(APP_URL_LABEL)),
                     QString(), SMALL_PRINT, this);
    site_link->setTextFormat(Qt::RichText);
    // With external opening off, a click only emits linkActivated, which the loop below turns into
    // link_activated for the owner.
    site_link->setOpenExternalLinks(false);
    // The tip is converted from plain text, so the author and address show literally.
    site_link->setToolTip(
        Qt::convertFromPlainText(t("app.site_tip", {{"author", APP_AUTHOR}, {"url", site}})));
    row->addWidget(site_link);

    const QString donate = donate_url(language());
    auto* donate_link =
        styled_label(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">"
                                    "<span style=\"color: %3;\">&#9829;</span>&nbsp;%4</a>")
                         .arg(escape_markup(donate), C.TX_3, C.ACCENT, t("donate.footer")),
                     QString(), SMALL_PRINT, this);
    donate_link->setTextFormat(Qt::RichText);
    donate_link->setCursor(Qt::PointingHandCursor);
    donate_link->setToolTip(t("donate.tip"));
    row->addWidget(donate_link);
    // One forwarding lambda serves both labels, so site and donate clicks leave the bar by the
    // same signal.
    for (QLabel* link : {site_link, donate_link}) {
        connect(link, &QLabel::linkActivated, this,
                [this](const QString& url) { emit link_activated(QUrl(url)); });
    }

    about_ = new QPushButton(t("app.about_button"), this);
    about_->setObjectName("Ghost");
    about_->setCursor(Qt::PointingHandCursor);
    connect(about_, &QPushButton::clicked, this, &FooterBar::about_requested);
    row->addWidget(about_);
    row->addWidget(styled_label(t("app.disclaimer"), small, SMALL_PRINT, this));
    row->addStretch(1);

    csv_ = new QPushButton(t("button.csv"), this);
    csv_->setCursor(Qt::PointingHandCursor);
    connect(csv_, &QPushButton::clicked, this, &FooterBar::csv_requested);
    html_ = new QPushButton(t("button.html"), this);
    html_->setObjectName("Primary");
    html_->setCursor(Qt::PointingHandCursor);
    connect(html_, &QPushButton::clicked, this, &FooterBar::html_requested);
    row->addWidget(csv_);
    row->addWidget(html_);
    // Must come after both export buttons exist; the owner enables them later through
    // set_exports_enabled.
    set_exports_enabled(false);
}

// The two exports are always switched together; neither can be enabled alone.
void FooterBar::set_exports_enabled(bool enabled) {
    csv_->setEnabled(enabled);
    html_->setEnabled(enabled);
}

} // namespace keenstack::ui
