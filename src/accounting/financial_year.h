#pragma once
// The financial year fixed by the year-end month: its start for a given date.

#include <functional>
#include <optional>

#include "core/error.h"

namespace brackwell {

// Reads the year-end month each time a step needs it: the number, or nullopt when the
// value is empty. It may raise (no options row).
using YearEndMonthReader = std::function<std::optional<double>()>;
// Told of a failing step; the step then sets nothing and the next step runs.
using StepFailureHandler = std::function<void(const Error&)>;

// The first day of the financial year that contains dCurrentDate; 0 (30 December 1899)
// when the year-end month cannot be read.
double YearStartFor(double dCurrentDate, const YearEndMonthReader& readMonth, const StepFailureHandler& onFailure);
// The same for a known year-end month (0 to 12). Raises error 6 for a date, given or
// resulting, outside the valid range (1 January 100 to 31 December 9999).
double YearStartFor(double dCurrentDate, int yearEndMonth);

}  // namespace brackwell
