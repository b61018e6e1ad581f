#include "cli/settings_command.h"

#include <iostream>
#include <memory>
#include <string>

#include "cli/command_error.h"
#include "core/error.h"
#include "settings/ini_file.h"
#include "settings/settings.h"

namespace brackwell::cli {

namespace {

struct SettingsArguments {
    std::string action;
    std::string section;
    std::string key;
    std::string value;
    CLI::Option* valueOption = nullptr;
};

// A default that no stored text can equal (the stores hold no NUL) tells a missing
// setting from an empty one.
bool isStored(const std::string& section, const std::string& key) {
    const std::string missing = std::string(1, '\0') + "missing";
    return ReadSetting(section, key, missing) != missing;
}

void get(const SettingsArguments& args) {
    if (args.valueOption->count() > 0) throw UsageError("settings get takes SECTION and KEY only, no VALUE");
    if (!isStored(args.section, args.key)) {
        std::cerr << "brackwell: " << args.section << "/" << args.key
                  << " is not set; the component uses its default\n";
        return;
    }
    std::cout << ReadSetting(args.section, args.key, "") << "\n";
}

void set(const SettingsArguments& args) {
    if (args.valueOption->count() == 0) throw UsageError("settings set needs a VALUE after SECTION and KEY");
    if (auto why = IniFile::unwritable(args.section, args.key, args.value)) {
        throw UsageError("cannot store " + args.section + "/" + args.key + ": " + *why);
    }
    try {
        WriteUserSetting(args.section, args.key, args.value);
    } catch (const Error& error) {
        throw RunFailure("cannot write the setting to " + userStorePath() + ": " + error.description());
    }
    if (ReadSetting(args.section, args.key, "") != args.value) {
        std::cerr << "brackwell: note: the machine-wide store " << machineStorePath()
                  << " answers every read, so the component does not see this per-user value\n";
    }
}

}  // namespace

void addSettingsCommand(CLI::App& app) {
    auto args = std::make_shared<SettingsArguments>();
    CLI::App* command = app.add_subcommand("settings", "Read or write one of the host's settings");
    command->add_option("ACTION", args->action, "get or set")->required()->check(CLI::IsMember({"get", "set"}));
    command->add_option("SECTION", args->section, "Settings section, such as Settings or Configure")->required();
    command->add_option("KEY", args->key, "Setting name, such as apppath, Networkable, DatabaseLocation, ReportLogo")
        ->required();
    args->valueOption = command->add_option("VALUE", args->value, "The text to store (set only)");
    command->footer(
        "get reads the setting as the component does: from the machine-wide store when it can be\n"
        "written (BRACKWELL_MACHINE_REGISTRY, or /etc/tollhaven/machine.reg), else from the per-user store.\n"
        "set writes the per-user store (BRACKWELL_USER_SETTINGS, or ~/.config/tollhaven/settings.ini).\n\n"
        "Examples:\n"
        "  brackwell settings set Settings apppath /srv/tollhaven\n"
        "  brackwell settings get Settings apppath\n"
        "  /srv/tollhaven");
    command->callback([args] {
        if (args->action == "get") {
            get(*args);
        } else {
            set(*args);
        }
    });
}

}  // namespace brackwell::cli
