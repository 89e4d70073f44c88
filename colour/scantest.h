// Test helper: a 10-bit log scan (a Cineon file) written through the image library, the code of
// each sample given by code(x, y, channel), rows counted from the bottom. The words hold the
// code in their top ten bits, as a read gives them back (code = word >> 6).
#pragma once

#include "imageio/imageio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

template <class Code>
int WriteScan(const char* path, int w, int h, Code code) {
    std::vector<uint16_t> words(std::size_t(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 3; k++) {
                const int c = code(x, y, k);
                words[(std::size_t(y) * w + x) * 3 + k] = uint16_t(c << 6 | c >> 4);
            }
    IMImageRecord image;
    image.colour = words.data();
    image.width = int16_t(w);
    image.height = int16_t(h);
    image.channels = IM_CHAN_RGB;
    image.frameBits = 12;
    image.fileBits = 10;
    return IM_Write(path, IM_FILE_CINEON, &image);
}
