// The host's property selection: whatever the text, the parser answers codes or nothing,
// and codes written back in the list form (apostrophes doubled) read back the same.

#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz_check.h"
#include "statement/selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string selection(reinterpret_cast<const char*>(data), size);
    try {
        auto codes = brackwell::ParsePropertySelection(selection);
        if (!codes) return 0;
        brackwell::fuzz::expect(!codes->empty(), "a selection was read as no codes at all", selection);
        std::string again = "(";
        for (std::size_t i = 0; i < codes->size(); ++i) {
            if (i > 0) again += ",";
            again += "'";
            for (char c : (*codes)[i]) again += c == '\'' ? std::string("''") : std::string(1, c);
            again += "'";
        }
        again += ")";
        brackwell::fuzz::expect(brackwell::ParsePropertySelection(again) == codes,
                                "codes written back as a list read back differently", selection);
    } catch (const brackwell::Error&) {
    }
    return 0;
}
