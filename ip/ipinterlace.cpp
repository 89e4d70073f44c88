// Interlace, de-interlace and field merge (see ipinterlace.h).
#include "ip/ipinterlace.h"

#include <algorithm>
#include <cstring>

#include "base/videostandard.h"
#include "ip/ipassert.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

namespace {

void CheckPair(const FrameHeader* s, const FrameHeader* d) {
    IP_ASSERT(s->fmt == d->fmt);
    IP_ASSERT(s->depth == d->depth);
    IP_ASSERT(s->width == d->width && s->height == d->height);
    IP_ASSERT(s->rowInc == d->rowInc);
}

int Samples(const FrameHeader* fh) {
    const int ch = IpChannels(fh->fmt);
    IP_ASSERT_TEXT(ch != 0, "0");
    IP_ASSERT_TEXT(fh->depth == 8 || fh->depth == 12 || fh->depth == 16, "0");
    return ch * fh->width;
}

// count rows from source row s0 to destination row d0, both stepping by step.
void MoveRows(const FrameHeader* src, const FrameHeader* dst, int s0, int d0, int step,
              long count) {
    if (count <= 0) return;
    IpSplit(count, true, [&](long first, long n) {
        for (long i = first; i < first + n; i++) {
            const uint8_t* s = FrameHeaderRow(src, s0 + (int)(step * i));
            uint8_t* d = FrameHeaderRow(dst, d0 + (int)(step * i));
            if (s != d) std::memmove(d, s, (size_t)src->rowInc);
        }
    });
}

// The per-channel mean of two rows into a third.
void MeanRow(const FrameHeader* fh, const uint8_t* a, const uint8_t* b, uint8_t* d) {
    const int n = Samples(fh);
    if (fh->depth == 8) {
        for (int i = 0; i < n; i++)
            d[i] = (uint8_t)((a[i] + b[i]) >> 1);
        return;
    }
    auto x = reinterpret_cast<const uint16_t*>(a);
    auto y = reinterpret_cast<const uint16_t*>(b);
    auto z = reinterpret_cast<uint16_t*>(d);
    if (fh->depth == 12)
        for (int i = 0; i < n; i++)
            z[i] = (uint16_t)((((x[i] >> 4) + (y[i] >> 4)) >> 1) << 4);
    else
        for (int i = 0; i < n; i++)
            z[i] = (uint16_t)((x[i] + y[i]) >> 1);
}

void CopyRow(const FrameHeader* src, const FrameHeader* dst, int from, int to) {
    if (from < 0 || to < 0 || from >= src->height || to >= src->height) return;
    const uint8_t* s = FrameHeaderRow(src, from);
    uint8_t* d = FrameHeaderRow(dst, to);
    if (s != d) std::memmove(d, s, (size_t)src->rowInc);
}

// A neighbour's share trunc(float(v) x e + 0.5) (the product in single precision, the half in
// double): for the non-negative product, its integer part plus one when the fraction reaches
// one half, all in single precision so that the row loop vectorises. The centre keeps
// v - 2 shares.
inline uint16_t Share(int v, float e) {
    const float x = (float)v * e;
    const int t = (int)x;
    return (uint16_t)(t + (x - (float)t >= 0.5f));
}

template <class T, int Shift>
void MergeRow(const T* up, const T* mid, const T* down, T* __restrict out, float e, int n) {
    for (int i = 0; i < n; i++) {
        const int m = mid[i] >> Shift;
        const uint16_t c = (uint16_t)(m - 2 * Share(m, e));
        out[i] =
            (T)((uint16_t)(Share(up[i] >> Shift, e) + c + Share(down[i] >> Shift, e)) << Shift);
    }
}

} // namespace

int IP_DominantField() {
    const bool pal = VideoStandard == VIDEO_STANDARD_PAL;
    return (pal && VideoFieldDominance == 1) || (!pal && VideoFieldDominance == 0) ? 2 : 1;
}

void IP_CopyField(const FrameHeader* src, const FrameHeader* dst, int srcField, int dstField) {
    CheckPair(src, dst);
    IP_ASSERT(srcField >= 1 && srcField <= 3);
    const int h = src->height;
    const bool odd = h % 2 == 1;
    if (srcField == 3) {
        MoveRows(src, dst, 0, 0, 1, h);
        return;
    }
    IP_ASSERT(dstField == 1 || dstField == 2);
    // First row of each field: field 1 holds row h - 1, so it starts at 0 when h is odd.
    const int f1 = odd ? 0 : 1, f2 = 1 - f1;
    const int s0 = srcField == 1 ? f1 : f2;
    const long rows = s0 < h ? (h - s0 + 1) / 2 : 0;
    if (srcField == dstField) {
        MoveRows(src, dst, s0, s0, 2, rows);
    } else if (srcField == 1) {
        // Row r to row r - 1: the first row of field 1 has no row above when it is row 0.
        const int first = s0 == 0 ? 2 : s0;
        MoveRows(src, dst, first, first - 1, 2, (h - first + 1) / 2);
    } else {
        // Row r to row r + 1; with h odd row 0 of field 1 has no row of field 2 above it, so
        // it takes row 1 as well.
        if (odd) CopyRow(src, dst, 1, 0);
        MoveRows(src, dst, s0, s0 + 1, 2, rows);
    }
}

void IP_InterpolateField(const FrameHeader* src, const FrameHeader* dst, int kept, int rebuilt) {
    CheckPair(src, dst);
    Samples(src);
    IP_ASSERT((kept == 1 && rebuilt == 2) || (kept == 2 && rebuilt == 1));
    const int h = src->height;
    const bool odd = h % 2 == 1;
    // The rebuilt field's rows: the first, and the edge rows that have one neighbour only.
    int r0, r1; // the averaged rows r0, r0 + 2, ..., r1
    if (kept == 1) {
        if (odd) {
            r0 = 1;
        } else {
            CopyRow(src, dst, 1, 0);
            r0 = 2;
        }
        r1 = h - 2;
    } else {
        if (odd) {
            CopyRow(src, dst, 1, 0);
            r0 = 2;
        } else {
            r0 = 1;
        }
        CopyRow(src, dst, h - 2, h - 1);
        r1 = h - 3;
    }
    const long rows = r1 >= r0 ? (r1 - r0) / 2 + 1 : 0;
    if (rows <= 0) return;
    IpSplit(rows, true, [&](long first, long n) {
        for (long i = first; i < first + n; i++) {
            const int r = r0 + 2 * (int)i;
            MeanRow(src, FrameHeaderRow(src, r - 1), FrameHeaderRow(src, r + 1),
                    FrameHeaderRow(dst, r));
        }
    });
}

void IP_Interlace_Buffer(const FrameHeader* first, const FrameHeader* second,
                         const FrameHeader* dest) {
    const int d = IP_DominantField(), b = 3 - d;
    if (dest->buffer == second->buffer) {
        IP_CopyField(first, dest, d, d);
    } else if (dest->buffer == first->buffer) {
        IP_CopyField(second, dest, b, b);
    } else {
        IP_CopyField(first, dest, d, d);
        IP_CopyField(second, dest, b, b);
    }
}

void IP_DeInterlace_Buffer_Software(const FrameHeader* src, const FrameHeader* dst, int field,
                                    int mode) {
    IP_ASSERT(mode == 0 || mode == 1);
    const int d = IP_DominantField();
    const int k = (short)field == 1 ? d : 3 - d, o = 3 - k;
    IP_CopyField(src, dst, k, k);
    if (mode == 0)
        IP_CopyField(src, dst, k, o);
    else
        IP_InterpolateField(src, dst, k, o);
}

void IP_DeInterlace_Buffer(const FrameHeader* src, const FrameHeader* dst, int field, int mode) {
    IP_DeInterlace_Buffer_Software(src, dst, field, mode);
}

void IP_FieldMerge_Buffer(const FrameHeader* src, const FrameHeader* dst, int percent) {
    CheckPair(src, dst);
    const int n = Samples(src);
    IP_ASSERT(src->buffer != dst->buffer);
    // Beyond 0 ... 100 the centre weight would turn negative and the sums wrap.
    percent = std::clamp(percent, 0, 100);
    const float e = (float)(percent * 0.0025);
    const int h = src->height;
    IpSplit(h, true, [&](long first, long count) {
        for (long y = first; y < first + count; y++) {
            const uint8_t* up = FrameHeaderRow(src, (int)std::max(y - 1, 0L));
            const uint8_t* mid = FrameHeaderRow(src, (int)y);
            const uint8_t* down = FrameHeaderRow(src, (int)std::min(y + 1, (long)h - 1));
            uint8_t* out = FrameHeaderRow(dst, (int)y);
            if (src->depth == 8)
                MergeRow<uint8_t, 0>(up, mid, down, out, e, n);
            else if (src->depth == 12)
                MergeRow<uint16_t, 4>(reinterpret_cast<const uint16_t*>(up),
                                      reinterpret_cast<const uint16_t*>(mid),
                                      reinterpret_cast<const uint16_t*>(down),
                                      reinterpret_cast<uint16_t*>(out), e, n);
            else
                MergeRow<uint16_t, 0>(reinterpret_cast<const uint16_t*>(up),
                                      reinterpret_cast<const uint16_t*>(mid),
                                      reinterpret_cast<const uint16_t*>(down),
                                      reinterpret_cast<uint16_t*>(out), e, n);
        }
    });
}
