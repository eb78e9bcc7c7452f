// SPDX-License-Identifier: MIT
#include "export/page_template.h"

#include <optional>
#include <string>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "export/report.h"
#include "export/save.h"
#include "i18n/i18n.h"
#include "qstring_print.h"

namespace keenstack {
namespace {

// Tests template_problem, which checks a template's mustache syntax and returns a message naming
// what keeps it from rendering a page, or nullopt. It also tests read_template, which loads a
// template file and throws ExportError for a missing, oversized or special file. nested builds
// depth opening s sections followed by as many closings: depth 2 gives
// <p>{{#s}}{{#s}}{{/s}}{{/s}}. The depth limit can therefore be tried exactly at
// TEMPLATE_MAX_DEPTH and one past it. Messages depend on the language, so each test sets it first.
// The last test shows that write_html refuses a template that renders only white space and leaves
// the earlier file untouched.
std::string nested(int depth) {
    std::string text = "<p>";
    for (int i = 0; i < depth; ++i) {
        text += "{{#s}}";
    }
    for (int i = 0; i < depth; ++i) {
        text += "{{/s}}";
    }
    return text;
}

TEST(TemplateProblem, NamesWhatKeepsATemplateFromRenderingAPage) {
    set_language("en");
    const struct {
        const char* name;
        std::string text;
        std::optional<QString> problem;
    } cases[] = {
        {"sections, a comment and a triple mustache",
         "<p>{{#rows}}{{name}}{{/rows}}{{^rows}}none{{/rows}}"
         "{{! note }}{{{svg}}}</p>",
         std::nullopt},
        {"other delimiters", "{{=<% %>=}}<p><%#rows%><%name%><%/rows%> {{not a tag</p>", std::nullopt},
        {"sections as deep as allowed", nested(TEMPLATE_MAX_DEPTH), std::nullopt},
        {"empty", "", "Report template broken: gives no page"},
        {"white space and a comment", "  \n{{! nothing }}\n", "Report template broken: gives no page"},
        {"a section never closed", "<p>\n{{#metrics}}{{name}}\n</p>",
         "Report template broken: section “metrics” from line 2 is never closed"},
        {"closed by another name", "<p>\n{{#a}}\n{{#b}}x{{/a}}",
         "Report template broken: “a” in line 3 does not close the open section “b”"},
        {"closing none", "<p>{{/a}}</p>", "Report template broken: “a” in line 1 closes no open section"},
        {"a tag never closed", "<p>\n\n{{name</p>", "Report template broken: tag in line 3 is never closed"},
        {"a section never closed after other delimiters", "{{=<% %>=}}<p><%#a%>x</p>",
         "Report template broken: section “a” from line 1 is never closed"},
        {"one level too deep", nested(TEMPLATE_MAX_DEPTH + 1),
         "Report template broken: sections nested deeper than 16 levels (line 1)"},
        {"a thousand levels", nested(1000),
         "Report template broken: sections nested deeper than 16 levels (line 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(template_problem(c.text), c.problem);
    }
    // German quotes and word order differ from English, so one case also checks the message in
    // German.
    set_language("de");
    EXPECT_EQ(template_problem("<p>{{#a}}"),
              "Report-Vorlage defekt: Abschnitt „a“ aus Zeile 1 wird nicht geschlossen");
}

TEST(TemplateProblem, TheShippedTemplateParses) {
    // The macro joins the string literal at compile time, so this parses the template file in the
    // source tree.
    EXPECT_EQ(template_problem(read_template(KEENSTACK_SOURCE_DIR "/src/export/report.html.j2")),
              std::nullopt);
}

class ReadTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        set_language("en");
    }

    // Returns the ExportError message, or "(read)" when read_template returns normally; other
    // exceptions pass through and fail the test.
    QString failure(const QString& path) {
        try {
            read_template(path);
        } catch (const ExportError& error) {
            return error.message();
        }
        return "(read)";
    }

    QTemporaryDir dir_;
};

TEST_F(ReadTemplate, AMissingLargeOrSpecialFileIsRefusedByName) {
    const QString large = dir_.filePath("large.j2");
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(TEMPLATE_MAX_BYTES, 'x'));
    file.close();
    const QString fifo = dir_.filePath("fifo.j2");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // A file of exactly TEMPLATE_MAX_BYTES is still accepted; the single byte appended next makes
    // it too large.
    EXPECT_EQ(failure(large), "(read)");
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("y");
    file.close();
    EXPECT_EQ(failure(large), "Report template broken: larger than 1 MB");
    EXPECT_EQ(failure(dir_.filePath("none.j2")), "Report template missing: " + dir_.filePath("none.j2"));
    // A folder and a FIFO get the same "missing" message as a name with nothing behind it.
    EXPECT_EQ(failure(dir_.path()), "Report template missing: " + dir_.path());
    EXPECT_EQ(failure(fifo), "Report template missing: " + fifo); // without waiting for a writer
}

// A template that renders white space only writes nothing, and keeps the report written before.
TEST_F(ReadTemplate, WriteHtml_APageOfWhiteSpaceIsNoReport) {
    QFile file(dir_.filePath("report.html.j2"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The section names a key the empty context lacks, so rendering gives only the trailing
    // newline.
    file.write("{{#missing}}<html>{{/missing}}\n");
    file.close();
    const QString target = dir_.filePath("r.html");
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    try {
        // The fourth argument is the template folder, so write_html reads the report.html.j2
        // written above into dir_.
        write_html(target, {}, {}, dir_.path());
        FAIL() << "written";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.message(), "Report template broken: gives no page");
    }
    // The same QFile is opened again to show that the earlier contents are unchanged.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
}

} // namespace
} // namespace keenstack
