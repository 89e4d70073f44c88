// The monitor's timing through RandR: a mode of the size and rate looked for among the server's
// modes, else made with reduced blanking (a flat-panel timing any server takes), added to the
// output and set on its controller. The screen itself keeps its size: a mode larger than the
// screen is not offered here, so the program's window never moves off the monitor.
#include "platform/x11/monitortiming.h"

#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace x11shim {

namespace {

// Frames a second are pixels a second over pixels a frame, blanking included: 148500000 / (2200 x
// 1125) = 60. An interlaced mode shows two fields a frame, so 74250000 with the same totals also
// gives 60. A mode lacking one of the figures gives 0, which also avoids dividing by zero.
double ModeRate(const XRRModeInfo& m) {
    if (!m.dotClock || !m.hTotal || !m.vTotal) return 0;
    double rate = double(m.dotClock) / (double(m.hTotal) * double(m.vTotal));
    if (m.modeFlags & RR_Interlace) rate *= 2;
    return rate;
}

// The controller of the first lit output, with its output.
bool LitOutput(Display* d, XRRScreenResources* res, RROutput* output, RRCrtc* crtc) {
    for (int i = 0; i < res->noutput; ++i) {
        XRROutputInfo* o = XRRGetOutputInfo(d, res, res->outputs[i]);
        if (!o) continue;
        // An output whose connection is unknown still counts as long as a controller drives it.
        // Only a definite disconnect rules it out.
        const bool lit = o->connection != RR_Disconnected && o->crtc;
        // The ids are copied out, and lit is kept in a local, because o is freed before the
        // function returns.
        if (lit) *output = res->outputs[i], *crtc = o->crtc;
        XRRFreeOutputInfo(o);
        if (lit) return true;
    }
    return false;
}

bool HasRandr12(Display* d) {
    int event, error, major = 0, minor = 0;
    return XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 2));
}

// An Xlib error handler is given no data of its caller's, so the result passes through these
// file-wide variables. The handler is also one for the whole process, so two threads must not be
// in MonitorSetTiming at once.
int (*PreviousHandler)(Display*, XErrorEvent*) = nullptr;
int Failed = 0;
// Returning normally lets the program carry on, where Xlib's default handler would end it. The
// caller looks at Failed after an XSync.
int Record(Display*, XErrorEvent*) {
    Failed = 1;
    return 0;
}

} // namespace

double MonitorTimingRate(Display* d, int* width, int* height) {
    if (!d || !HasRandr12(d)) return 0;
    // This variant returns what the server already knows without probing the outputs again, which
    // keeps a mere query cheap. MonitorSetTiming uses the probing one.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    if (!res) return 0;
    double rate = 0;
    RROutput output;
    RRCrtc crtc;
    if (LitOutput(d, res, &output, &crtc)) {
        XRRCrtcInfo* c = XRRGetCrtcInfo(d, res, crtc);
        // The controller gives only the id of its mode, so size and timing are looked up in the
        // screen's mode list. When no mode matches, width and height are not written.
        for (int i = 0; c && i < res->nmode; ++i)
            if (res->modes[i].id == c->mode) {
                rate = ModeRate(res->modes[i]);
                if (width) *width = int(res->modes[i].width);
                if (height) *height = int(res->modes[i].height);
            }
        if (c) XRRFreeCrtcInfo(c);
    }
    XRRFreeScreenResources(res);
    return rate;
}

MonitorTimingResult MonitorSetTiming(Display* d, int width, int height, double hz) {
    // Written as !(hz > 0) so that a NaN is turned away along with zero and negative rates.
    if (!d || !(hz > 0) || !HasRandr12(d)) return MONITOR_TIMING_UNCHANGEABLE;
    const Window root = DefaultRootWindow(d);
    XRRScreenResources* res = XRRGetScreenResources(d, root);
    if (!res) return MONITOR_TIMING_UNCHANGEABLE;
    RROutput output;
    RRCrtc crtc;
    XRRCrtcInfo* c = nullptr;
    MonitorTimingResult result = MONITOR_TIMING_UNCHANGEABLE;
    if (LitOutput(d, res, &output, &crtc) && (c = XRRGetCrtcInfo(d, res, crtc))) {
        // One missing dimension replaces both: 1280 x 0 means the controller's present size, not
        // 1280 wide.
        if (width <= 0 || height <= 0) width = int(c->width), height = int(c->height);
        const bool fits = width <= DisplayWidth(d, DefaultScreen(d)) &&
                          height <= DisplayHeight(d, DefaultScreen(d));
        if (fits) {
            RRMode mode = 0;
            // The first mode within 0.005 Hz is taken. A request for 60 accepts 59.997 but not
            // 59.94, for which a separate mode is made.
            for (int i = 0; i < res->nmode && !mode; ++i)
                if (int(res->modes[i].width) == width && int(res->modes[i].height) == height &&
                    std::fabs(ModeRate(res->modes[i]) - hz) < 0.005)
                    mode = res->modes[i].id;
            // Errors of earlier requests are drawn out here, while the previous handler is still
            // in place, so that they are not taken for failures of the mode change.
            XSync(d, False);
            Failed = 0;
            PreviousHandler = XSetErrorHandler(Record);
            if (!mode) {
                // Reduced blanking: 160 pixels of line blanking, a few lines of frame blanking.
                XRRModeInfo m;
                std::memset(&m, 0, sizeof m);
                char name[64];
                std::snprintf(name, sizeof name, "%dx%d_%.2f", width, height, hz);
                m.width = unsigned(width), m.height = unsigned(height);
                // For 1920 x 1080 at 60 Hz the line syncs from 1968 to 2000 of 2080 pixels and the
                // frame from 1083 to 1087 of 1110 lines. The dot clock is then 2080 x 1110 x 60 =
                // 138528000.
                m.hSyncStart = m.width + 48, m.hSyncEnd = m.width + 80, m.hTotal = m.width + 160;
                m.vSyncStart = m.height + 3, m.vSyncEnd = m.height + 7,
                m.vTotal = m.height + 30;
                // The product is taken in double, as it can pass the range of 32 bits, and rounded
                // to whole hertz. ModeRate then gives back nearly hz, so a later call can find
                // this mode in the list.
                m.dotClock = (unsigned long)std::llround(double(m.hTotal) * m.vTotal * hz);
                m.hSkew = 0;
                m.name = name;
                m.nameLength = unsigned(std::strlen(name));
                m.modeFlags = RR_HSyncPositive | RR_VSyncNegative;
                mode = XRRCreateMode(d, root, &m);
                XSync(d, False);
                // A new mode belongs to no output, and a controller can use it only once its
                // output lists it. The request has no reply, so an error shows only after the
                // XSync that follows.
                if (!Failed && mode) XRRAddOutputMode(d, output, mode);
                XSync(d, False);
            }
            if (Failed || !mode) {
                result = MONITOR_TIMING_UNCHANGEABLE; // the server makes no such mode
            } else {
                // Position, rotation and outputs are passed back as they were read, so only the
                // mode changes.
                const Status s = XRRSetCrtcConfig(d, res, crtc, CurrentTime, c->x, c->y, mode,
                                                  c->rotation, c->outputs, c->noutput);
                XSync(d, False);
                // A refusal can come as a status in the reply or as an X error, so both are
                // checked.
                result = s == RRSetConfigSuccess && !Failed ? MONITOR_TIMING_SET
                                                            : MONITOR_TIMING_REFUSED;
            }
            // Put back only after the last XSync, so no late error from these requests reaches the
            // previous handler.
            XSetErrorHandler(PreviousHandler);
        }
    }
    if (c) XRRFreeCrtcInfo(c);
    XRRFreeScreenResources(res);
    return result;
}

} // namespace x11shim
