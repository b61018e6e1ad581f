// The SQL repair on any text: every SQL text of the component passes through it. A text
// with no apostrophe and no word true or false needs no repair and must come back as it was.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "data/sql_repair.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string sql(reinterpret_cast<const char*>(data), size);
    std::string repaired;
    try {
        repaired = brackwell::repairSqlQuotes(sql);
    } catch (const brackwell::Error&) {
        return 0;  // an apostrophe past the host's 16-bit positions: error 6, as the host raises
    }
    std::string lower = sql;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (sql.find('\'') == std::string::npos && lower.find("true") == std::string::npos &&
        lower.find("false") == std::string::npos)
        brackwell::fuzz::expect(repaired == sql, "a text that needs no repair came back changed", sql);
    return 0;
}
