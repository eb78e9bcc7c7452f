// SPDX-License-Identifier: MIT
#include "ui/table.h"

#include "i18n/i18n.h"
#include "simulated_runs.h"
#include "ui/background.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "widget_testing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace keenstack::ui {
namespace {

using detail::_relative_color;
using detail::_snr_judgement;
using testing::delete_later_now;
using testing::finish_animation;
using testing::LanguageScope;
using testing::save_screenshot;

/// What a rich tool tip shows, markup resolved.
QString shown(const QString& rich) {
    // The tool tips are rich text, so a literal "<" in a file name reaches the tip as an entity;
    // parsing the HTML and taking plain text gives back what the user reads, which lets tests
    // compare against the raw name.
    QTextDocument document;
    document.setHtml(rich);
    return document.toPlainText();
}

// ---------------------------------------------------------------------------------------------

struct RelativeCase {
    // One row of the relative-colour table: `value` is an image's measurement and `best` is the
    // run's best for that column. As the lower-is-better cases show, the ratio is value/best when
    // higher is better and best/value otherwise.
    double value;
    double best;
    bool higher_is_better;
    const char* expected;
};

class RelativeColor : public ::testing::TestWithParam<RelativeCase> {};

// The cases pin the bands as OK from a ratio of 0.97 up (ratios above 1, such as 0.004 / 0.003 ≈
// 1.33, stay OK), TX from 0.88 to 0.969, LOW at 0.8 and 0.7, and BAD from 0.69 down. A zero or
// negative value or best gives TX_2.
TEST_P(RelativeColor, GivesOneOfFourColoursByTheRatioToTheBest) {
    const RelativeCase& c = GetParam();
    EXPECT_STREQ(_relative_color(c.value, c.best, c.higher_is_better), c.expected)
        << c.value << " vs " << c.best;
}

// Worked example for lower-is-better: noise 0.0044 against the lowest 0.004 gives 0.004 / 0.0044 ≈
// 0.909, which falls in the TX band like 0.9 does when higher is better.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeColor,
    ::testing::Values(RelativeCase{0.2, 0.2, true, C.OK}, RelativeCase{0.97, 1.0, true, C.OK},
                      RelativeCase{0.969, 1.0, true, C.TX}, RelativeCase{0.9, 1.0, true, C.TX},
                      RelativeCase{0.88, 1.0, true, C.TX}, RelativeCase{0.8, 1.0, true, C.LOW},
                      RelativeCase{0.7, 1.0, true, C.LOW}, RelativeCase{0.69, 1.0, true, C.BAD},
                      RelativeCase{0.5, 1.0, true, C.BAD},
                      // Lower is better: 1.25 times the lowest noise is a ratio of 0.8.
                      RelativeCase{0.005, 0.004, false, C.LOW}, RelativeCase{0.004, 0.004, false, C.OK},
                      RelativeCase{0.0044, 0.004, false, C.TX}, RelativeCase{0.003, 0.004, false, C.OK},
                      // Nothing to compare with.
                      RelativeCase{0.0, 0.2, true, C.TX_2}, RelativeCase{0.2, 0.0, true, C.TX_2},
                      RelativeCase{-0.1, 0.2, true, C.TX_2}, RelativeCase{0.004, -1.0, false, C.TX_2}));

struct SnrCase {
    double snr;
    const char* color;
    // Empty note_key is used only for the negative and NaN cases, where the judgement must carry
    // no note at all.
    const char* note_key; ///< empty: no note
};

class SnrJudgementBands : public ::testing::TestWithParam<SnrCase> {};

TEST_P(SnrJudgementBands, RatesAbsolutelyFromTheFirstBandReached) {
    const SnrCase& c = GetParam();
    const SnrJudgement judgement = _snr_judgement(c.snr);
    EXPECT_STREQ(judgement.color, c.color) << c.snr;
    if (*c.note_key == '\0') {
        EXPECT_TRUE(judgement.note.isEmpty()) << c.snr;
    } else {
        // The check uses contains rather than equality because the note also carries the formatted
        // value in front of the band text (see SnrJudgementNote).
        EXPECT_TRUE(judgement.note.contains(t(QString::fromLatin1(c.note_key)))) << c.snr;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnrJudgementBands,
    ::testing::Values(SnrCase{41.0, C.OK, "snr.very_clean"}, SnrCase{35.0, C.OK, "snr.very_clean"},
                      SnrCase{34.99, C.OK, "snr.clean"}, SnrCase{28.0, C.OK, "snr.clean"},
                      SnrCase{22.0, C.MID, "snr.usable"}, SnrCase{21.99, C.LOW, "snr.grainy"},
                      SnrCase{16.0, C.LOW, "snr.grainy"}, SnrCase{15.99, C.BAD, "snr.noisy"},
                      SnrCase{0.0, C.BAD, "snr.noisy"}, SnrCase{-0.01, C.BAD, ""},
                      SnrCase{std::numeric_limits<double>::quiet_NaN(), C.BAD, ""}));

TEST(SnrJudgementNote, NamesTheValueInTheLanguagesNotation) {
    // Outside a LanguageScope the tests run in German, hence the decimal comma. The note is the
    // value with one decimal, " dB — ", then the band's text.
    EXPECT_TRUE(_snr_judgement(22.0).note.startsWith("22,0 dB — " + t("snr.usable")));
    // The scope switches the language to English only until it is destroyed at the end of this
    // test, so later tests still see German.
    const LanguageScope english("en");
    EXPECT_TRUE(_snr_judgement(22.0).note.startsWith("22.0 dB — " + t("snr.usable")));
}

// ---------------------------------------------------------------------------------------------

struct ScoreBarCase {
    // How the fill of a 100 px bar should look for a given value; the fill width is value × 100
    // px.
    double value;
    bool filled_at_start; ///< the fill reaches x = 1
    bool filled_at_end;   ///< the fill reaches the last pixel
};

class ScoreBarFill : public ::testing::TestWithParam<ScoreBarCase> {};

// The track is a faint blue, the fill full green; only a fill wider than 2 px is drawn.
TEST_P(ScoreBarFill, DrawsTheFillOnlyWhenWiderThanTwoPixels) {
    const ScoreBarCase& c = GetParam();
    ScoreBar bar;
    // A 3 px high bar lets row y = 1 be sampled as the middle line for both the track and the
    // fill.
    bar.resize(100, 3);
    bar.set_value(c.value, QString::fromLatin1(C.OK));
    // Out-of-range input must be clamped into 0..1 by set_value, as the 1.7 and -0.3 cases check.
    EXPECT_GE(bar.value(), 0.0);
    EXPECT_LE(bar.value(), 1.0);
    const QImage image = bar.grab().toImage();
    // Red below 150 with green above 150 tells the full green fill apart from the faint blue
    // track.
    auto green = [&](int x) { return qRed(image.pixel(x, 1)) < 150 && qGreen(image.pixel(x, 1)) > 150; };
    EXPECT_EQ(green(1), c.filled_at_start) << c.value;
    EXPECT_EQ(green(98), c.filled_at_end) << c.value;
}

// The 0.01 and 0.02 cases give 1 px and 2 px fills and so draw nothing. At 0.05 the 5 px fill
// reaches x = 1 but not x = 98.
INSTANTIATE_TEST_SUITE_P(Cases, ScoreBarFill,
                         ::testing::Values(ScoreBarCase{1.0, true, true},    // a score of 100
                                           ScoreBarCase{0.01, false, false}, // a score of 1: 1 px
                                           ScoreBarCase{0.02, false, false}, // exactly 2 px
                                           ScoreBarCase{0.05, true, false},
                                           ScoreBarCase{1.7, true, true}, // clamped to 1
                                           ScoreBarCase{-0.3, false, false}));

// ---------------------------------------------------------------------------------------------
// Three images of one run with known values. A and B share rank 1 (equal rounded points), A is
// the winner; C is third.

Metrics image_a() {
    // Image A equals every run best in RUN_BESTS, so all its relative cells come out OK. It is the
    // winner, its quality is confident, and it has a stacking log with a path.
    Metrics m;
    m.name = "mond_a.tif";
    m.path = "/data/mond/mond_a.tif";
    m.mtf50 = 0.2;
    m.snr = 36.2;
    m.noise_floor = 0.004;
    m.score = 100.0;
    m.rank = 1;
    m.lamp = keenstack::Lamp::Ok;
    m.is_winner = true;
    m.quality_lamp = keenstack::Lamp::Ok;
    m.quality_label = t("quality.very_good");
    m.quality_text = t("quality.opt_excellent");
    m.quality_confident = true;
    m.as3_quality = 61.25;
    // The path carries tag-like text to prove it stays literal inside the as3 tool tip, which has
    // markup of its own.
    m.as3_path = "/data/mond/<b>stack.as3";
    m.verdict = t("verdict.ideal");
    m.verdict_long = t("verdict.ideal_long");
    return m;
}

// Image B ties A on score and rank but is not the winner. It has no as3 value or path, so its as3
// cell shows the load prompt and its tip says there is no log.
Metrics image_b() {
    Metrics m;
    m.name = "mond_b.tif";
    m.path = "/data/mond/mond_b.tif";
    m.mtf50 = 0.18;
    m.snr = 22.0;
    m.noise_floor = 0.005;
    m.score = 100.0;
    m.rank = 1;
    m.lamp = keenstack::Lamp::Ok;
    m.quality_lamp = keenstack::Lamp::Mid;
    m.quality_label = t("quality.good");
    m.quality_text = t("quality.opt_excellent");
    m.quality_confident = true;
    return m;
}

// Image C has tag-like text in its name and path for the escaping tests. It has a hand-picked log
// without a path, no quality label (its quality cell shows a dash) and is not quality_confident,
// so its quality tip is provisional.
Metrics image_c() {
    Metrics m;
    m.name = "<b>fett.tif";
    m.path = "/data/<i>mond/<b>fett.tif";
    m.mtf50 = 0.1;
    m.snr = 21.99;
    m.noise_floor = 0.0044;
    m.score = 87.5;
    m.rank = 3;
    m.lamp = keenstack::Lamp::Mid;
    m.quality_lamp = keenstack::Lamp::Low;
    m.quality_text = t("quality.sharp_little");
    m.as3_quality = 55.0;
    m.as3_manual = true;
    return m;
}

// The first value matches A's MTF50 and the last A's noise floor, so B's 0.18 / 0.2 = 0.9 gives TX
// and C's 0.1 / 0.2 = 0.5 gives BAD. The middle 0.0 is the decibel best that relative sharpness is
// compared against.
const BestValues RUN_BESTS{0.2, 0.0, 0.004};

// A solid grey square stands in for each row's thumbnail; the shade only keeps the rows apart.
QPixmap thumbnail(int shade) {
    QPixmap pixmap(46, 46);
    pixmap.fill(QColor(shade, shade, shade));
    return pixmap;
}

/// What a row shows, cell by cell, and in which colour.
struct Shown {
    // Expected texts and colours for one row. Points and as3/quality are checked by text only.
    QString rank;
    const char* rank_color;
    QString points;
    QString sharpness;
    const char* sharpness_color;
    QString detail;
    const char* detail_color;
    QString snr;
    const char* snr_color;
    QString noise;
    const char* noise_color;
    QString as3;
    QString quality;
};

// This helper first checks that every label shows exactly the text and tip of its CellLook, making
// the look the single source for the labels. Then it compares the look with the expected values,
// including the SNR weight of 600 that every row here uses.
void expect_look(const ResultRow& row, const Shown& shown) {
    const RowLook& look = row.look();
    // The references bind into `look`, which lives inside the row and outlives this loop.
    const std::pair<const CellLook&, const QLabel*> cells[] = {
        {look.rank, row.rank_label()},       {look.sharpness, row.sharpness_label()},
        {look.detail, row.detail_label()},   {look.snr, row.snr_label()},
        {look.noise, row.noise_label()},     {look.as3, row.as3_label()},
        {look.quality, row.quality_label()},
    };
    // The labels show what the look says.
    for (const auto& [cell, label] : cells) {
        EXPECT_EQ(label->text(), cell.text);
        EXPECT_EQ(label->toolTip(), cell.tip);
    }
    EXPECT_EQ(look.rank.text, shown.rank);
    EXPECT_EQ(look.rank.color, shown.rank_color);
    EXPECT_EQ(row.points_label()->text(), shown.points);
    EXPECT_EQ(look.sharpness.text, shown.sharpness);
    EXPECT_EQ(look.sharpness.color, shown.sharpness_color);
    EXPECT_EQ(look.detail.text, shown.detail);
    EXPECT_EQ(look.detail.color, shown.detail_color);
    EXPECT_EQ(look.snr.text, shown.snr);
    EXPECT_EQ(look.snr.color, shown.snr_color);
    EXPECT_EQ(look.snr.weight, 600);
    EXPECT_EQ(look.noise.text, shown.noise);
    EXPECT_EQ(look.noise.color, shown.noise_color);
    EXPECT_EQ(look.as3.text, shown.as3);
    EXPECT_EQ(look.quality.text, shown.quality);
}

// Each test gets a shown table of three rows filled from images A, B and C. Showing it gives real
// geometry, which the grabs and clicks below depend on.
class ThreeRows : public ::testing::Test {
protected:
    void SetUp() override {
        // Rows must exist before fill() can address them with row(i).
        table.set_rows(3);
        fill();
        table.resize(1240, 400);
        table.show();
        // ASSERT in SetUp aborts the test when the window never gets exposed, since grabbing and
        // clicking an unexposed widget would give meaningless results.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    // The third argument is the relative detail value, shown in the detail column. The values 1.0,
    // 0.8 and 0.5 come out as "1,00" OK, "0,80" LOW and "0,50" BAD, following the same ratio
    // bands.
    void fill() {
        table.row(0)->set_data(image_a(), thumbnail(200), 1.0, "16 bit · mono", RUN_BESTS);
        table.row(1)->set_data(image_b(), thumbnail(150), 0.8, "16 bit · mono", RUN_BESTS);
        table.row(2)->set_data(image_c(), thumbnail(100), 0.5, "8 bit · RGB", RUN_BESTS);
    }

    ResultTable table;
};

TEST_F(ThreeRows, ShowsEachImagesValuesInTheirRelativeColours) {
    // Both tied rows show "1." in ACCENT_HI, and points are printed with one decimal and the
    // German word.
    expect_look(*table.row(0), {"1.", C.ACCENT_HI, "100,0 Punkte", "0,2000", C.OK, "1,00", C.OK, "36,2", C.OK,
                                "0,00400", C.OK, "61,2", t("quality.very_good")});
    expect_look(*table.row(1), {"1.", C.ACCENT_HI, "100,0 Punkte", "0,1800", C.TX, "0,80", C.LOW, "22,0",
                                C.MID, "0,00500", C.LOW, t("table.load_as3"), t("quality.good")});
    // 21.99 dB shows as 22,0 but is rated in the band below.
    expect_look(*table.row(2), {"3.", C.TX, "87,5 Punkte", "0,1000", C.BAD, "0,50", C.BAD, "22,0", C.LOW,
                                "0,00440", C.TX, "55,0", "—"});
    // A score of 87.5 gives a bar value of 0.875; the bar colour follows C's Mid lamp rather than
    // its rank.
    EXPECT_DOUBLE_EQ(table.row(2)->score_bar()->value(), 0.875);
    EXPECT_EQ(table.row(2)->score_bar()->color(), lamp_color("mid"));
}

// Sampling a spot with no text shows the row background alone. Green minus red measures the
// winner's green tint.
TEST_F(ThreeRows, TiedRanksBothShowFirstPlaceButOnlyTheWinnerIsTinted) {
    const QImage winner = table.row(0)->grab().toImage();
    const QImage tied = table.row(1)->grab().toImage();
    const QImage third = table.row(2)->grab().toImage();
    // Sample the empty stretch between name and values.
    const QPoint spot(290, 10);
    auto green_cast = [&](const QImage& image) {
        return qGreen(image.pixel(spot)) - qRed(image.pixel(spot));
    };
    EXPECT_GT(green_cast(winner), green_cast(tied));
    // The tied row and the third row have identical backgrounds, so the tint depends on is_winner,
    // not on rank 1.
    EXPECT_EQ(tied.pixel(spot), third.pixel(spot));
    // A shared first place that is not the winner still gets a medium weight of 500; rank 3 gets
    // weight 0.
    EXPECT_EQ(table.row(1)->look().rank.weight, 500);
    EXPECT_EQ(table.row(2)->look().rank.weight, 0);
}

TEST_F(ThreeRows, FileNamesShowAsTextInLabelAndTips) {
    const ResultRow& c = *table.row(2);
    // Plain-text format keeps "<b>" in the name from being rendered as bold.
    EXPECT_EQ(c.name_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(c.name_label()->text(), "<b>fett.tif");
    // The tip is the name, a line break, then the full path, with both escaped in the rich tip.
    EXPECT_EQ(shown(c.name_label()->toolTip()), "<b>fett.tif\n/data/<i>mond/<b>fett.tif");
    // The stacking log's name sits in a tip with markup of its own and stays literal there.
    const QString as3_tip = shown(table.row(0)->as3_label()->toolTip());
    EXPECT_TRUE(as3_tip.contains("<b>stack.as3")) << as3_tip.toStdString();
    // A has no hand-picked log, so its tip lacks the manual note.
    EXPECT_FALSE(as3_tip.contains(t("col.as3_manual")));
    // Without a path the file shows as "?", and a hand-picked log says so.
    EXPECT_TRUE(shown(c.as3_label()->toolTip()).contains("?" + t("col.as3_manual")))
        << shown(c.as3_label()->toolTip()).toStdString();
    EXPECT_EQ(table.row(1)->as3_label()->toolTip(), t("col.as3_none"));
}

// Only image C lacks quality_confident, so only its tip carries the provisional marker. The lamp
// repeats the quality tip, and its colour follows quality_lamp Low.
TEST_F(ThreeRows, QualityTipIsMarkedProvisionalWithoutTheOptics) {
    EXPECT_FALSE(table.row(0)->quality_label()->toolTip().contains(t("quality.provisional")));
    EXPECT_TRUE(table.row(2)->quality_label()->toolTip().contains(t("quality.provisional")));
    EXPECT_EQ(table.row(2)->lamp()->toolTip(), table.row(2)->quality_label()->toolTip());
    EXPECT_EQ(table.row(2)->look().quality.color, C.LOW);
}

// A left press on the as3 cell sends as3_requested with the row index and is kept from reaching
// the row, so neither selection nor folding happens.
TEST_F(ThreeRows, PressOnTheAs3CellOnlyRequestsALog) {
    QSignalSpy selected(&table, &ResultTable::row_selected);
    QSignalSpy requested(&table, &ResultTable::as3_requested);
    QTest::mouseClick(table.row(1)->as3_label(), Qt::LeftButton);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 1);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_FALSE(table.panel(1)->is_open());
    // A right press there does nothing at all.
    QTest::mouseClick(table.row(1)->as3_label(), Qt::RightButton);
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(selected.count(), 0);
}

// The name label does not consume the press, so the row receives it, emits row_selected(2), opens
// its panel and flips the arrow.
TEST_F(ThreeRows, ClickOnARowSelectsItAndFoldsItsPanel) {
    QSignalSpy selected(&table, &ResultTable::row_selected);
    // On the name: labels leave the press to the row.
    QTest::mouseClick(table.row(2)->name_label(), Qt::LeftButton);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(table.panel(2)->is_open());
    EXPECT_EQ(table.row(2)->arrow_label()->text(), "⌃");
    // Any number of panels may be open.
    QTest::mouseClick(table.row(0), Qt::LeftButton, {}, QPoint(600, 36));
    EXPECT_TRUE(table.panel(0)->is_open());
    EXPECT_TRUE(table.panel(2)->is_open());
    // A right press on the row neither selects it nor emits, so the count stays at 2.
    QTest::mouseClick(table.row(0), Qt::RightButton, {}, QPoint(600, 36));
    EXPECT_EQ(selected.count(), 2);
}

TEST_F(ThreeRows, HoverLightsTheArrowAndDrawsTheBar) {
    ResultRow& row = *table.row(1);
    const QImage before = row.grab().toImage();
    // QTest has no hover helper, so an enter event is built by hand with local, scene and global
    // positions inside the row.
    QEnterEvent enter(QPointF(300, 30), QPointF(300, 30), row.mapToGlobal(QPointF(300, 30)));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.is_hovered());
    EXPECT_EQ(row.arrow_look().color, C.BLUE_HI);
    const QImage hovered = row.grab().toImage();
    // The 2.5 px bar on the left edge, in light blue for a row that is not the winner's.
    EXPECT_NE(hovered.pixel(0, 36), before.pixel(0, 36));
    EXPECT_GT(qBlue(hovered.pixel(0, 36)), qRed(hovered.pixel(0, 36)));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.is_hovered());
    EXPECT_EQ(row.arrow_look().color, C.TX_3);
    // After leaving, the row must paint exactly as before hovering, pixel for pixel.
    EXPECT_EQ(row.grab().toImage(), before);
}

// The remove button swallows its click, so only row_removed with the row index is emitted.
TEST_F(ThreeRows, RemoveButtonEmitsOnlyRowRemoved) {
    QSignalSpy selected(&table, &ResultTable::row_selected);
    QSignalSpy removed(&table, &ResultTable::row_removed);
    QTest::mouseClick(table.row(2)->remove_button(), Qt::LeftButton);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(ThreeRows, SelectionMarksOneRowAndAnIndexOutsideUnselectsAll) {
    table.set_selected(1);
    EXPECT_FALSE(table.row(0)->is_selected());
    EXPECT_TRUE(table.row(1)->is_selected());
    // With three rows, index 3 is out of range and clears every selection instead of failing.
    table.set_selected(3);
    for (int i = 0; i < table.count(); ++i) {
        EXPECT_FALSE(table.row(i)->is_selected());
    }
}

TEST_F(ThreeRows, RefillingKeepsFoldAndSelection) {
    table.set_selected(0);
    // This click opens panel 0 after the selection is set, so both states exist before the refill.
    QTest::mouseClick(table.row(0), Qt::LeftButton, {}, QPoint(600, 36));
    // Refilling with the same row count updates the existing rows in place, so selection and fold
    // survive.
    fill();
    EXPECT_TRUE(table.row(0)->is_selected());
    EXPECT_TRUE(table.panel(0)->is_open());
}

TEST_F(ThreeRows, NewRowsReplaceTheOldOnesAndNoRowsShowTheHint) {
    const QPointer<ResultRow> old_row = table.row(0);
    const QPointer<DetailPanel> old_panel = table.panel(0);
    EXPECT_TRUE(table.empty_hint()->isHidden());
    // Old rows and panels are removed with deleteLater. delete_later_now runs those deletions so
    // the QPointers can be checked for null.
    table.set_rows(0);
    delete_later_now();
    EXPECT_TRUE(old_row.isNull());
    EXPECT_TRUE(old_panel.isNull());
    EXPECT_EQ(table.count(), 0);
    EXPECT_FALSE(table.empty_hint()->isHidden());
    table.set_rows(2);
    EXPECT_EQ(table.count(), 2);
    EXPECT_TRUE(table.empty_hint()->isHidden());
}

// ---------------------------------------------------------------------------------------------

TEST(ResultRow, ImageWithoutValidScoreShowsAGreyDashAndNoPoints) {
    ResultRow row(0);
    Metrics single = image_a();
    // Without a valid score the row ignores rank and score: a TX_3 dash with a tip explaining why,
    // no points, and an empty TX_3 bar.
    single.score_valid = false;
    single.rank = 0;
    single.score = 0.0;
    single.lamp = keenstack::Lamp::None;
    row.set_data(single, {}, 1.0, {});
    EXPECT_EQ(row.rank_label()->text(), "—");
    EXPECT_EQ(row.look().rank.color, C.TX_3);
    EXPECT_EQ(row.rank_label()->toolTip(), t("table.no_rank_tip"));
    EXPECT_TRUE(row.points_label()->text().isEmpty());
    EXPECT_EQ(row.score_bar()->value(), 0.0);
    EXPECT_EQ(row.score_bar()->color(), C.TX_3);
}

struct RelativeSharpnessCase {
    const char* language;
    double db;
    QString shown;
    const char* color;
};

class RelativeSharpness : public ::testing::TestWithParam<RelativeSharpnessCase> {};

// Against a best of 0 dB: −1.234 dB is 10^−0.1234 = 0.75 of the best.
TEST_P(RelativeSharpness, ShowsSignedDecibelsWithTheTypographicMinus) {
    // With sharpness_is_relative the column shows signed decibels with two decimals instead of
    // MTF50: the U+2212 minus for negatives and an explicit plus from zero up. −1.234 dB gives a
    // ratio of 0.75, LOW like 0.7 and 0.8 in RelativeColor, while 0 and +0.1 dB reach the best and
    // show OK.
    const RelativeSharpnessCase& c = GetParam();
    const LanguageScope scope(c.language);
    ResultRow row(0);
    Metrics planet = image_b();
    planet.sharpness_is_relative = true;
    planet.sharpness_db = c.db;
    row.set_data(planet, {}, 1.0, {}, {0.2, 0.0, 0.004});
    EXPECT_EQ(row.sharpness_label()->text(), c.shown);
    EXPECT_EQ(row.look().sharpness.color, c.color);
    EXPECT_TRUE(row.sharpness_label()->toolTip().startsWith(t("col.sharpness_relative_title")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RelativeSharpness,
                         ::testing::Values(RelativeSharpnessCase{"de", -1.234, "−1,23 dB", C.LOW},
                                           RelativeSharpnessCase{"en", -1.234, "−1.23 dB", C.LOW},
                                           RelativeSharpnessCase{"de", 0.0, "+0,00 dB", C.OK},
                                           RelativeSharpnessCase{"de", 0.1, "+0,10 dB", C.OK}));

TEST(ResultRow, LongNamesAreShortenedInTheMiddleToTheImageColumn) {
    ResultRow row(0);
    Metrics m = image_a();
    // The name is far wider than the image column, so it must be elided in the middle, keeping
    // both start and extension.
    m.name = "jupiter_2024-09-14_02-31-07_lucky_imaging_stack_final_wavelets.tif";
    row.set_data(m, {}, 1.0, "Drizzle 2× zurückgerechnet · 16 bit · RGB und noch viel mehr");
    const QFontMetrics metrics(row.name_label()->font());
    EXPECT_TRUE(row.name_label()->text().startsWith("jupiter_"));
    EXPECT_TRUE(row.name_label()->text().endsWith("wavelets.tif"));
    EXPECT_TRUE(row.name_label()->text().contains("…"));
    // The elided text's pixel width, in the label's own font, must fit NAME_TEXT_WIDTH.
    EXPECT_LE(metrics.horizontalAdvance(row.name_label()->text()), NAME_TEXT_WIDTH);
    EXPECT_TRUE(row.subtitle_label()->text().startsWith("Drizzle 2×"));
    // The subtitle is elided at its end instead, and its tip keeps the full text.
    EXPECT_TRUE(row.subtitle_label()->text().endsWith("…"));
    EXPECT_EQ(shown(row.subtitle_label()->toolTip()),
              "Drizzle 2× zurückgerechnet · 16 bit · RGB und noch viel mehr");
}

// In each language every heading's text must fit its label's width. InfoDots and empty labels are
// skipped since they carry no heading text.
TEST(TableHeader, EveryHeadingFitsItsColumnInBothLanguages) {
    for (const char* language : {"de", "en"}) {
        const LanguageScope scope(language);
        TableHeader header;
        header.resize(1200, 38);
        header.show();
        // Activating the layout after show gives the labels their final widths before measuring.
        header.layout()->activate();
        for (const QLabel* label : header.findChildren<QLabel*>()) {
            if (qobject_cast<const InfoDot*>(label) == nullptr && !label->text().isEmpty()) {
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
                    << language << " " << label->text().toStdString();
            }
        }
    }
}

// Each value column ends where its heading's InfoDot ends, in either language.
TEST(ResultTable, ValuesStandUnderTheirHeadings) {
    // Each value label's right edge must line up with the right edge of its heading's InfoDot, in
    // both languages.
    for (const char* language : {"de", "en"}) {
        const LanguageScope scope(language);
        ResultTable table;
        table.set_rows(1);
        table.row(0)->set_data(image_a(), {}, 1.0, {});
        table.resize(1300, 200);
        table.show();
        table.layout()->activate();
        table.row(0)->layout()->activate();
        QList<InfoDot*> dots = table.header()->findChildren<InfoDot*>();
        // There must be one InfoDot per column; ASSERT keeps the index into dots from running past
        // its end.
        ASSERT_EQ(dots.size(), static_cast<qsizetype>(COLUMNS.size()));
        const ResultRow& row = *table.row(0);
        // Value labels in the order the columns stand on screen, left to right, to match the dots
        // sorted by x.
        const std::array<const QWidget*, 7> values{
            row.quality_label(), row.rank_label(),  row.sharpness_label(), row.detail_label(),
            row.snr_label(),     row.noise_label(), row.as3_label()};
        // Mapping to the table puts header and row widgets in one coordinate system.
        auto right_edge = [&](const QWidget* widget) {
            return widget->mapTo(&table, QPoint(widget->width(), 0)).x();
        };
        std::sort(dots.begin(), dots.end(),
                  [&](const QWidget* a, const QWidget* b) { return right_edge(a) < right_edge(b); });
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(right_edge(values[i]), right_edge(dots[static_cast<qsizetype>(i)]))
                << language << " column " << i;
        }
    }
}

TEST(ResultTable, ARunGivesOneFilledRowPerRecordAndNewOpticsKeepTheRows) {
    ResultTable table;
    // A Planet run turns on relative sharpness, which the heading's tip reflects.
    RunView run = keenstack::testing::simulated_run({"/data/a.tif", "/data/b.tif"}, Target::Planet);
    table.show_run(run);
    ASSERT_EQ(table.count(), 2);
    EXPECT_TRUE(table.header()->sharpness_info()->toolTip().contains(t("col.sharpness_relative_title")));
    EXPECT_EQ(table.row(1)->name_label()->text(), "b.tif");
    // The row's look must equal one computed by row_look from the same record, relative detail and
    // bests, so show_run adds nothing beyond these inputs.
    EXPECT_EQ(table.row(1)->look(),
              row_look(run.metrics[1], relative_detail(run.metrics[1], run.detail_reference), run.bests));
    EXPECT_EQ(table.panel(1)->verdict_label()->text(),
              "<b>" + run.metrics[1].verdict + "</b> " + run.metrics[1].verdict_long);
    // The panel gets one grid cell per extras_for entry of the record.
    EXPECT_EQ(table.panel(1)->grid()->count(), static_cast<int>(extras_for(run.metrics[1]).size()));

    const QPointer<ResultRow> row = table.row(0);
    table.set_selected(0);
    run.metrics[0].as3_quality = 71.5;
    // fill with an unchanged row count must reuse the same ResultRow object, keep its selection
    // and show the new as3 value in German notation.
    table.fill(run);
    EXPECT_EQ(table.row(0), row.data());
    EXPECT_TRUE(row->is_selected());
    EXPECT_EQ(row->as3_label()->text(), "71,5");
}

TEST(ResultTable, SharpnessHeadingExplainsTheModeOfTheRun) {
    ResultTable table;
    // The mode chooses which title the sharpness InfoDot tip carries: relative in dB or plain
    // MTF50.
    table.set_sharpness_mode(true);
    EXPECT_TRUE(table.header()->sharpness_info()->toolTip().contains(t("col.sharpness_relative_title")));
    table.set_sharpness_mode(false);
    EXPECT_TRUE(table.header()->sharpness_info()->toolTip().contains(t("col.sharpness_title")));
}

// ---------------------------------------------------------------------------------------------

std::vector<DetailEntry> detail_entries(std::size_t count) {
    // Six entries of each kind, some with a lamp and some with std::nullopt; callers take the
    // first `count` of them.
    const std::vector<DetailEntry> all{
        {t("detail.resolution"), num(0.84) + "″",
         t("detail.resolution_note", {{"dawes", num(1.16)}, {"percent", 72}}), keenstack::Lamp::Ok,
         t("detail.resolution_tip")},
        {t("detail.local"), num(0.0412, 4), t("detail.local_note"), std::nullopt, t("detail.local_tip")},
        {t("detail.contrast"), num(0.1834, 4), t("detail.contrast_note", {{"range", 38}}),
         keenstack::Lamp::Mid, t("detail.contrast_tip")},
        {t("detail.plateau"), t("detail.plateau_value", {{"bin", 171}}), t("detail.plateau_late"),
         keenstack::Lamp::Ok, t("detail.plateau_tip")},
        {t("detail.size"), "2448 × 2048 px", t("table.native"), std::nullopt, t("detail.size_tip")},
        {t("detail.shift"), "+3 / -12 px", t("detail.shift_note"), std::nullopt, t("detail.shift_tip")},
    };
    // Takes a prefix of the six entries, so only counts from 0 to 6 are meaningful.
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

QString verdict_of(const Metrics& m) {
    // The same markup the panel puts in its verdict label: the short verdict bold, then the long
    // one.
    return "<b>" + m.verdict + "</b> " + m.verdict_long;
}

// A closed panel is held at maximum height 0, and opening or closing animates that height over 280
// ms with OutCubic easing.
TEST(DetailPanel, OpensToItsContentAndClosesOver280Milliseconds) {
    DetailPanel panel;
    panel.resize(1100, 0);
    panel.set_content(verdict_of(image_a()), detail_entries(5));
    EXPECT_FALSE(panel.is_open());
    EXPECT_EQ(panel.maximumHeight(), 0);
    EXPECT_EQ(panel.animation()->duration(), 280);
    EXPECT_EQ(panel.animation()->easingCurve().type(), QEasingCurve::OutCubic);

    panel.set_open(true);
    EXPECT_TRUE(panel.is_open());
    EXPECT_EQ(panel.animation()->state(), QAbstractAnimation::Running);
    // finish_animation jumps to the end value, so the open height can be read without waiting.
    finish_animation(*panel.animation());
    const int open_height = panel.maximumHeight();
    // The open height equals heightForWidth at the panel's width, so the whole content fits.
    EXPECT_EQ(open_height, panel.heightForWidth(1100));
    // Verdict, two lines of cells, the bottom margin.
    EXPECT_GT(open_height, 100);

    // Asking for the current state again must not restart the animation.
    panel.set_open(true); // no change, no new animation
    EXPECT_NE(panel.animation()->state(), QAbstractAnimation::Running);

    panel.set_open(false);
    // Closing starts from the height the panel has open.
    EXPECT_EQ(panel.animation()->startValue().toInt(), open_height);
    finish_animation(*panel.animation());
    EXPECT_EQ(panel.maximumHeight(), 0);
}

// At 1100 px five entries take four cells on the first grid line and one on the second.
TEST(DetailPanel, FiveEntriesWrapAndOnlyTheFirstLineGetsSeparators) {
    DetailPanel panel;
    panel.resize(1100, 0);
    panel.set_content(verdict_of(image_a()), detail_entries(5));
    panel.set_open(true);
    finish_animation(*panel.animation());
    // The panel is resized to its open height and laid out so that cell geometry and the grab
    // cover both lines.
    panel.resize(1100, panel.maximumHeight());
    panel.layout()->activate();
    ASSERT_EQ(panel.grid()->rowCount(), 2);
    EXPECT_NE(panel.grid()->itemAtPosition(1, 0), nullptr);
    EXPECT_EQ(panel.grid()->itemAtPosition(1, 1), nullptr);

    // A separator shows as a difference between a cell's left edge and its empty inner margin.
    const QImage image = panel.grab().toImage();
    // A separator pixel at the cell's left edge differs from the empty margin 4 px inside, while
    // no separator leaves both pixels equal.
    auto line_at = [&](int row, int column) {
        const QRect cell = panel.grid()->itemAtPosition(row, column)->geometry();
        const int y = cell.center().y();
        return image.pixel(cell.left(), y) != image.pixel(cell.left() + 4, y);
    };
    // All four first-line cells carry the separator, column 0 included; the lone cell on the
    // second line does not.
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(line_at(0, c)) << c;
    }
    EXPECT_FALSE(line_at(1, 0));
}

// While open, new content resizes the panel at once rather than through an animation, so no
// finish_animation is needed after the second set_content.
TEST(DetailPanel, AnOpenPanelFollowsNewContentAtOnce) {
    DetailPanel panel;
    panel.resize(1100, 0);
    panel.set_content(verdict_of(image_a()), detail_entries(2));
    panel.set_open(true);
    finish_animation(*panel.animation());
    const int one_line = panel.maximumHeight();
    panel.set_content(verdict_of(image_a()), detail_entries(6));
    EXPECT_GT(panel.maximumHeight(), one_line);
    EXPECT_EQ(panel.maximumHeight(), panel.heightForWidth(1100));
}

TEST(DetailPanel, NewContentDeletesTheOldCellsAndShowsLampColours) {
    DetailPanel panel;
    panel.set_content("first", detail_entries(2));
    // The QPointer reveals whether set_content deletes the old cell widgets after the event loop
    // runs their deleteLater.
    const QPointer<QWidget> old_cell = panel.grid()->itemAtPosition(0, 0)->widget();
    panel.set_content("second", detail_entries(3));
    delete_later_now();
    EXPECT_TRUE(old_cell.isNull());
    EXPECT_EQ(panel.grid()->count(), 3);

    // Entry 0 has lamp "ok": its value in OK and bold; entry 1 has none: main text, normal weight.
    const std::vector<DetailEntry> entries = detail_entries(2);
    // Expected value looks: text, lamp colour (OK) or TX, size 14, weight 600 with a lamp and 0
    // without, no tip.
    EXPECT_EQ(detail_value_look(entries[0]), (CellLook{entries[0].value, C.OK, 14, 600, {}}));
    EXPECT_EQ(detail_value_look(entries[1]), (CellLook{entries[1].value, C.TX, 14, 0, {}}));
    // Collects the texts of all labels inside the grid cell at row 0 and the given column.
    const auto shown = [&](int column) {
        QStringList texts;
        for (const QLabel* label :
             panel.grid()->itemAtPosition(0, column)->widget()->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        return texts;
    };
    EXPECT_TRUE(shown(0).contains(entries[0].value));
    EXPECT_TRUE(shown(1).contains(entries[1].value));
}

// ---------------------------------------------------------------------------------------------

/// The program's font and style sheet, as main() sets them, for the time of one screenshot.
class ProgramLook {
public:
    // The current application font is copied in the initializer before the program's font replaces
    // it, so the destructor can restore it.
    ProgramLook() : font_(QApplication::font()) {
        QApplication::setFont(app_font(13.0));
        qApp->setStyleSheet(STYLESHEET);
    }
    ~ProgramLook() {
        // Clearing the style sheet and restoring the font returns the plain look for the tests
        // that follow.
        qApp->setStyleSheet({});
        QApplication::setFont(font_);
    }
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;

private:
    QFont font_;
};

void screenshot_table(const char* language) {
    // The language scope is built first and so destroyed last, after ProgramLook has restored the
    // plain look.
    const LanguageScope scope(language);
    const ProgramLook look;
    // Without the background image the crops fall back to empty pixmaps, and the screenshot is
    // still taken.
    const std::optional<QPixmap> moon = load_background(QStringLiteral(KEENSTACK_SOURCE_DIR "/data/assets"));
    auto crop = [&](int x, int y) { return moon ? moon->copy(x, y, 120, 120) : QPixmap(); };

    // Behind the table the window's backdrop, as in the program.
    BackgroundWidget backdrop(std::nullopt);
    // The layout and table get the backdrop as parent, so they are deleted with it at the end of
    // this function.
    auto* column = new QVBoxLayout(&backdrop);
    column->setContentsMargins(0, 0, 0, 0);
    auto* table = new ResultTable;
    column->addWidget(table);
    column->addStretch();
    table->set_rows(3);
    // False selects the MTF50 heading, matching image data without relative sharpness.
    table->set_sharpness_mode(false);
    table->row(0)->set_data(image_a(), crop(300, 300), 1.0, "16 bit · " + t("table.mono"), RUN_BESTS);
    table->row(1)->set_data(image_b(), crop(420, 380), 0.8, "16 bit · " + t("table.mono"), RUN_BESTS);
    table->row(2)->set_data(image_c(), crop(200, 500), 0.5,
                            t("table.drizzle_back", {{"factor", "2"}}) + " · 8 bit · RGB", RUN_BESTS);
    // Every panel gets content so whichever one is opened has cells to show.
    for (int i = 0; i < 3; ++i) {
        table->panel(i)->set_content(verdict_of(image_a()), detail_entries(5));
    }
    table->set_selected(1);
    // The width is at least 1100 px but never below what the layout needs.
    backdrop.resize(std::max(1100, backdrop.minimumSizeHint().width()), 560);
    backdrop.show();
    // Clicking row 0 opens its panel, while row 1 stays marked as selected.
    QTest::mouseClick(table->row(0), Qt::LeftButton, {}, QPoint(600, 36));
    finish_animation(*table->panel(0)->animation());
    // After the panel has finished opening, the height grows to the size hint so the open panel
    // fits in the screenshot.
    backdrop.resize(backdrop.width(), backdrop.sizeHint().height());
    save_screenshot(backdrop, QStringLiteral("table_") + language);
}

TEST(ResultTable, ScreenshotGerman) {
    screenshot_table("de");
}

TEST(ResultTable, ScreenshotEnglish) {
    screenshot_table("en");
}

} // namespace
} // namespace keenstack::ui
