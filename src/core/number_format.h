#pragma once
// Amounts as text and the rounding of amounts: the "0.00" format of the statement's money
// columns, and rounding half to even on a double's own value.

#include <string>

namespace brackwell {

// The amount in the format "0.00": the double is first taken to its nearest decimal of 15
// significant digits (2.675 stays 2.675), which is then rounded half away from zero to two
// decimals (2.68, -2.68). A leading minus when negative, no thousands separator, and a
// zero result is "0.00", never "-0.00". Error 6 for an infinite or undefined amount.
std::string formatAmount(double value, char decimalSeparator);

// Rounds to `decimals` decimals on the double's own (binary) value: a value exactly half-way
// goes to the even neighbour (0.125 gives 0.12, 0.375 gives 0.38), any other to the nearer
// one (2.675, whose double lies below it, gives 2.67). Error 5 for negative decimals.
double roundHalfEvenTo(double value, int decimals);

}  // namespace brackwell
