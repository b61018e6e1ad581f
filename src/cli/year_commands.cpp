#include "cli/year_commands.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "accounting/depreciation.h"
#include "accounting/financial_year.h"
#include "cli/command_error.h"
#include "cli/date_arguments.h"
#include "cli/host_database.h"
#include "core/ole_date.h"
#include "core/variant.h"

namespace brackwell::cli {

namespace {

// A schedule stops here even when the value is not used up (diminishing value only
// approaches 0; straight line ends by itself within 99 years).
constexpr int kScheduleYears = 100;

struct YearEndMonthOption {
    int month = 0;
    CLI::Option* option = nullptr;

    void add(CLI::App& command) {
        option = command
                     .add_option("--year-end-month", month,
                                 "Month (1-12) in which the financial year ends; 0 or 12 for calendar years. "
                                 "Default: YearEndMonth of the database's options row")
                     ->type_name("M")
                     ->check(CLI::Range(0, 12));
    }

    // The given month, or the options row's of the configured database.
    int resolve() const {
        if (option->count() > 0) return month;
        HostDatabase database = HostDatabase::open(
            "Give --year-end-month M, or point the settings at the database with "
            "'brackwell settings set Settings apppath DIR'");
        std::optional<double> stored = database.yearEndMonth();
        if (!stored) {
            throw RunFailure("the database's options row holds no YearEndMonth; give --year-end-month M");
        }
        if (*stored != std::floor(*stored) || *stored < 0 || *stored > 12) {
            throw RunFailure("the options row's YearEndMonth is " + text::fromDouble(*stored) +
                             ", not a month from 1 to 12; correct it or give --year-end-month M");
        }
        return static_cast<int>(*stored);
    }
};

struct DepreciationArguments {
    std::string purchase;
    double cost = 0;
    float rate = 0;
    std::string method;
    int year = 0;
    CLI::Option* yearOption = nullptr;
    bool schedule = false;
    YearEndMonthOption yearEnd;
};

std::string cents(double amount) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    return buffer;
}

// The financial-year number of the year of purchase: the calendar year it ends in.
int firstYear(double purchase, int yearEndMonth) {
    int year = ole::yearOf(purchase);
    return static_cast<int>(ole::monthOf(purchase)) <= yearEndMonth ? year : year + 1;
}

void printYear(const DepreciationArguments& args, double purchase, int yearEndMonth) {
    double opening = args.cost;
    double depreciation = 0;
    YearDepnFor(purchase, opening, static_cast<std::int16_t>(args.year), args.rate, args.method, depreciation,
                yearEndMonth);
    std::cout << "opening " << text::fromDouble(opening) << "\n"
              << "depreciation " << text::fromDouble(depreciation) << "\n";
}

void printSchedule(const DepreciationArguments& args, double purchase, int yearEndMonth) {
    if (args.cost == 0 || args.rate == 0) {
        std::cout << "Nothing to depreciate: the " << (args.cost == 0 ? "cost" : "rate") << " is 0.\n";
        return;
    }
    std::printf("%6s %16s %16s %16s\n", "Year", "Opening", "Depreciation", "Closing");
    int year = firstYear(purchase, yearEndMonth);
    for (int row = 0; row < kScheduleYears; ++row, ++year) {
        double opening = args.cost;
        double depreciation = 0;
        YearDepnFor(purchase, opening, static_cast<std::int16_t>(year), args.rate, args.method, depreciation,
                    yearEndMonth);
        if (opening == 0) return;
        double closing = args.cost;
        double next = 0;
        YearDepnFor(purchase, closing, static_cast<std::int16_t>(year + 1), args.rate, args.method, next, yearEndMonth);
        std::printf("%6d %16s %16s %16s\n", year, cents(opening).c_str(), cents(depreciation).c_str(),
                    cents(closing).c_str());
    }
    std::printf("(stopped after %d years; the value is not used up yet)\n", kScheduleYears);
}

}  // namespace

void addYearStartCommand(CLI::App& app) {
    auto date = std::make_shared<std::string>();
    auto yearEnd = std::make_shared<YearEndMonthOption>();
    CLI::App* command = app.add_subcommand("year-start", "Print the first day of the financial year that holds DATE");
    command->add_option("DATE", *date, "A day, as YYYY-MM-DD")->required()->type_name("DATE");
    yearEnd->add(*command);
    command->footer(
        "The financial year starts on the first day of the month after the year-end month.\n\n"
        "Example:\n  brackwell year-start 2005-06-15 --year-end-month 3\n  2005-04-01");
    command->callback([date, yearEnd] {
        double day = parseDateArgument(*date, "DATE");
        std::cout << ole::formatIso(YearStartFor(day, yearEnd->resolve())) << "\n";
    });
}

void addDepreciationCommand(CLI::App& app) {
    auto args = std::make_shared<DepreciationArguments>();
    CLI::App* command =
        app.add_subcommand("depreciation", "Print one year, or the schedule, of an asset's depreciation");
    command->add_option("--purchase", args->purchase, "Day of purchase, as YYYY-MM-DD")->required()->type_name("DATE");
    command->add_option("--cost", args->cost, "The asset's cost (its depreciable value)")
        ->required()
        ->type_name("AMOUNT")
        ->check(CLI::NonNegativeNumber);
    command->add_option("--rate", args->rate, "Yearly rate in percent (10 means 10 %)")
        ->required()
        ->type_name("PERCENT")
        ->check(CLI::Range(0.0, 100.0));
    command->add_option("--method", args->method, "SL (straight line) or DV (diminishing value)")
        ->required()
        ->type_name("SL|DV")
        ->check(CLI::IsMember({"SL", "DV"}));
    CLI::Option* schedule = command->add_flag("--schedule", args->schedule,
                                              "Print every year from the year of purchase until the "
                                              "value is used up (amounts to the cent)");
    args->yearOption = command
                           ->add_option("--year", args->year,
                                        "Financial year N, numbered by the calendar year it ends in: print the "
                                        "opening value and the year's depreciation with every digit")
                           ->type_name("N")
                           ->check(CLI::Range(1, 9999))
                           ->excludes(schedule);
    args->yearEnd.add(*command);
    command->footer(
        "Examples:\n"
        "  brackwell depreciation --purchase 2004-06-15 --cost 10000 --rate 10 --method SL --year 2006 "
        "--year-end-month 3\n"
        "  opening 9166.666641235352\n  depreciation 1000.0000305175781\n\n"
        "  brackwell depreciation --purchase 2004-06-15 --cost 10000 --rate 10 --method DV --schedule "
        "--year-end-month 3");
    command->callback([args] {
        if (args->yearOption->count() == 0 && !args->schedule) {
            throw UsageError("depreciation: give --year N for one year or --schedule for every year");
        }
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
