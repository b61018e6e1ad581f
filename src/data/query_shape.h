#pragma once
// The shape of a query in the host's Jet dialect: the SQLite text it becomes, with its literal
// values (quoted texts, whole numbers, date literals) lifted out as parameters "?", so that
// queries which differ only in those values share one prepared statement. Pure functions over
// text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwell::jet {

// One value lifted out of a query: a quoted text (its apostrophes no longer doubled) or a
// whole number (a date literal gives its OLE day number).
struct ShapeValue {
    bool isText = false;
    std::int64_t number = 0;
    std::string text;
};

// Where a value lies in the query's own text: [begin, end), a date literal from "#" to "#".
struct ValueSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct QueryShape {
    // The SQLite text: the query as rewriteDateLiterals gives it, a "?" in place of each value.
    std::string text;
    // The values, in the order of their "?"s.
    std::vector<ShapeValue> values;
    // Where each value lay in the query's text.
    std::vector<ValueSpan> spans;
};

// The query's shape; the text with its values bound in their places reads as the rewritten
// query does. Values stay in the text where a parameter would read differently: in ORDER BY,
// GROUP BY and PARTITION BY (where a number names a column), decimals and numbers beyond
// 64 bits; and in the list of an IN operator, which SQLite runs faster as constants. Nothing for a text that a shape cannot stand for exactly: one holding comments,
// parameters of its own, blob literals, a "#" that opens no date literal, an unclosed quote
// or a NUL character. Texts used as names ("select 1 as 'n'") and values that name result
// columns ("select 'a'") are no concern here: the statement they give does not prepare or
// names its columns with the "?", and the engine then runs the query as its own text.
std::optional<QueryShape> shapeOf(std::string_view sql);

// The values of `sql` when it is `original`, a text whose shape was taken with its values at
// `spans`, but for those values, each of them another literal of the same kind: `sql` then
// has the original's shape, and these are the values shapeOf gives it. Nothing otherwise
// (shapeOf answers then). A comparison of the texts, without reading the query again.
std::optional<std::vector<ShapeValue>> valuesLike(std::string_view sql, std::string_view original,
                                                  const std::vector<ValueSpan>& spans);

}  // namespace brackwell::jet
