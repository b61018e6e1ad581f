/*
 * Adds a subcommand that reads or writes a single setting in one of two stores. The parser fills a
 * shared argument record, and a callback then hands it to the read or the write. Both choose the
 * store in the same way, by flag or else by asking which one the component reads, and both report
 * it on standard error. When the chosen store is not the one the component reads, the message says
 * why, so that a stored value without effect does not go unnoticed.
 */
#include "cli/settings_command.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_error.h"
#include "core/error.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "settings/store_file.h"

namespace brackwell::cli {

namespace {

enum class Store { Machine, User };

struct SettingsArguments {
    std::string action;
    std::string section;
    std::string key;
    std::string value;
    // Its count tells a VALUE that was left out from one given as an empty text, which the string
    // alone cannot show.
    CLI::Option* valueOption = nullptr;
    bool machine = false;
    bool user = false;
};

// The store the component reads: the machine-wide one when its test finds it writable.
Store answeringStore() { return RegistryWritable() ? Store::Machine : Store::User; }

std::string storeName(Store store) {
    return store == Store::Machine ? "the machine-wide store " + machineStorePath()
                                   : "the per-user store " + userStorePath();
}

// The store the command works on: the one chosen, else the one the component reads.
Store chosenStore(const SettingsArguments& args) {
    // At most one flag is set here, because the parser refuses --user together with --machine.
    if (args.machine) return Store::Machine;
    if (args.user) return Store::User;
    return answeringStore();
}

// Why the component does not read `store`, or nothing when it does.
std::string unseenNote(Store store) {
    // With --user while the machine-wide store is writable, the stores differ and the second text
    // is given; with --machine while it is not writable, the first.
    if (store == answeringStore()) return "";
    return store == Store::Machine ? "; the component does not read it, since this user may not write it, so "
                                     "the per-user store answers"
                                   : "; the component does not see it, since " + storeName(Store::Machine) +
                                         " answers every read (write there with --machine, or leave out --user)";
}

std::string settingName(const SettingsArguments& args) { return args.section + "/" + args.key; }

void get(const SettingsArguments& args) {
    if (args.valueOption->count() > 0) throw UsageError("settings get takes SECTION and KEY only, no VALUE");
    const Store store = chosenStore(args);
    std::optional<std::string> value = store == Store::Machine ? ReadMachineSetting(args.section, args.key)
                                                               : ReadUserSetting(args.section, args.key);
    // A setting that is not set is no failure: the message goes to standard error, standard output
    // stays empty and the command returns normally.
    if (!value) {
        std::cerr << "brackwell: " << settingName(args) << " is not set in " << storeName(store)
                  << (store == answeringStore() ? ", which the component reads; it uses its default"
                                                : unseenNote(store))
                  << "\n";
        return;
    }
    // The bare value goes to standard output and the remark about its source to standard error, so
    // a script can capture the value by itself.
    std::cout << *value << "\n";
    std::cerr << "brackwell: " << settingName(args) << " from " << storeName(store) << unseenNote(store) << "\n";
}

void set(const SettingsArguments& args) {
    if (args.valueOption->count() == 0) throw UsageError("settings set needs a VALUE after SECTION and KEY");
    const Store store = chosenStore(args);
    if (store == Store::User) {
        // The result is the reason why the text cannot be stored, or nothing. It is asked for
        // before the write so that unsuitable text is reported as a usage error, unlike a write
        // that fails.
        if (auto why = IniFile::unwritable(args.section, args.key, args.value)) {
            throw UsageError("cannot store " + settingName(args) + ": " + *why);
        }
    } else if (!canReplaceFile(machineStorePath())) {
        // Reached with --machine when this user may not replace the file. Without a flag, an
        // unwritable machine-wide store leads to the per-user store instead.
        throw RunFailure("cannot write " + storeName(store) +
                         ": this user may not write it; run as a user who may (such as root), or use --user");
    }
    try {
        if (store == Store::Machine) {
            WriteMachineSetting(args.section, args.key, args.value);
        } else {
            WriteUserSetting(args.section, args.key, args.value);
        }
    } catch (const Error& error) {
        // Errors of the settings code are turned into the command line's own kind, keeping their
        // description.
        throw RunFailure(error.description());
    }
    std::cerr << "brackwell: stored " << settingName(args) << " in " << storeName(store)
              << (store == answeringStore() ? ", which the component reads" : unseenNote(store)) << "\n";
}

}  // namespace

void addSettingsCommand(CLI::App& app) {
    // The parser keeps references to these fields and uses them after this function has returned.
    // The callback's copy of the shared pointer keeps the record alive for as long as the parser
    // holds the callback.
    auto args = std::make_shared<SettingsArguments>();
    CLI::App* command = app.add_subcommand("settings", "Read or write one of the host's settings");
    command->add_option("ACTION", args->action, "get or set")->required()->check(CLI::IsMember({"get", "set"}));
    command->add_option("SECTION", args->section, "Settings section, such as Settings or Configure")->required();
    command->add_option("KEY", args->key, "Setting name, such as apppath, Networkable, DatabaseLocation, ReportLogo")
        ->required();
    args->valueOption = command->add_option("VALUE", args->value, "The text to store (set only)");
    CLI::Option* machine =
        command->add_flag("--machine", args->machine, "Use the machine-wide store, whichever the component reads");
    command->add_flag("--user", args->user, "Use the per-user store, whichever the component reads")->excludes(machine);
    command->footer(
        "The component reads the machine-wide store (BRACKWELL_MACHINE_REGISTRY, or\n"
        "/etc/tollhaven/machine.reg) when this user can write it, else the per-user store\n"
        "(BRACKWELL_USER_SETTINGS, or ~/.config/tollhaven/settings.ini). get and set use the store the\n"
        "component reads, unless --machine or --user names one, and say on standard error which it was.\n\n"
        "Examples:\n"
        "  brackwell settings set Settings apppath /srv/tollhaven\n"
        "  brackwell settings get Settings apppath\n"
        "  /srv/tollhaven\n"
        "  brackwell settings set --user Configure ReportLogo /srv/tollhaven/logo.bmp");
    command->callback([args] {
        if (args->action == "get") {
            get(*args);
        } else {
            set(*args);
        }
    });
}

}  // namespace brackwell::cli
