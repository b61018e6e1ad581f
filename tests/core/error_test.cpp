/*
 * Checks the Error objects that stand for the host language's run-time errors. One table calls
 * factories in `errors` and compares number, text and source; the later tests throw real
 * exceptions through trapped and look at what errors::fromCurrentException makes of them.
 */
#include "core/error.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace brackwell {
namespace {

struct ErrorCase {
    const char* name;
    // A std::function takes both a plain factory and a lambda; the lambdas serve the factories
    // that are called with a text, or, like typeMismatch, both with and without one.
    std::function<Error()> make;
    int number;
    const char* description;
};

class HostErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(HostErrors, CarryTheHostLanguagesNumberAndText) {
    Error e = GetParam().make();
    EXPECT_EQ(e.number(), GetParam().number);
    EXPECT_EQ(e.description(), GetParam().description);
    EXPECT_STREQ(e.what(), GetParam().description);
    EXPECT_EQ(e.source(), kComponentSource);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostErrors,
    ::testing::Values(
        ErrorCase{"DuplicateKey", errors::duplicateKey, 457,
                  "This key is already associated with an element of this collection"},
        ErrorCase{"InvalidUseOfNull", errors::invalidUseOfNull, 94, "Invalid use of Null"},
        ErrorCase{"TypeMismatch", [] { return errors::typeMismatch(); }, 13, "Type mismatch"},
        ErrorCase{"TypeMismatchWithWhat", [] { return errors::typeMismatch("\"x\" is not a date"); }, 13,
                  "Type mismatch: \"x\" is not a date"},
        ErrorCase{"Overflow", errors::overflow, 6, "Overflow"},
        ErrorCase{"SubscriptOutOfRange", errors::subscriptOutOfRange, 9, "Subscript out of range"},
        ErrorCase{"InvalidProcedureCall", [] { return errors::invalidProcedureCall("no decimals"); }, 5,
                  "Invalid procedure call or argument: no decimals"}),
    [](const auto& info) { return std::string(info.param.name); });

Error trapped(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        // This has to run inside the handler, because the exception is current only until the
        // catch block ends.
        return errors::fromCurrentException();
    }
    // Reached when the action did not throw. No test expects number 0, so a missing exception
    // fails the comparison.
    return Error(0, "", "");
}

TEST(ErrorFromException, KeepsAnErrorAsItIs) {
    Error e = trapped([] { throw Error(3021, "DAO.Recordset", "No current record."); });
    EXPECT_EQ(e.number(), 3021);
    EXPECT_EQ(e.source(), "DAO.Recordset");
    EXPECT_EQ(e.description(), "No current record.");
}

TEST(ErrorFromException, NamesOtherExceptions) {
    // Running out of memory has its own number, 7. Other foreign exceptions become 51 and carry
    // their what() text; a thrown int has no such text but still gets 51.
    EXPECT_EQ(trapped([] { throw std::bad_alloc(); }).number(), 7);
    Error e = trapped([] { throw std::logic_error("broken"); });
    EXPECT_EQ(e.number(), 51);
    EXPECT_NE(e.description().find("broken"), std::string::npos);
    EXPECT_EQ(trapped([] { throw 42; }).number(), 51);
}

}  // namespace
}  // namespace brackwell
