/*
 * Parses the brace fields of layout texts and replaces them with their values. One scanner does
 * the parsing, and checking, collecting and expanding run it with different callbacks, so the
 * three agree on what a field is. Only the check passes the scanner's complaint on; the other two
 * drop it and would stop quietly at the bad brace, so a text has to pass the check first.
 */
#include "pagewright/fields.h"

#include <array>

#include "core/ole_date.h"
#include "platform/locale.h"

namespace pagewright {

namespace {

enum class Field { Page, Pages, Date, Control };

constexpr std::array<std::pair<std::string_view, Field>, 3> kFields{{
    {"page", Field::Page},
    {"pages", Field::Pages},
    {"date", Field::Date},
}};

// Names are matched exactly, so "Page" is unknown. The first dot decides on a control field: "A.b"
// and "A.b.c" count as one, ".b" and "A." do not.
std::optional<Field> fieldNamed(std::string_view name) {
    for (const auto& [fieldName, field] : kFields) {
        if (fieldName == name) return field;
    }
    // "Section.control": a dot with a name on either side.
    if (auto dot = name.find('.'); dot != std::string_view::npos && dot > 0 && dot + 1 < name.size()) return Field::Control;
    return std::nullopt;
}

// Walks the text, handing literal runs and fields to the callbacks; returns what is wrong
// with the text, if anything.
template <typename Literal, typename OnField>
std::optional<std::string> scan(std::string_view text, Literal&& literal, OnField&& onField) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t brace = text.find_first_of("{}", i);
        if (brace == std::string_view::npos) {
            literal(text.substr(i));
            return std::nullopt;
        }
        literal(text.substr(i, brace - i));
        char c = text[brace];
        // Doubled braces are tested before fields, so "{{page}}" comes out as the plain text
        // "{page}" and is never replaced.
        if (brace + 1 < text.size() && text[brace + 1] == c) {
            literal(text.substr(brace, 1));
            i = brace + 2;
            continue;
        }
        if (c == '}') return "a lone \"}\" (write \"}}\" for a brace)";
        std::size_t close = text.find('}', brace);
        if (close == std::string_view::npos) return "an unclosed \"{\" (write \"{{\" for a brace)";
        // The name runs to the first closing brace and may be empty; "{}" then fails as an unknown
        // field.
        std::string_view name = text.substr(brace + 1, close - brace - 1);
        auto field = fieldNamed(name);
        if (!field) return "an unknown field \"{" + std::string(name) + "}\"; expected {page}, {pages}, {date} or {Section.control}";
        onField(*field, name);
        i = close + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> fieldError(std::string_view text) {
    return scan(text, [](std::string_view) {}, [](Field, std::string_view) {});
}

std::vector<std::string> controlFields(std::string_view text) {
    std::vector<std::string> names;
    scan(text, [](std::string_view) {}, [&](Field field, std::string_view name) {
        if (field == Field::Control) names.emplace_back(name);
    });
    return names;
}

// An escape counts too: a text with only "{{" still has to go through expandFields to become "{".
bool hasFields(std::string_view text) { return text.find_first_of("{}") != std::string_view::npos; }

std::string expandFields(std::string_view text, const FieldValues& values) {
    std::string out;
    out.reserve(text.size() + 8);
    scan(
        text, [&](std::string_view part) { out.append(part); },
        [&](Field field, std::string_view name) {
            switch (field) {
                case Field::Page: out += std::to_string(values.page); break;
                case Field::Pages: out += std::to_string(values.pages); break;
                case Field::Date: out += values.date; break;
                case Field::Control:
                    // Without a map, or without an entry for the name, the field leaves no trace
                    // in the text.
                    if (values.emitted) {
                        if (auto it = values.emitted->find(name); it != values.emitted->end()) out += it->second;
                    }
                    break;
            }
        });
    return out;
}

std::string formatPrintDate(double oleDate) {
    auto day = brackwell::ole::civil(oleDate);
    return std::to_string(static_cast<unsigned>(day.day())) + " " +
           brackwell::platform::locale().monthName(static_cast<unsigned>(day.month())) + " " +
           std::to_string(static_cast<int>(day.year()));
}

}  // namespace pagewright
