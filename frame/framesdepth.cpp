// Framestore depth codes: one table row per code.
#undef NDEBUG
#include "frame/framesdepth.h"
#include "frame/colordepth.h"

#include <cassert>

namespace {

// Pixel layout of one code. The bytes may exceed what the channels need: code 8 stores three
// 12-bit channels in 8 bytes.
struct DepthRow {
    int code;
    int bytes;     // per pixel in memory
    int clrDepth;  // bits per channel
    int clrFormat; // colour format code
    int packed;
};

constexpr DepthRow depthRows[] = {
    {3, 3, 8, CLR_FMT_RGB, 0},    {4, 4, 8, CLR_FMT_RGBA, 0},    {8, 8, 12, CLR_FMT_RGB, 0},
    {128, 8, 12, CLR_FMT_RGB, 1}, {129, 8, 12, CLR_FMT_RGB, 1},  {130, 3, 8, CLR_FMT_RGB, 0},
    {131, 4, 8, CLR_FMT_RGBA, 0}, {132, 8, 12, CLR_FMT_RGBA, 0}, {133, 6, 12, CLR_FMT_RGB, 1},
    {134, 6, 12, CLR_FMT_RGB, 0},
};

// Returns null for an unknown code and leaves it to depthRow to treat that as fatal.
const DepthRow* findRow(int code) {
    for (const DepthRow& row : depthRows)
        if (row.code == code) return &row;
    return nullptr;
}

const DepthRow& depthRow(int code) {
    const DepthRow* row = findRow(code);
    // With NDEBUG undefined above, this runs in every build, so the dereference below never sees
    // null.
    assert(row != nullptr && "framestore depth code outside the table");
    return *row;
}

} // namespace

int FramesDepthToMemoryBytes(int code) {
    return depthRow(code).bytes;
}

int FramesDepthToStride(int width, int code) {
    // Rounds up to a multiple of 4: width 5 with code 130 gives 15, and 18 & ~3 is 16.
    return (width * depthRow(code).bytes + 3) & ~3;
}

int FramesDepthToClrDepth(int code) {
    return depthRow(code).clrDepth;
}
int FramesDepthToClrFormat(int code) {
    return depthRow(code).clrFormat;
}
int FramesDepthIsPacked(int code) {
    return depthRow(code).packed;
}
