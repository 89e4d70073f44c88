// The cursor shapes: shape 0 built from its text picture, shapes 1 to 32 from the menu files,
// registered with the window layer as cursors 1 to 33 (the window layer's cursor 0 is its arrow).
#include "menu/cursor.h"
#include "display/graphics.h"

#include "display/xgraphics.h"
#include "menu/menu.h"

// Entry 0 is filled by CursorInit, entries 1 to 32 by the menu reader. Shapes reach the window
// layer only inside CursorInit, so the menu files have to be read before it runs, or their cursors
// are registered empty.
CursorRecord CursorData[CURSOR_SHAPES];
// Starting at 1 rather than 0 makes the CursorChange(0) in CursorInit a real change; with 0 here
// it would return early and select nothing.
int16_t CursorCurrent = 1, CursorPrevious = 1;
int CursorChangeEnable = 1;
int CursorInitialized = 0;

namespace {

// The working cursor: a ring with a cross, top row first.
const char* const ActionCursor[32] = {
    "00000000000000000000000000000000", "00000000000011111111000000000000",
    "00000000011133333333111000000000", "00000000113333333333331100000000",
    "00000011333333333333333311000000", "00000113333331111113333331100000",
    "00001133331110000001113333110000", "00001333311000000000011333310000",
    "00013333100000000000000133331000", "00113331000000222200000013331100",
    "00133311000000222200000011333100", "00133310000000222200000001333100",
    "01333310000000222200000001333310", "01333100000000222200000000133310",
    "01333100022222222222222000133310", "01333100022222222222222000133310",
    "01333100022222222222222000133310", "01333100022222222222222000133310",
    "01333100000000222200000000133310", "01333310000000222200000001333310",
    "00133310000000222200000001333100", "00133311000000222200000011333100",
    "00113331000000222200000013331100", "00013333100000000000000133331000",
    "00001333311000000000011333310000", "00001133331110000001113333110000",
    "00000113333331111113333331100000", "00000011333333333333333311000000",
    "00000000113333333333331100000000", "00000000011133333333111000000000",
    "00000000000011111111000000000000", "00000000000000000000000000000000",
};

// The colour last loaded into the colour map. No uint8_t equals -1, so the first change always
// loads one.
int LastColor[3] = {-1, -1, -1};

// A channel without a ramp passes the value through unchanged; otherwise the low byte of the ramp
// entry is used.
uint8_t CursorInverseGamma(int channel, uint8_t value) {
    const uint16_t* ramp = MenuHooks.gammaInverse[channel];
    return ramp ? uint8_t(ramp[value] & 0xff) : value;
}

void Select(int shape) {
    if (GraphicsInitFlag) setcursor(shape + 1);
}

} // namespace

// Pixels outside the 32 by 32 square are ignored. Row 1, column 17 lands in word 1 * 2 + 17 / 16 =
// 3, at bit 15 - 1 = 14.
void CursorSetPixel(CursorRecord* shape, int row, int column, char pixel) {
    if (row < 0 || row > 31 || column < 0 || column > 31) return;
    uint16_t bit = uint16_t(1u << (15 - column % 16));
    int word = row * 2 + column / 16;
    if (pixel == '1' || pixel == '3') shape->planes[0][word] |= bit;
    if (pixel == '2' || pixel == '3') shape->planes[1][word] |= bit;
}

void CursorInit() {
    CursorRecord& a = CursorData[0];
    // CursorSetPixel can only add bits, so the record has to start empty when CursorInit runs
    // again.
    a = CursorRecord{};
    a.name = "Action";
    a.hotX = a.hotY = 16;
    a.requested[0] = a.requested[1] = a.requested[2] = 128;
    for (int r = 0; r < 32; r++)
        for (int c = 0; c < 32; c++)
            CursorSetPixel(&a, r, c, ActionCursor[31 - r][c]);
    for (int i = 0; i < 3; i++)
        a.shown[i] = CursorInverseGamma(i, a.requested[i]);
    if (GraphicsInitFlag) {
        for (int i = 0; i < CURSOR_SHAPES; i++) {
            unsigned char bitmap[256];
            for (int p = 0; p < 2; p++)
                for (int w = 0; w < 64; w++) {
                    // Each word goes out high byte first, so 0x4001 becomes 0x40, 0x01. The second
                    // plane starts at byte 128.
                    bitmap[p * 128 + w * 2] = uint8_t(CursorData[i].planes[p][w] >> 8);
                    bitmap[p * 128 + w * 2 + 1] = uint8_t(CursorData[i].planes[p][w]);
                }
            defcursor(i + 1, bitmap);
            curorigin(i + 1, CursorData[i].hotX, CursorData[i].hotY);
            setcursorcolor(i + 1, CursorData[i].shown[0], CursorData[i].shown[1],
                           CursorData[i].shown[2]);
        }
    }
    // Must be set before the call below, since CursorChange does nothing until it is.
    CursorInitialized = 1;
    CursorChange(0);
    CursorPrevious = 0;
}

// Returns the previous shape as it was before the call, not the current one. With current 5 and
// previous 1, -3 makes 1 current and 5 previous, so a second -3 goes back to 5.
int CursorChange(int n) {
    int p = CursorPrevious;
    if (!CursorInitialized) return p;
    if (n == -3) n = p;
    if (n == CursorCurrent) return p;
    if (n != -2) {
        CursorPrevious = CursorCurrent;
        CursorCurrent = int16_t(n);
    }
    // With switching disabled the numbers are still tracked, but no cursor is selected and the
    // colours are those of shape 1.
    int s = CursorChangeEnable ? CursorCurrent : 1;
    if (CursorChangeEnable) Select(s);
    if (s < 0 || s >= CURSOR_SHAPES) return p;
    const uint8_t* c = CursorData[s].shown;
    if (c[0] != LastColor[0] || c[1] != LastColor[1] || c[2] != LastColor[2]) {
        for (int i = 0; i < 3; i++)
            LastColor[i] = c[i];
        if (GraphicsInitFlag) {
            drawmode(256);
            mapcolor(1, c[0], c[1], c[2]);
            mapcolor(3, c[0], c[1], c[2]);
            drawmode(NORMALDRAW);
        }
    }
    return p;
}

// The first call enters shape 21 through CursorChange, which remembers the shape shown before.
// Later calls step 22, 23, 24 and back to 21 by writing CursorCurrent directly, so
// CursorChange(-3) still restores the shape from before the animation.
void CursorBusy() {
    if (!CursorInitialized) return;
    if (CursorCurrent < 21 || CursorCurrent > 24) {
        CursorChange(21);
        return;
    }
    CursorCurrent = int16_t(CursorCurrent == 24 ? 21 : CursorCurrent + 1);
    Select(CursorChangeEnable ? CursorCurrent : 1);
}

void CursorOff() {
    if (CursorInitialized && GraphicsInitFlag) cursoff();
}

void CursorOn() {
    if (CursorInitialized && GraphicsInitFlag) curson();
}
