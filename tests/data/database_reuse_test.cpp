// Opening the same Jet file again on another thread: its in-memory copy serves the open
// while it lives, each open is a database of its own, and a file that changed is read
// afresh.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "data/dao.h"
#include "support/temp_dir.h"

namespace brackwell::dao {
namespace {

namespace fs = std::filesystem;
using brackwell::testing::TempDir;

const std::string kSample = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/host_sample.mdb";
const std::string kAstral = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/host_astral.mdb";

// host_sample's year ends in May, host_astral's in April.
std::string yearEndMonth(Database& database) {
    return database.OpenRecordset("select YearEndMonth from options")->Value("YearEndMonth").toText();
}

TEST(DatabaseReuse, AJetCopyServesOtherThreadsAndAChangedFileIsReadAfresh) {
    if (!fs::exists(kSample) || !fs::exists(kAstral)) GTEST_SKIP() << "the shared .mdb fixtures are missing";
    TempDir dir;
    const std::string path = dir.file("property.mdb");
    fs::copy_file(kSample, path);
    DBEngine engine;
    DatabasePtr first = engine.OpenDatabase(path);
    const std::string sample = yearEndMonth(*first);

    DatabasePtr other;
    std::string seen;
    std::thread([&] {
        DBEngine own;
        other = own.OpenDatabase(path);
        seen = yearEndMonth(*other);
    }).join();
    EXPECT_NE(other, first);
    EXPECT_EQ(seen, sample);
    first.reset();
    // The other thread's connection keeps the copy alive for the opens after it.
    EXPECT_EQ(yearEndMonth(*engine.OpenDatabase(path)), sample);

    fs::copy_file(kAstral, path, fs::copy_options::overwrite_existing);
    const std::string astral = yearEndMonth(*engine.OpenDatabase(path));
    EXPECT_NE(astral, sample);
    EXPECT_EQ(seen, sample);
    EXPECT_EQ(yearEndMonth(*other), sample) << "a connection opened before keeps what it read";
}

}  // namespace
}  // namespace brackwell::dao
