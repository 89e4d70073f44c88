// Frame header: the description of an image buffer that routines hand to each other (where the
// pixels are, their format and depth, the frame size, row and pixel strides and the region an
// operation touches). A header never owns its pixels; copying one copies the description only.
#pragma once

#include "frame/colordepth.h"
#include "frame/rect.h"

struct FrameHeader {
    void* buffer; // first byte of the pixels; row y starts at buffer + y * rowInc
    int fmt;      // colour format code (colordepth.h)
    int depth;    // bits per channel: 8, 12 or 16
    int width;    // pixels per row
    int height;   // rows
    int rowInc;   // bytes from one row to the next: width * inc rounded up to a multiple of 4
    int inc;      // bytes per pixel
    int size;     // bytes of the whole buffer: rowInc * height
    Rect active;  // the region an operation works on; the whole frame after FrameHeaderInit
    int outside;  // when true, operations that honour it work on the frame outside active
};

// Fills every field from the arguments; the pixel size comes from depth, not from the
// program-wide depth. Returns fh.
FrameHeader* FrameHeaderInit(FrameHeader* fh, void* buffer, int fmt, int depth, int width,
                             int height);

// Address of row y and of pixel (x, y).
inline unsigned char* FrameHeaderRow(const FrameHeader* fh, int y) {
    return static_cast<unsigned char*>(fh->buffer) + static_cast<long>(y) * fh->rowInc;
}
inline unsigned char* FrameHeaderPixel(const FrameHeader* fh, int x, int y) {
    return FrameHeaderRow(fh, y) + static_cast<long>(x) * fh->inc;
}
