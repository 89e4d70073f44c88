// The filter chain: defaults, the choice of convolution path, one stage, the whole chain over
// a rectangle and the final mix with the source.
#include "filter/filter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/graphics.h"
#include "filter/filterint.h"
#include "frame/colordepth.h"
#include "ip/ipfilter.h"
#include "ip/ipinit.h"
#include "ip/iponeimg.h"
#include "ip/ipsplit.h"
#include "ip/iptwoimg.h"

float FilterEffect = 100.0f;
int FilterPath = 3;
FilterStage FilterDefaultStage;

namespace {

// The private stages of the edge detectors; their kernels are rewritten by each edge stage and
// kept between calls.
FilterStage edgeA, edgeB;

// Rows b = 4, 5, 6, each the cells a = 4, 5, 6: stage A then stage B of each edge type.
const int kSobel[3][2][3][3] = {
    {{{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}, {{1, 0, -1}, {2, 0, -2}, {1, 0, -1}}},
    {{{2, 1, 0}, {1, 0, -1}, {0, -1, -2}}, {{0, -1, -2}, {1, 0, -1}, {2, 1, 0}}},
    {{{0, 1, 2}, {-1, 0, 1}, {-2, -1, 0}}, {{2, 1, 0}, {1, 0, -1}, {0, -1, -2}}},
};
const int kPrewitt[3][2][3][3] = {
    {{{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}}, {{1, 0, -1}, {1, 0, -1}, {1, 0, -1}}},
    {{{1, 1, 0}, {1, 0, -1}, {0, -1, -1}}, {{0, -1, -1}, {1, 0, -1}, {1, 1, 0}}},
    {{{0, 1, 1}, {-1, 0, 1}, {-1, -1, 0}}, {{1, 1, 0}, {1, 0, -1}, {0, -1, -1}}},
};

void EdgeStage(FilterStage* s) {
    std::memset(s, 0, sizeof *s);
    s->MatrixInfo.Size = 3;
    s->MatrixInfo.Enable = 1;
    s->MatrixInfo.Gain = 100.0f;
}

void LoadEdgeKernels(const int (*k)[3][3]) {
    for (int b = 0; b < 3; b++)
        for (int a = 0; a < 3; a++) {
            edgeA.MatrixInfo.Matrix[4 + a][4 + b] = (float)k[0][b][a];
            edgeB.MatrixInfo.Matrix[4 + a][4 + b] = (float)k[1][b][a];
        }
}

// Both passes from input (A into work1, B into output), then their sum in output.
void EdgeDetect(const FrameHeader* in, const FrameHeader* out, const FrameHeader* work1,
                const FrameHeader* work2, const FilterStage* stage, const int (*table)[2][3][3],
                int type) {
    if (edgeA.MatrixInfo.Size == 0) {
        EdgeStage(&edgeA);
        EdgeStage(&edgeB);
    }
    if (type >= 0 && type <= 2)
        LoadEdgeKernels(table[type]);
    else
        std::printf("Error in Edge Detection Type\n");
    const bool bypass = FilterBypassWanted(&stage->MatrixInfo) &&
                        (in->fmt == CLR_FMT_RGB || in->fmt == CLR_FMT_RGBA);
    if (bypass) FilterBypassBegin(in, work2);
    FilterMatrixApply(in, work1, nullptr, &edgeA);
    FilterMatrixApply(in, out, nullptr, &edgeB);
    FilterAddRect(work1, out);
    if (bypass) FilterBypassEnd(out, work2, &stage->MatrixInfo);
}

void DescribeLike(FrameHeader* fh, void* buffer, int format, const Rect* rect) {
    FrameHeaderInit(fh, buffer, format, ClrGetBitPerChnl(), IP_FrameWidth, IP_FrameHeight);
    // Whole frames of the operators are packed: rows are not padded to four bytes.
    fh->rowInc = fh->width * fh->inc;
    fh->size = fh->rowInc * fh->height;
    fh->active = *rect;
}

long WholeBytes(int format) {
    return (long)ClrGetBytePerPixel(format) * IP_FramePixelSize;
}

// A whole frame from one buffer into another, in pieces over the pool: a 2K frame is ten to
// twenty megabytes, and copied by one processor it took a tenth of the time the direct path
// takes on all of them, the others idle meanwhile.
void CopyWhole(void* to, const void* from, int format) {
    const long bytes = WholeBytes(format);
    auto* d = static_cast<uint8_t*>(to);
    const auto* s = static_cast<const uint8_t*>(from);
    if (d == s) return;
    if (d < s + bytes && s < d + bytes) { // overlapping parts of one buffer: one move
        std::memmove(d, s, (size_t)bytes);
        return;
    }
    constexpr long kPiece = 64 * 1024;
    IpSplitBytes((bytes + kPiece - 1) / kPiece, 2 * kPiece, true, [&](long first, long count) {
        const long a = first * kPiece, b = std::min(bytes, (first + count) * kPiece);
        std::memcpy(d + a, s + a, (size_t)(b - a));
    });
}

} // namespace

void FilterAssertFail(const char* text, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", text, file, line);
    std::fflush(stderr);
    std::abort();
}

int FilterPathForRenderer(const char* renderer) {
    if (renderer && std::strcmp(renderer, "REV") == 0) return 1;
    if (renderer && std::strcmp(renderer, "IR") == 0) return 3;
    return 2;
}

void FilterStageDefaults(FilterStage* stage) {
    *stage = FilterDefaultStage;
}

void FilterEngineInit() {
    FilterStage& d = FilterDefaultStage;
    std::memset(&d, 0, sizeof d);
    d.MatrixInfo.Size = 3;
    d.MatrixInfo.Gain = 100.0f;
    d.MatrixInfo.High = ClrGetBitPerChnl() == 12 ? 4095 : 255;
    d.MatrixInfo.Matrix[5][5] = 1.0f;
    d.ProcessInfo.RectWidth = 1;
    d.ProcessInfo.RectHeight = 1;
    EdgeStage(&edgeA);
    EdgeStage(&edgeB);
}

void FilterRecordDefaults(FilterRecord* filter) {
    if (FilterDefaultStage.MatrixInfo.Size == 0) FilterEngineInit();
    std::memset(filter->name, 0, sizeof filter->name);
    std::strcpy(filter->name, "Untitled");
    for (FilterStage& s : filter->stages)
        s = FilterDefaultStage;
}

void FilterMatrixApply(const FrameHeader* source, const FrameHeader* destination,
                       const FrameHeader* yuv, const FilterStage* stage) {
    const MatrixInfo* m = &stage->MatrixInfo;
    FILTER_ASSERT(yuv || (!m->ChrBypass && !m->LumBypass),
                  "TempFh || (!Filter->MatrixInfo.ChrBypass && !Filter->MatrixInfo.LumBypass)");
    const bool bypass = yuv && FilterBypassWanted(m);
    // The software accumulation buffer exists only where the display has no accumulation
    // buffer of its own, and the graphics one only with a graphics context whose visual has
    // one, for 8-bit frames (the window's colour buffer holds 8 bits); without them the direct
    // path gives the same sums.
    int path = FilterPath;
    if (path == 2 && !IP_InternAcBuf) path = 3;
    if (path == 1 && !(GraphicsInitFlag && GraphicsAcbuf && source->depth == 8)) path = 3;
    switch (path) {
    case 1:
        if (bypass) FilterBypassBegin(source, yuv);
        FilterConvolveScreen(source, destination, m);
        if (bypass) FilterBypassEnd(destination, yuv, m);
        break;
    case 2:
        if (bypass) FilterBypassBegin(source, yuv);
        FilterConvolveSoftAcc(source, destination, m);
        if (bypass) FilterBypassEnd(destination, yuv, m);
        break;
    case 3: {
        const bool rgb = source->fmt == CLR_FMT_RGB || source->fmt == CLR_FMT_RGBA;
        if (bypass && rgb) FilterBypassBegin(source, yuv);
        FilterConvolveDirect(source, destination, m);
        if (bypass && rgb) FilterBypassEnd(destination, yuv, m);
        break;
    }
    default:
        FILTER_ASSERT(false, "0");
    }
}

int FilterStageApply(const FrameHeader* source, const FrameHeader* destination,
                     const FrameHeader* work1, const FrameHeader* work2, const FilterStage* stage) {
    FILTER_ASSERT(source->fmt == destination->fmt, "SourceFh->fmt == DestinationFh->fmt");
    if (!stage) return 0;
    const MatrixInfo* m = &stage->MatrixInfo;
    if (!m->Enable || (m->LumBypass && m->ChrBypass)) return 0;
    const ProcessInfo* p = &stage->ProcessInfo;
    if (p->Type == 0) {
        FilterMatrixApply(source, destination, work1, stage);
        return 1;
    }
    FILTER_ASSERT(p->Type == 1, "0");
    const bool bypass = FilterBypassWanted(m);
    const bool rgb = source->fmt == CLR_FMT_RGB || source->fmt == CLR_FMT_RGBA;
    switch (p->Process) {
    case FILTER_PROC_INVERT:
        if (bypass && rgb) FilterBypassBegin(source, work1);
        IP_Negative_BufferFH(source, destination);
        if (bypass && rgb) FilterBypassEnd(destination, work1, m);
        return 1;
    case FILTER_PROC_RECT: {
        const bool keep = bypass && source->fmt != CLR_FMT_YUV && source->fmt != CLR_FMT_YUVA;
        if (keep) FilterBypassBegin(source, work1);
        // A box of w pixels is the window of radius (w - 1) / 2; at most 240 wide.
        const int w = std::min(std::max(p->RectWidth, 1), 240);
        const int h = std::min(std::max(p->RectHeight, 1), 240);
        IP_Rect_Filter_Channels(source->buffer, destination->buffer, source->fmt,
                                CLR_RED | CLR_GREEN | CLR_BLUE, (w - 1) / 2, (h - 1) / 2, 0);
        if (keep) FilterBypassEnd(destination, work1, m);
        return 1;
    }
    case FILTER_PROC_MEDIAN:
        if (bypass && rgb) FilterBypassBegin(source, work1);
        FilterMedian(source, destination, p->RectWidth, p->RectHeight);
        if (bypass && rgb) FilterBypassEnd(destination, work1, m);
        return 1;
    case FILTER_PROC_SOBEL:
        EdgeDetect(source, destination, work1, work2, stage, kSobel, p->SobelEdgeType);
        return 1;
    case FILTER_PROC_PREWITT:
        EdgeDetect(source, destination, work1, work2, stage, kPrewitt, p->PrewittEdgeType);
        return 1;
    default:
        return 0;
    }
}

void FilterMixEffect(void* source, void* filtered, void* result, int format, float effect) {
    if (effect == 0.0f) {
        CopyWhole(result, source, format);
    } else if (effect == 100.0f) {
        CopyWhole(result, filtered, format);
    } else {
        IP_Mix_Buffer(source, filtered, result, format, 100.0f - effect, effect);
    }
}

void FilterRegion(void* source, void* result, void* filtered, void* work1, void* work2,
                  const Rect* rect, int format, const FilterRecord* filter) {
    FrameHeader src, res, fil, w1, w2;
    DescribeLike(&src, source, format, rect);
    DescribeLike(&res, result, format, rect);
    DescribeLike(&fil, filtered, format, rect);
    DescribeLike(&w1, work1, format, rect);
    DescribeLike(&w2, work2, format, rect);
    int n = 0;
    for (const FilterStage& stage : filter->stages) {
        const MatrixInfo& m = stage.MatrixInfo;
        if (!m.Enable || (m.LumBypass && m.ChrBypass)) continue;
        const FrameHeader* in = n == 0 ? &src : (n % 2 ? &fil : &res);
        const FrameHeader* out = n == 0 ? &fil : (n % 2 ? &res : &fil);
        n += FilterStageApply(in, out, &w1, &w2, &stage);
    }
    if (n > 0) {
        // An even count of stages leaves the chain's output in result: it is the filtered
        // frame's, and at full effect already the result.
        if (n % 2 == 0) CopyWhole(filtered, result, format);
        if (n % 2 != 0 || FilterEffect != 100.0f)
            FilterMixEffect(source, filtered, result, format, FilterEffect);
    } else {
        CopyWhole(filtered, source, format);
        CopyWhole(result, source, format);
    }
}
