#pragma once
// The present date and time and the seconds-since-midnight timer, replaceable so that
// tests can set the moment.

#include <memory>

namespace brackwell::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // The present local date and time as an OLE date.
    virtual double now() const = 0;
};

// The system's local time: localtime on POSIX, GetLocalTime on Windows.
const Clock& systemClock();

// The clock in use on this thread: the system's local time unless a test installed another.
const Clock& clock();
// Installs a clock for this thread; nullptr restores the system clock.
void setClock(std::shared_ptr<const Clock> clock);

double now();
double today();  // the present date without its time of day
// Seconds since local midnight, with fractions, as the host's timer reads them.
float secondsSinceMidnight();

// A clock that always reads the same moment, for tests and reproducible output.
class FixedClock : public Clock {
public:
    explicit FixedClock(double moment) : moment_(moment) {}
    double now() const override { return moment_; }
    void set(double moment) { moment_ = moment; }

private:
    double moment_;
};

}  // namespace brackwell::platform
