// Board 0's stand-in: what the video board's hardware did with the live-video area of the
// screen, played through video cables (platform/videocable.h) and the frame clock. Its input
// cable carries what sits at the far end (a deck's output) into the live-video area; the video
// area of the front buffer goes out on its output cable, each frame stamped with the clock's
// count. The cables are <run directory>/board0.in and board0.out, made when first used.
#pragma once

#include <cstdint>
#include <string>

namespace x11shim {

// The live-video area (inclusive corners, window coordinates, y upwards) and the frame size of
// the standard, which the cables carry. Changing the size, or the run directory the cables' paths
// name, reopens the cables.
void Board0SetArea(int x, int y, int xx, int yy, int frameWidth, int frameHeight);

// The live refresh: waits for the clock's next frame and draws the input cable's frame of that
// count (or the latest before it) into the live-video area of both buffers (a still picture only
// now and then). Nothing
// is drawn while the cable has carried nothing. Returns the count waited for.
uint64_t Board0LiveRefresh();
// The same without the wait: the area shows what the retrace of count brought (the count now,
// for a read that comes after its retrace but before the next).
uint64_t Board0LiveShow(uint64_t count);
// The timecode the frame the area shows came with on the input cable (-1: none, or nothing
// received yet): a held frame keeps the code of the frame it is.
int Board0ShownCode();
// The live refresh as a monitor shows it, for a wait that only watches the picture (a deck
// winding or cueing): on a stepped clock, whose frames can pass much faster than a monitor
// refreshes, a frame is drawn only when a refresh of real time has passed since the last one
// drawn (the frames between are waited for, not drawn); on a real-time clock every frame is.
uint64_t Board0LiveRefreshAsMonitor();

// Sends the video area of the front buffer on the output cable stamped with count.
void Board0SendFront(uint64_t count);

// Sends the video area of the back buffer stamped with count: what the swap about to be made
// puts on the screen. A frame drawn into the back buffer and swapped goes out this way, taken
// before the swap: after it, a software GL's front buffer may still hold what was last drawn
// into the front itself rather than what the window now shows.
void Board0SendBack(uint64_t count);
// The frame sent last goes out again stamped count, for a caller that drew nothing into the
// area since (a picture held for several frames): what reading the unchanged area would send,
// without reading it. The area is read when nothing was sent before.
void Board0SendAgain(uint64_t count);

// The cables' paths (empty until the run directory is known), for the peers a test starts.
std::string Board0InputPath();
std::string Board0OutputPath();

} // namespace x11shim
