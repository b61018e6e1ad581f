/*
 * Gives the current local time as an OLE date, with its fraction of a second, through one shared
 * clock object.
 */
#include <chrono>
#include <ctime>

#include "core/ole_date.h"
#include "platform/clock.h"

namespace brackwell::platform {

namespace {

class SystemClock : public Clock {
public:
    double now() const override {
        using namespace std::chrono;
        auto moment = system_clock::now();
        std::time_t seconds = system_clock::to_time_t(moment);
        std::tm local{};
        localtime_r(&seconds, &local);
        // The part of a second that time_t cannot hold, added to tm_sec below.
        double fraction = duration<double>(moment - floor<std::chrono::seconds>(moment)).count();
        // tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
        year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                            day{static_cast<unsigned>(local.tm_mday)}};
        return ole::fromCivil(date, local.tm_hour, local.tm_min, local.tm_sec + fraction);
    }
};

}  // namespace

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace brackwell::platform
