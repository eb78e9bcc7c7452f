// SPDX-License-Identifier: MIT
#include "ui/header_bar.h"

#include "i18n/i18n.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "qstring_print.h"
#include "widget_testing.h"

namespace keenstack::ui {
namespace {

using keenstack::testing::LanguageScope;

// Sampling needs only pixel size and focal length, so an empty aperture still shows a value but is
// framed. A field counts as framed when it carries a style sheet. "de" rows type decimal commas,
// and "en" rows type points.
TEST(HeaderBar, SamplingFollowsTheFieldsAndFramesWhatIsMissing) {
    struct Case {
        const char* language;
        const char* pixel;
        const char* focal;
        const char* aperture;
        const char* sampling; ///< empty: no tag
        bool pixel_framed, focal_framed, aperture_framed;
    };
    const Case cases[] = {
        {"de", "2,9", "1400", "", "0,43″/px", false, false, true},
        {"en", "2.9", "1400", "100", "0.43″/px", false, false, false},
        {"de", "2,9", "", "100", "", false, true, false},
        // A pixel size that gives no finite sampling counts as missing.
        {"de", "1e308", "1400", "100", "", true, false, false},
        {"de", "abc", "-5", "0", "", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel + std::string(" ") + c.focal + " " + c.aperture);
        const LanguageScope scope(c.language);
        HeaderBar header(std::nullopt, Target::Sun);
        header.show();
        QSignalSpy changed(&header, &HeaderBar::optics_changed);
        header.pixel_field()->edit()->setText(c.pixel);
        header.focal_field()->edit()->setText(c.focal);
        header.aperture_field()->edit()->setText(c.aperture);
        const bool shown = *c.sampling != '\0';
        EXPECT_EQ(header.sampling_value()->text(), shown ? QString::fromUtf8(c.sampling) : "—");
        EXPECT_EQ(header.sampling_tag()->isVisible(), shown);
        // The tooltip is never empty, whether or not a value is shown.
        EXPECT_EQ(header.sampling_value()->toolTip().isEmpty(), false);
        EXPECT_EQ(!header.pixel_field()->edit()->styleSheet().isEmpty(), c.pixel_framed);
        EXPECT_EQ(!header.focal_field()->edit()->styleSheet().isEmpty(), c.focal_framed);
        EXPECT_EQ(!header.aperture_field()->edit()->styleSheet().isEmpty(), c.aperture_framed);
        EXPECT_GE(changed.count(), 1);
    }
}

TEST(HeaderBar, OpticsComeBackAsTypedAndEachChangeIsReported) {
    HeaderBar header(std::nullopt, Target::Sun);
    QSignalSpy changed(&header, &HeaderBar::optics_changed);
    // Two signals come for two changed fields; the aperture stays empty and sends none. The field
    // shows "2,9" with a decimal comma.
    header.set_optics({2.9, 1400.0, std::nullopt});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(header.pixel_field()->edit()->text(), "2,9");
    EXPECT_EQ(header.optics(), (Optics{2.9, 1400.0, std::nullopt}));
    // The same values again change no field.
    header.set_optics({2.9, 1400.0, std::nullopt});
    EXPECT_EQ(changed.count(), 2);
    // Empty optics clear every field, and the sampling falls back to the dash.
    header.set_optics({});
    EXPECT_EQ(header.optics(), Optics{});
    EXPECT_EQ(header.sampling_value()->text(), "—");
}

// target_shown reports every change of the shown target, while target_changed reports only user
// choices. Shown counts to 3 in this test: Planet set in code, Sun clicked, and Moon set with the
// flag. Both repeats of Moon change nothing.
TEST(HeaderBar, TheTargetIsReportedAsChosenOnlyWhenTheUserChoseIt) {
    HeaderBar header(std::nullopt, Target::Moon);
    EXPECT_EQ(header.target(), Target::Moon);
    QSignalSpy chosen(&header, &HeaderBar::target_changed);
    QSignalSpy shown(&header, &HeaderBar::target_shown);

    header.set_target(Target::Planet);
    EXPECT_EQ(header.target(), Target::Planet);
    EXPECT_EQ(chosen.count(), 0);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<Target>(), Target::Planet);

    QTest::mouseClick(header.target_switch()->button("sun"), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<Target>(), Target::Sun);
    // The second argument marks the change as chosen, so this call emits target_changed as a click
    // would.
    header.set_target(Target::Moon, true);
    EXPECT_EQ(chosen.count(), 2);
    // The current target once more is no change.
    header.set_target(Target::Moon, true);
    QTest::mouseClick(header.target_switch()->button("moon"), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(shown.count(), 3);
}

// Without a wordmark the brand is rich text. With one, the picture is scaled to 24 px in height,
// and the header is then 68 px tall.
TEST(HeaderBar, WithoutAWordmarkTheBrandIsTheNameAsText) {
    const HeaderBar plain(std::nullopt, Target::Sun);
    EXPECT_EQ(plain.brand()->text(), "Keen<b>stack</b>");
    EXPECT_TRUE(plain.brand()->pixmap().isNull());

    QPixmap wordmark(200, 40);
    wordmark.fill(Qt::white);
    const HeaderBar marked(wordmark, Target::Sun);
    EXPECT_EQ(marked.brand()->pixmap().height(), 24);
    EXPECT_EQ(marked.height(), 68);
}

} // namespace
} // namespace keenstack::ui
