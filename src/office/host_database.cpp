/*
 * Opens the component's database session, turns the message boxes it raised into either one
 * failure text or notices, and then answers the command's questions through SQL on that same
 * database. The look-ups go through rows and firstColumn, except those on the options row, which
 * open their recordsets directly. Database errors raised in these queries reach the caller as
 * RunFailure, with the description worded for the user.
 */
#include "office/host_database.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/error.h"
#include "data/connection.h"
#include "data/query_helpers.h"
#include "office/message_box_watch.h"
#include "office/run_error.h"

namespace brackwell::office {

namespace {

// What the "Start ADO" report box says ("General Errors...", then "number - description"),
// as "description (error number)", and the number.
struct Problem {
    // Stands when no matching report box was shown.
    std::string text = "the database could not be opened";
    long number = 0;
};

// Only the first "Start ADO" box counts. After the lead-in and the semicolons and spaces behind it
// are removed, "3051 - Cannot open x." becomes "Cannot open x (error 3051)" with number 3051. Text
// that does not have this form is passed on as it is, with number 0.
Problem reportedProblem(const std::vector<ShownBox>& boxes) {
    static const std::string leadIn = "General Errors...";
    for (const ShownBox& box : boxes) {
        if (box.title != "Start ADO") continue;
        std::string text = oneLine(box.text);
        if (text.compare(0, leadIn.size(), leadIn) == 0) text.erase(0, text.find_first_not_of("; ", leadIn.size()));
        std::size_t dash = text.find(" - ");
        // Everything before the first " - " must be digits or minus signs, at most 11 characters,
        // which is just enough for a number like -2147221504. A dash inside ordinary prose
        // therefore does not pass for the end of an error number.
        if (dash != std::string::npos && dash > 0 && dash < 12 && text.find_first_not_of("-0123456789") == dash) {
            std::string description = text.substr(dash + 3);
            while (!description.empty() && description.back() == '.') description.pop_back();
            return Problem{description + " (error " + text.substr(0, dash) + ")", std::stol(text.substr(0, dash))};
        }
        return Problem{text, 0};
    }
    return Problem{};
}

// Whether the file was found and what is wrong lies in the file itself (damaged, or no
// database at all): how it was found then says nothing more.
bool isTheFilesOwn(const Problem& problem) {
    return problem.number == dao::errors::kUnrecognizedFormat || problem.number == dao::errors::kCannotRead;
}

std::string lowerCase(std::string text) {
    // The unsigned char parameter is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

HostDatabase HostDatabase::open(const std::string& remedy) {
    bool opened = false;
    std::vector<ShownBox> boxes;
    {
        // The watch lives only for this block, so the boxes are copied out before it ends; both
        // the failure text and the notices are built from them.
        MessageBoxWatch watch(MessageBoxWatch::Mode::Keep);
        opened = OpenDatabaseSession();
        boxes = watch.boxes();
    }
    if (!opened || !dataModule().dbMain) {
        // The component's account of what it tried: the data folder, or the networked
        // location and the fallback.
        const Problem problem = reportedProblem(boxes);
        // Left empty when the fault lies in the file itself, which drops the "what was tried" part
        // from the message.
        const std::string tried = isTheFilesOwn(problem) ? std::string() : oneLine(dataModule().sConnectStatus);
        throw RunFailure("cannot open the database: " + problem.text +
                         (tried.empty() ? "" : "; what was tried: " + tried) + ". " + remedy);
    }
    // A networked location that could not be reached is no failure, but the user is told.
    for (const ShownBox& box : boxes) showOnOneLine(box);
    // Works on the session's own database object rather than opening the file a second time.
    return HostDatabase(dataModule().dbMain, std::move(boxes));
}

std::vector<std::string> HostDatabase::firstColumn(const std::string& sql) {
    std::vector<std::string> values;
    try {
        // Takes the first value of each row, so the query must select at least one column; further
        // columns are ignored.
        for (const std::vector<Variant>& row : rows(sql)) values.push_back(row.front().toText());
    } catch (const Error& error) {
        throw RunFailure("cannot read the database: " + error.description());
    }
    return values;
}

std::vector<std::vector<Variant>> HostDatabase::rows(const std::string& sql) {
    std::vector<std::vector<Variant>> result;
    try {
        // The recordset is forward-only, so each row's values are copied out before MoveNext. A
        // query without rows gives an empty result, not a failure.
        dao::RecordsetPtr rows = database_->OpenRecordset(sql);
        const int columns = rows->Fields().Count();
        for (; !rows->Eof(); rows->MoveNext()) {
            std::vector<Variant>& row = result.emplace_back();
            for (int i = 0; i < columns; ++i) row.push_back(rows->Fields().Item(i).Value());
        }
    } catch (const Error& error) {
        throw RunFailure("cannot read the database: " + error.description());
    }
    return result;
}

void HostDatabase::requireTables(const std::vector<std::string>& tables) {
    std::vector<std::string> present;
    for (const std::string& name : firstColumn("select name from sqlite_master where type in ('table', 'view') "
                                               "order by name")) {
        // Names beginning with "sqlite_" are SQLite's internal tables; they are left out so that
        // the message lists only the file's own.
        if (name.rfind("sqlite_", 0) != 0) present.push_back(name);
    }
    std::string missing;
    for (const std::string& table : tables) {
        // SQLite table names ignore letter case, so "Owner" in the file satisfies "owner" in the
        // list.
        bool found = std::any_of(present.begin(), present.end(),
                                 [&](const std::string& name) { return lowerCase(name) == lowerCase(table); });
        if (!found) missing += (missing.empty() ? "" : ", ") + table;
    }
    if (missing.empty()) return;
    std::string held;
    for (const std::string& name : present) held += (held.empty() ? "" : ", ") + name;
    // A comma in the joined list means more than one name: "chattel" alone gives "no table
    // chattel", while two give "no tables owner, chattel".
    throw RunFailure(file() + " is not a Tollhaven database: it has no table" +
                     (missing.find(',') == std::string::npos ? " " : "s ") + missing +
                     (held.empty() ? " (it holds no tables at all)" : " (its tables: " + held + ")"));
}

std::vector<std::string> HostDatabase::propertyCodes() {
    return firstColumn("select Code from property where Code is not null order by Code");
}

std::vector<std::string> HostDatabase::propertyCodesOfOwners(const std::vector<std::string>& owners) {
    return firstColumn("select Code from property where Code is not null and ownercode in " + SqlList(owners) +
                       " order by ownercode, Code");
}

// One query fetches the stored spellings, and each given code is then paired with its spelling
// regardless of case. With "AB1" stored, the codes "ab1", "AB1" and "zz" give found "AB1" once and
// missing "zz". A missing code is listed as often as it was given.
HostDatabase::CodeMatch HostDatabase::matchPropertyCodes(const std::vector<std::string>& codes) {
    std::vector<std::string> stored = firstColumn("select Code from property where Code in " + SqlList(codes));
    CodeMatch match;
    for (const std::string& code : codes) {
        auto hit = std::find_if(stored.begin(), stored.end(),
                                [&](const std::string& s) { return lowerCase(s) == lowerCase(code); });
        if (hit == stored.end()) {
            match.missing.push_back(code);
        } else if (std::find(match.found.begin(), match.found.end(), *hit) == match.found.end()) {
            match.found.push_back(*hit);
        }
    }
    return match;
}

// The subselect must leave out null codes: with a null in the list, "not in" yields null instead
// of true for an owner that is absent, and no row would ever be returned.
std::vector<std::string> HostDatabase::ownersWithoutRow(const std::vector<std::string>& propertyCodes) {
    return firstColumn("select distinct ownercode from property where Code in " + SqlList(propertyCodes) +
                       " and ownercode is not null and ownercode not in (select code from owner where code is not "
                       "null) order by ownercode");
}

bool HostDatabase::hasTransactions(const std::vector<std::string>& propertyCodes, double from, double to) {
    // Both ends are included, and the same condition serves both tables, so each needs the date
    // and Property Code columns.
    const std::string where = " where [date] >= " + SqlDate(from) + " and [date] <= " + SqlDate(to) +
                              " and [Property Code] in " + SqlList(propertyCodes);
    const std::vector<std::vector<Variant>> found =
        rows("select exists (select 1 from revenues" + where + ") or exists (select 1 from expenses" + where + ")");
    return !found.empty() && !found.front().front().isNull() && found.front().front().toDouble() != 0;
}

std::optional<std::pair<double, double>> HostDatabase::transactionDays() {
    // The inner query gives one row per table, with nulls for a table without dates, which the
    // outer min and max ignore. Revenues over days 100 to 200 and expenses over 150 to 300 give
    // 100 and 300; the result is null only when neither table has a date.
    const std::vector<std::vector<Variant>> span = rows(
        "select min(first), max(last) from (select min([date]) as first, max([date]) as last from revenues "
        "union all select min([date]), max([date]) from expenses)");
    if (span.empty() || span.front()[0].isNull() || span.front()[1].isNull()) return std::nullopt;
    return std::make_pair(span.front()[0].toDouble(), span.front()[1].toDouble());
}

bool HostDatabase::hasOptionsRow() {
    try {
        // At the end straight after opening means that the table holds no row.
        return !database_->OpenRecordset("select * from options")->Eof();
    } catch (const Error& error) {
        throw RunFailure("cannot read the options row: " + error.description());
    }
}

std::optional<double> HostDatabase::yearEndMonth() {
    try {
        dao::RecordsetPtr options = database_->OpenRecordset("select * from options");
        // Only the first row is read; a missing row and a null month both come back as nullopt,
        // which validYearEndMonth reports as a missing value.
        if (options->Eof()) return std::nullopt;
        Variant month = options->Value("YearEndMonth");
        if (month.isNull() || month.isEmpty()) return std::nullopt;
        return month.toDouble();
    } catch (const Error& error) {
        throw RunFailure("cannot read the options row: " + error.description());
    }
}

int HostDatabase::validYearEndMonth(const std::string& remedy) {
    std::optional<double> stored = yearEndMonth();
    if (!stored) throw RunFailure("the database's options row holds no YearEndMonth; " + remedy);
    // The floor comparison turns away fractions such as 6.5, so the cast below loses nothing.
    if (*stored != std::floor(*stored) || *stored < 0 || *stored > 12) {
        throw RunFailure("the options row's YearEndMonth is " + text::fromDouble(*stored) +
                         ", not a month from 1 to 12; correct it or " + remedy);
    }
    return static_cast<int>(*stored);
}

}  // namespace brackwell::office
