// Test support of the layer table: a frame-buffer pool of small frames held in vectors (eight
// bytes a pixel, room for a four-channel 12-bit image and for the shadow matte after a matte),
// the frame size and depth set for them, the operators' own buffers, and a table made current.
#pragma once

#include "composite3d/layers.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ip/ipinit.h"
#include "reels/reels.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace layertest {

struct Pool {
    std::vector<uint8_t> area, intern, accum;
    std::vector<void*> buffers;
    void* named[8];
    void** savedBuffers;
    void* savedIp;
    unsigned savedTotal;
    int16_t savedW, savedH;
    uint32_t savedPixels, savedBytes;
    size_t savedSize;
    LayerTableRecord* savedTable;
    LayerTableRecord* table = nullptr;

    Pool(int width, int height, int depth, unsigned count = 23) {
        void** n[8] = {&FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameA};
        for (int i = 0; i < 8; ++i)
            named[i] = *n[i];
        savedBuffers = FrameBuffers, savedIp = IP_Buffer, savedTotal = MemoryTotalBuffers;
        savedW = FrameWidth, savedH = FrameHeight, savedPixels = FramePixelSize;
        savedBytes = FrameByteSize, savedSize = FrameBufferSize, savedTable = ActionLayers;
        FrameWidth = int16_t(width);
        FrameHeight = int16_t(height);
        FramePixelSize = uint32_t(width * height);
        ClrSetDepth(depth, width);
        const size_t bytes = depth == 8 ? 1 : 2;
        FrameByteSize = uint32_t(FramePixelSize * 3 * bytes);
        intern.assign(size_t(width) * height * 16 + 64, 0);
        accum.assign(64, 0); // no accumulation here
        IP_Init(intern.data(), accum.data(), width, height, width * height, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0);
        FrameBufferSize = size_t(width) * height * 8;
        // Only the buffers the layers use are made (A, C to I, and 17 on), so that large frames
        // take no more memory than they need.
        unsigned made = 0;
        for (unsigned i = 0; i < count; ++i)
            made += i == 0 || (i >= 2 && i <= 8) || i >= MEMORY_NAMED_BUFFERS;
        area.assign(FrameBufferSize * (made + 1), 0);
        buffers.assign(count, nullptr);
        for (unsigned i = 0, k = 1; i < count; ++i)
            if (i == 0 || (i >= 2 && i <= 8) || i >= MEMORY_NAMED_BUFFERS)
                buffers[i] = area.data() + FrameBufferSize * k++;
        IP_Buffer = area.data();
        FrameBuffers = buffers.data();
        MemoryTotalBuffers = count;
        // The named buffers are the pool's first ones, as the program's pool cuts them.
        FrameA = buffers[0], FrameC = buffers[2], FrameD = buffers[3], FrameE = buffers[4];
        FrameF = buffers[5], FrameG = buffers[6], FrameH = buffers[7], FrameI = buffers[8];
        table = ActionLayersAllocate();
        ActionLayersInit(table, 1);
        ActionLayerChannelsInit(table);
        ActionLayers = table;
    }
    ~Pool() {
        ActionLayersDispose(&table);
        ActionLayers = savedTable;
        void** n[8] = {&FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameA};
        for (int i = 0; i < 8; ++i)
            *n[i] = named[i];
        FrameBuffers = savedBuffers, IP_Buffer = savedIp, MemoryTotalBuffers = savedTotal;
        FrameWidth = savedW, FrameHeight = savedH, FramePixelSize = savedPixels;
        FrameByteSize = savedBytes, FrameBufferSize = savedSize;
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
};

// A clip record that only has to be there: validity asks for a pointer, nothing more.
inline ClipRecord* FakeClip(int n) {
    static ClipRecord records[16]{};
    return &records[n & 15];
}

// Makes layer i valid without reels: both clip pointers set.
inline void MakeValid(int i) {
    ActionLayers->Layers[i].Front.ClipPtr = FakeClip(2 * i);
    ActionLayers->Layers[i].Matte.ClipPtr = FakeClip(2 * i + 1);
}

} // namespace layertest
