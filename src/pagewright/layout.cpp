/*
 * Turns the XML text of a layout file into a Layout, or throws a brackwell::Error that gives the
 * file, the line and what was expected there. loadLayout reads the file and hands its text to
 * parseLayout, which runs a Parser made for that one text. The parser takes the page settings and
 * the fonts first, then the sections in file order, and leaves until last whatever refers to a
 * section by name, so a reference may stand before the section it names. Two copies of the text
 * support this: one that pugixml rewrites while parsing, and an untouched one in which lines are
 * counted. The Layout methods at the end derive the body area from the margins and the header and
 * footer bands, and the parser uses them to refuse a page without room.
 */
#include "pagewright/layout.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "core/error.h"
#include "pagewright/errors.h"
#include "pagewright/fields.h"

namespace pagewright {

namespace {

// Bounds every length given in millimetres: positions to -2000..2000, sizes and margins to
// 0..2000. The messages for the page width and height spell out "2000", so they have to change
// along with it.
constexpr double kMaxPageMm = 2000;
// A <font> declared under this name becomes the font of each text that has no "font" attribute.
constexpr const char* kDefaultFontName = "default";

// Width and height are in millimetres with the page upright; readPage swaps them for landscape.
struct PaperSize {
    std::string_view name;
    double width, height;
};

// Names are compared exactly, so "a4" is refused. The error message lists the names from this
// table, so a size added here is both accepted and mentioned.
constexpr PaperSize kPaperSizes[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

// Gives the "expected ..." part of a message: "font", "section" and "title" become "font, section,
// title". An empty list gives an empty string, for which checkAttributes writes "none" itself.
std::string joinNames(std::initializer_list<std::string_view> names) {
    std::string out;
    for (auto name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// The XML parser's complaint and what it wanted instead.
std::string syntaxError(const pugi::xml_parse_result& result) {
    std::string expected;
    switch (result.status) {
        case pugi::status_no_document_element: expected = "a <layout> element"; break;
        case pugi::status_bad_start_element: expected = "a start tag of a name, attributes name=\"value\" and > or />"; break;
        case pugi::status_bad_attribute: expected = "an attribute written name=\"value\""; break;
        case pugi::status_bad_end_element: expected = "a closing tag written </name>"; break;
        case pugi::status_end_element_mismatch: expected = "the closing tag of the element that is open"; break;
        case pugi::status_unrecognized_tag: expected = "an element, a comment or a closing tag after <"; break;
        default: expected = "well-formed XML"; break;
    }
    return std::string(result.description()) + "; expected " + expected;
}

// Carries the one error code for all layout failures; the description alone tells them apart.
brackwell::Error layoutError(const std::string& description) {
    return brackwell::Error(errors::kLayout, kErrorSource, description);
}

// One pass over a layout file's XML. The text is parsed in place so that every name and
// value the parser hands back points into the buffer, which gives each message its line.
class Parser {
public:
    // Copies the text twice because parsing in place overwrites buffer_ with terminators and
    // decoded entities, after which its line breaks can no longer be counted reliably.
    Parser(const std::string& text, const std::string& path) : original_(text), buffer_(text), path_(path) {}

    // Meant to run once per Parser, since the buffer no longer holds the XML as written
    // afterwards. The order of the steps matters: the fonts must be known before a section's texts
    // look them up, and all sections must be read before control fields and the title are
    // resolved.
    Layout parse() {
        // Without parse_wconv_attribute, line breaks and tabs inside an attribute value stay as
        // they are instead of turning into spaces. The encoding is fixed to UTF-8 rather than
        // detected, so the parser works on this very buffer and offsets into it match original_.
        auto result = document_.load_buffer_inplace(buffer_.data(), buffer_.size(),
                                                    pugi::parse_default & ~pugi::parse_wconv_attribute,
                                                    pugi::encoding_utf8);
        if (!result) fail(lineOfOffset(static_cast<std::size_t>(result.offset)), syntaxError(result));

        pugi::xml_node root = document_.document_element();
        if (std::string_view(root.name()) != "layout") {
            fail(root, "unexpected root element <" + std::string(root.name()) + ">; expected <layout>");
        }
        Layout layout;
        layout.path = path_;
        readPage(root, layout);
        readFonts(root);
        // Only remembered in the loop and read after it, because its "control" may name a section
        // that stands further down.
        pugi::xml_node title;
        for (pugi::xml_node child : root.children()) {
            // <font> is allowed here though readFonts has already dealt with it; this loop is what
            // rejects unknown elements and stray text directly under the root.
            if (!isElement(child, root, {"font", "section", "title"})) continue;
            const std::string_view kind = child.name();
            if (kind == "section") layout.sections.push_back(readSection(child, layout));
            if (kind != "title") continue;
            if (title) fail(child, "a second <title>; a layout has one title");
            title = child;
        }
        if (layout.contentWidthMm() <= 0) fail(root, "the left and right margins leave no room on the page");
        // A page header usually stands before the body section whose text it shows, so its fields
        // cannot be checked while it is being read.
        checkControlFields(layout);
        if (title) layout.title = readTitle(title, layout);
        // The top is taken for a continuation page, so that headers marked for continuation pages
        // are counted. A body area of exactly zero height is refused too.
        if (layout.bodyBottomMm() <= layout.bodyTopMm(true)) {
            fail(root, "the margins, page headers and page footers leave no room for the body sections");
        }
        return layout;
    }

private:
    // All the overloads end here and throw. Being [[noreturn]], they let callers such as flag and
    // choice end in a failure without a return value, and let code after a check rely on the check
    // having passed.
    [[noreturn]] void fail(int line, const std::string& what) const {
        throw layoutError("Layout file \"" + path_ + "\", line " + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void fail(pugi::xml_node node, const std::string& what) const { fail(lineOf(node.name()), what); }
    [[noreturn]] void fail(pugi::xml_attribute attribute, const std::string& what) const {
        fail(lineOf(attribute.name()), what);
    }

    int lineOfOffset(std::size_t offset) const {
        offset = std::min(offset, original_.size());
        return 1 + static_cast<int>(std::count(original_.begin(), original_.begin() + static_cast<long>(offset), '\n'));
    }
    int lineOf(const char* inBuffer) const {
        const char* begin = buffer_.data();
        if (inBuffer < begin || inBuffer > begin + buffer_.size()) return 1;
        return lineOfOffset(static_cast<std::size_t>(inBuffer - begin));
    }

    // The body section and its named text that "Section.control" names, or nullptr.
    static const LayoutSection* bodyTextOf(const Layout& layout, const std::string& field, std::string& control) {
        // Tries each body section whose name and a dot begin the field, rather than splitting at
        // the first dot, because names may hold dots themselves. "A.B.c" is tried as text "B.c" of
        // section "A" and as text "c" of section "A.B"; the first that exists wins. `control` is
        // set along the way and means something only when a section is returned. The pointer leads
        // into layout.sections and lasts until that vector changes.
        for (const auto& section : layout.sections) {
            if (section.role != SectionRole::Body || field.rfind(section.name + ".", 0) != 0) continue;
            control = field.substr(section.name.size() + 1);
            for (const auto& element : section.elements) {
                const auto* text = std::get_if<TextControl>(&element);
                if (text && text->name == control) return &section;
            }
        }
        return nullptr;
    }

    // Every "{Section.control}" in a page header or footer names a text of a body section.
    void checkControlFields(const Layout& layout) {
        // The node was kept with each field so that a failure can still name the line of the
        // <text> it came from.
        for (const auto& [node, field] : controlFields_) {
            std::string control;
            if (!bodyTextOf(layout, field, control)) {
                fail(node, "the text of <text> has the field \"{" + field +
                               "}\", which names no text of a body section; expected {Section.control} with the "
                               "names of a body section and one of its named texts");
            }
        }
    }

    // The text is required even when "control" is given. bodyTextOf fills title.control as it
    // searches, and title.section is set only when it found the text, so the two are either both
    // usable or the layout is refused.
    LayoutTitle readTitle(pugi::xml_node node, const Layout& layout) {
        checkAttributes(node, {"control", "skip"});
        LayoutTitle title;
        title.text = content(node);
        if (title.text.empty()) fail(node, "<title> is empty; expected the report's title as its text");
        if (pugi::xml_attribute control = node.attribute("control")) {
            const LayoutSection* section = bodyTextOf(layout, control.value(), title.control);
            if (!section) {
                fail(control, "attribute \"control\" is \"" + std::string(control.value()) +
                                  "\", which names no text of a body section; expected Section.control with the "
                                  "names of a body section and one of its named texts");
            }
            title.section = section->name;
        }
        if (pugi::xml_attribute skip = node.attribute("skip")) {
            // An empty title.section shows that no "control" was given, which is why "control" has
            // to be handled first.
            if (title.section.empty()) fail(skip, "attribute \"skip\" without \"control\"; expected both or neither");
            title.skip = skip.value();
        }
        return title;
    }

    static std::string element(pugi::xml_node node) { return "<" + std::string(node.name()) + ">"; }

    // True for a child element among `allowed`; fails on any other element or on stray
    // text, and skips comments and the like.
    bool isElement(pugi::xml_node child, pugi::xml_node parent, std::initializer_list<std::string_view> allowed) {
        // Indentation between elements does not get this far: under the default options pugixml
        // drops text made only of white space, so what arrives here has some other character in it
        // or is a CDATA block.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            fail(lineOf(child.value()), "unexpected text inside " + element(parent) + "; expected only elements");
        }
        if (child.type() != pugi::node_element) return false;
        if (std::find(allowed.begin(), allowed.end(), std::string_view(child.name())) == allowed.end()) {
            fail(child, "unknown element " + element(child) + " inside " + element(parent) + "; expected " +
                            joinNames(allowed));
        }
        return true;
    }

    // Refuses unknown attributes so that a misspelt optional one is reported instead of silently
    // leaving its default in force.
    void checkAttributes(pugi::xml_node node, std::initializer_list<std::string_view> allowed) {
        std::set<std::string_view> seen;
        for (pugi::xml_attribute attribute : node.attributes()) {
            std::string_view name = attribute.name();
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
                fail(attribute, "unknown attribute \"" + std::string(name) + "\" on " + element(node) +
                                    "; expected " + (allowed.size() ? joinNames(allowed) : std::string("none")));
            }
            // pugixml keeps both of two equal attributes and looks up the first, so the second
            // would otherwise be ignored without a word.
            if (!seen.insert(name).second) {
                fail(attribute, "attribute \"" + std::string(name) + "\" given twice on " + element(node));
            }
        }
    }

    static bool has(pugi::xml_node node, const char* name) { return static_cast<bool>(node.attribute(name)); }

    pugi::xml_attribute required(pugi::xml_node node, const char* name, const std::string& expected) {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) fail(node, "missing attribute \"" + std::string(name) + "\" on " + element(node) + "; expected " + expected);
        return attribute;
    }

    // Reads the number the same way in every locale, with a point for decimals. The whole value
    // must be used up: "12mm" stops at the "m" and is refused, as are a leading space or a plus
    // sign. Both bounds are allowed values. The finite check is needed besides the range, since
    // from_chars accepts "nan", which compares as neither below the minimum nor above the maximum.
    double parseNumber(pugi::xml_attribute attribute, const std::string& expected, double minimum, double maximum) {
        std::string_view text = attribute.value();
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value) ||
            value < minimum || value > maximum) {
            fail(attribute, "attribute \"" + std::string(attribute.name()) + "\" is \"" + std::string(text) +
                                "\"; expected " + expected);
        }
        return value;
    }

    // A length in millimetres: a position may be negative, a size may not.
    double millimetres(pugi::xml_node node, const char* name, bool isSize) {
        return parseNumber(required(node, name, isSize ? "a size in millimetres" : "a position in millimetres"),
                           isSize ? "a size in millimetres (0 or more)" : "a position in millimetres",
                           isSize ? 0 : -kMaxPageMm, kMaxPageMm);
    }

    // The fallback is returned as it is, without a range check, and applies only when the
    // attribute is absent; an attribute that is present but empty is an error.
    double optionalNumber(pugi::xml_node node, const char* name, double fallback, const std::string& expected,
                          double minimum, double maximum) {
        pugi::xml_attribute attribute = node.attribute(name);
        return attribute ? parseNumber(attribute, expected, minimum, maximum) : fallback;
    }

    bool flag(pugi::xml_node node, const char* name, bool fallback) {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) return fallback;
        std::string_view text = attribute.value();
        if (text == "true") return true;
        if (text == "false") return false;
        fail(attribute, "attribute \"" + std::string(name) + "\" is \"" + std::string(text) + "\"; expected true or false");
    }

    // Picks the value paired with the attribute's exact text. The list of accepted words is
    // gathered during the search, so by the time nothing has matched it is complete for the
    // message.
    template <typename T, std::size_t N>
    T choice(pugi::xml_node node, const char* name, T fallback, const std::pair<std::string_view, T> (&choices)[N]) {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) return fallback;
        std::string expected;
        for (const auto& [text, value] : choices) {
            if (text == attribute.value()) return value;
            expected += expected.empty() ? "" : ", ";
            expected += text;
        }
        fail(attribute, "attribute \"" + std::string(name) + "\" is \"" + attribute.value() + "\"; expected " + expected);
    }

    // An empty result stands for "none" and can come only from a caller that allows it or passes
    // an empty fallback. Callers that pass a colour and false may therefore dereference the result
    // directly.
    std::optional<Color> colour(pugi::xml_node node, const char* name, std::optional<Color> fallback, bool noneAllowed) {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) return fallback;
        std::string_view text = attribute.value();
        if (noneAllowed && text == "none") return std::nullopt;
        auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        // Checking the length and each digit first means that stoi below cannot fail. Short forms
        // such as "#fff" are refused.
        if (text.size() != 7 || text[0] != '#' || !std::all_of(text.begin() + 1, text.end(), hexDigit)) {
            fail(attribute, "attribute \"" + std::string(name) + "\" is \"" + std::string(text) +
                                "\"; expected a colour as #rrggbb" + (noneAllowed ? " or none" : ""));
        }
        // Takes two hex digits to the range 0 to 1. "#ff8000" gives 255/255 = 1 for red, 128/255 =
        // about 0.502 for green and 0 for blue.
        auto channel = [&](std::size_t at) {
            return std::stoi(std::string(text.substr(at, 2)), nullptr, 16) / 255.0;
        };
        return Color{channel(1), channel(3), channel(5)};
    }

    // Returns an empty string for an optional name that is absent, since a missing pugixml
    // attribute has the value "". Because a name written as empty is an error, an empty result
    // means that the element has no name.
    std::string name(pugi::xml_node node, bool isRequired) {
        pugi::xml_attribute attribute = isRequired ? required(node, "name", "a name") : node.attribute("name");
        if (attribute && std::string_view(attribute.value()).empty()) fail(attribute, "attribute \"name\" is empty; expected a name");
        return attribute.value();
    }

    // The element's own text, trimmed; a child element or a line break is an error.
    std::string content(pugi::xml_node node) {
        // An element's text can arrive in several runs, for example plain text followed by a CDATA
        // block; they are joined before trimming, so blanks between them are kept.
        std::string text;
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_element) {
                fail(child, "unexpected element " + element(child) + " inside " + element(node) + "; expected only text");
            }
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
        }
        auto first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) return {};
        text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
        // Runs after the trimming, so the text may stand on a line of its own between its tags;
        // only a break in the middle of it is refused.
        if (text.find_first_of("\r\n") != std::string::npos) fail(node, "the text of " + element(node) + " spans lines; expected one line");
        return text;
    }

    // Without any size attribute the page keeps the size that Layout starts with. A width without
    // a height, or the reverse, fails in `required`.
    void readPage(pugi::xml_node root, Layout& layout) {
        checkAttributes(root, {"page-size", "page-width", "page-height", "orientation", "margin-top", "margin-right",
                               "margin-bottom", "margin-left"});
        if (has(root, "page-size") && (has(root, "page-width") || has(root, "page-height"))) {
            fail(root, "give either \"page-size\" or \"page-width\" and \"page-height\", not both");
        }
        if (pugi::xml_attribute size = root.attribute("page-size")) {
            const PaperSize* paper = nullptr;
            std::string expected;
            for (const auto& candidate : kPaperSizes) {
                if (candidate.name == size.value()) paper = &candidate;
                expected += (expected.empty() ? "" : ", ") + std::string(candidate.name);
            }
            if (!paper) fail(size, "attribute \"page-size\" is \"" + std::string(size.value()) + "\"; expected " + expected);
            layout.pageWidthMm = paper->width;
            layout.pageHeightMm = paper->height;
        } else if (has(root, "page-width") || has(root, "page-height")) {
            // The minimum of 0.001 mm is what enforces "more than 0", as parseNumber accepts its
            // bounds.
            layout.pageWidthMm = parseNumber(required(root, "page-width", "a page width in millimetres"),
                                             "a page width in millimetres, more than 0 and at most 2000", 1e-3, kMaxPageMm);
            layout.pageHeightMm = parseNumber(required(root, "page-height", "a page height in millimetres"),
                                              "a page height in millimetres, more than 0 and at most 2000", 1e-3, kMaxPageMm);
        }
        enum class Orientation { Portrait, Landscape };
        if (choice(root, "orientation", Orientation::Portrait,
                   {{"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}}) ==
            Orientation::Landscape) {
            // Upright A4, 210 by 297, becomes 297 by 210. The swap applies to whatever size is set
            // by now, a custom one included. The margins are not swapped: "margin-top" is the top
            // of the page as turned.
            std::swap(layout.pageWidthMm, layout.pageHeightMm);
        }
        const std::string marginExpected = "a margin in millimetres (0 or more)";
        Margins& m = layout.margins;
        m.top = optionalNumber(root, "margin-top", m.top, marginExpected, 0, kMaxPageMm);
        m.right = optionalNumber(root, "margin-right", m.right, marginExpected, 0, kMaxPageMm);
        m.bottom = optionalNumber(root, "margin-bottom", m.bottom, marginExpected, 0, kMaxPageMm);
        m.left = optionalNumber(root, "margin-left", m.left, marginExpected, 0, kMaxPageMm);
    }

    // Runs through all <font> elements ahead of the sections, so a text may use a font declared
    // further down in the file.
    void readFonts(pugi::xml_node root) {
        for (pugi::xml_node node : root.children("font")) {
            checkAttributes(node, {"name", "family", "size", "bold", "italic"});
            std::string fontName = name(node, true);
            // Attributes left out take the values FontSpec starts with, not those of the font
            // declared as "default".
            FontSpec font;
            if (pugi::xml_attribute family = node.attribute("family")) {
                if (std::string_view(family.value()).empty()) fail(family, "attribute \"family\" is empty; expected a font family");
                font.family = family.value();
            }
            font.sizePt = optionalNumber(node, "size", font.sizePt, "a size in points, more than 0 and at most 500", 1e-3, 500);
            font.bold = flag(node, "bold", false);
            font.italic = flag(node, "italic", false);
            if (!fonts_.emplace(fontName, font).second) fail(node, "a second font named \"" + fontName + "\"");
        }
        // Looked up after the loop, so it does not matter where "default" stands among the fonts.
        // If it is not declared, defaultFont_ stays as FontSpec sets it up.
        if (auto it = fonts_.find(kDefaultFontName); it != fonts_.end()) defaultFont_ = it->second;
    }

    FontSpec font(pugi::xml_node node) {
        pugi::xml_attribute attribute = node.attribute("font");
        if (!attribute) return defaultFont_;
        // Only declared names are found, so font="default" fails in a layout that does not declare
        // that font, although leaving the attribute out works.
        auto it = fonts_.find(attribute.value());
        if (it == fonts_.end()) {
            fail(attribute, "font \"" + std::string(attribute.value()) + "\" is not declared; declare it with <font name=\"" +
                                attribute.value() + "\" .../>");
        }
        return it->second;
    }

    Box box(pugi::xml_node node) {
        // Braces evaluate their parts from left to right, so of several missing attributes the
        // first in this order is the one reported.
        return Box{millimetres(node, "x", false), millimetres(node, "y", false), millimetres(node, "width", true),
                   millimetres(node, "height", true)};
    }

    LayoutSection readSection(pugi::xml_node node, const Layout& layout) {
        checkAttributes(node, {"name", "role", "pages", "height"});
        LayoutSection section;
        section.name = name(node, true);
        // The section being read is not yet in layout.sections, so a match is an earlier one of
        // the same name, whatever its role.
        if (layout.find(section.name)) fail(node, "a second section named \"" + section.name + "\"");
        section.role = choice(node, "role", SectionRole::Body,
                              {{"body", SectionRole::Body},
                               {"page-header", SectionRole::PageHeader},
                               {"page-footer", SectionRole::PageFooter}});
        enum class Pages { All, Continuation };
        section.continuationOnly = choice(node, "pages", Pages::All,
                                          {{"all", Pages::All}, {"continuation", Pages::Continuation}}) ==
                                   Pages::Continuation;
        // Continuation can only come from the attribute itself, as the fallback is "all"; so the
        // attribute exists here and gives the message its line.
        if (section.continuationOnly && section.role != SectionRole::PageHeader) {
            fail(node.attribute("pages"), "attribute \"pages\" is \"continuation\" on a section that is not a page "
                                          "header; expected role=\"page-header\" or pages=\"all\"");
        }
        section.heightMm = millimetres(node, "height", true);
        std::set<std::string> controlNames;
        for (pugi::xml_node child : node.children()) {
            if (!isElement(child, node, {"text", "picture", "line", "box"})) continue;
            section.elements.push_back(readElement(child));
            // The pointer leads into section.elements and holds until the next push_back.
            // controlFields needs a text that has passed fieldError, which readElement has seen
            // to.
            if (const auto* text = std::get_if<TextControl>(&section.elements.back())) {
                for (std::string& field : controlFields(text->item.text)) {
                    if (section.role == SectionRole::Body) {
                        fail(child, "the text of <text> has the field \"{" + field + "}\" in the body section \"" +
                                        section.name + "\"; expected it only in a page header or footer");
                    }
                    controlFields_.emplace_back(child, std::move(field));
                }
            }
            // Texts and pictures share one set of names within a section, while different sections
            // may reuse a name. Elements without a name are left out of the check.
            const std::string& control = controlName(section.elements.back());
            if (!control.empty() && !controlNames.insert(control).second) {
                fail(child, "a second control named \"" + control + "\" in section \"" + section.name + "\"");
            }
        }
        return section;
    }

    LayoutElement readElement(pugi::xml_node node) {
        std::string_view kind = node.name();
        if (kind == "text") {
            checkAttributes(node, {"name", "x", "y", "width", "height", "align", "font", "colour"});
            TextControl text{name(node, false), {}};
            text.item.box = box(node);
            text.item.align = choice(node, "align", Align::Left,
                                     {{"left", Align::Left}, {"centre", Align::Centre}, {"right", Align::Right}});
            text.item.font = font(node);
            // Cannot be empty: the fallback is a colour and "none" is not allowed here.
            text.item.color = *colour(node, "colour", Color{}, false);
            text.item.text = content(node);
            // Done while reading because controlFields and expandFields both require a text whose
            // braces have been checked.
            if (auto problem = fieldError(text.item.text)) fail(node, "the text of <text> has " + *problem);
            return text;
        }
        if (kind == "picture") {
            checkAttributes(node, {"name", "x", "y", "width", "height"});
            PictureControl picture{name(node, false), {}};
            picture.item.box = box(node);
            picture.item.path = content(node);
            // A relative path counts from the layout file's folder, not the current directory:
            // "../logo.png" in "reports/a.xml" becomes "logo.png". This works on the path's text
            // alone, so the picture need not exist. An empty path stays empty, as joining it would
            // turn it into the folder.
            if (!picture.item.path.empty() && std::filesystem::path(picture.item.path).is_relative()) {
                picture.item.path = (std::filesystem::path(path_).parent_path() / picture.item.path).lexically_normal().string();
            }
            return picture;
        }
        if (kind == "line") {
            checkAttributes(node, {"x1", "y1", "x2", "y2", "width", "colour"});
            LineItem line;
            // The ends are positions and may be negative, so a line can run in any direction from
            // its first point.
            line.x1 = millimetres(node, "x1", false);
            line.y1 = millimetres(node, "y1", false);
            line.x2 = millimetres(node, "x2", false);
            line.y2 = millimetres(node, "y2", false);
            line.widthPt = optionalNumber(node, "width", line.widthPt, "a line width in points (0 to 50)", 0, 50);
            line.color = *colour(node, "colour", Color{}, false);
            noContent(node);
            return line;
        }
        // What is left must be a <box>, since readSection lets only four kinds through. A kind
        // added there needs a branch above this line.
        checkAttributes(node, {"x", "y", "width", "height", "line-width", "stroke", "fill"});
        RectItem rect;
        rect.box = box(node);
        rect.lineWidthPt = optionalNumber(node, "line-width", rect.lineWidthPt, "a line width in points (0 to 50)", 0, 50);
        // Left out, the outline takes the default colour and the inside is not filled; either one
        // can be set to "none".
        rect.stroke = colour(node, "stroke", Color{}, true);
        rect.fill = colour(node, "fill", std::nullopt, true);
        noContent(node);
        return rect;
    }

    void noContent(pugi::xml_node node) {
        // White space and comments are not kept by the parser, so <line ...> </line> passes and
        // any child found is an error.
        if (pugi::xml_node child = node.first_child()) {
            if (child.type() == pugi::node_element) fail(child, "unexpected element " + element(child) + " inside " + element(node) + "; expected nothing");
            fail(lineOf(child.value()), "unexpected text inside " + element(node) + "; expected nothing");
        }
    }

    // The text as given, never changed; it serves only to turn offsets into line numbers.
    std::string original_;
    // Holds the names and values that document_ points to, so it must not be resized or reassigned
    // after parsing. Being declared before document_, it is also destroyed after it.
    std::string buffer_;
    std::string path_;
    pugi::xml_document document_;
    std::map<std::string, FontSpec> fonts_;
    FontSpec defaultFont_;
    std::vector<std::pair<pugi::xml_node, std::string>> controlFields_;  // where each "{Section.control}" stands
};

// Sums the heights of the sections of one role that are drawn on the given kind of page; a role
// without sections gives 0.
double bandHeight(const Layout& layout, SectionRole role, bool continuation) {
    double height = 0;
    for (const auto& section : layout.sections) {
        if (section.role == role && section.drawnOn(continuation)) height += section.heightMm;
    }
    return height;
}

}  // namespace

// Names match exactly. The pointer leads into `sections` and is no longer valid once that vector
// grows; nullptr means there is no such section.
const LayoutSection* Layout::find(const std::string& name) const {
    for (const auto& section : sections) {
        if (section.name == name) return &section;
    }
    return nullptr;
}

// Measured from the top edge of the page. With a top margin of 15 and two headers of 20 and 8 mm
// drawn on the page, the body starts at 43 mm.
double Layout::bodyTopMm(bool continuation) const {
    return margins.top + bandHeight(*this, SectionRole::PageHeader, continuation);
}

// Also measured from the top edge: a page of 297 mm with a bottom margin of 15 and a footer of 12
// ends its body at 270. readSection refuses pages="continuation" on a footer, so one value serves
// all pages.
double Layout::bodyBottomMm() const {
    return pageHeightMm - margins.bottom - bandHeight(*this, SectionRole::PageFooter, false);
}

const std::string& controlName(const LayoutElement& element) {
    // Lines and boxes have no name. The static string gives them something that outlives the call,
    // as the result is a reference.
    static const std::string none;
    if (const auto* text = std::get_if<TextControl>(&element)) return text->name;
    if (const auto* picture = std::get_if<PictureControl>(&element)) return picture->name;
    return none;
}

Layout loadLayout(const std::string& path) {
    // The error_code overloads keep the filesystem library from throwing exceptions of its own, so
    // callers get a layout error instead.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw layoutError("Layout file \"" + path + "\" does not exist");
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw layoutError("Layout file \"" + path + "\" is not a file");
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // An empty file sets the fail state of `text`, not of `in`, so it passes the check below and
    // is then reported by the parser as having no document element.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        throw layoutError("Layout file \"" + path + "\" cannot be read: " + std::strerror(errno));
    }
    return parseLayout(text.str(), path);
}

// The path is not opened: it appears in messages, is stored in the layout and is the base for
// relative picture paths.
Layout parseLayout(const std::string& text, const std::string& path) { return Parser(text, path).parse(); }

}  // namespace pagewright
