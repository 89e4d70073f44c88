// The blend of two whole frames by a weight per video field, behind dissolves and mixes: the
// dissolve proper (a weighted sum), a non-additive mix that keeps the brighter of the two
// weighted images pixel by pixel, and a non-additive mix of the negatives that keeps the darker.
// Frames are three-channel RGB at the program-wide depth (8 bits, or 12 bits in 16-bit words);
// the arithmetic runs on 8-bit tables, so a 12-bit blend has 8-bit precision.
#pragma once

#include <cstdint>

enum DissolveOperationCode : int16_t {
    DISSOLVE_ADD = 0,          // the dissolve: front - trunc(front w) + trunc(back w)
    DISSOLVE_MIX = 1,          // non-additive mix: the brighter weighted pixel
    DISSOLVE_MIX_NEGATIVE = 2, // non-additive mix of the negatives: the darker pixel
};

// Blends front (outgoing) and back (incoming) into output: w is the back image's share, w1 for
// the rows of the first video field and w2 for the others (equal in frame mode). Frames are
// the image operators' frame size (IP_Init). Any other operation code writes nothing.
void Dissolve(const void* front, const void* back, void* output, float w1, float w2,
              int16_t operation);
// The same on frames of a given size.
void DissolveBuffers(const void* front, const void* back, void* output, int width, int height,
                     float w1, float w2, int16_t operation);

// What the pages do for front shares a and b (first and second field): -1 copy the back image
// (both 0), 1 copy the front image (both 1), 0 blend.
int DissolveClassify(double a, double b);
