/*
 * Parses INI text held in memory, asks it for values and reported problems, changes values and
 * compares the text that results. A parsed file has two faces that the tests hold together: what
 * it answers for a section and key, and the text it would save, in which lines it could not read
 * stay where they were. Nothing here touches the disk.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brackwell {
namespace {

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
    // The sample reopens [Settings] as [SETTINGS], so both blocks answer as one section. A line
    // splits at its first =, which makes "formula=a=b" the value "a=b", and a lone opening quote
    // stays in the value.
    IniFile file = IniFile::parse(
        "; the user's settings\n"
        "[Settings]\n"
        "apppath = /srv/tollhaven data \n"
        "# another comment\n"
        "Networkable=1\n"
        "formula=a=b\n"
        "empty=\n"
        "quoted=\"  blanks kept  \"\n"
        "half=\"open\n"
        "[configure]\r\n"
        "ReportLogo=logo.bmp\r\n"
        "[SETTINGS]\n"
        "networkable=0\n");
    EXPECT_TRUE(file.problems().empty());
    EXPECT_EQ(file.value("settings", "APPPATH"), "/srv/tollhaven data");
    EXPECT_EQ(file.value("Settings", "Networkable"), "0");  // the last one counts
    EXPECT_EQ(file.value("Settings", "formula"), "a=b");
    EXPECT_EQ(file.value("Settings", "empty"), "");
    EXPECT_EQ(file.value("Settings", "quoted"), "  blanks kept  ");
    EXPECT_EQ(file.value("Settings", "half"), "\"open");
    EXPECT_EQ(file.value("Configure", "reportlogo"), "logo.bmp");
    EXPECT_FALSE(file.value("Configure", "apppath"));
    EXPECT_FALSE(file.value("Other", "apppath"));
}

// A UTF-8 byte-order mark, as some editors save one, is no part of the first line.
TEST(IniFile, AByteOrderMarkIsReadAsNone) {
    for (const std::string& text : {std::string("\xEF\xBB\xBF[Configure]\nReportLogo=logo.bmp\n"),
                                    std::string("\xEF\xBB\xBF; mine\r\n[Configure]\r\nReportLogo=logo.bmp\r\n")}) {
        IniFile file = IniFile::parse(text);
        EXPECT_TRUE(file.problems().empty());
        EXPECT_EQ(file.value("Configure", "ReportLogo"), "logo.bmp");
        file.setValue("Configure", "x", "y");
        // The mark is skipped for reading but kept in the text, so the saved file still begins
        // with the very bytes it was parsed from.
        EXPECT_TRUE(file.text().starts_with(text));
    }
}

TEST(IniFile, MalformedLinesAreReportedKeptAndNotRead) {
    struct Case {
        std::string content;
        std::size_t line;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"[Settings]\njust text\nok=1\n", 2, "key=value"},  {"[Settings]\n=value\nok=1\n", 2, "key=value"},
        {"[Settings]\n[Broken\nok=1\n", 2, "section name"}, {"[Settings]\n[]\nok=1\n", 2, "section name"},
        {"ok=1\n[Settings]\n", 1, "[section] line before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        IniFile file = IniFile::parse(c.content);
        // Stops the test on a wrong count, since the next lines index the first problem.
        ASSERT_EQ(file.problems().size(), 1u);
        EXPECT_EQ(file.problems()[0].line, c.line);
        EXPECT_NE(file.problems()[0].expected.find(c.expected), std::string::npos) << file.problems()[0].expected;
        EXPECT_EQ(file.text(), c.content);
        file.setValue("Settings", "added", "x");
        // Compares the first line alone, because the added key may land between the lines that
        // follow it.
        EXPECT_NE(file.text().find(c.content.substr(0, c.content.find('\n') + 1)), std::string::npos);
    }
}

TEST(IniFile, SettingAValueKeepsEverythingElse) {
    const std::string text = "; mine\n[Settings]\napppath=/old\nstray line\n\n[Configure]\nReportLogo=a.bmp";
    IniFile file = IniFile::parse(text);
    file.setValue("SETTINGS", "AppPath", "/new");
    file.setValue("settings", "Networkable", "1");
    file.setValue("Configure", "x", "y");
    file.setValue("Extra", "k", "v");
    // The changed key keeps its place but takes the caller's spelling. Networkable goes after the
    // section's last line and before the blank one, and the unended last line gets its line end
    // before x=y follows.
    EXPECT_EQ(file.text(),
              "; mine\n[Settings]\nAppPath=/new\nstray line\nNetworkable=1\n\n"
              "[Configure]\nReportLogo=a.bmp\nx=y\n\n[Extra]\nk=v\n");
}

TEST(IniFile, ValuesReadBackAsWritten) {
    for (std::string value :
         {"", "plain", " lead", "trail\t", "\"quoted\"", "\"", "say \"hi\"", "a=b", "; not a comment"}) {
        SCOPED_TRACE(value);
        IniFile file = IniFile::parse("");
        file.setValue("Settings", "k", value);
        // A second parse of the saved text shows that blanks and quotes at a value's ends survive
        // the file, not just the object in memory.
        IniFile reread = IniFile::parse(file.text());
        EXPECT_TRUE(reread.problems().empty());
        EXPECT_EQ(reread.value("Settings", "k"), value);
    }
}

TEST(IniFile, RefusesWhatTheFileCannotHold) {
    struct Case {
        std::string section, key, value;
    };
    const std::vector<Case> refused = {
        {"", "k", "v"},
        {" Settings", "k", "v"},
        {"Set\ntings", "k", "v"},
        {"Settings", "", "v"},
        {"Settings", "a=b", "v"},
        {"Settings", "k ", "v"},
        {"Settings", "[k", "v"},
        {"Settings", ";k", "v"},
        {"Settings", "k", "two\nlines"},
        {"Settings", "k", "cr\r"},
    };
    for (const Case& c : refused)
        EXPECT_TRUE(IniFile::unwritable(c.section, c.key, c.value)) << c.section << "/" << c.key;
    // Blanks inside a key, and = or outer blanks in a value, can be written.
    EXPECT_FALSE(IniFile::unwritable("Settings", "Database Location", " any text = fine "));
}

}  // namespace
}  // namespace brackwell
