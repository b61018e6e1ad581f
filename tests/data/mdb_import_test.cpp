#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/error.h"
#include "core/ole_date.h"
#include "data/dao.h"
#include "data/mdb_import.h"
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
                        EXPECT_EQ(value.toText(), theirs);
                }
            }
        }
        EXPECT_EQ(row, expected.size()) << "fewer rows than mdb-export prints";
    }
}

// ---------------------------------------------------------------------------------------------
// Patching copies of the fixtures: Jet 4 pages appended to a file, a memo made a long value.

constexpr std::size_t kJet4PageSize = 4096;

void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// A Jet 4 data page holding one row, which ends where the page does.
std::string dataPage(const std::string& row) {
    std::string page(kJet4PageSize, '\0');
    page[0] = page[1] = '\x01';
    putLittleEndian(page, 12, 1, 2);
    putLittleEndian(page, 14, static_cast<std::uint32_t>(kJet4PageSize - row.size()), 2);
    page.replace(kJet4PageSize - row.size(), row.size(), row);
    return page;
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
// appended pages in pieces of `pieceSize` bytes (kind 0x00). `length` is what the header says.
std::string withLongMemo(std::uint8_t kind, const std::string& value, std::size_t pieceSize,
                         std::size_t length) {
    std::string file = readFile(kFixtures + "DateTestDatabase.mdb");
    const std::size_t header = file.find("\xFF\xFEYear 9999") - 12;
    EXPECT_EQ(file.substr(header, 4), std::string("\x0b\0\0\x80", 4)) << "the memo's header";
    const auto firstPage = static_cast<std::uint32_t>(file.size() / kJet4PageSize);
    putLittleEndian(file, header, static_cast<std::uint32_t>(kind) << 24 | static_cast<std::uint32_t>(length), 4);
    putLittleEndian(file, header + 4, firstPage << 8, 4);
    if (kind == 0x40) return file + dataPage(value);
    for (std::size_t at = 0, page = firstPage; at < value.size(); at += pieceSize, ++page) {
        std::string row(4, '\0');
        if (at + pieceSize < value.size()) putLittleEndian(row, 0, static_cast<std::uint32_t>(page + 1) << 8, 4);
        file += dataPage(row + value.substr(at, pieceSize));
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

// Memos held outside their row: on one row of another page, or on a chain of pages, longer
// than libmdb's own text conversion would give.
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
