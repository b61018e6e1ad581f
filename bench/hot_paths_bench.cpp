// Micro benchmarks of the pieces every query and every line of a statement goes through:
// the SQL repair, the date-literal rewrite, the query shape the statement cache goes by, the
// select-list reading that types expression columns, the property selection, the money
// format, the reading of a settings store of many keys, and one grouped income query read through the data engine against the same query
// read with the bare SQLite API, prepared for every query and prepared once.
//
// The query pair needs a generated database: BRACKWELL_BENCH_DATA names its data folder
// (scripts/bench.sh sets it); without it those two are skipped.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/number_format.h"
#include "data/jet_sql.h"
#include "data/query_shape.h"
#include "data/sql_repair.h"
#include "data/sqlite_database.h"
#include "settings/ini_file.h"
#include "settings/registry_file.h"
#include "statement/selection.h"

namespace {

// The income query of one property as the statement builds it, before the rewrite.
std::string incomeQuery(const std::string& property) {
    return "select sum(Amount) as revamount, max([revenue group]) as revgroup, max(taxable_yn) as taxable from "
           "revenues inner join glcodes on revenues.[revenue group] = glcodes.gl_code where glcodes.type = 1 and "
           "[date] >= #04/01/2024# and [date] <= #03/31/2025# and [Property Code] = '" +
           property + "' and [revenue group] not in ('xzyfe','120','150') group by [revenue group]";
}

std::string propertyCode(long index) {
    std::string digits = std::to_string(index % 100 + 1);
    return "P" + std::string(6 - digits.size(), '0') + digits;
}

void BM_RepairSqlQuotes(benchmark::State& state) {
    const std::string sql = incomeQuery("P000001");
    for (auto _ : state) benchmark::DoNotOptimize(brackwell::repairSqlQuotes(sql));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
}
BENCHMARK(BM_RepairSqlQuotes);

void BM_RewriteDateLiterals(benchmark::State& state) {
    const std::string sql = incomeQuery("P000001");
    for (auto _ : state) benchmark::DoNotOptimize(brackwell::jet::rewriteDateLiterals(sql));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
}
BENCHMARK(BM_RewriteDateLiterals);

void BM_QueryShape(benchmark::State& state) {
    const std::string sql = incomeQuery("P000001");
    for (auto _ : state) benchmark::DoNotOptimize(brackwell::jet::shapeOf(sql));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sql.size()));
}
BENCHMARK(BM_QueryShape);

void BM_ParseSelect(benchmark::State& state) {
    const std::string sql = brackwell::jet::rewriteDateLiterals(incomeQuery("P000001"));
    for (auto _ : state) benchmark::DoNotOptimize(brackwell::jet::parseSelect(sql));
}
BENCHMARK(BM_ParseSelect);

// The selection of --all at 2,000 and 8,000 properties.
void BM_ParsePropertySelection(benchmark::State& state) {
    std::string selection = "(";
    for (long i = 0; i < state.range(0); ++i) {
        if (i > 0) selection += ",";
        std::string digits = std::to_string(i + 1);
        selection += "'P" + std::string(6 - digits.size(), '0') + digits + "'";
    }
    selection += ")";
    for (auto _ : state) benchmark::DoNotOptimize(brackwell::ParsePropertySelection(selection));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParsePropertySelection)->Arg(2000)->Arg(8000);

void BM_FormatAmount(benchmark::State& state) {
    double amount = -1234.565;
    for (auto _ : state) {
        benchmark::DoNotOptimize(brackwell::formatAmount(amount, '.'));
        amount += 17.01;
    }
}
BENCHMARK(BM_FormatAmount);

// A store of N keys in one section, per-user (INI) and machine-wide (registry export): read
// in a time that grows with N, about the same per key at 50,000, 400,000 and 1,600,000 keys.
std::string storeOfKeys(long keys, bool registry) {
    std::string text = registry ? "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                                  "Tollhaven\\Settings]\r\n"
                                : "[Settings]\n";
    for (long key = 0; key < keys; ++key) {
        const std::string name = "key" + std::to_string(key);
        text += registry ? "\"" + name + "\"=\"value\"\r\n" : name + "=value\n";
    }
    return text;
}

void BM_ReadUserStore(benchmark::State& state) {
    const std::string text = storeOfKeys(state.range(0), false);
    for (auto _ : state) benchmark::DoNotOptimize(brackwell::IniFile::parse(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadUserStore)->Arg(50'000)->Arg(400'000)->Arg(1'600'000)->Unit(benchmark::kMillisecond);

void BM_ReadMachineStore(benchmark::State& state) {
    const std::string text = storeOfKeys(state.range(0), true);
    for (auto _ : state) benchmark::DoNotOptimize(brackwell::RegistryFile::parse(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadMachineStore)->Arg(50'000)->Arg(400'000)->Arg(1'600'000)->Unit(benchmark::kMillisecond);

std::string databasePath() {
    const char* folder = std::getenv("BRACKWELL_BENCH_DATA");
    return folder != nullptr && *folder != '\0' ? std::string(folder) + "/property.mdb" : std::string();
}

// One grouped income query a round, over 100 properties in turn, every row and column read.
void BM_IncomeQueryDataEngine(benchmark::State& state) {
    const std::string path = databasePath();
    if (path.empty()) {
        state.SkipWithError("BRACKWELL_BENCH_DATA names no data folder");
        return;
    }
    auto database = brackwell::dao::SqliteDatabase::openFile(path);
    long round = 0;
    for (auto _ : state) {
        auto recordset = database->OpenRecordset(incomeQuery(propertyCode(round++)));
        auto& fields = recordset->Fields();
        for (; !recordset->Eof(); recordset->MoveNext())
            for (int i = 0; i < fields.Count(); ++i) benchmark::DoNotOptimize(fields.Item(i).Value());
    }
}
BENCHMARK(BM_IncomeQueryDataEngine);

// The benchmark database opened with the bare SQLite API; nullptr (and the benchmark
// skipped) without one.
sqlite3* openBare(benchmark::State& state) {
    const std::string path = databasePath();
    if (path.empty()) {
        state.SkipWithError("BRACKWELL_BENCH_DATA names no data folder");
        return nullptr;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

// Steps the income query through its rows, reading its three columns.
void readIncomeRows(sqlite3_stmt* statement) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_double(statement, 0));
        benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
        benchmark::DoNotOptimize(sqlite3_column_int(statement, 2));
    }
}

void BM_IncomeQueryBareSqlite(benchmark::State& state) {
    sqlite3* db = openBare(state);
    if (db == nullptr) return;
    long round = 0;
    for (auto _ : state) {
        const std::string sql = brackwell::jet::rewriteDateLiterals(incomeQuery(propertyCode(round++)));
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
        readIncomeRows(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_IncomeQueryBareSqlite);

// The floor of one query: its shape prepared once, its values bound once and the property's
// code again each round.
void BM_IncomeQueryBarePreparedOnce(benchmark::State& state) {
    sqlite3* db = openBare(state);
    if (db == nullptr) return;
    const std::optional<brackwell::jet::QueryShape> shape = brackwell::jet::shapeOf(incomeQuery("P000001"));
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, shape->text.c_str(), static_cast<int>(shape->text.size()), &statement, nullptr);
    int codeIndex = 0;
    for (std::size_t i = 0; i < shape->values.size(); ++i) {
        const auto& value = shape->values[i];
        const int index = static_cast<int>(i + 1);
        if (value.text == "P000001") codeIndex = index;
        if (value.isText) {
            sqlite3_bind_text(statement, index, value.text.data(), static_cast<int>(value.text.size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_int64(statement, index, value.number);
        }
    }
    long round = 0;
    for (auto _ : state) {
        const std::string code = propertyCode(round++);
        sqlite3_bind_text(statement, codeIndex, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
        readIncomeRows(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(BM_IncomeQueryBarePreparedOnce);

}  // namespace

BENCHMARK_MAIN();
