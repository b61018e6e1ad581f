#include <windows.h>

#include <chrono>

#include "core/ole_date.h"
#include "platform/clock.h"

namespace brackwell::platform {

namespace {

// The local time as the system keeps it, to the millisecond.
class SystemClock : public Clock {
public:
    double now() const override {
        SYSTEMTIME local{};
        ::GetLocalTime(&local);
        std::chrono::year_month_day date{std::chrono::year{local.wYear}, std::chrono::month{local.wMonth},
                                         std::chrono::day{local.wDay}};
        return ole::fromCivil(date, local.wHour, local.wMinute, local.wSecond + local.wMilliseconds / 1000.0);
    }
};

}  // namespace

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace brackwell::platform
