// Drawn statements per owner built by worker processes, run in this process as a host
// runs them: the files are the same bytes, creation date and all, whether one worker
// thread builds them or eight worker processes do, since every worker is given the run's
// one printing moment.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "data/connection.h"
#include "data/sqlite_script.h"
#include "office/host_database.h"
#include "office/owners.h"
#include "office/per_owner.h"
#include "office/worker_processes.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "support/scoped_environment.h"
#include "support/statement_harness.h"
#include "support/temp_dir.h"

// Fontconfig keeps its caches for the life of the process (this one draws too, with one
// worker), and LeakSanitizer reports them at exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace brackwell::office {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::readFile;
using testing::writeFile;

// 24 owners of one property (O10 to O24) or three (O1 to O9, a page each), with income and
// expenses.
const std::string kOwners =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24) "
    "INSERT INTO owner (code, name, street1) SELECT 'O' || i, 'Owner ' || i, i || ' Street' FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) "
    "INSERT INTO property (Code, ownercode, address1, [sale value]) SELECT 'P' || o.code || '-' || n.i, o.code, "
    "n.i || ' Road', 1 FROM owner o, n WHERE n.i <= 1 + length(o.code) % 3;"
    "INSERT INTO revenues ([Property Code], [revenue group], [date], Amount) SELECT Code, 'R1', 38117, "
    "100 + length(Code) FROM property;"
    "INSERT INTO revenues ([Property Code], [revenue group], [date], Amount) SELECT Code, 'R2', 38200, 7.5 "
    "FROM property;"
    "INSERT INTO expenses ([Property Code], [expense group], [date], Amount) SELECT Code, 'E1', 38150, 42.25 "
    "FROM property;";

class DrawnFiles : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(WorkerProcesses::available()) << "this test process runs other threads: no worker processes";
        writeFile(dir_.file("blocked"), "");
        fs::create_directories(dir_.file("data"));
        dao::createDatabase(dir_.file("data/property.mdb"),
                            dao::hostSchema() + testing::fixture("statement/accounts.sql") + kOwners);
        resetRegistryState();
        resetDataModule();
        WriteUserSetting("Settings", "apppath", dir_.file("data"));
        WriteUserSetting("Settings", "Networkable", "0");
        registerReportEngine();
        platform::setClock(std::make_shared<platform::FixedClock>(38500.5));
    }
    void TearDown() override {
        platform::setClock(nullptr);
        resetDataModule();
        resetRegistryState();
    }

    // The owners' statements written into a new folder by `jobs` workers.
    std::string run(const std::string& name, unsigned jobs) {
        HostDatabase database = HostDatabase::open("check the test's database");
        StatementRequest request;
        request.dateFrom = 38078;
        request.dateTo = 38442;
        request.fromText = "1 April 2004";
        request.toText = "31 March 2005";
        const std::vector<std::string> codes = database.propertyCodes();
        request.propertyCount = codes.size();
        const std::string folder = dir_.file(name);
        PerOwnerOptions options;
        options.folder = folder;
        options.format = GetParam();
        options.jobs = jobs;
        writePerOwner(request, ownersOf(database, codes), options);
        return folder;
    }

    testing::TempDir dir_;
    ScopedEnvironment machine_{"BRACKWELL_MACHINE_REGISTRY", dir_.file("blocked/machine.reg")};
    ScopedEnvironment user_{"BRACKWELL_USER_SETTINGS", dir_.file("settings.ini")};
    ScopedEnvironment home_{"BRACKWELL_HOME", std::string(BRACKWELL_BINARY_DIR)};
};

std::map<std::string, std::string> filesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

TEST_P(DrawnFiles, AreTheSameBytesWhateverTheNumberOfWorkers) {
    const std::map<std::string, std::string> one = filesOf(run("one", 1));
    // The owners' statements and the index; in PNG a file a page.
    EXPECT_EQ(one.size(), GetParam() == "png" ? 9 * 3 + 15 + 1u : 24 + 1u);
    const std::map<std::string, std::string> eight = filesOf(run("eight", 8));
    ASSERT_EQ(eight.size(), one.size());
    for (const auto& [name, content] : one) {
        ASSERT_TRUE(eight.count(name)) << name;
        EXPECT_TRUE(eight.at(name) == content) << name << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawnFiles, ::testing::Values("pdf", "png"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace brackwell::office
