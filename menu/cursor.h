// The cursor shapes: the built-in working cursor, the shapes the menu files define, switching by
// number, the busy animation, hiding and showing.
#pragma once

#include <cstdint>

constexpr int CURSOR_SHAPES = 33; // 0 built in, 1 to 32 from the menu files

struct CursorRecord {
    const char* name;
    uint8_t hotX, hotY;
    uint8_t shown[3];       // colour given to the window layer (display-gamma corrected)
    uint8_t requested[3];   // colour as defined
    uint16_t planes[2][64]; // 32 rows of two words, bottom row first, leftmost pixel in bit 15
};

extern CursorRecord CursorData[CURSOR_SHAPES];
extern int16_t CursorCurrent, CursorPrevious;
extern int CursorChangeEnable; // 0 with -C: the visible cursor keeps the ready shape
extern int CursorInitialized;

// Sets one pixel character ('0' clear, '1' plane 1, '2' plane 2, '3' both) of a shape's row
// (0 = bottom) and column (0 = left); ORs into what is there.
void CursorSetPixel(CursorRecord* shape, int row, int column, char pixel);

void CursorInit();
int CursorChange(int n); // n, -2 show the current shape again, -3 the previous one
void CursorBusy();
void CursorOff();
void CursorOn();
