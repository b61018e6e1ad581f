// The machine-wide store's parser (a registry export file) on any text. The file read and
// written back unchanged gives the same text; a value set in a sound file (one read without
// problems) reads back. In a malformed file a kept line may swallow the next, so there the
// values are only set.

#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz_check.h"
#include "settings/registry_file.h"
#include "settings/settings.h"

namespace {
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brackwell::fuzz::expect;
    const std::string content(reinterpret_cast<const char*>(data), size);
    try {
        brackwell::RegistryFile file = brackwell::RegistryFile::parse(content);
        expect(file.text() == content, "the file read and written back changed", content);
        file.value(kKey, "apppath");
        file.hasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven");
        if (!file.rewritable()) return 0;

        const brackwell::RegistryValue text{brackwell::REG_SZ, std::string("C:\\Data \"main\"\\", 16) + '\0'};
        const brackwell::RegistryValue number{brackwell::REG_DWORD, std::string("\x01\x00\x00\x00", 4)};
        file.setValue(kKey, "apppath", text);
        file.setValue(kKey, "Networkable", number);
        if (!file.problems().empty()) return 0;
        brackwell::RegistryFile again = brackwell::RegistryFile::parse(file.text());
        expect(again.value(kKey, "apppath") == text, "a text value set in the file does not read back", content);
        expect(again.value(kKey, "Networkable") == number, "a number set in the file does not read back", content);
    } catch (const brackwell::Error&) {
    }
    return 0;
}
