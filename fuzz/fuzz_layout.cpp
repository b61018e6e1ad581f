// The layout parser on any text: a layout or a brackwell::Error naming what is wrong.

#include <cstdint>
#include <string>

#include "core/error.h"
#include "pagewright/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        pagewright::Layout layout = pagewright::parseLayout(text, "/nonexistent/fuzz/owner.rdn");
        for (const auto& section : layout.sections)
            for (const auto& element : section.elements) pagewright::controlName(element);
        layout.bodyTopMm();
        layout.bodyBottomMm();
    } catch (const brackwell::Error&) {
    }
    return 0;
}
