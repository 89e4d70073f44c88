// What the interactive geometry operations read of the pen and keyboard and how rendering loads
// and saves a frame: the page's own functions by default; the tests put a script in their place.
#pragma once

struct GeomInput {
    int (*read)();     // samples the pointer (PointerX/Y, deltas); nonzero while a button is held
    int (*keys)();     // the held keys as a bit set (1 Control, 2 Shift, 4 Alt, 0x1000 P)
    void (*waitOff)(); // waits until the button is up
    int (*zoomPan)();  // serves the zoom and pan keys while a shape is placed: 1 when the view
                       // changed
};
extern GeomInput GeomPointer;

struct GeomFrameHooks {
    void (*loadFrame)(); // the current frame's buffers loaded, keyed and corrected
    int (*saveFrame)();  // the current frame written into its clip: 1, or 0 when refused
};
extern GeomFrameHooks GeomFrames;

// The key bits the creation operations read.
constexpr int GEOM_KEY_ALT = 4;
constexpr int GEOM_KEY_P = 0x1000;
