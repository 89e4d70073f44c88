// Fuzz target of the tape stream's header reader as the tape page reads the first block of a
// tape: any 512 bytes (shorter inputs padded with zeros) are one of the three layouts or error
// 635. A header taken has a record that holds its frame, and writes back to bytes that read
// again as the same header.
#include "edit/tapestream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t block[TAPE_HEADER_SIZE] = {};
    std::memcpy(block, data, size < sizeof block ? size : sizeof block);
    TapeHeader h;
    const int result = TapeHeaderRead(block, &h);
    if (result != 0 && result != 635) std::abort();
    if (result != 0) return 0;
    const uint64_t frame = TapeFrameBytes(h.width, h.height, h.depth);
    if (frame == 0 || h.recordSize < 0 || frame > uint64_t(h.recordSize)) std::abort();
    uint8_t again[TAPE_HEADER_SIZE];
    TapeHeaderWrite(h, again);
    TapeHeader back;
    if (TapeHeaderRead(again, &back) != 0) std::abort();
    if (back.magic != h.magic || back.frames != h.frames || back.width != h.width ||
        back.height != h.height || back.recordSize != h.recordSize || back.depth != h.depth ||
        back.format != h.format || back.fileFormat != h.fileFormat ||
        std::memcmp(back.name, h.name, sizeof h.name) != 0)
        std::abort();
    return 0;
}
