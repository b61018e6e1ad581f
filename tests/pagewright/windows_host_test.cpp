// The Windows build's C++ host (tests/com/host.cpp) under Wine, driven from the Linux build
// so that it can print into a private CUPS server and be held against the Linux command:
// the host creates clsReport through COM from the registered DLLs, as the host application
// does. BRACKWELL_WINDOWS_BUILD names the Windows build's folder and BRACKWELL_WINDOWS_SYSTEM
// Wine's system folder of its bitness (system32, the default, or syswow64); without the
// build, or without the shared fixtures, the tests skip.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pagewright/pdf_reading.h"
#include "support/cups_server.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

namespace fs = std::filesystem;
using brackwell::testing::CupsServer;
using brackwell::testing::TempDir;
using testing::run;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Two owners' properties of the sample database, and a period it holds transactions in.
constexpr const char* kSelection = "('BAY5','CEDAR10')";
constexpr const char* kHostPeriod = "DateFrom=38139 DateTo=38503 'sFrom=1 June 2004' 'sTo=31 May 2005'";
constexpr const char* kLinuxPeriod = "--from 2004-06-01 --to 2005-05-31";

// How Wine names a file of the Linux side.
std::string windowsPath(const fs::path& path) {
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// `text` as one shell word.
std::string shellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

class WindowsHost : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("BRACKWELL_WINDOWS_BUILD");
        if (build == nullptr || *build == '\0') GTEST_SKIP() << "BRACKWELL_WINDOWS_BUILD names no Windows build";
        const fs::path database = fs::path(BRACKWELL_SHARED_FIXTURES) / "mdb" / "host_sample.db";
        if (!fs::exists(database)) GTEST_SKIP() << "the shared fixtures are missing: " << database;
        bin_ = fs::path(build) / "bin";
        const char* system = std::getenv("BRACKWELL_WINDOWS_SYSTEM");
        system_ = system != nullptr && *system != '\0' ? system : "system32";
        prefix_ = (fs::path(build) / "wine-prefix-host").string();
        fs::create_directories(dir_.path() / "data");
        fs::copy_file(database, dir_.path() / "data" / "property.mdb");
        // A logo named relative to the working folder reads the same on both systems.
        fs::copy_file(bin_ / "reportlogo.bmp", dir_.path() / "logo.bmp");
        for (const char* server : {"brackwell.dll", "pagewright.dll"})
            wine(systemProgram(system_, "regsvr32") + " /s " + shellWord(windowsPath(bin_ / server)));
        setting("HKLM\\SOFTWARE\\Tollhaven\\Settings", "apppath", "REG_SZ", windowsPath(dir_.path() / "data"));
        setting("HKLM\\SOFTWARE\\Tollhaven\\Configure", "ReportLogo", "REG_SZ", "logo.bmp");
    }

    void TearDown() override {
        if (prefix_.empty()) return;
        for (const char* key : {"HKLM\\SOFTWARE\\Tollhaven", "HKCU\\Software\\Pagewright"}) {
            hostReg("delete " + shellWord(key) + " /f");
        }
    }

    static std::string systemProgram(const std::string& system, const std::string& name) {
        return shellWord("C:\\windows\\" + system + "\\" + name + ".exe");
    }

    // reg.exe as the host's installer runs it, 32-bit, so that the machine-wide settings are
    // in the registry's 32-bit view; in a prefix without a 32-bit side the 64-bit one writes
    // that view when told to.
    void hostReg(const std::string& arguments) const {
        // The prefix of the null graphics driver, in which wine() runs programs.
        const bool wow64 = fs::exists(fs::path(prefix_ + "-null") / "drive_c/windows/syswow64/reg.exe");
        wine(systemProgram(wow64 ? "syswow64" : "system32", "reg") + " " + arguments + (wow64 ? "" : " /reg:32"));
    }

    // Runs a Windows program of the build, or one of Wine's, in the tests' prefix with Wine's
    // null graphics driver, so that the preview window can exist; what it printed.
    std::string wine(const std::string& command) const {
        return run("cd " + shellWord(dir_.path().string()) + " && BRACKWELL_WINE_GRAPHICS=null " +
                   shellWord(std::string(BRACKWELL_SOURCE_DIR) + "/cmake/wine-run.sh") + " " + shellWord(prefix_) + " " +
                   command + " 2>&1");
    }

    void setting(const std::string& key, const std::string& name, const std::string& type, const std::string& value) const {
        hostReg("add " + shellWord(key) + " /v " + name + " /t " + type + " /d " + shellWord(value) + " /f");
    }

    // The host's run of the owner statement for the selection, with `more` arguments: what
    // it printed, with Linux line ends.
    std::string host(const std::string& more = "") const {
        std::string output = wine(shellWord((bin_ / "host.exe").string()) + " " + kHostPeriod + " " +
                                  shellWord(std::string("sPropertySelect=") + kSelection) + " " + more);
        output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
        return output;
    }

    TempDir dir_;
    fs::path bin_;
    std::string system_;
    std::string prefix_;
};

// The statement's title, which the preview and the print job take from the layout.
constexpr const char* kStatementTitle = "Owner statement, 1 June 2004 to 31 May 2005";

// Destination 0 shows the preview, titled with the statement; Print asks the print dialog,
// which proposes the configured printer, then rebuilds the statement for the printer while
// the preview stays open, through the spooler into CUPS (Wine's printers are the CUPS
// server's queues); Close ends the component's wait and PrintReport returns.
TEST_F(WindowsHost, ThePreviewPrintsThroughTheSpoolerAndCloseEndsTheRun) {
    const std::string missing = CupsServer::missingPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << "no private CUPS server here: " << missing;
    CupsServer server("brackwell-pdf", true);
    setting("HKCU\\Software\\Pagewright\\Report", "Destination", "REG_DWORD", "0");
    setting("HKCU\\Software\\Pagewright\\Report", "Printer", "REG_SZ", server.queue());

    const std::string output = host("press");
    EXPECT_THAT(output, HasSubstr("Preview shown: Page 1 of 2\n"));
    EXPECT_THAT(output, HasSubstr(std::string("Preview title: ") + kStatementTitle + " - Pagewright\n"));
    EXPECT_THAT(output, HasSubstr("Print dialog: brackwell-pdf\n"));
    EXPECT_THAT(output, MatchesRegex("(.*\n)?Preview after Print: Page 1 of 2    Sent to the printer brackwell-pdf as "
                                     "job [0-9]+\n(.*\n)?PrintReport: done\n.*"));
    // The job is titled with the layout's title and the statement's period.
    const std::string delivered = server.waitForPdf(kStatementTitle);
    ASSERT_FALSE(delivered.empty()) << "the queue's backend wrote nothing into " << server.outputFolder() << "\n"
                                    << server.log();
    const std::string text = run("pdftotext -layout " + shellWord(delivered) + " -");
    for (const char* expected : {"Profit and Loss Statement", "Transactions From 1 June 2004 to 31 May 2005", "BAY5", "CEDAR10"})
        EXPECT_THAT(text, HasSubstr(expected));
}

// The print dialog's choices are the job's: two copies print the statement twice, one copy
// after the other; Cancel prints nothing and the preview says so.
TEST_F(WindowsHost, ThePrintDialogsCopiesArePrintedAndItsCancelPrintsNothing) {
    const std::string missing = CupsServer::missingPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << "no private CUPS server here: " << missing;
    struct Case {
        const char* word;
        const char* after;  // the status line after Print, up to the job's number
        std::vector<const char*> pages;  // the printed pages' properties, in order; none for no job
    };
    const Case cases[] = {
        {"press-2-copies", "Sent to the printer brackwell-pdf as job", {"CEDAR10", "BAY5", "CEDAR10", "BAY5"}},
        {"press-cancel", "Printing cancelled; nothing was printed", {}},
    };
    for (const Case& c : cases) {
        CupsServer server("brackwell-pdf", true);
        setting("HKCU\\Software\\Pagewright\\Report", "Destination", "REG_DWORD", "0");
        setting("HKCU\\Software\\Pagewright\\Report", "Printer", "REG_SZ", server.queue());
        const std::string output = host(c.word);
        EXPECT_THAT(output, HasSubstr("Print dialog: brackwell-pdf\n")) << c.word;
        EXPECT_THAT(output, HasSubstr(std::string("Preview after Print: Page 1 of 2    ") + c.after)) << c.word;
        EXPECT_THAT(output, HasSubstr("PrintReport: done\n")) << c.word;
        const std::string delivered = server.waitForPdf(kStatementTitle, std::chrono::seconds(c.pages.empty() ? 5 : 60));
        if (c.pages.empty()) {
            EXPECT_TRUE(delivered.empty()) << c.word << ": printed " << delivered;
            continue;
        }
        ASSERT_FALSE(delivered.empty()) << c.word << ": nothing printed\n" << server.log();
        const std::string text = run("pdftotext -layout " + shellWord(delivered) + " -");
        std::vector<std::string> pages;
        std::size_t at = 0;
        while ((at = text.find_first_of("BC", at)) != std::string::npos) {
            for (const char* code : {"BAY5", "CEDAR10"}) {
                if (text.compare(at, std::strlen(code), code) == 0) pages.push_back(code);
            }
            ++at;
        }
        EXPECT_EQ(pages, std::vector<std::string>(c.pages.begin(), c.pages.end())) << c.word;
    }
}

// Destination 6 writes the PDF that the Linux command writes for the same database, period
// and settings: the same printed lines, every word within half a point, and the same title.
TEST_F(WindowsHost, ThePdfMatchesTheLinuxCommands) {
    const std::string command = std::string(BRACKWELL_BINARY_DIR) + "/brackwell";
    if (!fs::exists(command)) GTEST_SKIP() << command << " is not built";
    const std::string windowsPdf = dir_.file("windows.pdf");
    setting("HKCU\\Software\\Pagewright\\Report", "Destination", "REG_DWORD", "6");
    setting("HKCU\\Software\\Pagewright\\Report", "OutputFile", "REG_SZ", windowsPath(windowsPdf));
    EXPECT_THAT(host(), HasSubstr("PrintReport: done\n"));

    std::ofstream(dir_.file("user.ini")) << "[Settings]\napppath=" << dir_.file("data") << "\n[Configure]\nReportLogo=logo.bmp\n";
    run("cd " + shellWord(dir_.path().string()) + " && LC_ALL=C.UTF-8 BRACKWELL_MACHINE_REGISTRY=none/machine.reg " +
        "BRACKWELL_USER_SETTINGS=user.ini " + shellWord(command) + " statement " + kLinuxPeriod + " --select " +
        shellWord(kSelection) + " --output linux.pdf");
    testing::expectSamePdf(windowsPdf, dir_.file("linux.pdf"));
    // The component gives the engine no title: the PDF's is the layout's, with the period.
    EXPECT_THAT(run("pdfinfo " + shellWord(windowsPdf)), ContainsRegex(std::string("Title: +") + kStatementTitle + "\n"));
}

}  // namespace
}  // namespace pagewright
