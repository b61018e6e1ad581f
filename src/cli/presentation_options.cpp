/*
 * Registers the options that choose a report's destination and lists the choices made, so that a
 * caller can refuse more than one; a helper tells CSV output by its file name.
 */
#include "cli/presentation_options.h"

#include <cctype>
#include <filesystem>

namespace brackwell::cli {

void PresentationOptions::add(CLI::App& command, const std::string& report, const std::string& outputHelp) {
    outputOption_ = command.add_option("--output", output_, outputHelp)->type_name("FILE");
    command.add_flag("--print", print_, "Send the " + report + " to the printer");
    printerOption_ = command.add_option("--printer", printer_, "Print to this queue (--print alone: the default queue)")
                         ->type_name("QUEUE");
    command.add_flag("--preview", preview_, "Show the " + report + " in the preview (the default)");
}

std::vector<std::pair<bool, const char*>> PresentationOptions::choices() const {
    // --print and --printer share one entry, so giving both is no conflict; the entry is named
    // --print when that flag was given.
    return {{toFile(), "--output"}, {printing(), print_ ? "--print" : "--printer"}, {preview_, "--preview"}};
}

bool isCsv(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".csv";
}

}  // namespace brackwell::cli
