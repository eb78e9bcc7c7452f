// SPDX-License-Identifier: MIT
#include "ui/footer_bar.h"

#include "base/identity.h"
#include "i18n/i18n.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "qstring_print.h"
#include "widget_testing.h"

namespace keenstack::ui {
namespace {

// The spies are created after enabling, so each count covers only the clicks that follow. The last
// click goes to a disabled button and must emit nothing, leaving csv at 1.
TEST(FooterBar, ExportsStartDisabledAndEveryButtonReportsItsClick) {
    FooterBar footer;
    footer.show();
    EXPECT_FALSE(footer.csv_button()->isEnabled());
    EXPECT_FALSE(footer.html_button()->isEnabled());
    footer.set_exports_enabled(true);
    QSignalSpy csv(&footer, &FooterBar::csv_requested);
    QSignalSpy html(&footer, &FooterBar::html_requested);
    QSignalSpy about(&footer, &FooterBar::about_requested);
    QTest::mouseClick(footer.csv_button(), Qt::LeftButton);
    QTest::mouseClick(footer.html_button(), Qt::LeftButton);
    QTest::mouseClick(footer.about_button(), Qt::LeftButton);
    EXPECT_EQ(csv.count(), 1);
    EXPECT_EQ(html.count(), 1);
    EXPECT_EQ(about.count(), 1);
    footer.set_exports_enabled(false);
    QTest::mouseClick(footer.csv_button(), Qt::LeftButton);
    EXPECT_EQ(csv.count(), 1);
}

TEST(FooterBar, LinksGoToTheOwnerInTheLanguageOfTheWindow) {
    for (const char* code : {"de", "en"}) {
        SCOPED_TRACE(code);
        const keenstack::testing::LanguageScope scope(code);
        FooterBar footer;
        QSignalSpy links(&footer, &FooterBar::link_activated);
        QStringList targets;
        // Only labels whose text holds a link are used. openExternalLinks must be off, so that the
        // footer, not the label, decides what happens with a click.
        for (QLabel* label : footer.findChildren<QLabel*>()) {
            if (label->text().contains("href")) {
                EXPECT_FALSE(label->openExternalLinks());
                // section('"', 1, 1) takes the text between the first and second quote, which is
                // the href value.
                const QString href = label->text().section('"', 1, 1);
                // Emitting the label's signal directly stands in for a click on the link. The
                // footer must pass each one on as link_activated, in the order of the labels.
                emit label->linkActivated(href);
                targets.append(href);
            }
        }
        EXPECT_EQ(targets, QStringList({site_url(code), donate_url(code)}));
        ASSERT_EQ(links.count(), 2);
        // The link arrives as a QUrl, so the donate address is compared as a URL, not as text.
        EXPECT_EQ(links.at(1).at(0).toUrl(), QUrl(donate_url(code)));
    }
}

} // namespace
} // namespace keenstack::ui
