// Overlay and pop-up planes for servers without overlay visuals (Xvfb, most Linux drivers).
//
// A real overlay is a colour-index layer above the normal planes whose index 0 is transparent.
// Here it is an RGBA window stacked above the normal window: the colour index a caller draws
// with is kept in the alpha channel (0 transparent) and the colour of that index in red, green
// and blue; after drawing, the window's X shape is cut to the pixels whose index is not 0, so
// the normal planes show through everywhere else and are never written. A trial on Xvfb with
// Mesa showed the normal window's front and back buffers stay intact under the shaped window,
// including front-to-back copies, which an offscreen buffer would not make visible at all.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11shim {

// A real overlay visual (GLX_LEVEL 1), or null. Callers fall back to the emulation.
XVisualInfo* OverlayRealVisual(Display* dpy, int screen, int* attributes);

// The visual of an emulated overlay window: single-buffered RGBA with 8 bits of alpha.
XVisualInfo* OverlayEmulatedVisual(Display* dpy, int screen);

// Registers an emulated overlay window (created by the caller with the emulated visual) and
// clears its palette: index 0 black, the others black until mapped.
void OverlayAttach(Display* dpy, Window win);

// True when win is an emulated overlay window.
bool OverlayIsEmulated(Window win);

// Colour of an index (0-255). With the overlay's context current, pixels already drawn in that
// index are recoloured, as a colour-index map change would do.
void OverlayMapColor(Window win, int index, int red, int green, int blue);

// The current drawing and clearing index of the overlay whose context is current.
void OverlaySetIndex(Window win, int index);
void OverlaySetClearIndex(Window win, int index);

// Reads the overlay's pixels (its context current) and cuts its shape to the non-zero indices.
// Returns true when pixels that were shown before are transparent now: the normal planes under
// them must be shown again (OverlayRepresent), as the server keeps no copy of GL windows.
bool OverlayUpdateShape(Display* dpy, Window win);

// Shows the front buffer of the normal window again (its context current).
void OverlayRepresent(int width, int height);

// The colour index at a window pixel (GL orientation), read with the overlay's context current.
int OverlayIndexAt(Window win, int x, int y);

} // namespace x11shim
