// Reframing: the overlap of two rectangles of one coordinate space, each in its own
// coordinates, and the copy of a source image into a destination image through it; and the
// split of a byte run into an unaligned head, whole 32-bit words and a tail.
#pragma once

// 1 when the rectangles overlap (every output set), 0 when apart (outputs untouched).
int IP_Reframe_Coordinates(int sx1, int sy1, int sx2, int sy2, int dx1, int dy1, int dx2, int dy2,
                           int* osx1, int* osy1, int* osx2, int* osy2, int* odx1, int* ody1,
                           int* odx2, int* ody2, int* width, int* height);

// Clears the destination image (its rectangle's size, fmt at the program-wide depth) and
// copies the overlap of the source image into place. Non-zero when they overlap.
int IP_Reframe_Buffer(const void* src, int sx1, int sy1, int sx2, int sy2, void* dst, int dx1,
                      int dy1, int dx2, int dy2, int fmt);

void IP_DecomposePointer(const void* address, long count, long* head, long* words, long* tail);
