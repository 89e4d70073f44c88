// Combining an image with one colour in YUV (mode 0) or HLS (mode 1): chroma replacement keeps
// each pixel's luminance (or lightness) and takes the colour's chroma (or hue and saturation);
// luma replacement keeps each pixel's chroma and scales its luminance by the colour's relative
// to mid-grey. In place on the active rectangle of a descriptor (or everything outside it),
// at the program-wide depth, split by rows; alpha is untouched.
#pragma once

#include "frame/framehead.h"
#include "ip/iponeimg.h"

void IP_ChromaBuffer(const FrameHeader* fh, IpColour16 colour, int mode);
void IP_LumaBuffer(const FrameHeader* fh, IpColour16 colour, int mode);
