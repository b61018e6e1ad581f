#include "office/statement_lines.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "core/number_format.h"
#include "office/run_error.h"

namespace brackwell::office {

namespace {

// A section as the engine walks it: its name and its named controls' texts.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> controls;

    const std::string& text(const char* control) const {
        static const std::string none;
        for (const auto& [name, text] : controls) {
            if (name == control) return text;
        }
        return none;
    }
};

// An amount as the statement prints it: an optional minus, digits, the separator and two
// digits. `where` says where it was printed, for the error.
template <typename Where>
Cents parseAmount(const std::string& text, char decimalSeparator, const Where& where) {
    auto fail = [&]() -> Cents {
        throw RunFailure("the statement printed '" + text + "' where an amount belongs (" + where() + ")");
    };
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    const std::size_t separator = text.size() >= 3 ? text.size() - 3 : 0;
    if (text.size() < i + 4 || text[separator] != decimalSeparator) return fail();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (i == separator) continue;
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return fail();
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, text[i] - '0', &value))
            throw RunFailure("the amount " + text + " (" + where() + ") is too large to add up exactly");
    }
    return Cents{negative ? -value : value};
}

}  // namespace

const char* blockName(Block block) {
    switch (block) {
        case Block::Income: return "Income";
        case Block::Expenses: return "Expenses";
        case Block::ManagementFees: return "Management fees";
        case Block::Depreciation: return "Depreciation";
    }
    return "";
}

Cents& Cents::operator+=(Cents other) {
    if (__builtin_add_overflow(value, other.value, &value))
        throw RunFailure("the figures are too large to add up exactly");
    return *this;
}

std::string plainAmount(Cents amount, char decimalSeparator) {
    const bool negative = amount.value < 0;
    // Written from the magnitude digit by digit, so that even the most negative value works.
    std::string digits;
    std::int64_t rest = amount.value;
    for (int place = 0; place < 3 || rest != 0; ++place) {
        digits.insert(digits.begin(), static_cast<char>('0' + std::llabs(rest % 10)));
        rest /= 10;
        if (place == 1) digits.insert(digits.begin(), decimalSeparator);
    }
    return (negative ? "-" : "") + digits;
}

Cents printedCents(double amount) {
    const std::string text = formatAmount(amount, '.');
    return parseAmount(text, '.', [] { return std::string("a computed amount"); });
}

StatementFigures& StatementFigures::operator+=(const StatementFigures& other) {
    income += other.income;
    expenses += other.expenses;
    netProfit += other.netProfit;
    depreciation += other.depreciation;
    netAfterDepreciation += other.netAfterDepreciation;
    return *this;
}

namespace {

// Reads each section as the engine hands it over: the block it belongs to follows from the
// sections before it in the property.
class StatementReader : public pagewright::EmittedVisitor {
public:
    explicit StatementReader(char decimalSeparator) : decimalSeparator_(decimalSeparator) {}

    void page(int) override {}
    void section(const std::string& name) override {
        finish();
        current_.name = name;
        current_.controls.clear();
        open_ = true;
    }
    void control(const std::string& name, std::string_view text) override {
        if (open_) current_.controls.emplace_back(name, std::string(text));
    }
    // The last section read, and with it the statement.
    std::vector<PropertyStatement> properties() {
        finish();
        return std::move(properties_);
    }

private:
    void finish() {
        if (open_) read(current_);
        open_ = false;
    }
    void read(const Section& section);

    char decimalSeparator_;
    Section current_;    // the section being read, reused from one to the next
    bool open_ = false;  // whether current_ holds a section not yet read
    std::vector<PropertyStatement> properties_;
    int groupHeaders_ = 0;  // of the current property: 1 in the income block, 2 in the expenses block
    int footers_ = 0;       // of the current property: 1 after the net profit, 2 after depreciation
};

void StatementReader::read(const Section& section) {
    if (section.name == "Header") {
        PropertyStatement& property = properties_.emplace_back();
        property.propertyCode = section.text("PA1");
        property.propertyAddress = section.text("PA2");
        property.ownerName = section.text("OA1");
        property.dateRange = section.text("DateRange");
        property.logo = section.text("reportlogo");
        groupHeaders_ = 0;
        footers_ = 0;
        return;
    }
    if (properties_.empty()) throw RunFailure("the statement emitted " + section.name + " before any property");
    PropertyStatement& property = properties_.back();
    const auto where = [&] { return section.name + " of property " + property.propertyCode; };
    const bool expenses = groupHeaders_ > 1;
    if (section.name == "GroupHeader") {
        ++groupHeaders_;
    } else if (section.name == "detail") {
        Block block = footers_ > 0 ? Block::Depreciation : expenses ? Block::Expenses : Block::Income;
        Cents amount = parseAmount(section.text("value"), decimalSeparator_, where);
        property.lines.push_back({block, section.text("code"), section.text("group"), amount});
        if (block == Block::Depreciation) property.figures.depreciation = amount;
    } else if (section.name == "GroupFooter") {
        Cents total = parseAmount(section.text("Value"), decimalSeparator_, where);
        // The management fee line closes the expense lines, just above their total.
        if (expenses && !property.lines.empty() && property.lines.back().block == Block::Expenses &&
            property.lines.back().accountCode == "Fees" && property.lines.back().description == "Management Fees")
            property.lines.back().block = Block::ManagementFees;
        (expenses ? property.figures.expenses : property.figures.income) = total;
    } else if (section.name == "footer") {
        Cents total = parseAmount(section.text("total"), decimalSeparator_, where);
        ++footers_;
        if (footers_ == 1) property.figures.netProfit = total;
        property.figures.netAfterDepreciation = total;
    }
}

}  // namespace

std::vector<PropertyStatement> readStatement(const pagewright::Engine& engine, char decimalSeparator) {
    StatementReader reader(decimalSeparator);
    engine.visitEmitted(reader);
    return reader.properties();
}

}  // namespace brackwell::office
