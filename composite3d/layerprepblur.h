// The layer image's pixel work in single passes over its rows: the front and the matte combined,
// box-blurred and soft-cropped as each row is made, and one channel box-blurred from a frame
// into another (the alpha with a radius of its own, the shadow matte). The results are those of
// the image operators doing the same steps one after another (combine, channel filters, zeroed
// margins, softened rectangle) to the bit: the window sums are the same integers and become
// samples through the same float steps. Each row is read once, from buffers other than the one
// written, so nothing is copied first; AVX2 where the processor has it.
#pragma once

#include <cstdint>
#include <vector>

// The crop of a layer's alpha: zero outside the kept rectangle x1..x2, y1..y2 (inclusive), and
// each pixel at distance d < n inside its edge scaled by u[d] (the softened rectangle's rings,
// for rectangles wide and tall enough that no ring crosses another).
struct LayerCropEdge {
    int x1 = 0, x2 = -1, y1 = 0, y2 = -1, n = 0;
    std::vector<float> u;
};

// The softened rectangle's rings for softness n inside x1..x2, y1..y2; false when its rings
// would cross (a rectangle narrower than twice the softness), which only the operator itself
// reproduces.
bool LayerCropEdgeMake(LayerCropEdge* crop, int x1, int y1, int x2, int y2, int softness);

// Whether the passes below can run a window of radii rx, ry at the current depth: 8 or 12 bits,
// and window sums within 31 bits.
bool LayerPrepBlurFits(int rx, int ry);

// The four-channel image of a layer: the front's colour (three samples a pixel; null: full) and
// one sample of the matte's three (null: full; inverted: full minus it) as alpha, every channel
// averaged over the (2 rx + 1) x (2 ry + 1) window clamped to the frame (0, 0: as they are),
// then the crop applied to the alpha (null: none).
void LayerPrepCombineBlur(const void* front, const void* matte, int matteSample, int invert,
                          void* dst, int rx, int ry, const LayerCropEdge* crop);

// One sample of every pixel of src (srcStep samples a pixel, inverted: full minus it; null:
// full) averaged
// over the window into one sample of dst (dstStep samples a pixel), then the crop applied. edge
// non-zero divides the left and right edges as if the columns beyond the frame were black.
void LayerPrepBlurChannel(const void* src, int srcStep, int srcSample, int invert, void* dst,
                          int dstStep, int dstSample, int rx, int ry, int edge,
                          const LayerCropEdge* crop);

// The vector loops run where the processor has AVX2; the tests turn them off to check the plain
// loops give the same bytes.
extern bool LayerPrepAvx2;
