// SPDX-License-Identifier: MIT
#include "ui/widgets.h"

#include "i18n/i18n.h"
#include "simulated_runs.h"
#include "styled_testing.h"
#include "ui/theme.h"
#include "widget_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

// Test failures show texts as text.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace keenstack::ui {
namespace {

using keenstack::testing::LanguageScope;
using keenstack::testing::make_stage;
using keenstack::testing::shoot;
using keenstack::testing::StyledApp;

// For a 14×14 LampDot the sample falls at (7, 7), inside the painted disc.
QColor centre_pixel(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// In both languages a comma or a point is taken as the decimal mark, and spaces around the number
// are trimmed. Only finite values above zero count. Zero, negatives, words, a second mark,
// overflow such as 1e999, spaced groups and hex all give nullopt.
TEST(NumberField, ValueReadsPositiveDecimalsInEitherNotation) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"2,9", 2.9},
        {"1,5", 1.5},
        {" 2.9 ", 2.9},
        {"  1400  ", 1400.0},
        {"1e-05", 1e-05},
        {"1E3", 1000.0},
        {"+3", 3.0},
        {".5", 0.5},
        {"7.", 7.0},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"-5", std::nullopt},
        {"0,0", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"1 000", std::nullopt},
        {"e5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const char* code : {"de", "en"}) {
        // A new scope on each pass, so German is back in force when the loop ends.
        const LanguageScope scope(code);
        NumberField field(QStringLiteral("Pixel"), QStringLiteral("µm"));
        for (const Case& c : cases) {
            // Every text replaces the one before in the same field, so value() reads only the
            // current text.
            field.edit()->setText(QString::fromUtf8(c.text));
            EXPECT_EQ(field.value(), c.expected) << code << " '" << c.text << "'";
        }
    }
}

// Six significant digits means 3.14159265 is shown as "3,14159" in German and 123456789 as
// "1,23457e+08"; nullopt empties the text.
TEST(NumberField, SetValueWritesSixSignificantDigitsInTheLanguagesNotation) {
    struct Case {
        std::optional<double> value;
        const char* german;
        const char* english;
    };
    const Case cases[] = {
        {2.9, "2,9", "2.9"},
        {1400.0, "1400", "1400"},
        {0.00001, "1e-05", "1e-05"},
        {1.5, "1,5", "1.5"},
        {3.14159265, "3,14159", "3.14159"},
        {123456789.0, "1,23457e+08", "1.23457e+08"},
        {std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        for (const auto& [code, expected] : {std::pair{"de", c.german}, std::pair{"en", c.english}}) {
            const LanguageScope scope(code);
            NumberField field(QStringLiteral("Pixel"), QStringLiteral("µm"));
            // The text "9" is set first so that set_value(nullopt) has something to clear.
            field.edit()->setText(QStringLiteral("9"));
            field.set_value(c.value);
            EXPECT_EQ(field.edit()->text(), QString::fromUtf8(expected)) << code;
            // What is shown reads back as the value it shows.
            if (c.value) {
                // The tolerance is relative. For 3.14159265 the shown 3.14159 is about 2.7e-6 off,
                // inside 3.14e-5.
                EXPECT_NEAR(*field.value(), *c.value, *c.value * 1e-5) << code << " " << expected;
            } else {
                EXPECT_EQ(field.value(), std::nullopt);
            }
        }
    }
}

// Drawn in the program's style, a value too long for the field is seen whole: the field widens
// for it, and narrows again for a short one. Cut off at its start, 1e-300 would read "-300".
TEST(NumberField, AValueTooLongForTheFieldIsShownWhole) {
    const StyledApp styled;
    const LanguageScope english("en");
    QWidget* stage = make_stage(400);
    // The third argument is the width the entry is expected to keep for a short value (checked
    // below for 2.9).
    auto* field = new NumberField(QStringLiteral("Pixel"), QStringLiteral("µm"), 58);
    stage->layout()->addWidget(field);
    stage->show();
    // The columns in which the entry draws its text: bright pixels on the dark ground.
    const auto inked = [field] {
        const QImage image = field->edit()->grab().toImage();
        int first = image.width();
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qGray(image.pixel(x, y)) > 150) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return last - first + 1;
    };
    for (const double value : {1e-300, 1.23456789e-300, 2.9}) {
        SCOPED_TRACE(value);
        field->set_value(value);
        // Events are processed so that the field can resize before it is measured.
        QApplication::processEvents();
        const int text = field->edit()->fontMetrics().horizontalAdvance(field->edit()->text());
        // The inked width must match the font's advance of the whole text to within 3 px; a text
        // cut at either end would be narrower.
        EXPECT_NEAR(inked(), text, 3) << field->edit()->text().toStdString();
        // Only 2.9 leaves the entry at 58; both long values widen it, and the short one narrows it
        // back.
        EXPECT_EQ(field->edit()->width() == 58, value == 2.9);
        // The value reads back at six digits, so 1.23456789e-300 comes back as 1.23457e-300.
        EXPECT_EQ(*field->value(), QString::number(value, 'g', 6).toDouble());
    }
    field->set_value(1.23456789e-300);
    shoot(*stage, QStringLiteral("number_field_long_en"));
    // Deleting the stage also removes the field, which the layout made its child.
    delete stage;
}

TEST(NumberField, ChangedFollowsEveryChangeOfTheText) {
    NumberField field(QStringLiteral("Brennweite"), QStringLiteral("mm"));
    const QSignalSpy spy(&field, &NumberField::changed);
    // The first set_value writes "1400", one change of text; the same value a second time writes
    // the same text and emits nothing.
    field.set_value(1400.0);
    EXPECT_EQ(spy.count(), 1);
    field.set_value(1400.0); // same text: nothing changed
    EXPECT_EQ(spy.count(), 1);
    // Typing "5" after "1400" gives "14005", so each key press counts as one change.
    QTest::keyClicks(field.edit(), QStringLiteral("5"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(field.value(), 14005.0);
    field.set_value(std::nullopt);
    EXPECT_EQ(spy.count(), 3);
}

TEST(NumberField, MissingMarkStaysUntilCleared) {
    const StyledApp styled;
    NumberField field(QStringLiteral("Öffnung"), QStringLiteral("mm"));
    field.ensurePolished();
    // The entry's ground before marking, to compare with once the mark is lifted.
    const QColor plain = field.edit()->palette().color(QPalette::Base);
    field.set_missing(true);
    field.edit()->ensurePolished();
    // Typing a value does not lift the mark: the colour stays until set_missing(false).
    QTest::keyClicks(field.edit(), QStringLiteral("100"));
    EXPECT_EQ(field.edit()->palette().color(QPalette::Base).rgba(), QColor(79, 141, 224, 34).rgba());
    field.set_missing(false);
    // Repolishing is needed for the palette to pick up the changed style.
    field.edit()->ensurePolished();
    EXPECT_EQ(field.edit()->palette().color(QPalette::Base).rgba(), plain.rgba());
}

class SegmentedTest : public ::testing::Test {
protected:
    // Each test gets its own copy of three key and label pairs; the keys are what current() and
    // button() use.
    const QList<SegmentOption> options{{"mtf", "Schärfe"}, {"psd", "Spektrum"}, {"both", "Beides"}};
};

TEST_F(SegmentedTest, EmptyCurrentStartsOnTheFirstOption) {
    EXPECT_EQ(Segmented(options).current(), "mtf");
    EXPECT_EQ(Segmented(options, "psd").current(), "psd");
    // An empty option list has no first key, so current() is empty.
    EXPECT_EQ(Segmented({}).current(), "");
}

TEST_F(SegmentedTest, ClickMakesTheButtonCurrentOnceAndRestyles) {
    Segmented segmented(options);
    segmented.show();
    const QSignalSpy spy(&segmented, &Segmented::changed);
    QPushButton* psd = segmented.button("psd");
    ASSERT_NE(psd, nullptr);
    // The idle style is recorded so the other buttons can be checked against it after the click.
    const QString idle_style = psd->styleSheet();

    QTest::mouseClick(psd, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "psd");
    EXPECT_EQ(segmented.current(), "psd");
    // The current button is drawn at weight 600, and the button that was current goes back to the
    // idle style.
    EXPECT_TRUE(psd->styleSheet().contains("font-weight: 600"));
    EXPECT_EQ(segmented.button("mtf")->styleSheet(), idle_style);

    // Clicking the button that is already current emits nothing.
    QTest::mouseClick(psd, Qt::LeftButton); // already current
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SegmentedTest, SetCurrentIgnoresUnknownAndCurrentKeysAndCanStayQuiet) {
    Segmented segmented(options, "mtf");
    const QSignalSpy spy(&segmented, &Segmented::changed);
    const QString active_style = segmented.button("mtf")->styleSheet();

    // Neither the current key nor an unknown key changes anything or emits.
    segmented.set_current("mtf");
    segmented.set_current("nope");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(segmented.current(), "mtf");

    // Passing false switches selection and styles but keeps changed silent.
    segmented.set_current("both", false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(segmented.current(), "both");
    EXPECT_EQ(segmented.button("both")->styleSheet(), active_style);
    EXPECT_NE(segmented.button("mtf")->styleSheet(), active_style);
}

TEST(InfoDot, LightsUpExactlyWhileThePointerIsOver) {
    const StyledApp styled;
    InfoDot dot(QStringLiteral("Titel"), QStringLiteral("Erklärung <b>fett</b>"));
    dot.ensurePolished();
    // Repolishes before reading, because the hover colour takes effect through the style.
    const auto text_colour = [&dot] {
        dot.ensurePolished();
        return dot.palette().color(QPalette::WindowText).name();
    };
    EXPECT_EQ(text_colour(), C.TX_3);

    // An enter event sent straight to the dot stands for the pointer arriving, without moving the
    // real cursor.
    QEnterEvent enter(QPointF(7, 7), QPointF(7, 7), QPointF(7, 7));
    QApplication::sendEvent(&dot, &enter);
    EXPECT_EQ(text_colour(), C.BLUE_HI);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&dot, &leave);
    EXPECT_EQ(text_colour(), C.TX_3);

    // The tooltip caps its width, puts the title in bold in a fixed colour with a line break after
    // it, and keeps the text's own markup.
    EXPECT_TRUE(dot.toolTip().contains("max-width:320px"));
    EXPECT_TRUE(dot.toolTip().contains("<b style='color:#f5f5f7'>Titel</b><br>"));
    EXPECT_TRUE(dot.toolTip().contains("Erklärung <b>fett</b>"));
}

TEST(LampDot, PaintsEachRatingInItsColour) {
    // An image without any rating falls back to MID; the lamp "none" of an unranked image is grey.
    const std::pair<std::optional<keenstack::Lamp>, const char*> cases[] = {
        {keenstack::Lamp::Ok, C.OK},   {keenstack::Lamp::Mid, C.MID},   {keenstack::Lamp::Low, C.LOW},
        {keenstack::Lamp::Bad, C.BAD}, {keenstack::Lamp::None, C.TX_3}, {std::nullopt, C.MID},
    };
    for (const auto& [rating, colour] : cases) {
        // Every case starts from a dot lit Ok, so set_lamp must repaint it. The widget measures
        // 14×14 for the argument 10 whatever the rating.
        LampDot lamp(keenstack::Lamp::Ok, 10);
        lamp.set_lamp(rating);
        EXPECT_EQ(lamp.size(), QSize(14, 14));
        // HexArgb includes alpha, so a translucent paint would not pass for the opaque colour.
        EXPECT_EQ(centre_pixel(lamp).name(QColor::HexArgb), QColor(colour).name(QColor::HexArgb)) << colour;
    }
}

TEST(WarningBar, PrefixesOneMessageAndDotsSeveral) {
    WarningBar bar;
    bar.set_messages({"Größen <b>verschieden</b>"});
    EXPECT_FALSE(bar.isHidden());
    // One message gets the translated prefix; several are each led by "· " and joined with "<br>".
    EXPECT_EQ(bar.text(), t("warn.prefix") + "Größen <b>verschieden</b>");

    bar.set_messages({"eins", "zwei"});
    EXPECT_EQ(bar.text(), "· eins<br>· zwei");

    // An empty list hides the bar but leaves the last text in place.
    bar.set_messages({});
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.text(), "· eins<br>· zwei");
}

TEST(Card, WithoutTitleHasNoHeadAndIgnoresSubtitle) {
    // A card without a title has no head; set_subtitle then does nothing, while the body still
    // exists.
    Card bare;
    EXPECT_EQ(bare.head(), nullptr);
    EXPECT_EQ(bare.head_slot(), nullptr);
    bare.set_subtitle("x"); // must not crash
    EXPECT_NE(bare.body(), nullptr);

    Card titled("Tabelle", "3 Bilder");
    ASSERT_NE(titled.head(), nullptr);
    titled.set_subtitle("4 Bilder");
    EXPECT_EQ(titled.subtitle_label()->text(), "4 Bilder");
}

TEST(SmallControls, Screenshot) {
    const StyledApp styled;
    for (const char* code : {"de", "en"}) {
        const LanguageScope scope(code);
        std::unique_ptr<QWidget> stage(make_stage(720));
        // The stage's layout is used as a vertical column that the card and the bars are added to.
        auto* column = qobject_cast<QVBoxLayout*>(stage->layout());

        auto* card = new Card(t("image.card"), QStringLiteral("2048 × 2048 px"));
        card->head_slot()->addWidget(new InfoDot(t("winner.score_tip_title"), t("winner.score_tip")));
        auto* inner = new QWidget;
        auto* inner_column = new QVBoxLayout(inner);
        inner_column->setContentsMargins(20, 16, 20, 18);
        inner_column->setSpacing(12);
        inner_column->addWidget(
            labelled(t("header.optics"), InfoText{t("winner.score_tip_title"), t("winner.score_tip")}));
        auto* fields = new QHBoxLayout;
        auto* pixel = new NumberField(t("header.pixel"), QStringLiteral("µm"), 54, QStringLiteral("2,9"));
        pixel->set_value(2.9);
        auto* focal = new NumberField(t("header.focal"), QStringLiteral("mm"), 58, QStringLiteral("1400"));
        // The focal length is left empty and marked missing, so the shot shows the marked state.
        focal->set_missing(true);
        auto* aperture =
            new NumberField(t("header.aperture"), QStringLiteral("mm"), 54, QStringLiteral("100"));
        aperture->set_value(100.0);
        fields->addWidget(pixel);
        fields->addWidget(focal);
        fields->addWidget(aperture);
        fields->addStretch();
        inner_column->addLayout(fields);
        auto* switches = new QHBoxLayout;
        switches->addWidget(new Segmented({{"sun", t("header.profile.sun")},
                                           {"moon", t("header.profile.moon")},
                                           {"planet", t("header.profile.planet")}}));
        switches->addWidget(new Segmented({{"mtf", "MTF"}, {"psd", "PSD"}}, "psd", nullptr, true));
        switches->addStretch();
        inner_column->addLayout(switches);
        auto* lamps = new QHBoxLayout;
        lamps->setSpacing(6);
        // Six ratings, the last one empty, so the shot shows the fallback dot beside the five
        // lamps.
        for (const std::optional<keenstack::Lamp> rating :
             {std::optional(keenstack::Lamp::Ok), std::optional(keenstack::Lamp::Mid),
              std::optional(keenstack::Lamp::Low), std::optional(keenstack::Lamp::Bad),
              std::optional(keenstack::Lamp::None), std::optional<keenstack::Lamp>()}) {
            lamps->addWidget(new LampDot(rating, 10));
        }
        lamps->addStretch();
        inner_column->addLayout(lamps);
        card->body()->addWidget(inner);
        column->addWidget(card);

        auto* single = new WarningBar;
        single->set_messages({t("warn.brightness")});
        column->addWidget(single);
        auto* several = new WarningBar;
        several->set_messages({t("warn.brightness"),
                               t("warn.drizzle", {{"factors", "1,5×"}, {"names", "jupiter_drizzle15.tif"}})});
        column->addWidget(several);

        shoot(*stage, QStringLiteral("small_controls_%1").arg(code));
    }
}

// A grey disc with a few craters, standing in for the crop of a lunar image.
QPixmap crop_picture(int size, int seed) {
    // Dark ground, a lit disc, and seven translucent craters whose places come from seed through
    // fmod, so each seed gives the same picture every time. For size 64 and seed 1, crater 0 sits
    // at x = 37, y = 106 mod 64 = 42, with radius 4 + 11 mod 8 = 7.
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(22, 22, 22));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient light(size * 0.4, size * 0.35, size * 0.8);
    light.setColorAt(0.0, QColor(215, 215, 210));
    light.setColorAt(1.0, QColor(70, 70, 68));
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    // The disc spans from -0.2 to 1.1 of the size across and from -0.1 to 1.2 down, so it overruns
    // the pixmap and only part of it shows.
    painter.drawEllipse(QRectF(-size * 0.2, -size * 0.1, size * 1.3, size * 1.3));
    painter.setBrush(QColor(60, 60, 58, 120));
    for (int i = 0; i < 7; ++i) {
        const double x = std::fmod(37.0 * (i + seed), size);
        const double y = std::fmod(53.0 * (i + 2 * seed), size);
        const double r = 4.0 + std::fmod(11.0 * (i + seed), size / 8.0);
        painter.drawEllipse(QPointF(x, y), r, r);
    }
    return pixmap;
}

QPixmap logo_picture() {
    QPixmap pixmap(120, 120);
    // The transparent ground lets the ring and the dot be scaled down without a box around them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(qcolor(C.BLUE_HI), 6));
    painter.drawEllipse(QRectF(10, 10, 100, 100));
    painter.setBrush(qcolor(C.ACCENT_HI));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(44, 44, 32, 32));
    return pixmap;
}

// The text a rich-text string shows, markup gone.
QString shown_text(const QString& rich) {
    // QTextDocument parses the HTML, and toPlainText() gives the text with tags removed and
    // entities turned back into characters.
    QTextDocument document;
    document.setHtml(rich);
    return document.toPlainText();
}

TEST(DropZone, SetLoadedSwitchesBetweenTheLargeAndTheSlimState) {
    DropZone zone;
    // A count above zero switches to the slim box at fixed height; a count of 1 uses the singular
    // text.
    zone.set_loaded(2, "2048 × 2048 px");
    EXPECT_FALSE(zone.is_empty());
    EXPECT_TRUE(zone.empty_box()->isHidden());
    EXPECT_FALSE(zone.slim_box()->isHidden());
    EXPECT_EQ(zone.count_label()->text(), t("drop.loaded", {{"count", 2}}));
    EXPECT_EQ(zone.detail_label()->text(), "2048 × 2048 px");
    EXPECT_EQ(zone.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    zone.set_loaded(1, "one");
    EXPECT_EQ(zone.count_label()->text(), t("drop.loaded_one"));

    // Zero brings back the large empty state and expanding height, and leaves both labels as the
    // last load set them.
    zone.set_loaded(0, "ignored");
    EXPECT_TRUE(zone.is_empty());
    EXPECT_FALSE(zone.empty_box()->isHidden());
    EXPECT_TRUE(zone.slim_box()->isHidden());
    EXPECT_EQ(zone.count_label()->text(), t("drop.loaded_one"));
    EXPECT_EQ(zone.detail_label()->text(), "one");
    EXPECT_EQ(zone.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST(DropZone, ButtonsAskForFiles) {
    DropZone zone;
    zone.show();
    const QSignalSpy chosen(&zone, &DropZone::files_chosen);
    const QSignalSpy more(&zone, &DropZone::add_more);
    // Each state's first button emits its own signal. The add button in the slim state does not
    // emit files_chosen.
    auto* choose = zone.empty_box()->findChild<QPushButton*>();
    ASSERT_NE(choose, nullptr);
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 1);

    zone.set_loaded(3, {});
    auto* add = zone.slim_box()->findChild<QPushButton*>();
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(more.count(), 1);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(DropZone, EmptyStateStartsWithTheLogoOnlyWhenThereIsOne) {
    const auto first_label = [](const DropZone& zone) {
        // The first widget in the empty box's layout is the logo when there is one, and the
        // heading otherwise.
        return qobject_cast<QLabel*>(zone.empty_box()->layout()->itemAt(0)->widget());
    };
    const DropZone without;
    EXPECT_EQ(first_label(without)->objectName(), "H1");
    // A null pixmap counts as no logo.
    const DropZone null_logo{QPixmap()};
    EXPECT_EQ(first_label(null_logo)->objectName(), "H1");

    const DropZone with{logo_picture()};
    const QLabel* logo = first_label(with);
    // The logo is scaled to 88×88 from its 120 px.
    EXPECT_EQ(logo->size(), QSize(88, 88));
    EXPECT_EQ(logo->pixmap().height(), 88);
}

TEST(WinnerBox, ARunShowsItsWinnerOrTheStateWithoutComparison) {
    WinnerBox box;
    RunView run = keenstack::testing::simulated_run({"/data/a.tif", "/data/b.tif", "/data/c.tif"});
    // The winner is the record marked so, wherever it stands.
    for (Metrics& record : run.metrics) {
        // The winner is the middle record, so neither the first nor the last position decides.
        record.is_winner = record.name == "b.tif";
    }
    run.metrics[1].score = 97.5;
    box.show_run(run);
    EXPECT_EQ(box.kicker_label()->text(), t("winner.kicker"));
    EXPECT_EQ(box.name_label()->text(), "b.tif");
    // 97.5 is a tie and rounds to the even 98.
    EXPECT_EQ(box.score_label()->text(), "98");
    EXPECT_EQ(box.caption_label()->text(), t("winner.caption", {{"count", 3}}));
    // startsWith, because more text may follow the reason.
    EXPECT_TRUE(box.reason_label()->text().startsWith(t("winner.reason", {{"reason", run.winner_reason}})));

    // A winner without a valid score has nothing to be compared with.
    run.metrics[1].score_valid = false;
    box.show_run(run);
    EXPECT_EQ(box.kicker_label()->text(), t("winner.single_kicker"));
    EXPECT_EQ(box.name_label()->text(), "b.tif");
    EXPECT_EQ(box.reason_label()->text(), t("winner.optics_missing"));

    const RunView one = keenstack::testing::simulated_run({"/data/only.tif"});
    box.show_run(one);
    EXPECT_EQ(box.name_label()->text(), "only.tif");
    // A run of one image shows a dash instead of a score.
    EXPECT_EQ(box.score_label()->text(), "—");
}

TEST(WinnerBox, ScoreRoundsTiesToEven) {
    // Ties go to the even neighbour (98.5 to 98, 87.5 to 88, 0.5 to 0); other values go to the
    // nearest (42.49 to 42, 12.51 to 13).
    const std::pair<double, const char*> cases[] = {
        {99.5, "100"},  {98.5, "98"}, {87.5, "88"},  {86.5, "86"},
        {100.0, "100"}, {0.5, "0"},   {42.49, "42"}, {12.51, "13"},
    };
    WinnerBox box;
    for (const auto& [score, shown] : cases) {
        box.set_winner("a", "Schärfe", score);
        EXPECT_EQ(box.score_label()->text(), shown) << score;
    }
}

TEST(WinnerBox, CaptionCountsTheImagesOfTheRun) {
    WinnerBox box;
    box.set_winner("a", "Schärfe", 100.0, {}, 1);
    EXPECT_EQ(box.caption_label()->text(), t("winner.caption_single"));
    box.set_winner("a", "Schärfe", 100.0, {}, 3);
    EXPECT_EQ(box.caption_label()->text(), t("winner.caption", {{"count", 3}}));
    // The extra text follows the translated reason after two spaces.
    box.set_winner("a", "<b>Schärfe</b>", 100.0, {}, 3, "Löst 0,8″ auf.");
    EXPECT_EQ(box.reason_label()->text(),
              t("winner.reason", {{"reason", "<b>Schärfe</b>"}}) + "  Löst 0,8″ auf.");
}

TEST(WinnerBox, SingleAfterWinnerShowsNoNumberAndKeepsTheThumbnail) {
    const StyledApp styled;
    WinnerBox box;
    box.hide();
    // set_winner shows the box even when it was hidden.
    box.set_winner("jupiter_<b>1</b>", "Schärfe", 100.0, crop_picture(64, 1), 2);
    EXPECT_FALSE(box.isHidden());
    // cacheKey identifies the pixmap's data; the same key later means the same picture was kept.
    const qint64 thumbnail = box.thumbnail_label()->pixmap().cacheKey();

    // set_single without a picture keeps the earlier thumbnail.
    box.set_single("jupiter_<b>1</b>");
    box.ensurePolished();
    box.score_label()->ensurePolished();
    EXPECT_EQ(box.score_label()->text(), "—");
    EXPECT_EQ(box.score_label()->palette().color(QPalette::WindowText).name(), C.TX_3);
    EXPECT_EQ(box.caption_label()->text(), t("winner.no_compare"));
    EXPECT_EQ(box.kicker_label()->text(), t("winner.single_kicker"));
    EXPECT_EQ(box.reason_label()->text(), t("winner.single_hint"));
    EXPECT_EQ(box.thumbnail_label()->pixmap().cacheKey(), thumbnail);
    // A file name is text, never markup.
    EXPECT_EQ(box.name_label()->text(), "jupiter_<b>1</b>");
    EXPECT_EQ(box.name_label()->textFormat(), Qt::PlainText);

    // With a text of its own, the reason label shows that text instead of the single hint.
    box.set_single("b", {}, "Löst 0,8″ auf.");
    EXPECT_EQ(box.reason_label()->text(), "Löst 0,8″ auf.");
}

TEST(LoupePanel, LongNameIsShortenedInItsMiddleWithTheWholeNameInTheTooltip) {
    LoupePanel loupe;
    const QString name = "2024-05-17_jupiter_<b>_ap120_drizzle15_sharpened_wavelets_final_v3";
    // The name holds "<b>", so the tooltip must escape it. Unescaped, shown_text would drop it and
    // the comparison below would fail.
    loupe.set_content(crop_picture(120, 2), name, "Schärfste Version.");
    const QString shown = loupe.name_label()->text();
    EXPECT_TRUE(shown.startsWith("2024-05-17")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("final_v3")) << shown.toStdString();
    // U+2026 is the ellipsis that stands for the dropped middle, which keeps the text within 196
    // px.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(loupe.name_label()->fontMetrics().horizontalAdvance(shown), 196);
    EXPECT_EQ(loupe.name_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown_text(loupe.name_label()->toolTip()), name);

    const qint64 picture = loupe.image_label()->pixmap().cacheKey();
    // A null pixmap leaves the earlier image in place while the name and text change.
    loupe.set_content(QPixmap(), "kurz", "Text");
    EXPECT_EQ(loupe.name_label()->text(), "kurz");
    EXPECT_EQ(loupe.image_label()->pixmap().cacheKey(), picture);
}

TEST(Panels, Screenshots) {
    const StyledApp styled;
    for (const char* code : {"de", "en"}) {
        const LanguageScope scope(code);
        const QString suffix = QString::fromLatin1(code);
        {
            // Each block has its own stage, freed when the block ends together with the widgets
            // added to it.
            std::unique_ptr<QWidget> stage(make_stage(1100));
            auto* zone = new DropZone(logo_picture());
            stage->layout()->addWidget(zone);
            shoot(*stage, "dropzone_empty_" + suffix);
            // The same zone is shot a second time with its hover look.
            zone->set_hover(true);
            shoot(*stage, "dropzone_hover_" + suffix);
        }
        {
            std::unique_ptr<QWidget> stage(make_stage(1100));
            auto* zone = new DropZone(logo_picture());
            zone->set_loaded(3, t("drop.detail", {{"width", 2048},
                                                  {"height", 2048},
                                                  {"profile", t("header.profile.moon")},
                                                  {"size", 512},
                                                  {"mode", t("drop.mode_auto")}}));
            stage->layout()->addWidget(zone);
            shoot(*stage, "dropzone_loaded_" + suffix);
        }
        {
            std::unique_ptr<QWidget> stage(make_stage(1100));
            auto* winner = new WinnerBox;
            winner->set_winner(
                "moon_<b>ap240</b>_sharpened", "<b>" + t("header.profile.moon") + "</b>", 99.5,
                crop_picture(160, 1), 4,
                t("winner.absolute",
                  {{"arcsec", num(0.82)}, {"percent", "87"}, {"grade", t("winner.grade_high")}}));
            auto* single = new WinnerBox;
            single->set_single("moon_ap240", crop_picture(160, 2), t("winner.optics_missing"));
            stage->layout()->addWidget(winner);
            stage->layout()->addWidget(single);
            shoot(*stage, "winner_" + suffix);
        }
        {
            std::unique_ptr<QWidget> stage(make_stage(300));
            // A fixed height gives the loupe a tall, narrow stage.
            stage->setFixedHeight(520);
            auto* loupe = new LoupePanel;
            loupe->set_content(crop_picture(256, 3), "2024-05-17_moon_ap240_drizzle15_sharpened_final",
                               t("verdict.oversharp"));
            stage->layout()->addWidget(loupe);
            shoot(*stage, "loupe_" + suffix);
        }
        {
            std::unique_ptr<QWidget> stage(make_stage(1100));
            auto* call = new CallToAction;
            call->set_text(t("optics.hint"));
            stage->layout()->addWidget(call);
            shoot(*stage, "call_to_action_" + suffix);
        }
    }
}

} // namespace
} // namespace keenstack::ui
