// Chroma and luma replacement of a screen rectangle (the screen forms of ip/ipchroma.h), as
// paint uses them on the tile it paints: the rectangle is converted to YUV (mode 0) or HLS
// (mode 1) on the screen, the colour's chroma is cleared into it through a colour mask (chroma)
// or its luminance scaled by the pixel-transfer scale of a copy onto itself (luma), and it is
// converted back. scratch holds the rectangle's width rounded up to 4 pixels x its height of
// RGB pixels at the program-wide depth. Needs a current GL context.
#pragma once

#include <GL/gl.h>

#include "ip/iponeimg.h"

struct Rect;
void IP_ChromaWatermelon(GLenum buffer, const Rect* rect, IpColour16 colour, int mode,
                         void* scratch);
void IP_LumaWatermelon(GLenum buffer, const Rect* rect, IpColour16 colour, int mode, void* scratch);
