/*
 * Turns the selection options of a command line into one list of property codes. The parser fills
 * the fields that add() binds, check() then refuses a missing, doubled or malformed choice without
 * needing the database, and select() looks the choice up in the database and returns the codes to
 * report. Codes that lead nowhere are collected along the way and named in warnings on standard
 * error, and an error is thrown only when nothing is left to report. add() has to run first,
 * because the other methods read the option pointer it stores.
 */
#include "cli/selection_options.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "cli/command_error.h"
#include "cli/name_list.h"
#include "office/owners.h"
#include "statement/selection.h"

namespace brackwell::cli {

namespace {

// A code the user gave; one that starts with "--" is an option the user meant to give
// next (as in "--property --output x.pdf"), not a code.
const CLI::Validator kCode(
    [](std::string& code) {
        // CLI11 takes a non-empty text from a validator as the refusal and an empty one as
        // consent. Searching backwards from position 0 can match only at the very start, so
        // "--output" is refused while "HW--1" passes.
        return code.rfind("--", 0) == 0 ? "'" + code + "' is an option, not a code; give the codes right after it"
                                        : std::string();
    },
    "CODE");

}  // namespace

// Collects the names of the choices that were given, so that the error can list exactly those that
// clash. None given is accepted here; a caller that needs one checks for that itself, as check()
// does.
void requireAtMostOne(const std::vector<std::pair<bool, const char*>>& choices, const std::string& what) {
    std::vector<std::string> given;
    for (const auto& [chosen, name] : choices) {
        if (chosen) given.emplace_back(name);
    }
    if (given.size() > 1) throw UsageError(fewNames(given) + " cannot be combined; give only one " + what);
}

void SelectionOptions::add(CLI::App& command) {
    command.add_option("--property", properties_, "Report these property codes (one or more)")
        ->type_name("CODE...")
        ->check(kCode);
    command.add_option("--owner", owners_, "Report every property of these owner codes (one or more)")
        ->type_name("CODE...")
        ->check(kCode);
    command.add_flag("--all", all_, "Report every property of the database");
    // The option is kept, not just its text, because --select "" is a choice too: count() tells it
    // from no --select at all, which the empty text could not.
    selectOption_ = command
                        .add_option("--select", select_,
                                    "The property codes in the host's list form, passed on unchanged: \"('P1','P2')\"")
                        ->type_name("TEXT");
}

void SelectionOptions::check() const {
    const std::vector<std::pair<bool, const char*>> choices = {{!properties_.empty(), "--property"},
                                                               {!owners_.empty(), "--owner"},
                                                               {all_, "--all"},
                                                               {selectOption_->count() > 0, "--select"}};
    // Two or more choices fail here and none fails below, so after both tests exactly one is set
    // and select() may test them in any order.
    requireAtMostOne(choices, "selection");
    if (properties_.empty() && owners_.empty() && !all_ && selectOption_->count() == 0) {
        std::vector<std::string> names;
        for (const auto& choice : choices) names.emplace_back(choice.second);
        throw UsageError("say which properties to report: give one of " + fewNames(names));
    }
    // Called only for the error it throws when --select is not in list form; the codes are worked
    // out again in select().
    namedCodes();
}

const std::string* SelectionOptions::selectText() const { return selectOption_->count() > 0 ? &select_ : nullptr; }

std::vector<std::string> SelectionOptions::namedCodes() const {
    // With --owner or --all this returns an empty list, since properties_ was not filled; that is
    // why check() can call it whatever was chosen.
    if (selectOption_->count() == 0) return properties_;
    std::optional<std::vector<std::string>> codes = ParsePropertySelection(select_);
    if (!codes) {
        throw UsageError("--select \"" + select_ +
                         "\" is not a list of property codes; write it as ('P1','P2'), for example "
                         "--select \"('HW01','HW02')\", or use --property HW01 HW02");
    }
    return *codes;
}

SelectionOptions::Selected SelectionOptions::ownersProperties(office::HostDatabase& database) const {
    Selected selected;
    std::vector<std::string> unknown;
    for (const std::string& owner : owners_) {
        // Asked one owner at a time, so that an empty answer can be laid to a particular code and
        // sorted into unknown or merely without properties.
        std::vector<std::string> owned = database.propertyCodesOfOwners({owner});
        if (!owned.empty()) {
            selected.codes.insert(selected.codes.end(), owned.begin(), owned.end());
        } else if (office::listOwners(database, {owner}).empty()) {
            unknown.push_back(owner);
        } else {
            selected.ownersWithoutProperties.push_back(owner);
        }
    }
    const std::vector<std::string>& idle = selected.ownersWithoutProperties;
    std::vector<std::string> said;
    if (!unknown.empty()) {
        // A comma in an unknown code suggests that several codes were typed as one: --owner A,B
        // arrives as the single code "A,B", so the message adds how to separate them.
        const bool comma = std::any_of(unknown.begin(), unknown.end(),
                                       [](const std::string& code) { return code.find(',') != std::string::npos; });
        // The part about unknown owners goes in before the part about idle ones; the warnings
        // below rely on that order.
        said.push_back((unknown.size() > 1 ? "there are no owners " : "there is no owner ") + fewNames(unknown) +
                       " in the database" +
                       (comma ? " (separate owner codes with spaces: --owner A B, not --owner A,B)" : ""));
    }
    if (!idle.empty()) {
        said.push_back((idle.size() > 1 ? "owners " : "owner ") + fewNames(idle) +
                       (idle.size() > 1 ? " have" : " has") + " no properties");
    }
    // An owner that adds no codes lands in one of the two lists, so with at least one --owner
    // given there is something in said to open the message with.
    if (selected.codes.empty()) {
        std::string text;
        for (const std::string& part : said) text += (text.empty() ? "" : "; ") + part;
        throw UsageError(text + "; nothing to report (run 'brackwell list owners' for the owners and their codes)");
    }
    // With both parts present, front() is the unknown owners and back() the idle ones. With one
    // part they are the same entry, and only the matching condition holds.
    if (!unknown.empty()) std::cerr << "brackwell: warning: " << said.front() << "; left out\n";
    if (!idle.empty()) std::cerr << "brackwell: warning: " << said.back() << "\n";
    return selected;
}

SelectionOptions::Selected SelectionOptions::select(office::HostDatabase& database) const {
    Selected selected;
    // An alias for the member, so it still refers to the right list after the whole of selected is
    // assigned in the --owner branch.
    std::vector<std::string>& codes = selected.codes;
    if (all_) {
        codes = database.propertyCodes();
        if (codes.empty()) throw RunFailure("the database holds no properties, so there is nothing to report");
        for (const office::OwnerListing& owner : office::listOwners(database, {})) {
            if (owner.properties == 0) selected.ownersWithoutProperties.push_back(owner.code);
        }
    } else if (!owners_.empty()) {
        selected = ownersProperties(database);
    } else {
        std::vector<std::string> named = namedCodes();
        // Splits the named codes into those found and those missing. Some missing costs a warning
        // and the run goes on with the rest; an empty found list ends it.
        office::HostDatabase::CodeMatch match = database.matchPropertyCodes(named);
        if (match.found.empty()) {
            throw UsageError("none of the property codes " + fewNames(named) +
                             " is in the database; check the codes, or use --all for every property");
        }
        if (!match.missing.empty()) {
            std::cerr << "brackwell: warning: "
                      << (match.missing.size() > 1 ? "there are no properties " : "there is no property ")
                      << fewNames(match.missing) << " in the database; left out\n";
        }
        codes = match.found;
    }
    // Done after the branches join, so the warning covers each way of selecting.
    std::vector<std::string> ownerless = database.ownersWithoutRow(codes);
    if (!ownerless.empty()) {
        std::cerr << "brackwell: warning: the owner table has no row for the owner code"
                  << (ownerless.size() > 1 ? "s " : " ") << fewNames(ownerless)
                  << "; their properties are printed without the owner's name and address\n";
    }
    return selected;
}

}  // namespace brackwell::cli
