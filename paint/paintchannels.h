// Channel copies between buffer layouts: one channel of a source image into any set of channels
// of a destination image over the two active rectangles (a mask kept in one channel of a
// four-channel buffer written out as grey, an alpha dumped into red, green and blue), and one
// channel of an image set to a constant.
#pragma once

#include "frame/framehead.h"

// Copies the source channel (one selector bit: 1, 2, 4 or 8) of every pixel of the source's
// active rectangle into the destination channels at the same place of the destination's active
// rectangle. Destination channels go by position: bit 1 the first, 2 the second, 4 the third,
// 8 the fourth (four-channel formats only); a one-channel destination ignores the selectors.
// Values are bytes at program depth 8, 16-bit words at 12 and 16. Returns 1 when copied; 0,
// writing nothing, when the rectangles differ in size or leave their images, or the formats,
// selectors or depth are outside the table.
int PaintCopyClrChannels(const FrameHeader* src, int srcSelector, const FrameHeader* dst,
                         int dstSelectors);

// Sets the selected channel of every pixel of the active rectangle to value (an unsigned 16-bit
// number; times 16 at depth 12; its low byte at depth 8), by the header's own depth. Returns 1,
// or 0 for a depth other than 8, 12 or 16, an unknown selector or a rectangle outside the image.
int p_SetChnl_Buffer(const FrameHeader* fh, int selector, unsigned value);
