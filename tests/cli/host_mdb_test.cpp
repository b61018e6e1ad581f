// brackwell statement over the host's own Jet files against the SQLite files they were
// written from (the shared fixtures): the same statement, byte for byte, in every export that
// is read as text.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_process.h"

namespace brackwell::testing {
namespace {

const std::string kFixtures = std::string(BRACKWELL_SHARED_FIXTURES) + "/mdb/";

struct HostFile {
    const char* name;
    const char* from;  // the financial year of its year-end month
    const char* to;
    const char* shown;  // a text of its own that the statement must show
};

TEST(HostMdbFiles, GiveTheStatementOfTheirSqliteTwins) {
    if (!std::filesystem::is_directory(kFixtures)) GTEST_SKIP() << "the shared Jet fixtures are not at " << kFixtures;
    const HostFile files[] = {
        {"host_sample", "2004-06-01", "2005-05-31", "Renée Dubois"},
        {"host_astral", "2004-05-01", "2005-04-30", "Mary 𝄞 O'Brien"},
    };
    CliSandbox sandbox;
    for (const HostFile& file : files) {
        for (const std::string format : {"json", "txt"}) {
            SCOPED_TRACE(std::string(file.name) + " to ." + format);
            auto statement = [&](const std::string& database) {
                const std::string out = sandbox.file(std::string(file.name) + "." + format);
                const CommandResult result = sandbox.run({"statement", "--from", file.from, "--to", file.to, "--all",
                                                          "--database", kFixtures + file.name + "." + database,
                                                          "--output", out});
                EXPECT_EQ(result.exitStatus, 0) << describe(result);
                return readFile(out);
            };
            const std::string expected = statement("db");
            EXPECT_NE(expected.find(file.shown), std::string::npos);
            EXPECT_TRUE(statement("mdb") == expected) << "the statement over the .mdb differs from the one over the .db";
        }
    }
}

}  // namespace
}  // namespace brackwell::testing
