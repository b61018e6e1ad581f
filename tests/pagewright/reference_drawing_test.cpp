// The owner statement as every system draws it: a PDF and PNG pages from the same page
// model. With BRACKWELL_DRAWING_OUT naming a folder, the files are left there, so that
// cmake/compare-drawings.sh can hold one system's drawing against another's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pagewright/drawing.h"
#include "pagewright/engine.h"
#include "sample_layout.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

namespace fs = std::filesystem;

TEST(ReferenceDrawing, OwnerStatementIsWrittenAsPdfAndPngPages) {
    testing::FixedMoment moment;
    brackwell::testing::TempDir dir;
    const char* out = std::getenv("BRACKWELL_DRAWING_OUT");
    const fs::path folder = out != nullptr && *out != '\0' ? fs::path(out) : dir.path();
    fs::create_directories(folder);
    const std::string pdf = (folder / "statement.pdf").string();
    const std::string png = (folder / "statement.png").string();
    for (const auto& [code, path] : {std::pair{brackwell::destination::kPdfFile, pdf}, std::pair{destination::kPngFiles, png}}) {
        Engine engine(brackwell::EngineOptions{code, path, ""});
        testing::buildOwnerStatement(engine);
        engine.Show();
    }
    EXPECT_GT(fs::file_size(pdf), 1000u);
    for (int page = 1; page <= 2; ++page) EXPECT_TRUE(fs::exists(pngPagePath(png, page, 2))) << page;
}

}  // namespace
}  // namespace pagewright
