// Weighted sums of whole 8-bit images in the graphics accumulation buffer, one screen tile of
// the program's tiling at a time, as exact as the buffer's own steps allow. Mesa's window
// buffers are sRGB-encoded and its accumulation reads them as linear values and returns the sum
// encoded again, whatever GL_FRAMEBUFFER_SRGB says; an 8-bit code cannot carry every linear
// level (codes lie up to 2.3 levels apart at the bright end). So each sample goes in as two
// codes whose linear values add up to it (a coarse one and a dark one, where codes lie a tenth
// of a level apart), and a sum comes out in two reads: the codes returned, then the remainder
// they left (lifted so that it is never negative). On a linear buffer the same steps give the
// coarse code alone and an empty remainder.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/rect.h"

// An image made ready for the accumulation: its coarse and fine codes.
struct ScreenAccumImage {
    std::vector<uint8_t> coarse, fine;
    int fmt = 0;
};

// Whether the window's colour buffer is sRGB-encoded (asks GL).
bool ScreenAccumEncoded();
// Codes of a whole 8-bit frame in fmt (bytes long) for a window of the given encoding.
void ScreenAccumPrepare(ScreenAccumImage* image, const void* frame, long bytes, int fmt,
                        bool encoded);

// Around a run of tiles: the GL state they change is kept and given back; each tile's back
// buffer is given back what the screen shows, so that no later swap brings a tile into view.
void ScreenAccumBegin(bool encoded);
void ScreenAccumEnd();
// Starts tile t: drawing and reading in the back buffer, limited to the tile, the accumulation
// cleared.
void ScreenAccumTile(int t);
// Adds image times weight, displaced by (dx, dy); with stretch the image's outermost rows and
// columns are stretched over what the displacement leaves uncovered, so edge pixels repeat.
void ScreenAccumAdd(const ScreenAccumImage& image, int t, int dx, int dy, float weight,
                    bool stretch);
// The accumulation times factor into the colour channels of the tile's pixels of a whole
// 8-bit frame in fmt (width pixels a row), within clip; truncated (as sums are) or rounded (as
// means are), clamped to 0 ... 255. The accumulation is left as it was when keep is set.
void ScreenAccumReturn(int t, float factor, void* frame, int fmt, int width, const Rect& clip,
                       bool truncate, bool keep);
// Gives tile t's back buffer back what the screen shows.
void ScreenAccumTileDone(int t);
