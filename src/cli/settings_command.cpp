/*
 * Reads or writes one setting of the component from the command line and tells the user which file
 * was involved. The parser fills a shared argument record, the callback hands it to get() or
 * set(), and both pick the store through chosenStore(). Values go to standard output, while
 * everything said about them goes to standard error. Much of the code works out whether the
 * component would see the chosen store at all, because a value can be stored correctly and still
 * be hidden by another store that answers first.
 */
#include "cli/settings_command.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_error.h"
#include "core/error.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "settings/store_file.h"

namespace brackwell::cli {

namespace {

// The per-user store's own file and its office-wide defaults (the system files) are one
// store to the component; the command can name the system files alone.
enum class Store { Machine, User, System };

// Filled by the parser and read by the callback. The option pointer for VALUE is kept because
// storing an empty text is allowed: only count() tells "set S K ''" from a VALUE left out.
struct SettingsArguments {
    std::string action;
    std::string section;
    std::string key;
    std::string value;
    CLI::Option* valueOption = nullptr;
    bool machine = false;
    bool user = false;
    bool system = false;
};

// The store the component reads: the machine-wide one when its test finds it writable.
Store answeringStore() { return RegistryWritable() ? Store::Machine : Store::User; }

std::string systemFileName(const std::string& path) { return "the system settings file " + path; }

// The two single-file stores return from the switch. The system store leaves it and is named by
// the first file of its list, so that list must not be empty.
std::string storeName(Store store) {
    switch (store) {
        case Store::Machine: return "the machine-wide store " + machineStorePath();
        case Store::User: return "the per-user store " + userStorePath();
        case Store::System: break;
    }
    return systemFileName(systemStorePaths().front());
}

// Every system file, as a get that found nothing names them.
std::string systemFilesName() {
    const std::vector<std::string> paths = systemStorePaths();
    std::string names;
    // A separator goes in front of each path but the first, which gives "a, b" for two files.
    for (const std::string& path : paths) names += (names.empty() ? "" : ", ") + path;
    return (paths.size() == 1 ? "the system settings file " : "the system settings files ") + names;
}

// The store the command works on: the one chosen, else the one the component reads.
Store chosenStore(const SettingsArguments& args) {
    // The parser lets at most one of the three flags through, so the order of these tests decides
    // nothing.
    if (args.machine) return Store::Machine;
    if (args.user) return Store::User;
    if (args.system) return Store::System;
    return answeringStore();
}

// Whether the component reads `store` at all: the system files are read with the user's own.
bool isRead(Store store) { return store == answeringStore() || (store == Store::System && answeringStore() == Store::User); }

std::string settingName(const SettingsArguments& args) { return args.section + "/" + args.key; }

// Why the component does not read `store` or, for the system files, why this user does not
// get their value; nothing when neither holds.
std::string unseenNote(Store store, const SettingsArguments& args) {
    // A store that is not read at all is explained first. For example, with a writable
    // machine-wide store, --user gets the note that the machine-wide one answers every read, with
    // the advice to use --machine or leave out --user.
    if (!isRead(store)) {
        if (store == Store::Machine)
            return "; the component does not read it, since this user may not write it, so the per-user store answers";
        return "; the component does not see it, since " + storeName(Store::Machine) + " answers every read (write there with --machine" +
               (store == Store::User ? ", or leave out --user)" : ")");
    }
    if (store == Store::System) {
        // FindUserSetting can also answer from a system file, so finding a value is not enough:
        // only one that lies in the user's own file hides the office-wide default.
        if (std::optional<StoredSetting> own = FindUserSetting(args.section, args.key); own && own->file == userStorePath())
            return "; for this user, " + storeName(Store::User) + " holds a value of its own, which comes first";
    }
    return "";
}

// Prints the value, or says on standard error where it was looked for. The three lookups are
// brought to one form, a value with the file it came from, so that the reporting below does not
// depend on which of them ran.
void get(const SettingsArguments& args) {
    // VALUE is optional to the parser because get and set share one set of arguments, so each
    // action enforces its own count.
    if (args.valueOption->count() > 0) throw UsageError("settings get takes SECTION and KEY only, no VALUE");
    const Store store = chosenStore(args);
    std::optional<StoredSetting> found;
    switch (store) {
        // The machine store's reader returns the bare value, so its path is added here; the other
        // two lookups already name their file.
        case Store::Machine:
            if (std::optional<std::string> value = ReadMachineSetting(args.section, args.key))
                found = StoredSetting{*value, machineStorePath()};
            break;
        case Store::User: found = FindUserSetting(args.section, args.key); break;
        case Store::System: found = FindSystemSetting(args.section, args.key); break;
    }
    // An unset setting is a normal answer and not an error: nothing is thrown and standard output
    // stays empty, so a script sees an empty value.
    if (!found) {
        std::cerr << "brackwell: " << settingName(args) << " is not set in ";
        if (store == Store::System) {
            std::cerr << systemFilesName() << unseenNote(store, args) << "\n";
        } else {
            // For the per-user store the system files are named too, since the lookup went through
            // them as well before it gave up.
            std::cerr << storeName(store) << (store == Store::User ? " nor in " + systemFilesName() : "")
                      << (isRead(store) ? ", which the component reads; it uses its default" : unseenNote(store, args))
                      << "\n";
        }
        return;
    }
    // The value stands alone on standard output, so that $(brackwell settings get ...) captures it
    // without the explanation that follows on standard error.
    std::cout << found->value << "\n";
    std::string source = storeName(store);
    // The file that answered may differ from the one storeName() gives: a --user lookup can end in
    // a system file, and a --system one in a file other than the first. The source is then named
    // from the result itself.
    if (store != Store::Machine && found->file != userStorePath()) {
        source = systemFileName(found->file);
        if (store == Store::User) source += ", the office-wide default, since " + storeName(Store::User) + " does not set it";
    }
    std::cerr << "brackwell: " << settingName(args) << " from " << source << unseenNote(store, args) << "\n";
}

// Checks what can be known before writing, writes, and then reports whether the component will see
// the value. Each problem found beforehand has its own remedy in the message, which a plain write
// error would lack.
void set(const SettingsArguments& args) {
    if (args.valueOption->count() == 0) throw UsageError("settings set needs a VALUE after SECTION and KEY");
    const Store store = chosenStore(args);
    if (store != Store::Machine) {
        // The user and system stores are INI files, which cannot hold every text, so section, key
        // and value are tested together first. That is a usage error, as another value would work.
        if (auto why = IniFile::unwritable(args.section, args.key, args.value)) {
            throw UsageError("cannot store " + settingName(args) + ": " + *why);
        }
    } else if (!canReplaceFile(machineStorePath())) {
        throw RunFailure("cannot write " + storeName(store) +
                         ": this user may not write it; run as a user who may (such as root), or use --user");
    }
    try {
        switch (store) {
            case Store::Machine: WriteMachineSetting(args.section, args.key, args.value); break;
            case Store::User: WriteUserSetting(args.section, args.key, args.value); break;
            case Store::System: WriteSystemSetting(args.section, args.key, args.value); break;
        }
    } catch (const Error& error) {
        // The system files are the administrator's: for anyone else the remedy is to be root.
        const bool rootsFile = store == Store::System && ::geteuid() != 0;
        // Turns the store's error into the command's own failure type and keeps its description.
        // The sudo hint is added only for --system when the effective user is not root.
        throw RunFailure(error.description() + (rootsFile ? "; office-wide settings are written as root "
                                                            "(sudo brackwell settings set --system ...)"
                                                          : ""));
    }
    std::string note = unseenNote(store, args);
    // The general statement comes first and the exception after it. With --system and a value of
    // the user's own, the line says that the component reads the file for every user who does not
    // set it, then that this user's own value comes first.
    if (isRead(store)) {
        note = (store == Store::System ? ", which the component reads for every user who does not set it"
                                       : ", which the component reads") +
               note;
    }
    std::cerr << "brackwell: stored " << settingName(args) << " in " << storeName(store) << note << "\n";
}

}  // namespace

// Declares the subcommand and ties it to get() and set(). The options write into args while the
// command line is parsed, after this function has returned, so the record is shared and the
// callback's copy of the pointer keeps it alive.
void addSettingsCommand(CLI::App& app) {
    auto args = std::make_shared<SettingsArguments>();
    CLI::App* command = app.add_subcommand("settings", "Read or write one of the host's settings");
    command->add_option("ACTION", args->action, "get or set")->required()->check(CLI::IsMember({"get", "set"}));
    command->add_option("SECTION", args->section, "Settings section, such as Settings or Configure")->required();
    command->add_option("KEY", args->key, "Setting name, such as apppath, Networkable, DatabaseLocation, ReportLogo")
        ->required();
    args->valueOption = command->add_option("VALUE", args->value, "The text to store (set only)");
    CLI::Option* machine =
        command->add_flag("--machine", args->machine, "Use the machine-wide store, whichever the component reads");
    // Declared after --machine because excludes() needs the other option's pointer; --system below
    // excludes both for the same reason.
    CLI::Option* user =
        command->add_flag("--user", args->user, "Use the per-user store, whichever the component reads")->excludes(machine);
    command
        ->add_flag("--system", args->system,
                   "Use the office-wide defaults of the per-user store (the first system settings file; "
                   "written as root)")
        ->excludes(machine)
        ->excludes(user);
    command->footer(
        "The component reads the machine-wide store (BRACKWELL_MACHINE_REGISTRY, or\n"
        "/etc/tollhaven/machine.reg) when this user can write it, else the per-user store\n"
        "(BRACKWELL_USER_SETTINGS, or ~/.config/tollhaven/settings.ini), which takes a setting the user\n"
        "has not set from the system settings files, tollhaven/settings.ini in each folder of\n"
        "XDG_CONFIG_DIRS (/etc/xdg/tollhaven/settings.ini), the office-wide defaults. get and set use\n"
        "the store the component reads, unless --machine, --user or --system names one, and say on\n"
        "standard error which file answered.\n\n"
        "Examples:\n"
        "  brackwell settings set Settings apppath /srv/tollhaven\n"
        "  brackwell settings get Settings apppath\n"
        "  /srv/tollhaven\n"
        "  brackwell settings set --user Configure ReportLogo /srv/tollhaven/logo.bmp\n"
        "  sudo brackwell settings set --system Settings apppath /srv/tollhaven");
    // The action was limited to "get" and "set" by the parser's check, so the else branch can only
    // mean set.
    command->callback([args] {
        if (args->action == "get") {
            get(*args);
        } else {
            set(*args);
        }
    });
}

}  // namespace brackwell::cli
