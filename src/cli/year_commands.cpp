/*
 * Registers two sub-commands on a CLI11 application and works out what they print. While the
 * command line is parsed, option values land in shared argument objects; each command's callback
 * then checks them, settles the year-end month and prints. The month comes from the option, or
 * else from a database that is opened for it. Depreciation keeps no running balance: a year's
 * figures are worked out afresh from the purchase, and a year's closing value is the next year's
 * opening one. Figures go to standard output and notes about them to standard error.
 */
#include "cli/year_commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "accounting/depreciation.h"
#include "accounting/financial_year.h"
#include "cli/command_error.h"
#include "cli/data_location.h"
#include "cli/date_arguments.h"
#include "cli/run_scope.h"
#include "core/number_format.h"
#include "core/ole_date.h"
#include "core/variant.h"
#include "office/error_text.h"
#include "office/host_database.h"

namespace brackwell::cli {

namespace {

// A schedule stops here even when the value is not used up (diminishing value only
// approaches 0).
constexpr int kScheduleYears = 100;

// CLI11 writes into `month` through a reference, so the object must stay at one address until
// parsing is over. Call add() before resolve(), which reads `option`.
struct YearEndMonthOption {
    int month = 0;
    CLI::Option* option = nullptr;
    DataLocationOptions location;

    void add(CLI::App& command) {
        option = command
                     .add_option("--year-end-month", month,
                                 "Month (1-12) in which the financial year ends, each year numbered by the calendar "
                                 "year it ends in (12: calendar years); 0 also gives calendar years, numbered by the "
                                 "calendar year after. Default: YearEndMonth of the database's options row")
                     ->type_name("M")
                     ->check(CLI::Range(0, 12));
        location.add(command);
    }

    // The given month, or the options row's of the database (--data, --database or the
    // one the settings name).
    int resolve() const {
        // The count tells a typed 0, which is a valid choice, from the default 0 of an option that
        // was not given.
        if (option->count() > 0) return month;
        // Declared before the database, so that it is destroyed after it.
        std::unique_ptr<RunScope> scope = location.scope();
        office::HostDatabase database = office::HostDatabase::open(location.remedy("--year-end-month M"));
        database.requireTables({"options"});
        return database.validYearEndMonth("give --year-end-month M");
    }
};

// Cost and rate arrive as text, so that messages can quote them as typed; `cost` and `rate` hold
// nothing useful until readAmounts has run.
struct DepreciationArguments {
    std::string purchase;
    std::string costText;
    std::string rateText;
    double cost = 0;
    float rate = 0;
    std::string method;
    int year = 0;
    CLI::Option* yearOption = nullptr;
    bool schedule = false;
    bool exact = false;
    YearEndMonthOption yearEnd;
};

// A plain decimal number, all of `text`; nullopt for anything else (a comma, words, nan).
std::optional<double> finiteNumber(const std::string& text) {
    // strtod alone would also take leading blanks, hexadecimal, "inf" and "nan"; this filter turns
    // them away, while "1e3" still passes as 1000.
    if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Text made of allowed characters can still be no number: "1-2" stops strtod after the 1, and
    // "1e999" overflows to infinity.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Fills `cost` and `rate` from their texts, or throws a UsageError that names the option at fault.
void readAmounts(DepreciationArguments& args) {
    std::optional<double> cost = finiteNumber(args.costText);
    if (!cost || *cost < 0) {
        throw UsageError("--cost must be an amount such as 10000 or 1250.50, not '" + args.costText + "'");
    }
    std::optional<double> rate = finiteNumber(args.rateText);
    if (!rate || *rate < 0 || *rate > 100) {
        throw UsageError("--rate must be a percentage from 0 to 100 such as 10 or 12.5, not '" + args.rateText + "'");
    }
    args.cost = *cost == 0 ? 0 : *cost;  // no -0
    // The calculation takes the rate as a float. 12.5 is kept exactly, but a tiny rate such as
    // 1e-50 becomes 0 and is then handled as a rate of 0.
    args.rate = static_cast<float>(*rate);
}

// An amount as the statement prints it: two decimals, rounded as its "0.00" format rounds.
std::string cents(double amount) { return formatAmount(amount, '.'); }

// The financial-year number of the year of purchase: the calendar year it ends in.
int firstYear(double purchase, int yearEndMonth) {
    int year = ole::yearOf(purchase);
    // With a year-end month of 3, a purchase in June 2004 gives 2005 (6 is past 3) and one in
    // February 2004 gives 2004. Month 12 always keeps the calendar year, and 0 always gives the
    // next.
    return static_cast<int>(ole::monthOf(purchase)) <= yearEndMonth ? year : year + 1;
}

// One year of the schedule: the opening value and the year's depreciation.
struct YearFigures {
    double opening = 0;
    double depreciation = 0;
};

// `opening` goes into the calculation holding the cost and comes back as the year's opening value,
// so each call must start again from args.cost. Callers also ask for the year after the one they
// show, 10000 at most for --year, which still fits the 16-bit year.
YearFigures figuresOf(const DepreciationArguments& args, double purchase, int year, int yearEndMonth) {
    YearFigures figures{args.cost, 0};
    try {
        YearDepnFor(purchase, figures.opening, static_cast<std::int16_t>(year), args.rate, args.method,
                    figures.depreciation, yearEndMonth);
    } catch (const Error& error) {
        throw RunFailure("cannot work out the depreciation of " + args.costText + " at " + args.rateText +
                         " %: " + office::errorText(error) + "; the cost is too large for the calculation");
    }
    return figures;
}

// Whether the method works `year` out (a year after its last gives the same opening value
// as the year after it).
bool workedOut(const DepreciationArguments& args, double purchase, int year, int yearEndMonth) {
    return figuresOf(args, purchase, year + 1, yearEndMonth).opening != figuresOf(args, purchase, year, yearEndMonth).opening;
}

// The notes go to standard error, so that a script reading the output gets just the two figures.
void printYear(const DepreciationArguments& args, double purchase, int yearEndMonth) {
    YearFigures figures = figuresOf(args, purchase, args.year, yearEndMonth);
    auto shown = [&](double amount) { return args.exact ? text::fromDouble(amount) : cents(amount); };
    std::cout << "opening " << shown(figures.opening) << "\n"
              << "depreciation " << shown(figures.depreciation) << "\n";
    // The notes speak of a schedule, and there is none here: a cost of 0 would otherwise be
    // reported as a value used up.
    if (args.cost == 0 || args.rate == 0) return;
    const int first = firstYear(purchase, yearEndMonth);
    if (args.year < first) {
        std::cerr << "brackwell: note: the asset's first financial year is " << first << ", after " << args.year
                  << "; the figures shown are not a year of its schedule\n";
    } else if (figures.opening == 0) {
        // Tested before workedOut, because openings of 0 in two successive years are equal as well
        // and would get the wrong note.
        std::cerr << "brackwell: note: the value was used up before " << args.year
                  << "; the depreciation shown is that of the last year worked out\n";
    } else if (!workedOut(args, purchase, args.year, yearEndMonth)) {
        std::cerr << "brackwell: note: the schedule stops before " << args.year
                  << "; the figures shown are those the last year worked out left\n";
    }
}

void printSchedule(const DepreciationArguments& args, double purchase, int yearEndMonth) {
    if (args.cost == 0 || args.rate == 0) {
        std::cout << "Nothing to depreciate: the " << (args.cost == 0 ? "cost" : "rate") << " is 0.\n";
        return;
    }
    std::printf("%6s %16s %16s %16s\n", "Year", "Opening", "Depreciation", "Closing");
    const int first = firstYear(purchase, yearEndMonth);
    for (int year = first; year < first + kScheduleYears; ++year) {
        YearFigures figures = figuresOf(args, purchase, year, yearEndMonth);
        double closing = figuresOf(args, purchase, year + 1, yearEndMonth).opening;
        // An unchanged value means the method did nothing for this year, so the loop ends before
        // printing a row for it. `year - first` is then the number of rows already printed: 10
        // when the first year is 2005 and this one is 2015.
        if (closing == figures.opening) {
            std::printf("(the %s schedule stops after %d years; %s is left undepreciated)\n",
                        args.method == "SL" ? "straight-line" : "diminishing-value", year - first,
                        cents(figures.opening).c_str());
            return;
        }
        std::printf("%6d %16s %16s %16s\n", year, cents(figures.opening).c_str(), cents(figures.depreciation).c_str(),
                    cents(closing).c_str());
        if (closing == 0) {
            // The last year can close at 0 although its depreciation is less than its opening
            // value; an opening of 500.40 less 500.00 leaves 0.40 to explain.
            double remainder = figures.opening - figures.depreciation;
            if (remainder > 0) {
                std::printf("(the remainder of %s, below 1, is written off after %d)\n", cents(remainder).c_str(),
                            year);
            }
            return;
        }
    }
    std::printf("(stopped after %d years; the value is not used up yet)\n", kScheduleYears);
}

}  // namespace

void addYearStartCommand(CLI::App& app) {
    // The callback runs after this function has returned, so its copies of these pointers keep the
    // option targets alive.
    auto date = std::make_shared<std::string>();
    auto yearEnd = std::make_shared<YearEndMonthOption>();
    CLI::App* command = app.add_subcommand("year-start", "Print the first day of the financial year that holds DATE");
    command->add_option("DATE", *date, "A day, as YYYY-MM-DD")->required()->type_name("DATE");
    yearEnd->add(*command);
    command->footer(
        "The financial year starts on the first day of the month after the year-end month.\n\n"
        "Example:\n  brackwell year-start 2005-06-15 --year-end-month 3\n  2005-04-01");
    command->callback([date, yearEnd] {
        // Parsed first, so that a bad date is reported before any database is opened.
        double day = parseDateArgument(*date, "DATE");
        std::cout << ole::formatIso(YearStartFor(day, yearEnd->resolve())) << "\n";
    });
}

void addDepreciationCommand(CLI::App& app) {
    auto args = std::make_shared<DepreciationArguments>();
    CLI::App* command =
        app.add_subcommand("depreciation", "Print one year, or the schedule, of an asset's depreciation");
    command->add_option("--purchase", args->purchase, "Day of purchase, as YYYY-MM-DD")->required()->type_name("DATE");
    command->add_option("--cost", args->costText, "The asset's cost (its depreciable value), such as 1250.50")
        ->required()
        ->type_name("AMOUNT");
    command->add_option("--rate", args->rateText, "Yearly rate in percent (10 means 10 %)")
        ->required()
        ->type_name("PERCENT");
    // The transform stores the listed spelling, so "sl" becomes "SL"; printSchedule relies on this
    // when it compares the method with "SL".
    command->add_option("--method", args->method, "SL (straight line) or DV (diminishing value)")
        ->required()
        ->type_name("SL|DV")
        ->transform(CLI::IsMember({"SL", "DV"}, CLI::ignore_case));
    // Kept in a variable because --year has to name it as the option it excludes.
    CLI::Option* schedule = command->add_flag("--schedule", args->schedule,
                                              "Print every year from the year of purchase until the "
                                              "value is used up (amounts to the cent)");
    args->yearOption = command
                           ->add_option("--year", args->year,
                                        "Financial year N, numbered as --year-end-month says: print the opening "
                                        "value and the year's depreciation as the statement prints amounts")
                           ->type_name("N")
                           ->check(CLI::Range(1, 9999))
                           ->excludes(schedule);
    // Needing --year also rules out --exact with --schedule, since those two exclude each other.
    command
        ->add_flag("--exact", args->exact,
                   "With --year: print every digit the amounts hold (the shortest form that reads back the same)")
        ->needs(args->yearOption);
    args->yearEnd.add(*command);
    command->footer(
        "Examples:\n"
        "  brackwell depreciation --purchase 2004-06-15 --cost 10000 --rate 10 --method SL --year 2006 "
        "--year-end-month 3\n"
        "  opening 9166.67\n  depreciation 1000.00\n\n"
        "  brackwell depreciation --purchase 2004-06-15 --cost 10000 --rate 10 --method DV --schedule "
        "--year-end-month 3");
    command->callback([args] {
        // Both together are refused during parsing, so past this check exactly one of the two
        // modes is chosen.
        if (args->yearOption->count() == 0 && !args->schedule) {
            throw UsageError("give --year N for one year or --schedule for every year");
        }
        // Amounts and date are checked before the year-end month, which may need the database.
        readAmounts(*args);
        double purchase = parseDateArgument(args->purchase, "--purchase");
        int yearEndMonth = args->yearEnd.resolve();
        if (args->schedule) {
            printSchedule(*args, purchase, yearEndMonth);
        } else {
            printYear(*args, purchase, yearEndMonth);
        }
    });
}

}  // namespace brackwell::cli
