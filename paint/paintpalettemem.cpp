// The palette memory: its size by depth, taking and giving it back, and its colour boxes.
#include "paint/paintpalettemem.h"

#include "base/error.h"
#include "frame/colordepth.h"
#include "paint/paintmem.h"
#include "paint/paintstrokehooks.h"

#include <cerrno>
#include <cstring>

// Owns the single block that holds the colour boxes and the palette picture, and ties its life to
// the page. Start-up allocates before it loads; exit saves before it frees, and only when the
// palette was changed.
unsigned char* Palette = nullptr;
int16_t PaletteLeft = 0, PaletteRight = 799, PaletteBottom = 0, PaletteTop = 199;
int PaletteModified = 0;

size_t PaintPaletteBytes(int bits) {
    if (bits == -1) bits = ClrGetBitPerChnl();
    // Boxes and picture take 2048 + 435 * 197 * 4 = 344828 bytes, which fit in these 345600.
    if (bits == 8) return 675 * 512;
    if (bits == 12 || bits == 16) return 1345 * 512;
    return 0;
}

unsigned char* PaintAllocatePalette() {
    PaintFreePalette(&Palette);
    const size_t size = PaintPaletteBytes(-1);
    Palette = size ? static_cast<unsigned char*>(p_calloc(1, size)) : nullptr;
    if (!Palette) Error(384);
    return Palette;
}

void PaintFreePalette(unsigned char** palette) {
    if (palette && *palette) p_free(palette);
}

void PaletteGetCell(const unsigned char* palette, int n, uint16_t rgba[4]) {
    // The mask wraps the number, so 256 reads box 0 and the last byte touched is 2047, just below
    // the picture.
    std::memcpy(rgba, palette + size_t(n & 255) * 8, 8);
}

void PaletteSetCell(unsigned char* palette, int n, const uint16_t rgba[4]) {
    std::memcpy(palette + size_t(n & 255) * 8, rgba, 8);
}

void PaintInitPalette() {
    PaintAllocatePalette();
    const int savedErrno = errno;
    if (PaintStrokeHook.loadPaletteQuiet && !PaintStrokeHook.loadPaletteQuiet("current"))
        PaintStrokeHook.loadPaletteQuiet("default");
    // A failed try at "current" is normal, so its errno is not left for later code to find.
    errno = savedErrno;
    PaletteModified = 0;
}

void PaintUnInitPalette() {
    if (PaletteModified && Palette && PaintStrokeHook.savePaletteQuiet) {
        PaintStrokeHook.savePaletteQuiet("current", 0);
        PaletteModified = 0;
    }
    PaintFreePalette(&Palette);
}
