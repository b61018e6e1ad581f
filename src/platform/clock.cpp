#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "core/ole_date.h"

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
        double fraction = duration<double>(moment - floor<std::chrono::seconds>(moment)).count();
        year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                            day{static_cast<unsigned>(local.tm_mday)}};
        return ole::fromCivil(date, local.tm_hour, local.tm_min, local.tm_sec + fraction);
    }
};

thread_local std::shared_ptr<const Clock> tClock;

}  // namespace

const Clock& clock() {
    static const SystemClock systemClock;
    return tClock ? *tClock : systemClock;
}

void setClock(std::shared_ptr<const Clock> replacement) { tClock = std::move(replacement); }

double now() { return clock().now(); }
double today() { return ole::datePart(now()); }

float secondsSinceMidnight() { return static_cast<float>(ole::timePart(now()) * 86400.0); }

}  // namespace brackwell::platform
