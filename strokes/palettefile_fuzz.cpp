// Fuzz target of the palette file reader as the paint page loads a palette by name: the input is
// the palette file, read at 8 bits per channel (first byte even) or 12 (odd). Whatever its
// header and length, the load ends in the palette taken or a numbered error with the palette
// as it was; a palette taken saves again.
#include "base/error.h"
#include "frame/colordepth.h"
#include "paint/paintconfig.h"
#include "paint/paintpalettemem.h"
#include "strokes/strokelibfiles.h"
#include "testsupport/fuzzscratch.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::snprintf(PaletteDirectory, PAINT_DIRECTORY_SIZE, "%s",
                  testsupport::FuzzScratchDirectory());
    const int bits = data[0] % 2 ? 12 : 8;
    if (ClrGetBitPerChnl() != bits || !Palette) {
        PaintFreePalette(&Palette);
        ClrSetDepth(bits, 0);
        PaintAllocatePalette();
    }
    const std::string file =
        std::string(testsupport::FuzzScratchDirectory()) + "/fuzz." + PaletteExtension;
    if (!testsupport::FuzzWriteFile(file, data + 1, size - 1)) return 0;
    try {
        if (PaintLoadPaletteQuiet("fuzz")) PaintSavePaletteQuiet("again", 0);
    } catch (const ErrorJump&) {
    }
    return 0;
}
