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
};
Scratch scratch;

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

// One read and its expansion; the expansion only after a good transfer.
void ReadOne(const PaintFrameRead& r, void* memory, FrameWriteResult* result) {
    *result = ReadFrameAside(r.frame, memory);
    if (result->result != 0) return;
    if (ClrGetBytePerPixel(r.fmt) == ClrGetBytePerPixel(CLR_FMT_RGB))
        std::memcpy(r.pixels, memory, size_t(FrameWidth) * FrameHeight * ClrGetBytePerPixel(r.fmt));
    else
        IP_FormatChange_Buffer(memory, CLR_FMT_RGB, r.pixels, r.fmt);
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

void PaintReadFrames(const PaintFrameRead* reads, int n) {
    FrameWriteResult results[kMostReads];
    for (int first = 0; first < n; first += kMostReads) {
        const int count = std::min(kMostReads, n - first);
        void* memory[kMostReads];
        for (int i = 0; i < count; i++) {
            memory[i] = ScratchFor(i);
            if (!memory[i]) {
                // No scratch memory: the reads go one by one through the program's own buffer.
                for (int k = first; k < n; k++)
                    PaintReadFrame(reads[k]);
                return;
            }
        }
        std::thread others[kMostReads];
        for (int i = 1; i < count; i++)
            others[i] = std::thread(ReadOne, std::cref(reads[first + i]), memory[i], &results[i]);
        ReadOne(reads[first], memory[0], &results[0]);
        for (int i = 1; i < count; i++)
            others[i].join();
        for (int i = 0; i < count; i++)
            WriteFrameCheck(results[i]);
    }
}

void PaintFrameIoRelease() {
    for (void*& m : scratch.memory) {
        std::free(m);
        m = nullptr;
    }
    scratch.bytes = 0;
}
