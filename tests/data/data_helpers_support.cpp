#include "data_helpers_support.h"

#include <ostream>

#include "data/connection.h"
#include "data/dao.h"
#include "data/error_report.h"
#include "data/sqlite_script.h"
#include "platform/clock.h"
#include "platform/locale.h"

namespace brackwell::testing {

void PrintTo(const ShownBox& box, std::ostream* os) {
    auto visible = [](std::string s) {
        for (std::size_t i = 0; (i = s.find("\r\n", i)) != std::string::npos;) s.replace(i, 2, "\\r\\n");
        return s;
    };
    *os << "{title \"" << box.title << "\", text \"" << visible(box.text) << "\"}";
}

BoxRecorder::BoxRecorder()
    : previous_(platform::setMessageBoxHandler([this](const std::string& title, const std::string& text) {
          boxes.push_back({title, text});
          if (onShow) onShow(boxes.back());
      })) {}

BoxRecorder::~BoxRecorder() { platform::setMessageBoxHandler(std::move(previous_)); }

DataHelperTest::DataHelperTest() {
    resetDataModule();
    dataModule().sAppPath = folder.path().string();
}

DataHelperTest::~DataHelperTest() {
    resetDataModule();
    platform::setClock(nullptr);
    platform::setLocale(std::nullopt);
}

void DataHelperTest::createSampleDatabase(const std::string& path) {
    dao::createDatabase(path, dao::hostSchema() + readFile(BRACKWELL_TEST_FIXTURES "/data/sample.sql"));
}

void DataHelperTest::openSampleDatabase() {
    std::string path = folder.file("sample.db");
    createSampleDatabase(path);
    dataModule().dbMain = dao::DBEngine().OpenDatabase(path);
}

std::string DataHelperTest::logText() const { return readFile(errorLogPath()); }

}  // namespace brackwell::testing
