// Fuzz target for the 3D text file reader: whatever the input, the controls end within their
// ranges and both strings within their buffers; never an overrun or a hang.
#include "composite3d/actiontext.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) std::abort();
    ActionTextRead(f);
    std::fclose(f);
    if (ActionTextSetSize < ACTION_TEXT_SIZE_MIN || ActionTextSetSize > ACTION_TEXT_SIZE_MAX)
        std::abort();
    if (ActionTextSetKerning < -ACTION_TEXT_KERN_LIMIT || ActionTextSetKerning > ACTION_TEXT_KERN_LIMIT)
        std::abort();
    if (ActionTextSetItalic < -ACTION_TEXT_ITALIC_LIMIT || ActionTextSetItalic > ACTION_TEXT_ITALIC_LIMIT)
        std::abort();
    if (ActionTextSetDepth < 0 || ActionTextSetDepth > ACTION_TEXT_DEPTH_MAX) std::abort();
    if (std::strlen(ActionTextSetString) >= ACTION_TEXT_STRING_SIZE) std::abort();
    if (std::strlen(ActionTextFontName) >= ACTION_TEXT_FONT_SIZE) std::abort();
    return 0;
}
