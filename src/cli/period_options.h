#pragma once
// The period of a statement or summary on the command line: --from and --to, or one named
// period (--year, --quarter, --month, --ytd), or none, which is the latest complete
// financial year. Financial years follow the database's year-end month.

#include <optional>
#include <string>
#include <vector>

#include <CLI/App.hpp>

#include "accounting/period.h"
#include "office/host_database.h"

namespace brackwell::cli {

class PeriodOptions {
public:
    void add(CLI::App& command);

    // A UsageError when the options are combined or written in ways that give no period;
    // run before the database is opened.
    void check() const;
    // Whether the period depends on the year-end month (a financial year, the year to
    // date, or no period given).
    bool needsYearEndMonth() const;
    // The period, with the year-end month when needsYearEndMonth(). For a named period, or
    // none, says on standard error which days it took.
    Period resolve(int yearEndMonth) const;

private:
    // The period the options name, or nullopt when they name none; raises as check() says.
    // The year-end month is used only when needed (check() passes 12).
    std::optional<Period> resolveNamed(int yearEndMonth = 12) const;

    std::string from_;
    std::string to_;
    std::string year_;
    std::string quarter_;
    std::string month_;
    bool ytd_ = false;
    CLI::Option* fromOption_ = nullptr;
    CLI::Option* toOption_ = nullptr;
    CLI::Option* yearOption_ = nullptr;
    CLI::Option* quarterOption_ = nullptr;
    CLI::Option* monthOption_ = nullptr;
};

// Warns on standard error when none of the properties has a transaction in the period:
// the statements then show nothing but 0.00, and the warning names the days the
// database's transactions run over, to pick a period from.
void warnWhenNoTransactions(office::HostDatabase& database, const std::vector<std::string>& propertyCodes,
                            const Period& period);

}  // namespace brackwell::cli
