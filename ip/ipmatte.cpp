// Mattes, borders and soft rectangles (see ipmatte.h).
#include "ip/ipmatte.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ip/ipassert.h"
#include "ip/ipcolour.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

namespace {

// The selected sample of pixel i (one byte or one word), through a byte pointer.
struct Sampler {
    uint8_t* base;
    // step and offset count bytes, as they are added to a byte pointer; i counts pixels from the
    // start of the frame.
    int step, offset, bits;
    uint8_t* at(long i) const { return base + i * step + offset; }
    // A word comes back as stored, with a 12-bit value still in its top 12 bits. Callers that do
    // arithmetic on it shift by 4 themselves; a test against zero needs no shift.
    uint32_t get(long i) const {
        return bits == 8 ? *at(i) : *reinterpret_cast<const uint16_t*>(at(i));
    }
    void set(long i, uint32_t v) const {
        if (bits == 8)
            *at(i) = (uint8_t)v;
        else
            *reinterpret_cast<uint16_t*>(at(i)) = (uint16_t)v;
    }
};

// One constructor serves both readers and writers, hence the const_cast; a caller given a const
// buffer must keep to get(). The sample size is taken from the program-wide depth at this moment.
Sampler SamplerOf(const void* buffer, int format, int channel) {
    IpCheckedChannels(format);
    const int bits = IpValueDepth();
    return Sampler{static_cast<uint8_t*>(const_cast<void*>(buffer)), ClrGetBytePerPixel(format),
                   ClrGetChnlOffset(format, channel), bits};
}

void Border(const FrameHeader* fh, IpColour16 c, bool fork) {
    const int ch = IpChannels(fh->fmt);
    IP_ASSERT_TEXT(ch == 3 || ch == 4, "0");
    IP_ASSERT_TEXT(fh->depth == 8 || fh->depth == 12, "0");
    const uint16_t v[4] = {c.r, c.g, c.b, c.a};
    // The active rectangle includes its last row and column: x2 and y2 are inside, and the border
    // starts at x2 + 1 and y2 + 1.
    const Rect a = fh->active;
    // Both ends are inclusive and cut to the frame, so a rectangle that reaches past the frame is
    // harmless here. With a.x1 at 0 the left call is fill(row, 0, -1), which writes nothing.
    auto fill = [&](uint8_t* row, int x0, int x1) {
        for (int x = std::max(x0, 0); x <= std::min(x1, fh->width - 1); x++)
            for (int k = 0; k < ch; k++)
                if (fh->depth == 8)
                    row[x * ch + k] = (uint8_t)v[k];
                else
                    reinterpret_cast<uint16_t*>(row)[x * ch + k] = (uint16_t)(v[k] << 4);
    };
    // The split is by rows, and a part writes within its own rows, so the parts share no pixel.
    IpSplit(fh->height, fork, [&](long first, long count) {
        for (long y = first; y < first + count; y++) {
            uint8_t* row = FrameHeaderRow(fh, (int)y);
            if (y < a.y1 || y > a.y2) {
                fill(row, 0, fh->width - 1);
            } else {
                fill(row, 0, a.x1 - 1);
                fill(row, a.x2 + 1, fh->width - 1);
            }
        }
    });
}

} // namespace

int IP_AutoMatte(const void* src, void* dst, int format, float low, float high, float softness) {
    const int ch = IpCheckedChannels(format);
    IP_ASSERT_TEXT(ch >= 3, "0");
    const int bits = IpValueDepth();
    const int res = ClrGetRes(), lmt = ClrGetLmt();
    // Equal levels make a hard key at the level rather than a division by zero.
    const float s = high > low ? (float)((softness / 100.0) * lmt / (high - low)) : 99999.0f;
    // The key is worked out once for each luma level, leaving a luma sum and a lookup per pixel.
    IpWork<int32_t> t = IpAllocateWork<int32_t>(res);
    for (int v = 0; v < res; v++) {
        // With low 50, high 150, softness 100 and 8 bits, s is 255 / 100 = 2.55. Level 100 gives
        // 127.5, cut to 127; level 40 is negative and becomes 0; level 150 reaches 255. With both
        // levels at 100, level 100 itself gives 0 and 101 goes straight to full scale.
        const float k = ((float)v - low) * s;
        // The limits are applied while k is still a float, since the steep hard-key slope can give
        // values far above full scale.
        t[v] = k < 0 ? 0 : k > (float)lmt ? lmt : (int32_t)k;
    }
    // The luma tables must be filled before the parts below start reading them.
    IP_RGB_to_YUV_Init();
    const int step = ClrGetBytePerPixel(format);
    auto* sp = static_cast<const uint8_t*>(src);
    auto* dp = static_cast<uint8_t*>(dst);
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        for (long i = first; i < first + count; i++) {
            if (bits == 8) {
                const uint8_t* p = sp + i * step;
                // The weights are fixed point with 12 fraction bits. Luma is complete before q is
                // written, so src and dst may be the same buffer; a fourth channel is not written.
                const int y = (IP_MonoRed[p[0]] + IP_MonoGreen[p[1]] + IP_MonoBlue[p[2]]) >> 12;
                uint8_t* q = dp + i * step;
                q[0] = q[1] = q[2] = (uint8_t)t[y];
            } else {
                // At 12 bits a value sits in the top 12 bits of its word: down by 4 to index the
                // tables, up by 4 to store the key.
                auto p = reinterpret_cast<const uint16_t*>(sp + i * step);
                const int y =
                    (IP_MonoRed[p[0] >> 4] + IP_MonoGreen[p[1] >> 4] + IP_MonoBlue[p[2] >> 4]) >>
                    12;
                auto q = reinterpret_cast<uint16_t*>(dp + i * step);
                q[0] = q[1] = q[2] = (uint16_t)(t[y] << 4);
            }
        }
    });
    return IP_AutoMatteHard;
}

int IP_MatteEdgeDetect(const void* buffer, int format, int channel, int16_t* x1, int16_t* x2,
                       int16_t* y1, int16_t* y2) {
    const Sampler s = SamplerOf(buffer, format, channel);
    const int W = IP_FrameWidth, H = IP_FrameHeight;
    *x1 = 0, *x2 = (int16_t)(W - 1), *y1 = 0, *y2 = (int16_t)(H - 1);
    auto set = [&](int x, int y) { return s.get((long)y * W + x) != 0; };
    auto rowSet = [&](int y) {
        for (int x = 0; x < W; x++)
            if (set(x, y)) return true;
        return false;
    };
    int top = 0;
    while (top < H && !rowSet(top))
        top++;
    // An empty channel leaves here, with the outputs still at the whole frame set above. The scans
    // that follow rely on it: a non-zero sample is now known to exist, so they stop without a
    // bounds test.
    if (top == H) return 0;
    int bottom = H - 1;
    while (!rowSet(bottom))
        bottom--;
    // Rows outside top to bottom hold no set sample, so columns are searched between them only.
    auto colSet = [&](int x) {
        for (int y = top; y <= bottom; y++)
            if (set(x, y)) return true;
        return false;
    };
    int left = 0;
    while (!colSet(left))
        left++;
    int right = W - 1;
    while (!colSet(right))
        right--;
    *x1 = (int16_t)left, *x2 = (int16_t)right, *y1 = (int16_t)top, *y2 = (int16_t)bottom;
    return 1;
}

void IP_SetBorder(const FrameHeader* fh, IpColour16 colour) {
    Border(fh, colour, true);
}

void IP_SetBorderNoMp(const FrameHeader* fh, IpColour16 colour) {
    Border(fh, colour, false);
}

// The four numbers are margin widths, not coordinates. A 6 x 5 frame with left 1, top 1, right 2,
// bottom 1 keeps columns 1 to 3 of rows 1 to 3.
void IP_ZeroRect(void* buffer, int format, int channel, int left, int top, int right, int bottom) {
    const Sampler s = SamplerOf(buffer, format, channel);
    const int W = IP_FrameWidth, H = IP_FrameHeight;
    // The side margins bound the column loops and must stay within a row. Top and bottom are just
    // compared with r, so a top of H or more zeroes the whole channel.
    left = std::clamp(left, 0, W);
    right = std::clamp(right, 0, W);
    IpSplit(H, true, [&](long first, long count) {
        for (long r = first; r < first + count; r++) {
            const long base = r * W;
            if (r >= top && r <= H - bottom - 1) {
                for (int x = 0; x < left; x++)
                    s.set(base + x, 0);
                for (int x = W - right; x < W; x++)
                    s.set(base + x, 0);
            } else {
                for (int x = 0; x < W; x++)
                    s.set(base + x, 0);
            }
        }
    });
}

void IP_SoftenRect_Channel(void* buffer, int format, int channel, int n, int x1, int y1, int x2,
                           int y2) {
    if (!buffer || n == 0) return;
    const Sampler s = SamplerOf(buffer, format, channel);
    const int W = IP_FrameWidth, H = IP_FrameHeight;
    // The ramp is no longer than the shorter side's span. A rectangle one pixel wide or high, or
    // an inverted one, makes n 0 or less and the loop below does nothing.
    n = std::min({n, x2 - x1, y2 - y1});
    auto scale = [&](int x, int y, float u) {
        if (x < 0 || y < 0 || x >= W || y >= H) return; // the frame's own pixels only
        const long i = (long)y * W + x;
        if (s.bits == 8)
            s.set(i, (uint32_t)(int)((float)s.get(i) * u));
        else
            s.set(i, (uint32_t)(int)((float)(s.get(i) >> 4) * u) << 4);
    };
    // Ring j is the outline of the rectangle shrunk by j on each side; one factor serves the whole
    // ring.
    for (int j = 0; j < n; j++) {
        // The outermost ring gets 0 and the factor stays below 1. For n 4 the rings get 0, 0.146,
        // 0.5 and 0.854.
        const float u = (1.0f - std::cos(std::numbers::pi_v<float> * (float)j / (float)n)) / 2.0f;
        for (int x = x1 + j; x <= x2 - j; x++) {
            scale(x, y1 + j, u);
            // When a ring shrinks to one row, both edges are that row: y1 1, y2 5 and j 2 give row
            // 3 twice. The test stops it being scaled a second time; the columns below have the
            // same guard.
            if (y2 - j != y1 + j) scale(x, y2 - j, u);
        }
        // The corners belong to the rows just done, so the sides start one pixel further in.
        for (int y = y1 + j + 1; y <= y2 - j - 1; y++) {
            scale(x1 + j, y, u);
            if (x2 - j != x1 + j) scale(x2 - j, y, u);
        }
    }
}

void IP_Check12_Buffer(const FrameHeader* src, const FrameHeader* dst, int* neither,
                       int* zeroFilled, int* replicated) {
    IP_ASSERT(src->fmt == dst->fmt);
    IP_ASSERT(src->depth == dst->depth);
    IP_ASSERT(src->outside == 0);
    IP_ASSERT(dst->outside == 0);
    IP_ASSERT(getRectWidth(&src->active) == getRectWidth(&dst->active));
    IP_ASSERT(getRectHeight(&src->active) == getRectHeight(&dst->active));
    const int ch = IpCheckedChannels(src->fmt);
    IP_ASSERT_TEXT(src->depth == 12 || src->depth == 16, "0");
    *neither = *zeroFilled = *replicated = 0;
    // The low nibble of the 12-bit value must be 0, as in 0x7F0. Zero is refused because black
    // fits both patterns and tells nothing.
    auto zero = [](uint16_t w) {
        const int v = w >> 4;
        return v != 0 && (v & 15) == 0;
    };
    // The top nibble must equal the low one: 8-bit 0x64 widened by repetition is 0x646. Black and
    // 4095 are refused, since they look the same however they were widened.
    auto repl = [](uint16_t w) {
        const int v = w >> 4;
        return v != 0 && v != 4095 && (v >> 8) == (v & 15);
    };
    const int w = getRectWidth(&src->active), h = getRectHeight(&src->active);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            auto s = reinterpret_cast<const uint16_t*>(
                FrameHeaderPixel(src, src->active.x1 + x, src->active.y1 + y));
            auto d = reinterpret_cast<uint16_t*>(
                FrameHeaderPixel(dst, dst->active.x1 + x, dst->active.y1 + y));
            // A pixel gets a class only when each of its channels fits, so a single black channel
            // is enough to make it neither.
            bool allZero = true, allRepl = true;
            for (int k = 0; k < ch; k++) {
                allZero = allZero && zero(s[k]);
                allRepl = allRepl && repl(s[k]);
            }
            // Both flags are settled before dst is cleared, so the marks do not disturb the test
            // of this pixel.
            for (int k = 0; k < ch; k++)
                d[k] = 0;
            // Zero-filled is tested first and so wins for a value that fits both, such as 0x010.
            if (allZero) {
                d[0] = 0xFFF0;
                ++*zeroFilled;
            } else if (allRepl) {
                // With a single channel there is no second one to mark, so mid grey stands for
                // replicated and full scale for zero-filled.
                if (ch == 1)
                    d[0] = 0x8000;
                else
                    d[1] = 0xFFF0;
                ++*replicated;
            } else {
                ++*neither;
            }
        }
}
