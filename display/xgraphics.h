// The window and GL call layer: one borderless top-level window over X11, a table of eight GL
// window slots (normal planes with an optional overlay above), and the IRIS GL-named window,
// colour-map, cursor, swap and gamma calls the drawing code is written against.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

// Drawing modes of drawmode().
constexpr int NORMALDRAW = 16;
constexpr int PUPDRAW = 32;
constexpr int OVERDRAW = 64;

extern int GraphicsWidth, GraphicsHeight;     // screen 0, pixels
extern int GraphicsWidthMM, GraphicsHeightMM; // screen 0, millimetres
extern int GraphicsMaxX;                      // last GL column
extern int GraphicsMaxY;                      // last GL row: the GL windows are one row short

// Opens the display named by the environment; without a server prints "Cannot connect to X
// server" and exits with status 1.
Display* XGraphicsOpenDisplay();
Display* XGraphicsGetDisplay();

// Builds the top-level window and the GL windows; leaves the regular slot current and returns it.
int XGraphicsCreateMainWindow();

void XGraphicsMapAndWait(Window win, int wait);
int XGraphicsMapAndMakeCurrent(int slot);
void winset(int slot);
int winget();
long XGraphicsXWindowID(int slot);
void drawmode(int mode);
void mapcolor(int index, int red, int green, int blue);
void swapbuffers();
// Shows only the rectangle (window coordinates, lower-left origin) of the back buffer, where the
// server can copy part of it (a full swap otherwise). For a loop that changes nothing but that
// area, such as a video transfer drawing one frame per retrace: the rest of the window is not
// copied again. The back buffer keeps its contents.
void swapbuffersArea(int x, int y, int width, int height);
void swapinterval(int frames);
// True when the display paces the swaps by the interval itself; otherwise a swap shows the
// picture at once and the caller keeps the pace.
bool XG_SwapsPaced();
// Waits for the monitor's next refresh (the monitor counter): what the pages that pace their
// drawing on the screen wait on.
void gsync();
// The monitor counter and its refreshes a second (the configured monitor's where they are
// simulated).
void XG_GetMonitorSync(unsigned* counter);
double XG_MonitorRate();
// The monitor's timing through the window system (x11shim::MonitorSetTiming): 0 set, 1 the
// display cannot change it (or is not open), -1 refused.
int XG_MonitorSetTiming(int width, int height, double hz);
// The retrace counter: video frames at the standard's frame rate (the video frame clock).
void XG_GetVideoSync(unsigned* counter);
double XG_RetraceRate();
void XG_GetConfig(int attribute, int* value);
int XGraphicsCreateVideoSource(void* videoServer, void* videoPath, void* drainNode);
void XGraphicsMakeVideoSourceCurrent();
void XGraphicsMakeMainCurrent();

void defcursor(int slot, const unsigned char bitmap[256]);
void curorigin(int slot, int x, int y);
void setcursorcolor(int slot, int red, int green, int blue);
void setcursor(int slot);
void cursoff();
void curson();

void gammaramp(const uint16_t red[256], const uint16_t green[256], const uint16_t blue[256]);
void blanktime(int seconds);
void clkon();
void clkoff();
void ringbell();
void gflush();

// Overlay colour indices. Overlay visuals are emulated on servers that lack them (overlay.h):
// code that draws in drawmode 32 or 64 selects its colour index and clear index with these
// instead of glIndexi/glClearIndex, which work on a real colour-index overlay too.
void XG_OverlayIndex(int index);
void XG_OverlayClearIndex(int index);
// The colour index drawn at a window pixel of the overlay (GL orientation), -1 when unknown.
int XG_OverlayIndexAt(int x, int y);

// Loads the screen's pixel projection into the current context: viewport over the GL window,
// orthographic over its pixels, integer coordinates on pixel centres (0.375 offset).
void XG_LoadScreenProjection();

// Module state, for graphics start-up and the tests.
Window XGraphicsTopWindow();
XVisualInfo* XGraphicsVisual(); // the regular window's visual
int XGraphicsDrawMode();
int XGraphicsRegularSlot();
int XGraphicsDepthSlot();
int XGraphicsSingleSlot();
long XGraphicsOverlayWindowID(int slot);
int XGraphicsCurrentCursor();

// Choosing a visual, exposed for tests: the attribute list is edited in place.
void XGraphicsSetAttribute(int* attributes, int code, int value);
XVisualInfo* XGraphicsChooseVisual(int* attributes, int wantedRed);
