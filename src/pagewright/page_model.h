#pragma once
// The laid-out document: pages of positioned texts, pictures, lines and boxes, in
// millimetres from the top-left corner of the page. The document builds it; the drawing
// renderers (PDF, PNG) and the plain-text renderer read it.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pagewright {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// Millimetres in points, the unit of the drawing surfaces.
inline constexpr double points(double mm) { return mm * kPointsPerMm; }

struct Color {
    double red = 0, green = 0, blue = 0;  // 0..1
    bool operator==(const Color&) const = default;
};

struct FontSpec {
    std::string family = "DejaVu Sans";  // a fontconfig name
    double sizePt = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

enum class Align { Left, Centre, Right };

struct Box {
    double x = 0, y = 0, width = 0, height = 0;  // mm
};

struct TextItem {
    Box box;
    std::string text;  // UTF-8, one line
    FontSpec font;
    Align align = Align::Left;
    Color color;
};

struct PictureItem {
    Box box;
    std::string path;  // drawn scaled into the box, keeping its aspect ratio
};

struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // mm
    double widthPt = 0.5;
    Color color;
};

struct RectItem {
    Box box;
    double lineWidthPt = 0.5;
    std::optional<Color> stroke = Color{};
    std::optional<Color> fill;
};

using Item = std::variant<TextItem, PictureItem, LineItem, RectItem>;

struct Page {
    int number = 1;
    std::vector<Item> items;
};

struct Document {
    double widthMm = 210;
    double heightMm = 297;
    std::vector<Page> pages;
    std::string title;    // what a PDF names itself; empty: nothing
    std::string creator;  // the program a PDF names as its creator; empty: nothing
    // When it was printed (an OLE date, local time): a PDF's creation date. 0: not said.
    double printedAt = 0;
};

// Asked before each page is drawn, written or printed, with its number and the page count:
// false stops the output, which then writes or prints nothing.
using PageStep = std::function<bool(int page, int pages)>;

}  // namespace pagewright
