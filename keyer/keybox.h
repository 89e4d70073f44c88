// The keyer's box blurs of one-channel mattes (erode, shrink and grow, the matte and mask blurs)
// as separable passes over row bands on the pool: each band keeps running column sums of its
// window and slides them along the row, so no frame-sized table is built and the bands need
// nothing from one another. Every output is the value the image operators' summed-area filter
// (IP_Rect_Filter_Channels, edges not blackened) gives, bit for bit: the same window sums, the
// same single-precision scale, the same truncation. A step that reads the blurred value at once
// (the erode, the shrink and grow tables) takes it in the same pass.
#pragma once

#include <cstdint>

enum KeyBoxStep {
    KEY_BOX_PLAIN, // the blurred matte
    KEY_BOX_ERODE, // inside the crop the erode of the source by its blur, outside the source
    KEY_BOX_TABLE, // inside the crop the blur through a table, outside the blur
};

// The (2 rx + 1) x (2 ry + 1) box of src into dst, at the program's depth (one channel of the
// frame size), then the step; src and dst may be one buffer. The crop is the keyer's (KeyCrop).
void KeyBoxMatte(const void* src, void* dst, int rx, int ry, int step = KEY_BOX_PLAIN,
                 const uint16_t* table = nullptr);
