// What a windowed host's user is told when the engine cannot deliver the report: an export
// that cannot be written when the engine is released, and a print job refused, each in a
// box titled "Pagewright" and a dated line of the engine's log; and the warnings about a
// report that still goes on, once each in the log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "pagewright/drawing.h"
#include "pagewright/engine.h"
#include "pagewright/engine_log.h"
#include "pagewright/sample_layout.h"
#include "support/message_boxes.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

namespace fs = std::filesystem;
using brackwell::testing::BoxRecorder;
using brackwell::testing::ShownBox;
using brackwell::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The lines of the engine's log, kept in a folder of the test's own.
class EngineLogTest : public ::testing::Test {
protected:
    std::vector<std::string> logLines() const {
        const fs::path log = fs::path(appData_.path()) / "Pagewright" / "pagewright.log";
        std::vector<std::string> lines;
        if (!fs::exists(log)) return lines;
        const std::string text = brackwell::testing::readFile(log.string());
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    testing::FixedMoment moment;  // 14 March 2025, midnight
    TempDir appData_;
    brackwell::testing::ScopedEnvironment localAppData_{"LOCALAPPDATA", appData_.path().string()};
    TempDir dir_;
    BoxRecorder boxes_;
};

TEST_F(EngineLogTest, TheLogIsInTheUsersLocalApplicationData) {
    EXPECT_EQ(fs::path(engineLogPath()), appData_.path() / "Pagewright" / "pagewright.log");
}

// The folder the PDF was to go to went away after the layout was loaded: the engine, released,
// cannot write it and says so, naming the file, rather than only on standard error.
TEST_F(EngineLogTest, AnExportThatCannotBeWrittenOnReleaseIsShownAndLogged) {
    const std::string layout = testing::writeSampleLayout(dir_);
    const fs::path folder = dir_.path() / "statements";
    fs::create_directories(folder);
    const std::string pdf = (folder / "statement.pdf").string();
    {
        Engine engine(brackwell::EngineOptions{brackwell::destination::kPdfFile, pdf, ""});
        testing::buildThreePages(engine, layout);
        fs::remove_all(folder);
        ::testing::internal::CaptureStderr();
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Pagewright");
    EXPECT_THAT(boxes_.boxes[0].text, StartsWith("The report was not written: "));
    EXPECT_THAT(boxes_.boxes[0].text, HasSubstr(pdf));
    EXPECT_THAT(logLines(), ElementsAre("2025-03-14 00:00:00 " + boxes_.boxes[0].text));
    EXPECT_THAT(errors, HasSubstr("Pagewright: the report was not written: "));
    EXPECT_FALSE(fs::exists(folder));
}

// A printer that cannot be opened fails the call, as before, and is also shown and logged.
TEST_F(EngineLogTest, APrintJobRefusedIsShownAndLoggedAndStillFailsTheCall) {
    const std::string layout = testing::writeSampleLayout(dir_);
    Engine engine(brackwell::EngineOptions{brackwell::destination::kPrinter, "", "No Such Printer"});
    testing::buildThreePages(engine, layout);
    EXPECT_THROW(engine.Show(), brackwell::Error);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Pagewright");
    EXPECT_THAT(boxes_.boxes[0].text, StartsWith("The report was not printed: "));
    EXPECT_THAT(boxes_.boxes[0].text, HasSubstr("\"No Such Printer\""));
    EXPECT_THAT(logLines(), ElementsAre("2025-03-14 00:00:00 " + boxes_.boxes[0].text));
}

// A missing font and an unreadable logo, met on every page, are each one line of the log.
TEST_F(EngineLogTest, WarningsAreLoggedOnceEach) {
    Document document;
    TextItem text;
    text.text = "Rent received";
    text.box = {10, 60, 80, 5};
    text.font = {"Brackwell Missing Sans", 10};
    for (int number = 1; number <= 2; ++number)
        document.pages.push_back(Page{number, {text, PictureItem{{10, 10, 40, 40}, dir_.file("missing.bmp")}}});
    ::testing::internal::CaptureStderr();
    renderPdf(document, dir_.file("statement.pdf"));
    renderPdf(document, dir_.file("again.pdf"));
    ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_THAT(line, StartsWith("2025-03-14 00:00:00 warning: "));
    EXPECT_THAT(lines[0] + lines[1], HasSubstr("\"Brackwell Missing Sans\" is not installed"));
    EXPECT_THAT(lines[0] + lines[1], HasSubstr(dir_.file("missing.bmp")));
    EXPECT_TRUE(boxes_.boxes.empty()) << "a warning is no failure";
}

}  // namespace
}  // namespace pagewright
