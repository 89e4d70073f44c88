// Test support of the layer renderer: a frame-buffer pool of small frames held in vectors, with
// the vertex grid where the program's pool keeps it, and the depth set for the frames.
#pragma once

#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ip/ipinit.h"

#include <cstdint>
#include <vector>

namespace rendertest {

// Replaces the global frame size, buffer pointers and image library buffers with memory of its own
// for the lifetime of the object, then restores the saved values. Pools must therefore end in the
// reverse order of their creation. The code under test finds its vertex grid through the same
// globals, so a pool has to exist before a render record is allocated.
struct Pool {
    std::vector<uint8_t> area;
    std::vector<void*> buffers;
    std::vector<uint8_t> intern, accum;
    void* saved[6];
    unsigned savedTotal;
    int16_t savedW, savedH;
    uint32_t savedPixels;
    size_t savedSize;

    // bufferBytes 0: frames of four 16-bit samples per pixel.
    Pool(int width, int height, int depth, unsigned count = 17, size_t bufferBytes = 0) {
        saved[0] = FrameVertice, saved[1] = FrameNormal, saved[2] = FrameBuffers,
        saved[3] = IP_Buffer, saved[4] = FrameN, saved[5] = FrameL;
        savedTotal = MemoryTotalBuffers, savedW = FrameWidth, savedH = FrameHeight;
        savedPixels = FramePixelSize, savedSize = FrameBufferSize;
        FrameWidth = int16_t(width);
        FrameHeight = int16_t(height);
        FramePixelSize = uint32_t(width * height);
        ClrSetDepth(depth, width);
        intern.assign(size_t(width) * height * 8 + 64, 0);
        accum.assign(size_t(width) * height * 16 + 64, 0);
        IP_Init(intern.data(), accum.data(), width, height, width * height, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0);
        FrameBufferSize = bufferBytes ? bufferBytes : size_t(width) * height * 8;
        // One extra buffer at the front serves as IP_Buffer. The numbered buffers follow without
        // gaps, as the vertex grid runs across several of them.
        area.assign(FrameBufferSize * (count + 1), 0);
        buffers.resize(count);
        for (unsigned i = 0; i < count; ++i)
            buffers[i] = area.data() + FrameBufferSize * (i + 1);
        IP_Buffer = area.data();
        FrameBuffers = buffers.data();
        MemoryTotalBuffers = count;
        // Positions that a short pool lacks become null instead of reading past the vector: with
        // 12 buffers, index 11 exists but 13 and 14 do not.
        FrameL = count > 11 ? buffers[11] : nullptr;
        FrameN = count > 13 ? buffers[13] : nullptr;
        FrameVertice = FrameL;
        FrameNormal = count > 14 ? buffers[14] : nullptr;
    }
    // The globals are restored before the member vectors release the memory they pointed to.
    ~Pool() {
        FrameVertice = saved[0], FrameNormal = saved[1],
        FrameBuffers = static_cast<void**>(saved[2]);
        IP_Buffer = saved[3], FrameN = saved[4], FrameL = saved[5];
        MemoryTotalBuffers = savedTotal, FrameWidth = savedW, FrameHeight = savedH;
        FramePixelSize = savedPixels, FrameBufferSize = savedSize;
    }
    void* Buffer(int i) { return buffers[size_t(i)]; }
    const float* Vertex(int x, int y) const {
        // The grid is stored row by row with three floats per vertex, so at width 32 vertex (13,
        // 7) starts at float 3 * (7 * 32 + 13) = 711.
        return static_cast<const float*>(FrameVertice) + 3 * (size_t(y) * FrameWidth + x);
    }
};

} // namespace rendertest
