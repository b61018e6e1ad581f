// The Jet date-literal rewrite and the select-list reading, on any text and on the text the
// rewrite makes of it. Without a "#" there is no date literal, so the rewrite changes nothing.

#include <cstdint>
#include <string>

#include "core/error.h"
#include "data/jet_sql.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string sql(reinterpret_cast<const char*>(data), size);
    try {
        const std::string rewritten = brackwell::jet::rewriteDateLiterals(sql);
        if (sql.find('#') == std::string::npos)
            brackwell::fuzz::expect(rewritten == sql, "a text without '#' was rewritten", sql);
        brackwell::jet::parseSelect(sql);
        brackwell::jet::parseSelect(rewritten);
    } catch (const brackwell::Error&) {
    }
    return 0;
}
