// SPDX-License-Identifier: MIT
// The report's context and the shipped template together: what the page says, what it escapes,
// and that the template only uses names the context has.
#include "export/report.h"

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "analysis/core/filters.h"
#include "analysis/run.h"
#include "analysis/scoring.h"
#include "export/save.h"
#include "i18n/i18n.h"
#include "qstring_print.h"
#include "synthetic.h"
#include "tiff_fixture.h"

namespace keenstack {
namespace {

// ReportRuns measures three sets of synthetic TIFFs once per suite and keeps the RunViews in
// statics that every test reads: one sun image, three sun images of growing blur with optics and a
// markup warning, and three planet discs. run_of and record build RunViews by hand for tests that
// need exact values. Context tests check report_context's keys and formatted strings. WriteHtml
// tests render the shipped template with write_html into a temporary file and search the page
// text. parse_template, resolve and check_tags follow enough of mustache to list the template's
// tags as a tree and check each name against real contexts. Most tests expect German, so the
// fixture resets it before and after each test.
const QString SHIPPED_TEMPLATE_DIR = QStringLiteral(KEENSTACK_SOURCE_DIR "/src/export");
// Set by write_html when the caller has not set them.
const QStringList WRITTEN_KEYS{"created", "weight_explanation"};

QString read_file(const QString& path) {
    QFile file(path);
    // A failed open is recorded as a non-fatal failure and gives an empty string, so the calling
    // test goes on to its own checks.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The page that the shipped template makes of `context`.
QString page_of(const QVariantMap& context) {
    // The folder and the page inside it are removed when dir goes out of scope, after the page has
    // been read.
    QTemporaryDir dir;
    const QString target = dir.filePath("r.html");
    write_html(target, context, {}, SHIPPED_TEMPLATE_DIR);
    return read_file(target);
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

qsizetype paths_in(const QString& svg) {
    // Counts the opening text of SVG path elements; the three-image run expects 3.
    return svg.count(QStringLiteral("<path "));
}

QVariantMap row(const QVariantMap& context, qsizetype index) {
    // Nothing is checked beyond QList::at, so index must be below the number of rows.
    return context["metrics"].toList().at(index).toMap();
}

// ---- Real runs --------------------------------------------------------------------------------------

// A run of `records` as a finished run hands them over, without optics.
RunView run_of(std::vector<Metrics> records) {
    // Only status and metrics are set, and present gets default RunSettings, so the view has no
    // optics.
    RunOutcome outcome;
    outcome.status = RunOutcome::Status::Finished;
    outcome.result.metrics = std::move(records);
    return present(std::move(outcome), {});
}

RunView measured(const QStringList& paths, Target target) {
    RunSettings settings;
    settings.paths = paths;
    settings.target = target;
    RunOutcome outcome = run_analysis(settings);
    // A run that does not finish adds a failure with its message, but the view is still returned.
    EXPECT_EQ(outcome.status, RunOutcome::Status::Finished) << outcome.failure.toStdString();
    return present(std::move(outcome), settings);
}

// One, three and a planet's three versions, measured once for all tests.
class ReportRuns : public testing::Test {
protected:
    // The results are shared by every test in the suite; the heap objects live until
    // TearDownTestSuite. The three sun images blur one 320×320 scene by 0.8, 1.6 and 2.4, and the
    // tests expect the least blurred a.tif to win.
    static void SetUpTestSuite() {
        set_language("de");
        folder_ = new QTemporaryDir;
        const Plane scene = test::textured_scene(320, 320, 7);
        const auto write = [](const QString& name, const Plane& plane) {
            const QString path = folder_->filePath(name);
            test::write_plane_tiff(path, plane);
            return path;
        };
        const QStringList sun{write("a.tif", gaussian_filter(scene, 0.8)),
                              write("b.tif", gaussian_filter(scene, 1.6)),
                              write("c.tif", gaussian_filter(scene, 2.4))};
        single_ = new RunView(measured({sun[0]}, Target::Sun));
        three_ = new RunView(measured(sun, Target::Sun));
        // Optics and a warning containing markup are added after the run; the escaping test
        // expects the warning's markup to reach the page as is.
        three_->optics = {2.9, 2000.0, 203.2};
        three_->warnings << "<b>Achtung:</b> ein Hinweis zu x&lt;y.tif";

        const Plane disc = test::plane_from(320, 320, [&](int x, int y) {
            // Inside radius 120 around the centre the scene is raised by 0.2; outside it the value
            // is a flat 0.02, so each image shows a bright textured disc on dark ground.
            return std::hypot(x - 160.0, y - 160.0) < 120.0 ? 0.2 + static_cast<double>(scene(x, y)) : 0.02;
        });
        planet_ = new RunView(measured({write("p1.tif", gaussian_filter(disc, 0.8)),
                                        write("p2.tif", gaussian_filter(disc, 1.6)),
                                        write("p3.tif", gaussian_filter(disc, 2.4))},
                                       Target::Planet));
    }

    static void TearDownTestSuite() {
        delete single_;
        delete three_;
        delete planet_;
        delete folder_;
    }

    // Some tests switch language, so each test starts and ends in German.
    void SetUp() override { set_language("de"); }
    void TearDown() override { set_language("de"); }

    static QVariantMap context_of(const RunView& run) { return report_context(run, true); }

    // Owned by the suite: tests that change a run copy it first, as the escaping test does.
    static inline QTemporaryDir* folder_ = nullptr;
    static inline RunView* single_ = nullptr;
    static inline RunView* three_ = nullptr;
    static inline RunView* planet_ = nullptr;
};

TEST_F(ReportRuns, Context_HasEveryKeyAndEveryRowKey) {
    const QVariantMap context = context_of(*three_);
    EXPECT_EQ(
        sorted(context.keys()),
        sorted({"lang",       "label",    "chart_note",    "score_note",  "app_name",    "app_version",
                "app_author", "app_url",  "app_url_label", "donate_url",  "app_year",    "profile_label",
                "metrics",    "winner",   "winner_reason", "window_size", "window_mode", "sampling",
                "pixel_um",   "focal_mm", "aperture_mm",   "warnings",    "chart_svg"}));
    EXPECT_EQ(sorted(context["label"].toMap().keys()),
              sorted({"title",    "profile",  "images",    "window",  "sampling",   "pixel",
                      "focal",    "aperture", "winner",    "score",   "comparison", "spectrum",
                      "verdicts", "image",    "sharpness", "detail",  "snr",        "noise",
                      "contrast", "wins",     "made_with", "licence", "donate"}));
    const QStringList row_keys{"name",      "name_html",    "score_valid",        "subtitle",
                               "thumb",     "score",        "lamp_color",         "curve_color",
                               "is_winner", "mtf50",        "sharpness_db",       "detail",
                               "snr",       "noise",        "contrast",           "as3",
                               "verdict",   "verdict_long", "verdict_paragraphs", "extras"};
    for (const QVariant& item : context["metrics"].toList()) {
        // Every row has the same keys, whether or not it is the winner.
        EXPECT_EQ(sorted(item.toMap().keys()), sorted(row_keys));
        for (const QVariant& extra : item.toMap()["extras"].toList()) {
            EXPECT_EQ(sorted(extra.toMap().keys()), QStringList({"title", "value"}));
        }
    }
}

TEST_F(ReportRuns, Context_ThreeImagesNameTheWinnerAndCarryThumbsAndChart) {
    const QVariantMap context = context_of(*three_);
    const QVariantList rows = context["metrics"].toList();
    ASSERT_EQ(rows.size(), 3);
    const QVariantMap winner = context["winner"].toMap();
    EXPECT_EQ(winner["name"], "a.tif");
    // The winner entry equals the first row, so it carries the same keys as any row.
    EXPECT_EQ(winner, rows[0].toMap());
    EXPECT_EQ(winner["score"], "100");
    EXPECT_EQ(winner["curve_color"], "#4ec38a");
    EXPECT_EQ(rows[1].toMap()["curve_color"], "#4f8de0");
    EXPECT_EQ(rows[2].toMap()["curve_color"], "#a8b0bd");
    // German formatting uses a decimal comma.
    EXPECT_EQ(winner["detail"], "1,00");
    EXPECT_EQ(context["label"].toMap()["wins"], "Gewinnt durch " + three_->winner_reason + ".");
    // The winner sentence must not be built on an empty reason.
    EXPECT_FALSE(three_->winner_reason.isEmpty());
    EXPECT_EQ(context["label"].toMap()["sharpness"], "Schärfe");
    EXPECT_EQ(context["profile_label"], "Sonne");
    EXPECT_EQ(context["window_mode"], "automatisch");
    EXPECT_EQ(context["window_size"], three_->shared_rect.size);
    for (const QVariant& item : rows) {
        EXPECT_TRUE(item.toMap()["thumb"].toString().startsWith("data:image/png;base64,"));
    }
    EXPECT_EQ(paths_in(context["chart_svg"].toString()), 3);
    // The score note embeds the weights sentence through t's placeholder; the negative weight is
    // written with a typographic minus.
    EXPECT_EQ(
        context["score_note"],
        t("report.score_note", {{"weights", "Detailschärfe 40 %, Detailenergie 25 %, SNR 20 %, Kontrast "
                                            "10 %, Rauschgrund −15 %. Normiert auf das beste Bild dieses "
                                            "Laufs."}}));
}

TEST_F(ReportRuns, Context_SingleImageHasNoWinnerAndAGreyScoreLamp) {
    const QVariantMap context = context_of(*single_);
    // With a single image the winner key is left out rather than set empty, while winner_reason
    // stays as an empty string.
    EXPECT_FALSE(context.contains("winner"));
    EXPECT_EQ(context["winner_reason"], "");
    const QVariantMap only = row(context, 0);
    EXPECT_EQ(only["score"], "0");
    EXPECT_EQ(only["lamp_color"], "#6b7583");
    EXPECT_EQ(only["verdict"], "Einzelne Aufnahme — es gibt nichts zu vergleichen.");
    // verdict_paragraphs holds the long verdict split into paragraphs; the single-image text has
    // two.
    const QStringList paragraphs = only["verdict_paragraphs"].toStringList();
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_TRUE(paragraphs[0].endsWith("deshalb steht hier kein Wert."));
    EXPECT_TRUE(paragraphs[1].startsWith("Die Messwerte selbst gelten trotzdem."));
}

TEST_F(ReportRuns, Context_PlanetRunShowsDecibelsInsteadOfMtf50) {
    const QVariantMap context = context_of(*planet_);
    EXPECT_EQ(context["label"].toMap()["sharpness"], "Schärfe (dB)");
    EXPECT_EQ(context["profile_label"], "Planet");
    // A sign, digits, a decimal comma, two decimals and " dB", where the minus is U+2212 and not
    // an ASCII hyphen.
    const QRegularExpression decibels(QStringLiteral("^[+−]\\d+,\\d\\d dB$"));
    for (const QVariant& item : context["metrics"].toList()) {
        // Planet rows leave mtf50 empty and show their sharpness in decibels.
        EXPECT_EQ(item.toMap()["mtf50"], "");
        EXPECT_TRUE(decibels.match(item.toMap()["sharpness_db"].toString()).hasMatch())
            << item.toMap()["sharpness_db"].toString().toStdString();
    }
}

// ---- Hand-made records --------------------------------------------------------------------------

Metrics record(const QString& name) {
    // Only the name and the verdict texts are set; every other field keeps Metrics' default.
    Metrics m;
    m.name = name;
    m.verdict = "kurz";
    m.verdict_long = "lang";
    return m;
}

TEST(ReportContext, SignedDecibelsUseTheTypographicMinus) {
    set_language("de");
    std::vector<Metrics> run{record("a"), record("b"), record("c")};
    run[0].sharpness_db = 0.8;
    run[1].sharpness_db = -1.1;
    run[2].sharpness_db = 0.0;
    for (Metrics& m : run) {
        // With relative sharpness every value is signed: zero shows as "+0,00 dB" and negative
        // values use U+2212.
        m.sharpness_is_relative = true;
    }
    const QVariantMap context = report_context(run_of(run), true);
    EXPECT_EQ(row(context, 0)["sharpness_db"], "+0,80 dB");
    EXPECT_EQ(row(context, 1)["sharpness_db"], "−1,10 dB");
    EXPECT_EQ(row(context, 2)["sharpness_db"], "+0,00 dB");
}

TEST(ReportContext, OpticsAreShownAsTypedAndSamplingIsJudged) {
    struct Case {
        const char* language;
        std::optional<double> pixel, focal, aperture;
        const char* pixel_um;
        const char* focal_mm;
        const char* aperture_mm;
        const char* sampling;
    };
    // Each row gives the language, the three optics values and the expected strings. A missing
    // value shows as an empty string, and numbers appear as typed, so 3.0 becomes "3". Sampling
    // needs both pixel and focal: 2.9 µm at 2000 mm gives "0,30″/px · gut", and without focal it
    // stays empty.
    const Case cases[] = {
        {"de", std::nullopt, std::nullopt, std::nullopt, "", "", "", ""},
        {"de", 2.9, std::nullopt, 203.2, "2,9", "", "203,2", ""},
        {"de", 2.9, 2000.0, std::nullopt, "2,9", "2000", "", "0,30″/px · gut"},
        {"en", 2.9, 2000.0, std::nullopt, "2.9", "2000", "", "0.30″/px · good"},
        {"de", 3.0, 1234.5, 203.2, "3", "1234,5", "203,2", "0,50″/px · zu grob"},
        {"de", 2.45, 2000.0, 50.0, "2,45", "2000", "50", "0,25″/px · zu fein"},
        {"en", 5.0, 500.0, std::nullopt, "5", "500", "", "2.06″/px · rather coarse"},
    };
    for (const Case& c : cases) {
        set_language(c.language);
        RunView run = run_of({record("a")});
        run.optics = {c.pixel, c.focal, c.aperture};
        const QVariantMap context = report_context(run, true);
        // The expected sampling text is what names the failing row.
        SCOPED_TRACE(c.sampling);
        EXPECT_EQ(context["pixel_um"].toString(), QString::fromUtf8(c.pixel_um));
        EXPECT_EQ(context["focal_mm"].toString(), QString::fromUtf8(c.focal_mm));
        EXPECT_EQ(context["aperture_mm"].toString(), QString::fromUtf8(c.aperture_mm));
        EXPECT_EQ(context["sampling"].toString(), QString::fromUtf8(c.sampling));
    }
    set_language("de");
}

TEST(ReportContext, SeventhImageReusesTheFirstCurveColourAndManualWindowIsNamed) {
    set_language("en");
    // Eight equal records with the fourth marked as winner. Other rows take colours by position,
    // repeating after six, so rows 6 and 7 repeat rows 0 and 1. The winner gets the colour the
    // three-image run's winner has.
    std::vector<Metrics> run(8, record("x"));
    run[3].is_winner = true;
    const QVariantMap context = report_context(run_of(run), false);
    const QStringList expected{"#8fc0ff", "#4f8de0", "#a8b0bd", "#4ec38a",
                               "#c9d3e0", "#3f6ea8", "#8fc0ff", "#4f8de0"};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(row(context, i)["curve_color"], expected[i]) << i;
    }
    // With false as report_context's second argument, the window mode reads "set manually"; a
    // hand-made run has window size 0.
    EXPECT_EQ(context["window_mode"], "set manually");
    EXPECT_EQ(context["window_size"], 0);
    // Without spectra there is no chart.
    EXPECT_EQ(context["chart_svg"], "");
    set_language("de");
}

// ---- Writing the page ---------------------------------------------------------------------------

TEST_F(ReportRuns, WriteHtml_MissingTemplateNamesItAndWritesNothing) {
    QTemporaryDir dir;
    const QString target = dir.filePath("Keenstack_Report.html");
    try {
        // The template folder does not exist. The error names the full template path, and the
        // target is never created.
        write_html(target, context_of(*three_), {}, dir.filePath("no-templates-here"));
        FAIL() << "no error";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.message(),
                  t("dialog.template_missing", {{"path", dir.filePath("no-templates-here/report.html.j2")}}));
        EXPECT_TRUE(error.message().endsWith("/report.html.j2"));
    }
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ReportRuns, WriteHtml_AnUnwritableTargetIsAFileSystemError) {
    QTemporaryDir dir;
    try {
        write_html(dir.filePath("missing/folder/r.html"), context_of(*three_), {}, SHIPPED_TEMPLATE_DIR);
        FAIL() << "no error";
    } catch (const ExportError& error) {
        // The error must be a real message, not merely the template's file name.
        EXPECT_NE(error.message(), "report.html.j2");
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST_F(ReportRuns, WriteHtml_EscapesNamesButRendersMarkupValues) {
    // A copy, so that renaming images leaves the shared run unchanged for the other tests.
    RunView run = *three_;
    run.metrics[1].name = "b<i>&'x\".tif";
    run.metrics[2].name = "2024-06-12_c<3>.tif";
    QTemporaryDir dir;
    const QString target = dir.filePath("r.html");
    write_html(target, context_of(run), {}, SHIPPED_TEMPLATE_DIR);
    const QString page = read_file(target);

    // Names are HTML-escaped, including the apostrophe as &#39; and the double quote as &quot;.
    EXPECT_TRUE(page.contains("<h3>b&lt;i&gt;&amp;&#39;x&quot;.tif</h3>"));
    EXPECT_FALSE(page.contains("b<i>"));
    // A long name may wrap after its separators, and only there.
    EXPECT_TRUE(page.contains("<h3>2024-<wbr>06-<wbr>12_<wbr>c&lt;3&gt;.tif</h3>"));
    EXPECT_EQ(page.count("2024-<wbr>06-<wbr>12_<wbr>c&lt;3&gt;.tif"), 4); // facts, table, legend, verdict
    EXPECT_TRUE(page.contains("<p class=\"warning\"><b>Achtung:</b> ein Hinweis zu x&lt;y.tif</p>"));
    EXPECT_TRUE(page.contains(context_of(run)["chart_svg"].toString()));
    EXPECT_TRUE(page.contains("<b>So liest du die Kurven:</b>"));
    EXPECT_TRUE(page.contains("<b>Zur Einordnung der Punktzahl:</b>"));
    // Attribute values are entity-decoded by the browser, so the escaped slashes still form the URI.
    EXPECT_TRUE(page.contains("src=\"data:image&#x2F;png;base64,"));
    EXPECT_TRUE(page.contains("<html lang=\"de\">"));
    // No mustache tag is left unrendered.
    EXPECT_FALSE(page.contains("{{"));
    EXPECT_FALSE(page.contains("}}"));
}

TEST_F(ReportRuns, WriteHtml_LongVerdictBreaksBecomeParagraphs) {
    // The single image's long verdict has a break that must become a paragraph boundary, not
    // escaped text.
    const QString page = page_of(context_of(*single_));
    EXPECT_FALSE(page.contains("&lt;br&gt;"));
    EXPECT_TRUE(page.contains("<p>Ein Punktescore entsteht nur im Vergleich"));
    EXPECT_TRUE(page.contains("deshalb steht hier kein Wert.</p><p>Die Messwerte selbst gelten trotzdem."));
    // No winner box, but the single image's own.
    EXPECT_FALSE(page.contains("GESAMTSIEGER"));
    EXPECT_TRUE(page.contains("class=\"panel winner single\""));
}

// With one image there is no score: the table says so with a dash, not with a bold 0.
TEST_F(ReportRuns, WriteHtml_SingleImageShowsADashWhereTheScoreWouldBe) {
    const QString single = page_of(context_of(*single_));
    // A single image's score cell holds a dash and has no lamp.
    EXPECT_TRUE(single.contains("<td class=\"num score-cell\"><span class=\"none\">—</span></td>"));
    EXPECT_FALSE(single.contains("class=\"lamp\""));

    const QString three = page_of(context_of(*three_));
    // With three images, the winner's cell has a lamp in its curve colour before the score.
    EXPECT_TRUE(three.contains("<td class=\"num score-cell\"><span class=\"lamp\" style=\"background: "
                               "#4ec38a\"></span>100</td>"));
    EXPECT_FALSE(three.contains("class=\"none\""));
}

TEST_F(ReportRuns, WriteHtml_AddsCreatedAndWeightsOnlyWhenTheCallerHasNot) {
    QTemporaryDir dir;
    const QString target = dir.filePath("r.html");
    for (const char* language : {"de", "en"}) {
        set_language(language);
        write_html(target, context_of(*three_), {}, SHIPPED_TEMPLATE_DIR);
        const QString page = read_file(target);
        // German shows day.month.year; English shows day, a three-letter month and year; both add
        // hours and minutes.
        const QRegularExpression created(
            language == QLatin1String("de")
                ? "<div class=\"created\">\\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d</div>"
                : "<div class=\"created\">\\d\\d [A-Z][a-z]{2} \\d{4}, \\d\\d:\\d\\d</div>");
        EXPECT_TRUE(created.match(page).hasMatch()) << language;
        // The weight explanation is escaped before it is searched for, as it appears inside an
        // attribute.
        EXPECT_TRUE(page.contains("title=\"" + weight_explanation().toHtmlEscaped() + "\"")) << language;
    }
    QVariantMap context = context_of(*three_);
    // Values the caller has set are used unchanged.
    context["created"] = "gestern";
    context["weight_explanation"] = "eigene Gewichte";
    write_html(target, context, {}, SHIPPED_TEMPLATE_DIR);
    const QString page = read_file(target);
    EXPECT_TRUE(page.contains("<div class=\"created\">gestern</div>"));
    EXPECT_TRUE(page.contains("title=\"eigene Gewichte\""));
}

// ---- The template against its contexts ----------------------------------------------------------

struct Tag {
    QChar kind; ///< '#', '^', '/', '{' (triple), '&', '!' or ' ' for a plain variable
    QString name;
    // Offset of the tag's opening braces in the template text; check_tags uses it as the tag's
    // identity.
    qsizetype position;
    std::vector<Tag> children; ///< the body of a section
};

// The template's tags as a tree of sections; a section that closes with another name or not at all
// fails the test.
std::vector<Tag> parse_template(const QString& text) {
    // open holds the top level at index 0 and one list of collected tags for each open section;
    // sections holds the matching section tags in the same order.
    std::vector<std::vector<Tag>> open(1);
    std::vector<Tag> sections;
    qsizetype at = 0;
    while ((at = text.indexOf("{{", at)) >= 0) {
        // A triple mustache must end with three braces and a plain tag with two.
        const bool triple = text.mid(at, 3) == "{{{";
        const qsizetype end = text.indexOf(triple ? "}}}" : "}}", at);
        if (end < 0) {
            ADD_FAILURE() << "unclosed tag at " << at;
            break;
        }
        // The tag's text without braces and outer spaces: "{{# rows }}" gives "# rows", then below
        // kind '#' and name "rows".
        QString inner = text.mid(at + (triple ? 3 : 2), end - at - (triple ? 3 : 2)).trimmed();
        Tag tag{triple ? QChar('{') : QChar(' '), inner, at, {}};
        // Only plain tags take a kind from their first character; a triple keeps kind '{'.
        if (!triple && !inner.isEmpty() && QStringLiteral("#^/&!").contains(inner[0])) {
            tag.kind = inner[0];
            tag.name = inner.mid(1).trimmed();
        }
        // Scanning resumes after the closing braces, so braces inside a tag are not taken as a new
        // tag.
        at = end + (triple ? 3 : 2);
        if (tag.kind == '#' || tag.kind == '^') {
            sections.push_back(tag);
            open.emplace_back();
        } else if (tag.kind == '/') {
            if (sections.empty() || sections.back().name != tag.name) {
                ADD_FAILURE() << "{{/" << tag.name.toStdString() << "}} at " << at << " closes "
                              << (sections.empty() ? "nothing" : sections.back().name.toStdString());
                // A mismatched closing is reported and skipped; the section stays open and is
                // reported again at the end.
                continue;
            }
            // The closed section takes the collected body as its children and joins the body of
            // the section around it.
            Tag section = sections.back();
            section.children = open.back();
            sections.pop_back();
            open.pop_back();
            open.back().push_back(section);
        } else if (tag.kind != '!') {
            open.back().push_back(tag);
        }
    }
    for (const Tag& section : sections) {
        ADD_FAILURE() << "{{#" << section.name.toStdString() << "}} at " << section.position
                      << " never closes";
    }
    // A section that never closed loses its body; only the top level is returned.
    return open.front();
}

// Mustache's lookup: the first part of a dotted name up the stack of contexts, the rest inside it.
std::optional<QVariant> resolve(const QString& name, const std::vector<QVariant>& stack) {
    if (name == ".") {
        // "." resolves only when the current item is a string, such as an entry of the warnings
        // list.
        return stack.back().typeId() == QMetaType::QString ? std::optional(stack.back()) : std::nullopt;
    }
    const QStringList parts = name.split('.');
    // Frames are searched from the innermost. The first frame holding the first part decides, even
    // if a later part is then missing.
    for (auto frame = stack.rbegin(); frame != stack.rend(); ++frame) {
        if (frame->typeId() != QMetaType::QVariantMap || !frame->toMap().contains(parts[0])) {
            continue;
        }
        QVariant value = frame->toMap()[parts[0]];
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (value.typeId() != QMetaType::QVariantMap || !value.toMap().contains(parts[i])) {
                return std::nullopt;
            }
            value = value.toMap()[parts[i]];
        }
        return value;
    }
    return std::nullopt;
}

// Adds the position of every tag that the context does not resolve to `unresolved`, and of every
// tag that it does to `resolved`.
void check_tags(const std::vector<Tag>& tags, std::vector<QVariant>& stack, std::set<qsizetype>& resolved,
                std::set<qsizetype>& unresolved) {
    for (const Tag& tag : tags) {
        const std::optional<QVariant> value = resolve(tag.name, stack);
        (value ? resolved : unresolved).insert(tag.position);
        // A missing value stops here, and so does a tag without children, so the body of an
        // unresolved section is never checked.
        if (!value || tag.children.empty()) {
            continue;
        }
        // A list section checks its body once for each item, with the item pushed onto the stack;
        // an empty list leaves its body unchecked.
        if (tag.kind == '#' &&
            (value->typeId() == QMetaType::QVariantList || value->typeId() == QMetaType::QStringList)) {
            for (const QVariant& item : value->toList()) {
                stack.push_back(item);
                check_tags(tag.children, stack, resolved, unresolved);
                stack.pop_back();
            }
        } else if (tag.kind == '#' && value->typeId() == QMetaType::QVariantMap) {
            stack.push_back(*value);
            check_tags(tag.children, stack, resolved, unresolved);
            stack.pop_back();
        } else {
            check_tags(tag.children, stack, resolved, unresolved);
        }
    }
}

TEST_F(ReportRuns, Template_EveryTagNamesAKeyOfTheContextAndEverySectionCloses) {
    const QString text = read_file(SHIPPED_TEMPLATE_DIR + "/report.html.j2");
    ASSERT_FALSE(text.isEmpty());
    // Jinja syntax would be copied through as text.
    EXPECT_FALSE(text.contains(QRegularExpression("(^|[^{])\\{[%#]"))) << "Jinja syntax";
    const std::vector<Tag> tags = parse_template(text);

    std::set<qsizetype> resolved;
    std::set<qsizetype> unresolved;
    QTemporaryDir dir;
    for (const RunView* run : {single_, three_, planet_}) {
        QVariantMap context = context_of(*run);
        // The page itself: every image named, nothing of the template's syntax left over.
        const QString target = dir.filePath("r.html");
        write_html(target, context, {}, SHIPPED_TEMPLATE_DIR);
        const QString page = read_file(target);
        for (const Metrics& m : run->metrics) {
            // The shipped runs' names need no escaping or breaks, so each appears unchanged in an
            // h3.
            EXPECT_TRUE(page.contains("<h3>" + m.name + "</h3>")) << m.name.toStdString();
        }
        EXPECT_FALSE(page.contains("{{") || page.contains("}}"));
        EXPECT_TRUE(page.trimmed().endsWith("</html>"));

        // write_html fills these keys itself, so they get a value here to let their tags count as
        // resolved.
        for (const QString& key : WRITTEN_KEYS) {
            context[key] = "x";
        }
        std::vector<QVariant> stack{context};
        check_tags(tags, stack, resolved, unresolved);
    }
    // A name may be missing from one run (the winner of a single image) but not from all of them.
    for (qsizetype position : unresolved) {
        EXPECT_TRUE(resolved.contains(position))
            << "unknown name at " << position << ": " << text.mid(position, 40).toStdString();
    }
    // The lower bound catches a parse that finds few tags and so would pass without checking much.
    EXPECT_GT(resolved.size(), 60u);
}

// Every triple or & tag must be one of the names whose values carry markup. section is the
// innermost enclosing # section, so "." is allowed only in warnings, and name_html only in metrics
// or winner.
TEST(ReportTemplate, OnlyTheMarkupValuesAreInsertedUnescaped) {
    const QString text = read_file(SHIPPED_TEMPLATE_DIR + "/report.html.j2");
    std::vector<QString> unescaped;
    std::function<void(const std::vector<Tag>&, const QString&)> scan = [&](const std::vector<Tag>& tags,
                                                                            const QString& section) {
        for (const Tag& tag : tags) {
            if (tag.kind == '{' || tag.kind == '&') {
                const bool markup =
                    tag.name == "chart_svg" || tag.name == "chart_note" || tag.name == "score_note" ||
                    (tag.name == "." && section == "warnings") ||
                    (tag.name == "name_html" && (section == "metrics" || section == "winner"));
                EXPECT_TRUE(markup) << "unescaped " << tag.name.toStdString() << " at " << tag.position
                                    << " in section '" << section.toStdString() << "'";
                unescaped.push_back(tag.name);
            }
            // Inverted sections keep the enclosing section's name, since only # sections change
            // the context.
            scan(tag.children, tag.kind == '#' ? tag.name : section);
        }
    };
    scan(parse_template(text), QString());
    // Comparing sets also requires every allowed markup name to be used at least once.
    EXPECT_EQ(std::set<QString>(unescaped.begin(), unescaped.end()),
              (std::set<QString>{"chart_svg", "chart_note", "score_note", ".", "name_html"}));
}

} // namespace
} // namespace keenstack
