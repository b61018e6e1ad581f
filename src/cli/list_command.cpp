/*
 * Lists owners, properties or layouts as aligned text, JSON, CSV or bare codes. The parser fills
 * one shared argument record; run checks the flags, has a table built and hands it to print, which
 * picks the format. A table carries its data twice, as string rows and as JSON, and whoever fills
 * it must keep the two in step. Warnings go to standard error, so redirected output holds nothing
 * but the listing.
 */
#include "cli/list_command.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/command_error.h"
#include "cli/data_location.h"
#include "office/host_database.h"
#include "office/owners.h"
#include "office/statement_host.h"
#include "office/terminal_text.h"
#include "pagewright/csv_writer.h"

namespace brackwell::cli {

namespace {

// The parser writes into these members through references, so the record must stay at one address
// until the callback has run. homeOption is null until addListCommand sets it; its count tells a
// --home that was given from one left out.
struct ListArguments {
    std::string what;
    std::vector<std::string> owners;
    bool json = false;
    bool csv = false;
    bool codes = false;
    DataLocationOptions location;
    std::string home;
    CLI::Option* homeOption = nullptr;
};

// A table: its column names and rows, printed one of the four ways.
struct Table {
    std::vector<std::string> columns;
    // The first cell of a row is its code, which --codes relies on.
    std::vector<std::vector<std::string>> rows;
    // Filled beside the rows rather than from them, as it can hold what strings cannot: null for a
    // missing name, an array for an address.
    nlohmann::json json = nlohmann::json::array();
};

// The widest a column is padded to: a longer text pushes the rest of its own line along
// rather than padding every other line to its width.
constexpr std::size_t kMostPadding = 40;

// The width of a text on a terminal, counted in characters (UTF-8 lead bytes).
std::size_t widthOf(const std::string& text) {
    // UTF-8 continuation bytes have the top bits 10 and are skipped: "é" is C3 A9, and A9 & C0
    // gives 80, so it counts once.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Cells are converted for the terminal before they are measured, so the widths fit what is really
// printed. The column names go in as the first row and widen their columns like any other.
void printText(const Table& table) {
    std::vector<std::vector<std::string>> rows = {table.columns};
    for (const auto& row : table.rows) {
        rows.emplace_back();
        for (const std::string& cell : row) rows.back().push_back(office::shownOnTerminal(cell));
    }
    // One width for each column name, so no row may have more cells than there are columns.
    std::vector<std::size_t> widths(table.columns.size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], std::min(widthOf(row[c]), kMostPadding));
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The inner min keeps the unsigned subtraction from wrapping. In a column 10 wide a
            // text of 4 gets 10 - 4 + 2 = 8 blanks; a text of 55 in a column capped at 40 gets 40
            // - 40 + 2 = 2.
            if (c + 1 < row.size()) line += std::string(widths[c] - std::min(widthOf(row[c]), widths[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::cout << line << "\n";
    }
}

void print(const Table& table, const ListArguments& args, const std::string& name) {
    if (args.codes) {
        for (const auto& row : table.rows) std::cout << office::shownOnTerminal(row.front(), true) << "\n";
    } else if (args.json) {
        // Bytes that are not valid UTF-8 are printed as the replacement character; the default
        // handler would throw and lose the whole listing.
        std::cout << nlohmann::json{{name, table.json}}.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                  << "\n";
    } else if (args.csv) {
        // CSV takes the cells as stored, without the conversion for the terminal.
        std::string text;
        pagewright::appendCsvRecord(text, table.columns);
        for (const auto& row : table.rows) pagewright::appendCsvRecord(text, row);
        std::cout << text;
    } else {
        printText(table);
    }
}

// An unknown code is only warned about and the listing goes on. Codes are matched by sameCode, the
// office layer's own comparison, not by ==.
void warnUnknown(const std::vector<std::string>& asked, const std::vector<office::OwnerListing>& owners) {
    for (const std::string& code : asked) {
        const bool known = std::any_of(owners.begin(), owners.end(),
                                       [&](const office::OwnerListing& owner) {
                                           return office::sameCode(owner.code, code);
                                       });
        if (!known) std::cerr << "brackwell: warning: there is no owner " << code << " in the database\n";
    }
}

Table ownersTable(office::HostDatabase& database, const ListArguments& args) {
    Table table{{"code", "name", "properties"}, {}};
    const std::vector<office::OwnerListing> owners = office::listOwners(database, args.owners);
    warnUnknown(args.owners, owners);
    for (const office::OwnerListing& owner : owners) {
        // The note in brackets is for readers of the text form. CSV keeps the name field as it is,
        // and JSON gets null below.
        const std::string name = owner.hasRow || args.json || args.csv ? owner.name : "(not in the owner table)";
        table.rows.push_back({owner.code, name, std::to_string(owner.properties)});
        table.json.push_back({{"code", owner.code},
                              {"name", owner.hasRow ? nlohmann::json(owner.name) : nlohmann::json(nullptr)},
                              {"properties", owner.properties}});
    }
    return table;
}

Table propertiesTable(office::HostDatabase& database, const ListArguments& args) {
    Table table{{"code", "owner", "address1", "address2", "address3"}, {}};
    // The property rows cannot tell an unknown owner from one without properties, so the owners
    // are looked up separately, and only when some were asked for.
    if (!args.owners.empty()) warnUnknown(args.owners, office::listOwners(database, args.owners));
    for (const office::PropertyListing& property : office::listProperties(database, args.owners)) {
        table.rows.push_back({property.code, property.owner, property.address[0], property.address[1],
                              property.address[2]});
        table.json.push_back({{"code", property.code},
                              {"owner", property.owner},
                              {"address", {property.address[0], property.address[1], property.address[2]}}});
    }
    // Columns and rows change together, so each row still has one cell per column name. The code
    // stays first, as --codes needs.
    if (!args.json && !args.csv) {
        // On a terminal the address reads as one column.
        table.columns = {"code", "owner", "address"};
        for (auto& row : table.rows) {
            std::string address;
            for (std::size_t i = 2; i < row.size(); ++i) {
                // Empty parts are skipped, so "1 High St", "", "Napier" becomes "1 High St,
                // Napier" with no doubled comma.
                if (!row[i].empty()) address += (address.empty() ? "" : ", ") + row[i];
            }
            // The new cells are copied before the row is overwritten, so reading the row on the
            // right is sound.
            row = {row[0], row[1], address};
        }
    }
    return table;
}

void run(const ListArguments& args) {
    // Each flag counts as 0 or 1, so a sum above 1 means at least two were given.
    if (static_cast<int>(args.json) + static_cast<int>(args.csv) + static_cast<int>(args.codes) > 1)
        throw UsageError("--json, --csv and --codes cannot be combined; give one of them");
    // Done before the layouts are listed, since they are looked up in that folder.
    if (args.homeOption->count() > 0) office::useHome(args.home);
    if (args.what == "layouts") {
        if (!args.owners.empty()) throw UsageError("--owner lists owners' properties; layouts have no owner");
        Table table{{"layout"}, {}};
        for (const std::string& layout : office::availableLayouts()) {
            table.rows.push_back({layout});
            table.json.push_back(layout);
        }
        print(table, args, "layouts");
        // Layouts need no database, so this branch ends before one is opened.
        return;
    }
    // Null when no location was given. It has to exist before the database is opened and lasts
    // until the listing is printed.
    std::unique_ptr<RunScope> scope = args.location.scope();
    office::HostDatabase database = office::HostDatabase::open(args.location.remedy());
    // Checked before anything is printed, so a database without these tables leaves standard
    // output empty.
    database.requireTables({"owner", "property"});
    // WHAT is "owners" or "properties" by now, and it also serves as the key of the JSON object.
    print(args.what == "owners" ? ownersTable(database, args) : propertiesTable(database, args), args, args.what);
}

}  // namespace

// Each callback copy holds the shared record, which keeps the parsed values alive after this
// function returns. The check on WHAT matters to run, which treats whatever is neither layouts nor
// owners as properties.
void addListCommand(CLI::App& app) {
    auto args = std::make_shared<ListArguments>();
    CLI::App* command =
        app.add_subcommand("list", "List the owners, the properties or the layouts, to find the codes to report");
    command->add_option("WHAT", args->what, "owners, properties or layouts")
        ->required()
        ->check(CLI::IsMember({"owners", "properties", "layouts"}));
    command->add_option("--owner", args->owners, "Only these owners, or only their properties")->type_name("CODE...");
    command->add_flag("--json", args->json, "Print JSON");
    command->add_flag("--csv", args->csv, "Print CSV, for spreadsheets");
    command->add_flag("--codes", args->codes, "Print only the codes, one a line, for scripts");
    args->location.add(*command);
    args->homeOption = command->add_option("--home", args->home, "The component's folder, where the layouts are")
                           ->type_name("DIR");
    command->footer(
        "owners: each owner's code, name and number of properties, with the owner codes that property rows\n"
        "name without a row in the owner table; properties: each property's code, owner and address;\n"
        "layouts: the layouts in the component's folder. The database is found as for statement.\n\n"
        "Examples:\n"
        "  brackwell list owners --data brackwell-demo\n"
        "  brackwell list properties --owner HARWOOD --data brackwell-demo\n"
        "  brackwell list owners --csv --database /srv/tollhaven/property.mdb > owners.csv");
    command->callback([args] { run(*args); });
}

}  // namespace brackwell::cli
