// Retrace and monitor counters. The retrace counter is the program's video frame clock. The
// monitor counter is the GLX SGI video-sync calls when the context has them, else a monotonic
// clock ticking at the rate set (the monitor mode's). An extension is used only when the display's
// GLX extension string (what client and server offer together) lists it and its call answers:
// Mesa's software renderer lists both for the client alone, and its server rejects the swap-control
// request.
#include "platform/x11/retrace.h"

#include "platform/frameclock.h"

#include <GL/glx.h>

#include <cstring>
#include <ctime>

namespace x11shim {
namespace {

typedef int (*GetVideoSyncFn)(unsigned*);
typedef int (*WaitVideoSyncFn)(int, int, unsigned*);
typedef int (*SwapIntervalFn)(int);

bool probed = false;
GetVideoSyncFn getSync = nullptr;
WaitVideoSyncFn waitSync = nullptr;
SwapIntervalFn swapInterval = nullptr;
int interval = 1;
// The simulated clock counts from a base so that a change of rate neither jumps the count back
// nor repeats ticks: the count at the change goes on at the new rate.
double rate = 60.0;
double baseTime = 0;
unsigned long long baseCount = 0;

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

unsigned long long SimulatedTicks(double t) {
    const double d = t - baseTime;
    return baseCount + (d > 0 ? static_cast<unsigned long long>(d * rate) : 0);
}

unsigned SimulatedCount() {
    return static_cast<unsigned>(SimulatedTicks(Now()));
}

// When the simulated clock reaches a tick count.
double TickTime(unsigned long long tick) {
    return baseTime + double(tick - baseCount) / rate;
}

} // namespace

void RetraceProbe(Display* dpy) {
    if (probed || !glXGetCurrentContext()) return;
    probed = true;
    const char* ext = dpy ? glXQueryExtensionsString(dpy, DefaultScreen(dpy)) : nullptr;
    auto offered = [&](const char* name) { return ext && std::strstr(ext, name); };
    auto g = reinterpret_cast<GetVideoSyncFn>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXGetVideoSyncSGI")));
    auto w = reinterpret_cast<WaitVideoSyncFn>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXWaitVideoSyncSGI")));
    unsigned count = 0;
    if (offered("GLX_SGI_video_sync") && g && w && g(&count) == 0) {
        getSync = g;
        waitSync = w;
    }
    auto s = reinterpret_cast<SwapIntervalFn>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
    if (offered("GLX_SGI_swap_control") && s && s(interval) == 0) swapInterval = s;
}

double MonitorSetRate(double perSecond) {
    if (!(perSecond > 0)) return rate;
    const double now = Now();
    baseCount = SimulatedTicks(now);
    baseTime = now;
    rate = perSecond;
    return rate;
}

double MonitorRate() {
    return rate;
}

bool RetraceSwapsPaced() {
    return swapInterval != nullptr;
}

bool RetraceIsHardware() {
    return getSync != nullptr;
}

int RetraceSwapInterval(int frames) {
    if (frames < 0) frames = 0;
    interval = frames;
    // The SGI call refuses 0; the remembered value still answers the caller.
    if (swapInterval && frames > 0) swapInterval(frames);
    return interval;
}

unsigned MonitorCount() {
    unsigned count = 0;
    if (getSync && getSync(&count) == 0) return count;
    return SimulatedCount();
}

unsigned MonitorWait(int divisor, int remainder) {
    if (divisor < 1) divisor = 1;
    unsigned count = 0;
    if (waitSync && waitSync(divisor, remainder, &count) == 0) return count;
    unsigned long long target = SimulatedTicks(Now()) + 1;
    while (static_cast<int>(target % unsigned(divisor)) != remainder % divisor)
        target++;
    const double until = TickTime(target) + 1e-7; // past the tick, not a rounding short of it
    for (;;) {
        double left = until - Now();
        if (left <= 0) break;
        timespec ts{static_cast<time_t>(left), static_cast<long>((left - (time_t)left) * 1e9)};
        nanosleep(&ts, nullptr);
    }
    return SimulatedCount();
}

unsigned RetraceCount() {
    return unsigned(platform::ProgramFrameClock().Count());
}

double RetraceRate() {
    return platform::ProgramFrameClock().Rate();
}

unsigned RetraceWait(int divisor, int remainder) {
    if (divisor < 1) divisor = 1;
    const unsigned want = unsigned(((remainder % divisor) + divisor) % divisor);
    unsigned count = unsigned(platform::ProgramFrameClock().WaitNext());
    while (count % unsigned(divisor) != want)
        count = unsigned(platform::ProgramFrameClock().WaitNext());
    return count;
}

} // namespace x11shim
