// The paint page's start-up and exit initialisers, and the brush preview the colour picker draws
// with the paint page's brushes.
#include "paint/paintpage.h"

#include "base/error.h"
#include "base/message.h"
#include "base/settings.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/viewing.h"
#include "paint/paintauto.h"
#include "paint/paintbrush.h"
#include "paint/paintchannelpage.h"
#include "paint/paintconfig.h"
#include "paint/paintdab.h"
#include "paint/paintfilltool.h"
#include "paint/paintgl.h"
#include "paint/paintpalettemem.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"
#include "paint/paintview.h"

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Prepares the paint page's shared state, releases it again, and lends the page's brush to the
// colour picker. PaintInit works in dependency order: colours scaled to the channel limit, viewer
// and GL, brushes, default settings, then the contexts filled from those settings. PaintUnInit
// gives back the palette, brushes, channel editor and viewer. The preview functions have no brush
// of their own: they overwrite the live brush globals, so calls must run
// PaintColorPickerInitBrush, then pressure and draw calls, then PaintColorPickerUninitBrush. Saved
// carries the replaced values between them, and its active flag tells whether there is anything to
// put back.
ViewingRecord* PaintViewer = nullptr;
int PaintFirstStart = 1;
int PaintSavedPressureCorrection = 0;

namespace {

// Rounds to the nearest level, halves upwards: 0.5 with a limit of 255 is 127.5 and becomes 128.
// The fraction has to lie in 0 to 1, since the cast to 16 bits does no clamping.
uint16_t ChannelLevel(float v, int limit) {
    return uint16_t(std::lround(double(v) * limit));
}

PaintColour LimitedColour(float r, float g, float b, float a, int limit) {
    return {ChannelLevel(r, limit), ChannelLevel(g, limit), ChannelLevel(b, limit),
            ChannelLevel(a, limit)};
}

// The brush directory: the configured one, "~" the installation directory; the shipped
// brushes when none is configured.
std::string BrushPath() {
    const char* d = BrushDirectory[0] ? BrushDirectory : "~/brush";
    // Only a leading "~" is replaced, and the text after it is joined on as it stands: "~/brush"
    // under a base of "/opt/p" gives "/opt/p/brush", the slash coming from the configured text.
    if (d[0] == '~') return std::string(BaseDirectory) + (d + 1);
    return d;
}

// What the preview replaced, put back when it ends.
struct PreviewSaved {
    // True from a successful preview start until its end. The draw and end functions do nothing
    // while it is false.
    bool active = false;
    int16_t brush = 0;
    int size = 0, rate = 0, pressure = 0;
    int sizeSource = 0, rateSource = 0, pressureSource = 0, jitterSource = 0, directionSource = 0,
        rollSource = 0, colourSource = 0;
    // Copied with sizeof in both directions, so it must keep the exact size of BrushPressureMap.
    uint32_t map[BRUSH_PRESSURE_MAP_SIZE] = {};
} Saved;

// A press in fill mode: the fill reads and writes the destination (PaintFillAt turns to the mask
// in mask-draw mode), so the undo copy it takes is the picture before it. The fill changes the
// buffers only: the canvas, which the next stroke paints over and reads back, shows them again.
void FillAtPointer() {
    p_fillAtPointer(PaintDestinationPBuf, PaintDestinationPBuf);
    // The pushed groups include the draw buffer and the scissor box, so the pop undoes both
    // changes made for the redraw.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(GL_FRONT);
    PaintScissorCanvas(TILE_DUMMY, 1);
    PaintDoRedrawCanvas();
    glPopAttrib();
}

// A press in auto-paint mode: like a stroke, from a reveal that is up to date.
void AutoPaint() {
    PaintContext c;
    PaintGetContext(&c);
    PaintPrepareIfDirty(&c);
    PaintAutoPaint(&c);
}

} // namespace

void PaintInstallCanvasTools() {
    PaintFillAtPointerHook = FillAtPointer;
    PaintAutoPaintHook = AutoPaint;
}

void PaintClearWideScreen() {
    PaintWideScreen = 0;
}

void PaintInit() {
    MessageDisplay(121);
    const int limit = ClrGetLmt();
    MaskColor = LimitedColour(1.0f, 0.5f, 0.5f, 0.0f, limit);
    PaintColor = LimitedColour(1.0f, 1.0f, 1.0f, 0.0f, limit);
    OldPaintColor = LimitedColour(1.0f, 1.0f, 1.0f, 0.0f, limit);
    WipeColor = LimitedColour(1.0f, 1.0f, 1.0f, 0.0f, limit);
    PaintColorYuv = {0, 0, uint16_t(limit), 0};
    FillRangeNumeric.maximum = limit;
    FillRangeNumeric.value = ClrGetBitPerChnl() == 12 ? 800 : 50;
    // The test for an existing viewer keeps a second call from replacing, and so losing, the one
    // already held. ViewingOpen may fail, in which case the page goes on with a null PaintViewer.
    if (GraphicsInitFlag && FrameWidth > 0 && !PaintViewer) {
        PaintViewer = ViewingOpen(FrameWidth, FrameHeight, 0);
        if (PaintViewer) ViewingSetViewer(PaintViewer, IP_Buffer, int(FrameBufferSize));
    }
    Graphics3Buffers = 0;
    if (GraphicsInitFlag) PaintInitGL();
    PaintInitCircleLUT();
    // The crops start at the frame's edges, so at first nothing is cut off. With a FrameWidth of
    // 1920 the left crop starts at 0 and the right one at 1919, both limited to 0 to 1919.
    PaintCropLeftNumeric = {0, 0, FrameWidth - 1, 1};
    PaintCropRightNumeric = {FrameWidth - 1, 0, FrameWidth - 1, 1};
    PaintCropBottomNumeric = {0, 0, FrameHeight - 1, 1};
    PaintCropTopNumeric = {FrameHeight - 1, 0, FrameHeight - 1, 1};
    const std::string brushes = BrushPath();
    // Opening the directory is only a test that it can be read; the handle is closed at once.
    // PaintBrushDirectory is filled before InitBrushes runs and stays untouched when the test
    // fails.
    if (DIR* d = opendir(brushes.c_str())) {
        closedir(d);
        std::snprintf(PaintBrushDirectory, sizeof PaintBrushDirectory, "%s", brushes.c_str());
        InitBrushes();
    } else {
        // Without brushes nothing paints; the rest of the program runs on.
        std::fprintf(stderr, "PAINT      : no brush directory %s\n", brushes.c_str());
    }
    PaintSetDefaultSettings();
    PaintInstallCanvasTools();
    PaintChannelEditorInit();
    // Comes after the default settings, so that every context starts as a snapshot of them.
    for (PaintContext& set : gPaintContext)
        PaintGetContext(&set);
    PaintInitPalette();
}

void PaintUnInit() {
    PaintUnInitPalette();
    PaintFreeBrushes();
    PaintChannelEditorUnInit();
    if (PaintViewer) {
        ViewingClose(PaintViewer);
        // Cleared so that a later PaintInit opens a new viewer instead of keeping a closed one.
        PaintViewer = nullptr;
    }
}

// ---- The colour picker's brush preview ----

void PaintColorPickerInitBrush(float size, float rate, float pressure) {
    // Without brushes Saved.active stays false, which turns the matching draw and end calls into
    // no-ops. Saved holds one set of values, so each start needs its end before the next start.
    if (!Brushes || BrushItemCount <= 0) return;
    Saved.active = true;
    Saved.brush = PaintBrush;
    Saved.size = BrushSizeNumeric.value, Saved.rate = BrushRateNumeric.value;
    Saved.pressure = BrushPressureNumeric.value;
    Saved.sizeSource = BrushSizeSource, Saved.rateSource = BrushRateSource;
    Saved.pressureSource = BrushPressureSource, Saved.jitterSource = BrushJitterSource;
    Saved.directionSource = BrushDirectionSource, Saved.rollSource = BrushRollSource;
    Saved.colourSource = BrushColorSource;
    std::memcpy(Saved.map, BrushPressureMap, sizeof Saved.map);
    PaintBrush = 0;
    // The casts drop the fraction: a size of 12.9 previews as 12.
    BrushSizeNumeric.value = int(size);
    BrushRateNumeric.value = int(rate);
    BrushPressureNumeric.value = int(pressure);
    BrushSizeSource = PAINT_SOURCE_CONSTANT;
    BrushRateSource = PAINT_SOURCE_CONSTANT;
    BrushPressureSource = PAINT_SOURCE_PRESSURE;
    BrushRollSource = BrushJitterSource = BrushDirectionSource = PAINT_SOURCE_OFF;
    BrushColorSource = PAINT_SOURCE_TARGET;
    if (GraphicsInitFlag) PaintSetupBrushTexture();
    // Brush 0 brings its own pressure map. The live map must already be in Saved by now, as this
    // copy overwrites it.
    std::memcpy(BrushPressureMap, Brushes[0].pressureMap, sizeof BrushPressureMap);
    // Run after the brush globals have changed; the end of the preview repeats this call and the
    // rate call after restoring them.
    SetDrawBrushFunctions();
    PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
}

// Writes the live pressure setting without looking at Saved.active, so it belongs between the
// start and end of a preview, where the old value is put back afterwards.
void PaintColorPickerSetPressure(float pressure) {
    BrushPressureNumeric.value = int16_t(pressure);
}

void PaintColorPickerDrawBrush(void*, int x, int y) {
    if (!Saved.active || !GraphicsInitFlag) return;
    // DrawBrush is given no position, so the pointer globals are moved to x, y for this one dab
    // and then restored for the rest of the program.
    const short px = PointerX, py = PointerY;
    PointerX = short(x), PointerY = short(y);
    float colour[3];
    float rgba[4];
    PaintColourToFloat(PaintColor, rgba);
    colour[0] = rgba[0], colour[1] = rgba[1], colour[2] = rgba[2];
    DrawBrush(colour, 0, -1, nullptr);
    PointerX = px, PointerY = py;
}

void PaintColorPickerUninitBrush() {
    if (!Saved.active) return;
    // Cleared first, so a second end call returns early and cannot write stale values over
    // settings changed since.
    Saved.active = false;
    PaintBrush = Saved.brush;
    BrushSizeNumeric.value = Saved.size, BrushRateNumeric.value = Saved.rate;
    BrushPressureNumeric.value = Saved.pressure;
    BrushSizeSource = Saved.sizeSource, BrushRateSource = Saved.rateSource;
    BrushPressureSource = Saved.pressureSource, BrushJitterSource = Saved.jitterSource;
    BrushDirectionSource = Saved.directionSource, BrushRollSource = Saved.rollSource;
    BrushColorSource = Saved.colourSource;
    std::memcpy(BrushPressureMap, Saved.map, sizeof BrushPressureMap);
    SetDrawBrushFunctions();
    PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
    if (GraphicsInitFlag) PaintSetupBrushTexture();
}
