// Test helper: a small frame-buffer pool for the paint buffer manager (pages of a few KB, the 17
// named pages and a few auxiliary ones), put in place of the program's for the life of the
// object, with the manager started on it; its end is the page's (the roster forgotten).
#pragma once

#include "frames/memory.h"
#include "paint/paintbuf.h"
#include "paint/paintroster.h"

#include <vector>

struct SmallPaintPool {
    std::vector<unsigned char> memory;
    std::vector<void*> pages;
    size_t savedPage, savedFrameSize;
    unsigned savedTotal, savedAux;
    void** savedBuffers;

    SmallPaintPool(size_t pageSize, unsigned aux, size_t frameBytes = 0) {
        savedPage = FramePageSize, savedFrameSize = FrameBufferSize;
        savedTotal = MemoryTotalBuffers, savedAux = MemoryAuxBuffers;
        savedBuffers = FrameBuffers;
        unsigned total = PAINT_FRAME_STRETCH_PAGES + aux;
        memory.assign(pageSize * total, 0);
        for (unsigned i = 0; i < total; i++)
            pages.push_back(memory.data() + i * pageSize);
        FramePageSize = pageSize;
        FrameBufferSize = frameBytes ? frameBytes : pageSize;
        MemoryTotalBuffers = total;
        MemoryAuxBuffers = aux;
        FrameBuffers = pages.data();
        PaintInitBufMgt();
    }
    ~SmallPaintPool() {
        // As the page ends: the roster forgets its buffers before the manager frees them, so
        // that no role names a freed buffer in the next test.
        PaintReleaseStartBuffers();
        FramePageSize = savedPage, FrameBufferSize = savedFrameSize;
        MemoryTotalBuffers = savedTotal, MemoryAuxBuffers = savedAux;
        FrameBuffers = savedBuffers;
        PaintInitBufMgt();
    }
    bool InPool(const void* p) const {
        auto* c = static_cast<const unsigned char*>(p);
        return c >= memory.data() && c < memory.data() + memory.size();
    }
    bool InFrameStretch(const void* p) const {
        auto* c = static_cast<const unsigned char*>(p);
        return c >= memory.data() && c < memory.data() + PAINT_FRAME_STRETCH_PAGES * FramePageSize;
    }
};
