// The CSV writer: fields quoted exactly when RFC 4180 needs it, quotes doubled, records
// ended by CR LF, bytes that are no UTF-8 replaced rather than passed on, and texts that a
// spreadsheet would run as formulas shown as text.

#include "pagewright/csv_writer.h"

#include <gtest/gtest.h>

namespace pagewright {
namespace {

struct CsvCase {
    std::string name;
    std::vector<std::string> fields;
    std::string record;
    friend void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }
};

class CsvRecord : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvRecord, IsWrittenAsRfc4180Says) {
    std::string out = "before\r\n";
    appendCsvRecord(out, GetParam().fields);
    EXPECT_EQ(out, "before\r\n" + GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRecord,
    ::testing::Values(CsvCase{"Plain", {"HW01", "Rent", "-12.50"}, "HW01,Rent,-12.50\r\n"},
                      CsvCase{"EmptyFields", {"", "", ""}, ",,\r\n"},
                      CsvCase{"NoFields", {}, "\r\n"},
                      CsvCase{"Comma", {"Rent, back pay"}, "\"Rent, back pay\"\r\n"},
                      CsvCase{"Quotes", {"the \"old\" rate", "O'Brien"}, "\"the \"\"old\"\" rate\",O'Brien\r\n"},
                      CsvCase{"LineBreaks", {"one\ntwo", "three\r\nfour"}, "\"one\ntwo\",\"three\r\nfour\"\r\n"},
                      CsvCase{"BlanksKept", {" padded "}, " padded \r\n"},
                      CsvCase{"Utf8Kept", {"Mary \xF0\x9D\x84\x9E Ren\xC3\xA9"}, "Mary \xF0\x9D\x84\x9E Ren\xC3\xA9\r\n"},
                      CsvCase{"NumbersAsTheyAre", {"-12.50", "0.00", "-7", "12"}, "-12.50,0.00,-7,12\r\n"},
                      CsvCase{"FormulasShownNotRun",
                              {"=HYPERLINK(\"http://x\")", "+1", "-1+2", "@SUM(A1)", "\tx", "-", "-.5", "1.", "a=b"},
                              "\"'=HYPERLINK(\"\"http://x\"\")\",'+1,'-1+2,'@SUM(A1),'\tx,'-,'-.5,1.,a=b\r\n"},
                      CsvCase{"InvalidUtf8Replaced", {"a\xFFz", "\"\xC3\""}, "a\xEF\xBF\xBDz,\"\"\"\xEF\xBF\xBD\"\"\"\r\n"}),
    [](const ::testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pagewright
