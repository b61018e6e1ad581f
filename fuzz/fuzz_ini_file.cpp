// The per-user store's parser (an INI file) on any text. The file read and written back
// unchanged gives the same text; a value set in a sound file (one read without problems)
// reads back.

#include <cstdint>
#include <string>

#include "core/error.h"
#include "fuzz_check.h"
#include "settings/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brackwell::fuzz::expect;
    const std::string content(reinterpret_cast<const char*>(data), size);
    try {
        brackwell::IniFile file = brackwell::IniFile::parse(content);
        expect(file.text() == content, "the file read and written back changed", content);
        file.value("Settings", "apppath");
        // Values whose blanks and quotes at the ends must survive the round trip.
        const char* values[] = {"/srv/tollhaven data", " padded ", "\"quoted\"", "", "a=b;c#d"};
        const std::string value = values[size % 5];
        if (brackwell::IniFile::unwritable("Settings", "apppath", value)) return 0;
        file.setValue("Settings", "apppath", value);
        if (!file.problems().empty()) return 0;
        brackwell::IniFile again = brackwell::IniFile::parse(file.text());
        expect(again.value("Settings", "apppath") == value, "a value set in the file does not read back", content);
    } catch (const brackwell::Error&) {
    }
    return 0;
}
