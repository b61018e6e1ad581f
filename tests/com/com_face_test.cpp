// The component's COM face in this process: VARIANTs and errors across the boundary, and
// clsReport through the _clsReport vtable against the same calls made on clsReport itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <filesystem>

#include "com/com_error.h"
#include "com/com_text.h"
#include "com/report_object.h"
#include "core/error.h"
#include "data/error_report.h"
#include "support/statement_harness.h"

namespace brackwell::com {
namespace {

using ::testing::ElementsAreArray;
using testing::StatementHarness;

// OLE dates count days from 30 December 1899. kTo is 364 days after kFrom, so with both ends
// included the period is one full year of 365 days.
constexpr double kFrom = 38078;  // 1 April 2004
constexpr double kTo = 38442;    // 31 March 2005

// A VARIANT that clears itself.
struct Value {
    VARIANT v;
    // The destructor's VariantClear reads the type tag to decide what to free, so the tag has to
    // be VT_EMPTY from the start.
    Value() { ::VariantInit(&v); }
    ~Value() { ::VariantClear(&v); }
    // A copy would hold the same BSTR or array pointer, and both destructors would free it.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
};

// A BSTR that frees itself; `address()` for the in/out arguments.
struct Text {
    BSTR b;
    // A null `text` stays a NULL BSTR instead of becoming an allocated empty string, so a test can
    // pass either form; SysFreeString accepts NULL.
    explicit Text(const wchar_t* text) : b(text ? ::SysAllocString(text) : nullptr) {}
    ~Text() { ::SysFreeString(b); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR* address() { return &b; }
};

// The thread's error object after a failed call, as "source: description".
std::string errorObject() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo answers S_FALSE, itself a success code, when there is no object, hence the
    // comparison with S_OK. It also takes the object off the thread, so a second call straight
    // after would give "(none)".
    if (::GetErrorInfo(0, &info) != S_OK || info == nullptr) return "(none)";
    BSTR source = nullptr;
    BSTR description = nullptr;
    info->GetSource(&source);
    info->GetDescription(&description);
    std::string result = fromBstr(source) + ": " + fromBstr(description);
    ::SysFreeString(source);
    ::SysFreeString(description);
    info->Release();
    return result;
}

class ComApartment : public ::testing::Test {
protected:
    // S_FALSE, for a thread already initialised, counts as success too and also has to be matched
    // by a CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr))); }
    void TearDown() override { ::CoUninitialize(); }
};

using VariantMapping = ComApartment;

TEST_F(VariantMapping, EveryTypeTheHostPassesArrivesWithoutLoss) {
    struct Case {
        VARTYPE type;
        void (*fill)(VARIANT&);
        Variant expected;
    };
    // The integer rows sit on the limits of their types. Currency is an integer scaled by 10000,
    // so 123456789 stands for 12345.6789. In the text row U+1D11E takes two UTF-16 units but four
    // UTF-8 bytes, which a conversion working unit by unit would break.
    const std::vector<Case> cases = {
        {VT_EMPTY, [](VARIANT&) {}, Variant()},
        {VT_NULL, [](VARIANT&) {}, Variant::null()},
        {VT_I2, [](VARIANT& v) { V_I2(&v) = -32768; }, Variant(std::int16_t{-32768})},
        {VT_I4, [](VARIANT& v) { V_I4(&v) = 2147483647; }, Variant(std::int32_t{2147483647})},
        {VT_R4, [](VARIANT& v) { V_R4(&v) = 0.1f; }, Variant(0.1f)},
        {VT_R8, [](VARIANT& v) { V_R8(&v) = 2.675; }, Variant(2.675)},
        {VT_CY, [](VARIANT& v) { V_CY(&v).int64 = 123456789; }, Variant(12345.6789)},
        {VT_DATE, [](VARIANT& v) { V_DATE(&v) = 38078.75; }, Variant::fromDate(38078.75)},
        {VT_BOOL, [](VARIANT& v) { V_BOOL(&v) = VARIANT_TRUE; }, Variant(true)},
        {VT_BOOL, [](VARIANT& v) { V_BOOL(&v) = VARIANT_FALSE; }, Variant(false)},
        {VT_BSTR, [](VARIANT& v) { V_BSTR(&v) = ::SysAllocString(L"K\u00f6ln \U0001D11E"); }, Variant("K\xc3\xb6ln \xf0\x9d\x84\x9e")},
        {VT_BSTR, [](VARIANT& v) { V_BSTR(&v) = nullptr; }, Variant("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Value given;
        // `fill` sets only the payload. This tag says how to read it and also makes the destructor
        // free the string that a VT_BSTR row allocates.
        V_VT(&given.v) = c.type;
        c.fill(given.v);
        std::optional<Variant> arrived = fromVariant(given.v);
        ASSERT_TRUE(arrived);
        EXPECT_EQ(*arrived, c.expected);

        // By reference, as an in/out argument holds it.
        Value reference;
        // The outer VARIANT only borrows `given`: clearing a VT_BYREF one leaves its target alone,
        // so the payload is still freed once.
        V_VT(&reference.v) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&reference.v) = &given.v;
        EXPECT_EQ(fromVariant(reference.v), c.expected);

        // And back: the same type and value (a NULL BSTR comes back as the empty one).
        if (c.type == VT_CY) continue;
        // Currency rows have already left the loop: they are compared as a plain double, so VT_CY
        // is not expected on the way back.
        Value back;
        toVariant(*arrived, &back.v);
        EXPECT_EQ(V_VT(&back.v), c.type);
        EXPECT_EQ(fromVariant(back.v), c.expected);
    }
}

TEST_F(VariantMapping, BooleansCrossAsMinusOneAndZero) {
    Value value;
    toVariant(Variant(true), &value.v);
    // VARIANT_TRUE has all sixteen bits set. A plain C++ 1 would go wrong in a host whose Not
    // works on bits: Not 1 is -2, which still counts as true, while Not -1 is 0.
    EXPECT_EQ(V_BOOL(&value.v), -1);
    ::VariantClear(&value.v);
    toVariant(Variant(false), &value.v);
    EXPECT_EQ(V_BOOL(&value.v), 0);
}

TEST_F(VariantMapping, AnObjectOrAnArrayHasNoValueHere) {
    Value array;
    V_VT(&array.v) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&array.v) = ::SafeArrayCreateVector(VT_VARIANT, 0, 2);
    EXPECT_EQ(fromVariant(array.v), std::nullopt);
    Value error;
    // VT_ERROR with DISP_E_PARAMNOTFOUND is how Automation marks an omitted optional argument. It
    // has to come out as no value at all, distinct from Empty and Null, which the table above maps
    // to Variants.
    V_VT(&error.v) = VT_ERROR;
    V_ERROR(&error.v) = DISP_E_PARAMNOTFOUND;
    EXPECT_EQ(fromVariant(error.v), std::nullopt);
}

using ErrorCrossing = ComApartment;

TEST_F(ErrorCrossing, AFailureBecomesAnAutomationErrorAndBackAgain) {
    struct Case {
        Error error;
        HRESULT expected;
    };
    // A positive number goes into the low word under 0x800A: 3024 is 0xBD0, giving 0x800A0BD0. A
    // negative number already is an HRESULT and crosses unchanged.
    const std::vector<Case> cases = {
        {errors::invalidUseOfNull(), static_cast<HRESULT>(0x800A005E)},
        {errors::duplicateKey(), static_cast<HRESULT>(0x800A01C9)},
        {Error(3024, "DAO.Database", "Could not find file 'x'."), static_cast<HRESULT>(0x800A0BD0)},
        {Error(-2147220500, "Pagewright", "Layout \"x\" has no section named \"y\""), static_cast<HRESULT>(-2147220500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.description());
        const HRESULT hr = guarded(IID__clsReport, [&] { throw c.error; });
        EXPECT_EQ(hr, c.expected);
        try {
            // The HRESULT alone cannot carry the source and description; they travel in the
            // thread's error object. So nothing that reads or replaces that object may come
            // between guarded() and check().
            check(hr, "the call");
            ADD_FAILURE() << "no error raised";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.error.number());
            EXPECT_EQ(e.source(), c.error.source());
            EXPECT_EQ(e.description(), c.error.description());
        }
    }
}

TEST_F(ErrorCrossing, AFailureWithoutAnErrorObjectNamesTheCall) {
    ::SetErrorInfo(0, nullptr);
    // The error object was emptied just above, since one left by an earlier failure would supply
    // its own source and description here.
    try {
        check(E_NOINTERFACE, "Report.Section");
        ADD_FAILURE() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), static_cast<std::int32_t>(E_NOINTERFACE));
        EXPECT_EQ(e.description(), "Report.Section failed with 0x80004002");
    }
}

// clsReport through its vtable, beside the same calls on clsReport itself (as the Linux
// build makes them).
class ReportInterface : public ComApartment {
protected:
    void SetUp() override {
        ComApartment::SetUp();
        // The object is made directly, without the registry or a class factory. The fixture owns
        // one reference, which TearDown gives back before COM is closed on the thread.
        object_ = new ReportObject();
        report = object_;
    }
    void TearDown() override {
        object_->Release();
        ComApartment::TearDown();
    }

    HRESULT setParam(const wchar_t* name, VARIANT& value) {
        Text parameter(name);
        return report->SetParam(parameter.address(), &value);
    }
    void setPeriod() {
        for (auto [name, day] : {std::pair{L"DateFrom", kFrom}, std::pair{L"DateTo", kTo}}) {
            Value date;
            V_VT(&date.v) = VT_DATE;
            V_DATE(&date.v) = day;
            // A failed ASSERT returns from this helper only; the calling test carries on.
            ASSERT_EQ(setParam(name, date.v), S_OK);
        }
    }
    HRESULT setText(const wchar_t* name, const wchar_t* text) {
        Value value;
        V_VT(&value.v) = VT_BSTR;
        // This string is freed when `value` goes out of scope on return, so anything the report
        // keeps for a later PrintReport must be its own copy.
        V_BSTR(&value.v) = ::SysAllocString(text);
        return setParam(name, value.v);
    }
    HRESULT printReport(const wchar_t* layout) {
        Text name(layout);
        return report->PrintReport(name.address());
    }

    ReportObject* object_ = nullptr;
    // The same object seen through its interface, without a reference of its own; it must not be
    // released separately.
    _clsReport* report = nullptr;
};

TEST_F(ReportInterface, AnswersItsSmallServices) {
    VARIANT_BOOL used = VARIANT_FALSE;
    // UseParameter tells bOwner from bowner, whereas SetParam treats names differing only in case
    // as duplicates, as the next test shows with datefrom.
    for (auto [name, expected] : {std::pair{L"bOwner", VARIANT_TRUE}, std::pair{L"bowner", VARIANT_FALSE},
                                  std::pair{L"DateFrom", VARIANT_FALSE}}) {
        Text parameter(name);
        ASSERT_EQ(report->UseParameter(parameter.address(), &used), S_OK);
        EXPECT_EQ(used, expected);
    }
    BSTR format = nullptr;
    ASSERT_EQ(report->NumberFormatWithComma(&format), S_OK);
    EXPECT_EQ(fromBstr(format), "0.00");
    ::SysFreeString(format);
}

TEST_F(ReportInterface, ADuplicateParameterFailsWithTheCollectionsErrorAndKeepsTheFirst) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"});
    setPeriod();
    Value later;
    V_VT(&later.v) = VT_DATE;
    V_DATE(&later.v) = kTo;
    // 0x1C9 is 457, the duplicate key error. The name collides with the DateFrom that setPeriod()
    // stored.
    EXPECT_EQ(setParam(L"datefrom", later.v), static_cast<HRESULT>(0x800A01C9));
    EXPECT_EQ(errorObject(), "Brackwell: " + errors::duplicateKey().description());

    ISupportErrorInfo* support = nullptr;
    // Automation clients ask this interface whether an error object really belongs to the call
    // that failed. The query adds a reference, released below.
    ASSERT_EQ(report->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID__clsReport), S_OK);
    support->Release();
}

TEST_F(ReportInterface, AValueWithoutAFormHereIsKeptAsNullAndReadsAsTheDefault) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"});
    setPeriod();
    Value array;
    V_VT(&array.v) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&array.v) = ::SafeArrayCreateVector(VT_VARIANT, 0, 1);
    // The array has no Variant form, yet the call succeeds and uses up the name, so the next
    // attempt to set sFrom is refused.
    EXPECT_EQ(setParam(L"sFrom", array.v), S_OK);
    EXPECT_EQ(setText(L"sFrom", L"again"), static_cast<HRESULT>(0x800A01C9)) << "the name was taken";
    EXPECT_EQ(setText(L"sPropertySelect", L"('PB1')"), S_OK);
    ASSERT_EQ(printReport(L"owner"), S_OK);
    // Both ends of the range print as empty text, which leaves two blanks together after "From".
    EXPECT_EQ(harness.engines().last().emitted("Header").at(0).texts.at("DateRange"),
              "Transactions From  to ");
}

TEST_F(ReportInterface, ANullLayoutNameIsTheEmptyNameAndDoesNothing) {
    StatementHarness harness({});
    Text none(nullptr);
    EXPECT_EQ(report->PrintReport(none.address()), S_OK);
    EXPECT_EQ(harness.engines().created(), 0);
    // Here the pointer to the BSTR is itself null, unlike the NULL BSTR above, and the call fails
    // with error 5.
    EXPECT_EQ(report->PrintReport(nullptr), static_cast<HRESULT>(0x800A0005)) << "no argument at all";
}

TEST_F(ReportInterface, YearServicesAnswerByReferenceAsClsReportDoes) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"});
    clsReport direct;
    for (auto* name : {"DateFrom", "DateTo"}) direct.SetParam(name, Variant::fromDate(std::string(name) == "DateFrom" ? kFrom : kTo));
    direct.SetParam("sPropertySelect", "('PB1')");
    direct.PrintReport("owner");
    setPeriod();
    ASSERT_EQ(setText(L"sPropertySelect", L"('PB1')"), S_OK);
    ASSERT_EQ(printReport(L"owner"), S_OK);

    // Each side gets its own variables, so a value changed through a reference on one side cannot
    // make the other agree by accident.
    double date = kTo;
    DATE comDate = kTo;
    DATE start = 0;
    ASSERT_EQ(report->YearStartDate(&comDate, &start), S_OK);
    EXPECT_EQ(start, direct.YearStartDate(date));

    double opening = 10000;
    double depreciation = 0;
    // kFrom - 800 is day 37278, 22 January 2002, well before the period. `opening` is compared
    // afterwards as well as the result, because the call may change it.
    direct.YearDepn(kFrom - 800, opening, 2005, 10.0f, "DV", depreciation);
    double comOpening = 10000;
    double comDepreciation = 0;
    Text method(L"DV");
    ASSERT_EQ(report->YearDepn(kFrom - 800, &comOpening, 2005, 10.0f, method.b, &comDepreciation), S_OK);
    EXPECT_EQ(comOpening, opening);
    EXPECT_EQ(comDepreciation, depreciation);
    // Without this, two zeros would satisfy the comparisons above and prove nothing.
    EXPECT_GT(comDepreciation, 0);
}

TEST_F(ReportInterface, APropertyWithoutAnOwnerCodeFailsTheCallWithInvalidUseOfNull) {
    StatementHarness harness({"statement/accounts.sql", "statement/owners.sql"});
    setPeriod();
    ASSERT_EQ(setText(L"sPropertySelect", L"('PA1','PN')"), S_OK);
    EXPECT_EQ(printReport(L"owner"), static_cast<HRESULT>(0x800A005E));
    EXPECT_EQ(errorObject(), "Brackwell: " + errors::invalidUseOfNull().description());
}

// `text` with every `folder` in it written as "<home>".
std::string withHome(std::string text, const std::string& folder) {
    // The search resumes where the replacement was put, so `folder` must be neither empty nor part
    // of "<home>", or the loop would not end.
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<home>");
    return text;
}

TEST_F(ReportInterface, AMissingDatabaseShowsAndLogsWhatClsReportDoes) {
    // The run goes on without a database: boxes and log entries, but no failed call.
    auto run = [](auto&& printReport) {
        // Each run has a harness of its own, so the two home folders can differ; withHome() makes
        // the boxes and logs comparable. Both are collected before the harness is destroyed on
        // return.
        StatementHarness harness({});
        std::filesystem::remove(harness.databasePath());
        printReport();
        std::vector<testing::ShownBox> boxes = harness.boxes();
        for (auto& box : boxes) box.text = withHome(box.text, harness.home());
        return std::pair{boxes, withHome(testing::readFile(errorLogPath()), harness.home())};
    };
    auto [directBoxes, directLog] = run([] {
        clsReport direct;
        direct.SetParam("sPropertySelect", "('PB1')");
        direct.PrintReport("owner");
    });
    auto [boxes, log] = run([&] {
        ASSERT_EQ(setText(L"sPropertySelect", L"('PB1')"), S_OK);
        EXPECT_EQ(printReport(L"owner"), S_OK);
    });
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), (testing::ShownBox{"Start ADO", "General Errors...\r\n\r\n3024 - Could not find file "
                                                               "'<home>\\property.mdb'.\r\n\r\n"}));
    EXPECT_THAT(boxes, ElementsAreArray(directBoxes));
    EXPECT_THAT(log, ::testing::HasSubstr(" General Errors...\r\n\r\n3024 - Could not find file '<home>\\property.mdb'."));
    // The same entries, each stamped with the moment it was written.
    auto withoutStamps = [](const std::string& text) {
        std::string result;
        for (std::size_t line = 0; line < text.size();) {
            std::size_t end = text.find("\r\n", line);
            if (end == std::string::npos) end = text.size();
            std::string entry = text.substr(line, end - line);
            // The length test comes first so that indexes 2 and 5 exist. A line opening like
            // "01/04/04 10:20:30" loses exactly those 17 characters; lines without the two
            // slashes, such as the later lines of one entry, stay whole.
            if (entry.size() >= 17 && entry[2] == '/' && entry[5] == '/') entry.erase(0, 17);
            result += entry + "\n";
            // Skips the two characters of the line break. After a last line without one, this
            // lands past the end and stops the loop.
            line = end + 2;
        }
        return result;
    };
    EXPECT_EQ(withoutStamps(log), withoutStamps(directLog));
}

}  // namespace
}  // namespace brackwell::com
