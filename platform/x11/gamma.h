// The display's gamma map. The server's own ramps are used when it offers them (XF86VidMode,
// else RandR CRTC gamma); a server with neither (Xvfb) gets a 256-entry map kept in memory, so
// loading and reading back a map behaves alike everywhere.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;

namespace x11shim {

enum class GammaKind { Absent, VidMode, RandR, Memory };

struct GammaMapInfo {
    GammaKind kind = GammaKind::Absent;
    int entries = 0;   // entries per channel
    int precision = 0; // bits per entry
    int outputs = 0;   // output channels (CRTCs) the map reaches
};

// Describes the writable gamma map of the screen.
GammaMapInfo GammaQuery(Display* dpy, int screen);

// Stores three ramps of info.entries 16-bit values. Returns false when the server refused them.
bool GammaStore(Display* dpy, int screen, const std::vector<uint16_t>& red,
                const std::vector<uint16_t>& green, const std::vector<uint16_t>& blue);

// Reads the map back (the server's ramps, or the copy kept in memory).
bool GammaLoad(Display* dpy, int screen, std::vector<uint16_t>* red, std::vector<uint16_t>* green,
               std::vector<uint16_t>* blue);

} // namespace x11shim
