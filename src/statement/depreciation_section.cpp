// The depreciation block: the property's own depreciation and its chattels' for the
// statement's financial year, scaled to the period, and the total after depreciation.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "accounting/year_end_option.h"
#include "core/error.h"
#include "core/number_format.h"
#include "core/ole_date.h"
#include "data/lookup.h"
#include "data/query_helpers.h"
#include "statement/owner_statement.h"

namespace brackwell {

namespace {

// The leading numeric part of a text, a period as its decimal separator; 0 when there is
// none (the empty text of a property without included chattels).
double leadingNumber(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    std::size_t begin = pos;
    auto digitsAt = [&](std::size_t& p) {
        std::size_t start = p;
        while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
        return p > start;
    };
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    bool whole = digitsAt(pos);
    bool fraction = false;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fraction = digitsAt(pos);
    }
    if (!whole && !fraction) return 0;
    std::size_t end = pos;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exponent = pos + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
        if (digitsAt(exponent)) end = exponent;
    }
    if (text[begin] == '+') ++begin;
    double value = 0;
    std::from_chars(text.data() + begin, text.data() + end, value);
    return value;
}

// Rounded half to even and written without decimals, exponent or digit grouping (and
// never as "-0").
std::string wholeNumber(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", text::roundHalfEven(value) + 0.0);
    return text;
}

bool yearEndsInDecember(const dao::RecordsetPtr& rsOptions) {
    try {
        std::optional<double> month = yearEndMonthOf(rsOptions)();
        return month && *month == 12;
    } catch (const Error&) {
        return false;  // the financial-year methods report an unreadable month themselves
    }
}

}  // namespace

std::int16_t OwnerStatement::FinancialYearOf(double date) {
    int startYear = ole::yearOf(report_.YearStartDate(date));
    // Financial years are numbered by the calendar year they end in; a year ending in
    // December is that calendar year itself.
    return static_cast<std::int16_t>(yearEndsInDecember(report_.rsOptions) ? startYear : startYear + 1);
}

void OwnerStatement::PrintDepreciation() {
    double dFrom = DateParam("DateFrom");
    double dTo = DateParam("DateTo");
    double nYearFraction = static_cast<double>(ole::daysBetween(dFrom, dTo)) / 365;
    if (std::fabs(nYearFraction - 1) < 0.05) nYearFraction = 1;
    std::int16_t iDepnYear = FinancialYearOf(dFrom);
    double nTotalDepreciation = 0;
    std::string code = PropertyCode();

    // One asset's depreciation for the requested year, scaled to the period; `opening`
    // comes back as the schedule leaves it. The columns are read in the call's order.
    auto periodShare = [&](dao::Recordset& rs, double& opening, const char* dateColumn, const char* rateColumn,
                           const char* methodColumn) {
        double depreciation = 0;
        double purchased = rs.Value(dateColumn).toDate();
        float rate = rs.Value(rateColumn).toSingle();
        std::string method = rs.Value(methodColumn).toText();
        report_.YearDepn(purchased, opening, iDepnYear, rate, method, depreciation);
        return nYearFraction * depreciation;
    };

    dao::RecordsetPtr rsDepn;
    sSQL = "select code, property.[When Acquired], property.[sale value], property.depn_rate as prop_rate, "
           "property.depn_method as prop_method, property.depn_value from property where Code = " +
           SqlQuoted(code);
    CreateRecordset(rsDepn, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
    while (!DataEOF(rsDepn)) {
        Variant saleValue = rsDepn->Value("sale value");
        if (!saleValue.isNull() && saleValue.toDouble() == 0) {
            double nChattelTotal = leadingNumber(LookupValue(
                "sum(purchase_value)", "chattel",
                " where included_yn <> 0 and property_code = " + SqlQuoted(rsDepn->Value("code").toText()), ""));
            double opening = rsDepn->Value("depn_value").toDouble() - nChattelTotal;
            double depreciation = periodShare(*rsDepn, opening, "When Acquired", "prop_rate", "prop_method");
            if (opening != 0) nTotalDepreciation += roundHalfEvenTo(depreciation, 2);
        }
        DataMoveNext(rsDepn);
    }

    dao::RecordsetPtr rsChattels;
    sSQL = "select * from chattel where property_Code = " + SqlQuoted(code);
    CreateRecordset(rsChattels, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
    while (!DataEOF(rsChattels)) {
        double opening = rsChattels->Value("purchase_value").toDouble();
        double depreciation = periodShare(*rsChattels, opening, "purchase_date", "depn_rate", "depn_method");
        if (opening != 0) {
            Variant sold = rsChattels->Value("sold_yn");
            if (!sold.isNull() && sold.toBoolean()) {
                double saleDate = rsChattels->Value("sale_date").toDate();
                std::int16_t saleYear = FinancialYearOf(saleDate);
                if (saleYear == iDepnYear) {
                    // Only the months held: from the start of the financial year to the
                    // month of sale, that month not counted.
                    double start = report_.YearStartDate(dFrom);
                    int months = 12 * (ole::yearOf(saleDate) - ole::yearOf(start)) +
                                 (static_cast<int>(ole::monthOf(saleDate)) - static_cast<int>(ole::monthOf(start)));
                    depreciation *= months / 12.0;
                } else if (saleYear < iDepnYear) {
                    depreciation = 0;  // sold in an earlier year; one sold later was held all through this one
                }
            }
            nTotalDepreciation += roundHalfEvenTo(depreciation, 2);
        }
        DataMoveNext(rsChattels);
    }

    if (nTotalDepreciation == 0) return;

    ReportSection& secDetail = Engine().Section("detail");
    secDetail.Control("code").Text("Depreciation");
    secDetail.Control("group").Text(nYearFraction == 1
                                        ? std::string()
                                        : "(" + wholeNumber(nYearFraction * 100) + "% of " +
                                              std::to_string(ole::yearOf(dFrom)) + " year)");
    secDetail.Control("value").Text(Formatted(nTotalDepreciation));
    Engine().PrintSection(secDetail.Name());

    ReportSection& secFooter = Engine().Section("footer");
    secFooter.Control("total").Text(Formatted(nTotalIncome - nTotalExpenses - nTotalDepreciation));
    Engine().PrintSection(secFooter.Name());
}

}  // namespace brackwell
