#pragma once
// The host's database as the component finds it through its settings, opened for the
// command's own look-ups: whether it is a host database at all, which property codes a
// selection names, owners missing from the owner table, and the options row.

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "data/dao.h"
#include "office/message_box_watch.h"

namespace brackwell::office {

// The tables the statement reads; a database without them is not the host's.
inline const std::vector<std::string> kStatementTables = {"options",  "owner",    "property",     "glcodes",
                                                          "revenues", "expenses", "disbursement", "chattel"};

class HostDatabase {
public:
    // Opens the configured database the way the component does, and shows the notices
    // the component gave on the way. When that fails, a RunFailure that says why and what
    // was tried, ending with `remedy` (what the user can do about it).
    static HostDatabase open(const std::string& remedy);

    // The notices shown while the database was opened (a networked location that could
    // not be reached), which the component gives again when it opens the database itself.
    const std::vector<ShownBox>& notices() const { return notices_; }

    // The file the database was opened from.
    std::string file() const { return database_->Name(); }
    // A RunFailure naming the file and what it holds when any of `tables` is missing: the
    // file is then some other database, not the host's.
    void requireTables(const std::vector<std::string>& tables);

    // Every property code, in code order.
    std::vector<std::string> propertyCodes();
    // The codes of the owners' properties, by owner and code.
    std::vector<std::string> propertyCodesOfOwners(const std::vector<std::string>& owners);
    // Which of `codes` name a property (letter case does not matter, as in the database):
    // the database's spelling of each one found, and the codes not found, in the order given.
    struct CodeMatch {
        std::vector<std::string> found;
        std::vector<std::string> missing;
    };
    CodeMatch matchPropertyCodes(const std::vector<std::string>& codes);
    // The owner codes of these properties that have no row in the owner table, in code order.
    std::vector<std::string> ownersWithoutRow(const std::vector<std::string>& propertyCodes);
    // Whether any of the properties has an income or expense row dated from `from` to `to`
    // (whole days, as the statement takes them).
    bool hasTransactions(const std::vector<std::string>& propertyCodes, double from, double to);
    // The first and last days of the income and expense rows; nullopt when there are none.
    std::optional<std::pair<double, double>> transactionDays();
    // Whether the options table holds a row.
    bool hasOptionsRow();
    // The year-end month of the options row; nullopt when there is no row or no value.
    std::optional<double> yearEndMonth();
    // The same as a month from 0 to 12; a RunFailure that ends with `remedy` (such as
    // "give --year-end-month M") when the row holds none or another number.
    int validYearEndMonth(const std::string& remedy);
    // Every row of a query, each as its values in column order; a RunFailure when the
    // query cannot run.
    std::vector<std::vector<Variant>> rows(const std::string& sql);

private:
    HostDatabase(dao::DatabasePtr database, std::vector<ShownBox> notices)
        : database_(std::move(database)), notices_(std::move(notices)) {}
    std::vector<std::string> firstColumn(const std::string& sql);

    dao::DatabasePtr database_;
    std::vector<ShownBox> notices_;
};

}  // namespace brackwell::office
