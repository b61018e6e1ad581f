#pragma once
// An owner's figures as the owner's statement printed them: each property's, and their
// sum. The owners' index, the owner summary page and the summary all take an owner's
// figures from here, so that they cannot disagree.

#include <string>
#include <vector>

#include "component/report_engine.h"
#include "office/statement_lines.h"

namespace brackwell::office {

struct OwnerFigures {
    std::string code;
    std::string name;                           // as the statement prints it
    std::vector<PropertyStatement> properties;  // their figures and header texts; the lines are not kept
    StatementFigures total;
};

// The figures of the owner `code` from its statement read back.
OwnerFigures ownerFigures(const std::string& code, std::vector<PropertyStatement> statement);

// Sets the figure controls of a line of the summary or the owner summary ("income",
// "expenses", "net", "depreciation", "after") as the statement prints amounts.
void setFigureControls(ReportSection& section, const StatementFigures& figures);

}  // namespace brackwell::office
