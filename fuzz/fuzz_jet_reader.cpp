// The Jet file reader on damaged files, straight from the input's bytes (no file, no SQLite),
// so that it runs thousands of times a second: every table the catalog lists, every value of
// every row. What cannot be read must end as UnreadableJetFile; any other exception, a crash,
// a sanitizer report or a hang is a finding. fuzz_mdb_import covers the import around it.

#include <cstdint>
#include <span>
#include <vector>

#include "data/jet_catalog.h"
#include "data/jet_file.h"
#include "data/jet_table.h"
#include "data/jet_value.h"

using namespace brackwell::dao;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const JetFile file(std::vector<unsigned char>(data, data + size));
        JetValueReader values(file);
        JetValue value;
        for (const JetTableEntry& entry : userTables(file)) {
            const JetTable table(file, entry.definitionPage, entry.name);
            table.forEachRow([&](std::span<const JetField> fields) {
                for (std::size_t i = 0; i < fields.size(); ++i) values.read(table.columns()[i], fields[i], value);
            });
        }
    } catch (const UnreadableJetFile&) {
    }
    return 0;
}
