// Scroll strips: a menu item showing a row (or column) of square picture tiles, more than fit,
// scrolled by dragging and chosen by tapping; an arrow button scrolls it while held, faster the
// harder the pen presses. A page module binds the three functions into its records, each through
// a wrapper that passes its own strip.
#pragma once

#include <cstdint>

struct ScrollButtonEntry {
    int16_t size;                // side of the square source image, pixels
    int32_t format;              // GL pixel format; GL_ALPHA marks a mask
    int16_t channelRouting;      // kqRewireChnls set, 0 for none
    const unsigned char* pixels; // one unsigned byte a channel
};

struct ScrollButtonRecord {
    int16_t* selection; // the chosen entry; also the variable the strip is redrawn by
    void (*onChoose)(); // after a tap chose an entry
    int16_t count;
    int32_t offset;                   // pixels: <= 0 horizontal, >= 0 vertical
    int16_t left, bottom, right, top; // the canvas, copied at every display
    int16_t width, height;
    int16_t horizontal;
    ScrollButtonEntry* entries;
};

// The strip item's draw function: draws into the current canvas.
void MenuDisplayScrollButton(ScrollButtonRecord* strip);
// The strip item's action: drag-scrolls or chooses while the pen is down; 1 when a tap chose.
int MenuPickScrollButton(ScrollButtonRecord* strip);
// The arrow item's action: scrolls by pen pressure while the pen is down (towards negative
// offsets when the arrow's own value is 0).
int MenuScrollScrollButton(ScrollButtonRecord* strip);

// The geometry the three share (also for tests): the tile side, the offset clamped for display,
// and the entry a tap at (x, y) chooses.
int ScrollTileSide(const ScrollButtonRecord* strip);
int32_t ScrollClampOffset(const ScrollButtonRecord* strip, int32_t offset);
int ScrollTapEntry(const ScrollButtonRecord* strip, int x, int y);
