// The keyer page's menu functions: the rows the menu files place on the Keyer pages, with the
// small actions that tie each row to the page, the pipeline and the sampling tools.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/hist.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ip/ipcolour.h"
#include "keyer/keycurvepage.h"
#include "keyer/keycurves.h"
#include "keyer/keykernels.h"
#include "keyer/keypage.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keysample.h"
#include "keyer/keysetup.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "keyer/lassointeract.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

// Fits a handler that takes the keypad phase into the table's argument-less action field. The
// inner cast checks the signature and picks the instance of a template; the outer one only changes
// the pointer's type, so the menu code has to cast it back to a function of one int before the
// call. A template with two arguments needs its own parentheses in the macro, as in
// PHASED((Range<0, KEY_LOW_TOL>)), or the preprocessor would split it at the comma.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

namespace {

// The flag sets the table's rows share. A plain button redraws the page as well as itself, since
// its action may change values shown elsewhere on it.
constexpr uint32_t kButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
// Numbers typed or dragged in the keypad. Their handlers are called with a phase, so they are
// stored through PHASED.
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
// A choice whose rows may share one value, as the seven show modes do: the page is redrawn and not
// just the item, so that the row chosen before loses its light.
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kCycle = kGroup | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
// A switch of its own: no other row has to change its look, so the item alone is redrawn.
constexpr uint32_t kToggle =
    MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
// Items that draw their own canvas, such as the time line, the curves and the histogram; as
// kButton but without the page redraw.
constexpr uint32_t kWidget = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;

// The handlers' usual last step. It comes after the record, the tables and KeyMark are up to date,
// because the picture is to show the new state; with the viewer off the page it does nothing.
void MenuRedraw() {
    if (KeyViewerShown()) ViewingDraw(1);
}

// The picked item's state tells KeyEndPage how the page was left; without a picked item it is
// given 0.
void End() {
    KeyEndPage(PickItem ? PickItem->state : 0);
}

// Leaving the picture page: the lassos' overlay goes with the next page's display.
void ViewDone() {
    GraphicsOverlayDirty = 1;
}

// Nothing records while no disk recorder exists.
void Preview() {
    LassoClear();
    MessageDisplay(0, "KEYER : Preview not available");
}

// The action gets each phase, the viewer only those numbered above the drag step. This comparison,
// used by several handlers here, relies on the order of the NUMERIC_ constants, so a new phase has
// to be placed with care.
void FrameChanged(int phase) {
    KeyFrameAction(phase);
    if (phase > NUMERIC_DRAG_STEP) MenuRedraw();
}

void FramesChanged(int phase) {
    KeyFramesAction(phase);
    if (phase > NUMERIC_DRAG_STEP) MenuRedraw();
}

// The drag is given the item's left edge and width, the span along which the pointer moves.
// Without a picked item there is no span, and the press is dropped.
void TimeLine() {
    MenuItemRecord* item = PickItem;
    if (!item) return;
    KeyTimeLineDrag(item->x, item->width);
    MenuRedraw();
}

// The marker in the item's own colours: the active one while the item is lit.
void TimeLineDraw() {
    // A draw function can be called before there is a window, so it gives up until graphics are
    // initialised.
    if (!GraphicsInitFlag || !MenuItem) return;
    const int x = KeyTimeLineMarker(KeyValues.frame.value, KeyValues.frames.value, ButtonCanvasLeft,
                                    ButtonCanvasRight);
    // Menu colours are packed with red in the top byte, then green and blue; the lowest byte is
    // not used here. 0x11223344 would draw as 0x11, 0x22, 0x33.
    const uint32_t c =
        MenuColors[MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor].displayed;
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(x, ButtonCanvasBottom, x + 6, ButtonCanvasTop + 2);
}

// Makes one argument-less function for each transport action, so that it fits the table, with the
// viewer redrawn after the move. The action is a template argument because a table row has no
// place for a closure.
template <void (*F)()>
void Transport() {
    F();
    MenuRedraw();
}

// Transport needs a function without arguments, so the direction is bound here: -1 backward, 1
// forward.
void PlayBackward() {
    KeyPlay(-1);
}

void PlayForward() {
    KeyPlay(1);
}

// Serves the seven show rows. They share showMode and differ in the number of their table row, 0
// to 6, so the handler need not know which one was pressed.
void ShowChanged() {
    KeyShowMode(KeyValues.showMode);
}

// The menu has already stored the choice in KeyValues when a handler like this one runs; the
// action is handed that value.
void SetMenuChanged() {
    KeySetMenuAction(KeyValues.setMenu);
    MenuRedraw();
}

// A matte section shown puts the page on the matte set.
void MatteMenuChanged() {
    // The page value is set along with the action, so the set menu's own row agrees with the set
    // now shown. The set comes first, then the section inside it.
    KeyValues.setMenu = 1;
    KeySetMenuAction(1);
    KeyMatteMenuAction(KeyValues.matteMenu);
    MenuRedraw();
}

// HLS refused at 12 bits puts the method shown back as well.
void RangeChanged() {
    // KeyRangeMenuAction may refuse the choice, so what is shown afterwards is taken from the
    // record and not from the press. Where the choice is accepted it marks the conversion and
    // rebuilds the range tables, which hold one colour space at a time.
    KeyRangeMenuAction(KeyValues.rangeMenu);
    if (KeyCurrent) KeyValues.rangeMenu = KeyCurrent->keyRange;
    KeyGlobalOffsetsCheck(); // the offsets shown were the last space's
    // The shown value may have been changed back in code, behind the menu's back, so the rows
    // bound to its address are updated.
    MenuUpdate(&KeyValues.rangeMenu, 1);
    MenuRedraw();
}

void CompChanged() {
    // The record keeps the comp choice in its punch field.
    if (KeyCurrent) KeyCurrent->punch = KeyValues.compMenu;
    MenuRedraw();
}

// Three switches share this handler, so it copies all three values and need not find out which was
// pressed. They steer later work, as autoKey does in MaskDraw, and so no mark is raised and no
// picture drawn.
void Flags() {
    if (!KeyCurrent) return;
    KeyCurrent->updateMode = KeyValues.updateMode;
    KeyCurrent->autoKey = KeyValues.autoKey;
    KeyCurrent->displayProcess = KeyValues.displayProcess;
}

void Switch_erode() {
    KeyErodeAction(KeyValues.erode);
    MenuRedraw();
}
void Switch_shrink() {
    KeyShrinkAction(KeyValues.shrink);
    MenuRedraw();
}
void Switch_invert() {
    KeyInvertAction(KeyValues.invert);
    MenuRedraw();
}
// The record's switch is set first, because the calls after it take no argument and have to find
// the new state there. KeyCropApply runs for off as well as on, so that turning the crop off also
// reaches the pipeline.
void Switch_crop() {
    if (!KeyCurrent) return;
    KeyCurrent->cropOn = KeyValues.crop;
    KeyLassosActivate();
    KeyLassosDraw();
    KeyCropApply();
    MenuRedraw();
}
void Switch_mask() {
    if (!KeyCurrent) return;
    KeyCurrent->maskOn = KeyValues.mask;
    // Two marks: the mask itself is out of date, and so is its application to the matte.
    KeyMark.mask = KeyMark.apply = 1;
    MenuRedraw();
}

// An animated value: the snapshot when the keypad opens, the channel set at the end.
void Animated(int phase, NumericRecord* v, int* mark) {
    // The snapshot is taken before the first push, so Undo goes back to the value the keypad
    // opened with, in one step however many values were tried.
    if (phase == NUMERIC_OPENED) {
        KeyUndoSnapshot();
        return;
    }
    // A drag step changes the number on the page but not the channel; the value is pushed when the
    // drag settles.
    if (phase == NUMERIC_DRAG_STEP) return;
    KeyPushValue(v);
    // The mark names the stage from which the pipeline has to start again. Callers whose next step
    // raises a mark itself pass null.
    if (mark) *mark = 1;
    if (phase >= NUMERIC_STORED) MenuRedraw();
}

// No mark is handed over, since KeyUpdateLevelTable raises KeyMark.key itself. The table is built
// after the push because it reads the gain from the channel, not from the page.
void Value_gain(int phase) {
    Animated(phase, &KeyValues.gain, nullptr);
    if (phase > NUMERIC_DRAG_STEP) KeyUpdateLevelTable();
}
void Value_lift(int phase) {
    Animated(phase, &KeyValues.lift, nullptr);
    if (phase > NUMERIC_DRAG_STEP) KeyUpdateLevelTable();
}
void Value_erodeWidth(int phase) {
    KeyErodeWidthAction(phase);
}
void Value_shrinkWidth(int phase) {
    KeyShrinkWidthAction(phase);
}
// The slips reach the record in every phase; the inputs are read again, and keyed, only once a
// value is settled (not while the keypad opens or a drag steps).
void Slips(int phase) {
    if (!KeyCurrent) return;
    // All three slips are stored together, so the three rows can share this handler whichever of
    // them was edited.
    KeyStructSetSlip(KeyCurrent, KeyValues.frontSlip.value, KeyValues.backSlip.value,
                     KeyValues.keyInSlip.value);
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) return;
    // A slip changes which frames are read, so new pictures have to be in place before the key is
    // marked and the viewer drawn.
    KeyReadFrames();
    KeyMark.key = 1;
    MenuRedraw();
}
void Value_frontSlip(int phase) {
    Slips(phase);
}
void Value_backSlip(int phase) {
    Slips(phase);
}
void Value_keyInSlip(int phase) {
    Slips(phase);
}
// A key-in blur can be at most half the frame less one pixel.
void Blur(int phase, NumericRecord* v, int limit) {
    // Cut before the push, so the channel holds the same number the page shows. A frame 720 wide
    // gives at most 359, one 486 high at most 242. Only the upper end is limited here.
    v->value = std::min(v->value, limit / 2 - 1);
    Animated(phase, v, &KeyMark.keyIn);
}
// Width and height differ in the value and in the frame side that limits them. Both mark keyIn,
// since the blur works on the key input, ahead of the key.
void Value_filterWidth(int phase) {
    Blur(phase, &KeyValues.filterWidth, FrameWidth);
}
void Value_filterHeight(int phase) {
    Blur(phase, &KeyValues.filterHeight, FrameHeight);
}

// The drawing starts with the next press on the picture, which the lasso waits for once the
// button's own press is over: read there, where it was made, even a click already over or a
// press already moved on by then (taken here, it was gone when the lasso looked).
void MaskDraw() {
    if (!KeyCurrent) return;
    // The pointer hooks in MenuDevice may be null, so they are tested before each call.
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    LassoSet(KeyCurrent->maskLasso);
    // The lasso calls work on the one LassoSet chose, so it has to be chosen first. A zero return
    // means no new shape: nothing is keyed, marked or redrawn.
    if (LassoHandleNew(KeyCurrent->maskLasso)) {
        // With auto key on, the new shape becomes a key of the mask at once; otherwise that waits
        // for the add-shape button.
        if (KeyCurrent->autoKey) KeyMaskKeyShape();
        KeyMark.mask = KeyMark.apply = 1;
        MenuRedraw();
    }
}

// As MaskDraw, but for the crop, which has no keyed shapes. The box is worked out even while the
// crop is off, so that it is right when the switch is turned on; the pipeline is told only when it
// is on already.
void CropDraw() {
    if (!KeyCurrent) return;
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    LassoSet(KeyCurrent->cropLasso);
    if (LassoHandleNew(KeyCurrent->cropLasso)) {
        KeyCropBoxChanged();
        if (KeyCurrent->cropOn) KeyCropApply();
        MenuRedraw();
    }
}

// Binds the channel and the side of the band to a function that takes only a phase. The colour
// space is not bound: Range<0, KEY_LOW_TOL> serves red, Y and hue alike, and KeyRangeValueChanged
// is not told which of their rows called.
template <int L, int Side>
void Range(int phase) {
    KeyRangeValueChanged(phase, L, Side);
}

// One instance for each channel position, shared by the three spaces in the same way as Range.
template <int L>
void SampleTol() {
    KeySampleChannelTolerance(L);
}

// The range bar of a component: the softness edges yellow, the tolerance edges white, the
// plotted value red; nothing before a key colour was picked.
template <int S, int L>
void RangeBar() {
    KeyRecord* r = KeyCurrent;
    // Until a key colour was picked the tolerances have nothing to be measured from.
    if (!GraphicsInitFlag || !r || !KeyFlags(r, S)->keySet) return;
    const int left = ButtonCanvasLeft, bottom = ButtonCanvasBottom, top = ButtonCanvasTop;
    // Both edges of the canvas belong to it, hence the added one: from 100 to 355 the bar is 256
    // pixels wide.
    const float w = float(ButtonCanvasRight - left + 1), lmt = float(ClrGetLmt());
    const int key = int(ChGetCurrentValue(KeySpace(r, S)->key[L]));
    // Maps a sample value to a pixel column, truncated to a whole pixel. At 8 bits on a bar 256
    // wide starting at 100, value 100 is 100 / 255 x 256 = 100.4, so column 200.
    auto x = [&](int v) { return float(left) + float(int(float(v) / lmt * w)); };
    const NumericRecord* v = KeyValues.range[S][L];
    // The four bounds in rising order, the same ones the range table is built from. Key 100 with
    // tolerances of 10 and softness 20 and 40 gives 70, 90, 110 and 150. The widths come from the
    // page's numbers, so the bar agrees with the fields beside it.
    const int edges[4] = {key - v[KEY_LOW_TOL].value - v[KEY_LOW_SOFT].value,
                          key - v[KEY_LOW_TOL].value, key + v[KEY_HIGH_TOL].value,
                          key + v[KEY_HIGH_TOL].value + v[KEY_HIGH_SOFT].value};
    // An edge may lie outside the sample range, for instance key 10 with a tolerance of 20 gives
    // -10; the scissor keeps such a line from being drawn over the neighbouring items.
    glScissor(left, bottom, int(w), top - bottom + 1);
    glEnable(GL_SCISSOR_TEST);
    // The component's ramp from black to its colour, then the edges: softness yellow,
    // tolerance white, the plotted value red.
    glShadeModel(GL_SMOOTH);
    // The left corners are black and the right ones coloured, and smooth shading fills in the ramp
    // between them.
    glBegin(GL_QUADS);
    glColor3ub(0, 0, 0);
    glVertex2i(left, bottom), glVertex2i(left, top);
    glColor3ub(L == 0 ? 0xb0 : 0, L == 1 ? 0xb0 : 0, L == 2 ? 0xb0 : 0);
    // OpenGL uses the last colour set before a vertex, so this replaces the red, green or blue
    // just chosen: the components of YUV and HLS ramp to grey.
    if (S != KEY_RGB) glColor3ub(0xb0, 0xb0, 0xb0);
    glVertex2i(left + int(w), top), glVertex2i(left + int(w), bottom);
    glEnd();
    for (int i = 0; i < 4; i++) {
        // Only the blue part differs: 0 makes the outer two lines yellow, 1 makes the inner two
        // white.
        glColor3f(1, 1, i == 0 || i == 3 ? 0.0f : 1.0f);
        kqOutRectf(x(edges[i]), float(top + 1), x(edges[i]), float(bottom));
    }
    if (KeyFlags(r, S)->plotOn) {
        glColor3f(1, 0, 0);
        const int p = KeyFlags(r, S)->plot[L];
        kqOutRectf(x(p), float(top + 1), x(p), float(bottom));
    }
    // The scissor test is global OpenGL state; left on, it would cut whatever is drawn next to
    // this item's rectangle.
    glDisable(GL_SCISSOR_TEST);
}

// The swatch of every space's key-colour item shows the key colour of the method in use, so the
// one on the picture page follows the method too.
void Swatch() {
    KeyRecord* r = KeyCurrent;
    // The method is used as an index into the three colour spaces below, so the channel key, which
    // has no key colour of this kind, is turned away here.
    if (!GraphicsInitFlag || !r || r->keyRange < KEY_RGB || r->keyRange > KEY_HLS) return;
    const int S = r->keyRange;
    if (!KeyFlags(r, S)->keySet) return;
    int k[3];
    for (int l = 0; l < 3; l++)
        k[l] = int(ChGetCurrentValue(KeySpace(r, S)->key[l]));
    // An RGB key colour is used as it is; for the other two spaces the conversion writes over this
    // start value.
    int rgb[3] = {k[0], k[1], k[2]};
    if (S == KEY_YUV) IP_YUV_to_RGB_Pixel(k[0], k[1], k[2], &rgb[0], &rgb[1], &rgb[2]);
    if (S == KEY_HLS) IP_HLS_to_RGB_Pixel(k[0], k[1], k[2], &rgb[0], &rgb[1], &rgb[2]);
    const float lmt = float(ClrGetLmt());
    // glClear keeps to the scissor rectangle, so clearing with the key colour fills just the
    // swatch without any geometry. Both edges count, hence the added ones.
    glScissor(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight - ButtonCanvasLeft + 1,
              ButtonCanvasTop - ButtonCanvasBottom + 1);
    glEnable(GL_SCISSOR_TEST);
    // Clear colours run from 0 to 1, so the components are divided by the limit of the current
    // depth.
    glClearColor(float(rgb[0]) / lmt, float(rgb[1]) / lmt, float(rgb[2]) / lmt, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// Each of the nine flags has two rows, one ending in High and one in Low, bound to the same
// spaceFlag entry. KeyChannelFlagsAction takes the undo snapshot, copies the nine flags to the
// record and rebuilds the range and level tables, so that only the viewer is left to do here.
void ChannelFlags() {
    KeyChannelFlagsAction();
    MenuRedraw();
}

// The first argument is 0 for the More rows and 1 for the Less rows; the second chooses softness
// over tolerance. Pick<1, 1> is therefore the one for less softness.
template <int Mode, int Softness>
void Pick() {
    // The counterpart of the waitOff call in the drawing handlers; it is tested for the same
    // reason.
    if (MenuDevice.waitOn) MenuDevice.waitOn();
    if (Softness)
        KeyPickSoftness(Mode);
    else
        KeyPickTolerance(Mode);
    MenuRedraw();
}

// The number chosen in the table says what is reset: 0 to 2 the colour spaces, 3 the channel key,
// 5 the mask. The matte's row uses 4, which falls to the default case.
template <int Which>
void Reset() {
    // The record is tested first, so without one no question is put to the operator.
    if (!KeyCurrent || !KeyConfirm()) return;
    switch (Which) {
    case 0:
        KeyResetRGB();
        break;
    case 1:
        KeyResetYUV();
        break;
    case 2:
        KeyResetHLS();
        break;
    case 3:
        KeyResetChannelKey();
        break;
    case 5:
        KeyMaskClear(KeyCurrent);
        break;
    default:
        KeyResetMatte();
        break;
    }
    // The resets work on the record, so the page's numbers are loaded from it and then the three
    // tables built from it, before the picture is drawn. KeyUpdateRangeTables returns early for
    // the channel key without raising a mark, but KeyUpdateLevelTable raises KeyMark.key whatever
    // the method.
    KeyLoadPageValues();
    KeyUpdateRangeTables();
    KeyUpdateChanTable();
    KeyUpdateLevelTable();
    MenuRedraw();
}

void ResetAll() {
    if (!KeyConfirm()) return;
    KeyResetAllValues();
    MenuRedraw();
}

// Shared by the undo buttons of the three colour spaces and of the channel editor. The restored
// state may differ in many fields at once, so the whole menu page is displayed again and not
// single items.
void Undo() {
    KeyUndo();
    KeyUpdateRangeTables();
    MenuDisplay();
    MenuRedraw();
}

// ---- Around the key: blurs, mask, crop, channel key, comp --------------------------------------

void Numeric(int phase, void (*work)()) {
    // As Animated, but the work of a settled value is handed in, and the viewer is redrawn here
    // only for the plus and minus steps. The work is a plain function pointer, so the lambdas
    // passed to it cannot capture anything; that is why they name their page values directly.
    if (phase == NUMERIC_OPENED) {
        KeyUndoSnapshot();
        return;
    }
    if (phase == NUMERIC_DRAG_STEP) return;
    work();
    if (phase == NUMERIC_PLUS || phase == NUMERIC_MINUS) MenuRedraw();
}

// A blur is at most half the frame less one pixel.
void Limit(NumericRecord* v, int size) {
    // Numbers up to size / 2 - 1 pass unchanged: at 720 a value of 360 becomes 359 and 359 stays.
    // The push comes after the cut, so the channel gets the number that is shown.
    if (v->value >= size / 2) v->value = size / 2 - 1;
    KeyPushValue(v);
}

void MatteFilterWidth(int phase) {
    Numeric(phase, [] {
        Limit(&KeyValues.matteFilterWidth, FrameWidth);
        // The width is stored whether the filter is on or not, but while it is off the matte does
        // not depend on it and no new key is asked for.
        if (KeyCurrent && KeyCurrent->matteFilter) KeyMark.key = 1;
    });
}
void MatteFilterHeight(int phase) {
    Numeric(phase, [] {
        Limit(&KeyValues.matteFilterHeight, FrameHeight);
        if (KeyCurrent && KeyCurrent->matteFilter) KeyMark.key = 1;
    });
}
void MaskFilterWidth(int phase) {
    Numeric(phase, [] {
        Limit(&KeyValues.maskFilterWidth, FrameWidth);
        // The mask filters go through KeyMaskToggled, the same path as the mask's switches, and
        // likewise only while the filter is on.
        if (KeyCurrent && KeyCurrent->maskFilter) KeyMaskToggled();
    });
}
void MaskFilterHeight(int phase) {
    Numeric(phase, [] {
        Limit(&KeyValues.maskFilterHeight, FrameHeight);
        if (KeyCurrent && KeyCurrent->maskFilter) KeyMaskToggled();
    });
}
void FeatherWidth(int phase) {
    // The feather width is a plain field of the record, not an animated channel: it is copied in
    // each phase, drag steps included, and the mask is worked out again once the phase is past the
    // drag.
    if (KeyCurrent) KeyCurrent->featherWidth = KeyValues.featherWidth.value;
    if (phase > NUMERIC_DRAG_STEP) KeyMaskToggled();
    if (phase == NUMERIC_PLUS || phase == NUMERIC_MINUS) MenuRedraw();
}
void DiffSoft(int phase) {
    Numeric(phase, [] {
        KeyPushValue(&KeyValues.diffSoft);
        // The order matters: the table is built from the softness channel, so the push has to come
        // first. KeyUpdateChanTable raises no mark, unlike the range and level updates, so the key
        // is marked here.
        KeyUpdateChanTable();
        KeyMark.key = 1;
    });
}
void Filter() {
    if (!KeyCurrent) return;
    KeyCurrent->keyInFilter = KeyValues.filter;
    // This filter works on the key input, so keyIn is marked and not key, as the matte filter
    // below does.
    KeyMark.keyIn = 1;
    MenuRedraw();
}
void MatteFilter() {
    if (!KeyCurrent) return;
    KeyCurrent->matteFilter = KeyValues.matteFilter;
    KeyMark.key = 1;
    MenuRedraw();
}
// One handler for the mask filter, the feather and the mask selection; it passes no value on, so
// KeyMaskToggled has to find the new settings by itself.
void MaskSwitches() {
    KeyMaskToggled();
    MenuRedraw();
}
void MaskInterp() {
    if (!KeyCurrent) return;
    KeyCurrent->maskInterp = KeyValues.maskInterpType;
    // LassoKeyInterp names no lasso and works on the one set, so the mask's lasso is set before
    // it. Only the low sixteen bits of the stored type are handed over.
    LassoSet(KeyCurrent->maskLasso);
    LassoKeyInterp(unsigned(KeyCurrent->maskInterp) & 0xffff);
    KeyMaskSetShapeIndex();
    KeyMark.mask = 1;
    MenuRedraw();
}
void MaskAddShape() {
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    KeyMaskKeyShape();
}
void MaskRemoveShape() {
    // Taking a shape away can change the mask at this frame, so it is marked and drawn again;
    // adding a key for the shape as it stands, above, does neither.
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    KeyMaskUnkeyShape();
    KeyMark.mask = KeyMark.apply = 1;
    MenuRedraw();
}
void DiffSwitches() {
    if (!KeyCurrent) return;
    // KeyChannelKeyPass reads both fields from the record as it runs: which channel is the key,
    // and whether the smaller (more) or the larger of the other two is held against it. The
    // softness table depends on neither, so marking the key is enough.
    KeyCurrent->chanChannel = KeyValues.diffMenu;
    KeyCurrent->chanMore = KeyValues.diffMore;
    KeyMark.key = 1;
    MenuRedraw();
}
// The menu calls colour handlers with two ints, so the table casts this one by itself and not
// through PHASED. The second int is not needed.
void CompColor(int phase, int) {
    if (!KeyCurrent) return;
    // The components are copied in each phase, so the record follows the colour while it is
    // edited; the viewer waits for phases 2 and 3.
    for (int i = 0; i < 4; i++)
        KeyCurrent->compColor[i] = KeyValues.compColor[i];
    if (phase == 2 || phase == 3) MenuRedraw();
}
void Curves() {
    KeyCurvesAction();
    MenuRedraw();
}
// Ties an action that takes the new value to the page value it belongs to, through a pointer to
// the member, and so makes an argument-less function for the table. The value is read at the time
// of the press. The page is displayed again because another curve or mode is shown on it; the
// viewer's picture is left as it is.
template <void (*F)(int), int32_t KeyPageValues::*V>
void Curve() {
    F(KeyValues.*V);
    MenuDisplay();
}
template <void (*F)()>
void CurveButton() {
    F();
    MenuRedraw();
}
// As CurveButton, with the operator asked first; a refusal leaves the curves and the picture as
// they were.
template <void (*F)()>
void CurveReset() {
    if (!KeyConfirm()) return;
    F();
    MenuRedraw();
}

// ---- Histogram and channel editor ---------------------------------------------------------------

void Histo() {
    if (KeyCurrent && KeyCurrent->hist) HistHandlePointerPress(KeyCurrent->hist);
}
void HistoDraw() {
    KeyRecord* r = KeyCurrent;
    // The record's histogram widget may be missing, which leaves the item undrawn.
    if (!GraphicsInitFlag || !r || !r->hist) return;
    HistSetViewport(r->hist, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom,
                    ButtonCanvasTop);
    HistSetZoom(r->hist, KeyValues.histoZoom.value);
    // KeyHistogram is filled by the key passes with matte values before the level table, so the
    // bars stay put while the level markers are moved over them. There is one bin for each sample
    // value, 256 at 8 bits.
    HistDraw(r->hist, KeyHistogram, ClrGetRes());
    GraphicsScreen();
}
void HistoValue(int phase, NumericRecord* v) {
    if (phase == NUMERIC_OPENED) {
        KeyUndoSnapshot();
        return;
    }
    // Unlike the other values, these are pushed during a drag as well, and the widget's markers
    // follow them.
    KeyPushValue(v);
    if (KeyCurrent && KeyCurrent->hist) {
        HistSetMinMaxInput(KeyCurrent->hist, 0, KeyValues.histoMinInput.value,
                           KeyValues.histoMaxInput.value);
        HistSetMinMaxOutput(KeyCurrent->hist, 0, KeyValues.histoMinOutput.value,
                            KeyValues.histoMaxOutput.value);
    }
    // The level table, which marks the key out of date, waits until the drag has settled. It reads
    // the levels from the channels, so it has to come after the push.
    if (phase != NUMERIC_DRAG_STEP) KeyUpdateLevelTable();
    if (phase == NUMERIC_PLUS || phase == NUMERIC_MINUS) MenuRedraw();
}
void HistoMinInput(int phase) {
    HistoValue(phase, &KeyValues.histoMinInput);
}
void HistoMaxInput(int phase) {
    HistoValue(phase, &KeyValues.histoMaxInput);
}
void HistoMinOutput(int phase) {
    HistoValue(phase, &KeyValues.histoMinOutput);
}
void HistoMaxOutput(int phase) {
    HistoValue(phase, &KeyValues.histoMaxOutput);
}
// The zoom changes only how the histogram is drawn, so no table is built and no mark raised.
void HistoZoom(int phase) {
    if (phase == NUMERIC_OPENED) KeyUndoSnapshot();
    if (KeyCurrent) KeyCurrent->histZoom = KeyValues.histoZoom.value;
}

void ChEdit() {
    KeyRecord* r = KeyCurrent;
    if (!r || !r->channelEditor) return;
    // The editor is set to the page's frame before it takes the press, so that the edit is made
    // against the frame on show. Afterwards the page's numbers and the mask are brought into line
    // with the changed channels, and the key is marked.
    CeSetCurrentFrame(r->channelEditor, float(KeyValues.frame.value));
    CeHandlePointerPress(r->channelEditor);
    KeySyncPageValuesAndMask();
    KeyMark.key = 1;
    MenuRedraw();
}
void ChEditDraw() {
    KeyRecord* r = KeyCurrent;
    if (!GraphicsInitFlag || !r || !r->channelEditor) return;
    ChannelEditorRecord* e = r->channelEditor;
    // The font is given on the first draw, when the menu's font is in use and the window exists,
    // and kept from then on.
    if (!e->font) CeSetFontHandle(e, &MenuCurrentFont);
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    CeSetCurrentFrame(e, float(KeyValues.frame.value));
    CeDraw(e);
    GraphicsScreen();
}
void ChMode() {
    KeyChModeAction(KeyValues.chMode);
}
// Walks the whole channel tree and keys the selected channels at the page's frame. A channel with
// children is a folder without a value of its own and is passed over. The mask's shapes are keyed
// through the lasso's function, because a key there stands for a drawn shape and not for a number.
void ChSetKey() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const float f = float(KeyValues.frame.value);
    for (Channel* c = r->keyerRoot; c; c = ChGetNext(r->keyerRoot, c, nullptr)) {
        if (!ChGetSelected(c) || c->child) continue;
        if (c == r->shapes)
            KeyMaskKeyShape();
        else
            ChKey(c, f, 1);
    }
    MenuDisplay();
}
// The mirror of ChSetKey, with the same channels passed over and the shapes again treated apart.
// The call with a channel and a frame is another function of the same name, not a recursion.
void ChRemoveKey() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const float f = float(KeyValues.frame.value);
    for (Channel* c = r->keyerRoot; c; c = ChGetNext(r->keyerRoot, c, nullptr)) {
        if (!ChGetSelected(c) || c->child) continue;
        if (c == r->shapes)
            KeyMaskUnkeyShape();
        else
            ChRemoveKey(c, f);
    }
    MenuDisplay();
}

// Folds two tests into one, the record and its editor, so the handlers below check a single
// pointer.
ChannelEditorRecord* Editor() {
    return KeyCurrent ? KeyCurrent->channelEditor : nullptr;
}
// Does nothing without graphics, so the channel actions can also be run where there is no window.
void ChRedraw() {
    if (GraphicsInitFlag) MenuDisplay();
}
void ChToggleViews() {
    if (ChannelEditorRecord* e = Editor()) e->view = !e->view;
    ChRedraw();
}
// The last argument chooses what is framed: 0 for all the curves, 1 in the function below for the
// selection.
void ChFrameAll() {
    if (ChannelEditorRecord* e = Editor()) CeFrameCanvas(e, 0);
    ChRedraw();
}
void ChFrameSelection() {
    if (ChannelEditorRecord* e = Editor()) CeFrameCanvas(e, 1);
    ChRedraw();
}
void ChResetAll() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    // Taken after the editor test and before the first reset, so that a press that does nothing
    // adds no undo step and Undo brings back the whole set of channels.
    KeyUndoSnapshot();
    // Only the top level is walked here, along the brother links; whatever lies deeper is left to
    // CeChannelReset.
    for (Channel* c = ChGetChild(KeyCurrent->keyerRoot); c; c = c->brother)
        CeChannelReset(e, c);
    CeResetTrackCanvas(e);
    KeySyncPageValuesAndMask();
    ChRedraw();
}
void ChResetSelected() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    KeyUndoSnapshot();
    CeSelectedChannelReset(e);
    // The resets change channels behind the page, so its numbers are read again before the page is
    // displayed.
    KeySyncPageValuesAndMask();
    ChRedraw();
}
void ChCopyChannel() {
    if (ChannelEditorRecord* e = Editor()) CeCopyChannel(e);
}
// Nothing copied: the bell.
void ChPasteChannel() {
    ChannelEditorRecord* e = Editor();
    // A missing editor and an empty copy end the same way, and neither touches the page.
    if (!e || !CePasteChannel(e)) {
        if (MenuDevice.bell) MenuDevice.bell();
        return;
    }
    KeySyncPageValuesAndMask();
    ChRedraw();
}
// The interpolation or extrapolation of every selected channel.
void ChInterp() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    // Stored in the record even if no channel is selected; the loop then applies it to the
    // selected channels that have no children.
    r->interpType = KeyValues.chInterpType;
    for (Channel* c = r->keyerRoot; c; c = ChGetNext(r->keyerRoot, c, nullptr))
        if (!c->child && ChGetSelected(c)) ChSetInterpType(c, r->interpType);
    ChRedraw();
}
void ChExtrap() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    r->extrapType = KeyValues.chExtrapType;
    for (Channel* c = r->keyerRoot; c; c = ChGetNext(r->keyerRoot, c, nullptr))
        if (!c->child && ChGetSelected(c)) ChSetExtrapType(c, r->extrapType);
    ChRedraw();
}

// Setups by name in the keyer's library: errors with the path leave record and page as they
// were.
char KeyFileName[LIBRARY_PATH_SIZE] = "";

void LoadFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(KeyDirectory, KeyExtension, name, path);
    MessageDoing(184, path);
    // A missing record is reported like a setup that cannot be read, with the path and the
    // loader's own text.
    if (!KeyCurrent || !KeyLoadSetup(KeyCurrent, path)) Error(502, path, KeySetupErrorText());
    // A loaded setup replaces what the page, the tables and the pictures were made from, so they
    // are renewed in that order: the page's numbers, the three tables, the marks of the pipeline's
    // stages and the input frames. The viewer comes last, to show the new setup and no remains of
    // the one before.
    KeyLoadPageValues();
    KeyUpdateRangeTables();
    KeyUpdateChanTable();
    KeyUpdateLevelTable();
    KeyRaiseAllMarks();
    KeyReadFrames();
    MenuRedraw();
}

void SaveFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(KeyDirectory, KeyExtension, name, path);
    // The question is put only when the file exists; on a refusal nothing is written, neither
    // setup nor proxy.
    if (CheckFileExists(path) == 1 && !LibraryCheckOverwrite(path)) return;
    MessageDoing(183, path);
    if (!KeyCurrent || !KeySaveSetup(KeyCurrent, path)) Error(503, path);
    // The proxy is made after the setup. KeySaveProxy brings the matte up to date first and writes
    // nothing when there is no display buffer, so a setup may be without a proxy; removal allows
    // for that.
    KeySaveProxy(path);
}

void RemoveFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(KeyDirectory, KeyExtension, name, path);
    // Takes the front correction, the mask shapes and the proxy along with the setup and has the
    // library's list scanned again. The number of files removed is not needed here.
    KeyRemoveSetup(path);
}

// The three records share one name buffer, so the name used in one of the load, save and remove
// fields is also the one found in the others.
LibraryFileRecord LoadRecord = {KeyFileName,     LIBRARY_PATH_SIZE, 0,
                                LoadFromLibrary, KeyDirectory,      KeyExtension};
LibraryFileRecord SaveRecord = {KeyFileName,     LIBRARY_PATH_SIZE, 0,
                                SaveFromLibrary, KeyDirectory,      KeyExtension};
LibraryFileRecord RemoveRecord = {KeyFileName,       LIBRARY_PATH_SIZE, 0,
                                  RemoveFromLibrary, KeyDirectory,      KeyExtension};

} // namespace

// A row gives the name, the type and flags, the value the item edits, the action, a number, and
// the functions that draw, pick and notify. Rows that share a value, like the show modes, are told
// apart by their number; the boolean switches have 1. The values are addresses inside the global
// KeyValues, so they hold for as long as the program runs. The row with the empty name and
// MENU_TYPE_END closes the list and has to stay last.
MenuFunctionRecord KeyMenuFunctions[] = {
    {"KeySelect", MENU_TYPE_BUTTON, kButton, nullptr, KeySelect, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeySame", MENU_TYPE_BUTTON, kButton, nullptr, KeySame, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyEnd", MENU_TYPE_BUTTON, kButton, nullptr, End, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyProcess", MENU_TYPE_BUTTON, kButton, nullptr, KeyProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyViewDone", MENU_TYPE_BUTTON, kButton, nullptr, ViewDone, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyPreview", MENU_TYPE_BUTTON, kButton, nullptr, Preview, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, KeyViewerItemDraw,
     ViewingMenuPickBuffer, ViewingGhost},
    {"KeyFrame", MENU_TYPE_INT, kValue, &KeyValues.frame, PHASED(FrameChanged), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyFrames", MENU_TYPE_INT, kValue, &KeyValues.frames, PHASED(FramesChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyTimeLine", MENU_TYPE_BUTTON, kWidget, &KeyValues.frame, TimeLine, nullptr, 0, TimeLineDraw,
     MenuPickRect, nullptr},
    {"KeyFirst", MENU_TYPE_BUTTON, kButton, nullptr, Transport<KeyFirst>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyPreviousKey", MENU_TYPE_BUTTON, kButton, nullptr, Transport<KeyPreviousKey>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyStepBackward", MENU_TYPE_BUTTON, kButton, nullptr, Transport<KeyStepBackward>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyBackward", MENU_TYPE_BUTTON, kButton, nullptr, Transport<PlayBackward>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyForward", MENU_TYPE_BUTTON, kButton, nullptr, Transport<PlayForward>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyStepForward", MENU_TYPE_BUTTON, kButton, nullptr, Transport<KeyStepForward>, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyNextKey", MENU_TYPE_BUTTON, kButton, nullptr, Transport<KeyNextKey>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyLast", MENU_TYPE_BUTTON, kButton, nullptr, Transport<KeyLast>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyShowFront", MENU_TYPE_INT, kGroup, &KeyValues.showMode, ShowChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyShowBack", MENU_TYPE_INT, kGroup, &KeyValues.showMode, ShowChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyShowKeyIn", MENU_TYPE_INT, kGroup, &KeyValues.showMode, ShowChanged, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"KeyShowResult", MENU_TYPE_INT, kGroup, &KeyValues.showMode, ShowChanged, nullptr, 3, nullptr,
     MenuPickRect, nullptr},
    {"KeyShowKey", MENU_TYPE_INT, kGroup, &KeyValues.showMode, ShowChanged, nullptr, 4, nullptr,
     MenuPickRect, nullptr},
    {"KeyShowComp", MENU_TYPE_INT, kGroup, &KeyValues.showMode, ShowChanged, nullptr, 5, nullptr,
     MenuPickRect, nullptr},
    {"KeyShowBackKey", MENU_TYPE_INT, kGroup, &KeyValues.showMode, ShowChanged, nullptr, 6, nullptr,
     MenuPickRect, nullptr},
    {"KeySetMenu", MENU_TYPE_INT, kGroup, &KeyValues.setMenu, SetMenuChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyMatteMenu", MENU_TYPE_INT, kGroup, &KeyValues.matteMenu, MatteMenuChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyRangeMenu", MENU_TYPE_INT, kGroup, &KeyValues.rangeMenu, RangeChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyCompMenu", MENU_TYPE_INT, kGroup, &KeyValues.compMenu, CompChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyUpdateMode", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.updateMode, Flags, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyChAutoKey", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.autoKey, Flags, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyDisplayProcess", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.displayProcess, Flags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyErode", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.erode, Switch_erode, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyShrink", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.shrink, Switch_shrink, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyInvert", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.invert, Switch_invert, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyCrop", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.crop, Switch_crop, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyMask", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.mask, Switch_mask, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyGain", MENU_TYPE_INT, kValue, &KeyValues.gain, PHASED(Value_gain), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyLift", MENU_TYPE_INT, kValue, &KeyValues.lift, PHASED(Value_lift), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyErodeWidth", MENU_TYPE_INT, kValue, &KeyValues.erodeWidth, PHASED(Value_erodeWidth),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyShrinkWidth", MENU_TYPE_INT, kValue, &KeyValues.shrinkWidth, PHASED(Value_shrinkWidth),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyFrontSlip", MENU_TYPE_INT, kValue, &KeyValues.frontSlip, PHASED(Value_frontSlip), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"KeyBackSlip", MENU_TYPE_INT, kValue, &KeyValues.backSlip, PHASED(Value_backSlip), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyKeyInSlip", MENU_TYPE_INT, kValue, &KeyValues.keyInSlip, PHASED(Value_keyInSlip), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"KeyFilterWidth", MENU_TYPE_INT, kValue, &KeyValues.filterWidth, PHASED(Value_filterWidth),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyFilterHeight", MENU_TYPE_INT, kValue, &KeyValues.filterHeight, PHASED(Value_filterHeight),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyGlobalTolerance", MENU_TYPE_INT, kValue, &KeyValues.globalTolerance,
     PHASED(KeyGlobalTolerance), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyGlobalSoftness", MENU_TYPE_INT, kValue, &KeyValues.globalSoftness,
     PHASED(KeyGlobalSoftness), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRectSample", MENU_TYPE_BUTTON, kButton, nullptr, KeyRectSample, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyMaskDraw", MENU_TYPE_BUTTON, kButton, nullptr, MaskDraw, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyCropDraw", MENU_TYPE_BUTTON, kButton, nullptr, CropDraw, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyRGBRLowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[0][0][KEY_LOW_TOL],
     PHASED((Range<0, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBRHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[0][0][KEY_HIGH_TOL],
     PHASED((Range<0, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBRLowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[0][0][KEY_LOW_SOFT],
     PHASED((Range<0, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBRHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[0][0][KEY_HIGH_SOFT],
     PHASED((Range<0, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBSampleTolR", MENU_TYPE_BUTTON, kButton, &KeyValues.range[0][0][KEY_LOW_TOL],
     SampleTol<0>, nullptr, 0, RangeBar<0, 0>, MenuPickRect, nullptr},
    {"KeyRGBRHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[0][0], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyRGBGLowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[0][1][KEY_LOW_TOL],
     PHASED((Range<1, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBGHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[0][1][KEY_HIGH_TOL],
     PHASED((Range<1, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBGLowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[0][1][KEY_LOW_SOFT],
     PHASED((Range<1, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBGHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[0][1][KEY_HIGH_SOFT],
     PHASED((Range<1, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBSampleTolG", MENU_TYPE_BUTTON, kButton, &KeyValues.range[0][1][KEY_LOW_TOL],
     SampleTol<1>, nullptr, 0, RangeBar<0, 1>, MenuPickRect, nullptr},
    {"KeyRGBGHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[0][1], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyRGBBLowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[0][2][KEY_LOW_TOL],
     PHASED((Range<2, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBBHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[0][2][KEY_HIGH_TOL],
     PHASED((Range<2, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBBLowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[0][2][KEY_LOW_SOFT],
     PHASED((Range<2, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBBHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[0][2][KEY_HIGH_SOFT],
     PHASED((Range<2, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyRGBSampleTolB", MENU_TYPE_BUTTON, kButton, &KeyValues.range[0][2][KEY_LOW_TOL],
     SampleTol<2>, nullptr, 0, RangeBar<0, 2>, MenuPickRect, nullptr},
    {"KeyRGBBHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[0][2], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyRGBSetKeyColor", MENU_TYPE_BUTTON, kButton, KeyValues.keyColor[0], KeyPickKeyColor,
     nullptr, 0, Swatch, MenuPickRect, nullptr},
    {"KeyRGBPlotColor", MENU_TYPE_BUTTON, kButton, nullptr, KeyPlotColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyRGBSetTolColor", MENU_TYPE_BUTTON, kButton, nullptr, KeySetTolColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyRGBSetSoftColor", MENU_TYPE_BUTTON, kButton, nullptr, KeySetSoftColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyRGBSetTolMore", MENU_TYPE_BUTTON, kButton, nullptr, Pick<0, 0>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyRGBSetTolLess", MENU_TYPE_BUTTON, kButton, nullptr, Pick<1, 0>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyRGBSetSoftMore", MENU_TYPE_BUTTON, kButton, nullptr, Pick<0, 1>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyRGBSetSoftLess", MENU_TYPE_BUTTON, kButton, nullptr, Pick<1, 1>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyRGBReset", MENU_TYPE_BUTTON, kButton, nullptr, Reset<0>, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyRGBUndo", MENU_TYPE_BUTTON, kButton, nullptr, Undo, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyYUVYLowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[1][0][KEY_LOW_TOL],
     PHASED((Range<0, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVYHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[1][0][KEY_HIGH_TOL],
     PHASED((Range<0, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVYLowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[1][0][KEY_LOW_SOFT],
     PHASED((Range<0, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVYHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[1][0][KEY_HIGH_SOFT],
     PHASED((Range<0, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVSampleTolY", MENU_TYPE_BUTTON, kButton, &KeyValues.range[1][0][KEY_LOW_TOL],
     SampleTol<0>, nullptr, 0, RangeBar<1, 0>, MenuPickRect, nullptr},
    {"KeyYUVYHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[1][0], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyYUVULowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[1][1][KEY_LOW_TOL],
     PHASED((Range<1, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVUHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[1][1][KEY_HIGH_TOL],
     PHASED((Range<1, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVULowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[1][1][KEY_LOW_SOFT],
     PHASED((Range<1, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVUHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[1][1][KEY_HIGH_SOFT],
     PHASED((Range<1, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVSampleTolU", MENU_TYPE_BUTTON, kButton, &KeyValues.range[1][1][KEY_LOW_TOL],
     SampleTol<1>, nullptr, 0, RangeBar<1, 1>, MenuPickRect, nullptr},
    {"KeyYUVUHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[1][1], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyYUVVLowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[1][2][KEY_LOW_TOL],
     PHASED((Range<2, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVVHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[1][2][KEY_HIGH_TOL],
     PHASED((Range<2, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVVLowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[1][2][KEY_LOW_SOFT],
     PHASED((Range<2, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVVHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[1][2][KEY_HIGH_SOFT],
     PHASED((Range<2, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyYUVSampleTolV", MENU_TYPE_BUTTON, kButton, &KeyValues.range[1][2][KEY_LOW_TOL],
     SampleTol<2>, nullptr, 0, RangeBar<1, 2>, MenuPickRect, nullptr},
    {"KeyYUVVHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[1][2], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyYUVSetKeyColor", MENU_TYPE_BUTTON, kButton, KeyValues.keyColor[1], KeyPickKeyColor,
     nullptr, 0, Swatch, MenuPickRect, nullptr},
    {"KeyYUVPlotColor", MENU_TYPE_BUTTON, kButton, nullptr, KeyPlotColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyYUVSetTolColor", MENU_TYPE_BUTTON, kButton, nullptr, KeySetTolColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyYUVSetSoftColor", MENU_TYPE_BUTTON, kButton, nullptr, KeySetSoftColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyYUVSetTolMore", MENU_TYPE_BUTTON, kButton, nullptr, Pick<0, 0>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyYUVSetTolLess", MENU_TYPE_BUTTON, kButton, nullptr, Pick<1, 0>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyYUVSetSoftMore", MENU_TYPE_BUTTON, kButton, nullptr, Pick<0, 1>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyYUVSetSoftLess", MENU_TYPE_BUTTON, kButton, nullptr, Pick<1, 1>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyYUVReset", MENU_TYPE_BUTTON, kButton, nullptr, Reset<1>, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyYUVUndo", MENU_TYPE_BUTTON, kButton, nullptr, Undo, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyHLSHLowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[2][0][KEY_LOW_TOL],
     PHASED((Range<0, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSHHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[2][0][KEY_HIGH_TOL],
     PHASED((Range<0, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSHLowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[2][0][KEY_LOW_SOFT],
     PHASED((Range<0, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSHHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[2][0][KEY_HIGH_SOFT],
     PHASED((Range<0, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSSampleTolH", MENU_TYPE_BUTTON, kButton, &KeyValues.range[2][0][KEY_LOW_TOL],
     SampleTol<0>, nullptr, 0, RangeBar<2, 0>, MenuPickRect, nullptr},
    {"KeyHLSHHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[2][0], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyHLSLLowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[2][1][KEY_LOW_TOL],
     PHASED((Range<1, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSLHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[2][1][KEY_HIGH_TOL],
     PHASED((Range<1, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSLLowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[2][1][KEY_LOW_SOFT],
     PHASED((Range<1, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSLHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[2][1][KEY_HIGH_SOFT],
     PHASED((Range<1, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSSampleTolL", MENU_TYPE_BUTTON, kButton, &KeyValues.range[2][1][KEY_LOW_TOL],
     SampleTol<1>, nullptr, 0, RangeBar<2, 1>, MenuPickRect, nullptr},
    {"KeyHLSLHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[2][1], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyHLSSLowTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[2][2][KEY_LOW_TOL],
     PHASED((Range<2, KEY_LOW_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSSHighTolerance", MENU_TYPE_INT, kValue, &KeyValues.range[2][2][KEY_HIGH_TOL],
     PHASED((Range<2, KEY_HIGH_TOL>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSSLowSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[2][2][KEY_LOW_SOFT],
     PHASED((Range<2, KEY_LOW_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSSHighSoftness", MENU_TYPE_INT, kValue, &KeyValues.range[2][2][KEY_HIGH_SOFT],
     PHASED((Range<2, KEY_HIGH_SOFT>)), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHLSSampleTolS", MENU_TYPE_BUTTON, kButton, &KeyValues.range[2][2][KEY_LOW_TOL],
     SampleTol<2>, nullptr, 0, RangeBar<2, 2>, MenuPickRect, nullptr},
    {"KeyHLSSHigh", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[2][2], ChannelFlags, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"KeyHLSSetKeyColor", MENU_TYPE_BUTTON, kButton, KeyValues.keyColor[2], KeyPickKeyColor,
     nullptr, 0, Swatch, MenuPickRect, nullptr},
    {"KeyHLSPlotColor", MENU_TYPE_BUTTON, kButton, nullptr, KeyPlotColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyHLSSetTolColor", MENU_TYPE_BUTTON, kButton, nullptr, KeySetTolColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyHLSSetSoftColor", MENU_TYPE_BUTTON, kButton, nullptr, KeySetSoftColor, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyHLSSetTolMore", MENU_TYPE_BUTTON, kButton, nullptr, Pick<0, 0>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyHLSSetTolLess", MENU_TYPE_BUTTON, kButton, nullptr, Pick<1, 0>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyHLSSetSoftMore", MENU_TYPE_BUTTON, kButton, nullptr, Pick<0, 1>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyHLSSetSoftLess", MENU_TYPE_BUTTON, kButton, nullptr, Pick<1, 1>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyHLSReset", MENU_TYPE_BUTTON, kButton, nullptr, Reset<2>, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyHLSUndo", MENU_TYPE_BUTTON, kButton, nullptr, Undo, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyResetAll", MENU_TYPE_BUTTON, kButton, nullptr, ResetAll, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyMatteReset", MENU_TYPE_BUTTON, kButton, nullptr, Reset<4>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyDIFFReset", MENU_TYPE_BUTTON, kButton, nullptr, Reset<3>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyLoad", MENU_TYPE_TEXT, 0x28e, &LoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeySave", MENU_TYPE_TEXT, 0x28e, &SaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyRemove", MENU_TYPE_TEXT, 0x28e, &RemoveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyMatteFilterWidth", MENU_TYPE_INT, kValue, &KeyValues.matteFilterWidth,
     PHASED(MatteFilterWidth), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyMatteFilterHeight", MENU_TYPE_INT, kValue, &KeyValues.matteFilterHeight,
     PHASED(MatteFilterHeight), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyMaskFilterWidth", MENU_TYPE_INT, kValue, &KeyValues.maskFilterWidth,
     PHASED(MaskFilterWidth), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyMaskFilterHeight", MENU_TYPE_INT, kValue, &KeyValues.maskFilterHeight,
     PHASED(MaskFilterHeight), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyFeatherWidth", MENU_TYPE_INT, kValue, &KeyValues.featherWidth, PHASED(FeatherWidth),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyDIFFSoft", MENU_TYPE_INT, kValue, &KeyValues.diffSoft, PHASED(DiffSoft), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyHistoMinInput", MENU_TYPE_INT, kValue, &KeyValues.histoMinInput, PHASED(HistoMinInput),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHistoMaxInput", MENU_TYPE_INT, kValue, &KeyValues.histoMaxInput, PHASED(HistoMaxInput),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHistoMinOutput", MENU_TYPE_INT, kValue, &KeyValues.histoMinOutput, PHASED(HistoMinOutput),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHistoMaxOutput", MENU_TYPE_INT, kValue, &KeyValues.histoMaxOutput, PHASED(HistoMaxOutput),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHistoZoom", MENU_TYPE_FLOAT, kValue, &KeyValues.histoZoom, PHASED(HistoZoom), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyFilter", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.filter, Filter, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeyMatteFilter", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.matteFilter, MatteFilter, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyMaskFilter", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.maskFilter, MaskSwitches, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyFeather", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.feather, MaskSwitches, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyMaskSelect", MENU_TYPE_INT, kGroup, &KeyValues.maskSelect, MaskSwitches, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyMaskInterpType", MENU_TYPE_INT, kCycle, &KeyValues.maskInterpType, MaskInterp, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyMaskAddShape", MENU_TYPE_BUTTON, kButton, nullptr, MaskAddShape, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyMaskRemoveShape", MENU_TYPE_BUTTON, kButton, nullptr, MaskRemoveShape, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyMaskReset", MENU_TYPE_BUTTON, kButton, nullptr, Reset<5>, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyDIFFMenu", MENU_TYPE_INT, kCycle, &KeyValues.diffMenu, DiffSwitches, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyDIFFMore", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.diffMore, DiffSwitches, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyCompColor", MENU_TYPE_COLOR, MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM,
     KeyValues.compColor, reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(CompColor)),
     nullptr, 0, MenuDrawColor, MenuPickRect, nullptr},
    {"KeyCallCorrectFront", MENU_TYPE_BUTTON, kButton, nullptr, KeyCallCorrectFront, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyCorrectFront", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.correctFront, Curves, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyCurvesOn", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.curvesOn, Curves, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"KeySuppMenu", MENU_TYPE_INT, kCycle, &KeyValues.suppMenu, Curves, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyCurves", MENU_TYPE_BUTTON, kWidget, nullptr, KeyCurvesPress, nullptr, 0, KeyCurvesDraw,
     MenuPickRect, KeyCurvesNotify},
    {"KeyCurvesSetMenu", MENU_TYPE_INT, kGroup, &KeyValues.curvesSetMenu,
     (Curve<KeyCurvesSetMenuAction, &KeyPageValues::curvesSetMenu>), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyCurvesEditMode", MENU_TYPE_INT, kCycle, &KeyValues.curvesEditMode,
     (Curve<KeyCurvesEditModeAction, &KeyPageValues::curvesEditMode>), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyCurvesFrameAll", MENU_TYPE_BUTTON, kButton, nullptr, CurveButton<KeyCurvesFrameAllAction>,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyCurvesUndo", MENU_TYPE_BUTTON, kButton, nullptr, CurveButton<KeyCurvesUndoAction>, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"KeyCurvesReset", MENU_TYPE_BUTTON, kButton, nullptr, CurveReset<KeyCurvesResetAction>,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyCurvesResetSelected", MENU_TYPE_BUTTON, kButton, nullptr,
     CurveReset<KeyCurvesResetSelectedAction>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyCurvesPlotColor", MENU_TYPE_BUTTON, kButton, nullptr, [] { KeyCurvesPlot(0); }, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyMatteCurves", MENU_TYPE_BUTTON, kWidget, nullptr, KeyMatteCurvesPress, nullptr, 0,
     KeyMatteCurvesDraw, MenuPickRect, KeyMatteCurvesNotify},
    {"KeyMatteCurvesSetMenu", MENU_TYPE_INT, kGroup, &KeyValues.matteCurvesSetMenu,
     (Curve<KeyMatteCurvesSetMenuAction, &KeyPageValues::matteCurvesSetMenu>), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyMatteCurvesEditMode", MENU_TYPE_INT, kCycle, &KeyValues.matteCurvesEditMode,
     (Curve<KeyMatteCurvesEditModeAction, &KeyPageValues::matteCurvesEditMode>), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyMatteCurvesFrameAll", MENU_TYPE_BUTTON, kButton, nullptr,
     CurveButton<KeyMatteCurvesFrameAllAction>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyMatteCurvesUndo", MENU_TYPE_BUTTON, kButton, nullptr,
     CurveButton<KeyMatteCurvesUndoAction>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyMatteCurvesReset", MENU_TYPE_BUTTON, kButton, nullptr,
     CurveReset<KeyMatteCurvesResetAction>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyMatteCurvesResetSelected", MENU_TYPE_BUTTON, kButton, nullptr,
     CurveReset<KeyMatteCurvesResetSelectedAction>, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyMatteCurvesPlotColor", MENU_TYPE_BUTTON, kButton, nullptr, [] { KeyCurvesPlot(1); },
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KeyHisto", MENU_TYPE_BUTTON, kWidget, nullptr, Histo, nullptr, 0, HistoDraw, MenuPickRect,
     nullptr},
    {"KeyChEdit", MENU_TYPE_BUTTON, 0x29a, nullptr, ChEdit, nullptr, 0, ChEditDraw, MenuPickRect,
     nullptr},
    {"KeyChMode", MENU_TYPE_INT, kCycle, &KeyValues.chMode, ChMode, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyChSetKey", MENU_TYPE_BUTTON, kButton, nullptr, ChSetKey, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyChRemoveKey", MENU_TYPE_BUTTON, kButton, nullptr, ChRemoveKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyChUndo", MENU_TYPE_BUTTON, kButton, nullptr, Undo, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"KeyChToggleViews", MENU_TYPE_BUTTON, kButton, nullptr, ChToggleViews, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyChFrameAll", MENU_TYPE_BUTTON, kButton, nullptr, ChFrameAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyChFrameSelection", MENU_TYPE_BUTTON, kButton, nullptr, ChFrameSelection, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyChResetAll", MENU_TYPE_BUTTON, kButton, nullptr, ChResetAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyChResetSelected", MENU_TYPE_BUTTON, kButton, nullptr, ChResetSelected, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyChCopyChannel", MENU_TYPE_BUTTON, kButton, nullptr, ChCopyChannel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyChPasteChannel", MENU_TYPE_BUTTON, kButton, nullptr, ChPasteChannel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyChInterpType", MENU_TYPE_INT, kCycle, &KeyValues.chInterpType, ChInterp, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyChExtrapType", MENU_TYPE_INT, kCycle, &KeyValues.chExtrapType, ChExtrap, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"KeyRGBRLow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[0][0], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyRGBGLow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[0][1], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyRGBBLow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[0][2], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyYUVYLow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[1][0], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyYUVULow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[1][1], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyYUVVLow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[1][2], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyHLSHLow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[2][0], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyHLSLLow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[2][1], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"KeyHLSSLow", MENU_TYPE_BOOLEAN, kToggle, &KeyValues.spaceFlag[2][2], ChannelFlags, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
#undef PHASED
