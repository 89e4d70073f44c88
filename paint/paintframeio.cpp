// The paint page's frame reads; see paintframeio.h.
//
// The volume's device serves several transfers at once, and each step reads two frames or more
// (front and destination): read one after the other, a step waited for each in turn. The scratch
// memory is kept between steps, aligned for direct transfers, so that no step pays for fresh
// pages; the expansion from three channels to the buffer's format runs on the reading thread
// while the other transfers go on.
#include "paint/paintframeio.h"

#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/storage.h"
#include "ip/ipcopy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kAlign = 4096;
constexpr int kMostReads = 4;

struct Scratch {
    void* memory[kMostReads] = {};
    size_t bytes = 0;
    void* proxy = nullptr;
    size_t proxyBytes = 0;
};
Scratch scratch;
int atOnce = 1;

size_t FrameBytes() {
    const size_t b = std::max<size_t>(FrameBufferSize, FrameByteSize);
    return (b + kAlign - 1) / kAlign * kAlign;
}

void* ScratchFor(int i) {
    const size_t need = FrameBytes();
    if (scratch.bytes != need) {
        PaintFrameIoRelease();
        scratch.bytes = need;
    }
    if (!scratch.memory[i]) scratch.memory[i] = std::aligned_alloc(kAlign, need);
    return scratch.memory[i];
}

void Expand(const PaintFrameRead& r, void* memory) {
    if (ClrGetBytePerPixel(r.fmt) == ClrGetBytePerPixel(CLR_FMT_RGB))
        std::memcpy(r.pixels, memory, size_t(FrameWidth) * FrameHeight * ClrGetBytePerPixel(r.fmt));
    else
        IP_FormatChange_Buffer(memory, CLR_FMT_RGB, r.pixels, r.fmt);
}

// One read, and its expansion when it need not wait (only after a good transfer).
void ReadOne(const PaintFrameRead& r, void* memory, bool expand, FrameWriteResult* result) {
    *result = ReadFrameAside(r.frame, memory);
    if (expand && result->result == 0) Expand(r, memory);
}

} // namespace

void PaintReadFrame(const PaintFrameRead& r) {
    if (ClrGetBytePerPixel(r.fmt) == ClrGetBytePerPixel(CLR_FMT_RGB)) {
        ReadFrame(r.frame, r.pixels);
        return;
    }
    ReadFrame(r.frame, IP_Buffer);
    IP_FormatChange_Buffer(IP_Buffer, CLR_FMT_RGB, r.pixels, r.fmt);
}

void PaintReadFrames(const PaintFrameRead* reads, int n, void (*beforeExpanding)()) {
    FrameWriteResult results[kMostReads];
    for (int first = 0; first < n; first += kMostReads) {
        const int count = std::min(kMostReads, n - first);
        void* memory[kMostReads];
        for (int i = 0; i < count; i++) {
            memory[i] = ScratchFor(i);
            if (!memory[i]) {
                // No scratch memory: the reads go one by one through the program's own buffer.
                if (beforeExpanding) beforeExpanding();
                for (int k = first; k < n; k++)
                    PaintReadFrame(reads[k]);
                return;
            }
        }
        // A frame the list names twice (a destination still sharing the front's frame) is read
        // once and expanded into each of its buffers.
        int same[kMostReads];
        for (int i = 0; i < count; i++) {
            same[i] = -1;
            for (int k = 0; k < i && same[i] < 0; k++)
                if (same[k] < 0 && reads[first + k].frame == reads[first + i].frame) same[i] = k;
        }
        const bool wait = beforeExpanding != nullptr;
        std::thread others[kMostReads];
        for (int i = 1; i < count && atOnce; i++)
            if (same[i] < 0)
                others[i] = std::thread(ReadOne, std::cref(reads[first + i]), memory[i], !wait,
                                        &results[i]);
        ReadOne(reads[first], memory[0], !wait, &results[0]);
        for (int i = 1; i < count; i++)
            if (same[i] >= 0)
                continue;
            else if (atOnce)
                others[i].join();
            else
                ReadOne(reads[first + i], memory[i], !wait, &results[i]);
        for (int i = 1; i < count; i++)
            if (same[i] >= 0) {
                results[i] = results[same[i]];
                if (!wait && results[i].result == 0) Expand(reads[first + i], memory[same[i]]);
            }
        if (wait) {
            beforeExpanding();
            beforeExpanding = nullptr;
        }
        for (int i = 0; i < count; i++)
            if (same[i] < 0) WriteFrameCheck(results[i]);
        if (wait) {
            for (int i = 1; i < count && atOnce; i++)
                others[i] = std::thread(Expand, std::cref(reads[first + i]),
                                        memory[same[i] < 0 ? i : same[i]]);
            Expand(reads[first], memory[0]);
            for (int i = 1; i < count; i++)
                if (atOnce)
                    others[i].join();
                else
                    Expand(reads[first + i], memory[same[i] < 0 ? i : same[i]]);
        }
    }
    if (beforeExpanding) beforeExpanding(); // nothing was read
}

int PaintFrameIoAtOnce(int on) {
    const int was = atOnce;
    if (on >= 0) atOnce = on ? 1 : 0;
    return was;
}

void* PaintProxyScratch() {
    const size_t need = (size_t(getProxyBufferByteSize()) + kAlign - 1) / kAlign * kAlign;
    if (scratch.proxy && scratch.proxyBytes != need) {
        std::free(scratch.proxy);
        scratch.proxy = nullptr;
    }
    if (!scratch.proxy && need) {
        scratch.proxy = std::aligned_alloc(kAlign, need);
        scratch.proxyBytes = need;
    }
    return scratch.proxy;
}

void PaintFrameIoRelease() {
    std::free(scratch.proxy);
    scratch.proxy = nullptr;
    scratch.proxyBytes = 0;
    for (void*& m : scratch.memory) {
        std::free(m);
        m = nullptr;
    }
    scratch.bytes = 0;
}
