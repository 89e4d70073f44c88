// The fixed processes of a filter stage that the operator library does not offer (the median
// box and the clamped addition of the edge detectors' two passes) and the luma/chroma bypass.
// All work on the active rectangle's colour channels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "filter/filterint.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "tasks/mpfork.h"

int FilterColourElements(int fmt) {
    return ClrGetNbOfElements(fmt) == 1 ? 1 : 3;
}

namespace {

struct MedianJob {
    const FrameHeader* src;
    const FrameHeader* dst;
    int rx, ry;
};

// A sliding histogram per channel along each row: a column of the box leaves and one enters
// at every step, and the median is found by counting from the bottom of the histogram.
template <class T>
void MedianBand(const MedianJob* job) {
    int first, count;
    MpForkInfo(&first, &count);
    const FrameHeader* src = job->src;
    const FrameHeader* dst = job->dst;
    const int shift = sizeof(T) == 2 ? 4 : 0;
    const int levels = sizeof(T) == 2 ? 4096 : 256;
    const int el = ClrGetNbOfElements(src->fmt);
    const int colour = FilterColourElements(src->fmt);
    const int rx = job->rx, ry = job->ry;
    const int half = ((2 * rx + 1) * (2 * ry + 1) - 1) / 2; // rank of the median
    std::vector<int> hist(levels);
    std::vector<const T*> rows(2 * ry + 1);
    const int x1 = src->active.x1, x2 = src->active.x2;
    auto sample = [&](int k, int x, int c) {
        const int sx = std::clamp(x, 0, src->width - 1);
        return rows[k][(long)sx * el + c] >> shift;
    };
    for (int y = src->active.y1 + first; y < src->active.y1 + first + count; y++) {
        for (int k = 0; k <= 2 * ry; k++)
            rows[k] = reinterpret_cast<const T*>(
                FrameHeaderRow(src, std::clamp(y - ry + k, 0, src->height - 1)));
        T* out = reinterpret_cast<T*>(FrameHeaderRow(dst, y));
        for (int c = 0; c < colour; c++) {
            std::fill(hist.begin(), hist.end(), 0);
            for (int k = 0; k <= 2 * ry; k++)
                for (int x = x1 - rx; x <= x1 + rx; x++)
                    hist[sample(k, x, c)]++;
            for (int x = x1;; x++) {
                int v = 0;
                for (int seen = hist[0]; seen <= half; seen += hist[++v]) {
                }
                out[(long)x * el + c] = (T)(v << shift);
                if (x == x2) break;
                for (int k = 0; k <= 2 * ry; k++) {
                    hist[sample(k, x - rx, c)]--;
                    hist[sample(k, x + rx + 1, c)]++;
                }
            }
        }
    }
}

struct AddJob {
    const FrameHeader* add;
    const FrameHeader* dst;
};

template <class T>
void AddBand(const AddJob* job) {
    int first, count;
    MpForkInfo(&first, &count);
    const int lmt = sizeof(T) == 2 ? 4095 << 4 : 255;
    const int el = ClrGetNbOfElements(job->dst->fmt);
    const int colour = FilterColourElements(job->dst->fmt);
    const Rect& r = job->dst->active;
    for (int y = r.y1 + first; y < r.y1 + first + count; y++) {
        const T* a = reinterpret_cast<const T*>(FrameHeaderRow(job->add, y));
        T* d = reinterpret_cast<T*>(FrameHeaderRow(job->dst, y));
        for (long x = r.x1; x <= r.x2; x++)
            for (int c = 0; c < colour; c++)
                d[x * el + c] = (T)std::min(lmt, (int)d[x * el + c] + (int)a[x * el + c]);
    }
}

int YuvFormatFor(int fmt) {
    return ClrGetNbOfElements(fmt) == 4 ? CLR_FMT_YUVA : CLR_FMT_YUV;
}

} // namespace

void FilterMedian(const FrameHeader* src, const FrameHeader* dst, int boxWidth, int boxHeight) {
    FILTER_ASSERT(src->depth == 8 || src->depth == 12, "0");
    // An even box is taken as the odd box below it, so the median stays centred.
    MedianJob job{src, dst, (std::clamp(boxWidth, 1, 255) - 1) / 2,
                  (std::clamp(boxHeight, 1, 255) - 1) / 2};
    const int rows = src->active.y2 - src->active.y1 + 1;
    if (rows <= 0 || src->active.x2 < src->active.x1) return;
    if (src->depth == 12)
        MpForkVar(MedianBand<uint16_t>, rows, &job);
    else
        MpForkVar(MedianBand<uint8_t>, rows, &job);
}

void FilterAddRect(const FrameHeader* add, const FrameHeader* dst) {
    AddJob job{add, dst};
    const int rows = dst->active.y2 - dst->active.y1 + 1;
    if (rows <= 0) return;
    if (dst->depth == 12)
        MpForkVar(AddBand<uint16_t>, rows, &job);
    else
        MpForkVar(AddBand<uint8_t>, rows, &job);
}

bool FilterBypassWanted(const MatrixInfo* m) {
    return (m->LumBypass != 0) != (m->ChrBypass != 0);
}

// Row by row over the active rectangle, so nothing outside it changes.
void FilterBypassBegin(const FrameHeader* input, const FrameHeader* yuv) {
    if (ClrGetNbOfElements(input->fmt) < 3) return;
    const Rect& r = input->active;
    const long w = r.x2 - r.x1 + 1;
    for (int y = r.y1; y <= r.y2; y++)
        IpColourConvert(IpColourDir::RgbToYuv, input->depth, FrameHeaderPixel(input, r.x1, y),
                        input->fmt, FrameHeaderPixel(yuv, r.x1, y), YuvFormatFor(input->fmt), w,
                        false);
}

void FilterBypassEnd(const FrameHeader* output, const FrameHeader* yuv, const MatrixInfo* m) {
    const int el = ClrGetNbOfElements(output->fmt);
    if (el < 3) return;
    const Rect& r = output->active;
    const long w = r.x2 - r.x1 + 1;
    const int es = output->depth == 12 ? 2 : 1;
    std::vector<uint8_t> row((size_t)w * el * es);
    for (int y = r.y1; y <= r.y2; y++) {
        uint8_t* out = FrameHeaderPixel(output, r.x1, y);
        const uint8_t* kept = FrameHeaderPixel(yuv, r.x1, y);
        const int yf = YuvFormatFor(output->fmt);
        IpColourConvert(IpColourDir::RgbToYuv, output->depth, out, output->fmt, row.data(), yf, w,
                        false);
        for (long x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) {
                // Y is the second channel: the chroma bypass keeps the first and third.
                const bool keep = c == 1 ? m->LumBypass != 0 : m->ChrBypass != 0;
                if (keep)
                    std::memcpy(&row[(x * el + c) * es], &kept[(x * el + c) * es], es);
            }
        IpColourConvert(IpColourDir::YuvToRgb, output->depth, row.data(), yf, out, output->fmt, w,
                        false);
    }
}
