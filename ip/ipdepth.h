// Depth change of a whole frame between two descriptors of one size and layout: 8-bit samples
// to 16-bit words (byte x 257) and back (the high byte), or a copy between the 12- and 16-bit
// containers. Reads each descriptor's own depth. Split by rows.
#pragma once

#include "frame/framehead.h"

int IP_DepthChange_Buffer(const FrameHeader* src, const FrameHeader* dst);
// Without the checks of format and size, which the caller guarantees.
void IP_DepthChange_Buffer_Soft(const FrameHeader* src, const FrameHeader* dst);
