// The accumulation buffer in main memory: per pixel and channel a wide signed integer into
// which frames are added with weights and from which a weighted, clamped result is returned,
// with the operation codes of a graphics accumulation buffer. Elements are 16-bit at 8 bits
// per channel and 32-bit at 12 (full scale 255 or 65535, the container's range). The storage
// is IP_InternAcBuf (four elements per pixel of the frame). Every operation splits its work
// over the pool. A sequence starts with a clear or a load and ends with a return; sequences
// are never interleaved.
#pragma once

#include "frame/rect.h"
#include "ip/ipinit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

enum {
    IP_ACC_ACCUM = 0x100,
    IP_ACC_LOAD = 0x101,
    IP_ACC_RETURN = 0x102,
    IP_ACC_MULT = 0x103,
    IP_ACC_ADD = 0x104,
    IP_ACC_CLEAR = 0x1500,
};

// The largest total weight of full-scale pixels an element holds without overflow.
double IP_GetSoftAccLmt();

// One operation on the whole frame (buffer may be null for clear, multiply and add).
void IP_acbuf(void* buffer, int format, int op, float weight);
// The weighted sum of count images returned into dst with weight back, in one pass over the
// pool and without the accumulation buffer: the same bytes as a clear, an accumulate of each
// image with its weight in turn and a return with back would give (dst may be one of them).
void IP_acbuf_Blend(void* dst, int format, const void* const* images, const float* weights,
                    int count, float back);
// Between the accumulator and a buffer whose pixel (0, 0) lies at frame position (x1, y1);
// only the part inside the frame is processed. rowBytes is the buffer's row stride.
void IP_acbuf_Rect(void* buffer, int format, int op, float weight, int x1, int y1, int x2, int y2,
                   int rowBytes);
// A whole frame placed at (dx, dy): accumulator pixel (x, y) pairs with (x - dx, y - dy).
void IP_acbuf_offset(void* buffer, int format, int op, float weight, int dx, int dy);
// The tile layout: the rectangle `tile` of a whole frame against an accumulator of the tile's
// size (IP_InternAcBuf, or tileAcc when there is none).
void IP_acbuf_TileRect(void* buffer, int format, void* tileAcc, int op, float weight,
                       const Rect* tile);
// One channel (mask 1, 2, 4, 8) of a whole frame against a one-element-per-pixel accumulator.
void IP_Channel_acbuf(void* buffer, int format, int channel, int op, float weight);

// The software accumulation buffer for one sequence of operations. A display with a graphics
// accumulation buffer gets no software one at start-up (its sums were to run on the screen); a
// caller that sums in memory there borrows one of its own for as long as the scope lasts, four
// 32-bit elements a pixel of the current frame size.
class IpSoftAccumulatorScope {
public:
    IpSoftAccumulatorScope() : saved_(IP_InternAcBuf) {
        if (saved_) return;
        own_.resize(size_t(std::max(IP_FramePixelSize, 0)) * 4);
        IP_InternAcBuf = own_.data();
    }
    ~IpSoftAccumulatorScope() { IP_InternAcBuf = saved_; }
    IpSoftAccumulatorScope(const IpSoftAccumulatorScope&) = delete;
    IpSoftAccumulatorScope& operator=(const IpSoftAccumulatorScope&) = delete;

private:
    void* saved_;
    static inline std::vector<int32_t> own_;
};
