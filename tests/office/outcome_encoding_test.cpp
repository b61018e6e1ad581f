// An owner's outcome as a worker process sends it: every field comes back as it went, and
// bytes cut short anywhere, or holding counts they cannot, are refused rather than read as
// an outcome.

#include <gtest/gtest.h>

#include "office/outcome_encoding.h"

namespace brackwell::office {
namespace {

OwnerOutcome fullOutcome() {
    OwnerOutcome outcome;
    outcome.boxes = {{"Data Create Set", "General Errors...\n91 - no database"}, {"", std::string("a\0b", 3)}};
    outcome.failure = "the statement failed: O'Brien";
    outcome.cancelled = true;
    outcome.pages = 3;
    PropertyStatement property;
    property.propertyCode = "P'6";
    property.propertyAddress = "6 Quay";
    property.ownerName = "Orla O'Brien";
    property.dateRange = "Transactions From 1 June 2004 to 31 May 2005";
    property.logo = "/srv/logo.bmp";
    property.lines = {{Block::Income, "R1", "Rent", Cents{150050}},
                      {Block::Depreciation, "Depreciation", "(25% of 2004 year)", Cents{-4200}}};
    property.figures = {Cents{150050}, Cents{12000}, Cents{138050}, Cents{-1}, Cents{INT64_MIN}};
    outcome.statement = {property, PropertyStatement{}};
    return outcome;
}

void expectSame(const OwnerOutcome& a, const OwnerOutcome& b) {
    EXPECT_EQ(a.boxes, b.boxes);
    EXPECT_EQ(a.failure, b.failure);
    EXPECT_EQ(a.cancelled, b.cancelled);
    EXPECT_EQ(a.pages, b.pages);
    EXPECT_EQ(a.statement, b.statement);
}

TEST(OutcomeEncoding, EveryFieldComesBackAsItWent) {
    std::string bytes;
    appendOutcome(bytes, fullOutcome());
    appendOutcome(bytes, OwnerOutcome{});
    ByteReader reader(bytes);
    expectSame(readOutcome(reader), fullOutcome());
    expectSame(readOutcome(reader), OwnerOutcome{});
    EXPECT_TRUE(reader.atEnd());
}

TEST(OutcomeEncoding, BytesCutShortAnywhereAreRefused) {
    std::string bytes;
    appendOutcome(bytes, fullOutcome());
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        ByteReader reader(std::string_view(bytes).substr(0, size));
        EXPECT_THROW(readOutcome(reader), EncodingError) << "cut at " << size << " of " << bytes.size();
    }
}

TEST(OutcomeEncoding, CountsAndBlocksNoOutcomeHoldsAreRefused) {
    std::string vastCount;
    appendNumber(vastCount, std::uint64_t(1) << 60);  // message boxes
    // No boxes, no failure, not cancelled, no pages, and one property with one line in a
    // block there is none of.
    std::string unknownBlock;
    appendNumber(unknownBlock, 0);
    appendText(unknownBlock, "");
    appendNumber(unknownBlock, 0);
    appendNumber(unknownBlock, 0);
    appendNumber(unknownBlock, 1);
    for (const char* text : {"P1", "1 Road", "Owner", "Transactions From", "logo.bmp"}) appendText(unknownBlock, text);
    appendNumber(unknownBlock, 1);
    appendNumber(unknownBlock, 99);
    for (const std::string& bytes : {vastCount, unknownBlock}) {
        ByteReader reader(bytes);
        EXPECT_THROW(readOutcome(reader), EncodingError);
    }
}

}  // namespace
}  // namespace brackwell::office
