// An example host of the Brackwell component: prints the owner statement of some
// properties for a period to a JSON or text file. The database is the one the host's
// settings name (Settings/apppath, the folder that holds property.mdb).
//
//   owner_statement OUTPUT.json|OUTPUT.txt FROM TO CODE...     (dates as YYYY-MM-DD)

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "component/clsReport.h"
#include "component/engine_factory.h"
#include "core/error.h"
#include "core/ole_date.h"
#include "core/variant.h"
#include "pagewright/engine.h"

namespace {

bool readDate(const char* text, double& date) {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    if (std::sscanf(text, "%4d-%2u-%2u", &year, &month, &day) != 3) return false;
    std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    if (!ymd.ok()) return false;
    date = brackwell::ole::fromCivil(ymd);
    return true;
}

// The host's list form of a selection: ('A','B'), apostrophes doubled.
std::string selection(int count, char** codes) {
    std::string text = "(";
    for (int i = 0; i < count; ++i) {
        text += i > 0 ? ",'" : "'";
        for (const char* c = codes[i]; *c; ++c) text += *c == '\'' ? std::string("''") : std::string(1, *c);
        text += "'";
    }
    return text + ")";
}

}  // namespace

int main(int argc, char** argv) {
    double from = 0;
    double to = 0;
    if (argc < 5 || !readDate(argv[2], from) || !readDate(argv[3], to)) {
        std::cerr << "usage: owner_statement OUTPUT.json|OUTPUT.txt FROM TO CODE...   (dates as YYYY-MM-DD)\n";
        return 2;
    }
    const std::string output = argv[1];
    const bool json = output.size() > 5 && output.compare(output.size() - 5, 5, ".json") == 0;

    // The report engine the component prints through, configured before the run.
    pagewright::registerEngine();
    brackwell::setEngineOptions(
        {json ? brackwell::destination::kJsonFile : brackwell::destination::kTextFile, output, ""});

    try {
        brackwell::clsReport report;
        report.SetParam("DateFrom", brackwell::Variant::fromDate(from));
        report.SetParam("DateTo", brackwell::Variant::fromDate(to));
        report.SetParam("sFrom", brackwell::Variant(std::string(argv[2])));
        report.SetParam("sTo", brackwell::Variant(std::string(argv[3])));
        report.SetParam("sPropertySelect", brackwell::Variant(selection(argc - 4, argv + 4)));
        report.SetParam("bTax", brackwell::Variant(false));
        report.PrintReport("owner");
        // The export is written when the engine is released; flushing it first reports a
        // failed write as an error.
        if (auto engine = pagewright::latestEngine()) engine->flush();
    } catch (const brackwell::Error& error) {
        std::cerr << "owner_statement: " << error.description() << "\n";
        return 1;
    }
    std::cout << "wrote " << output << "\n";
    return 0;
}
