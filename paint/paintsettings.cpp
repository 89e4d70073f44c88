// The paint page's settings actions: medium, filter, stamp, paint sets, size steps, papers, the
// geometry-type strip, the text string and the selected stroke.
#include "paint/paintsettings.h"

#include "base/message.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "ip/iponeimg.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/viewing.h"
#include "paint/paintbrush.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintpainters.h"
#include "paint/paintstrokehooks.h"
#include "paint/painttransform.h"
#include "paint/paintview.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

// Most actions here take a value the menu has already written into a global, bring the dependent
// state into line with it, then announce the change. The announcement forks on PaintMenu: in the
// geometry menu it goes through PaintStrokeHook, elsewhere PaintQueuePrepare is called. A set
// change is the widest case: PaintUpdateContext reports what differs in a PaintContextChanges, and
// only the flagged parts are reloaded or corrected. Hooks are tested for null before use, and
// GraphicsInitFlag guards the drawing, so the value logic also runs without a display.
int PaintSetEditFlag = 0;
int PaintPaper = 0, PaintStampMediumDummy = 0;
int16_t PaintSizeStepMinimum = 5;
void (*PaintFilterLoadHook)(const char* path) = nullptr;

namespace {

constexpr int kSettingsCursorPaint = 1, kSettingsCursorPick = 10;
constexpr int kMsgNoFilter = 146; // "PAINT : filter not available"

bool SettingsInGeometry() {
    return PaintMenu == PAINT_MENU_GEOMETRY;
}

// Without the hook the operator only gets a message: PaintFilter itself stays as it was. The frame
// buffer is set up after the load, so it sees the new filter.
void LoadFilter() {
    if (!PaintFilterLoadHook) {
        MessageDisplay(kMsgNoFilter);
        return;
    }
    PaintFilterLoadHook(PaintFilterName);
    if (GraphicsInitFlag) PaintSetupFrameBuffer();
}

// The medium's change reaches the strokes or the reveal.
void MediumChanged() {
    if (SettingsInGeometry()) {
        PaintUpdateStrokes(PAINT_SETTING_MEDIUM, 1, 1, 1);
    } else {
        PaintQueuePrepare();
        if (GraphicsInitFlag) PaintSetupFrameBuffer();
    }
    CursorChange(kSettingsCursorPaint);
}

// The reverse of InitMedium, for a medium that came from elsewhere than the menu row. Medium 5
// shows as 3 (custom) with custom index 2; medium 1 shows as 1 and leaves the custom index alone,
// so the last custom choice is remembered.
void DisplayMediumFromMedium() {
    if (PaintMedium >= 0 && PaintMedium <= 2) {
        PaintDisplayMedium = PaintMedium;
    } else {
        PaintDisplayMedium = 3;
        PaintCustomMedium = PaintMedium - 3;
    }
}

void SizeChanged() {
    PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
    if (!SettingsInGeometry()) return;
    const int size = BrushSizeNumeric.value;
    // The stroke update carries no size argument, so the global holds the zoom-converted size just
    // for the call and gets the operator's number back afterwards. The rate above is set first
    // because it needs the unconverted size.
    BrushSizeNumeric.value =
        int(p_worldToScreenBrushSize(ViewingGetAppliedZoom(), float(BrushSizeNumeric.value)));
    PaintUpdateStrokes(PAINT_SETTING_SIZE, 1, 1, 0);
    BrushSizeNumeric.value = size;
}

} // namespace

void PaintUpdateStrokes(int setting, int a, int b, int c) {
    if (PaintStrokeHook.updateStroke) PaintStrokeHook.updateStroke(setting, a, b, c);
}

// ---- Medium ----

void InitMedium() {
    const int previous = PaintMedium;
    bool redraw;
    if (PaintDisplayMedium >= 0 && PaintDisplayMedium <= 2) {
        PaintMedium = PaintDisplayMedium;
        // The menu is redrawn only when the choice crosses between the three direct media and the
        // custom ones: 3 to 0 redraws, 0 to 1 does not.
        redraw = previous < 0 || previous > 2;
    } else {
        PaintMedium = PaintCustomMedium + 3;
        redraw = previous >= 0 && previous <= 2;
    }
    MediumChanged();
    if (redraw) MenuDisplay();
}

void InitCustomMedium() {
    // While a direct medium is shown, a new custom index is merely kept; InitMedium picks it up
    // when custom is chosen.
    if (PaintDisplayMedium != 3) return;
    PaintMedium = PaintCustomMedium + 3;
    MediumChanged();
}

void p_checkMedium() {
    if (PaintMedium >= PAINT_MEDIUM_SMEAR) {
        PaintMedium = PAINT_MEDIUM_SOLID;
        PaintDisplayMedium = 0;
        // Both display values must follow the medium here, or the menu would still show the
        // refused one.
        PaintCustomMedium = 0;
    } else if (PaintCustomMedium >= 2) {
        // The medium in use is allowed, but the remembered index is not: 2 would stand for medium
        // 5 the next time custom is chosen.
        PaintCustomMedium = 0;
    }
}

// ---- Filter ----

void PaintToggleFilter() {
    // Loading is needed only when switching on; both directions are announced below.
    if (PaintFilter) LoadFilter();
    if (SettingsInGeometry())
        PaintUpdateStrokes(PAINT_SETTING_FILTER, 1, 1, 1);
    else
        PaintQueuePrepare();
}

// ---- Sets ----

void PaintSetEdit() {
    // Acts when editing has just been switched off. While it is on, PaintChangeSetting does the
    // storing as a set is left. Set numbers start at 1, the array at 0.
    if (!PaintSetEditFlag && PaintSet >= 1 && PaintSet <= PAINT_SET_COUNT)
        PaintGetContext(&gPaintContext[PaintSet - 1]);
}

void PaintChangeSetting() {
    if (PaintSet == OldPaintSet) return;
    if (PaintSet < 1 || PaintSet > PAINT_SET_COUNT) {
        // A refused number falls back to the set in force, or to 1 if that is out of range too: 9
        // typed while set 3 is current gives 3.
        PaintSet = OldPaintSet >= 1 && OldPaintSet <= PAINT_SET_COUNT ? OldPaintSet : 1;
        return;
    }
    if (GraphicsInitFlag) PaintSaveBuffers();
    const int keys = PaintSettingsKeyStatus ? PaintSettingsKeyStatus() : KeyboardCheckStatus();
    if (keys & 1) { // Control: only remember the number
        // Returning here also skips the store below, so the set being left keeps its old contents
        // even with editing on.
        OldPaintSet = PaintSet;
        return;
    }
    // This must come before PaintUpdateContext, which replaces the live settings that are to be
    // stored.
    if (PaintSetEditFlag && OldPaintSet >= 1 && OldPaintSet <= PAINT_SET_COUNT)
        PaintGetContext(&gPaintContext[OldPaintSet - 1]);
    PaintContextChanges ch{};
    PaintUpdateContext(&gPaintContext[PaintSet - 1], &ch);
    const bool gl = GraphicsInitFlag != 0;
    if (ch.medium == 1) {
        DisplayMediumFromMedium();
        // A set may hold a medium the geometry menu refuses, so the check follows the display
        // values just derived and may reset all three to solid.
        if (SettingsInGeometry()) p_checkMedium();
    }
    auto correct = [](int code) {
        if (PaintStrokeHook.correctBuffers) PaintStrokeHook.correctBuffers(0, 1, code);
    };
    if (ch.correct_mask == 1 && PaintMaskPBuf) {
        // Mask, front and back are loaded again from the current frame before being corrected; the
        // two save buffers below are corrected as they stand.
        PaintLoadMaskFrame(PaintFrameNumeric.value, PaintMaskPBuf);
        correct(3);
    }
    if (ch.correct_front == 1 && PaintFrontPBuf) {
        PaintLoadFrontFrame(PaintFrameNumeric.value, PaintFrontPBuf);
        correct(1);
    }
    if (ch.correct_back == 1 && PaintBackPBuf) {
        PaintLoadBackFrame(PaintFrameNumeric.value, PaintBackPBuf);
        correct(2);
    }
    if (ch.correct_save == 1 && PaintSavePBuf) {
        const int locked = PaintLockBuffer(PaintSavePBuf);
        correct(4);
        // Unlock only what was locked here; the correction itself runs whether or not the lock
        // succeeded.
        if (locked) PaintUnlockBuffer(PaintSavePBuf);
    }
    if (ch.correct_save_mask == 1 && PaintMaskSavePBuf) {
        const int locked = PaintLockBuffer(PaintMaskSavePBuf);
        correct(5);
        if (locked) PaintUnlockBuffer(PaintMaskSavePBuf);
    }
    if (ch.correct_target == 1 && PaintDestinationPBuf) {
        // The undo update precedes the correction, which changes the target.
        PaintUpdateUndo(PaintDestinationPBuf);
        correct(0);
        if (gl) {
            // Alpha writes are off, so the display changes only the colour channels of the front
            // buffer.
            glColorMask(1, 1, 1, 0);
            PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, -1, 1);
        }
    }
    if (ch.filter == 1 && PaintFilter) LoadFilter();
    if (ch.brush == 1) {
        if (gl) PaintSetupBrushTexture();
        if (Brushes && BrushItems && PaintBrush >= 0 && PaintBrush < BrushItemCount &&
            BrushItems[PaintBrush].label) {
            std::strncpy(PaintBrushName, BrushItems[PaintBrush].label, sizeof PaintBrushName - 1);
            // strncpy leaves no terminator when the label fills the space.
            PaintBrushName[sizeof PaintBrushName - 1] = 0;
        }
        PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
        SetDrawBrushFunctions();
        if (SettingsInGeometry()) PaintUpdateStrokes(PAINT_SETTING_BRUSH, 1, 1, 0);
    }
    const bool any = ch.brush == 1 || ch.colour == 1 || ch.medium == 1 || ch.filter == 1 ||
                     ch.correct_front == 1 || ch.correct_back == 1 || ch.correct_save == 1 ||
                     ch.correct_mask == 1 || ch.correct_save_mask == 1 || ch.correct_target == 1;
    if (any) {
        if (SettingsInGeometry()) {
            // A brush change has already sent this update above; any other change is announced
            // once with the brush code.
            if (ch.brush != 1) PaintUpdateStrokes(PAINT_SETTING_BRUSH, 1, 1, 0);
        } else {
            PaintQueuePrepare();
        }
    }
    // Stored last, because the steps above still need the number of the set being left.
    OldPaintSet = PaintSet;
}

// ---- Size steps ----

int PaintSizeStepUp(int s, int maximum) {
    // With maximum 512, floor25 is 500: 7 goes to 10, 10 to 25, 60 to 75, 505 to 512, and 512
    // wraps to 5. If the maximum is itself a multiple of 25, the 25-step rule reaches it.
    const int floor25 = maximum / 25 * 25, low = PaintSizeStepMinimum;
    if (s < low) return low;
    if (s < 10) return 10;
    if (s < floor25) return (s / 25 + 1) * 25;
    if (s < maximum) return maximum;
    return low;
}

int PaintSizeStepDown(int s, int maximum) {
    const int floor25 = maximum / 25 * 25, low = PaintSizeStepMinimum;
    if (s <= low) return maximum;
    if (s > floor25 && s <= maximum) return floor25;
    if (s < 11) return low;
    if (s <= 25) return 10;
    // The minus one makes an exact multiple move on: 500 gives 499 / 25 * 25 = 475, while 60 gives
    // 50.
    return (s - 1) / 25 * 25;
}

void PaintIncSize() {
    BrushSizeNumeric.value = PaintSizeStepUp(BrushSizeNumeric.value, BrushSizeNumeric.maximum);
    SizeChanged();
}

void PaintDecSize() {
    BrushSizeNumeric.value = PaintSizeStepDown(BrushSizeNumeric.value, BrushSizeNumeric.maximum);
    SizeChanged();
}

// ---- Selected stroke ----

namespace {
// The stroke count when there is one to step through, after turning "all" off.
int StepStart() {
    if (!paintStrokes) return 0;
    const int count = PaintCountStrokes(paintStrokes, 0);
    if (count <= 0) return 0;
    if (PaintStrokeHook.setGeometryAll) PaintStrokeHook.setGeometryAll(0, 0);
    // The new maximum is what p_selectStrokeByNumber clamps to, so a number left from a longer
    // list cannot stay past the end: 10 with four strokes steps down to 9 and is clamped to 4.
    paintGeometrySelectionNumeric.maximum = count;
    return count;
}
} // namespace

void PaintDecSelection() {
    const int count = StepStart();
    if (!count) return;
    int& v = paintGeometrySelectionNumeric.value;
    v -= 1;
    // Wraps from the first stroke to the last: with four strokes, 1 becomes 0 and then 4.
    if (v <= 0) v = count;
    p_selectStrokeByNumber();
}

void PaintIncSelection() {
    const int count = StepStart();
    if (!count) return;
    int& v = paintGeometrySelectionNumeric.value;
    v += 1;
    if (v > count) v = 1;
    p_selectStrokeByNumber();
}

void p_selectStrokeByNumber() {
    PaintNumeric& n = paintGeometrySelectionNumeric;
    // std::clamp needs its upper bound no lower than its lower one; the inner max ensures that
    // when the maximum is below the minimum.
    n.value = std::clamp(n.value, n.minimum, std::max(n.minimum, n.maximum));
    PaintStroke* s = PaintStrokeHook.selectStroke
                         ? PaintStrokeHook.selectStroke(paintStrokes, n.value)
                         : nullptr;
    if (s) {
        MenuUpdate(&paintGeometrySelectionNumeric, 1);
        if (PaintStrokeHook.paintUpdateMenu) PaintStrokeHook.paintUpdateMenu(s);
        if (GraphicsInitFlag && PaintStrokeHook.updateStrokeControls) {
            PaintStrokeHook.updateStrokeControls(paintStrokes, -1, 1, 1);
            swapbuffers();
        }
        if (PaintStrokeHook.updateGeometryAnimation) PaintStrokeHook.updateGeometryAnimation();
    }
    // Edit type 2 is set even when no stroke was found, and its hook runs only on an actual
    // change.
    if (paintGeometryEditType != 2) {
        paintGeometryEditType = 2;
        if (PaintStrokeHook.updateGeometryEditType) PaintStrokeHook.updateGeometryEditType();
    }
}

// ---- Geometry-type strip, text, papers ----

void p_setGeometryTypeFromIcon() {
    // Indexed by icon position: icon 3 gives type 2. Icon 0 gives type 8 and also derives the draw
    // type from the line's own. An icon outside 0 to 7 keeps the type, but the menu is still
    // refreshed.
    static const int types[] = {8, 0, 1, 2, 4, 5, 3, 7};
    const int icon = paintGeometryIconType;
    if (icon >= 0 && icon < 8) {
        paintGeometryType = types[icon];
        if (icon == 0) paintGeometryDrawType = paintLineGeometryDrawType + 1;
    }
    if (PaintStrokeHook.updateGeometryEditType) PaintStrokeHook.updateGeometryEditType();
    MenuDisplay();
}

// The text argument is ignored and no menu test is made: the strokes are told of the change in
// either menu.
void PaintTextStringEdit(const char*) {
    PaintUpdateStrokes(PAINT_SETTING_TEXT, 1, 1, 0);
}

void InitPapers() {}
void InitPaper() {}
void PaintPapers() {}
void DisplayPaintPapers() {}
void PaintPapersScroll() {}

// ---- Stamp ----

void PaintDisplayStampImage() {
    if (!GraphicsInitFlag) return;
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!b) return;
    const int w = ButtonCanvasRight - ButtonCanvasLeft + 1;
    const int h = ButtonCanvasTop - ButtonCanvasBottom + 1;
    if (w > 0 && h > 0) {
        // Image or fallback fill is written under the buffer's full header, before it is narrowed
        // below. Without a stamp image the preview is a flat field of the paint colour.
        if (!PaintGetStampImage(w, h, b->Fh.width, b->Fh.height, b->Fh.buffer))
            IP_Clear_Buffer(b->Fh.buffer, CLR_FMT_RGBA,
                            IpColour16{PaintColor.r, PaintColor.g, PaintColor.b, PaintColor.a});
        // The same memory is described as a button-sized image just for the display. The saved
        // header must be back before the buffer is released, or its next user would find the wrong
        // dimensions.
        const FrameHeader saved = b->Fh;
        FrameHeaderInit(&b->Fh, saved.buffer, saved.fmt, saved.depth, w, h);
        const Rect screen = {ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight,
                             ButtonCanvasTop};
        if (MaskMode == PAINT_MASK_DRAW) kqRewireChnls(7);
        PaintDisplayVerbatim(b, GL_BACK, &screen);
        if (MaskMode == PAINT_MASK_DRAW) kqUnwireChnls();
        b->Fh = saved;
    }
    PaintReleaseBuffer(b);
}

void p_loadStampAt(int16_t x, int16_t y) {
    unsigned short colour[4] = {WipeColor.r, WipeColor.g, WipeColor.b, WipeColor.a};
    unsigned read = GL_FRONT, work = GL_BACK;
    // PaintShow takes precedence over mask drawing, so the fill colour then remains the wipe
    // colour. Both cases read the back buffer and pass no work buffer.
    if (PaintShow) {
        read = GL_BACK, work = 0;
    } else if (MaskMode == PAINT_MASK_DRAW) {
        const float grey = float(ClrGetLmt() / 100) + 0.5f;
        const uint16_t v = uint16_t(grey * float(PaintMaskNumeric.value));
        // All four channels, alpha included, take the same grey, scaled from the mask value.
        for (auto& c : colour)
            c = v;
        read = GL_BACK, work = 0;
    }
    PaintLoadStampImage(x, y, colour, read, work);
    MenuUpdate(&PaintStampMediumDummy, 1);
}

void PaintPickStamp() {
    if (!GraphicsInitFlag) return;
    const int glyph = CursorCurrent;
    RemovePaintCursor();
    CursorChange(kSettingsCursorPick);
    // Loaded once before the loop so that a tap already released still picks a stamp; while the
    // pen is held, each new sample loads again at its position. The paint cursor stays removed
    // until the last screen read is done.
    p_loadStampAt(PointerX, PointerY);
    while (PointerRead() > 0)
        p_loadStampAt(PointerX, PointerY);
    CursorChange(glyph);
    PointerWaitOff();
    DrawPaintCursor();
}
