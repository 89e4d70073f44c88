// The display gamma ramps and their inverses; see gammaramps.h.
#include "display/gammaramps.h"

#include "display/xgraphics.h"
#include "platform/x11/gamma.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct Identity {
    Identity() {
        for (int i = 0; i < GRAPHICS_GAMMA_ENTRIES; i++) {
            for (uint16_t* ramp :
                 {GraphicsGammaRampR, GraphicsGammaRampG, GraphicsGammaRampB,
                  GraphicsGammaRampInverseR, GraphicsGammaRampInverseG, GraphicsGammaRampInverseB})
                ramp[i] = static_cast<uint16_t>(i);
        }
    }
};

// The 8-bit value at each of the 256 inputs of a map of any size: input i reads entry
// i x entries / 256, which is where gammaramp put it for maps of 256, 1024 and 4096 entries.
void Reduce(const std::vector<uint16_t>& map, uint16_t ramp[GRAPHICS_GAMMA_ENTRIES]) {
    size_t n = map.size();
    for (int i = 0; i < GRAPHICS_GAMMA_ENTRIES; i++) {
        unsigned v = map[i * n / GRAPHICS_GAMMA_ENTRIES];
        ramp[i] = static_cast<uint16_t>(std::min((v + 128) / 257, 255u));
    }
}

// A map that shows every input alike is not one the display applies: a server without gamma
// hardware (Xvfb) answers an all-zero map that would otherwise turn every colour black.
bool Flat(const std::vector<uint16_t>& map) {
    return std::all_of(map.begin(), map.end(), [&](uint16_t v) { return v == map[0]; });
}

} // namespace

uint16_t GraphicsGammaRampR[GRAPHICS_GAMMA_ENTRIES];
uint16_t GraphicsGammaRampG[GRAPHICS_GAMMA_ENTRIES];
uint16_t GraphicsGammaRampB[GRAPHICS_GAMMA_ENTRIES];
uint16_t GraphicsGammaRampInverseR[GRAPHICS_GAMMA_ENTRIES];
uint16_t GraphicsGammaRampInverseG[GRAPHICS_GAMMA_ENTRIES];
uint16_t GraphicsGammaRampInverseB[GRAPHICS_GAMMA_ENTRIES];
int GraphicsGammaRampsCalibrated = 0;

namespace {
// After the tables above, which it fills (one translation unit initialises in order).
Identity identity;
} // namespace

void GraphicsGammaRampInvert(const uint16_t forward[GRAPHICS_GAMMA_ENTRIES],
                             uint16_t inverse[GRAPHICS_GAMMA_ENTRIES]) {
    for (int v = 0; v < GRAPHICS_GAMMA_ENTRIES; v++) {
        int best = 0, bestDistance = 256;
        for (int j = 0; j < GRAPHICS_GAMMA_ENTRIES; j++) {
            int distance = std::abs(static_cast<int>(forward[j]) - v);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        inverse[v] = static_cast<uint16_t>(best);
    }
}

void GraphicsGammaRampsInvert() {
    GraphicsGammaRampInvert(GraphicsGammaRampR, GraphicsGammaRampInverseR);
    GraphicsGammaRampInvert(GraphicsGammaRampG, GraphicsGammaRampInverseG);
    GraphicsGammaRampInvert(GraphicsGammaRampB, GraphicsGammaRampInverseB);
}

int GraphicsGammaRampsFromDisplay() {
    Display* display = XGraphicsGetDisplay();
    if (!display) return 0;
    std::vector<uint16_t> r, g, b;
    if (!x11shim::GammaLoad(display, DefaultScreen(display), &r, &g, &b) || r.empty() ||
        g.size() != r.size() || b.size() != r.size() || Flat(r) || Flat(g) || Flat(b))
        return 0;
    Reduce(r, GraphicsGammaRampR);
    Reduce(g, GraphicsGammaRampG);
    Reduce(b, GraphicsGammaRampB);
    GraphicsGammaRampsInvert();
    return 1;
}

void GraphicsGammaInit() {
    if (!GraphicsGammaRampsCalibrated) GraphicsGammaRampsFromDisplay();
}
