// The colour page's widgets: histogram, curve editor and vectorscope items, and the range rows,
// bound to the page's current correction record.
#include "colour/colourwidgets.h"

#include "channel/channel.h"
#include "colour/colourpage.h"
#include "colour/colourplain.h"
#include "colour/vectorscope.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <algorithm>
#include <vector>

// Ties the histogram, curve editor, vectorscope and range rows to ColourRecord. ColourWidgetsLoad
// copies the record into the histogram and the rows, while the curve editor works directly on the
// record's curve channel. Histogram edits return through Store as channel values at the current
// frame, and range edits go straight into the plain settings. Record edits take a module backup
// before the first write and end in ColourShowResult, which renders and redraws.
HistRecord ColourHistogram{};
CurveEditRecord ColourCurveEditor{};
int32_t ColourHistChannel = 0;
int32_t ColourCurveChannel = 0;
int32_t ColourScopeSource = 1;
NumericFloatRecord ColourScopeZoom{1, 1, 1000, 0.1f};
NumericFloatRecord ColourRangeShadows{37.5f, 0, 100, 0.5f};
NumericFloatRecord ColourRangeHighlights{62.5f, 0, 100, 0.5f};
NumericFloatRecord ColourRangeSoftness{12.5f, 0, 50, 0.5f};

namespace {

const float kTint[4][3] = {
    {0.9f, 0.9f, 0.9f}, {0.95f, 0.35f, 0.35f}, {0.35f, 0.9f, 0.35f}, {0.4f, 0.5f, 1.0f}};

// Writes one channel's value at the current frame, keyed as the value rows key.
void Store(Channel* c, float value) {
    if (!c) return;
    const float f = float(ModuleFrameNumeric.value);
    ChannelKeyRecord* key = ChGetKeyFromFrame(c, f);
    // A locked key on this frame leaves the channel untouched, so the test comes before
    // ChSetValue.
    if (key && ChKeyGetValueLock(key)) return;
    ChSetValue(c, value);
    // With AutoKey off, a key already on this frame is still updated, but no new one is made.
    if (ColourInfo.AutoKey || key) ChKey(c, f, 1);
}

// True while a drag has already taken its backup, so that one undo covers the whole drag. Shared
// by ColourHistogramExpose and ColourRowEdit.
bool BackedUp = false;

// Takes no backup, since ColourCurveAction made one before the press began.
void CurveChanged(int flag) {
    if (flag) {
        ColourShowResult();
        MenuUpdate(&ColourCurveEditor, 1);
    }
}

} // namespace

void ColourShowResult() {
    // No frame has number -1, so the earlier result cannot pass for the current one when
    // ModuleCurrentFrame runs.
    ColourInfo.Rendered = -1;
    ModuleCurrentFrame();
    if (GraphicsInitFlag) ViewingDraw(1);
}

void ColourWidgetsInit() {
    HistReset(&ColourHistogram);
    HistSetExposeCallback(&ColourHistogram, ColourHistogramExpose, nullptr);
    HistSetCurrentChannel(&ColourHistogram, ColourHistChannel);
    // A pointer function that is already set stays in place.
    if (!CorrPointerGetFunction()) CorrPointerSetFunction(ColourPointer);
}

void ColourWidgetsLoad() {
    CorrRecord* r = ColourRecord;
    if (!r) return;
    // At least 1, matching the bin count worked out in ColourHistogramDraw.
    ColourHistogram.lmt = std::max<int>(1, ClrGetLmt());
    for (int ch = 0; ch < HIST_CHANNELS; ch++) {
        int v[4];
        // The channels are read at their current value, clipped to their own range, then cut to
        // whole levels: 12.9 becomes 12.
        for (int k = 0; k < 4; k++)
            v[k] = int(ChClipValue(r->hist[ch][k], ChGetCurrentValue(r->hist[ch][k])));
        HistSetMinMaxInput(&ColourHistogram, ch, v[CORR_MIN_IN], v[CORR_MAX_IN]);
        HistSetMinMaxOutput(&ColourHistogram, ch, v[CORR_MIN_OUT], v[CORR_MAX_OUT]);
    }
    // The record holds fractions and the rows show percentages: 0.375 appears as 37.5.
    // ColourRangeChanged divides by 100 on the way back.
    ColourRangeShadows.value = r->plain.range.e * 100;
    ColourRangeHighlights.value = r->plain.range.h * 100;
    ColourRangeSoftness.value = r->plain.range.s * 100;
    MenuUpdate(&ColourHistogram, 1);
    for (const void* v : {&ColourRangeShadows, &ColourRangeHighlights, &ColourRangeSoftness})
        MenuUpdate(v, 1);
    ColourPlainLoad();
}

// A nonzero flag stores the four limits of the current channel, with a backup on the first such
// call only. A zero flag stores nothing and clears BackedUp, so the next drag gets its own backup.
void ColourHistogramExpose(HistRecord* h, int flag) {
    CorrRecord* r = ColourRecord;
    if (!r || !h) return;
    const int ch = std::clamp(h->channel, 0, HIST_CHANNELS - 1);
    if (flag) {
        if (!BackedUp) ModuleBackup(&ColourInfo, 1);
        BackedUp = true;
        for (int k = 0; k < 4; k++)
            Store(r->hist[ch][k], float(h->range[ch][k]));
        ColourShowResult();
        MenuUpdate(h, 1);
        return;
    }
    BackedUp = false;
    ColourShowResult();
    MenuUpdate(h, 1);
}

int ColourPointer(int* x, int* y) {
    // Without a pen reader the pressure is 0, but the position is still filled in.
    const int pressure = MenuDevice.penRead ? MenuDevice.penRead() : 0;
    *x = PointerX;
    *y = PointerY;
    return pressure;
}

// The histogram and the vectorscope both take their image from here. The result can be null, which
// the draw functions test before counting.
const void* ColourScopeBuffer() {
    return ColourScopeSource ? ColourInfo.Result : ColourInfo.Buffer[0];
}

void ColourHistogramAction() {
    if (!ColourRecord) return;
    HistSetCurrentChannel(&ColourHistogram, ColourHistChannel);
    HistHandlePointerPress(&ColourHistogram);
}

void ColourHistogramDraw() {
    if (!GraphicsInitFlag) return;
    HistRecord* h = &ColourHistogram;
    HistSetCurrentChannel(h, ColourHistChannel);
    HistSetViewport(h, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    // One bin for each level from 0 to the limit: a limit of 255 needs 256.
    const int res = std::max<int>(1, ClrGetLmt()) + 1;
    // One zero-filled block shared by all channels, with channel k starting at k * res; at 256
    // levels channel 2 starts at 512.
    std::vector<uint32_t> counts(size_t(res) * HIST_CHANNELS);
    uint32_t* c[HIST_CHANNELS];
    for (int k = 0; k < HIST_CHANNELS; k++)
        c[k] = counts.data() + size_t(k) * res;
    const void* buffer = ColourScopeBuffer();
    if (buffer) HistCount(buffer, c);
    HistSetZoom(h, ColourScopeZoom.value);
    // No more bins than canvas pixels, and between 1 and 256: a canvas 180 wide gets 180.
    const int bins = std::min(256, std::max(1, ButtonCanvasRight - ButtonCanvasLeft));
    HistDraw(h, buffer ? c[h->channel] : nullptr, -bins);
}

void ColourHistChannelChanged() {
    HistSetCurrentChannel(&ColourHistogram, ColourHistChannel);
    MenuUpdate(&ColourHistogram, 1);
}

void ColourCurveAction() {
    CorrRecord* r = ColourRecord;
    if (!r) return;
    ModuleBackup(&ColourInfo, 1);
    CurveEditHandlePointerPress(&ColourCurveEditor, r->curve[std::clamp(ColourCurveChannel, 0, 3)],
                                CurveChanged);
    ColourShowResult();
}

void ColourCurveDraw() {
    if (!GraphicsInitFlag) return;
    CurveEditSetViewport(&ColourCurveEditor, ButtonCanvasLeft, ButtonCanvasRight,
                         ButtonCanvasBottom, ButtonCanvasTop);
    const int ch = std::clamp(ColourCurveChannel, 0, 3);
    CurveEditDraw(&ColourCurveEditor, ColourRecord ? ColourRecord->curve[ch] : nullptr, kTint[ch]);
}

void ColourCurveReset() {
    CorrRecord* r = ColourRecord;
    if (!r) return;
    ModuleBackup(&ColourInfo, 1);
    // A fresh record's curve is the identity at the program's depth.
    if (CorrRecord* fresh = CorrAllocate("curve")) {
        const int ch = std::clamp(ColourCurveChannel, 0, 3);
        // Only the selected curve is replaced; the record's other curves keep their keys.
        ChCopyKeys(fresh->curve[ch], r->curve[ch], 0);
        r->curve[ch]->interpolation = fresh->curve[ch]->interpolation;
        // The slopes depend on the keys, so they are updated after the copy.
        r->curve[ch]->keysChanged = 1;
        ChUpdateSlopes(r->curve[ch]);
        CorrDispose(&fresh);
    }
    ColourShowResult();
    MenuUpdate(&ColourCurveEditor, 1);
}

void ColourScopeDraw() {
    if (!GraphicsInitFlag) return;
    std::vector<uint32_t> density(size_t(VECTORSCOPE_SIZE) * VECTORSCOPE_SIZE);
    const void* buffer = ColourScopeBuffer();
    if (buffer) VectorscopeCount(buffer, density.data());
    VectorscopeDraw(buffer ? density.data() : nullptr, ColourScopeZoom.value, ButtonCanvasLeft,
                    ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
}

void ColourScopeChanged() {
    // Only the view changes, so the menu is redrawn with no backup and no new render.
    MenuReDraw = 1;
}

// Tells the caller whether to write its rows to the record, and takes the backup beforehand.
// Opening a row only clears BackedUp.
bool ColourRowEdit(int phase) {
    if (!ColourRecord || phase == NUMERIC_UPDATED) return false;
    if (phase == NUMERIC_OPENED) {
        BackedUp = false;
        return false;
    }
    if (!BackedUp) ModuleBackup(&ColourInfo, 1);
    // Two drag steps and a final edit make one backup: the first step takes it, the second finds
    // BackedUp set, and the final phase skips it too, then clears the flag. A typed value with no
    // drag takes its own.
    BackedUp = phase == NUMERIC_DRAG_STEP;
    return true;
}

void ColourRangeChanged(int phase) {
    if (!ColourRowEdit(phase)) return;
    CorrRecord* r = ColourRecord;
    r->plain.range.e = ColourRangeShadows.value / 100;
    r->plain.range.h = ColourRangeHighlights.value / 100;
    r->plain.range.s = ColourRangeSoftness.value / 100;
    ColourShowResult();
}
