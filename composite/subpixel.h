// Sub-pixel jitter tables of multi-pass anti-aliasing: for levels 1 to 4, n x n offsets in
// pixels, row by row from the top row, each row from left to right. Filled once at start-up
// and only read afterwards (by the layer renderer's final passes and the text generator).
#pragma once

struct SubPixelOffset {
    float x, y;
};
static_assert(sizeof(SubPixelOffset) == 8, "a jitter sample is two 32-bit floats");

extern SubPixelOffset SubPixelJitter0[1];
extern SubPixelOffset SubPixelJitter1[4];
extern SubPixelOffset SubPixelJitter2[9];
extern SubPixelOffset SubPixelJitter3[16];
// Indexed by level - 1; level n has n * n samples.
extern SubPixelOffset* const SubPixelJitter[4];

// Seeds random(3) with 272 and turns the grid tables into jittered cell centres. Runs once per
// process: a second call changes nothing.
void SubPixelInit();
