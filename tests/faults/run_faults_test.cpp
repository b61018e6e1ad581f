// Faults that arrive while a statement is being built: the database file disappears, is
// cut short or is locked by a writer; a settings store is changed by another process; an
// engine call fails. Each run ends in a clear error or goes on as the component's rules
// say, never in a crash, and the host's files are left as the faults left them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "component/clsReport.h"
#include "core/error.h"
#include "faults/fault_support.h"
#include "settings/settings.h"
#include "support/statement_harness.h"

namespace brackwell {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ShownBox;
using testing::EngineScript;
using testing::FaultingEngineScope;
using testing::RecordingEngine;
using testing::StatementHarness;
using testing::readFile;
using testing::writeFile;

// Five properties of two owners (A: PA1..PA3, B: PB1, PB2), a page each.
const std::vector<std::string> kScripts = {"statement/accounts.sql", "statement/owners.sql"};
constexpr const char* kSelection = "('PA1','PA2','PA3','PB1','PB2')";

EngineScript toJson() {
    EngineScript script;
    script.destination = destination::kJsonFile;
    return script;
}

// Runs the statement for kSelection from 1 April 2004 to 31 March 2005.
void printStatement(clsReport& report) {
    report.SetParam("DateFrom", Variant::fromDate(38078));
    report.SetParam("DateTo", Variant::fromDate(38442));
    report.SetParam("sFrom", "1 April 2004");
    report.SetParam("sTo", "31 March 2005");
    report.SetParam("sPropertySelect", kSelection);
    report.PrintReport("owner");
}

// The sections the harness's last engine emitted, with its home folder written "<home>".
std::vector<std::string> emitted(StatementHarness& harness) {
    std::vector<std::string> lines = testing::describe(harness.engines().last().emitted());
    for (std::string& line : lines)
        for (std::size_t at; (at = line.find(harness.home())) != std::string::npos;)
            line.replace(at, harness.home().size(), "<home>");
    return lines;
}

// What a run without faults emits, from a harness of its own.
std::vector<std::string> undisturbedRun() {
    StatementHarness harness(kScripts, toJson());
    clsReport report;
    printStatement(report);
    return emitted(harness);
}

std::vector<std::string> boxTexts(const std::vector<ShownBox>& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.title + ": " + box.text);
    return texts;
}

std::vector<std::string> headerCodes(RecordingEngine& engine) {
    std::vector<std::string> codes;
    for (const auto& header : engine.emitted("Header")) codes.push_back(header.texts.at("PA1"));
    return codes;
}

TEST(DatabaseFault, FileRemovedDuringTheRunIsReadToTheEndFromTheOpenFile) {
    const auto expected = undisturbedRun();
    StatementHarness harness(kScripts, toJson());
    FaultingEngineScope fault([&](int headers) {
        if (headers == 2) fs::remove(harness.databasePath());
    });
    clsReport report;
    printStatement(report);
    EXPECT_EQ(emitted(harness), expected);
    EXPECT_THAT(harness.boxes(), IsEmpty());
    EXPECT_FALSE(fs::exists(harness.databasePath()));
}

// A file cut short under the open connection: the run goes on with what it has already
// read, and any query that cannot read the file fails with a box that says so; every
// property is still emitted.
TEST(DatabaseFault, FileCutShortDuringTheRunEndsInClearErrorsAtWorst) {
    for (const double keep : {0.0, 0.5}) {
        SCOPED_TRACE("kept " + std::to_string(keep));
        StatementHarness harness(kScripts, toJson());
        const std::string path = harness.databasePath();
        FaultingEngineScope fault([&](int headers) {
            if (headers == 2) fs::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(path)) * keep));
        });
        clsReport report;
        printStatement(report);
        EXPECT_THAT(headerCodes(harness.engines().last()), ElementsAre("PA1", "PA2", "PA3", "PB1", "PB2"));
        for (const std::string& text : boxTexts(harness.boxes())) {
            EXPECT_THAT(text, HasSubstr("General Errors..."));
            EXPECT_THAT(text, ::testing::AnyOf(HasSubstr("no such table"), HasSubstr("malformed"),
                                               HasSubstr("Cannot read the database")));
        }
    }
}

// Runs the statement with another process holding a writer's lock on the file for
// `seconds` from right after the second header, and waits for that writer to finish.
void printWithWriterLock(StatementHarness& harness, double seconds) {
    std::optional<testing::WriterLock> writer;
    FaultingEngineScope fault([&](int headers) {
        if (headers == 2) writer.emplace(harness.databasePath(), seconds);
    });
    clsReport report;
    printStatement(report);
}

// A writer can only lock the file between the component's queries while no recordset keeps
// a read transaction open: these tests need recordsets that read their rows when they open.
TEST(DatabaseFault, WriterLockShorterThanTheWaitDelaysTheRunOnly) {
    const auto expected = undisturbedRun();
    StatementHarness harness(kScripts, toJson());
    const std::string before = readFile(harness.databasePath());
    printWithWriterLock(harness, 1.5);
    EXPECT_EQ(emitted(harness), expected);
    EXPECT_THAT(harness.boxes(), IsEmpty());
    EXPECT_EQ(readFile(harness.databasePath()), before);
}

// Held past the engine's wait of five seconds: the query that waited fails with a box
// saying the database is locked; once the writer is done the rest of the run reads again.
TEST(DatabaseFault, WriterLockLongerThanTheWaitFailsTheWaitingQueryClearly) {
    StatementHarness harness(kScripts, toJson());
    const std::string before = readFile(harness.databasePath());
    printWithWriterLock(harness, 6.5);
    EXPECT_THAT(headerCodes(harness.engines().last()), ElementsAre("PA1", "PA2", "PA3", "PB1", "PB2"));
    const auto texts = boxTexts(harness.boxes());
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_THAT(texts[0], HasSubstr("locked"));
    EXPECT_EQ(readFile(harness.databasePath()), before);
}

// The host goes on writing its database while statements are built, so the component
// holds no lock on the file once a run is over.
TEST(DatabaseFault, WriterCanLockTheFileOnceTheRunIsOver) {
    StatementHarness harness(kScripts, toJson());
    clsReport report;
    printStatement(report);
    EXPECT_NO_THROW(testing::WriterLock(harness.databasePath(), 0.1));
}

// The logo setting is read for every header, so a store changed by another process is seen
// from the next property on; a store made unreadable gives the default logo. The component
// writes nothing to either store beyond the machine-wide store's test value.
struct StoreChange {
    const char* name;
    bool machineStore;
    std::optional<std::string> newContent;  // nothing: the file is removed
    bool newLogoSeen;                       // else the default logo from then on
};

std::string registryText(const std::string& logo) {
    return "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Configure]\r\n"
           "\"ReportLogo\"=\"" + logo + "\"\r\n";
}

std::string iniText(const std::string& logo) { return "[Configure]\nReportLogo=" + logo + "\n"; }

class SettingsFault : public ::testing::TestWithParam<StoreChange> {};

TEST_P(SettingsFault, StoreChangedDuringTheRunIsReadAfreshAndLeftAsChanged) {
    const StoreChange& change = GetParam();
    StatementHarness harness(kScripts, toJson());
    const std::string database = readFile(harness.databasePath());
    testing::TempDir dir;
    const std::string first = dir.file("first.bmp"), second = dir.file("second.bmp");
    writeFile(first, "BM");
    writeFile(second, "BM");
    const std::string store = change.machineStore ? dir.file("machine.reg") : dir.file("settings.ini");
    if (change.machineStore) {
        writeFile(store, registryText(first));
        ::setenv("BRACKWELL_MACHINE_REGISTRY", store.c_str(), 1);
        resetRegistryState();
    } else {
        writeFile(store, iniText(first));
        ::setenv("BRACKWELL_USER_SETTINGS", store.c_str(), 1);
    }
    std::optional<std::string> content = change.newContent;
    if (content && content->empty()) content = change.machineStore ? registryText(second) : iniText(second);
    FaultingEngineScope fault([&](int headers) {
        if (headers == 2) testing::rewriteFromAnotherProcess(store, content);
    });
    clsReport report;
    printStatement(report);

    std::vector<std::string> logos;
    for (const auto& header : harness.engines().last().emitted("Header")) logos.push_back(header.texts.at("reportlogo"));
    const std::string later = change.newLogoSeen ? second : harness.home() + "/reportlogo.bmp";
    EXPECT_THAT(logos, ElementsAre(first, first, later, later, later));
    if (content) {
        EXPECT_EQ(readFile(store), *content);
    } else {
        EXPECT_FALSE(fs::exists(store));
    }
    EXPECT_EQ(readFile(harness.databasePath()), database);
    EXPECT_THAT(harness.boxes(), IsEmpty());
}

// An empty new content stands for a well-formed store that names the second logo.
INSTANTIATE_TEST_SUITE_P(
    Stores, SettingsFault,
    ::testing::Values(StoreChange{"MachineStoreRewritten", true, std::string(), true},
                      StoreChange{"MachineStoreGarbled", true, "\x01\x02 not a registry file\n["s, false},
                      StoreChange{"MachineStoreCutShort", true, "Windows Registry Editor Ver"s, false},
                      StoreChange{"UserStoreRewritten", false, std::string(), true},
                      StoreChange{"UserStoreGarbled", false, "\xff\xfe[Configure\nReportLogo"s, false},
                      StoreChange{"UserStoreRemoved", false, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The machine-wide store is written once, for its test value, and otherwise kept as it was.
TEST(SettingsFault, MachineStoreKeepsEveryLineButTheTestValue) {
    StatementHarness harness(kScripts, toJson());
    testing::TempDir dir;
    const std::string store = dir.file("machine.reg");
    const std::string original = registryText("<Default>");
    writeFile(store, original);
    ::setenv("BRACKWELL_MACHINE_REGISTRY", store.c_str(), 1);
    resetRegistryState();
    clsReport report;
    printStatement(report);
    const std::string after = readFile(store);
    ASSERT_EQ(after.substr(0, original.size()), original);
    EXPECT_THAT(after.substr(original.size()), HasSubstr("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Test]"));
    EXPECT_THAT(harness.boxes(), IsEmpty());
}

// An engine call that fails part-way through: the failure reaches the host with its number
// and text, nothing after it is emitted, and the same component object can run again.
TEST(EngineFault, CallFailingInTheMiddleEndsTheRunWithItsError) {
    struct Case {
        const char* where;
        int failAtHeader;      // the fault engine fails right after this header; 0: scripted call
        const char* failCall;  // the recording engine's scripted failure
        std::size_t headers;   // headers emitted before the failure
    };
    for (const Case& c : {Case{"after the third header", 3, "", 3}, Case{"first page break", 0, "NewPage", 1},
                          Case{"Show of the preview", 0, "Show", 5}}) {
        SCOPED_TRACE(c.where);
        EngineScript script = toJson();
        script.failCall = c.failCall;
        if (std::string(c.failCall) == "Show") script.destination = destination::kPreview;
        StatementHarness harness(kScripts, script);
        const std::string before = readFile(harness.databasePath());
        FaultingEngineScope fault([&](int headers) {
            if (headers == c.failAtHeader) throw Error(1010, "FaultingEngine", "the drawing ran out of memory");
        });
        clsReport report;
        try {
            printStatement(report);
            ADD_FAILURE() << "the run did not fail";
        } catch (const Error& e) {
            const bool scripted = c.failAtHeader == 0;
            EXPECT_EQ(e.number(), scripted ? 1004 : 1010);
            EXPECT_THAT(e.description(), HasSubstr(scripted ? "failed as scripted" : "ran out of memory"));
        }
        EXPECT_EQ(harness.engines().last().emitted("Header").size(), c.headers);
        EXPECT_THAT(harness.boxes(), IsEmpty());
        EXPECT_EQ(readFile(harness.databasePath()), before);

        // The same object runs again once the engine behaves.
        testing::RecordingEngineScope healthy(toJson());
        report.PrintReport("owner");
        EXPECT_THAT(headerCodes(healthy.last()), ElementsAre("PA1", "PA2", "PA3", "PB1", "PB2"));
    }
}

}  // namespace
}  // namespace brackwell
