// The difference-matte page's menu functions and the small actions behind its items.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "keyer/difference.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <algorithm>

// Ties a page of named menu items to the difference keyer's settings: the table at the end gives
// an item its variable, its action and, for some, a drawing function. Most actions follow one
// path: a setting in a shared Difference variable changes, the tables that depend on it are
// rebuilt, and the matte is computed last from them. Frame actions load pictures first, and the
// time line and playback run their own loops that poll the pen. PHASED lets a handler taking a
// phase number sit in the table's argument-free slot; C++ requires the pointer to be cast back to
// void (*)(int) before the call.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

namespace {

// Does nothing while the viewer is off screen, so the drag and playback loops can call it after
// every frame without a test of their own.
void DiffMenuRedraw() {
    if (DifferenceViewerShown()) ViewingDraw(1);
}

// Gives the DifferenceEnd item a function to point at; picking it changes nothing here.
void DiffEnd() {}

// An argument-free void wrapper that fits the table, where it fills the second function slot of
// DifferenceSame.
void ErrorAbortAction() {
    ErrorAbort();
}

// The code of the last clip mode seen. -1 means none yet, which keeps the first call of
// ClipModeChanged from asking for a reset.
int16_t LastCode = -1;

// A new clip mode restarts a running selection with the new roles.
void ClipModeChanged() {
    // Modes other than 0 and 1 reuse the last code, so they compare equal below and never cause a
    // reset.
    const int16_t code = DifferenceClipMode == 0 ? 35 : DifferenceClipMode == 1 ? 39 : LastCode;
    // Going from mode 0 to mode 1 compares 39 with 35 and sets the flag; picking mode 1 again
    // compares 39 with 39 and leaves a running selection alone.
    if (code != LastCode && LastCode != -1) ClipSelectResetFlag = 1;
    LastCode = code;
}

// Shared by the result, comp and diff views (2, 3 and 4), which recompute the matte when picked;
// the front and back items carry no action.
void ShowMatte() {
    DifferenceComputeMatte();
}

// The colour space is the one setting here whose change also recomputes the image, so that comes
// first. The matte comes last because it has to see the new image and both rebuilt tables.
void SpaceChanged() {
    DifferenceComputeImage();
    DifferenceBuildGainTable();
    DifferenceBuildMatteTables();
    DifferenceComputeMatte();
}

// Turning a channel on also brings in any tolerance or softness edited while it was off, since
// Tolerance skips the rebuild for such a channel.
void SwitchChanged() {
    DifferenceBuildMatteTables();
    DifferenceBuildGainTable();
    DifferenceComputeMatte();
}

// Holds back the costly work while a numeric item is merely opened or is still being dragged;
// every other phase lets the handler run.
bool Acts(int phase) {
    return phase != NUMERIC_OPENED && phase != NUMERIC_DRAG_STEP;
}

// Serves both the tolerance and the softness item of channel C, numbered 0 to 5 for R, G, B, Y, U,
// V. A channel that is switched off keeps its new value but leaves the tables and matte as they
// are.
template <int C>
void Tolerance(int phase) {
    if (!Acts(phase) || !DifferenceSwitch[C]) return;
    DifferenceBuildMatteTables();
    DifferenceComputeMatte();
}

// One handler for the gains and lifts of both colour spaces: they feed the gain table, so the
// matte tables are not rebuilt.
void GainLift(int phase) {
    if (!Acts(phase)) return;
    DifferenceBuildGainTable();
    DifferenceComputeMatte();
}

// The frame number may already have moved during the skipped phases; the pictures catch up with it
// only here, and must be loaded before the matte is computed.
void DiffFrameChanged(int phase) {
    if (!Acts(phase)) return;
    DifferenceRequireClips();
    DifferenceLoadFrames();
    DifferenceComputeMatte();
}

// The table's slots pass no channel number, so each channel gets its own instance with the number
// built in.
template <int C>
void DiffSampleTol() {
    DifferenceSampleTolerance(C);
}

template <int C>
void SampleSoft() {
    DifferenceSampleSoftness(C);
}

// The grey of the tolerance (plus the softness for the softness buttons).
template <int C, int Soft>
void DiffSwatch() {
    if (!GraphicsInitFlag) return;
    const int lmt = ClrGetLmt();
    int v = DifferenceTolerance[C].value + (Soft ? DifferenceSoftness[C].value : 0);
    // The sum can pass the colour limit: with a limit of 255, tolerance 200 and softness 100 give
    // 300, which is cut to 255 and drawn as white (1.0).
    v = std::clamp(v, 0, lmt);
    const float g = float(v) / float(lmt);
    // glClear ignores the viewport but obeys the scissor, so this box is what keeps the clear
    // inside the button.
    glScissor(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight - ButtonCanvasLeft + 2,
              ButtonCanvasTop - ButtonCanvasBottom + 2);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(g, g, g, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor test is lasting GL state; left on, it would clip whatever is drawn next to this
    // button.
    glDisable(GL_SCISSOR_TEST);
}

// The marker in the item's own colours: the active one while the item is lit.
void DiffTimeLineDraw() {
    if (!GraphicsInitFlag || !MenuItem) return;
    const int x = DifferenceTimeLineMarker(DifferenceFrame.value, DifferenceFrames.value,
                                           ButtonCanvasLeft, ButtonCanvasRight);
    const uint32_t c =
        MenuColors[MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor].displayed;
    // Red sits in the top byte, then green, then blue: 0x20406000 gives 32, 64, 96. The lowest
    // byte is not used.
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(x, ButtonCanvasBottom, x + 6, ButtonCanvasTop + 2);
}

// The display function during a time line drag: it shows the front picture alone. Alpha writes are
// masked off for the copy and must be switched on again, because the mask outlives this call.
void FrontOnly() {
    if (GraphicsInitFlag && DifferenceBuf.front) {
        glColorMask(1, 1, 1, 0);
        ViewingRectWriteBuffer(DifferenceBuf.front, CLR_FMT_RGB);
        glColorMask(1, 1, 1, 1);
    }
}

// Holds control until the pen lifts. The item supplies the position and width that turn the
// pointer into a frame, so without it, or without a pen reader, nothing happens.
void DiffTimeLine() {
    MenuItemRecord* item = PickItem;
    if (!item || !MenuDevice.penRead) return;
    DifferenceRequireClips();
    // Redraws inside the loop would otherwise go through the full view, whose back picture and
    // matte are not updated during the drag.
    ViewingSetDisplayFunction(FrontOnly);
    const int last = DifferenceFrames.value;
    while (MenuDevice.penRead() > 0) {
        // Maps the item's left edge to frame 1 and its right edge to the last. With 100 frames and
        // a width of 400, a pointer 100 to the right of the left edge gives 99 * 100 / 400 + 1 =
        // 25.75, cut to frame 25.
        int f = int(float(last - 1) * float(PointerX - item->x) / float(item->width) + 1.0f);
        // The pen can slide past either end of the item. The inner max keeps the upper bound at 1
        // or more when there are no frames, as std::clamp needs its bounds in order.
        f = std::clamp(f, 1, std::max(last, 1));
        // A resting pen reads the same frame again and again; skipping it avoids a reload and
        // redraw on each poll.
        if (f == DifferenceFrame.value) continue;
        // Only the front is read while the pen drags.
        DifferenceFrame.value = f;
        DifferenceLoadFront();
        MenuUpdate(&DifferenceFrame, 1);
        DiffMenuRedraw();
    }
    // The normal view must be back before the last redraw. The full load and the matte follow,
    // because the drag read only the front.
    ViewingSetDisplayFunction(DifferenceDrawView);
    DifferenceLoadFrames();
    DifferenceComputeMatte();
    DiffMenuRedraw();
}

void First() {
    DifferenceSetFrame(1);
}
// Frames count from 1, so the frame count is also the number of the last frame.
void Last() {
    DifferenceSetFrame(DifferenceFrames.value);
}
// Stops at frame 1 instead of wrapping round; StepForward does the same at the last frame.
void StepBackward() {
    if (DifferenceFrame.value >= 2) DifferenceSetFrame(DifferenceFrame.value - 1);
}
void StepForward() {
    if (DifferenceFrame.value < DifferenceFrames.value)
        DifferenceSetFrame(DifferenceFrame.value + 1);
}
// The action of the previous-key and next-key items, which do nothing when picked.
void Nothing() {}

// Steps one frame at a time, +1 or -1, until the pen goes down or the clip ends. With no pen
// reader it runs to the end.
void Play(int direction) {
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    DifferenceRequireClips();
    while (!(MenuDevice.penRead && MenuDevice.penRead() > 0)) {
        const int f = DifferenceFrame.value;
        // Tested before the step, so the end frame is still shown: playing backward from 3 shows 2
        // and 1, then stops.
        if (direction < 0 ? f <= 1 : f >= DifferenceFrames.value) break;
        DifferenceSetFrame(f + direction);
        DiffMenuRedraw();
    }
}
void Backward() {
    Play(-1);
}
void Forward() {
    Play(1);
}

// One name buffer shared by the load, save and remove records, so a name set by a load is the one
// all three hold.
char FileName[LIBRARY_PATH_SIZE] = "";

// The setup is read first, since the frames and matte depend on it. DifferenceLoadSetup can throw
// ErrorJump; the steps after it are then skipped and FileName keeps its earlier name.
void DiffLoadFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(DifferenceDirectory, DifferenceExtension, name, path);
    MessageDoing(344, path);
    DifferenceLoadSetup(path);
    DifferenceLoadFrames();
    DifferenceComputeMatte();
    // Takes the name from DifferenceSetupName, not from the argument. snprintf cuts an overlong
    // name and still ends it with a null, and "%s" keeps percent signs in it literal.
    std::snprintf(FileName, sizeof FileName, "%s", DifferenceSetupName);
}

// Hands on the bare name, where the load side builds the full path itself.
void DiffSaveFromLibrary(const char* name) {
    DifferenceSaveSetup(name);
}

constexpr int16_t kLibraryFlags = 0; // the bit the stored form carries lies beyond 16 bits

LibraryFileRecord DiffLoadRecord = {
    FileName,           LIBRARY_PATH_SIZE, kLibraryFlags, DiffLoadFromLibrary, DifferenceDirectory,
    DifferenceExtension};
LibraryFileRecord DiffSaveRecord = {
    FileName,           LIBRARY_PATH_SIZE, kLibraryFlags, DiffSaveFromLibrary, DifferenceDirectory,
    DifferenceExtension};
// Needs no callback of its own: LibraryRemoveAll gets its directory and extension from the same
// fields as the other records.
LibraryFileRecord DiffRemoveRecord = {FileName,         LIBRARY_PATH_SIZE,   kLibraryFlags,
                                      LibraryRemoveAll, DifferenceDirectory, DifferenceExtension};

} // namespace

// Entries are positional, and the last one, with an empty name and MENU_TYPE_END, must stay last.
// Items that share a variable are told apart by the number after the two functions: DifferenceShow
// uses 0 to 4, DifferenceSpace 0 and 1. In the channel rows the array index and the template
// number must match, or an edit would test the wrong channel's switch or sample into the wrong
// one. A handler that takes a phase has to be wrapped in PHASED.
MenuFunctionRecord DifferenceMenuFunctions[] = {
    {"DifferenceSelect", MENU_TYPE_BUTTON, 666, nullptr, DifferenceSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceSame", MENU_TYPE_BUTTON, 538, nullptr, DifferenceSame, ErrorAbortAction, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceEnd", MENU_TYPE_BUTTON, 666, nullptr, DiffEnd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"DifferenceDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0,
     DifferenceViewerItemDraw, ViewingMenuPickBuffer, ViewingGhost},
    {"DifferenceProcess", MENU_TYPE_BUTTON, 26, nullptr, DifferenceProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceClipSelect", MENU_TYPE_INT, 531, &DifferenceClipMode, nullptr, ClipModeChanged, 0,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceReset", MENU_TYPE_BUTTON, 26, nullptr, DifferenceReset, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceLoad", MENU_TYPE_TEXT, 654, &DiffLoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceSave", MENU_TYPE_TEXT, 654, &DiffSaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceRemove", MENU_TYPE_TEXT, 654, &DiffRemoveRecord, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceShowFront", MENU_TYPE_INT, 531, &DifferenceShow, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceShowBack", MENU_TYPE_INT, 531, &DifferenceShow, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceShowResult", MENU_TYPE_INT, 531, &DifferenceShow, ShowMatte, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceShowComp", MENU_TYPE_INT, 531, &DifferenceShow, ShowMatte, nullptr, 3, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceShowDiff", MENU_TYPE_INT, 531, &DifferenceShow, ShowMatte, nullptr, 4, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceRGB", MENU_TYPE_INT, 531, &DifferenceSpace, SpaceChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceYUV", MENU_TYPE_INT, 531, &DifferenceSpace, SpaceChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceR", MENU_TYPE_BOOLEAN, 531, &DifferenceSwitch[0], SwitchChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceG", MENU_TYPE_BOOLEAN, 531, &DifferenceSwitch[1], SwitchChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceB", MENU_TYPE_BOOLEAN, 531, &DifferenceSwitch[2], SwitchChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceY", MENU_TYPE_BOOLEAN, 531, &DifferenceSwitch[3], SwitchChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceU", MENU_TYPE_BOOLEAN, 531, &DifferenceSwitch[4], SwitchChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceV", MENU_TYPE_BOOLEAN, 531, &DifferenceSwitch[5], SwitchChanged, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceRTolerance", MENU_TYPE_INT, 550, &DifferenceTolerance[0], PHASED(Tolerance<0>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceGTolerance", MENU_TYPE_INT, 550, &DifferenceTolerance[1], PHASED(Tolerance<1>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceBTolerance", MENU_TYPE_INT, 550, &DifferenceTolerance[2], PHASED(Tolerance<2>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceYTolerance", MENU_TYPE_INT, 550, &DifferenceTolerance[3], PHASED(Tolerance<3>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceUTolerance", MENU_TYPE_INT, 550, &DifferenceTolerance[4], PHASED(Tolerance<4>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceVTolerance", MENU_TYPE_INT, 550, &DifferenceTolerance[5], PHASED(Tolerance<5>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceRSoftness", MENU_TYPE_INT, 550, &DifferenceSoftness[0], PHASED(Tolerance<0>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceGSoftness", MENU_TYPE_INT, 550, &DifferenceSoftness[1], PHASED(Tolerance<1>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceBSoftness", MENU_TYPE_INT, 550, &DifferenceSoftness[2], PHASED(Tolerance<2>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceYSoftness", MENU_TYPE_INT, 550, &DifferenceSoftness[3], PHASED(Tolerance<3>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceUSoftness", MENU_TYPE_INT, 550, &DifferenceSoftness[4], PHASED(Tolerance<4>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceVSoftness", MENU_TYPE_INT, 550, &DifferenceSoftness[5], PHASED(Tolerance<5>),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DifferenceSampleTolR", MENU_TYPE_BUTTON, 531, &DifferenceTolerance[0], DiffSampleTol<0>,
     nullptr, 0, DiffSwatch<0, 0>, MenuPickRect, nullptr},
    {"DifferenceSampleTolG", MENU_TYPE_BUTTON, 531, &DifferenceTolerance[1], DiffSampleTol<1>,
     nullptr, 0, DiffSwatch<1, 0>, MenuPickRect, nullptr},
    {"DifferenceSampleTolB", MENU_TYPE_BUTTON, 531, &DifferenceTolerance[2], DiffSampleTol<2>,
     nullptr, 0, DiffSwatch<2, 0>, MenuPickRect, nullptr},
    {"DifferenceSampleTolY", MENU_TYPE_BUTTON, 531, &DifferenceTolerance[3], DiffSampleTol<3>,
     nullptr, 0, DiffSwatch<3, 0>, MenuPickRect, nullptr},
    {"DifferenceSampleTolU", MENU_TYPE_BUTTON, 531, &DifferenceTolerance[4], DiffSampleTol<4>,
     nullptr, 0, DiffSwatch<4, 0>, MenuPickRect, nullptr},
    {"DifferenceSampleTolV", MENU_TYPE_BUTTON, 531, &DifferenceTolerance[5], DiffSampleTol<5>,
     nullptr, 0, DiffSwatch<5, 0>, MenuPickRect, nullptr},
    {"DifferenceSampleSoftR", MENU_TYPE_BUTTON, 531, &DifferenceSoftness[0], SampleSoft<0>, nullptr,
     0, DiffSwatch<0, 1>, MenuPickRect, nullptr},
    {"DifferenceSampleSoftG", MENU_TYPE_BUTTON, 531, &DifferenceSoftness[1], SampleSoft<1>, nullptr,
     0, DiffSwatch<1, 1>, MenuPickRect, nullptr},
    {"DifferenceSampleSoftB", MENU_TYPE_BUTTON, 531, &DifferenceSoftness[2], SampleSoft<2>, nullptr,
     0, DiffSwatch<2, 1>, MenuPickRect, nullptr},
    {"DifferenceSampleSoftY", MENU_TYPE_BUTTON, 531, &DifferenceSoftness[3], SampleSoft<3>, nullptr,
     0, DiffSwatch<3, 1>, MenuPickRect, nullptr},
    {"DifferenceSampleSoftU", MENU_TYPE_BUTTON, 531, &DifferenceSoftness[4], SampleSoft<4>, nullptr,
     0, DiffSwatch<4, 1>, MenuPickRect, nullptr},
    {"DifferenceSampleSoftV", MENU_TYPE_BUTTON, 531, &DifferenceSoftness[5], SampleSoft<5>, nullptr,
     0, DiffSwatch<5, 1>, MenuPickRect, nullptr},
    {"DifferenceRGBGain", MENU_TYPE_INT, 550, &DifferenceGain[0], PHASED(GainLift), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceYUVGain", MENU_TYPE_INT, 550, &DifferenceGain[1], PHASED(GainLift), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceRGBLift", MENU_TYPE_INT, 550, &DifferenceLift[0], PHASED(GainLift), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceYUVLift", MENU_TYPE_INT, 550, &DifferenceLift[1], PHASED(GainLift), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceFrame", MENU_TYPE_INT, 550, &DifferenceFrame, PHASED(DiffFrameChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DifferenceFrames", MENU_TYPE_INT, 550, &DifferenceFrames, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceTimeLine", MENU_TYPE_BUTTON, 530, &DifferenceFrame, DiffTimeLine, nullptr, 0,
     DiffTimeLineDraw, MenuPickRect, nullptr},
    {"DifferenceFirst", MENU_TYPE_BUTTON, 538, nullptr, First, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"DifferencePreviousKey", MENU_TYPE_BUTTON, 538, nullptr, Nothing, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceStepBackward", MENU_TYPE_BUTTON, 538, nullptr, StepBackward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceBackward", MENU_TYPE_BUTTON, 538, nullptr, Backward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceForward", MENU_TYPE_BUTTON, 538, nullptr, Forward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceStepForward", MENU_TYPE_BUTTON, 538, nullptr, StepForward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceNextKey", MENU_TYPE_BUTTON, 538, nullptr, Nothing, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DifferenceLast", MENU_TYPE_BUTTON, 538, nullptr, Last, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
#undef PHASED
