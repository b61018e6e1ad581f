#include "data/query_helpers.h"

#include "core/error.h"
#include "core/ole_date.h"
#include "core/variant.h"
#include "data/connection.h"
#include "data/error_report.h"
#include "data/sql_repair.h"
#include "platform/locale.h"

namespace brackwell {

namespace {

// The number of the failure that DataIsEmpty answers without a report: an operation on
// a recordset that is already closed.
constexpr std::int32_t kOperationOnClosedObject = 3704;

// The host language's error for a call through an object variable that holds nothing.
Error objectNotSet(const std::string& what) {
    return Error(91, kComponentSource, "Object variable or With block variable not set: " + what);
}

// The repair of FixSqlQuotes, done in place and only where it changes the text.
void repairInPlace(std::string& sSQL) {
    if (needsSqlRepair(sSQL)) sSQL = repairSqlQuotes(sSQL);
}

// Reports the failure being handled with the helper's label.
void reportCurrentFailure(const char* sContext) { ReportError(sContext, errors::fromCurrentException()); }

}  // namespace

void CreateRecordset(dao::RecordsetPtr& rs, std::string& sSQL, std::int16_t iType, std::int16_t iLockEdit) {
    try {
        repairInPlace(sSQL);
        const dao::DatabasePtr& db = dataModule().dbMain;
        if (!db) throw objectNotSet("no database is open");
        rs = db->OpenRecordset(sSQL, iType, iLockEdit);
    } catch (...) {
        reportCurrentFailure("Data Create Set");
    }
}

std::string FixSqlQuotes(std::string& sSQL) {
    repairInPlace(sSQL);
    return sSQL;
}

bool DataIsEmpty(dao::RecordsetPtr& rs) {
    try {
        if (!rs) return true;
        return rs->BOF() && rs->Eof();
    } catch (...) {
        Error failure = errors::fromCurrentException();
        if (failure.number() != kOperationOnClosedObject) ReportError("Data Is Empty", failure);
        return true;
    }
}

bool DataEOF(dao::RecordsetPtr& rs) {
    try {
        if (!rs) return true;
        return rs->Eof();
    } catch (...) {
        reportCurrentFailure("Data EOF");
        return false;
    }
}

void DataMoveNext(dao::RecordsetPtr& rs) {
    try {
        if (!rs) throw objectNotSet("the recordset variable holds no recordset");
        rs->MoveNext();
    } catch (...) {
        reportCurrentFailure("Move Next");
    }
}

void DataClose(dao::RecordsetPtr& rs) {
    try {
        if (!rs) return;
        rs->Close();
        rs.reset();
    } catch (...) {
        reportCurrentFailure("Data Close");
    }
}

std::string SqlDate(double dDate) {
    // The range of OLE dates: 1 January 100 to 31 December 9999.
    if (!(dDate > -657435.0 && dDate < 2958466.0)) throw errors::overflow();
    auto day = ole::civil(dDate);
    const std::string& separator = platform::locale().dateSeparator;
    std::string result;
    result.reserve(10 + 2 * separator.size());
    result += '#';
    text::appendPadded(result, static_cast<unsigned>(day.month()), 2);
    result += separator;
    text::appendPadded(result, static_cast<unsigned>(day.day()), 2);
    result += separator;
    text::appendPadded(result, static_cast<unsigned>(static_cast<int>(day.year())), 4);
    result += '#';
    for (char& c : result)
        if (c == '.') c = '/';
    return result;
}

std::string SqlQuoted(const std::string& value) {
    std::string result = "'";
    for (char c : value) {
        result += c;
        if (c == '\'') result += '\'';
    }
    return result + "'";
}

std::string SqlList(const std::vector<std::string>& values) {
    std::string list = "(";
    for (const std::string& value : values) {
        if (list.size() > 1) list += ",";
        list += SqlQuoted(value);
    }
    return list + ")";
}

}  // namespace brackwell
