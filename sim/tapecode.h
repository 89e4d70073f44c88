// The simulated deck's generated tape: each frame carries its timecode count as a pixel code
// beside a moving pattern, so a test reading the picture back (from a cable, a captured clip or
// the program's window) knows which tape frame it sees. The code is a row of 16 x 16 blocks,
// white or black at video levels with no colour, on even columns: it survives 4:2:2 chroma and
// RGB at 8 and 12 bits. A marker of eight blocks leads it, a check byte ends it.
#pragma once

#include <cstdint>
#include <functional>

namespace sim {

constexpr int TapeFrameWidth = 720;
inline int TapeFrameHeight(bool pal) {
    return pal ? 576 : 486;
}
// Where the code sits in a frame (its top left block), and its blocks' size.
constexpr int TapeCodeX = 32, TapeCodeY = 32, TapeCodeBlock = 16;
constexpr int TapeCodeBits = 8 + 24 + 8; // marker, count, check

// One generated tape frame of count: the moving pattern and the code, UYVY top line first.
void TapeGenerate(int count, int width, int height, unsigned char* uyvy);
// Only the code, over whatever the frame holds.
void TapeCodeDraw(int count, int width, unsigned char* uyvy);

// Reads the code whose top left block is at (x, y) of a picture given by its luminance (0 to
// 255, top line first): the count, or -1 when no whole code with its marker and check is there.
using TapeLuma = std::function<int(int x, int y)>;
int TapeCodeRead(const TapeLuma& luma, int x, int y);
// Looks for the code anywhere in a width x height picture: the count, and where (*x, *y) its
// top left block is; -1 when there is none.
int TapeCodeFind(const TapeLuma& luma, int width, int height, int* x, int* y);

} // namespace sim
