// The data engine keeping statements by query shape against the same engine preparing every
// query from its own text, over two copies of one small host database. Each line of the
// input is a query run on both, in order, so that shapes meet again with other values; the
// answers (fields, types, rows, errors) must be the same.

#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/sqlite_database.h"
#include "data/sqlite_script.h"
#include "fuzz_check.h"
#include "support/query_answer.h"

namespace {

const char* const kRows = R"sql(
INSERT INTO options VALUES (3);
INSERT INTO owner (code, name, street1) VALUES ('O1', 'Olive', '1 Way'), ('O''B', 'O''Brien', NULL), ('T2', 'select', '');
INSERT INTO property (Code, ownercode, address1, [When Acquired], [sale value]) VALUES
    ('P1', 'O1', '1 High St', 38078, 0), ('P2', 'O''B', NULL, NULL, 10.5), ('P3', 'T2', '3 Low Rd', 38200.5, NULL);
INSERT INTO glcodes (gl_code, description, taxable_yn, type, exclude_pl) VALUES ('R1', 'Rent', -1, 1, 0), ('E1', 'Tap', 0, 2, -1);
INSERT INTO revenues VALUES (1, 'P1', 'R1', 38078, 100, 'April'), (2, 'P1', 'R1', 38108, 100.5, NULL),
    (3, 'P2', 'R1', 38442, -5, 'x'), (4, 'P3', 'R2', 38443, 70, '7');
INSERT INTO expenses VALUES (1, 'P1', 'E1', 38100, 30.25, 'Tap');
INSERT INTO chattel (id, property_code, description, purchase_value, included_yn) VALUES (1, 'P1', 'Oven', 1200, -1);
)sql";

// Queries stop after about a million steps of SQLite's machine, so that no input runs long.
int stepsLeft = 0;
int stopWhenSpent(void*) { return --stepsLeft < 0; }

std::shared_ptr<brackwell::dao::SqliteDatabase> sampleDatabase(std::size_t statementCacheSize) {
    sqlite3* handle = nullptr;
    sqlite3_open(":memory:", &handle);
    sqlite3_exec(handle, (brackwell::dao::hostSchema() + kRows).c_str(), nullptr, nullptr, nullptr);
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, 100000);
    sqlite3_progress_handler(handle, 1000, stopWhenSpent, nullptr);
    return std::make_shared<brackwell::dao::SqliteDatabase>(handle, "sample", statementCacheSize);
}

// Answers that may differ between two runs of the same text: values from the clock or the
// random generator, and runs stopped for their length.
bool mayDiffer(std::string_view sql) {
    std::string lower(sql);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("random") != std::string::npos || lower.find("now") != std::string::npos ||
           lower.find("current_") != std::string::npos;
}

std::string answer(brackwell::dao::Database& db, const std::string& sql) {
    stepsLeft = 1000;
    return brackwell::testing::queryAnswer(db, sql);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small cache, so that statements are also dropped and prepared again.
    static const auto cached = sampleDatabase(4);
    static const auto uncached = sampleDatabase(0);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t begin = 0; begin <= input.size();) {
        std::size_t end = input.find('\n', begin);
        if (end == std::string_view::npos) end = input.size();
        const std::string sql(input.substr(begin, end - begin));
        begin = end + 1;
        if (mayDiffer(sql)) continue;
        const std::string expected = answer(*uncached, sql);
        const std::string actual = answer(*cached, sql);
        if (expected.find("interrupted") != std::string::npos || actual.find("interrupted") != std::string::npos)
            continue;
        if (actual != expected)
            brackwell::fuzz::finding(("the cached engine answers differently:\n" + actual + "\nwithout the cache:\n" +
                                      expected).c_str(),
                                     sql);
    }
    return 0;
}
