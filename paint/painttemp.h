// Temporary paint buffers: as many whole-frame work buffers as can be had for one operation. When
// the manager has too few, optional buffers of the page's roster are dropped in a fixed order
// (reveal, geometry refresh, both, show, mask draw, mask use, and last the frames, saved first),
// and giving the buffers back restores exactly what was dropped. Always used as a pair.
#pragma once

struct PaintBuffer;

// Flags of what the current episode dropped.
struct PaintTempDroppedFlags {
    int both, show, maskUse, maskDraw, frames;
};
extern PaintTempDroppedFlags PaintTempDropped;

// Fills buffers with up to wanted locked buffers (WIDE ones presented at frame size), keeping
// frameReserve FRAME and wideReserve WIDE buffers for the caller; the number given, 0 when the
// reserves cannot be met (nothing dropped then).
unsigned PaintGetTempBuffers(PaintBuffer** buffers, int wanted, int frameReserve, int wideReserve);
void PaintReleaseTempBuffers(PaintBuffer** buffers, unsigned count);
