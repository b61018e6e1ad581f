// The Windows build without a Jet reader: a Jet file is refused with an error that says why
// and what to do, never misread.

#include <gtest/gtest.h>

#include "core/error.h"
#include "data/dao.h"
#include "support/temp_dir.h"

namespace brackwell::dao {
namespace {

TEST(JetFile, IsRefusedWithAnErrorThatSaysWhy) {
    testing::TempDir dir;
    const std::string path = dir.file("property.mdb");
    testing::writeFile(path, std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(2048, '\0'));
    try {
        DBEngine().OpenDatabase(path);
        FAIL() << "the file was opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errors::kCannotRead);
        EXPECT_EQ(e.source(), kEngineSource);
        EXPECT_NE(e.description().find("'" + path + "'"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("without the .mdb import"), std::string::npos) << e.description();
    }
}

}  // namespace
}  // namespace brackwell::dao
