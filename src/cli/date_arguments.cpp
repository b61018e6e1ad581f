/*
 * Turns typed dates into OLE dates and OLE dates into readable text. An argument is checked for
 * its shape, then against the calendar, then for its year, so each mistake gets its own message.
 */
#include "cli/date_arguments.h"

#include <cctype>
#include <chrono>

#include "cli/command_error.h"
#include "core/ole_date.h"
#include "platform/locale.h"

namespace brackwell::cli {

namespace {

constexpr int kFirstYear = 101;

// The caller checks the length first, since text[i] is read without a bound.
bool digitsAt(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

double parseDateArgument(const std::string& text, const std::string& what) {
    // The size test must come first: the tests after it index up to text[9].
    bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' && digitsAt(text, 0, 4) &&
                  digitsAt(text, 5, 2) && digitsAt(text, 8, 2);
    if (!shaped) {
        throw UsageError(what + " '" + text + "' is not a date: write it as YYYY-MM-DD, for example 2004-04-01");
    }
    // With the digits checked, stoi has a number to read in each part; 2004-02-30 gets this far
    // and is refused by ok().
    std::chrono::year_month_day day{std::chrono::year(std::stoi(text.substr(0, 4))),
                                    std::chrono::month(static_cast<unsigned>(std::stoi(text.substr(5, 2)))),
                                    std::chrono::day(static_cast<unsigned>(std::stoi(text.substr(8, 2))))};
    if (!day.ok()) throw UsageError(what + " " + text + " is not a date: there is no such day");
    // The year before a date's financial year must still be a date the component holds,
    // and those begin with the year 100.
    if (day.year() < std::chrono::year(kFirstYear)) {
        // The leading 0 pads the year to 0101, the four digits that the shape test asks for.
        throw UsageError(what + " " + text + " is too early: give a date from 0" + std::to_string(kFirstYear) +
                         "-01-01 on");
    }
    return ole::fromCivil(day);
}

std::string longDate(double oleDate) {
    std::chrono::year_month_day day = ole::civil(oleDate);
    return std::to_string(static_cast<unsigned>(day.day())) + " " +
           platform::locale().monthName(static_cast<unsigned>(day.month())) + " " +
           std::to_string(static_cast<int>(day.year()));
}

}  // namespace brackwell::cli
