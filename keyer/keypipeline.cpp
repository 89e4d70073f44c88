// The matte pipeline and the views. Every per-pixel step but the views runs on the pool; the
// steps that work on the span rectangle run inside the keyer's crop, which is lifted after each.
#include "keyer/keypipeline.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "channel/channel.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "ip/ipfilter.h"
#include "ip/ipinit.h"
#include "keyer/keybox.h"
#include "keyer/keycurves.h"
#include "keyer/keykernels.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "keyer/lassorender.h"
#include "tasks/mpfork.h"

// Turns the key-in picture into a matte, applies mask and curves to it, and writes it into the
// fourth channel of the front and back pictures, from which the grey, result and comp views are
// made. Work is driven by the KeyMark flags: an action sets a flag, and KeyComputeMatte redoes the
// steps behind it, each stage flagging the next. State is shared through KeyCurrent, KeyBuf,
// KeyMark and KeyRun, so a view must run after the matte is computed. The rest handles the mask's
// keyed shapes, the two lassos and the menu actions. Samples are 8-bit, or 16-bit words with a
// 12-bit level in the upper bits.
void (*KeyLassosDrawFunction)() = nullptr;

namespace {

// The shape functions compare this value with key frames by ==, so they all have to take the frame
// from here.
float CurrentFrame() {
    return (float)KeyValues.frame.value;
}

// Runs row(y, x, width) for every row of the keyer's crop on the pool.
template <class F>
void SpanRows(F row) {
    // The scope object has to outlive the fork: it is made before the workers start and goes when
    // the function returns.
    KeySpanScope crop;
    mpForkAll([&] {
        int w, x, y;
        // Each worker keeps taking spans until none is left. row therefore runs on several threads
        // at once and may write only the pixels of the span it was given.
        while (MpSpanNext()) {
            MpSpanInfo(&w, &x, &y);
            row(y, x, w);
        }
    });
}

// One pixel of an output matte from its matte value m and mask value k. A mask value k leaves
// c (1 - k / limit), plus k where it adds; at k = 0 that is c itself, so the unmasked pixels
// need no test.
template <bool Masked, bool Curved, bool Cut>
inline int AppliedLevel(int m, int k, const uint16_t* __restrict curve, float lmt) {
    int c = Curved ? curve[m] : m;
    // With limit 255 and k = 255 the matte term is 0: the cutting form gives 0 and the adding form
    // 255, whatever m was. The float is truncated, not rounded.
    if constexpr (Masked) {
        const float f = (float)c * (1.0f - (float)k / lmt);
        c = Cut ? (int)f : (int)(f + (float)k);
    }
    return c;
}

// One row of an output matte.
template <class T, int S, int Step, bool Masked, bool Curved, bool Cut>
KEY_CLONES void ApplyRow(const T* __restrict src, T* __restrict dst, const T* __restrict mask,
                         const uint16_t* __restrict curve, int w, float lmt) {
    // A four-channel picture takes the matte in its fourth component and keeps its colours: pixel
    // 5 goes to index 5 * 4 + 3 = 23.
    constexpr int off = Step == 1 ? 0 : 3;
    for (int i = 0; i < w; i++) {
        // The shift turns a sample into a level, which is what the curve is indexed by and what
        // lmt is measured in. With S = 4, 0xABC0 becomes level 0xABC, and shifting back leaves the
        // low four bits zero.
        const int c =
            AppliedLevel<Masked, Curved, Cut>(src[i] >> S, Masked ? mask[i] >> S : 0, curve, lmt);
        dst[(std::size_t)i * Step + off] = (T)(c << S);
    }
}

// The same over a one-channel matte in place: each pixel is read before it is written.
template <class T, int S, bool Masked, bool Curved, bool Cut>
KEY_CLONES void ApplyRowInPlace(T* m, const T* __restrict mask, const uint16_t* __restrict curve,
                                int w, float lmt) {
    // m has no __restrict and is the only picture pointer besides the mask. ApplyRow promises that
    // source and destination do not overlap, so it cannot be used for this case.
    for (int i = 0; i < w; i++)
        m[i] =
            (T)(AppliedLevel<Masked, Curved, Cut>(m[i] >> S, Masked ? mask[i] >> S : 0, curve, lmt)
                << S);
}

using ApplyRowFn = void (*)(const void*, void*, const void*, const uint16_t*, int, float);
using ApplyInPlaceFn = void (*)(void*, const void*, const uint16_t*, int, float);

// Gives both sample types one function pointer type. The casts are unchecked, so the pointers
// handed over must really point to T.
template <class T, int S, int Step, bool Masked, bool Curved, bool Cut>
void ApplyRowOf(const void* src, void* dst, const void* mask, const uint16_t* curve, int w,
                float lmt) {
    ApplyRow<T, S, Step, Masked, Curved, Cut>(static_cast<const T*>(src), static_cast<T*>(dst),
                                              static_cast<const T*>(mask), curve, w, lmt);
}

template <class T, int S, bool Masked, bool Curved, bool Cut>
void ApplyInPlaceOf(void* m, const void* mask, const uint16_t* curve, int w, float lmt) {
    ApplyRowInPlace<T, S, Masked, Curved, Cut>(static_cast<T*>(m), static_cast<const T*>(mask),
                                               curve, w, lmt);
}

// The variant of a row function for the mask, the curve and the sense of the mask: of(<Masked,
// Curved, Cut>) gives it (an unmasked row has no sense).
template <class Of>
auto PickVariant(bool masked, bool curved, bool cut, Of of) {
    // The choice is made once per call, so the pixel loops carry no test for mask, curve or sense.
    if (masked)
        return curved ? (cut ? of.template operator()<true, true, true>()
                             : of.template operator()<true, true, false>())
                      : (cut ? of.template operator()<true, false, true>()
                             : of.template operator()<true, false, false>());
    // AppliedLevel reads Cut only when Masked is set, so one unmasked variant serves both senses.
    return curved ? of.template operator()<false, true, false>()
                  : of.template operator()<false, false, false>();
}

template <class T, int S, int Step>
ApplyRowFn PickApplyRow(bool masked, bool curved, bool cut) {
    return PickVariant(masked, curved, cut, []<bool M, bool C, bool X>() -> ApplyRowFn {
        return ApplyRowOf<T, S, Step, M, C, X>;
    });
}

template <class T, int S>
ApplyInPlaceFn PickApplyInPlace(bool masked, bool curved, bool cut) {
    return PickVariant(masked, curved, cut, []<bool M, bool C, bool X>() -> ApplyInPlaceFn {
        return ApplyInPlaceOf<T, S, M, C, X>;
    });
}

template <class T, int S>
void Apply(int side, const T* src, T* dst, int step, const T* mask, const uint16_t* curve) {
    KeyRecord* r = KeyCurrent;
    const int fw = IP_FrameWidth;
    // Front and back get opposite senses. With invert off and mode 0 the mask cuts the front matte
    // and adds to the back one; invert swaps the two.
    const int a = side == KEY_SIDE_BACK ? r->invertOn : !r->invertOn;
    const int mode = r->maskMode;
    const bool maskOn = r->maskOn && mask;
    // In place with neither mask nor curve, each pixel would be written back as it is.
    if (!maskOn && !curve && (const void*)src == (const void*)dst && step == 1) return;
    // An unknown mode matters only while the mask is in use; the destination is then left as it
    // was.
    if (maskOn && (mode < 0 || mode > 3)) return;
    // Modes 1 and 3 reverse the sense of 0 and 2. The other half of the mode, which side of the
    // shape is filled, is settled in KeyMaskRender.
    const bool cut = (mode == 0 || mode == 2) ? a : !a;
    const float lmt = (float)ClrGetLmt();
    if ((const void*)src == (const void*)dst && step == 1) {
        // In place each pixel is read before it is written, and by the same processor: the row
        // runs over itself without a copy.
        const ApplyInPlaceFn inPlace = PickApplyInPlace<T, S>(maskOn, curve, cut);
        SpanRows([&](int y, int x, int w) {
            // Source, destination and mask are whole frames of fw pixels a row, so one offset
            // serves all three even when the crop narrows the span.
            const size_t base = (size_t)y * fw + x;
            inPlace(dst + base, maskOn ? mask + base : nullptr, curve, w, lmt);
        });
        return;
    }
    // Any step other than 1 is taken as four channels.
    const ApplyRowFn row = step == 1 ? PickApplyRow<T, S, 1>(maskOn, curve, cut)
                                     : PickApplyRow<T, S, 4>(maskOn, curve, cut);
    SpanRows([&](int y, int x, int w) {
        const size_t base = (size_t)y * fw + x;
        // Spread over its own pixels a piece of the row is copied before it is written over.
        T piece[2048];
        for (int done = 0; done < w; done += 2048) {
            const int n = std::min(2048, w - done);
            const T* in = src + base + done;
            if ((const void*)src == (const void*)dst) {
                std::memcpy(piece, in, sizeof(T) * n);
                in = piece;
            }
            row(in, dst + (base + done) * step, maskOn ? mask + base + done : nullptr, curve, n,
                lmt);
        }
    });
}

template <class T, int Step>
KEY_CLONES void GreyRun(T* __restrict display, const T* __restrict source, int first, int count,
                        int off, T mask) {
    for (int i = first; i < first + count; i++) {
        // The mask clears the low four bits of a 16-bit sample, so 0x1237 is shown as 0x1230;
        // 8-bit samples pass whole.
        const T v = source[(size_t)i * Step + off] & mask;
        display[(size_t)i * 3] = display[(size_t)i * 3 + 1] = display[(size_t)i * 3 + 2] = v;
    }
}

template <class T, int S>
void GreySlice(T* display, const T* source, int step, int off) {
    int first, count;
    // Each worker gets its own run of pixels, first up to first + count, out of the frame's pixel
    // count given to the fork.
    MpForkInfo(&first, &count);
    const T mask = S ? (T)0xfff0 : (T)0xff;
    if (step == 1)
        GreyRun<T, 1>(display, source, first, count, 0, mask);
    else
        GreyRun<T, 4>(display, source, first, count, off, mask);
}

template <class T, int S>
void ExpandSlice(T* dst, const T* src, int alphaFlag, int alpha) {
    int first, count;
    MpForkInfo(&first, &count);
    for (int i = first; i < first + count; i++) {
        T* d = dst + (size_t)i * 4;
        const T* s = src + (size_t)i * 3;
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        // Without the flag the fourth component already in the destination stays. The value is
        // stored unshifted, so for 16-bit pictures it has to come as a full sample, not a 12-bit
        // level.
        if (alphaFlag) d[3] = (T)alpha;
    }
}

// Rounded division by the limit: exact for 255 as the views define it, and the same rounding
// at 4095.
inline int DivLimit(int x, int lmt) {
    // For x = 255 * 255 = 65025 the inner shift gives 254, and (65025 + 254 + 128) >> 8 is 255.
    // Halves go the right way too: 127 gives 0 and 128 gives 1.
    if (lmt == 255) return (x + ((x + 128) >> 8) + 128) >> 8;
    return (x + lmt / 2) / lmt;
}

template <class T, int S>
void View(const T* front, const T* back, const uint16_t* colour, T* out, int punch) {
    const int lmt = ClrGetLmt();
    const long n = IP_FramePixelSize;
    for (long i = 0; i < n; i++) {
        const T* f = front + i * 4;
        const T* b = back + i * 4;
        const int fa = f[3] >> S, ba = b[3] >> S;
        for (int c = 0; c < 3; c++) {
            // A given colour is already in levels and is not shifted. It replaces only the back
            // picture's colour; the back matte still weights it.
            const int F = f[c] >> S, B = colour ? colour[c] : b[c] >> S;
            // With punch 0 the front is added as it stands and only the back is weighted by its
            // matte; otherwise both are weighted. Two weighted terms can pass the limit, hence the
            // clamp before the shift back.
            const int v = punch == 0 ? F + DivLimit(B * ba, lmt) : DivLimit(F * fa + B * ba, lmt);
            out[i * 3 + c] = (T)(std::min(v, lmt) << S);
        }
    }
}

void Views(const uint16_t* colour) {
    KeyRecord* r = KeyCurrent;
    if (!r || !KeyBuf.frontOut || !KeyBuf.backOut || !KeyBuf.result) return;
    if (KeyDepth() == 8)
        View<uint8_t, 0>((const uint8_t*)KeyBuf.frontOut, (const uint8_t*)KeyBuf.backOut, colour,
                         (uint8_t*)KeyBuf.result, r->punch);
    else
        View<uint16_t, 4>((const uint16_t*)KeyBuf.frontOut, (const uint16_t*)KeyBuf.backOut, colour,
                          (uint16_t*)KeyBuf.result, r->punch);
}

// A positive width shrinks and a negative one grows, one box pass of radius 1 at a time over the
// matte itself. A width between -1 and 1 does nothing; beyond that a fraction costs a whole pass,
// so 2.5 runs three.
void ShrinkOrGrow(KeyRecord* r) {
    const float w = ChGetCurrentValue(r->shrinkWidth);
    if (!r->shrinkOn || (int)w == 0) return;
    const uint16_t* table = w > 0 ? KeyShrinkTable : KeyGrowTable;
    const float n = w > 0 ? w : -w;
    for (int passes = 0; (float)passes < n; passes++)
        KeyBoxMatte(KeyBuf.matte, KeyBuf.matte, 1, 1, KEY_BOX_TABLE, table);
}

// The erode (its box and the blend in one pass), then the matte blur, into the matte. With both
// the erode goes to the scratch buffer and the blur reads it back, so neither copies its source.
void ErodeAndBlur(KeyRecord* r) {
    const int e = (int)ChGetCurrentValue(r->erodeWidth);
    // The scratch buffer is a condition for any erode, even one that runs in place.
    const bool erode = r->erodeOn && e != 0 && KeyBuf.result;
    const int bw = (int)ChGetCurrentValue(r->matteBlurWidth);
    const int bh = (int)ChGetCurrentValue(r->matteBlurHeight);
    const bool blur = r->matteFilter && (bw != 0 || bh != 0);
    if (erode && blur) {
        // This overwrites the result picture, so KeyResultView and KeyCompView have to come after
        // the matte is computed, as they do in KeyRenderFrame.
        KeyBoxMatte(KeyBuf.matte, KeyBuf.result, e, e, KEY_BOX_ERODE);
        KeyBoxMatte(KeyBuf.result, KeyBuf.matte, bw, bh);
    } else if (erode) {
        KeyBoxMatte(KeyBuf.matte, KeyBuf.matte, e, e, KEY_BOX_ERODE);
    } else if (blur) {
        KeyBoxMatte(KeyBuf.matte, KeyBuf.matte, bw, bh);
    }
}

} // namespace

void KeyBoxFilter(const void* source, int width, int height, void* destination) {
    KeyBoxMatte(source, destination, width, height);
}

// Brings the matte up to date, doing only what the marks ask for: first the key with its shrink,
// erode and blur, then the mask, then the output mattes. With no mark set and an unmodified mask
// lasso it leaves the pictures alone.
void KeyComputeMatte() {
    KeyRecord* r = KeyCurrent;
    if (!r || !KeyBuf.matte) return;
    if (KeyMark.key || KeyMark.keyIn || KeyMark.conversion) {
        LassoSet(r->cropLasso);
        RectF box;
        if (r->cropOn && LassoGetBox(&box)) {
            // The cropped steps write only inside the box, so without this the area outside would
            // keep the previous matte.
            std::memset(KeyBuf.matte, 0, (size_t)KeyFrameBytes(CLR_FMT_MONO));
            KeyCrop = KeyCropState{1, (int)box.x1, (int)box.y1, (int)box.x2, (int)box.y2};
        } else {
            KeyCrop.on = 0;
        }
        // The order matters: the key pass reads the source chosen by the conversion, and shrink,
        // erode and blur each work on the matte left by the step before.
        KeyConvertKeyIn();
        KeyRunKeyPass();
        ShrinkOrGrow(r);
        ErodeAndBlur(r);
        KeyMark.apply = 1;
        KeyMark.key = 0;
        KeyMark.display = 1;
    }
    LassoSet(r->maskLasso);
    // LassoIsModified has to follow the LassoSet above, since it asks about the current lasso.
    if (r->maskOn && (KeyMark.mask || LassoIsModified())) {
        // KeyMaskRender returns at once without this mark and clears it when done, so apply is set
        // afterwards to carry the change on to the output.
        KeyMark.mask = 1;
        KeyMaskRender();
        KeyMark.apply = 1;
    }
    if (KeyMark.apply || KeyMark.mask) {
        // In indirect mode one side's matte is worked out over the key matte itself, and
        // KeyGreyExpand then reads that buffer instead of the front or back picture.
        if (KeyRun.indirect) {
            const int side = KeyRun.frontSide ? KEY_SIDE_FRONT : KEY_SIDE_BACK;
            const uint16_t* curve = KeyRun.useMatteCurves
                                        ? (side == KEY_SIDE_FRONT ? KeyFrontCurve : KeyBackCurve)
                                        : nullptr;
            KeyApplyMatte(side, KeyBuf.matte, KeyBuf.matte, 1, KeyBuf.mask, curve);
            KeyMark.apply = 0;
        } else {
            KeyOutputMattes();
        }
        KeyMark.mask = 0;
        KeyMark.display = 1;
    }
}

// Expands the matte to grey only when something has marked the display stale, so repeated calls
// cost little.
void KeyRefreshMatte() {
    KeyComputeMatte();
    if (KeyMark.display) {
        KeyGreyExpand();
        KeyMark.display = 0;
    }
}

void KeyRenderFrame() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyComputeMatte();
    if (r->displayMode == KEY_SHOW_RESULT) {
        KeyRefreshFront();
        KeyResultView();
    } else if (r->displayMode == KEY_SHOW_COMP) {
        KeyRefreshFront();
        KeyCompView();
    } else {
        // Forces the grey expansion, because the same matte may have to be shown from the other
        // side after a change of display mode.
        KeyMark.display = 1;
        KeyRefreshMatte();
    }
}

// step is the distance between destination samples: 1 for a matte, 4 for the fourth channel of a
// picture. mask and curve may be null, which drops that part of the work; a null source or
// destination makes the call do nothing.
void KeyApplyMatte(int side, const void* source, void* destination, int step, const void* mask,
                   const uint16_t* curve) {
    if (!KeyCurrent || !source || !destination) return;
    if (KeyDepth() == 8)
        Apply<uint8_t, 0>(side, (const uint8_t*)source, (uint8_t*)destination, step,
                          (const uint8_t*)mask, curve);
    else
        Apply<uint16_t, 4>(side, (const uint16_t*)source, (uint16_t*)destination, step,
                           (const uint16_t*)mask, curve);
    KeyMark.display = 1;
}

// Both sides start from the same key matte, which is only read here, so their order does not
// matter.
void KeyOutputMattes() {
    if (!KeyCurrent) return;
    const bool curves = KeyRun.useMatteCurves;
    KeyApplyMatte(KEY_SIDE_FRONT, KeyBuf.matte, KeyBuf.frontOut, 4, KeyBuf.mask,
                  curves ? KeyFrontCurve : nullptr);
    KeyApplyMatte(KEY_SIDE_BACK, KeyBuf.matte, KeyBuf.backOut, 4, KeyBuf.mask,
                  curves ? KeyBackCurve : nullptr);
    KeyMark.apply = 0;
}

// Copies one matte into all three channels of the display buffer. The matte comes from the key
// matte in indirect mode, else from the fourth channel of the front or back picture, and
// showingFrontMatte records which of those two was used.
void KeyGreyExpand() {
    KeyRecord* r = KeyCurrent;
    const int bits = KeyDepth();
    if (!r || !KeyBuf.display) return;
    const void* source;
    int step = 4;
    if (KeyRun.indirect) {
        source = KeyBuf.matte;
        step = 1;
    } else if (r->displayMode == KEY_SHOW_KEY || KeyRun.frontCorrection) {
        source = KeyBuf.frontOut;
        KeyRun.showingFrontMatte = 1;
    } else {
        source = KeyBuf.backOut;
        KeyRun.showingFrontMatte = 0;
    }
    if (!source) return;
    const int off = step == 1 ? 0 : 3;
    if (bits == 8)
        MpForkVar(GreySlice<uint8_t, 0>, IP_FramePixelSize, (uint8_t*)KeyBuf.display,
                  (const uint8_t*)source, step, off);
    else
        MpForkVar(GreySlice<uint16_t, 4>, IP_FramePixelSize, (uint16_t*)KeyBuf.display,
                  (const uint16_t*)source, step, off);
}

void KeyResultView() {
    Views(nullptr);
}

void KeyCompView() {
    if (KeyCurrent) Views(KeyCurrent->compColor);
}

void KeyExpandToRGBA(void* destination, const void* source, int alphaFlag, int alphaValue) {
    if (!destination || !source) return;
    // Asks for a new key on the next KeyComputeMatte, whatever the bit depth turns out to be.
    if (alphaFlag) KeyMark.key = 1;
    const int bits = ClrGetBitPerChnl();
    if (bits == 8)
        MpForkVar(ExpandSlice<uint8_t, 0>, IP_FramePixelSize, (uint8_t*)destination,
                  (const uint8_t*)source, alphaFlag, alphaValue);
    else if (bits == 12 || bits == 16)
        MpForkVar(ExpandSlice<uint16_t, 4>, IP_FramePixelSize, (uint16_t*)destination,
                  (const uint16_t*)source, alphaFlag, alphaValue);
    else
        KeyDepth();
}

void KeyFilterKeyIn() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    // Gives later steps a picture to read even when no filtering has been asked for yet.
    if (!KeyBuf.filteredKeyIn) KeyBuf.filteredKeyIn = KeyBuf.keyIn;
    if (!KeyMark.keyIn) return;
    if (r->keyInFilter && KeyBuf.keyFilter && KeyBuf.keyIn) {
        KeyBuf.filteredKeyIn = KeyBuf.keyFilter;
        // Any pixel the filter leaves unwritten because of the crop then holds the unfiltered
        // key-in rather than old data.
        if (r->cropOn) std::memcpy(KeyBuf.keyFilter, KeyBuf.keyIn, (size_t)KeyFrameBytes(3));
        IP_Rect_Filter_Channels(KeyBuf.keyIn, KeyBuf.keyFilter, CLR_FMT_RGB, CLR_COLOUR,
                                (int)ChGetCurrentValue(r->keyInBlurWidth),
                                (int)ChGetCurrentValue(r->keyInBlurHeight), 0);
    } else {
        KeyBuf.filteredKeyIn = KeyBuf.keyIn;
    }
    // Hands the work down the chain: a new key-in needs a new conversion, and that a new key.
    KeyMark.keyIn = 0;
    KeyMark.conversion = 1;
    KeyMark.key = 1;
}

void KeyConvertKeyIn() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyFilterKeyIn();
    if (!KeyMark.conversion) return;
    switch (r->keyRange) {
    case KEY_RGB:
    case KEY_CHANNEL:
        // No copy is made, so keySource may be the key-in buffer itself and must not be written
        // to.
        KeyBuf.keySource = KeyBuf.filteredKeyIn;
        break;
    case KEY_YUV:
        IP_RGB_to_YUV_Buffer(KeyBuf.filteredKeyIn, CLR_FMT_RGB, KeyBuf.conversion, CLR_FMT_YUV);
        KeyBuf.keySource = KeyBuf.conversion;
        break;
    case KEY_HLS:
        IP_RGB_to_HLS_Buffer(KeyBuf.filteredKeyIn, CLR_FMT_RGB, KeyBuf.conversion, CLR_FMT_HLS);
        KeyBuf.keySource = KeyBuf.conversion;
        break;
    default:
        assert(!"key: a key method other than RGB, YUV, HLS or channel");
    }
    KeyMark.conversion = 0;
    KeyMark.key = 1;
}

// Draws the mask lasso into the mask buffer, feathered, then blurs it in place if asked. It leaves
// the mask lasso as the current one.
void KeyMaskRender() {
    KeyRecord* r = KeyCurrent;
    if (!r || !r->maskOn || !KeyMark.mask || !KeyBuf.mask) return;
    LassoSet(r->maskLasso);
    LassoSetFeather(r->featherOn, (float)r->featherWidth);
    static const float one[4] = {1, 1, 1, 0}, zero[4] = {0, 0, 0, 0};
    // Modes 0 and 1 pass the two colours one way round and modes 2 and 3 the other, so the higher
    // pair works with the complementary mask.
    if (r->maskMode == 0 || r->maskMode == 1)
        LassoRender(KeyBuf.mask, CLR_FMT_MONO, one, zero);
    else if (r->maskMode == 2 || r->maskMode == 3)
        LassoRender(KeyBuf.mask, CLR_FMT_MONO, zero, one);
    if (r->maskFilter)
        KeyBoxMatte(KeyBuf.mask, KeyBuf.mask, (int)ChGetCurrentValue(r->maskBlurWidth),
                    (int)ChGetCurrentValue(r->maskBlurHeight));
    KeyMark.mask = 0;
}

void KeyMaskSetShapeIndex() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    LassoSet(r->maskLasso);
    // The shapes channel holds shape numbers, so its value at this frame says which stored shape,
    // or what point between two, the lasso takes.
    LassoKeyMotionIndex(ChGetInterpolatedValue(r->shapes, CurrentFrame()));
}

// Stores the mask's present shape at the current frame. Value-locked keys carry shape numbers that
// count up in frame order, so the number for this frame is the count of locked keys before it. The
// loop relies on the keys being sorted by frame.
void KeyMaskKeyShape() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    Channel* s = r->shapes;
    const float now = CurrentFrame();
    int n = 0;
    size_t i = 0;
    for (; i < s->keys.size() && s->keys[i].frame < now; i++)
        if (s->keys[i].valueLock) n++;
    LassoSet(r->maskLasso);
    // A key already stands on this frame: its shape is replaced and no number moves.
    if (i < s->keys.size() && s->keys[i].frame == now) {
        LassoKeyReplaceIndex(n);
        return;
    }
    if (CL->Keys >= LASSO_MAX_KEYS) return; // the shape table is full: no key without a shape
    // Makes room before the new key exists, so that it is not shifted itself. With keys 0, 1, 2 at
    // frames 10, 20, 30, keying frame 15 gives n = 1: the later two become 2 and 3, and the new
    // key takes 1.
    for (ChannelKeyRecord& k : s->keys)
        if (k.value >= (float)n) k.value += 1;
    s->keysChanged = 1;
    ChSetValue(s, (float)n);
    ChKey(s, now, 1);
    if (ChannelKeyRecord* k = ChGetKeyFromFrame(s, now)) {
        // The value lock is what the count above and KeyMaskUnkeyShape recognise a shape key by.
        k->valueLock = 1;
        k->deleteLock = 1;
    }
    LassoKeyBeforeIndex(n);
}

// The reverse of KeyMaskKeyShape. A key without the value lock has no shape of its own, so it is
// removed without touching the lasso or the other keys.
void KeyMaskUnkeyShape() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    Channel* s = r->shapes;
    const float now = CurrentFrame();
    ChannelKeyRecord* key = ChGetKeyFromFrame(s, now);
    if (!key) return;
    if (key->valueLock) {
        // Copied first, because the loop below also lowers this key's own value.
        const int b = (int)key->value;
        LassoSet(r->maskLasso);
        LassoKeyRemoveIndex(b);
        // Closes the gap in the numbering: after shape 1 of 0, 1, 2, 3 goes, keys 2 and 3 become 1
        // and 2.
        for (ChannelKeyRecord& k : s->keys)
            if (k.value >= (float)b) k.value -= 1;
        s->keysChanged = 1;
    }
    ChRemoveKey(s, now);
}

// Reads the box of whichever lasso is current, so the crop lasso has to be selected before the
// call. Fractions are cut off.
void KeyCropBoxChanged() {
    KeyRecord* r = KeyCurrent;
    if (!r || !CL) return;
    r->cropX1 = (int32_t)CL->Box.x1;
    r->cropY1 = (int32_t)CL->Box.y1;
    r->cropX2 = (int32_t)CL->Box.x2;
    r->cropY2 = (int32_t)CL->Box.y2;
}

void KeyLassosActivate() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    // LassoSet changes the current lasso, so the caller's choice is kept here and put back at the
    // end.
    LassoRecord* before = CL;
    LassoSet(r->maskLasso);
    // The mask lasso needs setMenu 1 and the crop lasso setMenu 0, so the two conditions never
    // hold together.
    LassoSetActive(r->setMenu == 1 && r->matteMenu == 3);
    LassoSet(r->cropLasso);
    LassoSetActive(r->setMenu == 0);
    CL = before;
}

// The drawing is a hook that starts out null; until one is installed this does nothing.
void KeyLassosDraw() {
    if (KeyLassosDrawFunction) KeyLassosDrawFunction();
}

void KeyErodeAction(int on) {
    if (!KeyCurrent) return;
    KeyCurrent->erodeOn = on;
    // Erode works over the matte in place, so the matte before it is gone and the whole key has to
    // be run again.
    KeyMark.key = 1;
    KeyComputeMatte();
}

void KeyShrinkAction(int on) {
    if (!KeyCurrent) return;
    KeyCurrent->shrinkOn = on;
    KeyMark.key = 1;
    KeyComputeMatte();
}

namespace {
// Phase 0 comes before the value changes and takes the undo snapshot; phase 1 is ignored. Any
// other phase pushes the value, and recomputes only if the operation is switched on.
void WidthAction(int phase, NumericRecord* value, int on) {
    if (!KeyCurrent) return;
    if (phase == 0) {
        KeyUndoSnapshot();
        return;
    }
    if (phase == 1) return;
    KeyPushValue(value);
    if (on) {
        KeyMark.key = 1;
        KeyComputeMatte();
    }
}
} // namespace

void KeyErodeWidthAction(int phase) {
    if (KeyCurrent) WidthAction(phase, &KeyValues.erodeWidth, KeyCurrent->erodeOn);
}

void KeyShrinkWidthAction(int phase) {
    if (KeyCurrent) WidthAction(phase, &KeyValues.shrinkWidth, KeyCurrent->shrinkOn);
}

void KeyInvertAction(int on) {
    if (!KeyCurrent) return;
    KeyCurrent->invertOn = on;
    // Only marks the key after the table is updated; the matte itself changes at the next
    // KeyComputeMatte.
    KeyUpdateLevelTable();
    KeyMark.key = 1;
}

void KeySetMenuAction(int value) {
    if (!KeyCurrent) return;
    KeyCurrent->setMenu = value;
    // Activation depends on the menu value just stored and comes before the drawing, so the lassos
    // are drawn in their new state.
    KeyLassosActivate();
    KeyLassosDraw();
}

void KeyMatteMenuAction(int value) {
    if (!KeyCurrent) return;
    KeyCurrent->matteMenu = value;
    KeyLassosActivate();
    KeyLassosDraw();
}
