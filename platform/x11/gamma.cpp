// Gamma map over XF86VidMode, RandR or memory; see gamma.h.
#include "platform/x11/gamma.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/xf86vmode.h>

namespace x11shim {
namespace {

// Ramps for a server with no gamma ramp of its own, in the order red, green, blue. There is one
// set for the whole process, not one per display or screen. All three stay empty until GammaStore
// fills them together, so GammaLoad need test only the first.
std::vector<uint16_t> memRamp[3];

bool HasVidMode(Display* dpy, int screen, int* size) {
    int ev = 0, er = 0;
    if (!XF86VidModeQueryExtension(dpy, &ev, &er)) return false;
    *size = 0;
    // The extension can be present and still report a ramp of 0 entries. That counts as no ramp,
    // so GammaQuery goes on to try RandR.
    return XF86VidModeGetGammaRampSize(dpy, screen, size) && *size > 0;
}

// The CRTCs of the screen that have a gamma ramp, and the ramp size of the first.
std::vector<RRCrtc> RandRCrtcs(Display* dpy, int screen, int* size) {
    std::vector<RRCrtc> crtcs;
    int ev = 0, er = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &ev, &er) || !XRRQueryVersion(dpy, &major, &minor)) return crtcs;
    // CRTC gamma came with RandR 1.2, so 1.1 ends here with an empty list while 1.2 and 2.0 go on.
    if (major < 1 || (major == 1 && minor < 2)) return crtcs;
    XRRScreenResources* res = XRRGetScreenResources(dpy, RootWindow(dpy, screen));
    if (!res) return crtcs;
    *size = 0;
    for (int i = 0; i < res->ncrtc; i++) {
        int n = XRRGetCrtcGammaSize(dpy, res->crtcs[i]);
        if (n <= 0) continue;
        // The first ramp size found becomes the size for all, and CRTCs of another size are left
        // out, because GammaStore writes the same three vectors to each. Sizes 256, 0, 1024, 256
        // give the first and fourth CRTC and a size of 256.
        if (!*size) *size = n;
        if (n == *size) crtcs.push_back(res->crtcs[i]);
    }
    XRRFreeScreenResources(res);
    return crtcs;
}

} // namespace

GammaMapInfo GammaQuery(Display* dpy, int screen) {
    GammaMapInfo info;
    int size = 0;
    if (HasVidMode(dpy, screen, &size)) {
        info = {GammaKind::VidMode, size, 16, 1};
    } else if (auto crtcs = RandRCrtcs(dpy, screen, &size); !crtcs.empty()) {
        info = {GammaKind::RandR, size, 16, static_cast<int>(crtcs.size())};
    } else {
        // The fallback needs nothing from the server, so a query always ends with a usable kind.
        info = {GammaKind::Memory, 256, 16, 1};
    }
    return info;
}

bool GammaStore(Display* dpy, int screen, const std::vector<uint16_t>& red,
                const std::vector<uint16_t>& green, const std::vector<uint16_t>& blue) {
    // With the three lengths known to be equal, the check of red against info.entries below covers
    // green and blue as well, and the copying loop can index all three.
    if (red.size() != green.size() || red.size() != blue.size() || red.empty()) return false;
    GammaMapInfo info = GammaQuery(dpy, screen);
    // A map is never resampled: 256 values for a ramp of 1024 entries are refused.
    if (static_cast<int>(red.size()) != info.entries) return false;
    switch (info.kind) {
    case GammaKind::VidMode: {
        // XF86VidModeSetGammaRamp takes pointers to non-const values, so it is given copies of the
        // caller's ramps.
        std::vector<uint16_t> r = red, g = green, b = blue;
        return XF86VidModeSetGammaRamp(dpy, screen, info.entries, r.data(), g.data(), b.data());
    }
    case GammaKind::RandR: {
        int size = 0;
        for (RRCrtc c : RandRCrtcs(dpy, screen, &size)) {
            XRRCrtcGamma* gamma = XRRAllocGamma(size);
            if (!gamma) return false;
            for (int i = 0; i < size; i++) {
                gamma->red[i] = red[i];
                gamma->green[i] = green[i];
                gamma->blue[i] = blue[i];
            }
            XRRSetCrtcGamma(dpy, c, gamma);
            XRRFreeGamma(gamma);
        }
        return true;
    }
    case GammaKind::Memory:
        memRamp[0] = red;
        memRamp[1] = green;
        memRamp[2] = blue;
        return true;
    case GammaKind::Absent:
        break;
    }
    return false;
}

bool GammaLoad(Display* dpy, int screen, std::vector<uint16_t>* red, std::vector<uint16_t>* green,
               std::vector<uint16_t>* blue) {
    GammaMapInfo info = GammaQuery(dpy, screen);
    if (info.kind == GammaKind::Memory) {
        // Before the first store there is nothing to give back, and the caller's vectors are left
        // as they were.
        if (memRamp[0].empty()) return false;
        *red = memRamp[0];
        *green = memRamp[1];
        *blue = memRamp[2];
        return true;
    }
    // The vectors must have their full length before the call, as XF86VidModeGetGammaRamp writes
    // straight into their storage.
    red->assign(info.entries, 0);
    green->assign(info.entries, 0);
    blue->assign(info.entries, 0);
    if (info.kind == GammaKind::VidMode)
        return XF86VidModeGetGammaRamp(dpy, screen, info.entries, red->data(), green->data(),
                                       blue->data());
    int size = 0;
    auto crtcs = RandRCrtcs(dpy, screen, &size);
    if (crtcs.empty()) return false;
    // The first CRTC answers for all of them, since GammaStore gives each the same ramps.
    XRRCrtcGamma* g = XRRGetCrtcGamma(dpy, crtcs[0]);
    if (!g) return false;
    for (int i = 0; i < size; i++) {
        (*red)[i] = g->red[i];
        (*green)[i] = g->green[i];
        (*blue)[i] = g->blue[i];
    }
    XRRFreeGamma(g);
    return true;
}

} // namespace x11shim
