// Interval timers, profilers and their procedural forms.
#include "foundation/KqIntervalTimer.h"

#include <sys/time.h>

#include <cmath>
#include <iomanip>
#include <iostream>

#include "foundation/KqHwCounterEng.h"

namespace {
// Seconds and microseconds stay separate, so that differences are taken on whole numbers before
// anything becomes a double.
void timeOfDay(int32_t& sec, int32_t& usec) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    sec = int32_t(tv.tv_sec);
    usec = int32_t(tv.tv_usec);
}
// The microsecond difference may be negative and then takes back part of the seconds: from 10 s
// 900000 us to 11 s 100000 us gives 1 - 0.8 = 0.2 seconds.
double between(int32_t s0, int32_t u0, int32_t s1, int32_t u1) {
    return double(s1 - s0) + double(u1 - u0) / 1000000.0;
}
} // namespace

void KqTodIntervalTimer::start() {
    timeOfDay(startSec_, startUsec_);
}
void KqTodIntervalTimer::stop() {
    timeOfDay(stopSec_, stopUsec_);
}
double KqTodIntervalTimer::timeInterval() {
    return between(startSec_, startUsec_, stopSec_, stopUsec_);
}
// Reads the clock into locals, so the stored stop time and a later timeInterval are unaffected.
double KqTodIntervalTimer::sinceStart() {
    int32_t s, u;
    timeOfDay(s, u);
    return between(startSec_, startUsec_, s, u);
}
void KqTodIntervalTimer::setTimes(int32_t startSec, int32_t startUsec, int32_t stopSec,
                                  int32_t stopUsec) {
    startSec_ = startSec;
    startUsec_ = startUsec;
    stopSec_ = stopSec;
    stopUsec_ = stopUsec;
}

// Makes sure an engine exists even for a timer built during static initialisation, before the
// allocator has run. The other methods use engine() directly and rely on this.
KqHwIntervalTimer::KqHwIntervalTimer(const KqString& name) : KqIntervalTimer(name) {
    KqHwCounter::init();
}
void KqHwIntervalTimer::start() {
    startStamp_ = KqHwCounter::engine()->getStamp();
}
void KqHwIntervalTimer::stop() {
    stopStamp_ = KqHwCounter::engine()->getStamp();
}
// The stamps are raw counter values; the engine turns their difference into seconds and, with 32
// bits, also absorbs a wrap.
double KqHwIntervalTimer::timeInterval() {
    return KqHwCounter::engine()->getSeconds(startStamp_, stopStamp_);
}
double KqHwIntervalTimer::sinceStart() {
    KqHwCounterEng* e = KqHwCounter::engine();
    return e->getSeconds(startStamp_, e->getStamp());
}

// Sample deviation from running sums, so single cycle times need not be kept. Cycles of 1 and 3
// give total 4 and squares 10: (10 - 16 / 2) / 1 = 2, and the root is about 1.414. Fewer than two
// cycles give 0, which also avoids a division by zero.
double kqStandardDeviation(double total, double sumSquares, int cycles) {
    if (cycles < 2) return 0.0;
    double v = (sumSquares - total * total / cycles) / (cycles - 1);
    // With nearly equal cycles, rounding can push the variance slightly below 0, where sqrt would
    // return NaN.
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

// These two lines produce the code that the extern template declarations in the header promise; a
// profiler over another timer type needs no entry here unless it is declared there too.
template class KqProfiler<KqTodIntervalTimer>;
template class KqProfiler<KqHwIntervalTimer>;

std::ostream& operator<<(std::ostream& out, const KqProfilerBase& p) {
    // Fill and flags belong to the caller's stream and outlast this call, so both are saved here
    // and put back at the end. The blank fill is needed for the indentation and the padding below.
    char fill = out.fill(' ');
    std::ios::fmtflags flags = out.flags();
    out.setf(std::ios::left, std::ios::adjustfield);
    out << "Profiler " << p.name() << ":" << '\n';
    auto line = [&out](const char* label, auto value) {
        // An empty text in a field of 8 makes the indent, and the label is padded on the right to
        // 16. A width holds for one output only, so the value prints unpadded.
        out << std::setw(8) << "" << std::setw(16) << label << value << '\n';
    };
    line("Nb of cycles:", p.cycles());
    line("Total time:", p.totalTime());
    line("Average time:", p.averageTime());
    line("Minimum time:", p.minTime());
    line("Maximum time:", p.maxTime());
    line("Standard dev:", p.standardDeviation());
    out << '\n';
    out.flags(flags);
    out.fill(fill);
    return out;
}

// The timer is not const because timeInterval is not. The interval shown runs to the last stop,
// not to now.
std::ostream& operator<<(std::ostream& out, KqIntervalTimer& t) {
    return out << "Timer " << t.name() << ": Interval=" << t.timeInterval();
}

// The caller owns the object and gives it back through the destroy function of the same kind.
KqTodProfiler* createTodProfiler(const char* name) {
    return new KqTodProfiler(KqString(name));
}
KqHwProfiler* createHwProfiler(const char* name) {
    return new KqHwProfiler(KqString(name));
}
// Null is accepted here, as delete ignores it; the calls that start, stop or print need a real
// object.
void destroyTodProfiler(KqTodProfiler* p) {
    delete p;
}
void destroyHwProfiler(KqHwProfiler* p) {
    delete p;
}
void startTodProfiler(KqTodProfiler* p) {
    p->start();
}
void stopTodProfiler(KqTodProfiler* p) {
    p->stop();
}
void endCycleTodProfiler(KqTodProfiler* p) {
    p->endCycle();
}
void resetTodProfiler(KqTodProfiler* p) {
    p->reset();
}
void startHwProfiler(KqHwProfiler* p) {
    p->start();
}
void stopHwProfiler(KqHwProfiler* p) {
    p->stop();
}
void endCycleHwProfiler(KqHwProfiler* p) {
    p->endCycle();
}
void resetHwProfiler(KqHwProfiler* p) {
    p->reset();
}
// Ends with a line end and a flush, so a blank line more than the table's own follows.
void printTodProfiler(KqTodProfiler* p) {
    std::cout << *p << std::endl;
}
void printHwProfiler(KqHwProfiler* p) {
    std::cout << *p << std::endl;
}
// As with the profilers, the caller must destroy the timer.
KqTodIntervalTimer* createTodITimer(const char* name) {
    return new KqTodIntervalTimer(KqString(name));
}
KqHwIntervalTimer* createHwITimer(const char* name) {
    return new KqHwIntervalTimer(KqString(name));
}
void destroyTodITimer(KqTodIntervalTimer* t) {
    delete t;
}
void destroyHwITimer(KqHwIntervalTimer* t) {
    delete t;
}
void startTodITimer(KqTodIntervalTimer* t) {
    t->start();
}
void stopTodITimer(KqTodIntervalTimer* t) {
    t->stop();
}
void startHwITimer(KqHwIntervalTimer* t) {
    t->start();
}
void stopHwITimer(KqHwIntervalTimer* t) {
    t->stop();
}
double timeIntervalTodITimer(KqTodIntervalTimer* t) {
    return t->timeInterval();
}
double timeIntervalHwITimer(KqHwIntervalTimer* t) {
    return t->timeInterval();
}
// Can be called repeatedly while the timer runs, since it stops nothing.
double sinceStartTodITimer(KqTodIntervalTimer* t) {
    return t->sinceStart();
}
double sinceStartHwITimer(KqHwIntervalTimer* t) {
    return t->sinceStart();
}
void printTodITimer(KqTodIntervalTimer* t) {
    std::cout << *t << std::endl;
}
void printHwITimer(KqHwIntervalTimer* t) {
    std::cout << *t << std::endl;
}
