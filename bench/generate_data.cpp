// Writes a host database of a chosen size for the benchmarks: owners, their properties, a
// chart of accounts, revenue and expense transactions for every property and month,
// monthly disbursements with management fees, and chattels. The same seed gives the same
// file, byte for byte, on any machine: the random numbers come from our own generator, not
// from the standard library's distributions, whose results differ between libraries.
//
//   generate_data --output DIR [--properties N] [--transactions T] [--seed S]
//                 [--first-month YYYY-MM] [--months M] [--largest-owner P]
//
// --largest-owner P gives the first owner P properties (the others keep 1 to 6), for the
// memory of a statement per owner, which follows the largest owner.
//
// The file is DIR/property.mdb, an SQLite file in the host schema (the component looks for
// that name in its data folder whatever the format).

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/ole_date.h"
#include "data/sqlite_script.h"

namespace {

// The defaults describe a run given --output alone: 24 months from April 2023, so the last month
// of data is March 2025. parseOptions checks the ranges before anything reads them, and later code
// divides by months and by the number of planned properties without testing again.
struct Options {
    std::string output;
    long properties = 2000;
    long transactions = 1000000;
    std::uint64_t seed = 1;
    int firstYear = 2023;
    unsigned firstMonth = 4;
    int months = 24;
    long largestOwner = 0;  // properties of the first owner; 0: as any other
};

// splitmix64: small, fast and fully specified, so the sequence is the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Every draw advances the one shared state, so adding, dropping or reordering a draw anywhere
    // changes all values drawn after it. The sums and products are meant to overflow: unsigned
    // arithmetic wraps modulo 2^64.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // A whole number from lo to hi, both included.
    long between(long lo, long hi) { return lo + static_cast<long>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    // A double in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uses up one draw whatever p is. Since unit() stays below 1, a p of 0 never succeeds and a p
    // of 1 always does.
    bool chance(double p) { return unit() < p; }
    // An amount in cents from lo to hi.
    double amount(double lo, double hi) { return std::round((lo + unit() * (hi - lo)) * 100) / 100; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        // The list must not be empty, as its size is the divisor. The size also decides which item
        // a draw lands on, so lengthening a list changes the data that a given seed produces.
        return items[static_cast<std::size_t>(next() % items.size())];
    }

private:
    // The write functions take the generator by reference so that this state moves on between
    // them; a copy would replay the same numbers.
    std::uint64_t state_;
};

// One account of the chart: a revenue (1) or expense (2) group with its flags and the
// weight with which transactions fall into it.
struct Account {
    const char* code;
    const char* description;
    int type;
    bool taxable;
    bool excludePl;
    bool excludeDisburse;
    // Relative to the other accounts of the same type only. The revenue weights add up to 40, so
    // the 30 of account 100 stands for three quarters of the revenue draws.
    double weight;
    // Bounds of the drawn amount. writeTransactions scales expenses by 0.4 afterwards, so 150 to
    // 900 for account 200 ends up as 60 to 360.
    double low;
    double high;
};

// Accounts 100 and 105 must stay the first two entries, because pickAccount returns their indexes
// 0 and 1 as literals.
const std::vector<Account> kAccounts = {
    {"100", "Rent Received", 1, true, false, false, 30, 280, 950},
    {"105", "Commercial Rent", 1, true, false, false, 3, 1500, 6000},
    {"110", "Water Rates Recovered", 1, true, false, false, 4, 20, 120},
    {"120", "Bond Received", 1, false, true, true, 1, 1200, 3800},
    {"130", "Insurance Claim Proceeds", 1, false, false, false, 0.4, 200, 9000},
    {"140", "Tenant Damage Recovery", 1, true, false, true, 0.6, 50, 900},
    {"150", "Funds Introduced by Owner", 1, false, true, true, 0.5, 500, 5000},
    {"160", "Letting Fee Recovered", 1, false, false, false, 0.5, 100, 600},
    {"200", "Rates", 2, true, false, false, 8, 150, 900},
    {"205", "Water Charges", 2, true, false, false, 7, 30, 220},
    {"210", "Insurance", 2, true, false, false, 5, 80, 400},
    {"220", "Repairs & Maintenance", 2, true, false, false, 9, 40, 2500},
    {"225", "Body Corporate Levies", 2, true, false, false, 3, 300, 1600},
    {"230", "Advertising", 2, true, false, false, 1, 40, 300},
    {"235", "Letting Fees", 2, true, false, false, 1, 300, 700},
    {"240", "Lawns & Gardens", 2, true, false, false, 4, 40, 160},
    {"245", "Cleaning", 2, true, false, false, 2, 60, 400},
    {"250", "Legal Fees", 2, true, false, false, 0.5, 200, 1800},
    {"255", "Healthy Homes Compliance", 2, true, false, false, 0.5, 300, 4000},
    {"260", "Pest Control", 2, true, false, false, 0.8, 90, 350},
    {"265", "Mortgage Interest", 2, true, false, false, 6, 400, 2600},
    {"270", "Mortgage Principal", 2, false, false, false, 4, 300, 2000},
    {"280", "Bond Refunded", 2, false, true, false, 1, 1200, 3800},
    {"290", "Owner Drawings", 2, false, true, false, 1, 200, 3000},
};

// Transactions booked under a group that the chart does not hold, as hosts' databases have
// them after an account was deleted: the statement's joins must leave them out.
const std::vector<std::string> kOrphanGroups = {"199", "299", "OLD"};

// The names with an apostrophe also lead to owner codes with one, which exercises the quoting in
// whatever reads the database. The inserts here bind their values, so they need no escaping.
const std::vector<std::string> kSurnames = {
    "Harwood", "McKenzie", "O'Brien", "Nguyen", "Tamaki", "Patel", "Smith", "Williams", "Brown", "Wilson",
    "Taylor", "Anderson", "Thompson", "Walker", "Te Whare", "Ngata", "Singh", "Chen", "Li", "O'Connor",
    "D'Souza", "MacDonald", "Fraser", "Campbell", "Stewart", "Robertson", "Kaur", "Kim", "Park", "Müller",
};
const std::vector<std::string> kGiven = {"Fiona", "Declan", "Linh", "Peter", "Aroha", "Mere", "James", "Sarah",
                                         "Rangi", "Priya", "Wei", "Hemi", "Olivia", "Jack", "Ana", "Tom"};
const std::vector<std::string> kStreets = {"Kowhai Street", "Bealey Avenue", "Marine Parade", "Victoria Avenue",
                                           "Jervois Road", "Clifton Terrace", "Papanui Road", "Rimu Road",
                                           "Kapiti Road", "Carlton Gore Road", "Ponsonby Terrace", "Bay Drive",
                                           "Mana Esplanade", "Queen Street", "Great North Road", "High Street"};
const std::vector<std::pair<std::string, std::string>> kSuburbs = {
    {"Remuera", "Auckland 1050"},        {"Herne Bay", "Auckland 1011"},     {"Kelburn", "Wellington 6012"},
    {"Merivale", "Christchurch 8014"},   {"Paraparaumu", "Paraparaumu 5032"}, {"Newmarket", "Auckland 1023"},
    {"Mount Albert", "Auckland 1025"},   {"Paremata", "Porirua 5024"},       {"Titahi Bay", "Porirua 5022"},
    {"Riccarton", "Christchurch 8041"},  {"Hamilton East", "Hamilton 3216"}, {"Mount Maunganui", "Tauranga 3116"},
    {"Roslyn", "Dunedin 9010"},          {"Ōnehunga", "Auckland 1061"},
};
const std::vector<std::string> kChattels = {"Carpet and drapes", "Heat pump", "Dishwasher", "Oven", "Range hood",
                                            "Washing machine", "Dryer", "Blinds", "Light fittings", "Hot water cylinder",
                                            "Extractor fan", "Garage door motor"};

// Throws rather than exits, so statements and the connection are released on the way to main,
// which prints the message and returns 1.
[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// The whole text must be a decimal number: "12x" fails because parsing stops before the x, and an
// empty or overflowing value fails through ec. A minus sign is accepted here; parseOptions rejects
// negative sizes later.
long toLong(std::string_view text, const char* option) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) fail(std::string(option) + " needs a whole number");
    return value;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Each option takes a value, so this test comes before the name is looked at: a lone
        // unknown option as the last argument is reported as missing its value. When an option is
        // repeated, the last value wins.
        if (i + 1 >= argc) fail("missing value after " + std::string(arg));
        const std::string_view value = argv[++i];
        if (arg == "--output") {
            options.output = value;
        } else if (arg == "--properties") {
            options.properties = toLong(value, "--properties");
        } else if (arg == "--transactions") {
            options.transactions = toLong(value, "--transactions");
        } else if (arg == "--seed") {
            // A negative seed is allowed and wraps to a large unsigned number, which is as good a
            // starting state as any other.
            options.seed = static_cast<std::uint64_t>(toLong(value, "--seed"));
        } else if (arg == "--largest-owner") {
            options.largestOwner = toLong(value, "--largest-owner");
        } else if (arg == "--months") {
            options.months = static_cast<int>(toLong(value, "--months"));
        } else if (arg == "--first-month") {
            // Only the shape is tested here; toLong rejects letters in either part. For "2023-04"
            // it yields 2023 and 4, and a part such as "-1" wraps to a huge unsigned month that
            // the range check below turns away.
            if (value.size() != 7 || value[4] != '-') fail("--first-month needs YYYY-MM");
            options.firstYear = static_cast<int>(toLong(value.substr(0, 4), "--first-month"));
            options.firstMonth = static_cast<unsigned>(toLong(value.substr(5), "--first-month"));
        } else {
            fail("unknown option " + std::string(arg));
        }
    }
    if (options.output.empty()) fail("--output DIR is required");
    // At least one property and one month are needed because writeTransactions divides by both
    // counts. Zero transactions is a valid request and gives a database without revenues, expenses
    // or disbursements.
    if (options.properties < 1 || options.transactions < 0 || options.months < 1 || options.largestOwner < 0 ||
        options.firstMonth < 1 ||
        options.firstMonth > 12)
        fail("sizes must be positive and the first month from 01 to 12");
    return options;
}

// The database under construction: one connection, one transaction, prepared inserts.
class Writer {
public:
    explicit Writer(const std::string& path) {
        // Clears away the result of an earlier run, since the tables are created afresh; a file
        // that does not exist is no error.
        std::filesystem::remove(path);
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("cannot create " + path + ": " + sqlite3_errmsg(db_));
        // Without a journal nothing can be rolled back, so a run that fails midway can leave an
        // unusable file. That costs little here, as the next run deletes it and starts over.
        exec("PRAGMA journal_mode = OFF");
        exec("PRAGMA synchronous = OFF");
        // SQLite fixes the page size when it first writes the database, so this has to come before
        // createTables.
        exec("PRAGMA page_size = 4096");
    }
    // sqlite3_close refuses to close while prepared statements are alive. The Insert objects are
    // locals of the write functions and are finalized before main lets go of the writer.
    ~Writer() { sqlite3_close(db_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The message belongs to SQLite and has to be freed before fail throws, hence the
            // copy.
            std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            fail("SQL failed: " + text + " in: " + sql.substr(0, 200));
        }
    }

    // Runs the host schema's statements one by one; the indexes are kept back and built
    // after the rows are in, which is several times faster than keeping them up to date.
    void createTables(std::vector<std::string>& indexes) {
        const std::string& schema = brackwell::dao::hostSchema();
        const char* rest = schema.c_str();
        while (*rest != '\0') {
            sqlite3_stmt* statement = nullptr;
            const char* tail = nullptr;
            // Compiles just the first statement of the remaining text and sets tail to the
            // character after it, which is how the loop steps through the script without splitting
            // on semicolons itself.
            if (sqlite3_prepare_v2(db_, rest, -1, &statement, &tail) != SQLITE_OK) fail(sqlite3_errmsg(db_));
            // The statement is null when the remaining piece holds only white space or comments,
            // as after the last semicolon.
            if (statement != nullptr) {
                std::string text(rest, static_cast<std::size_t>(tail - rest));
                // The match is on this exact spelling: a CREATE UNIQUE INDEX would not be held
                // back but run at once. A held-back index is compiled but never stepped, so it has
                // no effect until main executes its text.
                if (text.find("CREATE INDEX") != std::string::npos) {
                    indexes.push_back(text);
                } else if (sqlite3_step(statement) != SQLITE_DONE) {
                    fail(sqlite3_errmsg(db_));
                }
                sqlite3_finalize(statement);
            }
            rest = tail;
        }
    }

    // One prepared insert used for many rows: bind the parameters, numbered from 1, then call
    // run(). The setters return the object so that a row can be written as a chain.
    class Insert {
    public:
        Insert(sqlite3* db, const std::string& sql) : db_(db) {
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
        }
        ~Insert() { sqlite3_finalize(statement_); }
        Insert(const Insert&) = delete;
        Insert& operator=(const Insert&) = delete;

        Insert& text(int i, const std::string& value) {
            // SQLITE_TRANSIENT makes SQLite take its own copy. Callers pass temporaries, such as
            // joined address strings, that are gone before run() executes the statement.
            sqlite3_bind_text(statement_, i, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            return *this;
        }
        Insert& real(int i, double value) {
            sqlite3_bind_double(statement_, i, value);
            return *this;
        }
        Insert& integer(int i, long value) {
            sqlite3_bind_int64(statement_, i, value);
            return *this;
        }
        // True is stored as -1, not 1, so a query on these columns should compare with 0 rather
        // than with 1.
        Insert& yesNo(int i, bool value) { return integer(i, value ? -1 : 0); }
        Insert& null(int i) {
            sqlite3_bind_null(statement_, i);
            return *this;
        }
        void run() {
            if (sqlite3_step(statement_) != SQLITE_DONE) fail(sqlite3_errmsg(db_));
            // A reset alone keeps the bound values. Clearing them too means that a parameter left
            // unset in the next row becomes null instead of repeating this row's value.
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }

    private:
        // Borrowed from the Writer, which must outlive the insert; used only to fetch error
        // messages.
        sqlite3* db_;
        sqlite3_stmt* statement_ = nullptr;
    };

    // Returning by value works although Insert cannot be copied, because the object is built
    // directly in the caller's variable.
    Insert prepare(const std::string& sql) { return Insert(db_, sql); }

private:
    sqlite3* db_ = nullptr;
};

// Dates are numbers that count days, so the code adds and subtracts whole days directly: the first
// of a month plus 19 is the 20th.
double day(int year, unsigned month, unsigned dayOfMonth) { return brackwell::ole::fromCivil(year, month, dayOfMonth); }

// The first day of the month `offset` months after the first month of the data.
double monthStart(const Options& options, int offset) {
    // Counts months from January of the first year. With a start of April 2023 and an offset of 9
    // the index is 3 + 9 = 12, giving year 2023 + 1 and month 1: January 2024.
    const int index = static_cast<int>(options.firstMonth) - 1 + offset;
    return day(options.firstYear + index / 12, static_cast<unsigned>(index % 12 + 1), 1);
}

// Pads with zeros to at least width digits: "P", 42 and 6 give P000042. A number with more digits
// is kept whole, so codes stay distinct.
std::string numbered(const char* prefix, long number, int width) {
    std::string digits = std::to_string(number);
    return prefix + std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))), '0') +
           digits;
}

// What the later steps need to know of a property, kept in memory so that they need not query the
// database. The plans are made owner by owner, so owner numbers never decrease along the list.
struct PropertyPlan {
    std::string code;
    std::size_t owner;  // the owner's number, from 1
    std::string ownerCode;
    double weight;   // share of the transactions
    bool commercial;
};

// Rows written per table, for the closing message. The sold count is of chattels, not properties,
// and those are included in chattels as well.
struct Counts {
    long owners = 0, properties = 0, revenues = 0, expenses = 0, disbursements = 0, chattels = 0, sold = 0;
};

void writeAccounts(Writer& writer, double balanceDate) {
    // The values go in by column position, so a change to the glcodes table in the host schema has
    // to be matched here and in the bank row below.
    auto insert = writer.prepare(
        "insert into glcodes values (?1, ?2, ?3, ?4, 0, ?5, 0, ?6, ?7, ?8, 0)");
    for (const Account& account : kAccounts) {
        insert.text(1, account.code)
            .text(2, account.description)
            .yesNo(3, account.taxable)
            .integer(4, account.type)
            .real(5, balanceDate)
            .yesNo(6, account.excludePl)
            .yesNo(7, account.excludeDisburse)
            .yesNo(8, account.type == 1 && !account.excludeDisburse)
            .run();
    }
    // Type 3 is neither revenue nor expense, and the account is not in kAccounts, so no
    // transaction is ever booked to it. The parameters are numbered afresh: ?1 is the amount and
    // ?2 the date.
    auto bank = writer.prepare("insert into glcodes values ('900', 'Trust Bank Account', 0, 3, ?1, ?2, -1, -1, -1, 0, 0)");
    bank.real(1, 48210.55).real(2, balanceDate).run();
}

// Owners with 1 to 6 properties each (most with one or two), so that both the per-owner
// totals and the per-property blocks are exercised.
std::vector<PropertyPlan> writeOwnersAndProperties(Writer& writer, Random& random, const Options& options,
                                                   Counts& counts) {
    auto owner = writer.prepare("insert into owner values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    auto property = writer.prepare("insert into property values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // Repeats act as weights: 7 of the 12 entries are one or two. The average is 31 / 12, about
    // 2.6, so the default 2,000 properties come to roughly 770 owners.
    const std::vector<long> propertiesPerOwner = {1, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6};
    std::vector<PropertyPlan> plans;
    long ownerNumber = 0;
    while (static_cast<long>(plans.size()) < options.properties) {
        ++ownerNumber;
        const std::string& surname = random.pick(kSurnames);
        // Some owner codes carry the apostrophe of the name, as hosts' codes do.
        std::string prefix = surname.find('\'') != std::string::npos && random.chance(0.5) ? "O'" : "OW";
        // The running number alone makes the code unique; the prefix only varies its look, as in
        // OW000012 or O'000012.
        std::string code = numbered(prefix.c_str(), ownerNumber, 6);
        std::string name = random.chance(0.2) ? surname + " Family Trust" : random.pick(kGiven) + " " + surname;
        const auto& home = random.pick(kSuburbs);
        owner.text(1, code).text(2, name);
        owner.text(3, std::to_string(random.between(1, 240)) + " " + random.pick(kStreets)).text(4, home.first).text(5, home.second);
        // Of the ten equally likely values, 0 to 3 write a postal address (0 without its first
        // line), 4 to 6 write blanks and 7 to 9 write nulls, so readers meet both forms of an
        // absent address.
        const long postal = random.between(0, 9);
        if (postal < 4) {
            // A postal address, in full; now and then with its first line missing.
            if (postal == 0) owner.null(6); else owner.text(6, "PO Box " + std::to_string(random.between(100, 99999)));
            owner.text(7, random.pick(kStreets)).text(8, random.pick(kSuburbs).second);
        } else if (postal < 7) {
            owner.text(6, "").text(7, "").text(8, "");  // blank postal lines: the street address is used
        } else {
            owner.null(6).null(7).null(8);
        }
        owner.run();
        ++counts.owners;

        // With --largest-owner set, the first owner skips the draw of a property count. That
        // shifts the random sequence, so the rows after it differ too from a run without the
        // option.
        const long planned = ownerNumber == 1 && options.largestOwner > 0 ? options.largestOwner
                                                                           : random.pick(propertiesPerOwner);
        // Caps the last owner's share so that the total is exactly the number asked for. If
        // --largest-owner is at least --properties, the first owner gets them all.
        const long count = std::min<long>(planned, options.properties - static_cast<long>(plans.size()));
        for (long i = 0; i < count; ++i) {
            PropertyPlan plan;
            plan.code = numbered("P", static_cast<long>(plans.size()) + 1, 6);
            plan.owner = static_cast<std::size_t>(ownerNumber);
            plan.ownerCode = code;
            // From 0.5 up to just under 1.5, so the busiest property gets less than three times
            // the transactions of the quietest, apart from rounding.
            plan.weight = 0.5 + random.unit();
            plan.commercial = random.chance(0.08);
            const auto& where = random.pick(kSuburbs);
            // Days stop at 28 so that any drawn day exists in every month.
            const double acquired = day(static_cast<int>(random.between(1995, options.firstYear)),
                                        static_cast<unsigned>(random.between(1, 12)),
                                        static_cast<unsigned>(random.between(1, 28)));
            const bool sold = random.chance(0.03);
            const bool straightLine = random.chance(0.5);
            property.text(1, plan.code).text(2, code);
            property.text(3, (random.chance(0.3) ? std::to_string(random.between(1, 12)) + "/" : std::string()) +
                                 std::to_string(random.between(1, 300)) + " " + random.pick(kStreets));
            property.text(4, where.first).text(5, where.second).real(6, acquired);
            property.real(7, sold ? random.amount(300000, 1500000) : 0.0);
            // A fixed 2 for SL; for DV one of 5, 7.5 or 10.
            property.real(8, straightLine ? 2.0 : static_cast<double>(random.between(2, 4)) * 2.5);
            property.text(9, straightLine ? "SL" : "DV");
            property.real(10, random.chance(0.1) ? 0.0 : random.amount(40000, 400000));
            property.run();
            plans.push_back(plan);
            ++counts.properties;
        }
    }
    return plans;
}

void writeChattels(Writer& writer, Random& random, const Options& options, const std::vector<PropertyPlan>& plans,
                   Counts& counts) {
    auto chattel = writer.prepare("insert into chattel values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    const double dataEnd = monthStart(options, options.months);
    // Runs on across all properties, so ids are unique in the table and not just within a
    // property.
    long id = 0;
    for (const PropertyPlan& plan : plans) {
        // May be zero, so some properties have no chattels at all.
        const long count = random.between(0, 5);
        for (long i = 0; i < count; ++i) {
            const double purchased = day(static_cast<int>(random.between(2008, options.firstYear + options.months / 12)),
                                         static_cast<unsigned>(random.between(1, 12)),
                                         static_cast<unsigned>(random.between(1, 28)));
            const bool sold = random.chance(0.12);
            chattel.integer(1, ++id).text(2, plan.code).text(3, random.pick(kChattels));
            chattel.real(4, random.amount(300, 9000)).real(5, purchased);
            chattel.real(6, static_cast<double>(random.between(2, 10)) * 5.0);
            chattel.text(7, random.chance(0.6) ? "DV" : "SL");
            chattel.yesNo(8, sold);
            if (sold) {
                chattel.real(9, std::min(dataEnd - 1, purchased + static_cast<double>(random.between(200, 4000))));
                ++counts.sold;
            } else {
                chattel.null(9);
            }
            chattel.yesNo(10, random.chance(0.5));
            chattel.run();
            ++counts.chattels;
        }
    }
}

// The index of the account a transaction falls into, by weight, among revenue (type 1) or
// expense (type 2) accounts; commercial premises get commercial rent instead of rent.
std::size_t pickAccount(Random& random, int type, bool commercial) {
    // Only accounts of the wanted type count, so the weights of the two types never need to
    // balance each other.
    double total = 0;
    for (const Account& account : kAccounts)
        if (account.type == type) total += account.weight;
    // Walks along the weights until the point is used up. For revenue the total is 40: a unit of
    // 0.8 gives 32, less 30 leaves 2, less 3 is below zero, so account 105 is hit. A commercial
    // property keeps it, any other gets account 100 instead.
    double point = random.unit() * total;
    for (std::size_t i = 0; i < kAccounts.size(); ++i) {
        const Account& account = kAccounts[i];
        if (account.type != type) continue;
        point -= account.weight;
        if (point < 0) {
            // Rent is commercial rent on commercial premises, and only there.
            const std::string_view code = account.code;
            if (code == "100" && commercial) return 1;
            if (code == "105" && !commercial) return 0;
            return i;
        }
    }
    // Reached only if rounding in the subtractions leaves the point at zero or above after the
    // last matching account.
    return kAccounts.size() - 1;
}

// Spreads the transactions over the properties by weight and over the months evenly, in
// date order month by month as a host's database grows. About half are revenue (weekly rent
// makes most of it); expenses are many smaller bills.
void writeTransactions(Writer& writer, Random& random, const Options& options, const std::vector<PropertyPlan>& plans,
                       Counts& counts) {
    double totalWeight = 0;
    for (const PropertyPlan& plan : plans) totalWeight += plan.weight;
    std::vector<long> perProperty;
    long assigned = 0;
    for (const PropertyPlan& plan : plans) {
        // The cast rounds down, so the shares add up to no more than the total. Ten transactions
        // over three equal weights give 3 each, and the loop below hands the one left over to the
        // first property.
        perProperty.push_back(static_cast<long>(static_cast<double>(options.transactions) * plan.weight / totalWeight));
        assigned += perProperty.back();
    }
    for (std::size_t i = 0; assigned < options.transactions; i = (i + 1) % perProperty.size(), ++assigned)
        ++perProperty[i];

    auto revenue = writer.prepare("insert into revenues values (?1, ?2, ?3, ?4, ?5, ?6)");
    auto expense = writer.prepare("insert into expenses values (?1, ?2, ?3, ?4, ?5, ?6)");
    auto disbursement = writer.prepare("insert into disbursement values (?1, ?2, ?3, ?4, ?5)");
    // Indexed by owner number, which starts at 1, so slot 0 stays unused. The last plan holds the
    // highest number because plans are in owner order.
    std::vector<double> ownerRevenue(plans.empty() ? 1 : plans.back().owner + 1, 0.0);
    std::vector<std::string> ownerCodes(ownerRevenue.size());
    for (const PropertyPlan& plan : plans) ownerCodes[plan.owner] = plan.ownerCode;
    long revenueId = 0, expenseId = 0, disbursementId = 0;
    for (int month = 0; month < options.months; ++month) {
        const double first = monthStart(options, month);
        // Taken from the distance between two month starts, which gets month lengths and leap
        // years right without a table.
        const long days = static_cast<long>(monthStart(options, month + 1) - first);
        std::fill(ownerRevenue.begin(), ownerRevenue.end(), 0.0);
        for (std::size_t p = 0; p < plans.size(); ++p) {
            const PropertyPlan& plan = plans[p];
            // Splits a property's share over the months without losing any: 50 over 24 months is 2
            // a month, with one more in each of the first 2.
            const long count = perProperty[p] / options.months + (month < perProperty[p] % options.months ? 1 : 0);
            for (long t = 0; t < count; ++t) {
                const bool isRevenue = random.chance(0.5);
                const bool orphan = random.chance(0.002);
                // Picked for orphans too: the amount range and description come from a real
                // account, and only the group code is replaced.
                const Account& account = kAccounts[pickAccount(random, isRevenue ? 1 : 2, plan.commercial)];
                const std::string group = orphan ? random.pick(kOrphanGroups) : std::string(account.code);
                // A few refunds and corrections: negative amounts.
                double amount = random.amount(account.low, account.high) * (isRevenue ? 1.0 : 0.4);
                // Scaling by 0.4 can leave fractions of a cent, so the amount is rounded again.
                amount = std::round(amount * 100) / 100;
                if (random.chance(0.01)) amount = -amount;
                const double date = first + static_cast<double>(random.between(0, days - 1));
                // Both tables take the same six values in the same order, which lets one chain of
                // binds serve either.
                auto& insert = isRevenue ? revenue : expense;
                insert.integer(1, isRevenue ? ++revenueId : ++expenseId).text(2, plan.code).text(3, group);
                insert.real(4, date).real(5, amount).text(6, account.description).run();
                if (isRevenue) {
                    ++counts.revenues;
                    // Leaves out what the payout must not contain: orphan bookings, which have no
                    // account, and excluded accounts such as bonds. Negative amounts are added as
                    // they are and lower the sum. Expenses are not deducted.
                    if (!orphan && !account.excludeDisburse) ownerRevenue[plan.owner] += amount;
                } else {
                    ++counts.expenses;
                }
            }
        }
        // One disbursement per owner and month with revenue, on the 20th: 8.625 % fees.
        for (std::size_t o = 1; o < ownerRevenue.size(); ++o) {
            // Refunds can bring a month's sum to zero or below, and such an owner gets no
            // disbursement for it.
            if (ownerRevenue[o] <= 0) continue;
            // Rounded to cents first, with the payout as the remainder, so that the two add up to
            // the revenue: 1,000.00 gives fees of 86.25 and a payout of 913.75.
            const double fees = std::round(ownerRevenue[o] * 0.08625 * 100) / 100;
            disbursement.integer(1, ++disbursementId).text(2, ownerCodes[o]).real(3, first + 19).real(4, ownerRevenue[o] - fees);
            disbursement.real(5, fees).run();
            ++counts.disbursements;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Options are checked before any file is touched, so a mistyped command leaves an existing
        // database alone.
        const Options options = parseOptions(argc, argv);
        std::filesystem::create_directories(options.output);
        const std::string path = (std::filesystem::path(options.output) / "property.mdb").string();
        Writer writer(path);
        std::vector<std::string> indexes;
        writer.createTables(indexes);
        // One transaction around all the rows; otherwise SQLite would commit after every single
        // insert.
        writer.exec("BEGIN");
        Random random(options.seed);
        Counts counts;
        writer.exec("insert into options values (3)");
        // The day before the month after the data, that is its last day: 31 March 2025 with the
        // defaults.
        writeAccounts(writer, monthStart(options, options.months) - 1);
        // Has to run before the next two calls, which work from its plans. Those two draw from the
        // same generator, so swapping them would change the data for every seed.
        const std::vector<PropertyPlan> plans = writeOwnersAndProperties(writer, random, options, counts);
        writeChattels(writer, random, options, plans, counts);
        writeTransactions(writer, random, options, plans, counts);
        // Runs after the write functions have returned and before the commit, so the rows and
        // their indexes end up in the same transaction.
        for (const std::string& index : indexes) writer.exec(index);
        writer.exec("COMMIT");
        std::printf("%s: %ld owners, %ld properties, %ld revenues, %ld expenses, %ld disbursements, %ld chattels (%ld sold)\n",
                    path.c_str(), counts.owners, counts.properties, counts.revenues, counts.expenses,
                    counts.disbursements, counts.chattels, counts.sold);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "generate_data: " << e.what() << "\n";
        return 1;
    }
}
