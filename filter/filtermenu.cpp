// The filter page's rows: the viewer (source, result or nothing, and the proxy box moved with
// Control held), the frame navigation and timeline, the stage rows with their 121 matrix
// cells, the value actions, the library items, and the start-up step.
#include <GL/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edit/keypad.h"
#include "edit/playpage.h"
#include "files/libraryproxy.h"
#include "filter/filterpage.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/viewing.h"

namespace {

constexpr int MSG_RESET_ASK = 173, MSG_SAVE_ASK = 174;

// Opened by the first OpenViewer that finds graphics and a frame size, then kept for later calls.
// It stays null without graphics, so users test it first.
ViewingRecord* Viewer = nullptr;
char FileName[LIBRARY_PATH_SIZE] = "";
// Holds the name across the confirmation. LibrarySave fills it before asking and saves under this
// copy, so the save does not depend on the caller's buffer staying unchanged meanwhile.
char SaveAskName[LIBRARY_PATH_SIZE] = "";
// True only while ViewerPick tracks the pen; ViewerDisplay reads it on each redraw.
bool ProxyBoxShown = false;

bool PenDown() {
    // A device without a penRead hook counts as pen up, so the loops that wait on the pen end
    // instead of hanging.
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

bool Final(int phase) {
    // The opening of an editor and the steps of a drag are not final, so the filter is not run
    // again for each intermediate value.
    return phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED;
}

// ---- The viewer ------------------------------------------------------------------------------

void DrawProxyBox() {
    // The box is half the proxy's width because the proxy shows the same region twice, source on
    // the left and result on the right. A proxy 200 wide marks 100 image pixels.
    short x1, y1, x2, y2;
    ViewingImageToWindow(float(FilterProxyX), float(FilterProxyY), &x1, &y1);
    ViewingImageToWindow(float(FilterProxyX + LibraryProxyWidth / 2),
                         float(FilterProxyY + LibraryProxyHeight), &x2, &y2);
    glColor3ub(240, 176, 48);
    glBegin(GL_LINE_LOOP);
    glVertex2i(x1, y1);
    glVertex2i(x2, y1);
    glVertex2i(x2, y2);
    glVertex2i(x1, y2);
    glEnd();
}

void ViewerDisplay() {
    // Without a graphics context no GL call may be made, so this test comes before the clear.
    if (!GraphicsInitFlag) return;
    ViewingClear();
    if (FilterView == FILTER_VIEW_EDIT) return;
    // Alpha writes are off while the picture is drawn, so the window's alpha plane keeps its
    // contents. The mask is restored before the box and before other drawing code runs.
    glColorMask(1, 1, 1, 0);
    ViewingRectWriteBuffer(FilterView == FILTER_VIEW_RESULT ? FrameB : FrameA, CLR_FMT_RGB);
    glColorMask(1, 1, 1, 1);
    if (ProxyBoxShown) DrawProxyBox();
}

// With Control held the proxy box follows the pen, its corner kept inside the frame.
void ViewerPick() {
    // Bit 0 of the keyboard status is the Control key; a plain press in the viewer does nothing.
    if (!(KeyboardCheckStatus() & 1)) return;
    ProxyBoxShown = true;
    // The body runs before the pen is tested, so even a very short press places the box once.
    do {
        float ix = 0, iy = 0;
        ViewingWindowToImage(PointerX, PointerY, &ix, &iy); // outside the image: clamped below
        const int w = LibraryProxyWidth / 2, h = LibraryProxyHeight;
        // Subtracting half the size centres the box on the pen. With a frame 720 wide and a box of
        // 100, x stays within 0 to 620, and a pen at image x 30 gives -20, clamped to 0. The inner
        // max keeps the upper bound from falling below 0 when the frame is smaller than the box,
        // as std::clamp needs ordered bounds.
        FilterProxyX = std::clamp(int(ix) - w / 2, 0, std::max(0, FrameWidth - w));
        FilterProxyY = std::clamp(int(iy) - h / 2, 0, std::max(0, FrameHeight - h));
        FilterRedrawViewer();
    } while (PenDown());
    // Cleared before the last redraw so that this redraw removes the outline. The position itself
    // stays in FilterProxyX and FilterProxyY for FilterProxyPicture.
    ProxyBoxShown = false;
    FilterRedrawViewer();
}

void OpenViewer() {
    if (!GraphicsInitFlag || FrameWidth <= 0) return;
    // The viewer is opened once, but the buffer and the callbacks below are set on every call.
    if (!Viewer) Viewer = ViewingOpen(FrameWidth, FrameHeight, 0);
    if (!Viewer) return;
    ViewingSetViewer(Viewer, FrameI, int(FrameBufferSize));
    ViewingSetFrameBufferSilent(1);
    ViewingSetDisplayFunction(ViewerDisplay);
    ViewingSetPCFunction(ViewerPick);
    ViewingSetGhostFunction(nullptr);
    ViewingKeyboardSet(nullptr, nullptr);
}

// ---- Navigation ------------------------------------------------------------------------------

void GoTo(int frame) {
    // Frame numbers count from 1. With 100 frames, 0 becomes 1 and 250 becomes 100; the inner max
    // keeps the bounds ordered if the count is below 1.
    FilterFrame.value = std::clamp(frame, 1, std::max(1, FilterFrames.value));
    MenuUpdate(&FilterFrame, 1);
    FilterShowFrame();
}

void First() {
    GoTo(1);
}
void Last() {
    GoTo(FilterFrames.value);
}
void StepBackward() {
    if (FilterFrame.value > 1) GoTo(FilterFrame.value - 1);
}
void StepForward() {
    if (FilterFrame.value < FilterFrames.value) GoTo(FilterFrame.value + 1);
}

// Shows frame after frame once the pen is up, to the end of the range or the next press
// (handed back to the menus).
void PlayFrames(int step) {
    // The press that picked the button must be over first, or the PenDown test after the first
    // frame would take it for the press that stops playing.
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    const int last = std::max(1, FilterFrames.value);
    int f = FilterFrame.value;
    // Backward from frame 1 starts again at the last frame. Forward restarts at 1 only from beyond
    // the range, so on the last frame it shows just that frame.
    if (step < 0 && f <= 1) f = last;
    if (step > 0 && f > last) f = 1;
    for (; f >= 1 && f <= last; f += step) {
        GoTo(f);
        // Tested after the frame is shown, so at least one frame appears. The press is passed on
        // at its position, so it can pick another item without a second press.
        if (PenDown()) {
            PointerReProcess(PointerX, PointerY);
            return;
        }
    }
}
void Backward() {
    PlayFrames(-1);
}
void Forward() {
    PlayFrames(1);
}

void TimeLinePick() {
    MenuItemRecord* item = PickItem;
    if (!item) return;
    const int maximum = std::max(1, FilterFrames.value);
    int lastX = -100000;
    // While the pen is held only the source frame is read and the viewer redrawn. The filter runs
    // at most once, in the FilterShowFrame after the release, so dragging does not wait for it.
    while (PenDown()) {
        if (PointerX == lastX) continue;
        lastX = PointerX;
        int frame;
        // Positions map evenly over the item. With x 100, width 200 and 101 frames, a pen at 150
        // gives 1 + trunc(100 * 50 / 200) = 26. Truncation keeps the inner positions below the
        // last frame, which is reached at the right edge or beyond.
        if (PointerX < item->x)
            frame = 1;
        else if (PointerX >= item->x + item->width)
            frame = maximum;
        else
            frame = 1 + int(std::trunc(double(maximum - 1) * (PointerX - item->x) / item->width));
        // Several pixels can map to one frame; it is then not read again.
        if (frame != FilterFrame.value) {
            FilterFrame.value = frame;
            MenuUpdate(&FilterFrame, 1);
            FilterReadFrame();
            FilterRedrawViewer();
        }
    }
    FilterShowFrame();
}

void TimeLineDraw() {
    if (!GraphicsInitFlag || !MenuItem) return;
    const int frames = FilterFrames.value;
    const int width = ButtonCanvasRight - ButtonCanvasLeft - 3;
    // The marker runs the opposite way to TimeLinePick: frame 51 of 101 over a width of 200 lands
    // at 100. A single frame is put at 0, which also avoids dividing by zero.
    const int x = frames > 1 ? int(double(FilterFrame.value - 1) / double(frames - 1) * width) : 0;
    const uint32_t c =
        MenuColorDisplayed(MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor);
    // The packed colour has red in its top byte, then green and blue; the lowest byte is not used
    // here.
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(ButtonCanvasLeft + x, ButtonCanvasBottom, ButtonCanvasLeft + x + 5,
            ButtonCanvasTop + 1);
}

// ---- Values ----------------------------------------------------------------------------------

void ValueChanged() {
    FilterModified();
    // A disabled slot adds nothing to the picture, so its edits only mark the filter changed. The
    // flag is read from the stored slot, and the clamp covers the index -1 that FilterSelectStage
    // leaves when FilterMatrix is 0.
    if (FilterPage.stages[std::clamp(FilterCurrentSlot, 0, FILTER_STAGES - 1)].MatrixInfo.Enable)
        FilterRefresh();
}
void NumericChanged(int phase) {
    if (Final(phase)) ValueChanged();
}
void EnableChanged() {
    // Unlike ValueChanged, this refreshes whatever the flag says, since switching a stage off
    // changes the result as much as switching it on.
    FilterModified();
    FilterRefresh();
}
void EffectChanged(int phase) {
    if (!Final(phase)) return;
    // The effect only sets the mix of the source in FrameA and the filtered picture in FrameC, so
    // FrameB is rebuilt without running the stages. This relies on FrameC still holding the last
    // run's output. The filter's name is kept, as FilterModified is not called.
    FilterMixEffect(FrameA, FrameC, FrameB, CLR_FMT_RGB, FilterEffect);
    FilterRedrawViewer();
}
void Modified() {
    // Marks the filter changed without running it, for the matrix size rows. The picture follows
    // at the next refresh or frame change in the result view.
    FilterModified();
}
// The Gaussian sizes are kept with the page and mark the filter changed; no process reads them.
NumericRecord GaussianW = {1, 1, 255, 1}, GaussianH = {1, 1, 255, 1}, GaussianB = {1, 1, 255, 1};
void GaussianChanged(int phase) {
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) return;
    FilterModified();
    Log("FILTER : Gaussian %d by %d, blur %d\n", GaussianW.value, GaussianH.value, GaussianB.value);
}
void CellChanged(int phase) {
    // A new cell value does not run the filter, so a whole matrix can be typed in without a
    // recomputation after each number.
    if (phase != NUMERIC_OPENED && phase != NUMERIC_DRAG_STEP) FilterModified();
}
void FrameChanged(int phase) {
    FilterFrameChanged(phase);
}
void FramesChanged(int phase) {
    FilterFramesChanged(phase);
}
void ViewResult() {
    // FilterRefresh returns at once in any other view, so FilterView must already be set to the
    // result when this action runs.
    FilterRefresh();
    FilterRedrawViewer();
}
void ViewOther() {
    FilterRedrawViewer();
}
void SelectStage() {
    FilterSelectStage();
    // Choosing a stage replaces the contents of FilterEditedStage, which the value rows point
    // into, so the menus must draw their values again.
    MenuReDraw = 1;
}
void Paste() {
    FilterMatrixPasteAction();
    MenuReDraw = 1;
}
void Clear() {
    FilterMatrixClearAction();
    MenuReDraw = 1;
}

void ResetAsk() {
    MessageDisplay(MSG_RESET_ASK);
    if (MenuCheckConfirm(nullptr)) {
        FilterResetDo();
        MenuReDraw = 1;
    }
}

void PlayResult() {
    PlayDestination(FilterShowFrame, 0);
}

void DrawName() {
    const char* label = MenuItem ? MenuCurrentLabel(MenuItem) : "";
    // The first "%s" of the label is replaced by hand rather than by printf, so other percent
    // signs are drawn as they are. The label "Filter: %s" with the name "edges" gives "Filter:
    // edges"; a label without "%s" is replaced by the name alone.
    const char* at = label ? std::strstr(label, "%s") : nullptr;
    std::string text = FilterPage.name;
    if (at) text = std::string(label, at) + text + (at + 2);
    MenuDrawItemTitle(text.c_str());
}

void LibraryLoad(const char* name) {
    FilterLibraryLoadFile(name);
}
void LibrarySave(const char* name) {
    std::snprintf(SaveAskName, sizeof SaveAskName, "%s", name);
    MessageDisplay(MSG_SAVE_ASK, name);
    if (!MenuCheckConfirm(nullptr)) return;
    FilterLibrarySaveFile(SaveAskName);
}

LibraryFileRecord LoadRecord = {FileName,    LIBRARY_PATH_SIZE, 0,
                                LibraryLoad, FilterDirectory,   FilterExtension};
LibraryFileRecord SaveRecord = {FileName,    LIBRARY_PATH_SIZE, 0,
                                LibrarySave, FilterDirectory,   FilterExtension};
LibraryFileRecord RemoveRecord = {FileName,         LIBRARY_PATH_SIZE, 0,
                                  LibraryRemoveAll, FilterDirectory,   FilterExtension};

// Editing ranges (minimum, maximum, step; the first word unused).
NumericFloatRecord CellRange = {0, -255, 255, 1};
NumericFloatRecord GainRange = {0, 0, 1000, 1};
NumericFloatRecord EffectRange = {0, -100, 200, 1};
NumericRecord LevelRange = {0, 0, 255, 1};
NumericRecord BoxRange = {0, 1, 255, 1};

// The table stores every action as a function without arguments. The inner cast makes the compiler
// check that f takes the phase; the menu code has to cast back to that type before calling it.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
// Here the post field carries the address of a range record, not a function, so it must never be
// called. Since it is an address, the wider limits set in FilterInit reach rows that are already
// built.
#define RANGE(r) reinterpret_cast<void (*)()>(static_cast<void*>(&r))
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
// Several choice rows share one variable, and each gives in match the value it stands for:
// Filter3x3 to Filter11x11 all point at the size, with 3, 5, 7, 9 and 11.
constexpr uint32_t kChoice =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kToggle =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE | MENU_FN_SET;

MenuFunctionRecord Row(const char* name, uint32_t type, uint32_t flags, void* value,
                       void (*action)(), void (*post)() = nullptr, int match = 0,
                       void (*draw)() = nullptr, void (*pick)() = MenuPickRect) {
    return MenuFunctionRecord{name, type, flags, value, action, post, match, draw, pick, nullptr};
}

// The 121 cells and the 57 named rows make 178, and one more entry ends the table. A row added in
// BuildTable needs this count raised with it.
MenuFunctionRecord Table[178 + 1];
// The table keeps pointers to these names, so they need static storage. The longest,
// "Filter_10_10", takes 13 bytes with its terminator.
char CellNames[121][16];

void BuildTable() {
    // The rows point into the one edited stage, not into the slots of FilterPage. Changing stage
    // copies other contents into it, so the table is built only once.
    FilterStage& s = FilterEditedStage;
    MatrixInfo& m = s.MatrixInfo;
    ProcessInfo& p = s.ProcessInfo;
    int n = 0;
    // The cells come first, so cell (a, b) is at index a * 11 + b; the centre, Filter_5_5, is
    // entry 60.
    for (int a = 0; a < 11; a++)
        for (int b = 0; b < 11; b++) {
            char* name = CellNames[a * 11 + b];
            std::snprintf(name, sizeof CellNames[0], "Filter_%d_%d", a, b);
            Table[n++] = Row(name, MENU_TYPE_FLOAT, kNumber, &m.Matrix[a][b], PHASED(CellChanged),
                             RANGE(CellRange));
        }
    const MenuFunctionRecord rows[] = {
        Row("Filter", MENU_TYPE_BUTTON, kButton, nullptr, FilterStart),
        Row("FilterEnd", MENU_TYPE_BUTTON, kButton, nullptr, nullptr),
        Row("FilterDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
            ViewingMenuPickBuffer),
        Row("FilterSetup", MENU_TYPE_INT, kChoice, &m.Size, Modified, nullptr, 3),
        Row("FilterReset", MENU_TYPE_BUTTON, kButton, nullptr, ResetAsk),
        Row("FilterProcess", MENU_TYPE_BUTTON, kButton, nullptr, FilterProcessClip),
        Row("FilterPlay", MENU_TYPE_BUTTON, kButton, nullptr, PlayResult),
        Row("FilterErase", MENU_TYPE_BUTTON, kButton, nullptr, nullptr),
        Row("FilterName", MENU_TYPE_DISPLAY, MENU_FN_TITLE, nullptr, nullptr, nullptr, 0, DrawName),
        Row("FilterIn", MENU_TYPE_INT, kChoice, &FilterView, ViewOther, nullptr, FILTER_VIEW_IN),
        Row("FilterResult", MENU_TYPE_INT, kChoice, &FilterView, ViewResult, nullptr,
            FILTER_VIEW_RESULT),
        Row("FilterEdit", MENU_TYPE_INT, kChoice, &FilterView, ViewOther, nullptr,
            FILTER_VIEW_EDIT),
        Row("FilterDrawMatrix", MENU_TYPE_INT, kChoice, nullptr, nullptr),
        Row("FilterTypeMatrix", MENU_TYPE_INT, kChoice, &p.Type, ValueChanged, nullptr, 0),
        Row("FilterTypeProc", MENU_TYPE_INT, kChoice, &p.Type, ValueChanged, nullptr, 1),
        Row("FilterFrame", MENU_TYPE_INT, kNumber, &FilterFrame, PHASED(FrameChanged)),
        Row("FilterFrames", MENU_TYPE_INT, kNumber, &FilterFrames, PHASED(FramesChanged)),
        Row("FilterFirst", MENU_TYPE_BUTTON, kButton, nullptr, First),
        Row("FilterPreviousKey", MENU_TYPE_BUTTON, kButton, nullptr, nullptr),
        Row("FilterStepBackward", MENU_TYPE_BUTTON, kButton, nullptr, StepBackward),
        Row("FilterBackward", MENU_TYPE_BUTTON, kButton, nullptr, Backward),
        Row("FilterForward", MENU_TYPE_BUTTON, kButton, nullptr, Forward),
        Row("FilterStepForward", MENU_TYPE_BUTTON, kButton, nullptr, StepForward),
        Row("FilterNextKey", MENU_TYPE_BUTTON, kButton, nullptr, nullptr),
        Row("FilterLast", MENU_TYPE_BUTTON, kButton, nullptr, Last),
        Row("FilterTimeLine", MENU_TYPE_BUTTON, MENU_FN_TITLE, &FilterFrame, TimeLinePick, nullptr,
            0, TimeLineDraw),
        Row("FilterEnable", MENU_TYPE_BOOLEAN, kToggle, &m.Enable, EnableChanged, nullptr, 1),
        Row("FilterChrBypass", MENU_TYPE_BOOLEAN, kToggle, &m.ChrBypass, ValueChanged, nullptr, 1),
        Row("FilterLumBypass", MENU_TYPE_BOOLEAN, kToggle, &m.LumBypass, ValueChanged, nullptr, 1),
        Row("FilterGain", MENU_TYPE_FLOAT, kNumber, &m.Gain, PHASED(NumericChanged),
            RANGE(GainRange)),
        Row("FilterHigh", MENU_TYPE_INT, kNumber, &m.High, PHASED(NumericChanged),
            RANGE(LevelRange)),
        Row("FilterLow", MENU_TYPE_INT, kNumber, &m.Low, PHASED(NumericChanged), RANGE(LevelRange)),
        Row("FilterProcInvert", MENU_TYPE_INT, kChoice, &p.Process, ValueChanged, nullptr, 1),
        Row("FilterProcRect", MENU_TYPE_INT, kChoice, &p.Process, ValueChanged, nullptr, 2),
        Row("FilterProcMedian", MENU_TYPE_INT, kChoice, &p.Process, ValueChanged, nullptr, 3),
        Row("FilterProcSobel", MENU_TYPE_INT, kChoice, &p.Process, ValueChanged, nullptr, 4),
        Row("FilterProcPrewitt", MENU_TYPE_INT, kChoice, &p.Process, ValueChanged, nullptr, 5),
        Row("FilterSobelEdgeType", MENU_TYPE_INT, kChoice, &p.SobelEdgeType, ValueChanged),
        Row("FilterPrewittEdgeType", MENU_TYPE_INT, kChoice, &p.PrewittEdgeType, ValueChanged),
        Row("FilterDimensionWidth", MENU_TYPE_INT, kNumber, &p.RectWidth, PHASED(NumericChanged),
            RANGE(BoxRange)),
        Row("FilterDimensionHeight", MENU_TYPE_INT, kNumber, &p.RectHeight, PHASED(NumericChanged),
            RANGE(BoxRange)),
        Row("FilterGaussianW", MENU_TYPE_INT, kNumber, &GaussianW, PHASED(GaussianChanged),
            RANGE(BoxRange)),
        Row("FilterGaussianH", MENU_TYPE_INT, kNumber, &GaussianH, PHASED(GaussianChanged),
            RANGE(BoxRange)),
        Row("FilterGaussianB", MENU_TYPE_INT, kNumber, &GaussianB, PHASED(GaussianChanged),
            RANGE(BoxRange)),
        Row("FilterEffect", MENU_TYPE_FLOAT, kNumber, &FilterEffect, PHASED(EffectChanged),
            RANGE(EffectRange)),
        Row("FilterMatrixCopy", MENU_TYPE_BUTTON, kButton, nullptr, FilterMatrixCopyAction),
        Row("FilterMatrixPaste", MENU_TYPE_BUTTON, kButton, nullptr, Paste),
        Row("FilterMatrixClear", MENU_TYPE_BUTTON, kButton, nullptr, Clear),
        Row("FilterMatrix", MENU_TYPE_INT, kChoice, &FilterMatrix, SelectStage, nullptr, 1),
        Row("Filter3x3", MENU_TYPE_INT, kChoice, &m.Size, Modified, nullptr, 3),
        Row("Filter5x5", MENU_TYPE_INT, kChoice, &m.Size, Modified, nullptr, 5),
        Row("Filter7x7", MENU_TYPE_INT, kChoice, &m.Size, Modified, nullptr, 7),
        Row("Filter9x9", MENU_TYPE_INT, kChoice, &m.Size, Modified, nullptr, 9),
        Row("Filter11x11", MENU_TYPE_INT, kChoice, &m.Size, Modified, nullptr, 11),
        Row("LoadFilter", MENU_TYPE_TEXT, 0x28e, &LoadRecord, LibraryFileInit),
        Row("SaveFilter", MENU_TYPE_TEXT, 0x28e, &SaveRecord, LibraryFileInit),
        Row("RemoveFilter", MENU_TYPE_TEXT, 0x28e, &RemoveRecord, LibraryFileInit),
    };
    for (const MenuFunctionRecord& r : rows)
        Table[n++] = r;
    // The end row has an empty name, not a null one, and passes a null pick because Row would
    // otherwise fill in MenuPickRect.
    Table[n] = Row("", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
}

} // namespace

void FilterRedrawViewer() {
    // Does nothing without graphics or while another viewer is current, so the page's operations
    // can call it without checking.
    if (GraphicsInitFlag && Viewer && ViewingGetCurrentViewer() == Viewer) ViewingDraw(1);
}

MenuFunctionRecord* FilterMenuFunctions() {
    // Static storage starts as zeros, so a null first name means the table has not been built yet.
    if (!Table[0].name) BuildTable();
    return Table;
}

void FilterInit() {
    // The configured filter directory is made when it is missing, so Load and Save can list it.
    if (FilterDirectory[0]) {
        char dir[LIBRARY_PATH_SIZE];
        FramesExpandHome(dir, sizeof dir, FilterDirectory);
        // An existing directory is left as it is, and only the last part of the path is created.
        // The home directory is expanded first because mkdir does not understand a tilde.
        mkdir(dir, 0775);
    }
    FilterEngineInit();
    FilterDefaults();
    // Copied after the defaults are set, so a Paste before any Copy gives the default stage.
    FilterCopyBuffer = FilterDefaultStage;
    // Twelve-bit channels run to 4095 instead of 255, so cells and levels need the wider limits.
    if (ClrGetBitPerChnl() == 12) {
        CellRange.minimum = -4095;
        CellRange.maximum = 4095;
        LevelRange.maximum = 4095;
    }
    // A path chosen in the configuration wins over the one derived from the board. A version
    // outside the string table gives an empty renderer name instead of an index out of bounds.
    if (!FilterPathChosen) {
        const char* renderer = GraphicsVersion >= 0 && GraphicsVersion < GRAPHICS_BOARDS
                                   ? GraphicsHardwareStrings[GraphicsVersion]
                                   : "";
        FilterPath = FilterPathForRenderer(renderer);
    }
    OpenViewer();
}
