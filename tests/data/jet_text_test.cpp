/*
 * Checks the conversion of raw Jet text bytes to UTF-8. JetText::unicode makes the converter for
 * Jet 4 text and JetText::codePage the one for Jet 3; both are then called with bytes and a
 * length. Malformed text yields the replacement character U+FFFD instead of an error, while an
 * unsupported code page fails as soon as its converter is requested.
 */
#include "data/jet_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace brackwell::dao {
namespace {

// The length travels with the pointer because the bytes may hold zeros, which would end a C string
// early.
std::string decode(const JetText& text, const std::string& bytes) {
    return text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
};

TEST(JetText, Jet4TextIsUtf16OrItsCompressedForm) {
    using namespace std::string_literals;
    // UTF-16 units come low byte first: 34 D8 1E DD is the pair D834 DD1E, which is U+1D11E. After
    // the marker FF FE each byte is one character until a zero byte, which switches to two-byte
    // units; the next zero switches back.
    const Case cases[] = {
        {"empty", "", ""},
        {"UTF-16", "M\0a\0r\0y\0"s, "Mary"},
        {"accents and the euro", "R\0e\0n\0\xE9\0e\0 \0\xAC\x20"s, "Renée €"},
        {"a surrogate pair", "a\0\x34\xD8\x1E\xDD"s, "a\U0001D11E"},
        {"a character whose low byte is zero", "\x00\x01"s, "\u0100"},
        {"a zero character", "a\0\0\0b\0"s, "a\0b"s},
        {"a lone high surrogate", "\x34\xD8"s "a\0"s, "\uFFFDa"},
        {"a lone high surrogate at the end", "a\0\x34\xD8"s, "a\uFFFD"},
        {"a lone low surrogate", "\x1E\xDD"s "a\0"s, "\uFFFDa"},
        {"an odd last byte", "a\0b"s, "a\uFFFD"},
        {"compressed", "\xFF\xFE" "Mary O'Brien"s, "Mary O'Brien"},
        {"compressed, one byte a character up to U+00FF", "\xFF\xFE" "Ren\xE9" "e"s, "Renée"},
        {"compressed with a two-byte stretch", "\xFF\xFE" "Mary \0\x34\xD8\x1E\xDD\0 O'Brien"s,
         "Mary \U0001D11E O'Brien"},
        {"compressed, ending in the two-byte form", "\xFF\xFE" "a\0\xAC\x20"s, "a€"},
        {"compressed, an odd byte in the two-byte form", "\xFF\xFE" "a\0\xAC"s, "a\uFFFD"},
        {"the marker alone", "\xFF\xFE"s, ""},
    };
    // One converter serves all the cases, so a case that ends halfway through a character or in
    // two-byte form must not affect the next.
    const JetText text = JetText::unicode();
    for (const Case& c : cases) EXPECT_EQ(decode(text, c.bytes), c.expected) << c.name;
}

// Code page 1252 leaves five bytes undefined; Windows' own table maps them to the C1 control
// characters of the same number.
#ifdef _WIN32
constexpr const char* kUndefinedIn1252 = "a\u0081b";
#else
constexpr const char* kUndefinedIn1252 = "a\uFFFDb";
#endif

TEST(JetText, Jet3TextIsInItsCodePage) {
    struct CodePageCase {
        int codePage;
        Case c;
    };
    // Code page 0 must give the same text as 1252. In 932 a lead byte with nothing after it
    // becomes a single U+FFFD.
    const CodePageCase cases[] = {
        {1252, {"Western", "Ren\xE9" "e \x80", "Renée €"}},
        {0, {"not given: Western", "Ren\xE9" "e \x80", "Renée €"}},
        {1252, {"a byte the code page leaves undefined", "a\x81" "b", kUndefinedIn1252}},
        {1251, {"Cyrillic", "\xCC\xE8\xF0", "Мир"}},
        {932, {"Japanese, two bytes a character", "\x93\xFA\x96\x7B", "日本"}},
        {932, {"Japanese, cut short", "\x93\xFA\x96", "日\uFFFD"}},
        {1252, {"empty", "", ""}},
    };
    for (const CodePageCase& c : cases)
        EXPECT_EQ(decode(JetText::codePage(c.codePage), c.c.bytes), c.c.expected) << c.c.name;
}

TEST(JetText, ACodePageThisSystemCannotConvertIsSaid) {
    try {
        JetText::codePage(4711);
        ADD_FAILURE() << "made a converter";
    } catch (const std::invalid_argument& e) {
        // The wording starts with "its" because it ends up inside a longer message about the
        // database file.
        EXPECT_STREQ(e.what(), "its text is in code page 4711, which this system cannot convert");
    }
}

}  // namespace
}  // namespace brackwell::dao
