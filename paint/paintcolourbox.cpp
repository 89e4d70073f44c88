// The palette of the paint page: the colour boxes (a tap takes a box's colour, a hold stores the
// paint colour in it), the paintable palette strip (a tap picks the colour under the pen, a hold
// paints on it), the paint colour item, the swipe at the bottom edge that switches the button
// rows, the palette picture in the brush editor's image button and the brush pressure curve.
#include "base/log.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pixtransfer.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "ip/ipcolour.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "paint/paintbrush.h"
#include "paint/paintbrushe.h"
#include "paint/paintcanvas.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintpalette.h"
#include "paint/paintpalettemem.h"
#include "paint/paintraster.h"
#include "paint/paintsettings.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintsurface.h"
#include "paint/paintview.h"

#include "chanedit/editor.h"
#include "channel/channel.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

// Turns pen presses on the colour items into changes of PaintColor and of the Palette memory, and
// draws those items. The menu reaches the functions through SettingsTable, whose rows name an
// action, a draw function and sometimes a notify function. The boxes and the strip ask Held
// whether a press is a tap, which picks a colour, or a hold, which stores or paints one. A picked
// colour passes through ColourChanged and then on to the strokes or the paint queue. Draw
// functions also record the rectangles that painting and pen tracking use later, so they have to
// run first.
int SwipeY = 0, Swipe3Y = 2;
// Last column, inclusive, in which p_checkPaletteSwipe accepts a swipe; the range starts at
// PaletteLeft.
int16_t PaletteGraduatedRight = 799;
// When set, it decides between tap and hold in place of the timed wait, even with no graphics
// running.
int (*PaintPenHeld)() = nullptr;
int (*PaintSettingsKeyStatus)() = nullptr;
Rect GraduatedBoxRect = {0, 0, 0, 0};
// Its value is not used; its address is what MenuUpdate is given to redraw the graduated box, and
// the box's row in SettingsTable holds the same address.
int PaletteGraduatedDummy = 0;

namespace {
void RedrawGraduatedBox() {
    if (GraphicsInitFlag) MenuUpdate(&PaletteGraduatedDummy, 1);
}
} // namespace

// Called when cell 0 or 1 changes, since those are the two ends of the graduated box. It may be
// replaced or set to null.
void (*PaintGraduatedBoxRedraw)() = RedrawGraduatedBox;
void (*PaintColourPickerAbort)() = nullptr;

namespace {

constexpr int kCursorPaint = 1, kCursorClone = 8, kCursorPick = 10, kCursorPalette = 11;
// Height of the pen at the previous swipe check. Starting at 0, it keeps the first check from
// counting as a swipe.
int16_t swipeLastY = 0;
int16_t CloneOriginX = 0, CloneOriginY = 0; // where the clone offset was started

int Keys() {
    return PaintSettingsKeyStatus ? PaintSettingsKeyStatus() : KeyboardCheckStatus();
}

// The pen still down 0.2 s after the press. A pen that moves before then is held already: the
// drag is painted from where it is rather than lost to the wait.
bool Held() {
    if (PaintPenHeld) return PaintPenHeld() != 0;
    if (!GraphicsInitFlag) return false;
    const int x = PointerX, y = PointerY;
    // Twenty waits of 10000 microseconds make up the 0.2 s. A pen lifted meanwhile means a tap; a
    // move of 3 pixels on either axis ends the wait early as a hold. The reads move PointerX and
    // PointerY on, so a caller that needs the place of the press must save it beforehand.
    for (int waited = 0; waited < 200000; waited += 10000) {
        PointerWaitTime(10000);
        if (PointerRead() <= 0) return false;
        if (std::abs(PointerX - x) > 2 || std::abs(PointerY - y) > 2) return true;
    }
    return true;
}

void ColourYuv() {
    int y = 0, u = 0, v = 0;
    IP_RGB_to_YUV_Pixel(PaintColor.r, PaintColor.g, PaintColor.b, &y, &u, &v);
    // The order is V, Y, U, not Y, U, V, with the fourth value zero.
    PaintColorYuv = {uint16_t(v), uint16_t(y), uint16_t(u), 0};
}

// To be called after PaintColor is stored, so that the YUV copy and the menu items showing the
// colour follow it.
void ColourChanged() {
    ColourYuv();
    MenuUpdate(&PaintColor, 1);
}

// On the geometry page the colour is applied to the strokes; elsewhere the queue is prepared
// again, and then only for the media that p_prepareColourMedia lists.
void ColourToStrokesOrReveal() {
    if (PaintMenu == PAINT_MENU_GEOMETRY)
        PaintUpdateStrokes(PAINT_SETTING_COLOUR, 1, 1, 1);
    else
        p_prepareColourMedia();
}

Rect PaletteRect() {
    return {PaletteLeft, PaletteBottom, PaletteRight, PaletteTop};
}

// The part of the palette picture that the strip shows: its bottom left corner, as much of it
// as the strip's item holds, so that the picture never covers the rows around the item.
Rect PaletteShown() {
    // Item edges are inclusive, hence the + 1: edges 10 and 109 hold 100 columns, and if the
    // picture is at least that wide the rectangle ends at x2 = 99.
    const int w = std::min<int>(PALETTE_WIDTH, PaletteRight - PaletteLeft + 1);
    const int h = std::min<int>(PALETTE_HEIGHT, PaletteTop - PaletteBottom + 1);
    return {0, 0, w - 1, h - 1};
}

// The flow the painting on the strip runs on: the page's own, with the strip shown as it is
// painted. The dabs go straight to the front buffer, which a software GL puts on the screen
// only when it is flushed: without this the operator would see nothing until the pen lifts.
PaintFlowFunction stripFlow = nullptr;
std::chrono::steady_clock::time_point stripShown;

int StripFlow() {
    // The page's own flow runs first and its result is passed back unchanged, so the painting is
    // steered as it would be without the wrapper.
    const int on = stripFlow ? stripFlow() : 0;
    const auto now = std::chrono::steady_clock::now();
    if (GraphicsInitFlag && now - stripShown >= std::chrono::milliseconds(20)) {
        glFlush(); // at most once a frame or so: each shows the whole front
        stripShown = now;
    }
    return on;
}

// The strip's flow in place for one painting, the page's own back afterwards, also when an
// error leaves the painting.
struct StripFlowInPlace {
    StripFlowInPlace() {
        // Saving StripFlow as the flow to call would make it call itself without end.
        if (PointerFlowFunction == StripFlow) return;
        stripFlow = PointerFlowFunction;
        stripShown = std::chrono::steady_clock::now();
        PointerFlowFunction = StripFlow;
    }
    ~StripFlowInPlace() {
        // A flow that something else installed during the painting is left in place.
        if (PointerFlowFunction == StripFlow) PointerFlowFunction = stripFlow;
    }
};

// The palette picture as a frame of its whole size, for the part shown to be taken from it.
FrameHeader PalettePicture() {
    FrameHeader fh;
    // The picture lies in the Palette memory right behind the cells. The header points into it
    // without a copy, so reading the screen into this frame changes the palette itself. Callers
    // check first that Palette is not null.
    FrameHeaderInit(&fh, Palette + PALETTE_CELL_BYTES, CLR_FMT_RGBA, ClrGetBitPerChnl(),
                    PALETTE_WIDTH, PALETTE_HEIGHT);
    return fh;
}

} // namespace

void p_prepareColourMedia() {
    if (PaintMedium == PAINT_MEDIUM_SOLID || PaintMedium == PAINT_MEDIUM_WASH ||
        PaintMedium == PAINT_MEDIUM_SHADE)
        PaintQueuePrepare();
}

// The pixel must hold four bytes at 8 bits and four 16-bit words otherwise. Words at 12 bits carry
// the number in their upper bits, so 65520 becomes 4095 and 4080 becomes 255; at 16 bits they are
// kept as they are.
PaintColour PaintColourFromPixel(const void* pixel, int bits) {
    uint16_t c[4];
    if (bits == 8) {
        const auto* b = static_cast<const uint8_t*>(pixel);
        for (int i = 0; i < 4; i++)
            c[i] = b[i];
    } else {
        std::memcpy(c, pixel, sizeof c);
        if (bits == 12)
            for (auto& v : c)
                v = uint16_t(v >> 4);
    }
    return {c[0], c[1], c[2], c[3]};
}

// Takes whatever the front buffer shows at that place, a drawn cursor included, which is why
// PaintPalette removes the cursors before calling. Four words are room enough for a pixel of
// either layout.
void p_pickColourAt(int16_t x, int16_t y) {
    uint16_t pixel[4] = {};
    PaintReadPixel(GL_FRONT, pixel, x, y);
    PaintColor = PaintColourFromPixel(pixel, ClrGetBitPerChnl());
    ColourChanged();
}

void PaletteColorBox() {
    if (!Palette || !PickItem) return;
    // The boxes share this function; the item picked tells which one was pressed. The mask keeps
    // the cell number within 0 to 255.
    const int n = int(PickItem->ownValue) & 255;
    if (Held()) {
        const uint16_t c[4] = {PaintColor.r, PaintColor.g, PaintColor.b, PaintColor.a};
        PaletteSetCell(Palette, n, c);
        MenuUpdateItem(PickItem, 1);
        PaletteModified = 1;
        // Cells 0 and 1 are also the top and bottom of the graduated box and, on the geometry
        // page, two colour settings of the strokes, so storing into them has to update both.
        if (n <= 1 && PaintGraduatedBoxRedraw) PaintGraduatedBoxRedraw();
        if (PaintMenu == PAINT_MENU_GEOMETRY && n <= 1)
            PaintUpdateStrokes(n == 0 ? PAINT_SETTING_COLOUR_0 : PAINT_SETTING_COLOUR_1, 1, 1, 1);
        return;
    }
    // Saved before the new colour is taken, because PaintWipeColorBox brings this one back.
    OldPaintColor = PaintColor;
    uint16_t c[4];
    PaletteGetCell(Palette, n, c);
    PaintColor = {c[0], c[1], c[2], c[3]};
    ColourChanged();
    ColourToStrokesOrReveal();
}

void PaintPalette() {
    // Held reads the pointer on, so the place is saved first and a tap picks the colour where the
    // pen came down.
    const int16_t x = PointerX, y = PointerY;
    if (!Held()) {
        // Both cursors go before the pixel is read; otherwise the pick could return a cursor's
        // colour instead of the palette's.
        CursorOff();
        RemovePaintCursor();
        OldPaintColor = PaintColor;
        p_pickColourAt(x, y);
        CursorOn();
        ColourToStrokesOrReveal();
        return;
    }
    const int keys = Keys();
    // Sets the clone offset instead of painting: this press marks the origin, and after the pen
    // lifts the next press marks where the painting goes. Origin (300, 40) and then (340, 60) give
    // CloneX = -40 and CloneY = -20. The last wait ends that second press, so it does not paint.
    if (keys == 1 &&
        (PaintMedium == PAINT_MEDIUM_CLONE || PaintMedium == PAINT_MEDIUM_RECURSIVE_CLONE)) {
        CloneOriginX = PointerX, CloneOriginY = PointerY;
        CursorChange(kCursorClone);
        PointerWaitOff();
        PointerWaitOn();
        CursorChange(kCursorPaint);
        CloneX = int16_t(CloneOriginX - PointerX);
        CloneY = int16_t(CloneOriginY - PointerY);
        PointerWaitOff();
        return;
    }
    const Rect palette = PaletteRect();
    // Dragging sideways with this key changes the brush size by the distance moved, within the
    // numeric's limits: size 20 and a move of 7 give 27. Nothing is painted.
    if (keys == PAINT_KEY_S) {
        while (PointerRead() > 0) {
            if (PointerDeltaX == 0) continue;
            // The cursor is taken away while the old size still holds and drawn again after the
            // change, as its outline depends on the size.
            RemovePaintCursor();
            BrushSizeNumeric.value = std::clamp(BrushSizeNumeric.value + PointerDeltaX,
                                                BrushSizeNumeric.minimum, BrushSizeNumeric.maximum);
            DrawPaintCursor();
            MenuUpdate(&BrushSizeNumeric, 1);
            PaintScissor(&palette);
        }
        return;
    }
    Log("PAINT      : painting on the palette\n"); // the hold was taken: the pen paints
    CursorOff();
    RemovePaintCursor();
    // The matching glPopAttrib at the end brings the caller's scissor back, so there must be no
    // return in between.
    glPushAttrib(GL_SCISSOR_BIT);
    PaintScissor(&palette);
    if (PaintMenu == PAINT_MENU_RASTER) {
        // Lives to the end of this branch, so the page's own flow is back before the strip is read
        // from the screen.
        StripFlowInPlace shown;
        PaintAreaNow(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop);
    } else if (PaintMenu == PAINT_MENU_GEOMETRY) {
        StripFlowInPlace shown;
        // Type 6 goes to the paste hook over the same area when one is set; without the hook the
        // area is painted like the other types.
        if (paintGeometryType == 6 && PaintStrokeHook.graphicsPasteInArea)
            PaintStrokeHook.graphicsPasteInArea(PaletteLeft, PaletteRight, PaletteBottom,
                                                PaletteTop);
        else
            PaintAreaNow(PaletteLeft, PaletteRight, PaletteBottom, PaletteTop);
    }
    // Must come before the read below, or the cursor would be stored as part of the palette
    // picture.
    RemovePaintCursor();
    if (Palette) {
        PaintSetReadBuffer(GL_FRONT);
        const FrameHeader fh = PalettePicture();
        // The dabs went to the screen alone, so the shown part is read back into the picture. The
        // screen rectangle is built from the image's own extent, which keeps the two the same
        // size; the rest of the picture stays untouched.
        const Rect image = PaletteShown();
        const Rect screen = {PaletteLeft, PaletteBottom, PaletteLeft + image.x2,
                             PaletteBottom + image.y2};
        lrectreadFH(&fh, &image, &screen);
    }
    if (GraphicsInitFlag) glFlush(); // the strip as painted on show, the last dabs too
    CursorOn();
    PaletteModified = 1;
    glPopAttrib();
}

void PaintColorBox(int16_t phase) {
    // Phase 0 is the start of the press: the old colour is kept, and a hold stops the colour
    // picker and draws the menu again. Phase 1 follows the edit and passes the colour on. Other
    // phases do nothing.
    if (phase == 0) {
        OldPaintColor = PaintColor;
        if (Held()) {
            if (PaintColourPickerAbort) PaintColourPickerAbort();
            MenuDisplay();
        }
    } else if (phase == 1) {
        ColourYuv();
        ColourToStrokesOrReveal();
    }
}

// Fires on the step from above the edge into the bottom six rows. From y = 20 to y = 3 it flips;
// at y = 2 next time the last height is 3, not above 5, so a pen resting there does not flip
// again. The height is remembered on each call, also outside the strip's columns.
int p_checkPaletteSwipe(int x, int y) {
    int flipped = 0;
    if (y < 6 && swipeLastY > 5 && swipeLastY < GraphicsMaxY && x >= PaletteLeft &&
        x <= PaletteGraduatedRight) {
        p_toggleSwipe();
        flipped = 1;
    }
    swipeLastY = int16_t(y);
    return flipped;
}

// Makes the pen count as having been above the edge, so the next check inside the bottom rows can
// flip.
void p_resetSwipeTrack() {
    swipeLastY = 100;
}

void p_toggleSwipe() {
    // In this state there are three rows of buttons, and Swipe3Y goes round 2, 3, 1, 2; elsewhere
    // the swipe flips between two. Both branches keep SwipeY at 0 exactly when Swipe3Y is 2, so
    // the page can change between them without the pair disagreeing.
    if (PaintDisplayMenu == 1 && (paintGeometryDrawType == 2 || paintGeometryDrawType == 3) &&
        paintSubMenu == 0) {
        Swipe3Y = Swipe3Y >= 3 ? 1 : Swipe3Y + 1;
        SwipeY = Swipe3Y == 2 ? 0 : 1;
    } else {
        SwipeY = !SwipeY;
        Swipe3Y = SwipeY == 0 ? 2 : 1;
    }
    MenuDisplay();
}

void PaintPaletteGhost() {
    // Comes before the graphics check, so swipes are followed without a display too.
    p_checkPaletteSwipe(PointerX, PointerY);
    if (!GraphicsInitFlag) return;
    const Rect palette = PaletteRect();
    PaintScissor(&palette);
    CursorChange(kCursorPalette);
}

void DisplayBrushImage() {
    // Recorded even when nothing is drawn, since BrushImageGhost sets its scissor from these
    // edges.
    BrushEditLeft = ButtonCanvasLeft, BrushEditRight = ButtonCanvasRight;
    BrushEditBottom = ButtonCanvasBottom, BrushEditTop = ButtonCanvasTop;
    if (!GraphicsInitFlag || !Palette) return;
    const int w = BrushEditRight - BrushEditLeft + 1, h = BrushEditTop - BrushEditBottom + 1;
    if (w <= 0 || h <= 0) return;
    // Blending or a closed colour mask would alter the written pixels. Both belong to this
    // attribute group, so the pop restores them.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 1, 1, 1);
    glDisable(GL_BLEND);
    FrameHeader fh;
    FrameHeaderInit(&fh, Palette + PALETTE_CELL_BYTES, CLR_FMT_RGBA, ClrGetBitPerChnl(), w, h);
    const Rect image = {0, 0, w - 1, h - 1};
    const Rect screen = {BrushEditLeft, BrushEditBottom, BrushEditRight, BrushEditTop};
    lrectwriteFH(&fh, &image, &screen);
    glPopAttrib();
}

void BrushImageGhost() {
    if (!GraphicsInitFlag) return;
    const Rect r = {BrushEditLeft, BrushEditBottom, BrushEditRight, BrushEditTop};
    PaintScissor(&r);
    CursorChange(kCursorPalette);
}

void PaintPressureLevels(float (*curve)(float t), uint32_t levels[101]) {
    float t = 0.0f; // accumulated in single precision, as the curve was always sampled
    for (int i = 0; i <= 100; i++) {
        const float v = curve(t) * 255.0f;
        // Fractions are cut off, so a curve value of 0.5 gives 127; a value that is not above zero
        // gives 0.
        levels[i] = v > 0 ? uint32_t(v) : 0;
        t += 0.01f;
    }
}

void BrushPressureUpdate() {
    if (!BrushEditChn || !Brushes || PaintBrush < 0 || PaintBrush >= BrushItemCount) return;
    // A lambda without captures is needed to pass as a plain function pointer, so the channel
    // reaches it through this static.
    static Channel* curve;
    curve = BrushEditChn;
    uint32_t levels[101];
    PaintPressureLevels([](float t) { return ChGetInterpolatedValue(curve, t); }, levels);
    // The level goes into the top byte of the map entry: 127 becomes 0x7F000000. InitBrush follows
    // once all 101 entries are in place.
    for (int i = 0; i <= 100; i++)
        Brushes[PaintBrush].pressureMap[i] = levels[i] << 24;
    InitBrush();
}

void BrushPressureReset() {
    if (!BrushEditChn) return;
    BrushEditChannelSetDefault();
    ChSetEaseInOut(BrushEditChn, 0);
    if (BrushEditChe && GraphicsInitFlag) CeDraw(BrushEditChe);
    // Last, so that the brush is made from the curve just reset.
    BrushEditMakeBrush();
}

// ---- The graduated box, the wipe colour and the auto mask's colours ----

void PaintDisplayGraduatedBox() {
    GraduatedBoxRect = {ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop};
    if (!GraphicsInitFlag || !Palette) return;
    uint16_t top[4], bottom[4];
    PaletteGetCell(Palette, 0, top);
    PaletteGetCell(Palette, 1, bottom);
    const float* table = ClrGetBitPerChnl() == 8 ? _Clr8toFloat : _Clr12toFloat;
    // The mask keeps a cell's number inside the float table chosen for the depth.
    const int mask = ClrGetBitPerChnl() == 8 ? 255 : 4095;
    // The shade model is read and put back by hand because smooth shading is wanted here alone; it
    // blends cell 1 at the bottom into cell 0 at the top.
    GLint shade = GL_FLAT;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    glShadeModel(GL_SMOOTH);
    const Rect& r = GraduatedBoxRect;
    glBegin(GL_POLYGON);
    glColor4f(table[bottom[0] & mask], table[bottom[1] & mask], table[bottom[2] & mask], 1.0f);
    glVertex2i(r.x1, r.y1);
    // The rectangle's edges are inclusive while GL fills up to the edge, so one is added: columns
    // 0 to 9 are drawn from 0 to 10.
    glVertex2i(r.x2 + 1, r.y1);
    glColor4f(table[top[0] & mask], table[top[1] & mask], table[top[2] & mask], 1.0f);
    glVertex2i(r.x2 + 1, r.y2 + 1);
    glVertex2i(r.x1, r.y2 + 1);
    glEnd();
    glShadeModel(GLenum(shade));
}

void PaletteGraduatedBox() {
    OldPaintColor = PaintColor;
    if (GraphicsInitFlag) {
        const int glyph = CursorCurrent;
        CursorChange(kCursorPick);
        // Picks at least once, even if the pen has already lifted, and then follows it while it is
        // down. With the stamp medium the place loads a stamp instead of a colour. Strokes or
        // queue are updated once, after the pen lifts.
        do {
            if (PaintMedium == PAINT_MEDIUM_STAMP)
                p_loadStampAt(PointerX, PointerY);
            else
                p_pickColourAt(PointerX, PointerY);
        } while (PointerRead() > 0);
        CursorChange(glyph);
    }
    if (PaintMenu == PAINT_MENU_GEOMETRY)
        PaintUpdateStrokes(PAINT_SETTING_COLOUR, 1, 1, 1);
    else
        PaintQueuePrepare();
}

void PaintWipeColorBox() {
    // Picking B over A leaves A in OldPaintColor; this tap makes B the wipe colour and A the paint
    // colour again. The wipe colour must be taken first, before PaintColor is overwritten.
    WipeColor = PaintColor;
    PaintColor = OldPaintColor;
    ColourChanged();
    if (PaintMenu == PAINT_MENU_RASTER) PaintQueuePrepare();
}

void PaintSetAutoMaskColour(int slot, const void* pixel, int bits) {
    // There are two slots, 0 and 1; another slot or a null pixel leaves the colours as they were.
    if (slot < 0 || slot > 1 || !pixel) return;
    PaintAutoMaskColour[slot] = PaintColourFromPixel(pixel, bits);
}

namespace {
// The next press's pixel of the front buffer into an auto mask colour.
void PickAutoMaskColour(int slot) {
    if (!GraphicsInitFlag) return;
    // The press that chose the button has to end first, or it would itself be taken as the pick.
    // The paint cursor is removed so that its pixels are not read.
    PointerWaitOff();
    RemovePaintCursor();
    CursorChange(kCursorPick);
    PointerWaitOn();
    PointerRead();
    uint16_t pixel[4] = {};
    PaintReadPixel(GL_FRONT, pixel, PointerX, PointerY);
    PaintSetAutoMaskColour(slot, pixel, ClrGetBitPerChnl());
    CursorChange(kCursorPaint);
    PointerWaitOff(); // the press that picked is not taken by the menu as well
}
} // namespace

void PaintAutoMaskColour1() {
    PickAutoMaskColour(0);
}
void PaintAutoMaskColour2() {
    PickAutoMaskColour(1);
}

// Draw function of the colour boxes: the box's colour over its button.
void PaintDisplayColorBox() {
    // While drawing, the box's number comes from MenuItem, whereas a press takes it from PickItem.
    if (!GraphicsInitFlag || !Palette || !MenuItem) return;
    uint16_t c[4];
    PaletteGetCell(Palette, int(MenuItem->ownValue) & 255, c);
    const float* table = ClrGetBitPerChnl() == 8 ? _Clr8toFloat : _Clr12toFloat;
    const int mask = ClrGetBitPerChnl() == 8 ? 255 : 4095;
    glColor4f(table[c[0] & mask], table[c[1] & mask], table[c[2] & mask], 1.0f);
    glRecti(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight + 1, ButtonCanvasTop + 1);
}

// Draw function of the palette strip: the palette picture at its place (taken from the item
// the first time).
void PaintDisplayPaletteStrip() {
    // Later draws keep the first place, even if the item's canvas differs. It is recorded without
    // graphics too, as the swipe check and the strip painting use it.
    static bool placed = false;
    if (!placed) {
        PaletteLeft = ButtonCanvasLeft, PaletteRight = ButtonCanvasRight;
        PaletteBottom = ButtonCanvasBottom, PaletteTop = ButtonCanvasTop;
        placed = true;
    }
    if (!GraphicsInitFlag || !Palette) return;
    // Covers the colour mask and the draw buffer, both changed below, so the pop gives them back.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 1, 1, 1);
    PaintSetDrawBuffer(GL_BACK);
    const FrameHeader fh = PalettePicture();
    const Rect image = PaletteShown();
    const Rect screen = {PaletteLeft, PaletteBottom, PaletteLeft + image.x2,
                         PaletteBottom + image.y2};
    lrectwriteFH(&fh, &image, &screen);
    glPopAttrib();
}

namespace {

// The table stores functions without arguments. The inner cast checks that f takes an int16_t; the
// menu has to call it with the phase, through its real type.
#define PHASED16(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int16_t)>(f))

constexpr uint32_t kBoxButton = MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kBoxStep = kBoxButton | MENU_FN_REPEAT; // held, the size and stroke steps repeat
// A choice that redraws the page takes a press once (the pen is waited off).
constexpr uint32_t kBoxGroup =
    MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE | MENU_FN_WAIT_RELEASE;
constexpr uint32_t kBoxToggle = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM;

// Reason 0 is the one acted on; others are ignored.
int PaletteNotify(int reason) {
    if (reason == 0) PaintPaletteGhost();
    return 0;
}
int BrushImageNotify(int reason) {
    if (reason == 0) BrushImageGhost();
    return 0;
}

// Rows that share a value address form a choice: the four medium rows all point at
// PaintDisplayMedium and differ in their own value, 0 to 3. The row of nulls ends the table, so
// new rows go before it.
MenuFunctionRecord SettingsTable[] = {
    {"PaintSolid", MENU_TYPE_INT, kBoxGroup, &PaintDisplayMedium, InitMedium, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintClone", MENU_TYPE_INT, kBoxGroup, &PaintDisplayMedium, InitMedium, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PaintRestore", MENU_TYPE_INT, kBoxGroup, &PaintDisplayMedium, InitMedium, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"PaintCustomMedium", MENU_TYPE_INT, kBoxGroup, &PaintDisplayMedium, InitMedium, nullptr, 3,
     nullptr, MenuPickRect, nullptr},
    {"PaintCustomMediumType", MENU_TYPE_INT, kBoxGroup, &PaintCustomMedium, InitCustomMedium,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PaintStampImage", MENU_TYPE_BUTTON, kBoxButton, &PaintStampMediumDummy, PaintPickStamp,
     nullptr, 0, PaintDisplayStampImage, MenuPickRect, nullptr},
    {"PaintFilter", MENU_TYPE_BOOLEAN, kBoxToggle, &PaintFilter, PaintToggleFilter, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintSet1", MENU_TYPE_INT, kBoxGroup, &PaintSet, PaintChangeSetting, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PaintSet2", MENU_TYPE_INT, kBoxGroup, &PaintSet, PaintChangeSetting, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"PaintSet3", MENU_TYPE_INT, kBoxGroup, &PaintSet, PaintChangeSetting, nullptr, 3, nullptr,
     MenuPickRect, nullptr},
    {"PaintSet4", MENU_TYPE_INT, kBoxGroup, &PaintSet, PaintChangeSetting, nullptr, 4, nullptr,
     MenuPickRect, nullptr},
    {"PaintSet5", MENU_TYPE_INT, kBoxGroup, &PaintSet, PaintChangeSetting, nullptr, 5, nullptr,
     MenuPickRect, nullptr},
    {"PaintSetEdit", MENU_TYPE_BOOLEAN, kBoxToggle, &PaintSetEditFlag, PaintSetEdit, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"PaintPapers", MENU_TYPE_BUTTON, kBoxButton, &PaintPaper, PaintPapers, nullptr, 0,
     DisplayPaintPapers, MenuPickRect, nullptr},
    {"PaintPapersScroll", MENU_TYPE_BUTTON, kBoxButton, nullptr, PaintPapersScroll, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintIncSize", MENU_TYPE_BUTTON, kBoxStep, nullptr, PaintIncSize, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintDecSize", MENU_TYPE_BUTTON, kBoxStep, nullptr, PaintDecSize, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintDecSelection", MENU_TYPE_BUTTON, kBoxStep, nullptr, PaintDecSelection, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintIncSelection", MENU_TYPE_BUTTON, kBoxStep, nullptr, PaintIncSelection, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"Palette", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, PaintPalette, nullptr, 0,
     PaintDisplayPaletteStrip, MenuPickRect, PaletteNotify},
    {"PaletteBox", MENU_TYPE_BUTTON, MENU_FN_TITLE | MENU_FN_REDRAW_ITEM, nullptr, PaletteColorBox,
     nullptr, 0, PaintDisplayColorBox, MenuPickRect, nullptr},
    {"PaintColor", MENU_TYPE_COLOR, MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM, &PaintColor,
     PHASED16(PaintColorBox), nullptr, 0, MenuDrawColor, MenuPickRect, nullptr},
    {"BrushEditImage", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, nullptr, nullptr, 0,
     DisplayBrushImage, MenuPickRect, BrushImageNotify},
    {"BrushPressureReset", MENU_TYPE_BUTTON, kBoxButton, nullptr, BrushPressureReset, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"BrushPressureUpdate", MENU_TYPE_BUTTON, kBoxButton, nullptr, BrushPressureUpdate, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintBrushes", MENU_TYPE_BUTTON, MENU_FN_TITLE | MENU_FN_WAIT_RELEASE, &PaintBrush,
     PaintBrushes, nullptr, 0, DisplayPaintBrushes, MenuPickRect, nullptr},
    {"PaintBrushesScroll", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, PaintBrushesScroll, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"PaintBrush", MENU_TYPE_INT, 0x243, &PaintBrushChoice, PaintBrushPicked, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintBrushName", MENU_TYPE_DISPLAY, 0x9a, PaintBrushName, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaletteGraduatedBox", MENU_TYPE_BUTTON, 0x212, &PaletteGraduatedDummy, PaletteGraduatedBox,
     nullptr, 0, PaintDisplayGraduatedBox, MenuPickRect, nullptr},
    {"WipeColor", MENU_TYPE_INT, 0x212, nullptr, PaintWipeColorBox, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintAutoMaskColour1", MENU_TYPE_BUTTON, kBoxButton, nullptr, PaintAutoMaskColour1, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"PaintAutoMaskColour2", MENU_TYPE_BUTTON, kBoxButton, nullptr, PaintAutoMaskColour2, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
#undef PHASED16

} // namespace

// Hands out the table itself, not a copy, so a change made by the caller stays. Its length is
// found from the closing row of nulls.
MenuFunctionRecord* PaintSettingsRows() {
    return SettingsTable;
}
