// Negative, monochrome, posterise, clear, lookup tables, alpha and flip (see iponeimg.h).
#include "ip/iponeimg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ip/ipassert.h"
#include "ip/ipcolour.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipregion.h"
#include "ip/ipsplit.h"

namespace {

// Complements n bytes, a 64-bit word at a time between the unaligned ends.
void Complement(const uint8_t* s, uint8_t* d, long n) {
    long i = 0;
    for (; i + 8 <= n; i += 8) {
        // Copying through w allows any alignment of s and d. Byte order does not matter to a
        // complement, and each word is read before it is written, so s and d may be the same.
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        w = ~w;
        std::memcpy(d + i, &w, 8);
    }
    // The last 0 to 7 bytes. For 12-bit samples the whole word is inverted: 0x7F70 becomes 0x808F,
    // whose top 12 bits are 4095 less the old value.
    for (; i < n; i++)
        d[i] = (uint8_t)~s[i];
}

// T and Shift go together: bytes with 0, words with 4, because a 12-bit value sits in the top of
// its word. The steps are in bytes and may differ between source and destination.
template <class T, int Shift>
void MonoPixels(const uint8_t* s, int sStep, uint8_t* d, int dStep, long n) {
    for (long i = 0; i < n; i++, s += sStep, d += dStep) {
        const T* p = reinterpret_cast<const T*>(s);
        T* q = reinterpret_cast<T*>(d);
        // Luma is finished before q is written, so working in place is fine. A fourth channel is
        // left as it was in the destination.
        const int y = (IP_MonoRed[p[0] >> Shift] + IP_MonoGreen[p[1] >> Shift] +
                       IP_MonoBlue[p[2] >> Shift]) >>
                      12;
        q[0] = q[1] = q[2] = (T)(y << Shift);
    }
}

void Mono(int bits, const uint8_t* s, int sStep, uint8_t* d, int dStep, long n) {
    if (bits == 8)
        MonoPixels<uint8_t, 0>(s, sStep, d, dStep, n);
    else
        MonoPixels<uint16_t, 4>(s, sStep, d, dStep, n);
}

// The posterise level tables: an 8-bit value to its index among 16 levels, pre-shifted.
struct LevelTables {
    uint16_t r[256], g[256], b[256];
    LevelTables() {
        for (int i = 0; i < 256; i++) {
            // Rounds to the nearest of the levels 0, 17, 34 ... 255: 8 gives 0, 9 gives 1 and 255
            // gives 15.
            const int v = (i + 8) / 17;
            // The three indexes occupy separate groups of four bits, so adding them gives r x 256
            // + g x 16 + b, the order in which the posterise table is laid out.
            r[i] = (uint16_t)(v << 8);
            g[i] = (uint16_t)(v << 4);
            b[i] = (uint16_t)v;
        }
    }
};

// floor(M / (a - 1) x trunc(a i / N) + 0.5), or the identity for 255 levels or more.
void LevelTable(int32_t* t, int levels, int m) {
    const int n = m + 1;
    if (levels >= 255) {
        for (int i = 0; i <= m; i++)
            t[i] = i;
        return;
    }
    // Fewer than two levels would divide by zero in a - 1.
    const int a = std::max(levels, 2);
    // The range is cut into a equal bins whose outputs run from 0 to m. With 4 levels and m 255,
    // input 100 falls in bin 1 and gives 85; input 255 falls in bin 3 and gives 255.
    for (int i = 0; i <= m; i++)
        t[i] = (int32_t)std::floor((double)m / (a - 1) * (long)((long)a * i / n) + 0.5);
}

// Takes plain values, not words moved up by four bits. The tables must have been set up by
// IP_RGB_to_YUV_Init first.
inline int MonoLuma(int r, int g, int b) {
    return (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
}

// The tables hold signed arguments with zero at index half: -5 with half 4096 reads entry 4091.
// Arguments beyond either end use the end entry.
inline int Idx(int x, int half) {
    return std::clamp(x + half, 0, 2 * half - 1);
}

template <class T>
void FlipRows(const uint8_t* s, uint8_t* d, int w, int h, int bpp, int direction) {
    const long row = (long)w * bpp;
    for (int y = 0; y < h; y++) {
        // Bit 2 of direction takes the rows from the bottom up and bit 1 mirrors each row, so 3
        // turns the picture by 180 degrees.
        const uint8_t* sr = s + (direction & 2 ? (long)(h - 1 - y) : y) * row;
        uint8_t* dr = d + (long)y * row;
        if (!(direction & 1)) {
            std::memcpy(dr, sr, (size_t)row);
            continue;
        }
        // Whole pixels change places, so the channels within a pixel keep their order.
        for (int x = 0; x < w; x++)
            std::memcpy(dr + (long)x * bpp, sr + (long)(w - 1 - x) * bpp, (size_t)bpp);
    }
}

} // namespace

int IP_Negative_Buffer(const void* src, void* dst, int format) {
    IpCheckedChannels(format);
    const int bpp = ClrGetBytePerPixel(format);
    // The split is in pixels and turned into bytes here, so no pixel is shared by two parts. All
    // channels are inverted, alpha too.
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        Complement(static_cast<const uint8_t*>(src) + first * bpp,
                   static_cast<uint8_t*>(dst) + first * bpp, count * bpp);
    });
    return IP_NegativeHard;
}

void IP_Negative_BufferFH(const FrameHeader* srcFh, const FrameHeader* dstFh) {
    IP_ASSERT(srcFh->fmt == dstFh->fmt);
    IP_ASSERT(srcFh->inc == dstFh->inc);
    const int bpp = srcFh->inc;
    // A region as wide as both frames also complements the bytes at the row ends.
    const bool rows = srcFh->rowInc == dstFh->rowInc;
    IpForRegionRows(srcFh, dstFh, true, [&](const uint8_t* s, uint8_t* d, int w, bool whole) {
        Complement(s, d, whole && rows ? srcFh->rowInc : (long)w * bpp);
    });
}

int IP_Monochrome_Buffer(const void* src, void* dst, int format) {
    IP_ASSERT_TEXT(IpCheckedChannels(format) >= 3, "0");
    const int bits = IpValueDepth();
    // The tables are set up before the split, so the parts do nothing but read them.
    IP_RGB_to_YUV_Init();
    const int bpp = ClrGetBytePerPixel(format);
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        Mono(bits, static_cast<const uint8_t*>(src) + first * bpp, bpp,
             static_cast<uint8_t*>(dst) + first * bpp, bpp, count);
    });
    return IP_MonochromeHard;
}

void IP_Monochrome_BufferFH(const FrameHeader* srcFh, const FrameHeader* dstFh) {
    IP_ASSERT(srcFh->fmt == dstFh->fmt);
    IP_ASSERT_TEXT(IpCheckedChannels(srcFh->fmt) >= 3, "0");
    // The sample size is the program-wide depth, not a field of the descriptors, so both frames
    // must hold samples of that depth.
    const int bits = IpValueDepth();
    IP_RGB_to_YUV_Init();
    IpForRegionRows(srcFh, dstFh, true, [&](const uint8_t* s, uint8_t* d, int w, bool) {
        // Each side moves by its own inc; equal formats do not have to mean equal pixel steps
        // here.
        Mono(bits, s, srcFh->inc, d, dstFh->inc, w);
    });
}

void IP_PosteriseYUV_Buffer(const void* src, void* dst, int format, int lumLevels,
                            int colourLevels) {
    const int ch = IpCheckedChannels(format);
    IP_ASSERT_TEXT(ch >= 3, "0");
    const int bits = IpValueDepth();
    // Built on the first call and kept, as it depends on no argument. The tables made below depend
    // on the levels and the depth, and are made anew each time.
    static const LevelTables levels;
    IP_RGB_to_YUV_Init();
    IP_YUV_to_RGB_Init();
    const int m = bits == 8 ? 255 : 4095;
    // Half sizes for Idx: wide for the tables read by a colour difference, half for those read by
    // V or U.
    const int half = 2048, wide = 4096;
    IpWork<int32_t> lum = IpAllocateWork<int32_t>(m + 1), col = IpAllocateWork<int32_t>(m + 1);
    LevelTable(lum.get(), lumLevels, m);
    // At 255 colour levels or more col is left unfilled, so it must not be read unless colour is
    // true.
    const bool colour = colourLevels < 255;
    if (colour) LevelTable(col.get(), colourLevels, m);
    IpWork<uint16_t> table = IpAllocateWork<uint16_t>(4096 * 3);
    // The costly conversion runs for 16 x 16 x 16 colours rather than for each pixel. A pixel
    // later takes the result of its nearest grid colour, so inputs are coarsened to 16 levels a
    // channel even when many levels are asked for.
    for (int ri = 0; ri < 16; ri++)
        for (int gi = 0; gi < 16; gi++)
            for (int bi = 0; bi < 16; bi++) {
                // Grid index back to a value: steps of 17 at 8 bits and 273 at 12, with 15 giving
                // exactly m.
                const int r = (int)std::lround(ri * m / 15.0), g = (int)std::lround(gi * m / 15.0),
                          b = (int)std::lround(bi * m / 15.0);
                // Luma is reduced from the grid colour itself, not from the reduced colours below,
                // which keeps the two level counts independent.
                const int yq = lum[MonoLuma(r, g, b)];
                int vv, uu;
                if (!colour) {
                    const int y = MonoLuma(r, g, b);
                    vv = IP_sRmYtoV[Idx(r - y, wide)];
                    uu = IP_sBmYtoU[Idx(b - y, wide)];
                } else {
                    // The channels are reduced first and chroma is taken from the result, against
                    // that result's own luma.
                    const int rc = col[r], gc = col[g], bc = col[b];
                    const int yc = MonoLuma(rc, gc, bc);
                    vv = IP_sRmYtoV[Idx(rc - yc, wide)];
                    uu = IP_sBmYtoU[Idx(bc - yc, wide)];
                }
                const int32_t* rv = IP_sVtoRG[Idx(vv, half)];
                const int32_t* gu = IP_sUtoGB[Idx(uu, half)];
                // V contributes to red and green, U to green and blue; both are added to the
                // reduced luma. Luma and chroma were reduced apart, so the sum can leave the
                // range, hence the clamp.
                const int out[3] = {yq + rv[0], yq + gu[0] + rv[1], yq + gu[1]};
                uint16_t* e = &table[3 * (ri * 256 + gi * 16 + bi)];
                for (int c = 0; c < 3; c++) {
                    const int v = std::clamp(out[c], 0, m);
                    // At 12 bits the value's top four bits are repeated in the low four.
                    e[c] = (uint16_t)(bits == 8 ? v : v * 16 + v / 256);
                }
            }
    const uint16_t* t = table.get();
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        if (bits == 8) {
            // The pointer already has the sample type, so the offset is in samples, not bytes.
            auto s = static_cast<const uint8_t*>(src) + first * ch;
            auto d = static_cast<uint8_t*>(dst) + first * ch;
            for (long i = 0; i < count; i++, s += ch, d += ch) {
                const uint16_t* e = t + 3 * (levels.r[s[0]] + levels.g[s[1]] + levels.b[s[2]]);
                d[0] = (uint8_t)e[0];
                d[1] = (uint8_t)e[1];
                d[2] = (uint8_t)e[2];
            }
        } else {
            auto s = static_cast<const uint16_t*>(src) + first * ch;
            auto d = static_cast<uint16_t*>(dst) + first * ch;
            for (long i = 0; i < count; i++, s += ch, d += ch) {
                // The level tables have 256 entries, so a word is indexed by its top 8 bits. Only
                // three samples are written; a fourth keeps what dst held.
                const uint16_t* e =
                    t + 3 * (levels.r[s[0] >> 8] + levels.g[s[1] >> 8] + levels.b[s[2] >> 8]);
                d[0] = e[0];
                d[1] = e[1];
                d[2] = e[2];
            }
        }
    });
}

void IP_Clear_Buffer(void* buffer, int format, IpColour16 c) {
    const int ch = IpCheckedChannels(format);
    const int bits = IpValueDepth();
    // A one-channel frame is cleared to the colour's luma, the one case that needs the luma
    // tables.
    if (ch == 1) IP_RGB_to_YUV_Init();
    const int lmt = ClrGetLmt();
    // Limiting to full scale first keeps the later cast to a byte, or the shift by four, from
    // wrapping a large value round to a dark one.
    const uint16_t r = std::min<int>(c.r, lmt), g = std::min<int>(c.g, lmt),
                   b = std::min<int>(c.b, lmt), a = std::min<int>(c.a, lmt);
    const uint16_t v[4] = {ch == 1 ? (uint16_t)MonoLuma(r, g, b) : r, g, b, a};
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        if (bits == 8) {
            uint8_t* d = static_cast<uint8_t*>(buffer) + first * ch;
            if (ch == 1) {
                std::memset(d, v[0], (size_t)count);
                return;
            }
            for (long i = 0; i < count; i++, d += ch)
                for (int k = 0; k < ch; k++)
                    d[k] = (uint8_t)v[k];
        } else {
            uint16_t* d = static_cast<uint16_t*>(buffer) + first * ch;
            for (long i = 0; i < count; i++, d += ch)
                for (int k = 0; k < ch; k++)
                    d[k] = (uint16_t)(v[k] << 4);
        }
    });
}

void IP_Apply_LUT(const FrameHeader* src, const FrameHeader* dst, const IpLut* lut, int tenBit) {
    IP_ASSERT(lut != nullptr);
    IP_ASSERT(src->fmt == dst->fmt);
    const int ch = IpCheckedChannels(src->fmt);
    IP_ASSERT_TEXT(src->depth == 8 || src->depth == 12, "0");
    IP_ASSERT_TEXT(dst->depth == 8 || dst->depth == 12, "0");
    // The destination may be larger; what lies beyond the source's width and height is not
    // written.
    IP_ASSERT(dst->width >= src->width && dst->height >= src->height);
    for (int k = 0; k < ch; k++)
        IP_ASSERT(lut->chan[k] != nullptr);
    // The shift sets how many entries each table needs: 256 for 8-bit sources, 1024 for 12-bit
    // ones with tenBit, 4096 without. tenBit has no effect on an 8-bit source.
    const int shift = src->depth == 8 ? 0 : tenBit ? 6 : 4;
    IpSplit(src->height, true, [&](long first, long count) {
        for (long y = first; y < first + count; y++) {
            const uint8_t* s = FrameHeaderRow(src, (int)y);
            uint8_t* d = FrameHeaderRow(dst, (int)y);
            for (long i = 0; i < (long)src->width * ch; i++) {
                const int idx =
                    src->depth == 8 ? s[i] : reinterpret_cast<const uint16_t*>(s)[i] >> shift;
                // i runs over samples, so i % ch picks the table of the sample's channel. Entries
                // must be on the destination's scale, since they are stored with no rescaling: the
                // low byte at 8 bits, moved up by four at 12.
                const uint16_t v = lut->chan[i % ch][idx];
                if (dst->depth == 8)
                    d[i] = (uint8_t)v;
                else
                    reinterpret_cast<uint16_t*>(d)[i] = (uint16_t)(v << 4);
            }
        }
    });
}

void IP_Set_Alpha_Channel(const FrameHeader* fh, float alpha) {
    IP_ASSERT_TEXT(fh->depth == 8 || fh->depth == 12 || fh->depth == 16, "0");
    const bool byte = fh->depth == 8;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Words use the full 16-bit scale, so 1.0 is stored as 0xFFFF at 12 bits too. The 0.5 rounds
    // to nearest: at 8 bits an alpha of 0.5 gives 128.
    const uint32_t v = (uint32_t)((double)(alpha * (byte ? 255.0f : 65535.0f)) + 0.5);
    IpSplit(fh->height, true, [&](long first, long count) {
        for (long y = first; y < first + count; y++) {
            uint8_t* row = FrameHeaderRow(fh, (int)y);
            // A pixel is taken as four samples, so the descriptor must be of a four-channel frame.
            for (int x = 0; x < fh->width; x++)
                if (byte)
                    row[4 * x] = (uint8_t)v;
                else
                    reinterpret_cast<uint16_t*>(row)[4 * x] = (uint16_t)v;
        }
    });
}

int IP_Flip_Buffer(const void* src, void* dst, int format, int direction) {
    IpCheckedChannels(format);
    // 0 would be a plain copy and is refused; 1 mirrors, 2 turns upside down, 3 does both.
    IP_ASSERT(direction >= 1 && direction <= 3);
    // Flipping in place would overwrite pixels that are still to be read. The test compares the
    // start addresses, so buffers that overlap in part are for the caller to avoid.
    IP_ASSERT(src != dst);
    const int bpp = ClrGetBytePerPixel(format);
    FlipRows<uint8_t>(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), IP_FrameWidth,
                      IP_FrameHeight, bpp, direction);
    return IP_FlipHard;
}
