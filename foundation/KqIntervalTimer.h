// Interval timers: the time between a start and a stop, from the time of day or from the
// interval-timing counter (KqHwCounterEng.h), and profilers that keep statistics over many
// cycles of work. Plain functions at the end serve procedural callers.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/KqString.h"

// Measures the time between a start and a stop and gathers statistics over repeated measurements.
// The timers remember one start and one stop and compute the difference in seconds when asked. A
// profiler holds a timer, adds each interval to the current cycle at stop, and moves that sum into
// its totals at endCycle. The expected order is therefore start, stop, perhaps more such pairs,
// then endCycle; time that has not been closed by endCycle is absent from the statistics.
class KqIntervalTimer {
public:
    explicit KqIntervalTimer(const KqString& name) : name_(name) {}
    virtual ~KqIntervalTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Seconds between the last start and the last stop; call it after both.
    virtual double timeInterval() = 0;
    // Seconds from the last start until now, without stopping the timer.
    virtual double sinceStart() = 0;
    void setName(const KqString& name) { name_ = name; }
    KqString name() const { return name_; }

private:
    KqString name_;
};

// Follows the system clock, so an adjustment of that clock between start and stop changes the
// result.
class KqTodIntervalTimer : public KqIntervalTimer {
public:
    explicit KqTodIntervalTimer(const KqString& name = KqString()) : KqIntervalTimer(name) {}
    void start() override;
    void stop() override;
    double timeInterval() override;
    double sinceStart() override;
    // Sets the stored times directly, for callers that measured elsewhere and for tests.
    void setTimes(int32_t startSec, int32_t startUsec, int32_t stopSec, int32_t stopUsec);

private:
    // All zero at first, so a timer that was never started reports an interval of 0.
    int32_t startSec_ = 0, startUsec_ = 0, stopSec_ = 0, stopUsec_ = 0;
};

// Stamps come from the engine shared by the process. Without a usable counter the intervals all
// read 0.
class KqHwIntervalTimer : public KqIntervalTimer {
public:
    explicit KqHwIntervalTimer(const KqString& name = KqString());
    void start() override;
    void stop() override;
    double timeInterval() override;
    double sinceStart() override;

private:
    // Raw counter values, meaningful only to the engine that produced them.
    uint64_t startStamp_ = 0, stopStamp_ = 0;
};

// Lets code such as the output operator work with a profiler without knowing its timer type.
class KqProfilerBase {
public:
    virtual ~KqProfilerBase() = default;
    virtual void setName(const KqString& name) = 0;
    virtual KqString name() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void endCycle() = 0;
    virtual void reset() = 0;
    virtual double currentCycleTime() const = 0;
    virtual double totalTime() const = 0;
    virtual double averageTime() const = 0;
    virtual double minTime() const = 0;
    virtual double maxTime() const = 0;
    virtual double standardDeviation() const = 0;
    virtual int cycles() const = 0;
};

// T must be constructible from a name and offer setName, name, start, stop, timeInterval in
// seconds. The name is held by the timer, not by the profiler.
template <class T>
class KqProfiler : public KqProfilerBase {
public:
    explicit KqProfiler(const KqString& name) : timer_(name) {}
    void setName(const KqString& name) override { timer_.setName(name); }
    KqString name() const override { return timer_.name(); }
    void start() override { timer_.start(); }
    // Adds to the current cycle instead of replacing it, so a cycle may consist of several pieces
    // with pauses between them. Each stop needs its own start: a second stop would add the time
    // since the old start once more.
    void stop() override {
        timer_.stop();
        current_ += timer_.timeInterval();
    }
    // Closes the cycle: its time feeds the statistics and the current time starts again at 0.
    void endCycle() override { addCycle(current_); }
    // Clears the statistics and the open cycle but leaves the timer alone, so the name survives,
    // and so does a start already made.
    void reset() override {
        current_ = total_ = sumSquares_ = max_ = 0.0;
        min_ = 1.7976931348623157e+308;
        cycles_ = 0;
    }
    double currentCycleTime() const override { return current_; }
    double totalTime() const override { return total_; }
    // Gives 0 before the first cycle, avoiding a division by zero.
    double averageTime() const override { return cycles_ ? total_ / cycles_ : 0.0; }
    // Before the first cycle this is the huge starting value and not 0, so check cycles() before
    // using it.
    double minTime() const override { return min_; }
    double maxTime() const override { return max_; }
    double standardDeviation() const override;
    int cycles() const override { return cycles_; }
    T& timer() { return timer_; }
    // Adds time to the current cycle as a start/stop pair would.
    void addTime(double seconds) { current_ += seconds; }

private:
    // Cycles of 1 and 3 seconds leave a total of 4, squares of 10, a minimum of 1, a maximum of 3
    // and a count of 2. The current time is cleared last, ready for the next cycle.
    void addCycle(double c) {
        total_ += c;
        sumSquares_ += c * c;
        if (c < min_) min_ = c;
        if (c > max_) max_ = c;
        ++cycles_;
        current_ = 0.0;
    }
    T timer_;
    double current_ = 0.0, total_ = 0.0, sumSquares_ = 0.0;
    // The minimum starts at the largest finite double so that the first ordinary cycle replaces
    // it. The same value stands in reset and the two must agree.
    double min_ = 1.7976931348623157e+308, max_ = 0.0;
    int cycles_ = 0;
};

// Must be declared before the template method below: the arguments do not depend on T, so the name
// is looked up where the template is defined.
double kqStandardDeviation(double total, double sumSquares, int cycles);
template <class T>
double KqProfiler<T>::standardDeviation() const {
    return kqStandardDeviation(total_, sumSquares_, cycles_);
}

// Keeps other source files from generating these two classes again; the code comes from
// KqIntervalTimer.cpp.
extern template class KqProfiler<KqTodIntervalTimer>;
extern template class KqProfiler<KqHwIntervalTimer>;

std::ostream& operator<<(std::ostream& out, const KqProfilerBase& p);
std::ostream& operator<<(std::ostream& out, KqIntervalTimer& t);

// Procedural forms.
using KqTodProfiler = KqProfiler<KqTodIntervalTimer>;
using KqHwProfiler = KqProfiler<KqHwIntervalTimer>;
// Objects from the create functions belong to the caller. Each kind has its own set of functions,
// and a pointer must stay within its set.
KqTodProfiler* createTodProfiler(const char* name);
KqHwProfiler* createHwProfiler(const char* name);
void destroyTodProfiler(KqTodProfiler* p);
void destroyHwProfiler(KqHwProfiler* p);
void startTodProfiler(KqTodProfiler* p);
void stopTodProfiler(KqTodProfiler* p);
void endCycleTodProfiler(KqTodProfiler* p);
void resetTodProfiler(KqTodProfiler* p);
void startHwProfiler(KqHwProfiler* p);
void stopHwProfiler(KqHwProfiler* p);
void endCycleHwProfiler(KqHwProfiler* p);
void resetHwProfiler(KqHwProfiler* p);
void printTodProfiler(KqTodProfiler* p);
void printHwProfiler(KqHwProfiler* p);
KqTodIntervalTimer* createTodITimer(const char* name);
KqHwIntervalTimer* createHwITimer(const char* name);
void destroyTodITimer(KqTodIntervalTimer* t);
void destroyHwITimer(KqHwIntervalTimer* t);
// The timer functions keep no statistics: a new start simply overwrites the previous one.
void startTodITimer(KqTodIntervalTimer* t);
void stopTodITimer(KqTodIntervalTimer* t);
void startHwITimer(KqHwIntervalTimer* t);
void stopHwITimer(KqHwIntervalTimer* t);
double timeIntervalTodITimer(KqTodIntervalTimer* t);
double timeIntervalHwITimer(KqHwIntervalTimer* t);
double sinceStartTodITimer(KqTodIntervalTimer* t);
double sinceStartHwITimer(KqHwIntervalTimer* t);
void printTodITimer(KqTodIntervalTimer* t);
void printHwITimer(KqHwIntervalTimer* t);
