// Result rendering. The whole-pixel preview that a graphics board would draw tile by tile is a
// software copy here, and both composites blend in memory at the program depth, so 12-bit frames
// keep their low bits.
#include "tracker/stabrender.h"

#include "dsp/rgbcshift.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "ip/ipinit.h"
#include "ip/ipmatte.h"
#include "ip/iponeimg.h"
#include "ip/ipshift.h"
#include "ip/ipsoftacc.h"
#include "tracker/stabanalysis.h"

#include <cmath>
#include <cstring>

namespace {

size_t PixelBytes(int format) {
    return static_cast<size_t>(ClrGetBytePerPixel(format));
}

bool Black(const uint16_t c[3]) {
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

// The image operators work on frames of IP_FrameWidth x IP_FrameHeight: the engine's size.
void FrameSize(int W, int H) {
    // The size stays in these globals after the call, so each function here sets it just before it
    // uses an IP_ operator. W and H must fit int16_t.
    IP_FrameWidth = static_cast<int16_t>(W);
    IP_FrameHeight = static_cast<int16_t>(H);
    IP_FramePixelSize = W * H;
}

// dst = src moved by whole pixels, black where nothing lands; with wrap, rolled round instead.
void WholeShift(const void* src, void* dst, int W, int H, int rx, int ry, int format, bool wrap) {
    // Source and destination must be different buffers, since rows are copied with memcpy and
    // written from the top down.
    const size_t pb = PixelBytes(format);
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    if (wrap) {
        // Reduces the shift to 0 ... W - 1 and 0 ... H - 1. The remainder keeps the sign of a
        // negative shift, hence the added size: with W = 10, rx = -3 becomes 7, the same roll
        // expressed as a move to the right.
        rx %= W;
        ry %= H;
        if (rx < 0) rx += W;
        if (ry < 0) ry += H;
    }
    for (int y = 0; y < H; ++y) {
        // Each destination row looks up its source, so a positive ry moves the picture to higher
        // rows.
        int sy = y - ry;
        uint8_t* row = d + static_cast<size_t>(y) * W * pb;
        if (!wrap && (sy < 0 || sy >= H)) {
            std::memset(row, 0, static_cast<size_t>(W) * pb);
            continue;
        }
        // With H = 8 and ry = 3, row 1 gives sy = -2 and so reads row 6.
        if (wrap) sy = (sy + H) % H;
        const uint8_t* srow = s + static_cast<size_t>(sy) * W * pb;
        if (wrap) {
            // Columns rx ... W - 1 come from 0 ..., columns 0 ... rx - 1 from the end.
            std::memcpy(row + rx * pb, srow, static_cast<size_t>(W - rx) * pb);
            std::memcpy(row, srow + static_cast<size_t>(W - rx) * pb, static_cast<size_t>(rx) * pb);
            continue;
        }
        // Destination columns x1 ... x2 - 1 receive pixels. With W = 10, rx = 3 fills columns 3 to
        // 9 from 0 to 6, and rx = -3 fills 0 to 6 from 3 to 9. A shift of W or more either way
        // leaves x1 >= x2, and the row is cleared.
        const int x1 = rx > 0 ? rx : 0, x2 = rx < 0 ? W + rx : W; // destination columns
        if (x1 >= x2) {
            std::memset(row, 0, static_cast<size_t>(W) * pb);
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(x1) * pb);
        std::memcpy(row + x1 * pb, srow + (x1 - rx) * pb, static_cast<size_t>(x2 - x1) * pb);
        std::memset(row + x2 * pb, 0, static_cast<size_t>(W - x2) * pb);
    }
}

// The index counts channels, not pixels. Deeper samples sit in the upper 12 bits of a 16-bit word,
// so they are shifted down here and back up in Store; the two must change together.
uint32_t Sample(const void* p, long i) {
    return ClrGetBitPerChnl() == 8 ? static_cast<const uint8_t*>(p)[i]
                                   : static_cast<const uint16_t*>(p)[i] >> 4u;
}
void Store(void* p, long i, uint32_t v) {
    if (ClrGetBitPerChnl() == 8)
        static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(v);
    else
        static_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(v << 4u);
}

// Leaves out colour and roll, which the caller compares where they matter. The exact float test
// works because unchanged inputs give the same shift again; a NaN would never match, but
// StabilizerModeShift has already replaced it with 0.
bool SameKey(const StabRenderKey& k, int f, int over, int t, float dx, float dy) {
    return k.frame == f && k.oversampling == over && k.tracker == t && k.dx == dx && k.dy == dy;
}

void Record(StabRecord* e, int f, int over, int t, float dx, float dy) {
    StabRenderKey& k = e->renderCache;
    k.frame = f;
    k.oversampling = over;
    k.tracker = t;
    k.dx = dx;
    k.dy = dy;
    for (int i = 0; i < 3; ++i)
        k.colour[i] = e->colour[i];
    k.roll = e->roll;
}

// Stabilising's condition plus a composite buffer, so callers must test this one first or
// compositing would never be chosen.
bool Compositing(const StabRecord* e) {
    return e->compositeBuffer && e->trackedBuffer && e->workBuffer && e->frontBuffer;
}
bool Stabilising(const StabRecord* e) {
    return e->trackedBuffer && e->workBuffer && e->frontBuffer;
}

} // namespace

void StabilizerFillBorder(void* buffer, int W, int H, int format, int rx, int ry,
                          const uint16_t colour[3]) {
    // The fourth value is alpha in an RGBA buffer: a border at 0 lets StabilizerBlend show the
    // back through it, whatever the colour.
    const IpColour16 c{colour[0], colour[1], colour[2], 0};
    Rect r;
    FrameSize(W, H);
    // When no part of the shifted picture is left in the frame, the whole buffer becomes border.
    if (!stabShiftRect(&r, W, H, rx, ry)) {
        IP_Clear_Buffer(buffer, format, c);
        return;
    }
    FrameHeader fh;
    FrameHeaderInit(&fh, buffer, format, ClrGetBitPerChnl(), W, H);
    fh.rowInc = W * fh.inc; // rows of exactly W pixels
    // The active rectangle is the part still covered by the picture; only what lies outside it is
    // painted.
    fh.active = r;
    IP_SetBorderNoMp(&fh, c);
}

// Front has four channels per pixel, back and result three. The front is weighted by its alpha
// here, so its colours must not be multiplied by it beforehand. With a limit of 255, front 201
// over back 100 at alpha 128 gives 150.7: stored as 151 with round, 150 without.
void StabilizerBlend(const void* front, const void* back, void* result, int W, int H, bool round) {
    const float lmt = ClrGetLmt();
    const long n = static_cast<long>(W) * H;
    for (long i = 0; i < n; ++i) {
        const float a = static_cast<float>(Sample(front, i * 4 + 3)) / lmt;
        for (int c = 0; c < 3; ++c) {
            const float v = static_cast<float>(Sample(front, i * 4 + c)) * a +
                            static_cast<float>(Sample(back, i * 3 + c)) * (1 - a);
            Store(result, i * 3 + c, static_cast<uint32_t>(round ? v + 0.5f : v));
        }
    }
}

// The fixed shift changes sign between the modes, while the offset keeps its own: a shift of 3 and
// an offset of 1 move the composite by -2 but the stabilised picture by 4.
void StabilizerModeShift(StabRecord* e, int t, int f, int composite, float* dx, float* dy) {
    const float sx = stabFixedShiftX(e, t, f), sy = stabFixedShiftY(e, t, f);
    const float ox = stabOffsetX(e, t, f), oy = stabOffsetY(e, t, f);
    *dx = composite ? ox - sx : ox + sx;
    *dy = composite ? oy - sy : oy + sy;
    // A value that is no number moves nothing rather than everything.
    if (!std::isfinite(*dx)) *dx = 0;
    if (!std::isfinite(*dy)) *dy = 0;
}

void StabilizerShift(const void* src, void* dst, void* work, int W, int H, float dx, float dy,
                     const uint16_t colour[3], int format, int oversampling) {
    if (oversampling) {
        const rgbcfill_t fill{colour[0], colour[1], colour[2], 0};
        rgbcshift2d(src, W, W, H, dx, dy, fill, work, W, dst, W, format);
        return;
    }
    FrameSize(W, H);
    IpSoftAccumulatorScope accumulator; // borrowed when the display has its own
    IP_SubPixShift_Buffer(src, dst, work, format, dx, dy);
    if (Black(colour)) return;
    const int rx = stabRound(dx), ry = stabRound(dy);
    // A move that rounds to no whole pixel uncovers no border to paint.
    if (rx == 0 && ry == 0) return;
    StabilizerFillBorder(dst, W, H, format, rx, ry, colour);
}

void StabilizerRoll(const void* src, void* dst, void* work, int W, int H, float dx, float dy,
                    int format, int oversampling) {
    if (oversampling) {
        rgbcroll2d(src, W, W, H, dx, dy, work, W, dst, W, format);
        return;
    }
    FrameSize(W, H);
    IpSoftAccumulatorScope accumulator; // borrowed when the display has its own
    IP_SubPixRoll_Buffer(src, dst, work, format, dx, dy);
}

// The work buffer is scratch space during the shift and then receives the blend, so the shift must
// be complete first. The result ends up in workBuffer, as in the stabilising modes.
void StabilizerComposite(StabRecord* e, float dx, float dy, const uint16_t colour[3],
                         int oversampling) {
    const int W = e->frameWidth, H = e->frameHeight;
    StabilizerShift(e->compositeBuffer, e->frontBuffer, e->workBuffer, W, H, dx, dy, colour,
                    CLR_FMT_RGBA, oversampling);
    StabilizerBlend(e->frontBuffer, e->trackedBuffer, e->workBuffer, W, H, true);
}

// Oversampling here selects the sub-pixel operator that StabilizerShift uses without it, so the
// preview is one step simpler at either setting. The border colour is left to the caller.
void StabilizerShiftPreview(const void* src, void* dst, void* work, int W, int H, float dx,
                            float dy, int format, int oversampling) {
    if (oversampling) {
        FrameSize(W, H);
        IpSoftAccumulatorScope accumulator; // borrowed when the display has its own
        IP_SubPixShift_Buffer(src, dst, work, format, dx, dy);
        return;
    }
    WholeShift(src, dst, W, H, stabRound(dx), stabRound(dy), format, false);
}

void StabilizerRollPreview(const void* src, void* dst, void* work, int W, int H, float dx, float dy,
                           int format, int oversampling) {
    if (oversampling) {
        FrameSize(W, H);
        IpSoftAccumulatorScope accumulator; // borrowed when the display has its own
        IP_SubPixRoll_Buffer(src, dst, work, format, dx, dy);
        return;
    }
    // fmod keeps the sign, so negative moves get one frame size added: with W = 720, dx = -730.4
    // becomes -10.4, then 709.6, and rounds to 710. A value such as 719.7 rounds to W itself,
    // which WholeShift reduces to 0.
    float m = std::fmod(dx, static_cast<float>(W)), o = std::fmod(dy, static_cast<float>(H));
    if (m < 0) m += static_cast<float>(W);
    if (o < 0) o += static_cast<float>(H);
    WholeShift(src, dst, W, H, stabRound(m), stabRound(o), format, true);
}

void StabilizerCompositePreview(StabRecord* e, float dx, float dy, int oversampling) {
    const int W = e->frameWidth, H = e->frameHeight;
    if (oversampling) {
        FrameSize(W, H);
        IpSoftAccumulatorScope accumulator; // borrowed when the display has its own
        IP_SubPixShift_Buffer(e->compositeBuffer, e->frontBuffer, e->workBuffer, CLR_FMT_RGBA, dx,
                              dy);
    } else {
        // Offsets truncated toward zero, the uncovered front transparent.
        WholeShift(e->compositeBuffer, e->frontBuffer, W, H, static_cast<int>(dx),
                   static_cast<int>(dy), CLR_FMT_RGBA, false);
    }
    StabilizerBlend(e->frontBuffer, e->trackedBuffer, e->workBuffer, W, H, false);
}

void StabilizerRenderResult(StabRecord* e, int t, int f) {
    if (!e) return;
    // The frames must be read before the buffers are tested and used. StabilizerPreviewResult
    // doesn't read any and works on what the buffers already hold.
    stabReadFrames(e, f);
    float dx = 0, dy = 0;
    const int W = e->frameWidth, H = e->frameHeight;
    if (Compositing(e)) {
        StabilizerModeShift(e, t, f, 1, &dx, &dy);
        StabilizerComposite(e, dx, dy, e->colour, e->oversampling);
    } else if (Stabilising(e)) {
        StabilizerModeShift(e, t, f, 0, &dx, &dy);
        if (e->roll)
            StabilizerRoll(e->trackedBuffer, e->workBuffer, e->frontBuffer, W, H, dx, dy,
                           CLR_FMT_RGB, e->oversampling);
        else
            StabilizerShift(e->trackedBuffer, e->workBuffer, e->frontBuffer, W, H, dx, dy,
                            e->colour, CLR_FMT_RGB, e->oversampling);
    }
    // Recording the finished render makes a later preview with the same key return early, so it
    // doesn't overwrite this result with a simpler one.
    Record(e, f, e->oversampling, t, dx, dy);
}

// Returns 1 when the work buffer was changed and 0 when there is nothing new to show. Without a
// resultShown callback the result counts as shown.
int StabilizerPreviewResult(StabRecord* e, int t, int f, int oversampling) {
    if (!e || (StabPage.resultShown && !StabPage.resultShown())) return 0;
    const int W = e->frameWidth, H = e->frameHeight;
    float dx, dy;
    StabRenderKey& k = e->renderCache;
    if (Compositing(e)) {
        StabilizerModeShift(e, t, f, 1, &dx, &dy);
        // Colour and roll aren't compared, because the composite preview uses neither.
        if (SameKey(k, f, oversampling, t, dx, dy)) return 0;
        StabilizerCompositePreview(e, dx, dy, oversampling);
        Record(e, f, oversampling, t, dx, dy);
        return 1;
    }
    if (!Stabilising(e)) return 0;
    StabilizerModeShift(e, t, f, 0, &dx, &dy);
    if (SameKey(k, f, oversampling, t, dx, dy) && k.roll == e->roll) {
        // A rolled picture has no border, so a new colour changes nothing in it.
        if (e->roll || std::memcmp(k.colour, e->colour, sizeof k.colour) == 0) return 0;
        // Only the colour changed: the border again, nothing shifted.
        StabilizerFillBorder(e->workBuffer, W, H, CLR_FMT_RGB, stabRound(dx), stabRound(dy),
                             e->colour);
        // The rest of the key already matches. Without this update every later call would paint
        // the border again.
        for (int i = 0; i < 3; ++i)
            k.colour[i] = e->colour[i];
        return 1;
    }
    if (e->roll) {
        StabilizerRollPreview(e->trackedBuffer, e->workBuffer, e->frontBuffer, W, H, dx, dy,
                              CLR_FMT_RGB, oversampling);
    } else {
        StabilizerShiftPreview(e->trackedBuffer, e->workBuffer, e->frontBuffer, W, H, dx, dy,
                               CLR_FMT_RGB, oversampling);
        // Must follow the shift, which writes the whole buffer and would erase the border.
        StabilizerFillBorder(e->workBuffer, W, H, CLR_FMT_RGB, stabRound(dx), stabRound(dy),
                             e->colour);
    }
    Record(e, f, oversampling, t, dx, dy);
    return 1;
}
