#include "cli/data_location.h"

#include "cli/command_error.h"
#include "core/error.h"
#include "core/variant.h"
#include "platform/files.h"
#include "settings/settings.h"

namespace brackwell::cli {

namespace {

// How to change the setting through which the component finds its database, so that the
// advice works as printed: the data folder, or for a networked installation whose
// location is there the location itself, or a "Networkable" that is no number.
std::string settingsRemedy() {
    const std::string dataFolder = "set the data folder with 'brackwell settings set Settings apppath DIR'";
    try {
        const std::string networkable = ReadSetting("Settings", "Networkable", "0");
        try {
            if (Variant(networkable).toInteger() == 0) return dataFolder;
        } catch (const Error&) {
            return "correct Settings/Networkable (\"" + networkable +
                   "\" is not a number) with 'brackwell settings set Settings Networkable 0'";
        }
        const std::string dataFile =
            platform::joinPath(ReadSetting("Settings", "apppath", platform::defaultDataFolder()), "property.mdb");
        // A location that is not there falls back to the data folder's file.
        if (platform::isOrdinaryFile(ReadSetting("Settings", "DatabaseLocation", dataFile))) {
            return "name the database file with 'brackwell settings set Settings DatabaseLocation FILE' "
                   "(networking is enabled)";
        }
    } catch (const Error&) {
        // The settings cannot be read; the failure said so, and the data folder is the advice.
    }
    return dataFolder;
}

}  // namespace

void DataLocationOptions::add(CLI::App& command) {
    dataOption_ =
        command.add_option("--data", data_, "Data folder holding property.mdb, for this run only")->type_name("DIR");
    databaseOption_ =
        command.add_option("--database", database_, "The database file to read, for this run only")->type_name("FILE");
}

std::unique_ptr<RunScope> DataLocationOptions::scope() const {
    if (dataOption_->count() > 0 && databaseOption_->count() > 0) {
        throw UsageError("--data, --database cannot be combined; give only one data location");
    }
    if (dataOption_->count() > 0) return RunScope::forDataFolder(data_);
    if (databaseOption_->count() > 0) return RunScope::forDatabaseFile(database_);
    return nullptr;
}

std::string DataLocationOptions::remedy(const std::string& alternative) const {
    const std::string named = dataOption_->count() > 0       ? data_ + "/property.mdb"
                              : databaseOption_->count() > 0 ? database_
                                                             : "";
    if (!named.empty()) {
        return "Check that " + named + " is the host's database" +
               (alternative.empty() ? "" : ", or give " + alternative);
    }
    return "Give " + (alternative.empty() ? "" : alternative + ", or ") +
           "--data DIR (the folder that holds property.mdb) or --database FILE, or " + settingsRemedy();
}

}  // namespace brackwell::cli
