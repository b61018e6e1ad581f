/*
 * Turns the period options into a first and a last day, in two passes over the same parsing.
 * check() refuses mixed or half-given options and runs resolveNamed() for its errors alone;
 * resolve() runs it again with the real year-end month and falls back to the latest complete
 * financial year. resolveNamed() takes the first option it finds given, so it relies on check()
 * having refused a second one. add() must come before all of these, as they read the option
 * pointers it sets.
 */
#include "cli/period_options.h"

#include <cctype>
#include <iostream>
#include <vector>

#include "cli/command_error.h"
#include "cli/date_arguments.h"
#include "platform/clock.h"

namespace brackwell::cli {

namespace {

// The years a named period may fall in: its financial year then begins in a year the
// component's dates hold, and the day after its year end (from which the component works
// out a year's start) is a date too.
constexpr int kFirstYear = 1000;
// A year ending on 31 December 9998 is followed by 1 January 9999; one ending in 9999 could need a
// day in the year 10000.
constexpr int kLastYear = 9998;

// False when the text ends before the range does, so callers need not test the length first. What
// follows the range is not looked at.
bool digits(const std::string& text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i) {
        // std::isdigit is undefined for a negative char, which a byte outside ASCII can be.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// Never returns, so callers go on as if the text had the right form.
[[noreturn]] void notAPeriod(const std::string& option, const std::string& text, const std::string& form) {
    throw UsageError(option + " '" + text + "' is not a period: write it as " + form);
}

// The year that `text` starts with, from kFirstYear to kLastYear.
int leadingYear(const std::string& text, const std::string& option, const std::string& form) {
    // Four digits are certain after this, so std::stoi can neither throw nor overflow. Only the
    // front of the text is tested; each caller checks the rest.
    if (!digits(text, 0, 4)) notAPeriod(option, text, form);
    const int year = std::stoi(text.substr(0, 4));
    if (year < kFirstYear || year > kLastYear) {
        throw UsageError(option + " '" + text + "' is not a period: name a year from " + std::to_string(kFirstYear) +
                         " to " + std::to_string(kLastYear) + ", or give other days with --from and --to");
    }
    return year;
}

}  // namespace

void PeriodOptions::add(CLI::App& command) {
    // CLI11 writes into these fields when it parses, and the command owns the options, so this
    // object must not move before parsing and the pointers last only as long as the command.
    fromOption_ = command.add_option("--from", from_, "First day of the period, as YYYY-MM-DD")->type_name("DATE");
    toOption_ = command.add_option("--to", to_, "Last day of the period, as YYYY-MM-DD")->type_name("DATE");
    yearOption_ = command
                      .add_option("--year", year_,
                                  "The financial year that ends in YYYY (by the options row's YearEndMonth)")
                      ->type_name("YYYY");
    quarterOption_ =
        command.add_option("--quarter", quarter_, "A calendar quarter: 2025-Q1 is January to March 2025")
            ->type_name("YYYY-Qn");
    monthOption_ = command.add_option("--month", month_, "A calendar month, such as 2025-06")->type_name("YYYY-MM");
    command.add_flag("--ytd", ytd_, "From the start of the current financial year to today");
}

void PeriodOptions::check() const {
    // --from and --to count as one way of giving the period, so the pair does not trip the test
    // for more than one.
    const bool dates = fromOption_->count() > 0 || toOption_->count() > 0;
    std::vector<std::string> given;
    if (dates) given.emplace_back("--from/--to");
    if (yearOption_->count() > 0) given.emplace_back("--year");
    if (quarterOption_->count() > 0) given.emplace_back("--quarter");
    if (monthOption_->count() > 0) given.emplace_back("--month");
    if (ytd_) given.emplace_back("--ytd");
    if (given.size() > 1) {
        std::string names;
        for (const std::string& name : given) names += (names.empty() ? "" : ", ") + name;
        throw UsageError(names + " cannot be combined; give the period one way");
    }
    if (dates && (fromOption_->count() == 0 || toOption_->count() == 0)) {
        throw UsageError(std::string(fromOption_->count() > 0 ? "--from" : "--to") +
                         " needs its other end: give both --from and --to, or a period such as --year 2025");
    }
    // The period itself is dropped; the call is made for the UsageError that a malformed value
    // raises.
    resolveNamed();
}

// Testing --from alone is enough for the pair, because check() has refused --to without it.
bool PeriodOptions::needsYearEndMonth() const {
    return yearOption_->count() > 0 || ytd_ ||
           (fromOption_->count() == 0 && quarterOption_->count() == 0 && monthOption_->count() == 0);
}

std::optional<Period> PeriodOptions::resolveNamed(int yearEndMonth) const {
    if (fromOption_->count() > 0) {
        Period period{parseDateArgument(from_, "--from"), parseDateArgument(to_, "--to")};
        // Equal days pass, as a period of one day.
        if (period.to < period.from) {
            throw UsageError("--to " + to_ + " is before --from " + from_ +
                             "; the period must end on or after its start");
        }
        return period;
    }
    if (yearOption_->count() > 0) {
        const std::string form = "YYYY, such as 2025";
        // leadingYear() would accept "20255" for its first four digits, so the length is tested
        // here.
        if (year_.size() != 4) notAPeriod("--year", year_, form);
        return FinancialYearEnding(leadingYear(year_, "--year", form), yearEndMonth);
    }
    if (quarterOption_->count() > 0) {
        const std::string form = "YYYY-Qn, such as 2025-Q1 (quarters 1 to 4)";
        const int year = leadingYear(quarter_, "--quarter", form);
        // The length comes first, so that the characters at 4 to 6 exist when they are read. A
        // small q is taken too: "2025-q3" gives the year 2025 and '3' - '0' = 3.
        if (quarter_.size() != 7 || quarter_[4] != '-' || std::toupper(static_cast<unsigned char>(quarter_[5])) != 'Q' ||
            quarter_[6] < '1' || quarter_[6] > '4')
            notAPeriod("--quarter", quarter_, form);
        return CalendarQuarter(year, quarter_[6] - '0');
    }
    if (monthOption_->count() > 0) {
        const std::string form = "YYYY-MM, such as 2025-06 (months 01 to 12)";
        const int year = leadingYear(month_, "--month", form);
        // Any wrong form becomes month 0, which the range test below refuses along with "00" and
        // "13". "2025-06" gives 6, while "2025-6" is one character short and gives 0.
        const int month = month_.size() == 7 && month_[4] == '-' && digits(month_, 5, 2) ? std::stoi(month_.substr(5)) : 0;
        if (month < 1 || month > 12) notAPeriod("--month", month_, form);
        return CalendarMonth(year, month);
    }
    if (ytd_) return FinancialYearToDate(platform::today(), yearEndMonth);
    return std::nullopt;
}

Period PeriodOptions::resolve(int yearEndMonth) const {
    if (std::optional<Period> named = resolveNamed(yearEndMonth)) {
        // A named period says which days it is; --from and --to name them already.
        std::string what;
        // At most one of these holds once check() has passed, so no assignment replaces another.
        // With --from and --to the text stays empty and nothing is written.
        if (yearOption_->count() > 0) what = "--year " + year_ + ": the financial year";
        if (quarterOption_->count() > 0) what = "--quarter " + quarter_ + ":";
        if (monthOption_->count() > 0) what = "--month " + month_ + ":";
        if (ytd_) what = "--ytd: the financial year to date,";
        if (!what.empty()) {
            std::cerr << "brackwell: " << what << " from " << longDate(named->from) << " to " << longDate(named->to)
                      << "\n";
        }
        return *named;
    }
    // Reached only when no option names a period.
    const Period latest = LatestCompleteFinancialYear(platform::today(), yearEndMonth);
    std::cerr << "brackwell: no period given: the latest complete financial year, " << longDate(latest.from) << " to "
              << longDate(latest.to) << "\n";
    return latest;
}

void warnWhenNoTransactions(office::HostDatabase& database, const std::vector<std::string>& propertyCodes,
                            const Period& period) {
    // An empty list returns before the database is asked; the message would otherwise speak of
    // "none of the 0 properties".
    if (propertyCodes.empty() || database.hasTransactions(propertyCodes, period.from, period.to)) return;
    // Asked for only once the warning is certain. Without a value there are no days to suggest,
    // and the message says that the database is empty of transactions.
    const std::optional<std::pair<double, double>> days = database.transactionDays();
    std::cerr << "brackwell: warning: "
              << (propertyCodes.size() == 1 ? "the property " + propertyCodes.front() + " has no"
                                            : "none of the " + std::to_string(propertyCodes.size()) +
                                                  " properties has a")
              << " transaction from " << longDate(period.from) << " to " << longDate(period.to) << ", so "
              << (propertyCodes.size() == 1 ? "its statement shows" : "their statements show") << " only 0.00; "
              << (days ? "the database's transactions run from " + longDate(days->first) + " to " +
                             longDate(days->second)
                       : std::string("the database holds no transactions at all"))
              << "\n";
}

}  // namespace brackwell::cli
