#include "cli/data_location.h"

#include "cli/command_error.h"

namespace brackwell::cli {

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
        return "Check that " + named + " is the host's database" + (alternative.empty() ? "" : ", or " + alternative);
    }
    return "Give " + (alternative.empty() ? "" : alternative + ", or ") +
           "--data DIR (the folder that holds property.mdb) or --database FILE, or set the data folder with "
           "'brackwell settings set Settings apppath DIR'";
}

}  // namespace brackwell::cli
