/*
 * Gives the present moment, date and seconds since midnight, from a clock that each thread can
 * replace.
 */
#include "platform/clock.h"

#include "core/ole_date.h"

namespace brackwell::platform {

namespace {

thread_local std::shared_ptr<const Clock> tClock;

}  // namespace

const Clock& clock() { return tClock ? *tClock : systemClock(); }

void setClock(std::shared_ptr<const Clock> replacement) { tClock = std::move(replacement); }

double now() { return clock().now(); }
double today() { return ole::datePart(now()); }

// The time part is a fraction of a day: noon, 0.5, gives 43200.
float secondsSinceMidnight() { return static_cast<float>(ole::timePart(now()) * 86400.0); }

}  // namespace brackwell::platform
