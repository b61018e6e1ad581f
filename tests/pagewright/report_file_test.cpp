// A report written as a file, all or nothing: stopped at a page (the user's Cancel), it
// writes nothing and leaves the file an earlier export left; let through, it writes the
// whole report.

#include "pagewright/report_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pagewright/engine.h"
#include "pagewright/layout.h"
#include "sample_layout.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

namespace fs = std::filesystem;
namespace codes = brackwell::destination;

TEST(ReportFile, AStepThatStopsAtAPageLeavesTheEarlierFileAsItWas) {
    testing::FixedMoment moment;
    brackwell::testing::TempDir dir;
    // Twenty lines of the sample layout make three pages.
    const auto layout = std::make_shared<const Layout>(loadLayout(testing::writeSampleLayout(dir)));
    Composer composer(layout, testing::kPrintDate);
    const LayoutSection& line = *layout->find("Line");
    for (int i = 0; i < 20; ++i) composer.emit(line, std::vector<std::optional<std::string>>(line.elements.size()));
    ASSERT_EQ(composer.pageCount(), 3);
    struct Case {
        std::int32_t kind;
        const char* name;
        const char* firstFile;  // what the whole report's first file is called
    };
    const Case cases[] = {
        {codes::kPdfFile, "out.pdf", "out.pdf"},
        {codes::kTextFile, "out.txt", "out.txt"},
        {destination::kPngFiles, "out.png", "out-0001.png"},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir.path() / std::to_string(c.kind);
        fs::create_directories(folder);
        const std::string path = (folder / c.name).string();
        brackwell::testing::writeFile((folder / c.firstFile).string(), "earlier");
        std::vector<int> asked;
        const PageStep stopAtTwo = [&](int page, int pages) {
            asked.push_back(page);
            EXPECT_EQ(pages, 3);
            return page < 2;
        };
        EXPECT_FALSE(ReportFile(c.kind, path).write(composer, "sample", "", stopAtTwo)) << c.name;
        EXPECT_EQ(asked, (std::vector<int>{1, 2})) << c.name;
        EXPECT_EQ(brackwell::testing::readFile((folder / c.firstFile).string()), "earlier") << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.name << ": no leftovers";

        EXPECT_TRUE(ReportFile(c.kind, path).write(composer, "sample", "", [](int, int) { return true; }))
            << c.name;
        EXPECT_NE(brackwell::testing::readFile((folder / c.firstFile).string()), "earlier") << c.name;
    }
}

}  // namespace
}  // namespace pagewright
