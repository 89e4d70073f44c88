// The palette memory of the paint page: 256 colour boxes of four 16-bit channels (red, green,
// blue, alpha in channel units of the program depth) followed, from byte 2048, by the palette
// picture of 435 by 197 RGBA pixels at the program depth, rows bottom first without padding.
// Also where the picture stands on the screen and whether it changed since it was read.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PALETTE_CELLS = 256;
constexpr int PALETTE_CELL_BYTES = PALETTE_CELLS * 8; // the picture starts here
constexpr int PALETTE_WIDTH = 435, PALETTE_HEIGHT = 197;

extern unsigned char* Palette;
extern int16_t PaletteLeft, PaletteRight, PaletteBottom, PaletteTop; // inclusive, screen
extern int PaletteModified;

// Bytes of the palette memory at a depth (-1: the program's): 345600 at 8 bits, 688640 at 12
// or 16; 0 for any other depth (a palette file's depth is checked before it is asked).
size_t PaintPaletteBytes(int bits);
// Takes zeroed palette memory for the program depth (error 384 when none can be had); the
// memory already there is given back first.
unsigned char* PaintAllocatePalette();
void PaintFreePalette(unsigned char** palette);

// Colour box n (0..255) of the palette memory, read and written as a colour.
void PaletteGetCell(const unsigned char* palette, int n, uint16_t rgba[4]);
void PaletteSetCell(unsigned char* palette, int n, const uint16_t rgba[4]);

// Start-up of the page: the palette memory taken and the palette "current" read through the
// strokes' palette library, else "default". Exit: "current" written back when the palette
// changed, the memory given back.
void PaintInitPalette();
void PaintUnInitPalette();
