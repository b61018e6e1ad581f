#pragma once
// Where a report goes, as the statement and the summary take it: --output FILE, --print,
// --printer QUEUE (which prints as well) or --preview, the default.

#include <string>
#include <utility>
#include <vector>

#include <CLI/App.hpp>

namespace brackwell::cli {

class PresentationOptions {
public:
    // `report` names the report in the help ("statement"); `outputHelp` says what --output
    // writes.
    void add(CLI::App& command, const std::string& report, const std::string& outputHelp);

    // --output, to a file or (as "-") to standard output.
    bool toFile() const { return outputOption_->count() > 0; }
    bool toStandardOutput() const { return toFile() && output_ == "-"; }
    const std::string& outputPath() const { return output_; }
    bool printing() const { return print_ || printerOption_->count() > 0; }
    const std::string& printer() const { return printer_; }
    // The choices given, for requireAtMostOne.
    std::vector<std::pair<bool, const char*>> choices() const;

private:
    std::string output_;
    bool print_ = false;
    std::string printer_;
    bool preview_ = false;
    CLI::Option* outputOption_ = nullptr;
    CLI::Option* printerOption_ = nullptr;
};

// Whether the output file is CSV, by its extension.
bool isCsv(const std::string& path);

}  // namespace brackwell::cli
