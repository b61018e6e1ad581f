#pragma once
// A loaded layout file: the page, its margins and the sections by name, each with the
// elements it draws. Positions inside a section are millimetres from the section's own
// top-left corner, which sits on the left margin.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pagewright/page_model.h"

namespace pagewright {

enum class SectionRole { Body, PageHeader, PageFooter };

// A text the component may fill by name; an unnamed one is a fixed label. The item's text
// is the layout's default, which may hold engine fields.
struct TextControl {
    std::string name;
    TextItem item;
};

// A picture the component may point elsewhere by name; the item's path is the default.
struct PictureControl {
    std::string name;
    PictureItem item;
};

using LayoutElement = std::variant<TextControl, PictureControl, LineItem, RectItem>;

struct LayoutSection {
    std::string name;
    SectionRole role = SectionRole::Body;
    // A page header drawn only on continuation pages: those started because a body section
    // did not fit on the page before.
    bool continuationOnly = false;
    double heightMm = 0;
    std::vector<LayoutElement> elements;

    // Whether this page header or footer is drawn on a page of that kind.
    bool drawnOn(bool continuation) const { return continuation || !continuationOnly; }
};

// The report's own title, for a window, a print job and a PDF: a text, and optionally the
// named text of a body section whose first emitted text follows it after a comma, with a
// label it begins with (`skip`) left out: "Owner statement, 1 June 2004 to 31 May 2005".
struct LayoutTitle {
    std::string text;
    std::string section;  // empty: the title is the text alone
    std::string control;
    std::string skip;
};

struct Margins {
    double top = 15, right = 15, bottom = 15, left = 15;
};

struct Layout {
    std::string path;
    double pageWidthMm = 210;
    double pageHeightMm = 297;
    Margins margins;
    std::vector<LayoutSection> sections;
    std::optional<LayoutTitle> title;

    // The section of that name, or nullptr.
    const LayoutSection* find(const std::string& name) const;
    double contentWidthMm() const { return pageWidthMm - margins.left - margins.right; }
    // The band the body sections flow in, between the page headers and footers drawn on a
    // continuation page or on any other.
    double bodyTopMm(bool continuation = false) const;
    double bodyBottomMm() const;
};

// The name of an element that the component can address, or an empty text.
const std::string& controlName(const LayoutElement& element);

// Reads and checks a layout file. Raises brackwell::Error naming the file, and the line
// and what was expected for a malformed one.
Layout loadLayout(const std::string& path);

// Parses layout text; `path` names it in messages and anchors relative picture paths.
Layout parseLayout(const std::string& text, const std::string& path);

}  // namespace pagewright
