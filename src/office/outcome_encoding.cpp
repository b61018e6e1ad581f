/*
 * Flattens an OwnerOutcome into one run of bytes and rebuilds it. Nothing in the bytes names a
 * field, so appendOutcome and readOutcome must go through the same fields in the same order, and a
 * change to one needs the same change in the other. Numbers take eight bytes in the machine's own
 * byte order, which both ends must share; texts and lists are preceded by their length. ByteReader
 * moves one position forward through the bytes and throws as soon as they cannot hold what is
 * asked for.
 */
#include "office/outcome_encoding.h"

#include <cstring>

namespace brackwell::office {

namespace {

// Every field is sent: a field added to these types must be added here too.
static_assert(sizeof(ShownBox) == 2 * sizeof(std::string), "ShownBox changed: send its new fields");
static_assert(sizeof(StatementLine) == 2 * sizeof(std::string) + 2 * sizeof(std::int64_t),
              "StatementLine changed: send its new fields");
static_assert(sizeof(StatementFigures) == 5 * sizeof(Cents), "StatementFigures changed: send its new fields");
static_assert(sizeof(PropertyStatement) ==
                  5 * sizeof(std::string) + sizeof(std::vector<StatementLine>) + sizeof(StatementFigures),
              "PropertyStatement changed: send its new fields");

// Negative amounts survive the unsigned form: -1 goes out as 2^64 - 1, and the cast in readCents
// turns it back into -1.
void appendCents(std::string& bytes, Cents amount) { appendNumber(bytes, static_cast<std::uint64_t>(amount.value)); }

Cents readCents(ByteReader& bytes) { return Cents{static_cast<std::int64_t>(bytes.number())}; }


}  // namespace

void appendNumber(std::string& bytes, std::uint64_t value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof raw);
}

// With the length in front a text may hold any byte, zeros included; "abc" takes 8 + 3 = 11 bytes.
void appendText(std::string& bytes, std::string_view text) {
    appendNumber(bytes, text.size());
    bytes.append(text);
}

std::uint64_t ByteReader::number() {
    std::uint64_t value = 0;
    // at_ never passes the end, so this subtraction cannot wrap. The position moves only after the
    // check.
    if (bytes_.size() - at_ < sizeof value) throw EncodingError("the message ends inside a number");
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
}

std::size_t ByteReader::count() {
    const std::uint64_t count = number();
    // With 24 bytes left, at most 24 / 8 = 3 things can follow. Dividing what is left, rather than
    // multiplying the count, keeps a huge count from overflowing.
    if (count > (bytes_.size() - at_) / sizeof(std::uint64_t))
        throw EncodingError("a count of " + std::to_string(count) + " runs past the message");
    return static_cast<std::size_t>(count);
}

std::string ByteReader::text() {
    const std::uint64_t size = number();
    // Compared with the bytes left, not as at_ + size, which could wrap round for a huge size and
    // pass.
    if (size > bytes_.size() - at_) throw EncodingError("the message ends inside a text");
    std::string text(bytes_.substr(at_, static_cast<std::size_t>(size)));
    at_ += static_cast<std::size_t>(size);
    return text;
}

void appendOutcome(std::string& bytes, const OwnerOutcome& outcome) {
    appendNumber(bytes, outcome.boxes.size());
    for (const ShownBox& box : outcome.boxes) {
        appendText(bytes, box.title);
        appendText(bytes, box.text);
    }
    appendText(bytes, outcome.failure);
    appendNumber(bytes, outcome.cancelled ? 1 : 0);
    // Widened with its sign first, so that a negative number of pages comes back unchanged.
    appendNumber(bytes, static_cast<std::uint64_t>(static_cast<std::int64_t>(outcome.pages)));
    appendNumber(bytes, outcome.statement.size());
    for (const PropertyStatement& property : outcome.statement) {
        appendText(bytes, property.propertyCode);
        appendText(bytes, property.propertyAddress);
        appendText(bytes, property.ownerName);
        appendText(bytes, property.dateRange);
        appendText(bytes, property.logo);
        appendNumber(bytes, property.lines.size());
        for (const StatementLine& line : property.lines) {
            appendNumber(bytes, static_cast<std::uint64_t>(line.block));
            appendText(bytes, line.accountCode);
            appendText(bytes, line.description);
            appendCents(bytes, line.amount);
        }
        const StatementFigures& figures = property.figures;
        // This order is part of the format; the list of pointers in readOutcome has to match it.
        for (Cents amount : {figures.income, figures.expenses, figures.netProfit, figures.depreciation,
                             figures.netAfterDepreciation})
            appendCents(bytes, amount);
    }
}

OwnerOutcome readOutcome(ByteReader& bytes) {
    OwnerOutcome outcome;
    // count() has already bounded the number by the bytes left, so the resize stays in proportion
    // to the message. The bound is loose, as a box needs two lengths, 16 bytes, at least.
    outcome.boxes.resize(bytes.count());
    for (ShownBox& box : outcome.boxes) {
        box.title = bytes.text();
        box.text = bytes.text();
    }
    outcome.failure = bytes.text();
    outcome.cancelled = bytes.number() != 0;
    outcome.pages = static_cast<int>(static_cast<std::int64_t>(bytes.number()));
    outcome.statement.resize(bytes.count());
    for (PropertyStatement& property : outcome.statement) {
        property.propertyCode = bytes.text();
        property.propertyAddress = bytes.text();
        property.ownerName = bytes.text();
        property.dateRange = bytes.text();
        property.logo = bytes.text();
        property.lines.resize(bytes.count());
        for (StatementLine& line : property.lines) {
            const std::uint64_t block = bytes.number();
            // Checked before the cast, so no unknown value gets into a Block. Depreciation is the
            // upper limit: a block numbered above it would be refused until this line is changed.
            if (block > static_cast<std::uint64_t>(Block::Depreciation))
                throw EncodingError("no block is numbered " + std::to_string(block));
            line.block = static_cast<Block>(block);
            line.accountCode = bytes.text();
            line.description = bytes.text();
            line.amount = readCents(bytes);
        }
        StatementFigures& figures = property.figures;
        for (Cents* amount : {&figures.income, &figures.expenses, &figures.netProfit, &figures.depreciation,
                              &figures.netAfterDepreciation})
            *amount = readCents(bytes);
    }
    // Bytes may be left over here without an error; a caller that expects nothing more can ask
    // atEnd().
    return outcome;
}

}  // namespace brackwell::office
