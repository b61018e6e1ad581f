#pragma once
// Sets up a statement run for tests: a component folder with a layout file and a host
// database built from SQL scripts, settings stores in temporary files, captured message
// boxes and the recording engine.

#include <string>
#include <vector>

#include "support/message_boxes.h"
#include "support/recording_engine.h"
#include "support/temp_dir.h"

namespace brackwell::testing {

class StatementHarness {
public:
    // `scripts` are SQL files under tests/fixtures, run after the host schema.
    explicit StatementHarness(const std::vector<std::string>& scripts, EngineScript script = {});
    ~StatementHarness();
    StatementHarness(const StatementHarness&) = delete;
    StatementHarness& operator=(const StatementHarness&) = delete;

    const std::string& home() const { return home_; }
    std::string databasePath() const;
    RecordingEngineScope& engines() { return engines_; }
    const std::vector<ShownBox>& boxes() const { return boxes_.boxes; }
    // Writes the per-user settings file.
    void writeUserSettings(const std::string& content);

private:
    TempDir dir_;
    std::string home_;
    RecordingEngineScope engines_;
    BoxRecorder boxes_;
};

// Reads a file under tests/fixtures.
std::string fixture(const std::string& relativePath);

// One line per emitted section: "Name control=text|control=text" in control name order.
std::vector<std::string> describe(const std::vector<EmittedSection>& sections);

}  // namespace brackwell::testing
