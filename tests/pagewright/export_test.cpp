// The engine's drawn outputs read back as a user would see them: the PDF export through
// pdftotext, the PNG export as one picture per page, and a print job on a real queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/error.h"
#include "pagewright/drawing.h"
#include "pagewright/engine.h"
#include "sample_layout.h"
#include "support/cups_server.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using brackwell::EngineOptions;
using brackwell::testing::TempDir;
namespace codes = brackwell::destination;

// Runs pdftotext through the shell and returns what it prints. The single quotes keep a path with
// spaces in one piece, so the path itself may hold no single quote. 2>&1 folds the tool's error
// messages into the result, so a failed assertion that prints the text also shows them.
std::string pdfText(const std::string& path) {
    std::string output;
    FILE* pipe = ::popen(("pdftotext -layout '" + path + "' - 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

class ExportTest : public ::testing::Test {
protected:
    testing::FixedMoment moment;
    TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string layout = testing::writeSampleLayout(dir);
};

TEST_F(ExportTest, PdfHoldsEveryPageWithItsNumber) {
    std::string pdf = dir.file("statement.pdf");
    {
        // Show() is not called here. The file must be absent while the engine lives and readable
        // after the closing brace, so the end of the engine's scope has to write it.
        Engine engine(EngineOptions{codes::kPdfFile, pdf, ""});
        testing::buildThreePages(engine, layout);
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    std::string text = pdfText(pdf);
    for (const char* expected : {"Owner A", "Statement of 14 March 2025", "200.00", "Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing from\n" << text;
    }
    // pdftotext ends each page with a form feed, so three pages give three.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3) << text;
}

TEST_F(ExportTest, PngWritesOnePicturePerPage) {
    std::string png = dir.file("statement.png");
    {
        Engine engine(EngineOptions{destination::kPngFiles, png, ""});
        testing::buildThreePages(engine, layout);
        engine.Show();
        EXPECT_TRUE(engine.Finished());
    }
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(std::filesystem::exists(pngPagePath(png, n, 3))) << pngPagePath(png, n, 3);
    // Nothing may be written at the path as given, only at the per-page paths.
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(ExportTest, PrinterDestinationSendsTheJobToTheQueue) {
    const std::string missing = brackwell::testing::CupsServer::missingPrerequisite();
    // GTEST_SKIP returns from the test, so the server below is started only when its prerequisites
    // are there.
    if (!missing.empty()) GTEST_SKIP() << "no private CUPS server here: " << missing;
    brackwell::testing::CupsServer cups;
    // The job is titled after the layout file.
    const std::string title = cups.uniqueTitle();
    const std::string named = testing::writeLayoutTitled(dir, title);

    Engine engine(EngineOptions{codes::kPrinter, "", cups.queue()});
    testing::buildThreePages(engine, named);
    EXPECT_FALSE(engine.Finished());
    engine.Show();
    EXPECT_TRUE(engine.Finished());
    std::string delivered = cups.waitForPdf(title);
    // Stops here on an empty path, since pdfText would have no file to read.
    ASSERT_FALSE(delivered.empty()) << cups.log();
    EXPECT_NE(pdfText(delivered).find("Page 3 of 3"), std::string::npos);

    // Building for an unknown queue must succeed; the error is due only from Show(), which then
    // leaves the engine unfinished.
    Engine nowhere(EngineOptions{codes::kPrinter, "", "no-such-queue"});
    testing::buildThreePages(nowhere, named);
    try {
        nowhere.Show();
        ADD_FAILURE() << "no error";
    } catch (const brackwell::Error& e) {
        EXPECT_NE(e.description().find("no-such-queue"), std::string::npos) << e.description();
    }
    EXPECT_FALSE(nowhere.Finished());
}

}  // namespace
}  // namespace pagewright
