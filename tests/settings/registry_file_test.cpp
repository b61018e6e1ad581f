/*
 * Checks the parser and writer for registry export text. Most tests parse a small text built from
 * a shared header and key, then look at the values, the listed problems and the text that comes
 * back. Data is compared as raw bytes together with its type, so a terminating zero or a short
 * number makes a difference. The writing tests demand that untouched lines stay byte for byte, and
 * that what is written reads back as the same value.
 */
#include "settings/registry_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings.h"

namespace brackwell {
namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
const std::string kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings";

RegistryFile fileWithValue(const std::string& valueLines) {
    return RegistryFile::parse(kHeader + "[" + kKey + "]\n" + valueLines + "\n");
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    // The cast lets values above 127, such as 0xff, stand for single bytes whatever the sign of
    // char.
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(RegistryFile, ReadsEveryValueForm) {
    struct Case {
        std::string line;
        std::string name;
        // Text data is held as UTF-8 and keeps its terminating zero. A quoted text gains one on
        // reading, while hex(1) data has one only if its bytes spell it out.
        RegistryValue expected;
    };
    // Numbers are stored low byte first: 80000105 becomes 05 01 00 80. Data of hex(1), hex(2) and
    // hex(7) is turned from UTF-16LE into UTF-8: fc,00 becomes C3 BC, and the pair 3d,d8,00,de
    // becomes the four bytes F0 9F 98 80. Half a pair, as in "lone", becomes the replacement
    // character EF BF BD. The literal there is split because the A would otherwise count as a
    // further hex digit of \xBD.
    const std::vector<Case> cases = {
        {R"("apppath"="C:\\Tollhaven\\Data")", "apppath", {REG_SZ, std::string("C:\\Tollhaven\\Data") + '\0'}},
        {R"("say"="a \"quoted\" word")", "say", {REG_SZ, std::string("a \"quoted\" word") + '\0'}},
        {R"("odd \"name\\"="x")", "odd \"name\\", {REG_SZ, std::string("x") + '\0'}},
        {R"("empty"="")", "empty", {REG_SZ, std::string(1, '\0')}},
        {R"(@="default")", "", {REG_SZ, std::string("default") + '\0'}},
        {R"("spaced" = "x"  )", "spaced", {REG_SZ, std::string("x") + '\0'}},
        {R"("Networkable"=dword:00000001)", "Networkable", {REG_DWORD, bytes({1, 0, 0, 0})}},
        {R"("big"=DWORD:80000105)", "big", {REG_DWORD, bytes({5, 1, 0, 0x80})}},
        {R"("bin"=hex:00,ff,7F)", "bin", {REG_BINARY, bytes({0, 0xff, 0x7f})}},
        {R"("none"=hex:)", "none", {REG_BINARY, ""}},
        {R"("sz"=hex(1):61,00,62,00)", "sz", {REG_SZ, "ab"}},
        {R"("path"=hex(2):25,00,50,00,25,00,00,00)", "path", {REG_EXPAND_SZ, std::string("%P%") + '\0'}},
        {R"("list"=hex(7):61,00,00,00,62,00,00,00,00,00)", "list", {REG_MULTI_SZ, std::string("a\0b\0\0", 5)}},
        {R"("u"=hex(1):5a,00,fc,00,3d,d8,00,de)", "u", {REG_SZ, "Z\xC3\xBC\xF0\x9F\x98\x80"}},
        {R"("lone"=hex(1):00,d8,41,00)",
         "lone",
         {REG_SZ,
          "\xEF\xBF\xBD"
          "A"}},
        {R"("q"=hex(b):01,00,00,00,00,00,00,00)", "q", {11, bytes({1, 0, 0, 0, 0, 0, 0, 0})}},
        {"\"wrapped\"=hex:01,02,\\\n  03,04,\\\n  05", "wrapped", {REG_BINARY, bytes({1, 2, 3, 4, 5})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RegistryFile file = fileWithValue(c.line);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(file.problems().empty()) << file.problems().front().expected;
        EXPECT_EQ(file.value(kKey, c.name), c.expected);
    }
}

TEST(RegistryFile, NamesCompareWithoutCaseAndTheLastValueCounts) {
    // The key is listed twice with different spellings of the value name; both count as one value
    // and the later text wins.
    RegistryFile file =
        RegistryFile::parse(kHeader + "[" + kKey + "]\n\"Key\"=\"first\"\n\n[" + kKey + "]\n\"KEY\"=\"second\"\n");
    EXPECT_EQ(file.value("hkey_local_machine\\software\\tollhaven\\settings", "key"),
              (RegistryValue{REG_SZ, std::string("second") + '\0'}));
    EXPECT_TRUE(file.hasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven"));  // a parent of a listed key
    // A parent must match whole parts of the path, not just its first letters.
    EXPECT_FALSE(file.hasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Toll"));
    EXPECT_FALSE(file.value(kKey, "missing"));
}

TEST(RegistryFile, MalformedLinesAreReportedKeptAndNotRead) {
    struct Case {
        std::string line;
        std::string expected;  // part of the problem's text
    };
    const std::vector<Case> cases = {
        {"garbage", "a [key] line"},
        {R"("v"="unclosed)", "closed by"},
        {R"("v"="bad \escape")", "closed by"},
        {R"("v"="C:\\Tollhaven\\)", "closed by"},  // cut after a backslash: no continuation
        {R"("v"="x" trailing)", "nothing after"},
        {R"("v" "x")", "= after the value name"},
        {R"(v="x")", "a [key] line"},
        {R"("v"=dword:123456789)", "8 hex digits"},
        {R"("v"=dword:xyz)", "8 hex digits"},
        {R"("v"=hex:0g)", "two hex digits"},
        {R"("v"=hex:100)", "two hex digits"},
        {R"("v"=hex(2:00)", "hex(type)"},
        {R"("v"=hex(1):61,00,62)", "even number"},
        {R"("v"=hex;00)", "hex: or hex(type):"},
        {R"("v"=-)", "deleting"},
        {R"("v"=text)", "a text in double quotes"},
        {"[" + kKey, "between [ and ]"},
        {"[-" + kKey + "]", "deleting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = kHeader + "[" + kKey + "]\n\"before\"=\"1\"\n" + c.line + "\n\"after\"=\"2\"\n";
        RegistryFile file = RegistryFile::parse(text);
        ASSERT_EQ(file.problems().size(), 1u);
        EXPECT_EQ(file.problems()[0].line, 5u);
        EXPECT_NE(file.problems()[0].expected.find(c.expected), std::string::npos) << file.problems()[0].expected;
        EXPECT_FALSE(file.value(kKey, "v"));
        // Reading goes on after the bad line and stays in the same key, even when the bad line
        // looks like the start of another key.
        EXPECT_TRUE(file.value(kKey, "after"));
        EXPECT_EQ(file.text(), text);
        file.setValue(kKey, "Test", {REG_SZ, "x"});
        // The line endings on both sides make sure that the whole line is found, not a part of a
        // longer one.
        EXPECT_NE(file.text().find("\n" + c.line + "\n"), std::string::npos);
        // Malformed lines do not stand in the way of rewriting, unlike a missing or different
        // header.
        EXPECT_TRUE(file.rewritable());
    }
}

TEST(RegistryFile, AValueBeforeAnyKeyIsMalformed) {
    RegistryFile file = RegistryFile::parse(kHeader + "\"v\"=\"x\"\n");
    ASSERT_EQ(file.problems().size(), 1u);
    EXPECT_EQ(file.problems()[0].line, 3u);
    EXPECT_NE(file.problems()[0].expected.find("before the first value"), std::string::npos);
}

TEST(RegistryFile, GivesBackEveryLineItDidNotChange) {
    // Mixes what a rewrite could easily lose: a byte order mark, CR LF endings, a comment, a
    // wrapped value and outer blanks on a line that cannot be read.
    const std::string head =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"x\"=hex:01,\\\r\n    02\r\n"
        "  garbage  \r\n"
        "[" +
        kKey +
        "]\r\n"
        "\"apppath\"=\"C:\\\\Data\"\r\n";
    // Starts with the blank line that ends the previous key, so a value added to that key has to
    // land between head and this text.
    const std::string configure =
        "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Configure]\r\n"
        "\"ReportLogo\"=\"logo.bmp\"";
    const std::string text = head + configure;  // no ending on the last line
    RegistryFile file = RegistryFile::parse(text);
    // The one problem is the garbage line; the wrapped value counts as sound.
    EXPECT_EQ(file.problems().size(), 1u);
    EXPECT_EQ(file.text(), text);

    file.setValue(kKey, "Networkable", {REG_DWORD, bytes({1, 0, 0, 0})});
    file.setValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Configure", "New", {REG_SZ, std::string("n") + '\0'});
    file.setValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Test", "Test", {REG_SZ, std::string("t") + '\0'});
    // New lines take the file's CR LF endings. Networkable goes before the blank line that closes
    // its key, the unfinished last line gets an ending before "New" follows it, and the new key
    // comes last after a blank line of its own.
    EXPECT_EQ(file.text(), head + "\"Networkable\"=dword:00000001\r\n" + configure +
                               "\r\n\"New\"=\"n\"\r\n"
                               "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Test]\r\n"
                               "\"Test\"=\"t\"\r\n");
}

TEST(RegistryFile, SettingAValueRewritesOnlyTheOneThatCounts) {
    // The second "v" counts and spans two lines. Both must go when it is replaced, while the first
    // "v", which no reader sees, stays.
    const std::string text = kHeader + "[" + kKey + "]\n\"v\"=\"old\"\n\"v\"=hex:01,\\\n  02\n\"w\"=\"keep\"\n";
    RegistryFile file = RegistryFile::parse(text);
    file.setValue(kKey, "V", {REG_SZ, std::string("new") + '\0'});
    EXPECT_EQ(file.text(), kHeader + "[" + kKey + "]\n\"v\"=\"old\"\n\"V\"=\"new\"\n\"w\"=\"keep\"\n");
}

TEST(RegistryFile, WritesEveryTypeSoThatItReadsBack) {
    const std::string longText(300, 'x');
    // Several of these do not fit the plain forms. A text without a zero would gain one if written
    // in quotes, and a REG_DWORD of two bytes would grow to four if written as 8 hex digits. The
    // zeros inside the literals need an explicit length, such as 10 for "two\0zeros\0".
    const std::vector<RegistryValue> values = {
        {REG_SZ, std::string("with zero") + '\0'},
        {REG_SZ, "without zero"},
        {REG_SZ, ""},
        {REG_SZ, std::string("two\0zeros\0", 10)},
        {REG_SZ, std::string("line\r\nbreak") + '\0'},
        {REG_SZ, std::string("C:\\\"quoted\"") + '\0'},
        {REG_SZ, "not UTF-8: \xFF\xC3"},
        {REG_SZ, longText},
        {REG_DWORD, bytes({0x05, 0x01, 0x00, 0x80})},
        {REG_DWORD, bytes({1, 2})},
        {REG_BINARY, bytes({0, 1, 0xfe, 0xff})},
        {REG_EXPAND_SZ, std::string("%TEMP%\\x") + '\0'},
        {REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
        {11, bytes({1, 2, 3, 4, 5, 6, 7, 8})},
    };
    for (const RegistryValue& value : values) {
        SCOPED_TRACE(value.data);
        RegistryFile file = RegistryFile::parse("");
        file.setValue(kKey, "v", value);
        std::string text = file.text();
        EXPECT_TRUE(text.starts_with("Windows Registry Editor Version 5.00\n"));
        RegistryFile reread = RegistryFile::parse(text);
        EXPECT_TRUE(reread.problems().empty()) << text;
        EXPECT_EQ(reread.value(kKey, "v"), value) << text;
        // The limit leaves out the line ending. The text of 300 letters, stored without a zero, is
        // what puts the wrapping to the test.
        for (const std::string& line : splitLines(text)) EXPECT_LE(lineContent(line).size(), 80u) << line;
    }
}

TEST(RegistryFile, WritesTheFormsTheExportUses) {
    struct Case {
        RegistryValue value;
        std::string line;
    };
    // The quoted form is used only for text that ends in its zero; "ab" without one falls back to
    // hex(1), two bytes to a letter. The bytes 1, 1, 0, 0 are read low byte first and give
    // 00000101.
    const std::vector<Case> cases = {
        {{REG_SZ, std::string("C:\\Data") + '\0'}, R"("v"="C:\\Data")"},
        {{REG_SZ, "ab"}, R"("v"=hex(1):61,00,62,00)"},
        {{REG_DWORD, bytes({1, 1, 0, 0})}, R"("v"=dword:00000101)"},
        {{REG_BINARY, bytes({0xab})}, R"("v"=hex:ab)"},
        {{REG_EXPAND_SZ, std::string("a") + '\0'}, R"("v"=hex(2):61,00,00,00)"},
    };
    for (const Case& c : cases) {
        RegistryFile file = RegistryFile::parse(kHeader + "[" + kKey + "]\n");
        file.setValue(kKey, "v", c.value);
        EXPECT_EQ(file.text(), kHeader + "[" + kKey + "]\n" + c.line + "\n");
    }
}

TEST(RegistryFile, FilesItCannotRewriteSafely) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The explicit length of 8 keeps the zero bytes of the UTF-16 sample, which would otherwise
    // end the text after "W".
    const std::vector<Case> cases = {
        {"no header", "[" + kKey + "]\n\"apppath\"=\"x\"\n"},
        {"other header", "REGEDIT4\n\n[" + kKey + "]\n\"apppath\"=\"x\"\n"},
        {"UTF-16", std::string("\xFF\xFEW\0i\0n\0", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryFile file = RegistryFile::parse(c.content);
        EXPECT_FALSE(file.rewritable());
        // Fatal, because the next line reads the first problem.
        ASSERT_FALSE(file.problems().empty());
        EXPECT_EQ(file.problems()[0].line, 1u);
        // A file that may not be rewritten still comes back unchanged.
        EXPECT_EQ(file.text(), c.content);
    }
    // What is sound is still read.
    EXPECT_TRUE(RegistryFile::parse(cases[0].content).value(kKey, "apppath"));
}

TEST(RegistryFile, ABlankFileIsAnEmptyStore) {
    for (std::string content : {"", "\n\n", "  \r\n"}) {
        RegistryFile file = RegistryFile::parse(content);
        EXPECT_TRUE(file.problems().empty());
        EXPECT_TRUE(file.rewritable());
        EXPECT_FALSE(file.hasKey(kKey));
        // The key has no values, yet it must be written out to be found again. The blank content
        // also lacks a header, which is supplied here.
        file.createKey(kKey);
        EXPECT_TRUE(file.text().starts_with("Windows Registry Editor Version 5.00"));
        EXPECT_TRUE(RegistryFile::parse(file.text()).hasKey(kKey));
    }
}

}  // namespace
}  // namespace brackwell
