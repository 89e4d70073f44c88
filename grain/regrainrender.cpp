// Rendering of the grain-synthesis node: what the changed cells ask for, then noise, filters
// and the table application over the area.
#include <algorithm>

#include "frame/colordepth.h"
#include "grain/filmstock.h"
#include "grain/grainkernels.h"
#include "grain/regrain.h"
#include "menu/cursor.h"

namespace {

// The two mono stocks form one group here: render compares the group before and after a stock
// change to decide whether all three noises are drawn again.
bool MonochromeStock(int stock) {
    return stock == FILM_STOCK_MONO || stock == GRAIN_STOCK_CUSTOM_MONO;
}

} // namespace

// Calls nest through the counter: two busyOn and two busyOff change the cursor just twice, at 0 to
// 1 and back at 1 to 0, so each busyOn needs its busyOff.
void ReGrainNode::busyOn() {
    if (busy++ == 0) CursorChange(0);
}

void ReGrainNode::busyOff() {
    if (--busy == 0) CursorChange(1);
}

// Collects one bit per piece of work and channel in dirty, rebuilds filters and then tables,
// settles the area and hands it to renderArea. Returns the bits, or 0 when nothing was rendered.
int ReGrainNode::render(int f, int flags) {
    // While a crop corner is still marked -1 the call ends before any cell is consumed, so pending
    // edits wait for a later render.
    if (crop.value == 1 && (cropX1.changed == -1 || cropY1.changed == -1 || cropX2.changed == -1 ||
                            cropY2.changed == -1))
        return 0;
    if (!front || !grain || !work) return 0;
    frame = f;
    // Only the table bits of the caller's flags count; the rest of the work is derived from the
    // cells and the frame number.
    int dirty = flags & (GRAIN_LUT_RED | GRAIN_LUT_GREEN | GRAIN_LUT_BLUE);
    if (frame != renderedFrame) dirty |= GRAIN_NOISE_RED | GRAIN_NOISE_GREEN | GRAIN_NOISE_BLUE;

    // A radius changes the filter, the noise and, through the compensation, the grain tables of
    // its channel, so the same parameters give the same grain whatever the order of the edits.
    dirty |= GrainConsume(redRadiusX, 0x241);
    // 0x482 is 0x002 (X filter), 0x080 (noise) and 0x400 (tables) of green; the Y radii use 0x008
    // to 0x020 for their filter.
    dirty |= GrainConsume(greenRadiusX, 0x482);
    dirty |= GrainConsume(blueRadiusX, 0x904);
    dirty |= GrainConsume(redRadiusY, 0x248);
    dirty |= GrainConsume(greenRadiusY, 0x490);
    dirty |= GrainConsume(blueRadiusY, 0x920);

    // Tested before the stock cell is consumed, while applied still stands beside value. Crossing
    // between mono and colour redraws the noise (0x1c0); other stock changes ask for the tables
    // alone (0xe00).
    if (MonochromeStock(filmStock.applied) != MonochromeStock(filmStock.value)) dirty |= 0x1c0;
    dirty |= GrainConsume(filmStock, 0xe00);
    dirty |= GrainConsume(fStop, 0xe00);
    dirty |= GrainConsume(backMode, GRAIN_MODE);
    dirty |= GrainConsume(matteMode, GRAIN_MODE);

    NodeFloatParam* rx[3] = {&redRadiusX, &greenRadiusX, &blueRadiusX};
    NodeFloatParam* ry[3] = {&redRadiusY, &greenRadiusY, &blueRadiusY};
    for (int c = 0; c < 3; c++) {
        if (dirty & (GRAIN_FILTER_X_RED << c))
            filterX[c].bias = buildFilter(rx[c]->value, filterX[c].a, filterX[c].b, filterX[c].c);
        if (dirty & (GRAIN_FILTER_Y_RED << c))
            filterY[c].bias = buildFilter(ry[c]->value, filterY[c].a, filterY[c].b, filterY[c].c);
    }

    const int depth = ClrGetBitPerChnl();
    // The tables are touched only when the current depth is the one they were set up for;
    // otherwise gain and curve edits stay unconsumed.
    const bool tables = (depth == 8 || depth == 12) && depth == lutDepth;
    if (tables) {
        NodeFloatParam* gains[3] = {&redGain, &greenGain, &blueGain};
        NodeFlagParam* curveCells[3] = {&redCurveChanged, &greenCurveChanged, &blueCurveChanged};
        Channel* curve[3] = {redCurve, greenCurve, blueCurve};
        const int stock = std::clamp(filmStock.value, 0, 8);
        for (int c = 0; c < 3; c++) {
            const int bit = GRAIN_LUT_RED << c;
            // Only the cell the stock uses is consumed: a gain moved under a custom stock stays
            // pending until a film stock is chosen.
            if (stock < GRAIN_STOCK_CUSTOM)
                dirty |= GrainConsume(*gains[c], bit);
            else
                dirty |= GrainConsume(*curveCells[c], bit);
            if (!(dirty & bit)) continue;
            if (stock < GRAIN_STOCK_CUSTOM) {
                using Build =
                    void (*)(const FilmStock*, float, float, float, float, float*, float*);
                static const Build b8[3] = {buildRedLut8, buildGreenLut8, buildBlueLut8};
                static const Build b12[3] = {buildRedLut12, buildGreenLut12, buildBlueLut12};
                (depth == 12 ? b12 : b8)[c](stocks[stock], gains[c]->value, rx[c]->value,
                                            ry[c]->value, fStop.value, lutGain[c], lutOffset[c]);
            } else if (depth == 12) {
                // Custom curves take the place of stock, gain and f-stop; only the radii still
                // enter the table.
                buildCustomLut12(curve[c], rx[c]->value, ry[c]->value, lutGain[c], lutOffset[c]);
            } else {
                buildCustomLut8(curve[c], rx[c]->value, ry[c]->value, lutGain[c], lutOffset[c]);
            }
        }
    }

    if (crop.value) {
        // The corners may come in any order: cropX1 300 and cropX2 120 give the area 120 to 300,
        // both ends included.
        areaX1.value = std::min(cropX1.value, cropX2.value);
        areaY1.value = std::min(cropY1.value, cropY2.value);
        areaX2.value = std::max(cropX1.value, cropX2.value);
        areaY2.value = std::max(cropY1.value, cropY2.value);
    } else {
        areaX1.value = 0;
        areaY1.value = 0;
        areaX2.value = frameWidth - 1;
        areaY2.value = frameHeight - 1;
    }
    // The area never leaves the bound frame.
    areaX1.value = std::clamp(areaX1.value, 0, frameWidth - 1);
    areaX2.value = std::clamp(areaX2.value, 0, frameWidth - 1);
    areaY1.value = std::clamp(areaY1.value, 0, frameHeight - 1);
    areaY2.value = std::clamp(areaY2.value, 0, frameHeight - 1);
    // Consumed after the clamp, so the final area counts. A changed area needs new noise, since
    // grain is made only inside the area.
    for (NodeIntParam* c : {&areaX1, &areaY1, &areaX2, &areaY2})
        dirty |= GrainConsume(*c, 0x1c0);

    if (dirty) {
        busyOn();
        renderArea(areaX1.value, areaY1.value, areaX2.value, areaY2.value,
                   tables ? dirty : dirty & 0x1ff);
        busyOff();
    }
    // Remembered so that another call on this frame does not ask for new noise by itself.
    renderedFrame = frame;
    return dirty;
}

// The corners are inclusive: x1 10 and x2 19 give w 10. Makes grain for the channels with a noise
// bit, then applies the tables to the whole area whatever the bits say.
void ReGrainNode::renderArea(int x1, int y1, int x2, int y2, int dirty) {
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w < 1 || h < 1) return;
    for (int c = 0; c < 3; c++) {
        // A channel without its noise bit keeps its filtered grain from before. Filtering must
        // start from fresh noise, or grain would be filtered twice; hence a radius sets the noise
        // bit too.
        if (!(dirty & (GRAIN_NOISE_RED << c))) continue;
        const unsigned seed = (unsigned)(c == 0   ? getRedSeed(frame)
                                         : c == 1 ? getGreenSeed(frame)
                                                  : getBlueSeed(frame));
        pipNoise(grain + c, 3, rowBytes, x1, y1, x2, y2, seed);
        // pipNoise takes the channel's base and the corners, the filters an address already at the
        // corner: rowBytes 300, y1 2, x1 10 and c 1 give 600 + 30 + 1 = 631.
        const size_t origin = (size_t)y1 * rowBytes + (size_t)x1 * 3 + c;
        const GrainFilter& fy = filterY[c];
        const GrainFilter& fx = filterX[c];
        // The vertical pass goes from grain to work and the horizontal one back, so work is
        // scratch here and all channels must be finished before the picture is written into it.
        pipFilterY(grain + origin, 3, rowBytes, work + origin, 3, rowBytes, fy.a, fy.b, fy.c,
                   fy.bias, w, h);
        pipFilterX(work + origin, 3, rowBytes, grain + origin, 3, rowBytes, fx.a, fx.b, fx.c,
                   fx.bias, w, h);
    }

    const int depth = ClrGetBitPerChnl();
    if ((depth != 8 && depth != 12) || depth != lutDepth) return;
    const GrainLuts luts{lutGain[0],   lutOffset[0], lutGain[1],
                         lutOffset[1], lutGain[2],   lutOffset[2]};
    // The result is packed from the start of work with its own stride, while the sources are read
    // at the area's place in full frame rows.
    const int outStride = regrainAreaStride(w, depth);
    const size_t bpp = depth == 12 ? 6 : 3;
    const size_t at = (size_t)y1 * rowBytes + (size_t)x1 * bpp;
    // Grain stays at one byte per sample at both depths, so x1 10 moves 30 bytes here but 60 in a
    // 12-bit picture.
    const size_t gat = (size_t)y1 * rowBytes + (size_t)x1 * 3;
    const auto* g = reinterpret_cast<const IpRGB8_s*>(grain + gat);
    const bool withMatte = matteMode.value != 0 && matte;
    // Without a back the front stands in for it; b is read only when a matte is used.
    const unsigned char* b = backMode.value == 1 && back ? back : front;
    if (depth == 8) {
        auto P = [&](const unsigned char* p) { return reinterpret_cast<const IpRGB8_s*>(p + at); };
        auto* out = reinterpret_cast<IpRGB8_s*>(work);
        if (!withMatte)
            pipApplyGrain(P(front), rowBytes, g, rowBytes, out, outStride, luts, w, h);
        else if (matteMode.value == 2)
            pipApplyGrainInv(P(front), rowBytes, P(b), rowBytes, P(matte), rowBytes, g, rowBytes,
                             out, outStride, luts, w, h);
        else
            pipApplyGrain(P(front), rowBytes, P(b), rowBytes, P(matte), rowBytes, g, rowBytes, out,
                          outStride, luts, w, h);
    } else {
        auto P = [&](const unsigned char* p) { return reinterpret_cast<const IpRGB12_s*>(p + at); };
        auto* out = reinterpret_cast<IpRGB12_s*>(work);
        // Same choice as at 8 bits: no matte takes the front alone, mode 2 the inverted kernel,
        // any other mode the plain one.
        if (!withMatte)
            pipApplyGrain(P(front), rowBytes, g, rowBytes, out, outStride, luts, w, h);
        else if (matteMode.value == 2)
            pipApplyGrainInv(P(front), rowBytes, P(b), rowBytes, P(matte), rowBytes, g, rowBytes,
                             out, outStride, luts, w, h);
        else
            pipApplyGrain(P(front), rowBytes, P(b), rowBytes, P(matte), rowBytes, g, rowBytes, out,
                          outStride, luts, w, h);
    }
}
