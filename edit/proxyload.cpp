// Memory mode: the view clip decoded once into 8-bit RGBA buffers, carved from the frame-buffer
// pool and, for the frames beyond it, from an extra pinned block kept between plays. Scrubbing
// and play then only write pixels.
#include "edit/play.h"

#include "base/message.h"
#include "display/xgraphics.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ip/ipcopy.h"
#include "menu/cursor.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Fills one buffer per clip frame ahead of play. PlayLoadMemory works out how many frames the pool
// holds, gets the extra block for the rest, points MemoryBuffers at each slot, then decodes frame
// by frame; it returns 1 when the whole clip is loaded and 0 otherwise. The tables are rebuilt on
// each load that gets that far, while the extra block is reused when it is large enough.
void** MemoryBuffers = nullptr;
int16_t* MemoryBufferReady = nullptr;
int16_t PlayMemoryFrames = 0;
void* PlayExtraMemory = nullptr;
// The size PlayExtraMemory was allocated with. The two change together, since freeing needs the
// same size.
uint64_t PlayExtraMemorySize = 0;
int32_t PlaySource = 0;
int32_t PlayMemoryLoaded = 0;
int32_t PlayMemoryLoadedHires = 0;
// When set, it replaces both frame-store readers.
void (*PlayMemoryRead)(int frame, void* buffer, int hires) = nullptr;

namespace {

void Read(int frame, void* buffer, int hires) {
    if (PlayMemoryRead)
        PlayMemoryRead(frame, buffer, hires);
    else if (hires)
        ReadFrame(frame, buffer);
    else
        ReadProxy(frame, buffer);
}

void RefuseLoad(int message) {
    MessageDisplay(message);
    ringbell();
    sleep(1);
}

bool ProxyTables(int n) {
    // Frees just the pointer table; the pixels belong to the pool or the extra block. The new
    // tables start zeroed, so no frame counts as ready.
    std::free(MemoryBuffers);
    std::free(MemoryBufferReady);
    MemoryBuffers = static_cast<void**>(std::calloc(size_t(n), sizeof(void*)));
    MemoryBufferReady = static_cast<int16_t*>(std::calloc(size_t(n), sizeof(int16_t)));
    return MemoryBuffers && MemoryBufferReady;
}

} // namespace

void PlayFreeExtraMemory() {
    if (PlayExtraMemory) MemoryFreeIO(PlayExtraMemory, size_t(PlayExtraMemorySize));
    PlayExtraMemory = nullptr;
    PlayExtraMemorySize = 0;
}

int PlayLoadMemory() {
    // A slot must hold the stored proxy as read and also its pixels at four bytes each, whichever
    // is larger.
    const uint64_t b = std::max<uint64_t>(ProxyByteSizeIO, 4ull * ProxyPixelSize);
    if (!PlaySource) return 0;
    const int n = PlayFrameCount();
    if (n <= 0) return 0;
    uint64_t fit;
    if (PlayHires) {
        if (PlayFrameTooBig()) {
            PlayMemoryLoadedHires = PlayHires;
            return 0;
        }
        fit = MemoryTotalBuffers;
    } else {
        // Proxies are packed end to end across the pool, regardless of buffer boundaries: one
        // buffer of 200000 bytes holds 3125 slots of 64. A slot size of 0 fits none.
        fit = b ? uint64_t(MemoryTotalBuffers) * FramePageSize / b : 0;
    }
    // The cap comes before the narrowing, so the count cannot wrap in 16 bits.
    PlayMemoryFrames = int16_t(std::min<uint64_t>(fit, PLAY_MEMORY_MAX_FRAMES));
    const uint64_t stride = PlayHires ? uint64_t(FramePageSize) : b;
    if (n > PlayMemoryFrames) {
        if (PlayFrameTooBig()) {
            RefuseLoad(412);
            return 0;
        }
        // The frames beyond the pool at the stride they are placed at, in 64 bits: a long
        // clip of full frames needs more than 4 GB, which is allocated whole or refused.
        const uint64_t need = uint64_t(n - PlayMemoryFrames) * stride + uint64_t(getpagesize());
        if (need > PlayExtraMemorySize) {
            MessageDisplay(410);
            // The old block goes before the larger one is requested, so both are never held
            // together; if the request fails, none is left.
            PlayFreeExtraMemory();
            // Where size_t is narrower than 64 bits, this check keeps the cast from asking for a
            // truncated size.
            void* block = need <= SIZE_MAX ? MemoryTryMallocIO(size_t(need)) : nullptr;
            if (!block) {
                RefuseLoad(413);
                return 0;
            }
            PlayExtraMemory = block;
            PlayExtraMemorySize = need;
        }
    }
    if (!ProxyTables(n)) {
        RefuseLoad(413);
        return 0;
    }
    CursorChange(0);
    MessageDisplay(411, n);
    for (int i = 0; i < n; ++i) {
        // Frame PlayMemoryFrames is the first in the extra block, at offset 0. The 64-bit products
        // keep offsets beyond 4 GB whole.
        char* base = i < PlayMemoryFrames ? static_cast<char*>(FrameA) + uint64_t(i) * stride
                                          : static_cast<char*>(PlayExtraMemory) +
                                                uint64_t(i - PlayMemoryFrames) * stride;
        MemoryBuffers[i] = base;
    }
    for (int i = 0; i < n; ++i) {
        MessageDisplay(411, i + 1);
        const int frame = PlayFrameNumber(i);
        auto* out = static_cast<uint8_t*>(MemoryBuffers[i]);
        if (PlayHires) {
            Read(frame, IP_Buffer, 1);
            IP_FormatChange_Buffer(IP_Buffer, CLR_FMT_RGB, out, CLR_FMT_RGBA);
        } else if (ProxyDepth == 130) {
            Read(frame, IP_Buffer, 0);
            const auto* in = static_cast<const uint8_t*>(IP_Buffer);
            const int w = ProxyWidth, h = ProxyHeight;
            // Source rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes of
            // pixels and a row of 16. The output rows have no padding.
            const int row = (3 * w + 3) & ~3;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = in + y * row + 3 * x;
                    uint8_t* q = out + (size_t(y) * w + x) * 4;
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    q[3] = 0;
                }
        } else {
            Read(frame, out, 0);
        }
        // Set once the pixels are in place, so a flag of 1 means a finished frame.
        MemoryBufferReady[i] = 1;
    }
    PlayMemoryLoadedHires = PlayHires;
    CursorChange(1);
    return 1;
}
