// What the clip-process tests share: a clip of frames of noise on reel 0 of the test framestore,
// where every line differs from its neighbours, so a line taken from the wrong field or frame
// shows, and a non-linear sum of samples shows too.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "reels/clipstoretest.h"

inline ClipRecord* NoiseClip(int n, unsigned seed) {
    ClipRecord* c = ReelAllocateClip(0, 0, -1);
    std::mt19937 rng(seed);
    std::vector<uint8_t> pixels(FrameBufferSize);
    for (int i = 0; i < n; i++) {
        for (size_t k = 0; k + 4 <= pixels.size(); k += 4) {
            const uint32_t r = rng();
            std::memcpy(&pixels[k], &r, 4);
        }
        const int frame = allocFreeFrame();
        WriteFrame(frame, pixels.data());
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = frame;
    }
    return c;
}
