#include "data/connection.h"

#include "core/error.h"
#include "core/variant.h"
#include "data/error_report.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "settings/settings.h"

namespace brackwell {

DataModuleState& dataModule() {
    thread_local DataModuleState state;
    return state;
}

void resetDataModule() { dataModule() = DataModuleState{}; }

bool OpenDatabaseSession() {
    DataModuleState& module = dataModule();
    try {
        module.sAppPath = ReadSetting("Settings", "apppath", platform::defaultDataFolder());
        const std::int16_t iNetworkable = Variant(ReadSetting("Settings", "Networkable", "0")).toInteger();
        const std::string sLocalPath = platform::joinPath(module.sAppPath, "property.mdb");
        std::string sDBPath;
        if (iNetworkable == 0) {
            sDBPath = sLocalPath;
            module.sConnectStatus = "No networking enabled, using " + sDBPath;
        } else {
            sDBPath = ReadSetting("Settings", "DatabaseLocation", sLocalPath);
            module.sConnectStatus = "Networking enabled.  Attempting to use " + sDBPath;
            // An unreachable location is no failure: the user is told, and the data
            // folder's file is used instead.
            bool found = false;
            try {
                found = platform::isOrdinaryFile(sDBPath);
            } catch (...) {
                // A test that fails counts as a missing file.
            }
            if (found) {
                module.sConnectStatus += "\r\nDatabase file found";
            } else {
                const std::string notice =
                    "Unable to access \r\n" + sDBPath + "\r\nReverting back to \r\n" + sLocalPath;
                try {
                    platform::showMessageBox(notice, "");
                } catch (...) {
                    // The box is only a notice; the account below still records it.
                }
                module.sConnectStatus += "\r\n" + notice;
                sDBPath = sLocalPath;
            }
        }
        if (!module.objDBEngine) module.objDBEngine = std::make_unique<dao::DBEngine>();
        module.wsMain = &module.objDBEngine->Workspaces(0);
        module.dbMain = module.objDBEngine->OpenDatabase(sDBPath, false, false);
        return true;
    } catch (...) {
        ReportError("Start ADO", errors::fromCurrentException());
        platform::showMessageBox(module.sConnectStatus, "");
        return false;
    }
}

}  // namespace brackwell
