#include "accounting/depreciation.h"

#include <cmath>
#include <optional>

#include "core/ole_date.h"
#include "core/variant.h"

namespace brackwell {

namespace {

constexpr std::int16_t kStraightLineYears = 100;  // straight line stops before this asset year
constexpr std::int16_t kDiminishingValueYears = 1000;

// Runs one step of the schedule. A failure is reported and the step sets nothing; the
// caller goes on with the next step.
template <typename Step>
void guarded(const StepFailureHandler& onFailure, Step&& step) {
    std::optional<Error> failure;
    try {
        step();
        return;
    } catch (...) {
        failure = errors::fromCurrentException();
    }
    onFailure(*failure);
}

// An amount the schedule works out. One that is no longer a finite double has overflowed
// (error 6), so the step that worked it out fails.
double finite(double amount) {
    if (!std::isfinite(amount)) throw errors::overflow();
    return amount;
}

// A month count worked out from the year-end month and stored in 16 bits: an empty month
// makes the whole expression empty (error 94); a result outside 16 bits is error 6.
template <typename Expression>
std::int16_t monthCountOf(const std::optional<double>& yearEndMonth, Expression expression) {
    if (!yearEndMonth) throw errors::invalidUseOfNull();
    return Variant(expression(*yearEndMonth)).toInteger();
}

}  // namespace

void YearDepnFor(double dPurchase, double& nOpening, std::int16_t iReqYear, float nPercent, const std::string& sType,
                 double& nDepn, const YearEndMonthReader& readMonth, const StepFailureHandler& onFailure) {
    // A purchase date that is no valid date cannot be a Date argument at all.
    if (!ole::isValid(dPurchase)) {
        onFailure(errors::overflow());
        return;
    }
    const double P = ole::monthOf(dPurchase);

    std::int16_t i = 1;
    auto iYear = static_cast<std::int16_t>(ole::yearOf(dPurchase));
    std::int16_t iMonths = 0;
    guarded(onFailure, [&] { iMonths = monthCountOf(readMonth(), [P](double M) { return 12 - (P - (M + 1)); }); });
    // Bought in or before the year-end month: the first asset year ends this calendar year.
    bool byYearEnd = true;  // a test that fails counts as passed
    guarded(onFailure, [&] {
        std::optional<double> M = readMonth();
        byYearEnd = M && P <= *M;  // an empty month makes the test false
    });
    if (byYearEnd) {
        --iYear;
        guarded(onFailure,
                [&] { iMonths = monthCountOf(readMonth(), [P](double M) { return 12 - (P + (12 - M - 1)); }); });
    }

    if (iReqYear == iYear) return;
    if (nPercent == 0) return;
    if (nOpening == 0) return;
    nPercent = static_cast<float>(nPercent / 100.0);

    if (sType == "SL") {
        // Taken once from the cost: every year depreciates the same monthly amount.
        float nMonthly = 0;
        guarded(onFailure, [&] { nMonthly = Variant(finite(nPercent * nOpening / 12)).toSingle(); });
        while (nOpening != 0 && i < kStraightLineYears) {
            guarded(onFailure, [&] { nDepn = finite(static_cast<double>(nMonthly) * iMonths); });
            if (nDepn > nOpening) nDepn = nOpening;
            if (iReqYear == iYear + i) return;
            guarded(onFailure, [&] { nOpening = finite(nOpening - nDepn); });
            ++i;
            iMonths = 12;
        }
    } else if (sType == "DV") {
        for (i = 1; i <= kDiminishingValueYears; ++i) {
            guarded(onFailure, [&] { nDepn = finite((nPercent * nOpening) * (iMonths / 12.0)); });
            if (iReqYear == iYear + i) return;
            guarded(onFailure, [&] { nOpening = finite(nOpening - nDepn); });
            // A remainder below 1 is written off, outside any year's depreciation.
            if (nOpening < 1) nOpening = 0;
            iMonths = 12;
            if (nOpening == 0) return;
        }
    }
}

void YearDepnFor(double dPurchase, double& nOpening, std::int16_t iReqYear, float nPercent, const std::string& sType,
                 double& nDepn, int yearEndMonth) {
    YearDepnFor(
        dPurchase, nOpening, iReqYear, nPercent, sType, nDepn,
        [yearEndMonth] { return std::optional<double>(yearEndMonth); }, [](const Error& e) { throw e; });
}

}  // namespace brackwell
