#include "pagewright/text_renderer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/variant.h"
#include "pagewright/utf8_text.h"

namespace pagewright {

namespace {

int column(double mm) { return static_cast<int>(std::lround(mm / kTextColumnMm)); }

// A horizontal stretch the text grid draws as a rule.
struct Rule {
    double x1, x2;
};

// What one page puts on the grid, each with the vertical position that picks its row.
struct Marks {
    std::vector<std::pair<double, const TextItem*>> texts;
    std::vector<std::pair<double, Rule>> rules;
};

Marks collect(const Page& page) {
    Marks marks;
    for (const Item& item : page.items) {
        std::visit(
            [&](const auto& element) {
                using T = std::decay_t<decltype(element)>;
                if constexpr (std::is_same_v<T, TextItem>) {
                    if (!element.text.empty()) marks.texts.emplace_back(element.box.y + element.box.height / 2, &element);
                } else if constexpr (std::is_same_v<T, LineItem>) {
                    // Vertical and slanted lines have no place on a text grid.
                    if (std::abs(element.y2 - element.y1) < kTextRowMm / 4) {
                        double y = (element.y1 + element.y2) / 2;
                        marks.rules.emplace_back(y, Rule{std::min(element.x1, element.x2), std::max(element.x1, element.x2)});
                    }
                } else if constexpr (std::is_same_v<T, RectItem>) {
                    if (!element.stroke) return;
                    const Box& b = element.box;
                    marks.rules.emplace_back(b.y, Rule{b.x, b.x + b.width});
                    if (b.height >= kTextRowMm / 2) marks.rules.emplace_back(b.y + b.height, Rule{b.x, b.x + b.width});
                }
            },
            item);
    }
    return marks;
}

// Maps vertical positions to rows: positions within half a row of the first of a run
// share its row, and each new run lies at least one row below the last, as many rows
// down as its distance rounds to. Keeps the page's spacing without texts colliding.
std::vector<int> assignRows(const std::vector<double>& positions) {
    std::vector<std::size_t> order(positions.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
    std::vector<int> rows(positions.size());
    int row = 0;
    double anchor = 0;
    bool first = true;
    for (std::size_t index : order) {
        double y = positions[index];
        if (first) {
            row = std::max(0, static_cast<int>(std::lround(y / kTextRowMm)));
            anchor = y;
            first = false;
        } else if (y - anchor > kTextRowMm / 2) {
            row += std::max(1, static_cast<int>(std::lround((y - anchor) / kTextRowMm)));
            anchor = y;
        }
        rows[index] = row;
    }
    return rows;
}

class Grid {
public:
    char32_t& at(int row, int col) {
        if (static_cast<std::size_t>(row) >= lines_.size()) lines_.resize(static_cast<std::size_t>(row) + 1);
        std::u32string& line = lines_[static_cast<std::size_t>(row)];
        if (static_cast<std::size_t>(col) >= line.size()) line.resize(static_cast<std::size_t>(col) + 1, U' ');
        return line[static_cast<std::size_t>(col)];
    }

    // A text longer than its box's columns is cut to them, its last one an ellipsis, so
    // that it never runs into its neighbours.
    void text(int row, const TextItem& item) {
        std::u32string text = decodeUtf8(item.text);
        const int left = column(item.box.x);
        const int columns = std::max(1, column(item.box.x + item.box.width) - left);
        if (static_cast<int>(text.size()) > columns) {
            text.resize(static_cast<std::size_t>(columns - 1));
            text.push_back(U'\u2026');
        }
        const int length = static_cast<int>(text.size());
        int start = left;
        if (item.align == Align::Right) start = left + columns - length;
        if (item.align == Align::Centre) start = std::clamp(column(item.box.x + item.box.width / 2) - length / 2, left, left + columns - length);
        start = std::max(0, start);
        for (int k = 0; k < length; ++k) at(row, start + k) = text[static_cast<std::size_t>(k)];
    }

    // Dashes on blank cells; a second rule over the same cells makes a double rule.
    void rule(int row, const Rule& rule) {
        int from = std::max(0, column(rule.x1));
        int to = column(rule.x2);
        for (int col = from; col < to; ++col) {
            char32_t& cell = at(row, col);
            if (cell == U' ') cell = U'-';
            else if (cell == U'-') cell = U'=';
        }
    }

    std::string str() const {
        std::size_t used = lines_.size();
        auto blank = [](const std::u32string& line) { return line.find_first_not_of(U' ') == std::u32string::npos; };
        while (used > 0 && blank(lines_[used - 1])) --used;
        std::string out;
        for (std::size_t i = 0; i < used; ++i) {
            const std::u32string& line = lines_[i];
            std::size_t end = line.find_last_not_of(U' ');
            for (std::size_t k = 0; end != std::u32string::npos && k <= end; ++k) brackwell::text::appendUtf8(out, line[k]);
            out.push_back('\n');
        }
        return out;
    }

private:
    std::vector<std::u32string> lines_;
};

}  // namespace

std::string renderTextPage(const Page& page) {
    Marks marks = collect(page);
    std::vector<double> positions;
    positions.reserve(marks.texts.size() + marks.rules.size());
    for (const auto& text : marks.texts) positions.push_back(text.first);
    for (const auto& rule : marks.rules) positions.push_back(rule.first);
    std::vector<int> rows = assignRows(positions);
    Grid grid;
    for (std::size_t i = 0; i < marks.texts.size(); ++i) grid.text(rows[i], *marks.texts[i].second);
    for (std::size_t i = 0; i < marks.rules.size(); ++i) grid.rule(rows[marks.texts.size() + i], marks.rules[i].second);
    return grid.str();
}

std::vector<std::string> renderTextPages(const Document& document) {
    std::vector<std::string> pages;
    pages.reserve(document.pages.size());
    for (const Page& page : document.pages) pages.push_back(renderTextPage(page));
    return pages;
}

std::string renderText(const Document& document) {
    std::vector<std::string> pages = renderTextPages(document);
    std::string out;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) out.push_back('\f');
        out += pages[i];
    }
    return out;
}

}  // namespace pagewright
