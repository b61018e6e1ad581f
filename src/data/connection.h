#pragma once
// Finds the host's database (the data folder, or the networked location with its
// fallback), opens it, and holds the data-access module's state for this thread.

#include <memory>
#include <string>

#include "data/dao.h"

namespace brackwell {

// The data-access module's state, one copy per thread.
struct DataModuleState {
    std::unique_ptr<dao::DBEngine> objDBEngine;
    dao::Workspace* wsMain = nullptr;
    dao::DatabasePtr dbMain;
    std::string sAppPath;
    std::string sConnectStatus;
};

DataModuleState& dataModule();
// Drops this thread's state (a fresh copy of the module), for tests.
void resetDataModule();

bool OpenDatabaseSession();

}  // namespace brackwell
