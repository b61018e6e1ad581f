#include "data/lookup.h"

#include <chrono>

#include "data/dao.h"
#include "data/query_helpers.h"
#include "platform/event_loop.h"

namespace brackwell {

std::string LookupValue(const std::string& sExpression, const std::string& sSource, const std::string& sWhere,
                        const std::string& sDefault) {
    std::string sSQL = "select " + sExpression + " as result from " + sSource + " " + sWhere;
    dao::RecordsetPtr rs;
    CreateRecordset(rs, sSQL, dao::dbOpenForwardOnly, dao::dbReadOnly);
    if (DataIsEmpty(rs)) return sDefault;
    return NullToDefault(rs->Value("result"), Variant(std::string())).toText();
}

Variant NullToDefault(const Variant& value, const Variant& defaultValue) {
    return value.isNull() ? defaultValue : value;
}

void Pause(double nSeconds) {
    using Clock = std::chrono::steady_clock;
    // The steady clock does not restart at midnight, so a wait across it ends on time.
    const Clock::time_point start = Clock::now();
    if (!(nSeconds >= 0)) return;
    // A wait of a century or more has no end the clock could reach.
    constexpr double kEndless = 100.0 * 365.25 * 86400.0;
    const Clock::time_point deadline =
        nSeconds >= kEndless
            ? Clock::time_point::max()
            : start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(nSeconds));
    platform::EventLoop& loop = platform::EventLoop::current();
    loop.processPending();
    loop.runUntil(deadline);
    // The loop may hand back less than a millisecond before the deadline; the wait ends
    // only once more than nSeconds have passed, so that rest goes on processing events.
    while (Clock::now() <= deadline) loop.processPending();
}

}  // namespace brackwell
