// Framestore depth codes: one table row per code.
#undef NDEBUG
#include "libsource/display/framesdepth.h"
#include "libsource/display/colordepth.h"

#include <cassert>

namespace {

struct DepthRow {
    int code;
    int bytes;     // per pixel in memory
    int clrDepth;  // bits per channel
    int clrFormat; // colour format code
    GLenum oglFormat;
    GLenum oglType;
    int packed;
};

// A zero GL format marks a code that has no GL layout. The plain lookups still accept such a row,
// while oglDepthRow refuses it, so a new row needs a real format before the two GL queries can be
// used on it.
constexpr DepthRow depthRows[] = {
    {3, 3, 8, CLR_FMT_RGB, 0, 0, 0},
    {4, 4, 8, CLR_FMT_RGBA, 0, 0, 0},
    {8, 8, 12, CLR_FMT_RGB, 0, 0, 0},
    {128, 8, 12, CLR_FMT_RGB, 0, 0, 1},
    {129, 8, 12, CLR_FMT_RGB, 0, 0, 1},
    {130, 3, 8, CLR_FMT_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0},
    {131, 4, 8, CLR_FMT_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0},
    {132, 8, 12, CLR_FMT_RGBA, GL_RGBA, GL_UNSIGNED_SHORT, 0},
    {133, 6, 12, CLR_FMT_RGB, GL_RGB, GL_UNSIGNED_SHORT, 1},
    {134, 6, 12, CLR_FMT_RGB, GL_RGB, GL_UNSIGNED_SHORT, 0},
};

const DepthRow* findRow(int code) {
    for (const DepthRow& row : depthRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

const DepthRow& depthRow(int code) {
    const DepthRow* row = findRow(code);
    // NDEBUG is undefined before cassert is included, so this check stays active in release builds
    // and an unknown code aborts here instead of dereferencing null.
    assert(row != nullptr && "framestore depth code outside the table");
    return *row;
}

const DepthRow& oglDepthRow(int code) {
    const DepthRow* row = findRow(code);
    assert(row != nullptr && row->oglFormat != 0 && "framestore depth code without a GL layout");
    return *row;
}

} // namespace

int FramesDepthToMemoryBytes(int code) { return depthRow(code).bytes; }

int FramesDepthToStride(int width, int code) {
    // Rounds the row up to a multiple of four bytes: width 5 in code 130 is 15 bytes, 15 + 3 = 18,
    // and clearing the low two bits gives 16. A row of 16 stays 16.
    return (width * depthRow(code).bytes + 3) & ~3;
}

int FramesDepthToClrDepth(int code) { return depthRow(code).clrDepth; }
int FramesDepthToClrFormat(int code) { return depthRow(code).clrFormat; }
GLenum FramesDepthToOglFormat(int code) { return oglDepthRow(code).oglFormat; }
GLenum FramesDepthToOglType(int code) { return oglDepthRow(code).oglType; }
int FramesDepthIsPacked(int code) { return depthRow(code).packed; }
