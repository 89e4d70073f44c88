// The tile forms of the addition and the software accumulation buffer: the part of a whole
// frame that one screen tile shows. Callers loop over every tile from TileFirst to TileLast
// with the same operands.
#pragma once

#include "frame/framehead.h"

// dest = front + back (clamped, as IP_Add_Buffer) over the tile's image rectangle; dest may be
// back. In the caller.
void IP_Add_Buffer_Tile(const FrameHeader* front, const FrameHeader* back, const FrameHeader* dest,
                        int tile);
// One accumulation-buffer operation between the tile's rectangle of a whole frame and an
// accumulator of the tile's size: IP_InternAcBuf, or tileAcc when there is none.
void IP_acbuf_Tile(void* buffer, int format, void* tileAcc, int op, float weight, int tile);
