#include "data/jet_catalog.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

#include "data/jet_table.h"
#include "data/jet_value.h"

namespace brackwell::dao {

namespace {

constexpr std::uint32_t kCatalogPage = 2;
constexpr std::int64_t kTableObject = 1;
// Flags of system tables (MSys...), kept from the host's user.
constexpr std::int64_t kSystemFlags = 0x80000002;
// The low 24 bits of an object's Id give its definition page: an Id of 0x0F000012 leads to page
// 0x12, which is 18.
constexpr std::uint32_t kPageOfId = 0x00FFFFFF;

bool sameName(const std::string& a, const char* b) {
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The index found here serves both columns() and the fields forEachRow hands out, as the two run
// in the same order.
std::size_t columnNamed(const JetTable& catalog, const char* name) {
    const auto& columns = catalog.columns();
    const auto found =
        std::find_if(columns.begin(), columns.end(), [&](const JetColumn& c) { return sameName(c.name, name); });
    if (found == columns.end()) throw UnreadableJetFile(std::string("it has no column '") + name + "'");
    return static_cast<std::size_t>(found - columns.begin());
}

}  // namespace

std::vector<JetTableEntry> userTables(const JetFile& file) {
    try {
        const JetTable catalog(file, kCatalogPage, "MSysObjects");
        const std::size_t id = columnNamed(catalog, "Id");
        const std::size_t name = columnNamed(catalog, "Name");
        const std::size_t type = columnNamed(catalog, "Type");
        const std::size_t flags = columnNamed(catalog, "Flags");
        JetValueReader values(file);
        std::vector<JetTableEntry> tables;
        std::unordered_set<std::uint32_t> definitions;
        JetValue value;
        auto integer = [&](std::span<const JetField> fields, std::size_t c) -> std::optional<std::int64_t> {
            values.read(catalog.columns()[c], fields[c], value);
            if (value.kind != JetValue::Kind::Integer) return std::nullopt;
            return value.integer;
        };
        bool anyTable = false;
        catalog.forEachRow([&](std::span<const JetField> fields) {
            if ((integer(fields, type).value_or(0) & 0x7F) != kTableObject) return;
            anyTable = true;
            if ((integer(fields, flags).value_or(0) & kSystemFlags) != 0) return;
            const std::optional<std::int64_t> objectId = integer(fields, id);
            values.read(catalog.columns()[name], fields[name], value);
            if (!objectId || value.kind != JetValue::Kind::Text)
                throw UnreadableJetFile("it lists a table without its name or its definition");
            // Every table has a definition of its own, and through it pages of its own: tables
            // that shared one would each read all its rows again.
            const auto definition = static_cast<std::uint32_t>(*objectId & kPageOfId);
            if (!definitions.insert(definition).second)
                throw UnreadableJetFile("two of them are defined on page " + std::to_string(definition));
            tables.push_back({value.bytes, definition});
        });
        // Every Jet file lists its own system tables, the catalog among them.
        if (!anyTable) throw UnreadableJetFile("it names no tables, not even the file's own system tables");
        return tables;
    } catch (const UnreadableJetFile& e) {
        throw UnreadableJetFile(std::string("its list of tables: ") + e.what());
    }
}

}  // namespace brackwell::dao
