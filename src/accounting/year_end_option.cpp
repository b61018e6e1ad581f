/*
 * Makes a reader that checks for a recordset, then for a row, before it touches the column.
 */
#include "accounting/year_end_option.h"

namespace brackwell {

YearEndMonthReader yearEndMonthOf(const dao::RecordsetPtr& rsOptions) {
    // Captured by reference, so the caller's variable must outlive the reader.
    return [&rsOptions]() -> std::optional<double> {
        if (!rsOptions) throw Error(91, kComponentSource, "Object variable or With block variable not set");
        if (rsOptions->Eof()) throw Error(dao::errors::kNoCurrentRecord, dao::kEngineSource, "No current record.");
        Variant value = rsOptions->Value("YearEndMonth");
        if (value.isNull()) return std::nullopt;
        return value.toDouble();
    };
}

}  // namespace brackwell
