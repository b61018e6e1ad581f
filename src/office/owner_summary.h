#pragma once
// The owner summary: the page after an owner's last property, with a line per property and
// the owner's totals as the statement printed them, and what was paid to the owner in the
// period with its fees. Laid out by a layout of its own and joined to the owner's statement.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "component/report_engine.h"
#include "office/host_database.h"
#include "office/owner_figures.h"
#include "office/owners.h"

namespace pagewright {
class Engine;
}

namespace brackwell::office {

// The layout of the owner summary, in the component's folder.
inline constexpr const char* kOwnerSummaryLayout = "owner_summary";

// A payment to an owner: a row of the disbursement table, its amounts as printed.
struct Disbursement {
    double date = 0;              // an OLE date
    std::optional<Cents> amount;  // nullopt when the row holds none
    std::optional<Cents> fees;
};

// Which owners of a run get a summary after their properties, and what was paid to each.
struct OwnerSummaries {
    std::size_t minimumProperties = 1;                     // owners with fewer properties get none
    std::vector<std::vector<Disbursement>> disbursements;  // per owner of the run, in its order

    bool covers(const OwnerProperties& owner) const { return owner.properties.size() >= minimumProperties; }
    // What was paid to owner i; nothing when the run read no disbursements.
    const std::vector<Disbursement>& paidTo(std::size_t owner) const;
};

// Each owner's disbursements dated from `from` to `to` (whole days, the dates the
// statement's management fees take), in date order; codes match as the database matches
// them. A RunFailure when the table cannot be read.
std::vector<std::vector<Disbursement>> readDisbursements(HostDatabase& database,
                                                         const std::vector<OwnerProperties>& owners, double from,
                                                         double to);

// Emits the owner's summary into an engine that has the owner summary layout loaded.
void emitOwnerSummary(Report& report, const OwnerFigures& owner, const std::vector<Disbursement>& disbursements);

// Joins the owner's summary, on a page of its own, after the owner's statement in `statement`.
void appendOwnerSummary(pagewright::Engine& statement, const OwnerFigures& owner,
                        const std::vector<Disbursement>& disbursements);

}  // namespace brackwell::office
