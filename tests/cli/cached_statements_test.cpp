// The whole statement with the data engine's statement cache and without it
// (BRACKWELL_STATEMENT_CACHE=0), run as a user runs it over the sample databases: the JSON
// exports must be the same byte for byte.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

namespace fs = std::filesystem;

struct SampleCase {
    std::string name;
    std::string database;  // relative to the shared fixtures' mdb folder; empty: the command's own sample
    std::vector<std::string> arguments;
    friend void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }
};

class CachedStatementRun : public ::testing::TestWithParam<SampleCase> {
protected:
    // The JSON export of a run over the database, with the cache at `cacheSize`.
    std::string exported(const std::string& database, const std::string& cacheSize) {
        sandbox_.setEnv("BRACKWELL_STATEMENT_CACHE", cacheSize);
        const std::string out = sandbox_.file("statement-" + cacheSize + ".json");
        std::vector<std::string> arguments = {"statement", "--all", "--database", database, "--output", out};
        arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
        const CommandResult result = sandbox_.run(arguments);
        EXPECT_EQ(result.exitStatus, 0) << describe(result);
        return fs::exists(out) ? readFile(out) : std::string();
    }

    CliSandbox sandbox_;
};

TEST_P(CachedStatementRun, WritesTheSameStatementAsWithoutTheCache) {
    std::string database;
    if (GetParam().database.empty()) {
        ASSERT_EQ(sandbox_.run({"demo", sandbox_.file("demo")}).exitStatus, 0);
        database = sandbox_.file("demo/property.mdb");
    } else {
        database = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/" + GetParam().database;
        if (!fs::exists(database)) GTEST_SKIP() << database << " is absent";
    }
    const std::string uncached = exported(database, "0");
    ASSERT_GT(uncached.size(), 1000u) << uncached;
    EXPECT_TRUE(uncached == exported(database, "64")) << "the JSON exports differ";
}

const std::vector<std::string> kPeriod = {"--from", "2004-06-01", "--to", "2005-05-31"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, CachedStatementRun,
    ::testing::Values(SampleCase{"Demo", "", {"--from", "2025-04-01", "--to", "2026-03-31", "--all-groups"}},
                      SampleCase{"HostSample", "host_sample.db", kPeriod},
                      SampleCase{"HostSampleMdb", "host_sample.mdb", kPeriod},
                      SampleCase{"HostSampleAllGroupsShortPeriod", "host_sample.db",
                                 {"--from", "2004-09-15", "--to", "2005-02-10", "--all-groups"}},
                      SampleCase{"HostAstral", "host_astral.db", with(kPeriod, {"--all-groups"})},
                      SampleCase{"HostAstralMdb", "host_astral.mdb", kPeriod}),
    [](const ::testing::TestParamInfo<SampleCase>& info) { return info.param.name; });

}  // namespace
}  // namespace brackwell::testing
