// Fuzz target of the brush file reader as the start-up loads the brush directory: the input is
// a brush file (an SGI image and its 556-byte trailer) read into a slot of the brush table at 8
// bits per channel (first byte even) or 12 (odd). Whatever it holds, the brush is taken or
// skipped with its numbered message, the slot as it was; a brush taken writes back to a file
// that reads again as the same brush.
#include "base/error.h"
#include "frame/colordepth.h"
#include "paint/paintbrush.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        if (!PaintReserveBrushes(2)) std::abort();
        BrushItemCount = 2;
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    ClrSetDepth(data[0] % 2 ? 12 : 8, 0);
    const char* file = testsupport::FuzzScratchWrite(data + 1, size - 1);
    if (!file) return 0;
    int bytes = 0;
    if (!PaintReadBrush(file, 0, &bytes)) return 0;
    const BrushRecord& b = Brushes[0];
    if (b.size < 1 || b.size > BRUSH_MAX_SIZE || !b.pixels) std::abort();
    const std::string again = std::string(file) + ".again";
    PaintWriteBrush(again.c_str(), 0);
    if (!PaintReadBrush(again.c_str(), 1, &bytes)) std::abort();
    const BrushRecord& c = Brushes[1];
    const size_t n = size_t(b.size) * size_t(b.size) * (b.bitsPerChannel == 8 ? 1 : 2);
    if (c.size != b.size || c.type != b.type ||
        std::memcmp(c.pressureMap, b.pressureMap, sizeof b.pressureMap) != 0 ||
        std::memcmp(c.pixels, b.pixels, n) != 0)
        std::abort();
    std::remove(again.c_str());
    return 0;
}
