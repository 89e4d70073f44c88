// The simulated display (see displaymodel.h).
#include "sim/displaymodel.h"

#include "calibration/profile.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

// Splits at the first '=', so text without one is refused and a value may itself hold '='. An
// option given twice keeps the later value.
bool DisplayModel::Option(const std::string& option) {
    const size_t eq = option.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = option.substr(0, eq), value = option.substr(eq + 1);
    if (key == "gamma") {
        // Parsed into a local array so that a refused value leaves the model's gamma as it was.
        // One number sets all three channels, three set them separately, and two, as in "2.2,2.4",
        // are refused.
        double g[3];
        const int n = std::sscanf(value.c_str(), "%lf,%lf,%lf", &g[0], &g[1], &g[2]);
        if (n == 1) g[1] = g[2] = g[0];
        if (n != 1 && n != 3) return false;
        for (int i = 0; i < 3; ++i)
            gamma[i] = g[i];
        return true;
    }
    if (key == "offset") return std::sscanf(value.c_str(), "%lf", &offset) == 1;
    if (key == "white") return std::sscanf(value.c_str(), "%lf", &whiteNits) == 1;
    if (key == "patch")
        return std::sscanf(value.c_str(), "%lf,%lf,%lf", &patch[0], &patch[1], &patch[2]) == 3;
    if (key == "point") return std::sscanf(value.c_str(), "%d,%d", &point[0], &point[1]) == 2;
    if (key == "display") {
        display = value;
        return true;
    }
    return false;
}

namespace {

// The drive of the screen's centre pixel after the first CRTC's gamma ramp, 0..1 per channel.
bool ScreenDrive(const std::string& name, const int point[2], double drive[3], std::string* why) {
    // The connection is opened anew for each reading and closed on every way out.
    Display* dpy = XOpenDisplay(name.c_str());
    if (!dpy) {
        *why = "cannot open display " + name;
        return false;
    }
    const Window root = DefaultRootWindow(dpy);
    const int w = DisplayWidth(dpy, DefaultScreen(dpy)), h = DisplayHeight(dpy, DefaultScreen(dpy));
    // Each axis falls back to the centre by itself when its coordinate is negative or off the
    // screen. XGetImage on a position outside the root window would be an X error, not a null
    // image.
    const int x = point[0] >= 0 && point[0] < w ? point[0] : w / 2;
    const int y = point[1] >= 0 && point[1] < h ? point[1] : h / 2;
    XImage* img = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) {
        XCloseDisplay(dpy);
        *why = "cannot read the screen";
        return false;
    }
    const unsigned long pixel = XGetPixel(img, 0, 0);
    const unsigned long masks[3] = {img->red_mask, img->green_mask, img->blue_mask};
    for (int c = 0; c < 3; ++c) {
        // Shifts mask and value down together until the mask's lowest bit is set, then scales by
        // the mask. With mask 0xff0000 and pixel 0x804020, v ends at 128 and m at 255, a drive of
        // 0.502. An empty mask gives 0.
        unsigned long m = masks[c], v = pixel & m;
        while (m && !(m & 1))
            m >>= 1, v >>= 1;
        drive[c] = m ? double(v) / double(m) : 0;
    }
    XDestroyImage(img);
    // The ramp the server holds: what the program loaded, or the server's own.
    XRRScreenResources* res = XRRGetScreenResources(dpy, root);
    // Without a CRTC or a ramp of at least two entries, the drive stays as the pixel gave it.
    if (res && res->ncrtc > 0) {
        const int size = XRRGetCrtcGammaSize(dpy, res->crtcs[0]);
        XRRCrtcGamma* g = size > 1 ? XRRGetCrtcGamma(dpy, res->crtcs[0]) : nullptr;
        if (g) {
            unsigned short* ramps[3] = {g->red, g->green, g->blue};
            for (int c = 0; c < 3; ++c) {
                // Interpolates between neighbouring entries: with 1024 entries a drive of 128/255
                // falls at 513.5, halfway between entries 513 and 514.
                const double at = drive[c] * (size - 1);
                const int i = int(std::floor(at));
                // At full drive i is already the last entry, so j stays on it instead of reading
                // past the ramp.
                const int j = i + 1 < size ? i + 1 : i;
                const double f = at - i;
                drive[c] = ((1 - f) * ramps[c][i] + f * ramps[c][j]) / 65535.0;
            }
            XRRFreeGamma(g);
        }
    }
    if (res) XRRFreeScreenResources(res);
    XCloseDisplay(dpy);
    return true;
}

} // namespace

// Y is written only on success; with no display named, the patch is the drive.
bool DisplayModel::Primaries(double Y[3], std::string* why) const {
    double drive[3] = {patch[0], patch[1], patch[2]};
    if (!display.empty() && !ScreenDrive(display, point, drive, why)) return false;
    // The offset is the light left at zero drive, and the curve is scaled to still reach 1 at full
    // drive. By default green runs from about 0.14 to 71.5 cd/m^2. A negative drive is taken as 0,
    // since pow would give NaN for a fractional gamma.
    for (int c = 0; c < 3; ++c)
        Y[c] = whiteNits * Weight[c] *
               (offset + (1 - offset) * std::pow(drive[c] < 0 ? 0 : drive[c], gamma[c]));
    return true;
}

bool DisplayModel::Measure(double* X, double* Y, double* Z, std::string* why) const {
    double lum[3];
    if (!Primaries(lum, why)) return false;
    DisplayDevColorProfile p("model");
    p.set_chromaticity(DisplayDevColorProfile::red, 0.64, 0.33, Weight[0]);
    p.set_chromaticity(DisplayDevColorProfile::green, 0.30, 0.60, Weight[1]);
    p.set_chromaticity(DisplayDevColorProfile::blue, 0.15, 0.06, Weight[2]);
    Vect3d lin;
    // Divides the white and the weight back out, leaving each channel between offset and 1 for
    // drives of 0 to 1. The profile has already been given the weights, so leaving them in would
    // count them twice.
    for (int c = 0; c < 3; ++c)
        lin[c] = lum[c] / (whiteNits * Weight[c]);
    const Vect3d xyz = p.inq_to_XYZ_matrix() * lin;
    *X = xyz[0] * whiteNits;
    *Y = xyz[1] * whiteNits;
    *Z = xyz[2] * whiteNits;
    return true;
}

} // namespace sim
