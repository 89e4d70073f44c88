// Small helpers shared by the operator tests: frames of random samples and descriptors.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "frame/framehead.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"
#include "tasks/mptest.h"

struct TestFrame {
    std::vector<uint8_t> bytes;
    FrameHeader fh{};
    TestFrame(int fmt, int depth, int width, int height, long extra = 0) {
        FrameHeaderInit(&fh, nullptr, fmt, depth, width, height);
        bytes.assign(fh.size + extra, 0);
        fh.buffer = bytes.data();
    }
    // A frame whose rows are rowBytes long (Gl frames use 8 x width).
    TestFrame(int fmt, int depth, int width, int height, int rowBytes, int inc) {
        FrameHeaderInit(&fh, nullptr, fmt, depth, width, height);
        fh.rowInc = rowBytes;
        fh.inc = inc;
        fh.size = rowBytes * height;
        bytes.assign(fh.size, 0);
        fh.buffer = bytes.data();
    }
    uint16_t* Words() { return reinterpret_cast<uint16_t*>(bytes.data()); }
};

inline void FillRandom(std::vector<uint8_t>& v, unsigned seed) {
    std::mt19937 rng(seed);
    for (auto& b : v)
        b = (uint8_t)rng();
}

// The processor counts the split is checked on: one, two, an odd count, and all.
inline const int kProcessorCounts[] = {1, 2, 3, 0};

// A pool of n processors (0: all of the machine) for the life of the object.
using SplitProcs = MpSession;

// The program-wide depth for the life of the object (8 again afterwards).
struct ProgramDepth {
    explicit ProgramDepth(int bits) { ClrSetDepth(bits, 0); }
    ~ProgramDepth() { ClrSetDepth(8, 0); }
};

// The frame size of the whole-frame operators.
inline void InitFrame(int w, int h) {
    IP_Init(nullptr, nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
