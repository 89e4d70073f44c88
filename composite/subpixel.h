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

// Tables of every count n from 1 to 25 for renderers that take any number of passes: entry n
// holds n offsets, entry 0 is null. Table 1 is (0, 0); every offset lies within 0.4 pixel and
// each table's mean is 0. Laid out from a fixed formula (a golden-ratio lattice), never from
// random(3), so the square tables above keep their values whatever is filled after them.
constexpr int SubPixelMaxSamples = 25;
extern SubPixelOffset* SampleArray[SubPixelMaxSamples + 1];

// Seeds random(3) with 272 and turns the grid tables into jittered cell centres. Runs once per
// process: a second call changes nothing. Fills SampleArray after the square tables.
void SubPixelInit();
