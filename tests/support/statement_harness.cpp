/*
 * Builds the surroundings of a statement run in a temporary folder and points three environment
 * variables at them, then resets the registry state and the data module once those are in place.
 * Destruction resets both again and removes the variables before the members go, the folder last
 * of all. The other functions load fixture text and flatten emitted sections into comparable
 * lines.
 */
#include "support/statement_harness.h"

#include <cstdlib>
#include <filesystem>

#include "data/connection.h"
#include "data/sqlite_script.h"
#include "settings/settings.h"
#include "support/scoped_environment.h"

namespace brackwell::testing {

std::string fixture(const std::string& relativePath) {
    return readFile(std::string(BRACKWELL_TEST_FIXTURES) + "/" + relativePath);
}

StatementHarness::StatementHarness(const std::vector<std::string>& scripts, EngineScript script)
    : home_(dir_.file("home")), engines_(std::move(script)) {
    std::filesystem::create_directories(home_);
    writeFile(home_ + "/owner.rdn", "<layout/>\n");
    std::string sql = dao::hostSchema();
    // Scripts are joined in the order given, so a later one can build on tables of an earlier one.
    for (const auto& name : scripts) sql += fixture(name);
    dao::createDatabase(databasePath(), sql);

    // The machine-wide store cannot be written (its folder is a file), so settings come
    // from the per-user store, which starts out missing: every setting has its default.
    writeFile(dir_.file("blocked"), "");
    setEnvironment("BRACKWELL_MACHINE_REGISTRY", dir_.file("blocked/machine.reg"));
    setEnvironment("BRACKWELL_USER_SETTINGS", dir_.file("settings.ini"));
    setEnvironment("BRACKWELL_HOME", home_);
    resetRegistryState();
    resetDataModule();
}

StatementHarness::~StatementHarness() {
    resetDataModule();
    resetRegistryState();
    setEnvironment("BRACKWELL_HOME", std::nullopt);
    setEnvironment("BRACKWELL_MACHINE_REGISTRY", std::nullopt);
    setEnvironment("BRACKWELL_USER_SETTINGS", std::nullopt);
}

std::string StatementHarness::databasePath() const { return home_ + "/property.mdb"; }

void StatementHarness::writeUserSettings(const std::string& content) { writeFile(dir_.file("settings.ini"), content); }

std::vector<std::string> describe(const std::vector<EmittedSection>& sections) {
    std::vector<std::string> lines;
    for (const auto& section : sections) {
        std::string line = section.name;
        // The first control follows a space and later ones a bar: section Detail with A=1 and B=2
        // gives "Detail A=1|B=2", and one without texts gives just its name.
        const char* separator = " ";
        for (const auto& [control, text] : section.texts) {
            line += separator + control + "=" + text;
            separator = "|";
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace brackwell::testing
