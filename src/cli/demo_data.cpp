/*
 * Builds a fixed set of property accounts from constant tables and turns it into an SQL script for
 * a new database. databaseScript books the routine of each month and property, then the one-off
 * events, into a Ledger of revenues and expenses. disbursements sums that ledger by owner and
 * month, so it must run once the booking is complete. Script writes the schema, the reference
 * tables, the entries and the disbursements. The routine bookings share one Sequence, so the order
 * of its draws decides the amounts that follow.
 */
#include "cli/demo_data.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

#include "core/ole_date.h"
#include "core/variant.h"
#include "data/query_helpers.h"
#include "data/sqlite_script.h"

namespace brackwell::cli::demo {

namespace {

// The sample runs over the financial years 2025 and 2026: April 2024 to March 2026.
constexpr int kFirstYear = 2024;
// Month indexes count from here: 0 is April 2024 and 23 is March 2026.
constexpr unsigned kFirstMonth = 4;
// The span is also fixed by dates written out elsewhere: secondYear, bookEvents, balanceDate,
// latestFullYear and the year-end month 3. They have to move together.
constexpr int kMonths = 24;
// Management fee: 7.5 % of the disbursable revenue, plus 15 % GST.
constexpr double kFeeRate = 0.075 * 1.15;

struct Owner {
    const char* code;
    const char* name;
    const char* street[3];
    const char* postal[3];
};

// The codes are the keys that kProperties refers to. disbursements walks this table, so takings
// under a code that is not here would be paid to nobody.
const Owner kOwners[] = {
    {"HARWOOD",
     "Harwood Family Trust",
     {"14 Kowhai Street", "Remuera", "Auckland 1050"},
     {"PO Box 3381", "Shortland Street", "Auckland 1140"}},
    {"MCKENZIE", "Fiona McKenzie", {"27 Bealey Avenue", "Merivale", "Christchurch 8014"}, {"", "", ""}},
    {"OBRIEN", "Declan O'Brien", {"9 Marine Parade", "Paraparaumu Beach", "Paraparaumu 5032"}, {"", "", ""}},
    {"TAMAKI",
     "Tamaki Holdings Limited",
     {"Level 3, 120 Albert Street", "Auckland Central", "Auckland 1010"},
     {"PO Box 90211", "Victoria Street West", "Auckland 1142"}},
    {"NGUYEN", "Linh and Peter Nguyen", {"8 Seaview Road", "Paremata", "Porirua 5024"}, {"", "", ""}},
};

// The kind selects the bookings: commercial premises pay monthly rent to account 105 and have a
// pest treatment, units carry a body corporate levy, and houses and units alike have weekly rent
// and water charges.
enum class Kind { House, Unit, Commercial };

// acquired holds year, month and day, the order that Script::date expects.
struct Property {
    const char* code;
    const char* owner;
    const char* address[3];
    int acquired[3];
    Kind kind;
    double rent;  // weekly for homes, monthly for commercial premises
    double annualRates;
    double annualInsurance;
    bool lawns;
    double depnRate;
    const char* depnMethod;
    double buildingValue;  // depreciable value of the building, chattels aside
};

// The order of the rows matters: bookRegularMonth draws from the shared Sequence property by
// property, so a row added or moved changes the random amounts booked after it.
const Property kProperties[] = {
    {"HW01",
     "HARWOOD",
     {"2/45 Victoria Avenue", "Remuera", "Auckland 1050"},
     {2015, 3, 20},
     Kind::Unit,
     780,
     3120,
     1480,
     false,
     0,
     "SL",
     0},
    {"HW02",
     "HARWOOD",
     {"118 Jervois Road", "Herne Bay", "Auckland 1011"},
     {2012, 10, 5},
     Kind::House,
     1150,
     4680,
     2860,
     true,
     0,
     "SL",
     0},
    {"HW03",
     "HARWOOD",
     {"7 Clifton Terrace", "Kelburn", "Wellington 6012"},
     {2018, 6, 29},
     Kind::House,
     690,
     3940,
     2410,
     false,
     0,
     "SL",
     0},
    {"MK01",
     "MCKENZIE",
     {"33 Papanui Road", "Merivale", "Christchurch 8014"},
     {2009, 8, 1},
     Kind::House,
     620,
     2980,
     1960,
     false,
     3,
     "SL",
     285000},
    {"MK02",
     "MCKENZIE",
     {"Unit 4, 19 Riccarton Road", "Riccarton", "Christchurch 8011"},
     {2016, 11, 14},
     Kind::Unit,
     480,
     2140,
     1120,
     false,
     0,
     "SL",
     0},
    {"OB01",
     "OBRIEN",
     {"56 Rimu Road", "Paraparaumu", "Paraparaumu 5032"},
     {2019, 2, 8},
     Kind::House,
     560,
     2760,
     1690,
     true,
     0,
     "SL",
     0},
    {"OB02",
     "OBRIEN",
     {"3/12 Kapiti Road", "Paraparaumu", "Paraparaumu 5032"},
     {2021, 9, 30},
     Kind::Unit,
     595,
     2310,
     1240,
     false,
     0,
     "SL",
     0},
    {"TH01",
     "TAMAKI",
     {"Shop 2, 301 Great North Road", "Grey Lynn", "Auckland 1021"},
     {2020, 4, 1},
     Kind::Commercial,
     5200,
     8640,
     4350,
     false,
     2,
     "DV",
     640000},
    {"TH02",
     "TAMAKI",
     {"88 Carlton Gore Road", "Newmarket", "Auckland 1023"},
     {2021, 2, 15},
     Kind::Commercial,
     3900,
     6280,
     3320,
     false,
     2,
     "DV",
     410000},
    {"TH03",
     "TAMAKI",
     {"12 Ponsonby Terrace", "Ponsonby", "Auckland 1011"},
     {2017, 7, 21},
     Kind::House,
     720,
     3560,
     2130,
     false,
     0,
     "SL",
     0},
    {"TH04",
     "TAMAKI",
     {"5 Wairere Avenue", "Mount Albert", "Auckland 1025"},
     {2022, 3, 3},
     Kind::House,
     540,
     2890,
     1780,
     true,
     0,
     "SL",
     0},
    {"NG01",
     "NGUYEN",
     {"41 Mana Esplanade", "Paremata", "Porirua 5024"},
     {2014, 5, 16},
     Kind::House,
     650,
     3010,
     1830,
     true,
     0,
     "SL",
     0},
    {"NG02",
     "NGUYEN",
     {"17 Bay Drive", "Titahi Bay", "Porirua 5022"},
     {2023, 1, 27},
     Kind::House,
     600,
     2720,
     1650,
     false,
     0,
     "SL",
     0},
};

struct Account {
    const char* code;
    const char* description;
    int type;  // 1 revenue, 2 expense, 3 bank
    bool taxable;
    bool excludePl;
    bool excludeDisburse;
};

// The booking functions name these codes as literals, so a code changed here must change there
// too. excludeDisburse also decides whether a revenue counts towards the management fee.
const Account kAccounts[] = {
    {"100", "Rent Received", 1, true, false, false},
    {"105", "Commercial Rent", 1, true, false, false},
    {"110", "Water Rates Recovered", 1, true, false, false},
    {"120", "Bond Received", 1, false, true, true},
    {"130", "Insurance Claim Proceeds", 1, false, false, false},
    {"140", "Tenant Damage Recovery", 1, true, false, true},
    {"150", "Funds Introduced by Owner", 1, false, true, true},
    {"200", "Rates", 2, true, false, false},
    {"205", "Water Charges", 2, true, false, false},
    {"210", "Insurance", 2, true, false, false},
    {"220", "Repairs & Maintenance", 2, true, false, false},
    {"225", "Body Corporate Levies", 2, true, false, false},
    {"230", "Advertising", 2, true, false, false},
    {"235", "Letting Fees", 2, true, false, false},
    {"240", "Lawns & Gardens", 2, true, false, false},
    {"245", "Cleaning", 2, true, false, false},
    {"250", "Legal Fees", 2, true, false, false},
    {"255", "Healthy Homes Compliance", 2, true, false, false},
    {"260", "Pest Control", 2, true, false, false},
    {"265", "Mortgage Interest", 2, true, false, false},
    {"270", "Mortgage Principal", 2, false, false, false},
    {"280", "Bond Refunded", 2, false, true, false},
    {"900", "Trust Bank Account", 3, false, true, true},
};

// The dates are year, month and day. A year of 0 in sold marks a chattel still held, and both the
// sold flag and the sale date are written from it.
struct Chattel {
    const char* property;
    const char* description;
    double cost;
    int purchased[3];
    double rate;
    const char* method;
    bool included;  // part of the property's depreciable value
    int sold[3];    // {0, 0, 0} while held
};

const Chattel kChattels[] = {
    {"HW01", "Carpet and drapes", 6500, {2021, 7, 15}, 30, "DV", true, {0, 0, 0}},
    {"HW01", "Heat pump", 3400, {2023, 5, 20}, 20, "DV", true, {0, 0, 0}},
    {"HW02", "Dishwasher", 1450, {2020, 2, 10}, 25, "DV", false, {2025, 10, 15}},
    {"HW02", "Range hood", 780, {2024, 9, 3}, 20, "SL", false, {0, 0, 0}},
    {"MK01", "Hot water cylinder", 2100, {2019, 3, 31}, 10, "SL", true, {0, 0, 0}},
    {"MK02", "Oven", 1890, {2022, 6, 1}, 25, "DV", false, {0, 0, 0}},
    {"MK02", "Blinds", 1200, {2025, 8, 25}, 20, "SL", false, {0, 0, 0}},
    {"OB01", "Boundary fence", 4200, {2024, 12, 1}, 6, "SL", false, {0, 0, 0}},
    {"TH01", "Shop fit-out", 28000, {2020, 4, 1}, 10, "SL", true, {0, 0, 0}},
    {"TH02", "Air conditioning", 9600, {2023, 10, 12}, 20, "DV", true, {0, 0, 0}},
    {"TH03", "Washing machine", 950, {2019, 9, 9}, 40, "DV", false, {2024, 11, 30}},
    {"NG01", "Heat pump", 2900, {2025, 5, 5}, 20, "DV", false, {0, 0, 0}},
};

// bookRegularMonth picks with below(10), so the list must keep at least ten entries; further ones
// would not be drawn until that number grows.
const char* const kRepairs[] = {
    "Plumber - blocked drain",   "Electrician - faulty switch", "Replace tap washers", "Gutter clean",
    "Fix sticking ranch slider", "Glazier - cracked pane",      "Replace smoke alarm", "Repaint bathroom ceiling",
    "Handyman - fence palings",  "Locksmith - replace lock",
};

// The amount is positive for income and expense alike; the Ledger list that holds the entry tells
// which it is. The date is an OLE date.
struct Entry {
    std::string property;
    std::string account;
    double date;
    double amount;
    std::string description;
};

// Rounds halves away from zero: 1150 * 52 / 12 = 4983.333... becomes 4983.33.
double cents(double amount) { return std::round(amount * 100) / 100; }

// A fixed pseudo-random sequence (Park and Miller's minimal standard generator), so that
// the sample is the same on every machine.
class Sequence {
public:
    // The product needs 64 bits, as a state near 2147483646 times 48271 overflows 32. The modulus
    // is prime, so a state that starts from 1 to 2147483646 never becomes 0. The first call gives
    // 402047286.
    std::uint32_t next() {
        state_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * 48271u) % 2147483647u);
        return state_;
    }
    // A whole number from 0 to n - 1.
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    // The seed must not be 0 or a multiple of the modulus, or each draw would be 0.
    std::uint32_t state_ = 20250401;
};

struct Month {
    int year;
    unsigned month;
    // The day must exist in the month. The bookings go no later than the 28th, which February has
    // too.
    double day(unsigned d) const { return ole::fromCivil(year, month, d); }
    bool is(int y, unsigned m) const { return year == y && month == m; }
    // The sample's second financial year, from April 2025.
    bool secondYear() const { return year > 2025 || (year == 2025 && month >= 4); }
};

// Counts in months from January of the first year: index 9 gives 3 + 9 = 12, which is year 2024 +
// 1 and month 0 + 1, January 2025.
Month monthAt(int index) {
    int zeroBased = static_cast<int>(kFirstMonth) - 1 + index;
    return {kFirstYear + zeroBased / 12, static_cast<unsigned>(zeroBased % 12 + 1)};
}

bool in(unsigned month, std::initializer_list<unsigned> months) {
    for (unsigned m : months) {
        if (m == month) return true;
    }
    return false;
}

// Rent after the April 2025 review: homes up 4 % to the next 5 dollars a week,
// commercial leases up 3 %.
double rentFor(const Property& p, const Month& m) {
    if (!m.secondYear()) return p.rent;
    // HW01's 780 a week becomes 811.20, which is 162.24 fives, so 163 * 5 = 815. TH01's 5200 a
    // month becomes 5356.
    return p.kind == Kind::Commercial ? cents(p.rent * 1.03) : std::ceil(p.rent * 1.04 / 5) * 5;
}

// Collects the entries in booking order. Both methods round to cents on the way in, so the
// disbursements are summed from the same amounts that reach the database.
class Ledger {
public:
    std::vector<Entry> revenues;
    std::vector<Entry> expenses;

    void income(const Property& p, const char* account, double date, double amount, std::string description) {
        revenues.push_back({p.code, account, date, cents(amount), std::move(description)});
    }
    void expense(const Property& p, const char* account, double date, double amount, std::string description) {
        expenses.push_back({p.code, account, date, cents(amount), std::move(description)});
    }
};

// Books one property's routine for one month. It draws from the sequence for water and for
// repairs, so a draw added, dropped or reordered here changes the random amounts that come later.
void bookRegularMonth(Ledger& ledger, Sequence& sequence, const Property& p, const Month& m, int index) {
    // Rent day moves through the 1st, 2nd and 3rd: April 2024 on the 1st, May on the 2nd, June on
    // the 3rd, July on the 1st again.
    const unsigned rentDay = 1 + static_cast<unsigned>(index % 3);
    const double rise = m.secondYear() ? 1.07 : 1.0;
    if (p.kind == Kind::Commercial) {
        ledger.income(p, "105", m.day(rentDay), rentFor(p, m), "Monthly rent");
    } else if (!(std::string(p.code) == "MK02" && m.is(2025, 8))) {
        // Fifty-two weeks spread over twelve months: 780 a week gives 3380.00. MK02 has no rent in
        // August 2025, between the bond refund and the new tenancy that bookEvents records.
        ledger.income(p, "100", m.day(rentDay), rentFor(p, m) * 52 / 12, "Rent");
    }
    if (in(m.month, {8, 11, 2, 5})) {
        // A quarter of the year's rates: HW01 pays 3120 / 4 = 780.00 in the first year and 3120 *
        // 1.07 / 4 = 834.60 in the second.
        ledger.expense(p, "200", m.day(20), p.annualRates * rise / 4, "Rates instalment");
    }
    if (p.kind != Kind::Commercial && in(m.month, {7, 10, 1, 4})) {
        // From 160.00 to 279.99. The very first draw of the sample is this one for HW01 in April
        // 2024: 402047286 % 12000 = 11286, so the charge is 272.86.
        double water = 160 + sequence.below(12000) / 100.0;
        ledger.expense(p, "205", m.day(12), water, "Water charges");
        Month next = monthAt(index + 1);
        // The tenant repays the same amount on the 10th of the next month; the test keeps such a
        // repayment from falling after the last month of the sample.
        if (index + 1 < kMonths) ledger.income(p, "110", next.day(10), water, "Water recovered from tenant");
    }
    if (m.month == 9) {
        // HW01's premium of 1480 rises to 1657.60 in the second year.
        ledger.expense(p, "210", m.day(1), p.annualInsurance * (m.secondYear() ? 1.12 : 1.0), "Annual insurance");
    }
    if (p.kind == Kind::Unit && in(m.month, {6, 9, 12, 3})) {
        ledger.expense(p, "225", m.day(5), std::string(p.code) == "HW01" ? 1150 : 890, "Body corporate levy");
    }
    if (p.lawns) ledger.expense(p, "240", m.day(15), m.secondYear() ? 70 : 65, "Lawn mowing");
    if (p.kind == Kind::Commercial && m.month == 10) ledger.expense(p, "260", m.day(8), 240, "Annual pest treatment");
    // True for 35 of the 100 values, so roughly one month in three has a repair. The test draws a
    // number whether or not a repair follows.
    if (sequence.below(100) < 35) {
        // The amount runs from 85.00 to 950.99 and the day from 3 to 26. Each draw has its own
        // statement because C++ leaves the order of evaluating function arguments open, and the
        // sequence depends on that order.
        double amount = 85 + sequence.below(86600) / 100.0;
        unsigned day = 3 + sequence.below(24);
        const char* job = kRepairs[sequence.below(10)];
        ledger.expense(p, "220", m.day(day), amount, job);
    }
}

// The events of the two years that are not monthly routine.
void bookEvents(Ledger& ledger) {
    // The explicit return type keeps this a reference to the table's row instead of a copy.
    auto property = [](const std::string& code) -> const Property& {
        for (const Property& p : kProperties) {
            if (code == p.code) return p;
        }
        // A code that is not in the table would book its event to the first property, so the codes
        // below must match kProperties.
        return kProperties[0];
    };
    auto date = [](int y, unsigned m, unsigned d) { return ole::fromCivil(y, m, d); };

    // None of these events draws from the Sequence, so they can be changed without shifting the
    // random amounts of the routine months.
    const Property& hw03 = property("HW03");
    ledger.expense(hw03, "255", date(2024, 6, 18), 1840, "Healthy Homes assessment and insulation top-up");
    ledger.expense(hw03, "220", date(2025, 12, 9), 4785, "Storm damage - roof and spouting");
    ledger.income(hw03, "130", date(2026, 1, 22), 4350, "Insurance claim - storm damage");

    const Property& mk02 = property("MK02");
    // Accounts 280 and 120 hold the old and the new bond. The refund lowers the owner's August
    // payment, while the bond received raises September's without adding to the fee, as 120 is
    // excluded from disbursement.
    ledger.expense(mk02, "280", date(2025, 8, 4), 1920, "Bond refund - outgoing tenant");
    ledger.expense(mk02, "245", date(2025, 8, 6), 320, "End of tenancy clean");
    ledger.expense(mk02, "230", date(2025, 8, 7), 149, "Trade Me listing");
    ledger.income(mk02, "120", date(2025, 9, 1), 2080, "Bond received - new tenant");
    ledger.expense(mk02, "235", date(2025, 9, 1), 575, "Letting fee - new tenancy");

    const Property& ng02 = property("NG02");
    ledger.expense(ng02, "255", date(2024, 7, 11), 690, "Extractor fan installation");
    ledger.expense(ng02, "220", date(2024, 11, 6), 260, "Glazier - broken window");
    // The 260 recovered offsets the glazier's bill. Account 140 is excluded from disbursement, so
    // no fee is taken on it.
    ledger.income(ng02, "140", date(2024, 11, 19), 260, "Tenant reimbursement - broken window");

    ledger.income(property("OB01"), "150", date(2024, 11, 25), 3000, "Owner contribution towards new fence");
    ledger.expense(property("TH02"), "250", date(2025, 2, 17), 1380, "Lease renewal - deed of variation");

    const Property& th03 = property("TH03");
    // The mortgage runs through both years. Only the interest falls, from 980 to 890 in April
    // 2025.
    for (int index = 0; index < kMonths; ++index) {
        Month m = monthAt(index);
        ledger.expense(th03, "265", m.day(28), m.secondYear() ? 890 : 980, "Mortgage interest");
        ledger.expense(th03, "270", m.day(28), 1250, "Mortgage principal");
    }
}

// A code that is not in kAccounts counts as disbursable and so bears the fee.
bool excludedFromDisbursement(const std::string& account) {
    for (const Account& a : kAccounts) {
        if (account == a.code) return a.excludeDisburse;
    }
    return false;
}

// A property that is not in the table gets an empty owner code, which matches no row of kOwners,
// so its takings would reach no disbursement.
std::string ownerOf(const std::string& property) {
    for (const Property& p : kProperties) {
        if (property == p.code) return p.owner;
    }
    return {};
}

// The amount is what is left after the fee, and the fee stands beside it; OwnerManagementFees sums
// the fees column.
struct Disbursement {
    std::string owner;
    double date;
    double amount;
    double fees;
};

// Each owner is paid on the 20th of every month: the month's revenue less its expenses and
// the management fee on the disbursable revenue (nothing when the expenses take it all).
std::vector<Disbursement> disbursements(const Ledger& ledger) {
    struct Takings {
        double revenue = 0;
        double disbursable = 0;
        double expenses = 0;
    };
    // Keyed by owner code and month index, so that an owner's properties fall into one sum.
    std::map<std::pair<std::string, int>, Takings> byOwnerMonth;
    auto monthIndex = [](double date) {
        // The reverse of monthAt: 10 January 2025 gives 12 + 1 - 4 = 9. The two must agree, or
        // takings land in another month's payment.
        return (ole::yearOf(date) - kFirstYear) * 12 + static_cast<int>(ole::monthOf(date)) -
               static_cast<int>(kFirstMonth);
    };
    for (const Entry& e : ledger.revenues) {
        Takings& t = byOwnerMonth[{ownerOf(e.property), monthIndex(e.date)}];
        t.revenue += e.amount;
        // Excluded revenue still counts in full towards the payment; it is only left out of the
        // base for the fee.
        if (!excludedFromDisbursement(e.account)) t.disbursable += e.amount;
    }
    for (const Entry& e : ledger.expenses) byOwnerMonth[{ownerOf(e.property), monthIndex(e.date)}].expenses += e.amount;

    std::vector<Disbursement> result;
    for (const Owner& owner : kOwners) {
        for (int index = 0; index < kMonths; ++index) {
            // The [] operator adds zero takings for a month without entries, so each owner gets a
            // row for each of the 24 months.
            const Takings& t = byOwnerMonth[{owner.code, index}];
            // The rate comes to 0.08625, so 1000.00 of disbursable revenue bears a fee of 86.25.
            double fees = cents(t.disbursable * kFeeRate);
            double amount = cents(t.revenue - t.expenses - fees);
            Month m = monthAt(index);
            // MCKENZIE in August 2025 shows the floor at 0: MK01's rent of 2795.00 and the
            // recovered water reach 3354.98 at most, while the bond refund, clean, listing and
            // rates come to 3758.60. The fee is recorded all the same.
            result.push_back({owner.code, m.day(20), amount > 0 ? amount : 0, fees});
        }
    }
    return result;
}

// Builds one INSERT at a time: insert opens it, the value calls add to it, and end closes it. The
// values are matched to the columns by position alone, so the calls must follow the order of the
// column list.
class Script {
public:
    explicit Script(const std::string& schema) { out_ << schema << "\n"; }

    Script& insert(const std::string& table, const std::string& columns) {
        out_ << "INSERT INTO " << table << " (" << columns << ") VALUES (";
        // Reset for each statement, so that its first value has no comma before it.
        first_ = true;
        return *this;
    }
    Script& text(const std::string& value) { return raw(value.empty() ? "NULL" : SqlQuoted(value)); }
    Script& number(double value) { return raw(brackwell::text::fromDouble(value)); }
    // Taking the array by reference makes the compiler insist on exactly three numbers. A year of
    // 0 gives NULL; other dates are stored as OLE day numbers, as the entries' dates are.
    Script& date(const int (&ymd)[3]) {
        return ymd[0] == 0
                   ? raw("NULL")
                   : number(ole::fromCivil(ymd[0], static_cast<unsigned>(ymd[1]), static_cast<unsigned>(ymd[2])));
    }
    // True is -1, the value Access gives a Yes/No field.
    Script& flag(bool value) { return raw(value ? "-1" : "0"); }
    void end() { out_ << ");\n"; }

    std::string str() const { return out_.str(); }

private:
    Script& raw(const std::string& value) {
        out_ << (first_ ? "" : ", ") << value;
        first_ = false;
        return *this;
    }

    std::ostringstream out_;
    bool first_ = true;
};

// Adds up the chattels that count towards the property's depreciable value: 6500 + 3400 = 9900 for
// HW01. The std::string is needed because comparing two char pointers would compare addresses.
double includedChattelCost(const Property& p) {
    double total = 0;
    for (const Chattel& c : kChattels) {
        if (c.included && std::string(c.property) == p.code) total += c.cost;
    }
    return total;
}

void writeReferenceData(Script& script) {
    // Month 3 ends the financial year on 31 March, which is what latestFullYear and secondYear
    // assume.
    script.insert("options", "YearEndMonth").number(3).end();
    for (const Owner& o : kOwners) {
        script.insert("owner", "code, name, street1, street2, street3, postal1, postal2, postal3")
            .text(o.code)
            .text(o.name)
            .text(o.street[0])
            .text(o.street[1])
            .text(o.street[2])
            .text(o.postal[0])
            .text(o.postal[1])
            .text(o.postal[2])
            .end();
    }
    for (const Property& p : kProperties) {
        // depn_value is the building plus its included chattels: 640000 + 28000 = 668000 for TH01.
        script
            .insert("property",
                    "Code, ownercode, address1, address2, address3, [When Acquired], [sale value], "
                    "depn_rate, depn_method, depn_value")
            .text(p.code)
            .text(p.owner)
            .text(p.address[0])
            .text(p.address[1])
            .text(p.address[2])
            .date(p.acquired)
            .number(0)
            .number(p.depnRate)
            .text(p.depnMethod)
            .number(p.buildingValue + includedChattelCost(p))
            .end();
    }
    // The last day of the sample, given to each account whatever its type.
    const int balanceDate[3] = {2026, 3, 31};
    // Only the bank account gets a balance and is left out of the cashflow. pay_to_owner is
    // derived: set for revenue that is not excluded from disbursement, so for 100 but not for 120.
    for (const Account& a : kAccounts) {
        script
            .insert("glcodes",
                    "gl_code, description, taxable_yn, type, BankBalance, BalanceDate, exclude_cashflow, "
                    "exclude_pl, exclude_disburse, pay_to_owner, pay_extra_charges")
            .text(a.code)
            .text(a.description)
            .flag(a.taxable)
            .number(a.type)
            .number(a.type == 3 ? 48210.55 : 0)
            .date(balanceDate)
            .flag(a.type == 3)
            .flag(a.excludePl)
            .flag(a.excludeDisburse)
            .flag(a.type == 1 && !a.excludeDisburse)
            .flag(false)
            .end();
    }
    for (const Chattel& c : kChattels) {
        script
            .insert("chattel",
                    "property_code, description, purchase_value, purchase_date, depn_rate, depn_method, "
                    "sold_yn, sale_date, included_yn")
            .text(c.property)
            .text(c.description)
            .number(c.cost)
            .date(c.purchased)
            .number(c.rate)
            .text(c.method)
            .flag(c.sold[0] != 0)
            .date(c.sold)
            .flag(c.included)
            .end();
    }
}

// Serves both tables, which differ only in the name of the group column. That name goes into the
// SQL as it stands, so the caller supplies the brackets its blank requires.
void writeEntries(Script& script, const char* table, const char* groupColumn, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        script.insert(table, std::string("[Property Code], ") + groupColumn + ", [date], Amount, description")
            .text(e.property)
            .text(e.account)
            .number(e.date)
            .number(e.amount)
            .text(e.description)
            .end();
    }
}

}  // namespace

// The second of the sample's two years, both ends included. The demo uses it as the statement's
// period.
Period latestFullYear() { return {ole::fromCivil(2025, 4, 1), ole::fromCivil(2026, 3, 31)}; }

std::string databaseScript() {
    Ledger ledger;
    Sequence sequence;
    // Months outside, properties inside: swapping the loops would hand the random draws to other
    // bookings and change the sample.
    for (int index = 0; index < kMonths; ++index) {
        for (const Property& p : kProperties) bookRegularMonth(ledger, sequence, p, monthAt(index), index);
    }
    bookEvents(ledger);

    // The schema goes in first, since the INSERT statements need its tables.
    Script script(dao::hostSchema());
    writeReferenceData(script);
    writeEntries(script, "revenues", "[revenue group]", ledger.revenues);
    writeEntries(script, "expenses", "[expense group]", ledger.expenses);
    // Worked out from the finished ledger, so events such as the bond refund lower the payments
    // too.
    for (const Disbursement& d : disbursements(ledger)) {
        script.insert("disbursement", "owner, [date], amount, fees")
            .text(d.owner)
            .number(d.date)
            .number(d.amount)
            .number(d.fees)
            .end();
    }
    return script.str();
}

// The script is built whole in memory before createDatabase is called.
void writeDatabase(const std::string& path) { dao::createDatabase(path, databaseScript()); }

}  // namespace brackwell::cli::demo
