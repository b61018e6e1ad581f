#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "core/error.h"
#include "core/ole_date.h"
#include "data/dao.h"
#include "data/jet_file.h"
#include "support/temp_dir.h"

namespace brackwell::dao {
namespace {

using brackwell::testing::readFile;
using brackwell::testing::TempDir;
using brackwell::testing::writeFile;

const std::string kFixtures = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/";

// Standard output of a program run with these arguments (no shell between).
std::string run(const std::vector<std::string>& arguments) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + arguments[0]);
    return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

constexpr char kColumnSeparator = '\x1f';
constexpr char kRowSeparator = '\x1e';
constexpr const char* kNullMark = "\x1a";
constexpr const char* kDateFormat = "%Y-%m-%d %H:%M:%S";

// mdb-export's rows of a table, header first; values unquoted, as its own conversions print them.
std::vector<std::vector<std::string>> exportedRows(const std::string& file, const std::string& table) {
    const std::string out = run({"mdb-export", "-Q", "-d", std::string(1, kColumnSeparator), "-R",
                                 std::string(1, kRowSeparator), "-0", kNullMark, "-D", kDateFormat, "-T", kDateFormat,
                                 file, table});
    std::vector<std::vector<std::string>> rows;
    for (const std::string& row : split(out, kRowSeparator)) rows.push_back(split(row + kColumnSeparator, kColumnSeparator));
    return rows;
}

std::string isoDateTime(double date) {
    const ole::DateTimeParts parts = ole::split(date);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(parts.date.year()),
                  static_cast<unsigned>(parts.date.month()), static_cast<unsigned>(parts.date.day()), parts.hour,
                  parts.minute, static_cast<int>(std::lround(parts.second)));
    return text;
}

bool sameNumber(double ours, const std::string& theirs) {
    const double value = std::strtod(theirs.c_str(), nullptr);
    return std::fabs(ours - value) <= 1e-14 * std::max(std::fabs(ours), std::fabs(value)) ||
           static_cast<float>(ours) == static_cast<float>(value);  // Single columns print with float digits
}

// Dates that mdb-export cannot print (it writes day 00 for years outside its range), with the
// values their rows describe: 1 January of year 9999, before 1900 and before 1000.
struct UnprintableDate {
    const char* file;
    const char* table;
    std::size_t row;  // counted from 1
    const char* column;
    const char* expected;
};
const UnprintableDate kUnprintableDates[] = {
    {"DateTestDatabase.mdb", "DateTest", 2, "DateTimeCol", "9999-01-01 00:00:00"},
    {"DateTestDatabase.mdb", "DateTest", 2, "DateCol", "9999-01-01 00:00:00"},
    {"DateTestDatabase.mdb", "DateTest", 2, "TimeCol", "9999-01-01 00:00:00"},
    {"DateTestDatabase.mdb", "DateTest", 3, "DateTimeCol", "1898-01-01 00:00:00"},
    {"DateTestDatabase.mdb", "DateTest", 3, "DateCol", "1899-01-01 00:00:00"},
    {"DateTestDatabase.mdb", "DateTest", 4, "DateTimeCol", "0632-01-01 00:00:00"},
    {"DateTestDatabase.mdb", "DateTest", 4, "DateCol", "0633-01-01 00:00:00"},
    {"DateTestDatabase.mdb", "DateTest", 4, "TimeCol", "0634-01-01 00:00:00"},
};

bool mdbExportCouldNotPrint(const std::string& text) { return text.find("-00 ") != std::string::npos; }

// mdb-export writes a GUID without the dash before its last twelve digits:
// {12345678-9ABC-DEF0-0123456789ABCDEF}. Ours has it, as GUIDs are written.
std::string asMdbExportWritesGuids(const std::string& text) {
    const bool guid = text.size() == 38 && text.front() == '{' && text.back() == '}' && text[24] == '-';
    return guid ? text.substr(0, 24) + text.substr(25) : text;
}

// Checks every value of every table of the file against mdb-export, counting the values
// compared.
void compareWithMdbExport(const std::string& file, const std::string& label,
                          std::vector<const UnprintableDate*>& unprintableSeen, std::size_t& compared) {
    DBEngine engine;
    DatabasePtr db = engine.OpenDatabase(file);
    std::vector<std::string> ourTables;
    for (RecordsetPtr rs = db->OpenRecordset("select name from sqlite_master where type = 'table' order by rowid");
         !rs->Eof(); rs->MoveNext())
        ourTables.push_back(rs->Value("name").toText());
    const std::vector<std::string> theirTables = split(run({"mdb-tables", "-1", file}), '\n');
    EXPECT_EQ(ourTables, theirTables);

    for (const std::string& table : theirTables) {
        SCOPED_TRACE("table " + table);
        const auto expected = exportedRows(file, table);
        RecordsetPtr rs = db->OpenRecordset("select * from [" + table + "] order by rowid");
        const int columns = rs->Fields().Count();
        ASSERT_FALSE(expected.empty());
        std::vector<std::string> names;
        for (int i = 0; i < columns; ++i) names.push_back(rs->Fields().Item(i).Name());
        EXPECT_EQ(names, expected[0]);
        std::size_t row = 1;
        for (; !rs->Eof(); rs->MoveNext(), ++row) {
            ASSERT_LT(row, expected.size()) << "more rows than mdb-export prints";
            ASSERT_EQ(expected[row].size(), static_cast<std::size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                Field& field = rs->Fields().Item(i);
                const Variant value = field.Value();
                const std::string& theirs = expected[row][static_cast<std::size_t>(i)];
                SCOPED_TRACE("row " + std::to_string(row) + ", column " + field.Name() + ", mdb-export: " + theirs);
                ++compared;
                if (theirs == kNullMark) {
                    EXPECT_TRUE(value.isNull());
                    continue;
                }
                ASSERT_FALSE(value.isNull());
                switch (field.Type()) {
                    case VarType::Boolean:
                        EXPECT_EQ(value.toBoolean(), theirs == "1");
                        break;
                    case VarType::Long:
                        EXPECT_EQ(value.toText(), theirs);
                        break;
                    case VarType::Double:
                        EXPECT_TRUE(sameNumber(value.toDouble(), theirs)) << value.toDouble();
                        break;
                    case VarType::Date:
                        if (mdbExportCouldNotPrint(theirs)) {
                            auto known = std::find_if(std::begin(kUnprintableDates), std::end(kUnprintableDates),
                                                      [&](const UnprintableDate& d) {
                                                          return label == d.file && table == d.table &&
                                                                 row == d.row && field.Name() == d.column;
                                                      });
                            ASSERT_NE(known, std::end(kUnprintableDates)) << "an unexpected date mdb-export cannot print";
                            EXPECT_EQ(isoDateTime(value.toDate()), known->expected);
                            unprintableSeen.push_back(&*known);
                        } else {
                            EXPECT_EQ(isoDateTime(value.toDate()), theirs);
                        }
                        break;
                    default:
                        EXPECT_EQ(asMdbExportWritesGuids(value.toText()), theirs);
                }
            }
        }
        EXPECT_EQ(row, expected.size()) << "fewer rows than mdb-export prints";
    }
}

// ---------------------------------------------------------------------------------------------
// Patching copies of the fixtures: pages of rows appended to a file, rows written as Jet writes
// them, a memo made a long value.

void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::uint32_t getLittleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// What differs between Jet 3 and Jet 4 pages for the patches.
struct PageLayout {
    bool jet3;
    std::size_t pageSize;
    std::size_t rowTable;      // where a data page's table of row offsets starts
    std::size_t usageMapAt;    // where a table definition keeps the row of its usage map
};
constexpr PageLayout kJet3{true, 2048, 0x0A, 35};
constexpr PageLayout kJet4{false, 4096, 0x0E, 55};

constexpr std::uint16_t kDeletedRow = 0x8000;
constexpr std::uint16_t kMovedRow = 0x4000;

struct PageRow {
    std::string bytes;
    std::uint16_t flags = 0;
};

// A data page of the table whose definition is on `owner`, its rows filling it from its end.
std::string dataPage(const PageLayout& layout, std::uint32_t owner, const std::vector<PageRow>& rows) {
    std::string page(layout.pageSize, '\0');
    page[0] = page[1] = '\x01';
    putLittleEndian(page, 4, owner, 4);
    putLittleEndian(page, layout.rowTable - 2, rows.size(), 2);
    std::size_t end = layout.pageSize;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        end -= rows[i].bytes.size();
        page.replace(end, rows[i].bytes.size(), rows[i].bytes);
        putLittleEndian(page, layout.rowTable + 2 * i, end | rows[i].flags, 2);
    }
    return page;
}

// Where row `row` of page `page` starts.
std::size_t rowStart(const std::string& file, const PageLayout& layout, std::size_t page, std::size_t row) {
    const std::size_t at = page * layout.pageSize;
    return at + (getLittleEndian(file, at + layout.rowTable + 2 * row, 2) & 0x1FFF);
}

// Names `page` in the usage map of the table whose definition is on `definitionPage` (a map
// that holds its bitmap, as the fixtures' small tables have).
void addToUsageMap(std::string& file, const PageLayout& layout, std::uint32_t definitionPage, std::size_t page) {
    const std::uint32_t map = getLittleEndian(file, definitionPage * layout.pageSize + layout.usageMapAt, 4);
    const std::size_t bitmap = rowStart(file, layout, map >> 8, map & 0xFF);
    ASSERT_EQ(file[bitmap], 0) << "a usage map that holds its bitmap";
    const std::size_t bit = page - getLittleEndian(file, bitmap + 1, 4);
    file[bitmap + 5 + bit / 8] = static_cast<char>(file[bitmap + 5 + bit / 8] | 1 << bit % 8);
}

// The file with a page of these rows added to the table whose definition is on
// `definitionPage`.
std::string withRows(std::string file, const PageLayout& layout, std::uint32_t definitionPage,
                     const std::vector<PageRow>& rows) {
    addToUsageMap(file, layout, definitionPage, file.size() / layout.pageSize);
    return file + dataPage(layout, definitionPage, rows);
}

// A row as Jet writes one: the count of its columns, the fixed fields as given, the variable
// fields, then from the end backwards the null mask, the count of variable fields and their
// offsets, the end of the last field first; Jet 3 keeps one byte of each offset and, after
// them, a table that gives for each 256 bytes of the row the first field at or past them
// (`none` where none is). Every column has a value but the variable fields given as nullopt,
// the n-th of which is taken to be column n.
std::string jetRow(const PageLayout& layout, unsigned columns, const std::string& fixed,
                   const std::vector<std::optional<std::string>>& fields, char none = '\xFF') {
    const int width = layout.jet3 ? 1 : 2;
    std::string row(static_cast<std::size_t>(width), '\0');
    putLittleEndian(row, 0, columns, width);
    row += fixed;
    std::vector<std::size_t> offsets;
    for (const auto& field : fields) {
        offsets.push_back(row.size());
        row += field.value_or("");
    }
    offsets.push_back(row.size());
    const std::size_t mask = (columns + 7) / 8;
    std::size_t jumps = 0;
    if (layout.jet3)
        while ((row.size() + offsets.size() + jumps + 1 + mask - 1) / 256 > jumps) ++jumps;
    for (std::size_t i = offsets.size(); i-- > 0;) {
        row += std::string(static_cast<std::size_t>(width), '\0');
        putLittleEndian(row, row.size() - static_cast<std::size_t>(width), offsets[i], width);
    }
    for (std::size_t j = jumps; j-- > 0;) {
        const auto first = std::find_if(offsets.begin(), offsets.end(), [&](std::size_t o) { return o >= 256 * (j + 1); });
        row += first == offsets.end() ? none : static_cast<char>(first - offsets.begin());
    }
    row += std::string(static_cast<std::size_t>(width), '\0');
    putLittleEndian(row, row.size() - static_cast<std::size_t>(width), fields.size(), width);
    std::string nulls(mask, '\0');
    for (unsigned c = 0; c < columns; ++c) nulls[c / 8] = static_cast<char>(nulls[c / 8] | 1 << c % 8);
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (!fields[f]) nulls[f / 8] = static_cast<char>(nulls[f / 8] & ~(1 << f % 8));
    return row + nulls;
}

std::string utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) bytes += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return bytes;
}

// Jet 4's compressed form: one byte for each character up to U+00FF, two for the others, a
// zero byte between the stretches.
std::string compressed(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    bool oneByte = true;
    for (char16_t u : text) {
        if ((u <= 0xFF) != oneByte) {
            bytes += '\0';
            oneByte = !oneByte;
        }
        bytes += oneByte ? std::string(1, static_cast<char>(u)) : utf16(std::u16string(1, u));
    }
    return bytes;
}

// DateTestDatabase.mdb with the memo of its second row ("Year 9999", held in the row) made a
// long value of another kind: one row of an appended page (kind 0x40), or a chain of rows on
// appended pages in pieces of `pieceSize` bytes (kind 0x00), whose last row points back to
// the first when `endless`. `length` is what the header says.
std::string withLongMemo(std::uint8_t kind, const std::string& value, std::size_t pieceSize, std::size_t length,
                         bool endless = false) {
    std::string file = readFile(kFixtures + "DateTestDatabase.mdb");
    const std::size_t header = file.find("\xFF\xFEYear 9999") - 12;
    EXPECT_EQ(file.substr(header, 4), std::string("\x0b\0\0\x80", 4)) << "the memo's header";
    const auto firstPage = static_cast<std::uint32_t>(file.size() / kJet4.pageSize);
    putLittleEndian(file, header, static_cast<std::uint32_t>(kind) << 24 | static_cast<std::uint32_t>(length), 4);
    putLittleEndian(file, header + 4, firstPage << 8, 4);
    if (kind == 0x40) return file + dataPage(kJet4, 0, {{value}});
    for (std::size_t at = 0, page = firstPage; at < value.size(); at += pieceSize, ++page) {
        std::string row(4, '\0');
        const std::size_t next = at + pieceSize < value.size() ? page + 1 : endless ? firstPage : 0;
        putLittleEndian(row, 0, next << 8, 4);
        file += dataPage(kJet4, 0, {{row + value.substr(at, pieceSize)}});
    }
    return file;
}

// V1997_test.mdb (Jet 3) with the header's code page changed and the first letter of
// Table1's "abcdefg" set to `letter`. The header is enciphered with a stream cipher, so a
// field changes by the same bits enciphered as plain.
std::string jet3WithCodePage(int codePage, char letter) {
    std::string file = readFile(kFixtures + "V1997_test.mdb");
    const int change = codePage ^ 1252;
    file[0x3c] = static_cast<char>(file[0x3c] ^ (change & 0xFF));
    file[0x3d] = static_cast<char>(file[0x3d] ^ (change >> 8));
    file[file.find("abcdefg")] = letter;
    return file;
}

// How SQLite looks up a row by `column`: through the table's key, an index, or a scan.
std::string lookupPlan(Database& db, const std::string& table, const std::string& column) {
    return db.OpenRecordset("explain query plan select * from " + table + " where [" + column + "] = '1'")
        ->Value("detail")
        .toText();
}

// The indexes of a database, with the look-up by each host table's key, one line each.
std::string hostSchemaOf(Database& db) {
    std::string out;
    for (RecordsetPtr rs = db.OpenRecordset("select tbl_name, name, coalesce(sql, '') as sql from sqlite_master "
                                            "where type = 'index' order by tbl_name, name");
         !rs->Eof(); rs->MoveNext())
        out += rs->Value("tbl_name").toText() + " " + rs->Value("name").toText() + " " + rs->Value("sql").toText() + "\n";
    for (const auto& [table, key] : {std::pair{"owner", "code"}, std::pair{"property", "Code"}, std::pair{"revenues", "id"},
                                     std::pair{"expenses", "id"}, std::pair{"disbursement", "id"}, std::pair{"chattel", "id"}})
        out += lookupPlan(db, table, key) + "\n";
    return out;
}

class MdbFixtures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(kFixtures))
            GTEST_SKIP() << "the shared Jet fixtures are not at " << kFixtures;
    }
    TempDir dir_;
};

TEST_F(MdbFixtures, EveryValueMatchesMdbExport) {
    std::vector<const UnprintableDate*> unprintableSeen;
    std::size_t compared = 0;
    for (const char* name :
         {"V1997_test.mdb", "V2000_test.mdb", "V2000_numeric.mdb", "V2000_empty.mdb", "DateTestDatabase.mdb"}) {
        SCOPED_TRACE(name);
        compareWithMdbExport(kFixtures + name, name, unprintableSeen, compared);
    }
    EXPECT_GT(compared, 50u);
    EXPECT_EQ(unprintableSeen.size(), std::size(kUnprintableDates)) << "every date mdb-export cannot print was met";
}

// The same files with a table and a column renamed to names holding a blank (patched in a
// temporary copy, names of the same length, in Jet 3's one-byte and Jet 4's two-byte text).
TEST_F(MdbFixtures, NamesWithBlanksSurvive) {
    auto replaceAll = [](std::string& bytes, const std::string& from, const std::string& to) {
        for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
    };
    auto wide = [](const std::string& text) {
        std::string out;
        for (char c : text) out += std::string{c, '\0'};
        return out;
    };
    std::string jet3 = readFile(kFixtures + "V1997_test.mdb");
    replaceAll(jet3, "Table1", "Tab e1");
    replaceAll(jet3, "\x07" "column1", "\x07" "colu n1");
    std::string jet4 = readFile(kFixtures + "V2000_test.mdb");
    replaceAll(jet4, wide("Table1"), wide("Tab e1"));
    replaceAll(jet4, std::string("\x0e\0", 2) + wide("column1"), std::string("\x0e\0", 2) + wide("colu n1"));

    std::vector<const UnprintableDate*> unprintableSeen;
    std::size_t compared = 0;
    for (const auto& [name, bytes] : {std::pair{"jet3.mdb", jet3}, std::pair{"jet4.mdb", jet4}}) {
        SCOPED_TRACE(name);
        const std::string path = dir_.file(name);
        writeFile(path, bytes);
        compareWithMdbExport(path, name, unprintableSeen, compared);

        DBEngine engine;
        DatabasePtr db = engine.OpenDatabase(path);
        RecordsetPtr rs = db->OpenRecordset("select [Tab e1].a, b from [Tab e1] where A = 'ABCDEFG'");
        ASSERT_FALSE(rs->Eof()) << "text compares without regard to case";
        EXPECT_EQ(rs->Value("a").toText(), "abcdefg");
        EXPECT_EQ(db->OpenRecordset("select [colu n1] from Table2")->Fields().Item(0).Name(), "colu n1");
    }
}

TEST_F(MdbFixtures, ColumnsGetTheFieldTypesOfTheirJetTypes) {
    DBEngine engine;
    DatabasePtr db = engine.OpenDatabase(kFixtures + "V2000_test.mdb");
    RecordsetPtr rs = db->OpenRecordset("select * from Table1 where E = 333333333");
    const std::vector<std::pair<const char*, VarType>> expected = {
        {"A", VarType::String}, {"B", VarType::String}, {"C", VarType::Long},   {"D", VarType::Long},
        {"E", VarType::Long},   {"F", VarType::Double}, {"G", VarType::Date},   {"H", VarType::Double},
        {"I", VarType::Boolean}};
    for (const auto& [name, type] : expected) EXPECT_EQ(rs->Fields().Item(name).Type(), type) << name;
    EXPECT_EQ(rs->Value("H"), Variant(3.5));
    EXPECT_EQ(rs->Value("G"), Variant::fromDate(27293));
    EXPECT_EQ(rs->Value("I"), Variant(true));
    EXPECT_EQ(rs->Value("F"), Variant(444.555));
    EXPECT_EQ(db->OpenRecordset("select sum(H) as s, max(G) as g, max(I) as i from Table1")->Value("g"),
              Variant::fromDate(29932));
}

TEST_F(MdbFixtures, TheFileIsLeftAsItWas) {
    const std::string path = dir_.file("copy.mdb");
    std::filesystem::copy_file(kFixtures + "V2000_test.mdb", path);
    const std::string before = readFile(path);
    DBEngine engine;
    {
        DatabasePtr db = engine.OpenDatabase(path);
        for (RecordsetPtr rs = db->OpenRecordset("select * from Table1"); !rs->Eof(); rs->MoveNext()) rs->Value("A");
        EXPECT_THROW(db->OpenRecordset("delete from Table1"), Error);
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

// Damaged Jet files end as error 3049 naming the file, never as a crash or a hang of the caller.
TEST_F(MdbFixtures, DamagedFilesAreClearErrors) {
    const std::string jet4 = readFile(kFixtures + "V2000_test.mdb");
    const std::string dateTest = readFile(kFixtures + "DateTestDatabase.mdb");
    std::string flipped = dateTest;
    flipped[8247] = static_cast<char>(0xB9);  // the row of the catalog's usage map
    std::string noise = jet4.substr(0, 32);
    for (int i = 0; i < 8192; ++i) noise += static_cast<char>((i * 7919) % 251);
    std::string aceNoise = noise;
    aceNoise.replace(4, 15, "Standard ACE DB");

    std::string newVersion = jet4;
    newVersion[0x14] = 9;
    std::string definitionLoop = jet4;  // Table2's definition goes on from page 30 to 708: back to 30
    putLittleEndian(definitionLoop, 708 * kJet4.pageSize + 4, 30, 4);
    std::string sharedDefinition = jet4;  // the catalog's Table2 (row 19 of page 14) given Table1's page, 24
    putLittleEndian(sharedDefinition, rowStart(jet4, kJet4, 14, 19) + 2, 24, 4);
    const std::string jet3 = readFile(kFixtures + "V1997_test.mdb");
    constexpr std::uint32_t kTable1 = 29;  // where V1997_test.mdb's Table1 is defined
    std::string mapBeyondEnd = jet3;
    addToUsageMap(mapBeyondEnd, kJet3, kTable1, 1000);
    // Table1's columns: two text fields, 31 bytes of fixed ones, a Boolean.
    const std::string table1Row = jetRow(kJet3, 9, std::string(31, '\0'), {"a", "b"});
    std::string rowOutside = withRows(jet3, kJet3, kTable1, {{table1Row}});
    putLittleEndian(rowOutside, 58 * kJet3.pageSize + kJet3.rowTable, 8, 2);
    std::string fieldOutside = withRows(jet3, kJet3, kTable1, {{table1Row}});
    fieldOutside[rowStart(fieldOutside, kJet3, 58, 0) + 1 + 31 + 2] = '\xF0';  // the end of the fields
    // Rows 0 and 1 of the added page 58 each moved to the other.
    const std::string movedLoop = withRows(
        jet3, kJet3, kTable1, {{std::string("\x01\x3a\0\0", 4), kMovedRow}, {std::string("\0\x3a\0\0", 4), kMovedRow}});
    // Page 50 of host_sample.mdb is a data page of its revenues (defined on page 44): one bit
    // of its owner, or its type, changed.
    const std::string hostSample = readFile(kFixtures + "host_sample.mdb");
    std::string revenuePageOwner = hostSample;
    revenuePageOwner[50 * kJet4.pageSize + 4] ^= 1;
    std::string revenuePageType = hostSample;
    revenuePageType[50 * kJet4.pageSize] = 0x02;
    // The catalog's usage map (on page 2) emptied: it names none of its pages.
    std::string catalogEmpty = dateTest;
    const std::uint32_t catalogMap = getLittleEndian(dateTest, 2 * kJet4.pageSize + kJet4.usageMapAt, 4);
    const std::size_t mapStart = rowStart(dateTest, kJet4, catalogMap >> 8, catalogMap & 0xFF);
    const std::size_t mapEnd = (catalogMap & 0xFF) == 0 ? ((catalogMap >> 8) + 1) * kJet4.pageSize
                                                        : rowStart(dateTest, kJet4, catalogMap >> 8, (catalogMap & 0xFF) - 1);
    ASSERT_EQ(dateTest[mapStart], 0) << "a usage map that holds its bitmap";
    std::fill(catalogEmpty.begin() + static_cast<std::ptrdiff_t>(mapStart) + 5,
              catalogEmpty.begin() + static_cast<std::ptrdiff_t>(mapEnd), '\0');

    struct Case {
        const char* name;
        std::string bytes;
        const char* fragment;
    };
    const std::vector<Case> cases = {
        {"header-only.mdb", jet4.substr(0, 64), "Cannot read the database"},
        {"first-page.mdb", jet4.substr(0, 4096), "Cannot read the database"},
        {"noise.mdb", noise, "Cannot read the database"},
        {"ace-noise.accdb", aceNoise, "Cannot read the database"},
        {"catalog-map.mdb", flipped, "its list of tables: its usage map is row 185 of page 6, which has 18 rows"},
        {"cut-short.mdb", readFile(kFixtures + "V1997_test.mdb").substr(0, 92261),
         "table 'Table3': its definition is on page 50, beyond the file's 45 pages"},
        {"memo-nowhere.mdb", withLongMemo(0x40, "x", 0, 1).substr(0, dateTest.size()),
         "table 'DateTest': column 'LongTextCol' points to a long value on page 67 that is not there"},
        {"memo-cut-short.mdb", withLongMemo(0x00, utf16(u"Year 9999"), 5, 30),
         "table 'DateTest': column 'LongTextCol' holds a long value that is cut short"},
        {"memo-unknown-kind.mdb", withLongMemo(0x20, "x", 1, 1),
         "table 'DateTest': column 'LongTextCol' holds a long value of an unknown kind"},
        {"unknown-code-page.mdb", jet3WithCodePage(4711, 'a'),
         "its text is in code page 4711, which this system cannot convert"},
        {"new-version.mdb", newVersion, "its header gives the unknown format version 9"},
        {"definition-loop.mdb", definitionLoop, "table 'Table2': the pages of its definition run in a loop (page 30)"},
        {"shared-definition.mdb", sharedDefinition, "its list of tables: two of them are defined on page 24"},
        {"map-beyond-end.mdb", mapBeyondEnd, "table 'Table1': its usage map names page 1000, beyond the file's 58 pages"},
        {"row-outside-page.mdb", rowOutside, "table 'Table1': row 0 of page 58 lies outside the page's space for rows"},
        {"field-outside-row.mdb", fieldOutside, "table 'Table1': row 0 of page 58 has a variable field outside its space"},
        {"moved-nowhere.mdb", withRows(jet3, kJet3, kTable1, {{std::string("\0\x88\x13\0", 4), kMovedRow}}),
         "table 'Table1': the new place of row 0 of page 58 is on page 5000, beyond the file's 59 pages"},
        {"memo-loop.mdb", withLongMemo(0x00, utf16(u"Year 9999"), 5, 30, true),
         "table 'DateTest': column 'LongTextCol' holds a long value whose rows run in a loop"},
        {"moved-loop.mdb", movedLoop, "table 'Table1': row 0 of page 58 moved in a loop (back to row 0 of page 58)"},
        {"memo-longer-than-its-row.mdb", withLongMemo(0x80, "", 0, 1000),
         "table 'DateTest': column 'LongTextCol' holds a long value that is cut short"},
        {"memo-longer-than-its-page.mdb", withLongMemo(0x40, "x", 0, 2),
         "table 'DateTest': column 'LongTextCol' holds a long value that is cut short"},
        {"revenue-page-owner.mdb", revenuePageOwner,
         "table 'revenues': its usage map names page 50, which is a data page of the table defined on page 45"},
        {"revenue-page-type.mdb", revenuePageType, "table 'revenues': its usage map names page 50, which is not a data page"},
        {"catalog-empty.mdb", catalogEmpty,
         "its list of tables: it names no tables, not even the file's own system tables"},
    };
    DBEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        writeFile(path, c.bytes);
        try {
            engine.OpenDatabase(path);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), errors::kCannotRead);
            EXPECT_EQ(e.source(), kEngineSource);
            EXPECT_NE(e.description().find("'" + path + "'"), std::string::npos) << e.description();
            EXPECT_NE(e.description().find(c.fragment), std::string::npos) << e.description();
        }
    }
}

// Jet 3 rows longer than 256 bytes, added to V1997_test.mdb's Table2 (89 text columns, none
// fixed), whose fields are found through the jump table: fields that end before 256 bytes in a
// longer row, fields past 256 and 512, one field over a whole stretch of 256, Nulls.
TEST_F(MdbFixtures, LongJet3RowsFindTheirFieldsThroughTheJumpTable) {
    using Fields = std::vector<std::optional<std::string>>;
    auto fields = [](const std::function<std::optional<std::string>(int)>& field) {
        Fields all;
        for (int c = 0; c < 89; ++c) all.push_back(field(c));
        return all;
    };
    struct Case {
        const char* name;
        Fields fields;
        std::size_t jumps;  // how many the row's table holds
        char none = '\xFF';   // what stands in it for 256 bytes that no field passes
    };
    const Case cases[] = {
        {"under 256 bytes", fields([](int c) { return std::string(1, static_cast<char>('a' + c % 26)); }), 0},
        {"fields before 256 in a longer row", fields([](int c) { return std::to_string(c % 10) + "x"; }), 1},
        {"the same, with 0 for the jump that no field takes", fields([](int c) { return std::to_string(c % 10) + "x"; }),
         1, '\0'},
        {"fields past 256 and 512, the row past 768", fields([](int c) { return "col" + std::to_string(c) + "abc"; }), 3},
        {"a field over a stretch of 256", fields([](int c) { return c == 3 ? std::string(600, 'w') : "y"; }), 3},
        {"Nulls among them", fields([](int c) -> std::optional<std::string> {
             if (c % 3 == 0) return std::nullopt;
             return std::string(9, static_cast<char>('A' + c % 26));
         }), 2},
    };
    constexpr std::uint32_t kTable2 = 34;  // where Table2 is defined
    std::string file = readFile(kFixtures + "V1997_test.mdb");
    for (const Case& c : cases) {
        const std::string row = jetRow(kJet3, 89, "", c.fields, c.none);
        EXPECT_EQ((row.size() - 1) / 256, c.jumps) << c.name;
        file = withRows(file, kJet3, kTable2, {{row}});
    }
    const std::string path = dir_.file("long-rows.mdb");
    writeFile(path, file);

    std::vector<const UnprintableDate*> unprintableSeen;
    std::size_t compared = 0;
    compareWithMdbExport(path, "long-rows.mdb", unprintableSeen, compared);
    DBEngine engine;
    RecordsetPtr rs = engine.OpenDatabase(path)->OpenRecordset("select * from Table2 order by rowid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(rs->Eof());
        for (int i = 0; i < 89; ++i) {
            const Variant value = rs->Fields().Item(i).Value();
            const auto& expected = c.fields[static_cast<std::size_t>(i)];
            if (expected)
                EXPECT_EQ(value.toText(), *expected) << "column " << i + 1;
            else
                EXPECT_TRUE(value.isNull()) << "column " << i + 1;
        }
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->Eof());
}

// A decimal as Jet stores one: the sign, then the 128-bit integer as four 32-bit words, the
// most significant first.
std::string decimal(bool negative, std::uint64_t high, std::uint64_t low) {
    std::string bytes(17, '\0');
    bytes[0] = negative ? '\x80' : '\0';
    const std::uint64_t words[] = {high >> 32, high & 0xFFFFFFFF, low >> 32, low & 0xFFFFFFFF};
    for (std::size_t w = 0; w < 4; ++w) putLittleEndian(bytes, 1 + 4 * w, words[w], 4);
    return bytes;
}

// Values the fixtures hold too few of: GUIDs in their usual text, decimals of every size with
// their column's decimal places, read as mdb-export reads them.
TEST_F(MdbFixtures, GuidsAndDecimalsReadAsTheirText) {
    const std::string guid("\x78\x56\x34\x12\xBC\x9A\xF0\xDE\x01\x23\x45\x67\x89\xAB\xCD\xEF", 16);
    constexpr std::uint32_t kTable4 = 54;  // V1997_test.mdb's Table4: a text, then a GUID
    const std::string guids = withRows(readFile(kFixtures + "V1997_test.mdb"), kJet3, kTable4,
                                       {{jetRow(kJet3, 2, guid, {"first"})}});

    // V2000_numeric.mdb's table "test": a memo, then six decimals; the first given two decimal
    // places (its one row holds 1, now 0.01).
    std::string numeric = readFile(kFixtures + "V2000_numeric.mdb");
    constexpr std::uint32_t kTest = 26;
    const std::size_t realIndexes = getLittleEndian(numeric, kTest * kJet4.pageSize + 51, 4);
    numeric[kTest * kJet4.pageSize + 63 + 12 * realIndexes + 25 + 12] = 2;
    const std::string decimals = decimal(false, 0, 12345) + decimal(true, 1, 5) + decimal(false, 0, 0) +
                                 decimal(false, 64, 0) + decimal(true, 0, 1) + decimal(false, 0, 999999999999999999);
    numeric = withRows(numeric, kJet4, kTest, {{jetRow(kJet4, 7, decimals, {std::nullopt})}});

    std::vector<const UnprintableDate*> unprintableSeen;
    std::size_t compared = 0;
    DBEngine engine;
    for (const auto& [name, bytes] : {std::pair{"guids.mdb", guids}, std::pair{"numeric.mdb", numeric}}) {
        SCOPED_TRACE(name);
        writeFile(dir_.file(name), bytes);
        compareWithMdbExport(dir_.file(name), name, unprintableSeen, compared);
    }
    EXPECT_EQ(engine.OpenDatabase(dir_.file("guids.mdb"))->OpenRecordset("select data from Table4")->Value("data"),
              Variant("{12345678-9ABC-DEF0-0123-456789ABCDEF}"));
    RecordsetPtr rs = engine.OpenDatabase(dir_.file("numeric.mdb"))->OpenRecordset("select * from test order by rowid");
    EXPECT_EQ(rs->Value("col2"), Variant(0.01));
    rs->MoveNext();
    const double expected[] = {123.45, -18446744073709551621.0, 0, 1180591620717411303424.0, -1, 999999999999999999.0};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(rs->Fields().Item(c + 1).Value(), Variant(expected[c])) << "col" << c + 2;
    EXPECT_TRUE(rs->Value("col1").isNull());
}

// An encrypted file: every page after the header enciphered with RC4 under the header's key
// combined with the page's number.
TEST_F(MdbFixtures, EncryptedFilesAreDeciphered) {
    std::string file = readFile(kFixtures + "V2000_test.mdb");
    constexpr std::uint32_t kKey = 0x5EC2E7A1;
    // The header is enciphered with a stream cipher, so its key changes by the same bits
    // enciphered as plain.
    for (int i = 0; i < 4; ++i) file[0x3E + i] = static_cast<char>(file[0x3E + i] ^ (kKey >> 8 * i));
    for (std::uint32_t page = 1; page < file.size() / kJet4.pageSize; ++page)
        jetRc4(kKey ^ page, reinterpret_cast<unsigned char*>(file.data()) + page * kJet4.pageSize, kJet4.pageSize);
    const std::string path = dir_.file("encrypted.mdb");
    writeFile(path, file);
    ASSERT_EQ(file.find("abcdefg"), std::string::npos) << "no plain text is left";

    std::vector<const UnprintableDate*> unprintableSeen;
    std::size_t compared = 0;
    compareWithMdbExport(path, "encrypted.mdb", unprintableSeen, compared);
    EXPECT_EQ(compared, 18u) << "the two rows of Table1";
    DBEngine engine;
    EXPECT_EQ(engine.OpenDatabase(path)->OpenRecordset("select A from Table1 where E = 333333333")->Value("A"),
              Variant("abcdefg"));
}

TEST_F(MdbFixtures, HostFilesGetTheHostSchemasKeysAndIndexes) {
    DBEngine engine;
    for (const std::string name : {"host_sample", "host_astral"}) {
        SCOPED_TRACE(name);
        const std::string expected = hostSchemaOf(*engine.OpenDatabase(kFixtures + name + ".db"));
        for (const char* line : {"owner sqlite_autoindex_owner_1 \n", "SEARCH revenues USING INTEGER PRIMARY KEY (rowid=?)\n",
                                 "revenues ix_revenues_property_date CREATE INDEX ix_revenues_property_date"})
            EXPECT_NE(expected.find(line), std::string::npos) << line << " in " << expected;
        EXPECT_EQ(hostSchemaOf(*engine.OpenDatabase(kFixtures + name + ".mdb")), expected);
    }
}

// Two owners with one code: the file is read whole, the owner table without its key.
TEST_F(MdbFixtures, RowsThatBreakAHostKeyAreAllKept) {
    std::string file = readFile(kFixtures + "host_sample.mdb");
    const std::string ngata = utf16(u"NGATAHemi Ngata");
    file.replace(file.find(ngata), ngata.size(), utf16(u"PATELHemi Ngata"));
    const std::string path = dir_.file("twice.mdb");
    writeFile(path, file);

    DBEngine engine;
    DatabasePtr db = engine.OpenDatabase(path);
    std::vector<std::string> owners;
    for (RecordsetPtr rs = db->OpenRecordset("select code || ' ' || coalesce(name, '') as o from owner order by o");
         !rs->Eof(); rs->MoveNext())
        owners.push_back(rs->Value("o").toText());
    EXPECT_EQ(owners, (std::vector<std::string>{"CHEN Li Chen", "DUBOIS Renée Dubois", "O'Brien Mary O'Brien",
                                                "PATEL Anita & Raj Patel", "PATEL Hemi Ngata", "WALKER "}));
    EXPECT_EQ(lookupPlan(*db, "owner", "code"), "SCAN owner");
    EXPECT_EQ(lookupPlan(*db, "property", "Code"), "SEARCH property USING INDEX sqlite_autoindex_property_1 (Code=?)");
}

// Memos held outside their row are read whole: from one row of another page, or from a chain
// of rows on pages of their own.
TEST_F(MdbFixtures, MemosAreReadWholeFromTheirPages) {
    auto times = [](const auto& piece, int count) {
        std::decay_t<decltype(piece)> text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    const std::u16string piece = u"Mary 𝄞 O'Brien, Renée & Hemi; ";
    const std::string expected = "Mary 𝄞 O'Brien, Renée & Hemi; ";
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::string value;
        std::size_t pieceSize;
        std::string expected;
    };
    const Case cases[] = {
        {"one row of another page", 0x40, utf16(times(piece, 40)), 0, times(expected, 40)},
        {"one row, compressed", 0x40, compressed(times(piece, 40)), 0, times(expected, 40)},
        // Pieces of an odd size split characters and surrogate pairs between pages.
        {"a chain of pages", 0x00, utf16(times(piece, 700)), 4001, times(expected, 700)},
        {"a chain of pages, compressed", 0x00, compressed(times(piece, 700)), 4001, times(expected, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file("memo.mdb");
        writeFile(path, withLongMemo(c.kind, c.value, c.pieceSize, c.value.size()));
        DBEngine engine;
        RecordsetPtr rs = engine.OpenDatabase(path)->OpenRecordset("select LongTextCol from DateTest order by IDCol");
        EXPECT_EQ(rs->Value("LongTextCol").toText(), "Hello");
        rs->MoveNext();
        const std::string memo = rs->Value("LongTextCol").toText();
        EXPECT_EQ(memo.size(), c.expected.size());
        EXPECT_TRUE(memo == c.expected) << memo.substr(0, 200);
        rs->MoveNext();
        EXPECT_EQ(rs->Value("LongTextCol").toText(), "Pre-1900 years");
    }
}

// A long value is as long as its header says, wherever it is held: a row holding more (the
// rest of its page's space) or an inline value given a shorter length.
TEST_F(MdbFixtures, LongValuesAreAsLongAsTheirHeaderSays) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::string value;
        std::size_t length;
        std::string expected;
    };
    const Case cases[] = {
        {"inline, shorter than its field", 0x80, "", 6, "Year"},  // "\xFF\xFEYear 9999" held in the row
        {"one row holding more", 0x40, utf16(u"Year 9999") + "\x01\x02\x03\x04", 18, "Year 9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file("memo.mdb");
        writeFile(path, withLongMemo(c.kind, c.value, 0, c.length));
        DBEngine engine;
        RecordsetPtr rs = engine.OpenDatabase(path)->OpenRecordset("select LongTextCol from DateTest order by IDCol");
        rs->MoveNext();
        EXPECT_EQ(rs->Value("LongTextCol").toText(), c.expected);
    }
}

// A row that moved and then moved again is read from where it is now.
TEST_F(MdbFixtures, ARowThatMovedTwiceIsReadWhereItIsNow) {
    const std::string jet3 = readFile(kFixtures + "V1997_test.mdb");
    constexpr std::uint32_t kTable1 = 29;
    const std::string row = jetRow(kJet3, 9, std::string(31, '\0'), {"moved", "twice"});
    // On the added page 58: row 0 moved to row 1, which moved to row 2, which holds the fields.
    const std::string path = dir_.file("moved.mdb");
    writeFile(path, withRows(jet3, kJet3, kTable1,
                             {{std::string("\x01\x3a\0\0", 4), kMovedRow},
                              {std::string("\x02\x3a\0\0", 4), kMovedRow | kDeletedRow},
                              {row, kDeletedRow}}));
    DBEngine engine;
    DatabasePtr db = engine.OpenDatabase(path);
    RecordsetPtr rs = db->OpenRecordset("select count(*) as n from Table1 where a = 'moved' and b = 'twice'");
    EXPECT_EQ(rs->Value("n").toText(), "1");
}

// A table named as SQLite names its own is read under a name of its own, not refused.
TEST_F(MdbFixtures, ATableNamedAsSqlitesOwnIsReadUnderAnotherName) {
    std::string file = readFile(kFixtures + "DateTestDatabase.mdb");
    const std::string from = utf16(u"DateTest"), to = utf16(u"sqlite_t");
    for (std::size_t at = file.find(from); at != std::string::npos; at = file.find(from, at)) file.replace(at, from.size(), to);
    const std::string path = dir_.file("reserved.mdb");
    writeFile(path, file);
    DBEngine engine;
    DatabasePtr db = engine.OpenDatabase(path);
    EXPECT_EQ(db->OpenRecordset("select count(*) as n from _sqlite_t")->Value("n").toText(), "6");
}

TEST_F(MdbFixtures, Jet3TextIsReadInTheFilesCodePage) {
    struct Case {
        int codePage;
        char letter;
        const char* expected;
    };
    const Case cases[] = {{1252, '\xC0', "Àbcdefg"}, {1251, '\xC0', "Аbcdefg"}, {1253, '\xC1', "Αbcdefg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const std::string path = dir_.file("jet3.mdb");
        writeFile(path, jet3WithCodePage(c.codePage, c.letter));
        DBEngine engine;
        EXPECT_EQ(engine.OpenDatabase(path)->OpenRecordset("select A from Table1 where B = 'hijklmnop'")->Value("A").toText(),
                  c.expected);
    }
}

TEST_F(MdbFixtures, AnUnchangedFileIsNotReadAgain) {
    namespace fs = std::filesystem;
    const std::string path = dir_.file("jet3.mdb");
    writeFile(path, jet3WithCodePage(1252, 'a'));
    DBEngine engine;
    DatabasePtr first = engine.OpenDatabase(path);
    EXPECT_EQ(engine.OpenDatabase(path), first);

    const fs::file_time_type written = fs::last_write_time(path);
    writeFile(path, jet3WithCodePage(1252, '\xC0'));  // the same size
    fs::last_write_time(path, written + std::chrono::seconds(1));
    DatabasePtr changed = engine.OpenDatabase(path);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed->OpenRecordset("select A from Table1 where B = 'hijklmnop'")->Value("A").toText(), "Àbcdefg");
}

}  // namespace
}  // namespace brackwell::dao
