// SPDX-License-Identifier: MIT
#include "ui/document.h"

#include "i18n/i18n.h"
#include "styled_testing.h"
#include "ui/theme.h"
#include "widget_testing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

// Test failures show texts as text.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace keenstack::ui {
namespace {

using keenstack::testing::LanguageScope;
using keenstack::testing::shoot;
using keenstack::testing::StyledApp;

// ASSERT_TRUE in a void helper returns only from this helper, so a failed open is reported but the
// calling test goes on. QIODevice::WriteOnly truncates, so a second call on the same path replaces
// the earlier bytes rather than adding to them.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Judged by the glyphs: fontconfig's monospaced fonts do not always say so.
bool monospaced(const QFont& font) {
    // A proportional font gives four narrow letters far less width than four wide ones. Only a
    // font whose glyphs all have one advance makes the two widths equal.
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance("iiii") == metrics.horizontalAdvance("WWWW");
}

// Each paragraph ends in a blank line, so Markdown makes a block of its own from it. filler(30)
// gives paragraphs numbered 0 to 29, which is enough height to push whatever follows below the
// first screen.
QString filler(int paragraphs) {
    QString text;
    for (int i = 0; i < paragraphs; ++i) {
        text +=
            QStringLiteral("Absatz %1 mit etwas Text, damit das Dokument lang genug zum Blättern wird.\n\n")
                .arg(i);
    }
    return text;
}

// Clicks the link to `href` where it stands in the view, as a user would.
void click_link(QTextBrowser& view, const QString& href) {
    // Every fragment of every block is checked in document order, and only the first fragment
    // whose anchor equals href is clicked. A table-of-contents entry therefore wins over a later
    // link with the same target.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href) {
                continue;
            }
            QTextCursor cursor(view.document());
            // The middle of the fragment keeps the cursor rectangle inside the link's own text,
            // away from the edge it shares with the next fragment.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            // Brought into view the way a user scrolls to it.
            if (!view.viewport()->rect().contains(view.cursorRect(cursor))) {
                // The new value moves the link 40 px below the viewport's top. For example, a link
                // whose cursor top is at 900 with the bar at 0 sets the bar to 860.
                QScrollBar* bar = view.verticalScrollBar();
                bar->setValue(bar->value() + view.cursorRect(cursor).top() - 40);
            }
            const QPoint point = view.cursorRect(cursor).center();
            // This fails if scrolling could not bring the point into view, for example when the
            // bar is already at its maximum.
            ASSERT_TRUE(view.viewport()->rect().contains(point)) << href.toStdString();
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
            // Returning after the first match means a repeated link is clicked only once.
            return;
        }
    }
    FAIL() << "no link to " << href.toStdString();
}

// A manual whose table of contents names the heading before the heading itself comes.
QString german_manual() {
    // The contents come first and the heading only after 30 filler paragraphs, so a jump must
    // scroll. The links cover six kinds of target: an anchor here, a written file, a written file
    // with an anchor, an unknown anchor, a file never written, and a path outside the folder. The
    // heading's "!" checks that the slug "erste-schritte" still finds it.
    return QStringLiteral("# Handbuch\n\n"
                          "- [Erste Schritte](#erste-schritte)\n"
                          "- [Lizenz](LICENSE)\n"
                          "- [English](README_EN.md#second-part)\n"
                          "- [Nirgends](#nirgends)\n"
                          "- [Notizen](notes.txt)\n"
                          "- [Oben](../README.md)\n\n") +
           filler(30) + QStringLiteral("## Erste Schritte!\n\n") + filler(80);
}

// This is the target of the German manual's link README_EN.md#second-part. Its heading also lies
// below 30 paragraphs, so opening the file at that anchor must scroll.
QString english_manual() {
    return QStringLiteral("# Manual\n\n- [Second part](#second-part)\n\n") + filler(30) +
           QStringLiteral("## Second part\n\n") + filler(80);
}

// Runs the test in a folder of its own that holds the documents the links name.
class DocumentLinks : public ::testing::Test {
protected:
    // Only README_EN.md and LICENSE are written, so notes.txt is missing on purpose. The working
    // directory is switched to the folder because the window opens linked documents from there.
    // Waiting for exposure gives the view a real geometry, which cursorRect and the mouse clicks
    // depend on.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        write_file(folder_.filePath("README_EN.md"), english_manual().toUtf8());
        write_file(folder_.filePath("LICENSE"), "MIT License\n\nCopyright (c) 2024\n");
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
        window_ = std::make_unique<DocumentWindow>("Anleitung", german_manual(), true);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    // The window goes first, and then the directory is restored. folder_ is declared first, so it
    // is destroyed last and removes the files only after both.
    void TearDown() override {
        window_.reset();
        QDir::setCurrent(previous_);
    }

    QTextBrowser& view() { return *window_->view(); }
    int scroll() { return view().verticalScrollBar()->value(); }

    void click_link(const QString& href) { ui::click_link(view(), href); }

    QTemporaryDir folder_;
    QString previous_;
    std::unique_ptr<DocumentWindow> window_;
};

// click_link meets the contents entry first, yet the cursor must end on the level-2 heading. That
// heading sits about 24 px below the viewport's top, with nothing selected. A jump within the same
// document adds nothing to the history.
TEST_F(DocumentLinks, AnchorJumpsToTheHeadingNotToItsLineInTheContents) {
    click_link("#erste-schritte");
    const QTextBlock block = view().textCursor().block();
    EXPECT_EQ(block.text(), "Erste Schritte!");
    EXPECT_EQ(block.blockFormat().headingLevel(), 2);
    EXPECT_GT(scroll(), 0);
    EXPECT_NEAR(view().cursorRect().top(), 24, 1);
    EXPECT_FALSE(view().textCursor().hasSelection());
    EXPECT_TRUE(window_->history().empty());
}

// notes.txt is never written, and ../README.md leaves the folder. In all three cases the click
// must not change the title or the scroll position, and must not add a history entry or show Back.
TEST_F(DocumentLinks, UnknownAnchorsAndOtherFilesDoNothing) {
    for (const char* href : {"#nirgends", "notes.txt", "../README.md"}) {
        click_link(href);
        EXPECT_EQ(window_->current().title, "Anleitung") << href;
        EXPECT_EQ(scroll(), 0) << href;
        EXPECT_TRUE(window_->history().empty()) << href;
        EXPECT_TRUE(window_->back_button()->isHidden()) << href;
    }
}

// Scrolling first makes the check after Back meaningful: the manual must come back at its top, 0,
// and not at the position it had before.
TEST_F(DocumentLinks, LicenceOpensAsMonospacedTextAndBackReturnsToTheManualsTop) {
    click_link("#erste-schritte");
    ASSERT_GT(scroll(), 0);
    click_link("LICENSE");
    EXPECT_EQ(window_->current().title, "LICENSE");
    EXPECT_FALSE(window_->current().markdown);
    // A non-Markdown document shows the file's bytes unchanged, so the blank line and the final
    // newline remain.
    EXPECT_EQ(view().toPlainText(), "MIT License\n\nCopyright (c) 2024\n");
    EXPECT_TRUE(window_->headings().isEmpty());
    EXPECT_TRUE(monospaced(view().document()->defaultFont()));
    // The view font and the document's default font must agree, both in the 11 pt size and in the
    // family.
    EXPECT_DOUBLE_EQ(view().font().pointSizeF(), 11.0);
    EXPECT_EQ(view().document()->defaultFont().family(), view().font().family());
    ASSERT_EQ(window_->history().size(), 1U);
    EXPECT_FALSE(window_->back_button()->isHidden());

    QTest::mouseClick(window_->back_button(), Qt::LeftButton);
    EXPECT_EQ(window_->current().title, "Anleitung");
    EXPECT_TRUE(window_->current().markdown);
    EXPECT_EQ(scroll(), 0);
    EXPECT_TRUE(window_->history().empty());
    EXPECT_TRUE(window_->back_button()->isHidden());
    EXPECT_FALSE(monospaced(view().document()->defaultFont())); // the manual in the proportional font again
    // Going back rebuilds the manual's heading map, which the licence had emptied.
    EXPECT_TRUE(window_->headings().contains("erste-schritte"));
}

// A link with both a file name and an anchor opens the file, names the window after it, and then
// jumps to the heading. This is the same 24 px placement as a jump within a document, and it costs
// one history entry.
TEST_F(DocumentLinks, LinkToTheEnglishManualWithAnchorOpensItAtTheHeading) {
    click_link("README_EN.md#second-part");
    EXPECT_EQ(window_->current().title, "README_EN.md");
    EXPECT_EQ(window_->windowTitle(), "README_EN.md");
    EXPECT_TRUE(window_->current().markdown);
    EXPECT_EQ(view().textCursor().block().text(), "Second part");
    EXPECT_NEAR(view().cursorRect().top(), 24, 1);
    EXPECT_EQ(window_->history().size(), 1U);
}

TEST_F(DocumentLinks, LinksShowInTheLightBlue) {
    int links = 0;
    // Anchors are counted per fragment. The expected 6 equals the six list entries of
    // german_manual, each one plain text in a single fragment.
    for (QTextBlock block = view().document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor()) {
                ++links;
                EXPECT_EQ(format.foreground().color().name(), C.BLUE_HI) << format.anchorHref().toStdString();
            }
        }
    }
    EXPECT_EQ(links, 6);
}

// Tracing the lines: "#Kein Titel" has no space after the hashes, "####### Sieben" has seven
// hashes, and "text # nein" does not start with a hash, so all three are skipped. "## Lizenz" and
// "### Lizenz!" share the slug "lizenz", and the later one's text stays. A tab counts as white
// space, and trailing spaces are trimmed from "Tab Titel".
TEST(DocumentWindow, HeadingMapTakesHashLinesFollowedByWhiteSpace) {
    const QString text = "# Handbuch\n#Kein Titel\n####### Sieben\n###### Sechs\n## Lizenz\ntext # nein\n"
                         "### Lizenz!\n##\tTab Titel  \n";
    const DocumentWindow window("t", text, true);
    const QHash<QString, QString> expected{
        {"handbuch", "Handbuch"}, {"sechs", "Sechs"}, {"lizenz", "Lizenz!"}, {"tab-titel", "Tab Titel"}};
    EXPECT_EQ(window.headings(), expected);
}

TEST(DocumentWindow, ParagraphsAndHeadingsKeepTheirSpacing) {
    // Qt's Markdown spaces paragraphs by the point size of the font; a pixel-sized font gives none.
    const DocumentWindow window("t", "# Titel\n\nerster Absatz\n\nzweiter Absatz\n\n### Teil\n\nText\n",
                                true);
    // Keying by block text works because every text in this document is distinct; a repeated text
    // would overwrite the earlier format.
    std::map<QString, QTextBlockFormat> formats;
    for (QTextBlock block = window.view()->document()->begin(); block.isValid(); block = block.next()) {
        formats[block.text()] = block.blockFormat();
    }
    EXPECT_GT(formats["zweiter Absatz"].topMargin(), 0.0);
    // A level-1 heading gets 18 px above it and a level-3 heading gets 12 px, both exact.
    EXPECT_EQ(formats["Titel"].topMargin(), 18.0);
    EXPECT_EQ(formats["Teil"].topMargin(), 12.0);
}

TEST(Slug, FollowsGithubsAnchorRule) {
    // Tracing "C++ & Qt 6.4": the letters are lowercased, "+", "&" and "." are dropped, and each
    // of the three spaces becomes "-", giving "c--qt-64". Underscores, hyphens and letters outside
    // ASCII stay. An emoji is dropped while both spaces beside it remain, so "Emoji 🚀 Start" has
    // two hyphens. A tab is kept as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"Erste Schritte!", "erste-schritte"},
        {"Über uns", "über-uns"},
        {"Two  spaces", "two--spaces"},
        {"  Trimmed  ", "trimmed"},
        {"C++ & Qt 6.4", "c--qt-64"},
        {"snake_case-name", "snake_case-name"},
        {"Ärger: 50 %", "ärger-50-"},
        {"Was die „Punkte“ bedeuten", "was-die-punkte-bedeuten"},
        {"Emoji 🚀 Start", "emoji--start"},
        {"日本語 𝔸", "日本語-𝔸"},
        {"Tab\there", "tab\there"},
    };
    for (const auto& [heading, expected] : cases) {
        // The literals hold UTF-8 bytes, so fromUtf8 is needed for "Über" and the CJK letters to
        // arrive as the same characters slug sees.
        EXPECT_EQ(slug(QString::fromUtf8(heading)), QString::fromUtf8(expected)) << heading;
    }
}

class ReadDocument : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(base_.isValid() && work_.isValid()); }
    // The order of this list is the search order: base_ first, then work_.
    QStringList folders() const { return {base_.path(), work_.path()}; }

    QTemporaryDir base_;
    QTemporaryDir work_;
};

// The first folder that holds the name wins, so work's README.md is never read. LICENSE exists
// only in work, and a name found in neither folder gives an empty string.
TEST_F(ReadDocument, BaseDirectoryComesBeforeTheWorkingDirectory) {
    write_file(base_.filePath("README.md"), "base");
    write_file(work_.filePath("README.md"), "work");
    write_file(work_.filePath("LICENSE"), "licence from work");
    EXPECT_EQ(read_document("README.md", folders()), "base");
    EXPECT_EQ(read_document("LICENSE", folders()), "licence from work");
    EXPECT_EQ(read_document("README_EN.md", folders()), "");
}

// A directory with the file's name does not count as a find, and the search carries on to the next
// folder.
TEST_F(ReadDocument, FolderOfTheSameNameIsSkipped) {
    ASSERT_TRUE(QDir(base_.path()).mkdir("LICENSE"));
    write_file(work_.filePath("LICENSE"), "licence");
    EXPECT_EQ(read_document("LICENSE", folders()), "licence");
}

// The leading bytes vanish from the result. Both CRLF and a lone CR become LF. Each of the two
// undecodable bytes becomes its own U+FFFD.
TEST_F(ReadDocument, DecodesBrokenUtf8WithReplacementsAndNormalisesLineEnds) {
    write_file(base_.filePath("README.md"),
               QByteArray("\xEF\xBB\xBF# Gr\xC3\xBC\xC3\x9F\r\nbad \xFF\xFE byte\rend\n"));
    EXPECT_EQ(read_document("README.md", folders()),
              QString::fromUtf8("# Grüß\nbad \uFFFD\uFFFD byte\nend\n"));
}

// An empty file still counts as found: the result is "" from base, and work's "work" is not
// reached.
TEST_F(ReadDocument, EmptyFileReadsAsEmpty) {
    write_file(base_.filePath("README.md"), "");
    write_file(work_.filePath("README.md"), "work");
    EXPECT_EQ(read_document("README.md", folders()), "");
}

// A document the window cannot sensibly show is refused with the reason, without reading it
// whole; one that is no regular file is not even opened, which could wait for ever.
TEST_F(ReadDocument, ALargeBinaryOrSpecialFileIsRefusedOrSkipped) {
    // English is set so the refusal texts can be compared with fixed English strings.
    const LanguageScope english("en");
    // mkfifo returns 0 on success. The named pipe in base stands where LICENSE would be found
    // first, so the expected result shows it is passed over for work's file.
    ASSERT_EQ(mkfifo(QFile::encodeName(base_.filePath("LICENSE")).constData(), 0600), 0);
    write_file(work_.filePath("LICENSE"), "licence");
    EXPECT_EQ(read_document("LICENSE", folders()), "licence");

    // Each case overwrites the same README.md in base. An empty refusal means the file is
    // accepted.
    const struct {
        const char* name;
        QByteArray bytes;
        QString refusal;
    } cases[] = {
        {"as large as allowed", QByteArray(DOCUMENT_MAX_BYTES, 'x'), QString()},
        {"a byte more", QByteArray(DOCUMENT_MAX_BYTES + 1, 'x'),
         "<b>README.md</b> is larger than 4 MB and is not shown."},
        {"a binary file",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\0\0\0",
                    10),
         "<b>README.md</b> is no text file and is not shown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(base_.filePath("README.md"), c.bytes);
        const DocumentRead read = read_document_checked("README.md", folders());
        EXPECT_EQ(read.refusal, c.refusal);
        // An accepted file of ASCII 'x' gives one QChar per byte, so the text's size equals the
        // byte count. A refused file yields no text at all.
        EXPECT_EQ(read.text.size(), c.refusal.isEmpty() ? c.bytes.size() : 0);
    }
}

TEST(DocumentWindow, Screenshots) {
    const StyledApp styled;
    // These are the documents shipped with the program, not test files, so the pictures show the
    // real manuals.
    const QStringList shipped{QStringLiteral(KEENSTACK_SOURCE_DIR "/data")};
    for (const auto& [code, file] : {std::pair{"de", "README.md"}, std::pair{"en", "README_EN.md"}}) {
        const LanguageScope scope(code);
        const QString text = read_document(file, shipped);
        ASSERT_FALSE(text.isEmpty()) << file;
        DocumentWindow window(t("doc.title_readme"), text, true);
        shoot(window, QStringLiteral("document_%1").arg(code));
        window.view()->verticalScrollBar()->setValue(560); // the table of target types
        shoot(window, QStringLiteral("document_table_%1").arg(code));
        // The measured MTF50 figures, the manual's last table.
        QTextDocument& document = *window.view()->document();
        const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
        ASSERT_FALSE(frames.isEmpty());
        // childFrames lists only the root's direct child frames, and tables are frames too. The
        // last one is the final table. Its bounding rectangle is in document coordinates, the same
        // ones the scroll bar's value uses.
        const QRectF figures = document.documentLayout()->frameBoundingRect(frames.last());
        // Scrolling to 200 px above the table keeps the text that leads into it in the picture.
        window.view()->verticalScrollBar()->setValue(static_cast<int>(figures.top()) - 200);
        shoot(window, QStringLiteral("document_figures_%1").arg(code));
        // The licence goes through show_document with false, as a non-Markdown text, in the same
        // window.
        window.show_document(t("doc.title_licence"), read_document("LICENSE", shipped), false);
        shoot(window, QStringLiteral("document_licence_%1").arg(code));
    }
}

// The manuals shipped in data/, rendered as the program shows them.
const QString SHIPPED = QStringLiteral(KEENSTACK_SOURCE_DIR "/data");

// A heading's level and the slug of its text, as the anchor it answers to.
struct Heading {
    int level = 0;
    QString anchor;
};

// Every block with a heading level above 0 is collected in document order. Duplicates are kept,
// unlike the window's heading map, which is keyed by slug.
std::vector<Heading> headings_of(const QTextDocument& document) {
    std::vector<Heading> headings;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (const int level = block.blockFormat().headingLevel(); level > 0) {
            headings.push_back({level, slug(block.text())});
        }
    }
    return headings;
}

// One entry per anchor fragment, in document order. A link whose text mixes formats spans several
// fragments and so appears more than once.
QStringList links_of(const QTextDocument& document) {
    QStringList links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (const QTextCharFormat format = it.fragment().charFormat(); format.isAnchor()) {
                links.append(format.anchorHref());
            }
        }
    }
    return links;
}

class ShippedManual : public ::testing::TestWithParam<const char*> {};

// Each internal link is clicked in turn. The test checks the resulting title and, for an anchor,
// the heading reached. After a link to another file, Back must return to the manual.
TEST_P(ShippedManual, EveryLinkLeadsWhereItSays) {
    const QString file = QString::fromLatin1(GetParam());
    const QString text = read_document(file, {SHIPPED});
    ASSERT_FALSE(text.isEmpty());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(SHIPPED)); // where the window finds the documents a link opens
    DocumentWindow window(file, text, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTextBrowser& view = *window.view();
    int followed = 0;
    for (const QString& href : links_of(*view.document())) {
        if (href.startsWith(QLatin1String("https://")) || href.startsWith(QLatin1String("mailto:"))) {
            continue; // leaves the program
        }
        SCOPED_TRACE(href.toStdString());
        // Each link starts from the top, so a heading an earlier link already jumped to cannot
        // make a later check pass.
        view.moveCursor(QTextCursor::Start);
        view.verticalScrollBar()->setValue(0);
        click_link(view, href);
        // "README_EN.md#x" splits into "README_EN.md" and "x". "#x" leaves an empty name, so the
        // title must remain the manual's. Without a '#', indexOf gives -1 and left(-1) returns the
        // whole string as the name.
        const qsizetype hash = href.indexOf('#');
        const QString name = href.left(hash);
        EXPECT_EQ(window.current().title, name.isEmpty() ? file : name);
        if (hash >= 0) {
            const QTextBlock block = view.textCursor().block();
            EXPECT_GT(block.blockFormat().headingLevel(), 0);
            EXPECT_EQ(slug(block.text()), href.mid(hash + 1));
        }
        if (!name.isEmpty()) {
            QTest::mouseClick(window.back_button(), Qt::LeftButton);
            EXPECT_EQ(window.current().title, file);
        }
        ++followed;
    }
    // At least one followed link is required, so a manual without internal links cannot pass.
    EXPECT_GT(followed, 0);
    QDir::setCurrent(previous);
}

TEST_P(ShippedManual, EveryPictureIsShippedAndShown) {
    // Like the test above, this runs from the shipped folder, and pictures are named relative to
    // it.
    const QString file = QString::fromLatin1(GetParam());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(SHIPPED));
    DocumentWindow window(file, read_document(file, {SHIPPED}), true);
    QStringList pictures;
    for (QTextBlock block = window.view()->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat()) {
                pictures.append(format.toImageFormat().name());
            }
        }
    }
    // At least three pictures are required, so a manual whose images were all lost cannot pass
    // with an empty list.
    EXPECT_GE(pictures.size(), 3);
    for (const QString& picture : pictures) {
        SCOPED_TRACE(picture.toStdString());
        EXPECT_TRUE(QFileInfo::exists(QDir(SHIPPED).filePath(picture)));
        // Each language shows its own screenshots.
        EXPECT_TRUE(picture.endsWith(file == "README.md" ? "_de.png" : "_en.png"));
        // The viewer hands the picture's bytes to the document, which decodes them.
        const QVariant loaded = window.view()->loadResource(QTextDocument::ImageResource, QUrl(picture));
        EXPECT_FALSE(QImage::fromData(loaded.toByteArray()).isNull());
    }
    QDir::setCurrent(previous);
}

INSTANTIATE_TEST_SUITE_P(GermanAndEnglish, ShippedManual, ::testing::Values("README.md", "README_EN.md"));

// Both manuals must match in heading levels, in order. Each '#' link must also lead to the heading
// at the same position in both. A link with no matching heading counts as -1, so the comparison
// still lines up.
TEST(ShippedManuals, BothLanguagesHaveTheSameSectionsAndContents) {
    std::vector<std::vector<int>> levels;
    std::vector<std::vector<qsizetype>> contents; // the heading each in-document link leads to, by position
    for (const char* file : {"README.md", "README_EN.md"}) {
        SCOPED_TRACE(file);
        const DocumentWindow window(file, read_document(file, {SHIPPED}), true);
        const std::vector<Heading> headings = headings_of(*window.view()->document());
        // The viewer sends a link to the last of several equal headings, so each needs its own anchor.
        EXPECT_EQ(static_cast<std::size_t>(window.headings().size()), headings.size());
        levels.emplace_back();
        for (const Heading& heading : headings) {
            levels.back().push_back(heading.level);
        }
        contents.emplace_back();
        for (const QString& href : links_of(*window.view()->document())) {
            if (href.startsWith('#')) {
                // find_if takes the first heading with the slug, which is unique once the check
                // above holds.
                const auto it = std::find_if(headings.begin(), headings.end(),
                                             [&](const Heading& h) { return h.anchor == href.mid(1); });
                contents.back().push_back(it == headings.end() ? -1 : it - headings.begin());
            }
        }
    }
    // This rules out a pass on two empty lists.
    EXPECT_FALSE(levels[0].empty());
    EXPECT_EQ(levels[0], levels[1]);
    EXPECT_EQ(contents[0], contents[1]);
}

} // namespace
} // namespace keenstack::ui
