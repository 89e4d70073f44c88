// The compositing page itself: its settings with their ranges, the configuration keyword,
// start-up, entering with a choice of clips and leaving, the mode switches, resets, and the
// transport over the page's frame range.
#include "composite/composite.h"
#include "composite/render.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "chanedit/pathdraw.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "scene/coSurface.h"

#include <GL/gl.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

// Keeps the settings the page's other code shares, and carries out entry, mode switches and frame
// changes. Entry goes from the choice of clips to the frame range and then to CompBind, which
// hands the frame buffers to viewer and renderer and has the inputs read. A frame change stores
// the frame, evaluates the channels at it and then updates the inputs, at once or when the
// movement ends. Mode switches mark the result stale and pass the modes to the renderer. Setting a
// Current...Frame variable to -1 asks for that input to be read again.
CompSettings Comp = CompDefaultSettings();
char CompDirectory[LIBRARY_PATH_SIZE] = "";
char CompExtension[20] = "composite";
char CompFileName[LIBRARY_PATH_SIZE] = "Untitled";
ClipSetRecord CompClipSet{};
namespace {
const bool CompClipSetKept = ClipSetKeep(&CompClipSet, "composite");
}
int CompResultState = 0, CompResultValid = 0, CompFullResult = 0, CompActive = 0,
    CompProcessing = 0;
ViewingRecord* CompViewer = nullptr;
ChCameraRecord* CompCamera = nullptr;
CompBuffers CompBuf{};

namespace {

constexpr int MSG_INIT = 310, MSG_ENTRY = 311, MSG_PAGE_RESET = 315;

// The modes applied last (-1: none yet), so choosing a mode again does nothing.
int LastFront = -1, LastBack = -1, LastMatte = -1, LastCrop = -1;
// Set while a refresh applies modes: their input reads wait for the one read at its end.
int Refreshing = 0;

bool PenDown() {
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

// The scrub's press while it lasts (as the viewer's drags read it).
bool PenHeld() {
    return MenuDevice.penHeld && MenuDevice.penHeld() > 0;
}

void RedrawPage() {
    if (GraphicsInitFlag && CompActive && CompViewer) ViewingDraw(1);
}

} // namespace

// The braces set the whole struct to zero first, so the lines below list what starts at something
// else. A setting added later starts at 0 unless it is given a value here.
CompSettings CompDefaultSettings() {
    CompSettings s{};
    s.frame = {1, 1, INT_MAX, 1.0f};
    s.frames = {100, 1, INT_MAX, 1.0f};
    s.gridSize = {50, 10, 1000, 1.0f};
    s.aaLevel = {1, 1, 4, 1.0f};
    s.softnessLevel = {1, 1, 1000, 1.0f};
    s.quickResolution = {10, 2, 50, 1.0f};
    s.yGridSize = {1, 1, 100, 1.0f};
    s.channelEntry = {0, 0, 100, 1.0f};
    s.displayMode = 3;
    s.frontMode = s.backMode = s.matteMode = 1;
    s.frontLock = s.backLock = -1;
    s.clippingMode = 1;
    s.autoKeyMode = s.updateMode = s.playLock = 1;
    s.translationMode = 1;
    s.objectPathMode = s.cameraPathMode = 1;
    s.interpType = 2;
    return s;
}

// Numbers out of range move to the nearer limit, while a mode out of range takes a fixed fallback,
// since a neighbouring mode would mean something else. An anti-aliasing level of 9 becomes 4, but
// a front mode of 7 becomes 1.
void CompClampSettings(CompSettings* s) {
    auto in = [](NumericRecord& r) { r.value = std::clamp(r.value, r.minimum, r.maximum); };
    auto flag = [](int32_t& v) { v = v ? 1 : 0; };
    auto mode = [](int32_t& v, int hi, int fallback) { v = v >= 0 && v <= hi ? v : fallback; };
    // The frame count is brought into range first because it becomes the frame's upper limit: with
    // 40 frames, a frame of 90 ends up as 40.
    in(s->frames);
    s->frame.maximum = s->frames.value;
    in(s->frame);
    for (NumericRecord* r :
         {&s->gridSize, &s->aaLevel, &s->softnessLevel, &s->quickResolution, &s->yGridSize})
        in(*r);
    mode(s->displayMode, 3, 3);
    mode(s->frontMode, 2, 1);
    mode(s->backMode, 2, 1);
    mode(s->matteMode, 2, 1);
    mode(s->edgeMode, 2, 0);
    mode(s->blendingMode, 3, 0);
    mode(s->channelMode, 11, 0);
    mode(s->interpType, 2, 2);
    mode(s->extrapType, 2, 0);
    if (s->frontLock < -1) s->frontLock = -1;
    if (s->backLock < -1) s->backLock = -1;
    for (int32_t* f : {&s->fieldMode,
                       &s->shadow,
                       &s->texture,
                       &s->clippingMode,
                       &s->grid,
                       &s->gridSnap,
                       &s->ySnapMode,
                       &s->autoKeyMode,
                       &s->updateMode,
                       &s->playLock,
                       &s->safeActionMode,
                       &s->safeTitleMode,
                       &s->translationMode,
                       &s->rotationMode,
                       &s->scalingMode,
                       &s->translationModeInvert,
                       &s->rotationModeInvert,
                       &s->scalingModeInvert,
                       &s->objectPathMode,
                       &s->cameraPathMode})
        flag(*f);
}

// ---- Configuration and start-up ---------------------------------------------------------------

namespace {

void CompPath() {
    if (EvalChar[1] && EvalChar[1][0])
        std::snprintf(CompDirectory, sizeof CompDirectory, "%s", EvalChar[1]);
    // An extension that does not fit is refused whole rather than cut, as a shortened one would
    // name other files. In 20 bytes the longest accepted has 19 characters.
    if (EvalChar[2] && EvalChar[2][0] && std::strlen(EvalChar[2]) < sizeof CompExtension)
        std::snprintf(CompExtension, sizeof CompExtension, "%s", EvalChar[2]);
}

// Another word, or none, gives 0, so a later line can switch the flag off again.
void Accumulation() {
    RenderGraphicsAccumulation = EvalChar[1] && std::strcmp(EvalChar[1], "graphics") == 0;
}

const FlexCommand CompConfigCommands[] = {
    {"Composite", 2, 0, CompPath},
    {"CompositeAccumulation", 1, 0, Accumulation},
    {"", 0, 0, nullptr},
};

} // namespace

int CompositeConfig(const char* line) {
    return ConfigParseCommands(line, CompConfigCommands);
}

void CompositeInit() {
    // The renderer doubles as the mark of a finished start-up, so a second call makes nothing
    // twice.
    if (CompositeRender) return;
    // The configured setup directory is made when missing, so Load and Save can list it.
    if (CompDirectory[0]) {
        char dir[LIBRARY_PATH_SIZE];
        FramesExpandHome(dir, sizeof dir, CompDirectory);
        // For a directory that exists the call fails and leaves it as it is. One level is made, so
        // the parent must be there already.
        mkdir(dir, 0775);
    }
    MessageDisplay(MSG_INIT);
    CompChannelsInit();
    // Textures are staged through the back buffer only on boards whose configuration asks for
    // it; elsewhere a load goes straight into the texture, without a draw and a copy of its own.
    if (FrameWidth > 0 && FrameVertice)
        CoSurfaceInitialize(FrameWidth, FrameHeight, GraphicsILBuffers,
                            static_cast<float*>(FrameVertice), static_cast<float*>(FrameNormal));
    CompositeRender = RenderAllocate();
    RenderSetShape(CompositeRender, 0, 100.0f);
    if (GraphicsInitFlag) ChPathDisplaySetLineStyles(0x1111, 0xffffffffu);
    if (GraphicsInitFlag && FrameWidth > 0) {
        CompViewer = ViewingOpen(FrameWidth, FrameHeight, 0);
        ViewingSetDisplayFunction(CompViewerDisplay);
        ViewingSetPCFunction(CompViewerPick);
        ViewingSetGhostFunction(
            [](int) { CursorChange(CompCursorForMode(CompEditorMode(Comp.channelMode))); });
        ViewingSetFrameBufferSilent(1);
    }
    CompCamera = ChCameraAllocate();
    CompCameraInit();
    CompositeRender->camera = &CompCamera;
}

void CompositeUnInit() {}

// ---- Entry and leaving ------------------------------------------------------------------------

namespace {

// Multisampling is turned off for one combination: it is enabled, the render type is 1 and
// GraphicsMSandTexture reports 0. The type is asked of CompositeRender, so callers do this after
// CompBind, which makes the renderer when needed.
void ChooseMultiSample() {
    if (!GraphicsInitFlag) return;
    const bool off = GraphicsMultiSampleEnable && RenderGetRenderType(CompositeRender) == 1 &&
                     !GraphicsMSandTexture();
    GraphicsMultiSample(off ? 0 : 1);
}

// Set once the page has taken a frame range from its clips in this run.
bool RangeTaken = false;

} // namespace

int CompClipFrames() {
    int n = 1;
    for (int32_t* f : {FrontFrames, BackFrames, MatteFrames})
        if (f) n = std::max(n, int(*f));
    return n;
}

// The range can shrink here but not grow: with clips of 40 frames, a count of 50 becomes 40 and a
// current frame of 45 moves to 40, while a count of 20 stays 20.
void CompCutRange() {
    Comp.frames.value = std::min(Comp.frames.value, CompClipFrames());
    Comp.frame.maximum = Comp.frames.value;
    Comp.frame.value = std::clamp(Comp.frame.value, 1, Comp.frames.value);
}

void CompBind() {
    if (!CompositeRender) CompositeInit();
    CompActive = 1;
    CompFullResult = 0;
    // The renderer below is given the same FrameA, FrameC and FrameD, so an input read into front,
    // back or matte is where it looks for it. The two lines have to change together.
    CompBuf = {FrameA, FrameC, FrameD, FrameF, FrameI, FrameJ};
    RenderSetBuffers(CompositeRender, FrameA, FrameC, FrameD, FrameB, FrameE, FrameG, FrameH);
    RenderTouchPolygons(CompositeRender);
    RenderTouchTextureDefinition(CompositeRender);
    // Nothing the buffers hold counts as this page's input yet; -1 makes CompUpdateInputs below
    // fill them.
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    ReelReDraw = 1;
    MessageDisplay(MSG_ENTRY);
    if (GraphicsInitFlag && CompViewer) {
        ViewingSetViewer(CompViewer, CompBuf.viewer, int(FrameBufferSize));
        ViewingSetDisplayFunction(CompViewerDisplay);
        ViewingSetPCFunction(CompViewerPick);
    }
    // No earlier result may count as valid: the snapshot goes back to the defaults.
    if (CompChannelSnapshot) ChResetToDefault(CompChannelSnapshot);
    CompResultValid = 0;
    CompResultState = 0;
    CompSetRenderModes();
    CompUpdateInputs();
    if (GraphicsInitFlag) {
        GraphicsBlankFrameInit();
        CursorChange(1);
    }
}

void CompEnter() {
    RangeTaken = true;
    Comp.displayMode = 3;
    Comp.frames.value = CompClipFrames();
    Comp.frame.maximum = Comp.frames.value;
    // FrontFrame counts from 0 and the page from 1, so 3 gives frame 4. The count is set first
    // because the frame is clamped against it.
    Comp.frame.value = std::clamp(int(Comp.frame.minimum + FrontFrame), 1, Comp.frames.value);
    CompSetFrame(float(Comp.frame.value), 1);
    CompBind();
    ChooseMultiSample();
}

// A choice given up ends in ErrorAbort before the set is saved, so the last good choice stays for
// CompSame. This relies on ErrorAbort not returning.
void CompSelect() {
    if (!ClipSelect(ROLE_FRONT | ROLE_BACK | ROLE_MATTE | ROLE_DESTINATION,
                    CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE))
        ErrorAbort();
    ClipSetSave(&CompClipSet);
    CompEnter();
}

void CompSame() {
    if (!ClipSetSame(&CompClipSet, true)) ErrorAbort();
    // The frame range stays as it was, within the clips; the first entry of a run (the clips
    // kept from the last one) takes it from them, as Select does.
    if (!RangeTaken) {
        CompEnter();
        return;
    }
    CompCutRange();
    CompSetFrame(float(Comp.frame.value), 1);
    CompBind();
    ChooseMultiSample();
}

void CompEnd() {
    CompActive = 0;
    if (GraphicsInitFlag) {
        IdleFunction = nullptr;
        ViewingKeyboardSet(nullptr, nullptr);
    }
    RenderTouchTextureDefinition(CompositeRender);
    if (GraphicsInitFlag) {
        GraphicsBlankFrameUnInit();
        GraphicsMultiSample(0);
    }
}

// ---- Modes ------------------------------------------------------------------------------------

void CompInvalidate() {
    CompResultValid = 0;
}

void CompSetRenderModes() {
    RenderSetModes(CompositeRender, Comp.frontMode != 0, Comp.backMode != 0, Comp.matteMode != 0,
                   Comp.matteMode == 2, Comp.shadow, Comp.texture);
}

namespace {

// The lock pointer also tells which input changed: front, back, or null for the matte, which has
// no lock. Mode 2 at frame 5 stores a lock of 5; choosing it again at frame 8 gets past the early
// return and moves the lock to 8. Another mode stores -1.
void ModeChanged(int mode, int32_t* lock, int* last) {
    if (lock) *lock = mode == 2 ? Comp.frame.value : -1;
    if (mode == *last && mode != 2) return;
    CompInvalidate();
    CompSetRenderModes();
    *last = mode;
    if (!Refreshing) {
        // A lock at another frame, or a mode switched on, needs the input read again.
        if (lock == &Comp.frontLock) CurrentFrontFrame = CurrentMatteFrame = -1;
        // The back stands alone here, while the front's line above drops the matte too, because
        // the matte is held at the front's lock.
        if (lock == &Comp.backLock) CurrentBackFrame = -1;
        CompUpdateInputs();
    }
}

} // namespace

void CompFrontModeAction() {
    ModeChanged(Comp.frontMode, &Comp.frontLock, &LastFront);
}

void CompBackModeAction() {
    ModeChanged(Comp.backMode, &Comp.backLock, &LastBack);
}

void CompMatteModeAction() {
    // For the matte, mode 2 means inverted and is no lock, so choosing it again has nothing to
    // move. ModeChanged would let it through and mark the result stale.
    if (Comp.matteMode == LastMatte) return;
    ModeChanged(Comp.matteMode, nullptr, &LastMatte);
}

void CompEdgeModeAction() {
    if (Comp.edgeMode == LastCrop) return;
    LastCrop = Comp.edgeMode;
    CompInvalidate();
    RenderTouchMatte(CompositeRender);
}

void CompRefresh() {
    Refreshing = 1;
    CompInvalidate();
    CompSetRenderModes();
    if (Comp.texture) RenderTouchTexture(CompositeRender);
    CompEdgeModeAction();
    // No mode equals -1, so the three actions below apply their modes even where these are
    // unchanged.
    LastFront = LastBack = LastMatte = -1;
    // The locks a setup brought stay: only the modes are applied again.
    const int32_t frontLock = Comp.frontLock, backLock = Comp.backLock;
    CompFrontModeAction();
    CompBackModeAction();
    CompMatteModeAction();
    // The actions have stored the current frame as the lock: a setup locked at 12 and loaded at
    // frame 3 would now be locked at 3.
    Comp.frontLock = frontLock, Comp.backLock = backLock;
    Refreshing = 0;
    if (CompActive) CompUpdateInputs();
}

void CompResetSettings() {
    CompDisposeCorrections();
    CompResetChannels();
    const NumericRecord frame = Comp.frame, frames = Comp.frames;
    Comp = CompDefaultSettings();
    Comp.frame = frame, Comp.frames = frames;
    if (CompObjectPath) ChPathSetSelected(CompObjectPath, 1);
    if (CompCameraPath) ChPathSetSelected(CompCameraPath, 0);
    CompSelectedPath = 0;
    CompPickedKey = CompPickedHandle = -1;
    // The buffers may hold pictures altered by the corrections just disposed, so the inputs are
    // read afresh.
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    CompRefresh();
    CompApplyEditMode();
}

void CompReturn(int frame) {
    // A frame outside the range, such as 0, leaves the page on the frame it had.
    if (frame >= 1 && frame <= Comp.frames.value) Comp.frame.value = frame;
    RenderTouchFront(CompositeRender);
    RenderTouchMatte(CompositeRender);
    CompInvalidate();
    CompActive = 1;
    if (GraphicsInitFlag && CompViewer) {
        ViewingSetViewer(CompViewer, CompBuf.viewer, int(FrameBufferSize));
        ViewingSetDisplayFunction(CompViewerDisplay);
        ViewingSetPCFunction(CompViewerPick);
    }
    // The colour page's work buffers share memory with the surface library's arrays.
    RenderTouchPolygons(CompositeRender);
    RenderTouchTextureDefinition(CompositeRender);
    CompGotoFrame(Comp.frame.value);
    RedrawPage();
    if (GraphicsInitFlag) GraphicsBlankFrameInit();
}

// ---- Transport --------------------------------------------------------------------------------

void CompGotoFrame(int frame) {
    Comp.frame.value = std::clamp(frame, 1, std::max(Comp.frames.value, 1));
    CompSetFrame(float(Comp.frame.value), Comp.updateMode);
    CompUpdateInputs();
    MenuUpdate(&Comp.frame, 1);
}

void CompFirst() {
    CompGotoFrame(1);
}

void CompLast() {
    CompGotoFrame(Comp.frames.value);
}

void CompStepBackward() {
    if (Comp.frame.value > 1) CompGotoFrame(Comp.frame.value - 1);
}

void CompStepForward() {
    if (Comp.frame.value < Comp.frames.value) CompGotoFrame(Comp.frame.value + 1);
}

namespace {

void KeyStep(bool next) {
    Channel* c = CompEditor ? CeGetCurrentChannel(CompEditor) : nullptr;
    float k = 0;
    if (!c) return;
    const int found = next ? ChNextKey(c, float(Comp.frame.value), &k)
                           : ChPreviousKey(c, float(Comp.frame.value), &k);
    if (found) CompGotoFrame(int(k));
}

} // namespace

void CompPreviousKey() {
    KeyStep(false);
}

void CompNextKey() {
    KeyStep(true);
}

void CompPlay(int forward) {
    const int clipping = Comp.clippingMode;
    Comp.clippingMode = 0;
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    int f = Comp.frame.value;
    // Play steps before it shows, so starting again from 0 makes frame 1 the first one shown: from
    // 5 of 5 the order is 1, 2, 3, 4, 5. Backward from frame 1 the loop does not run.
    if (forward && f >= Comp.frames.value) f = 0;
    const int end = forward ? Comp.frames.value : 1;
    while (f != end) {
        f += forward ? 1 : -1;
        Comp.frame.value = f;
        CompSetFrame(float(f), 1);
        if (!Comp.playLock) CompUpdateInputs();
        MenuUpdate(&Comp.frame, 1);
        RedrawPage();
        // The pen is looked at after the frame is shown, so one frame gets through even with the
        // pen down. The loop is left by break because clipping has to be restored below.
        if (PenDown()) {
            PointerReProcess(PointerX, PointerY);
            break;
        }
    }
    Comp.clippingMode = clipping;
    // With playLock on no input was read on the way, so the frame where it stopped is read once
    // here.
    if (Comp.playLock) CompUpdateInputs();
}

// The item has already stored the new value. While a drag lasts just the channels follow; the
// inputs wait until it ends or a value is stored.
void CompFrameAction(int phase) {
    if (phase == NUMERIC_OPENED) {
        Comp.frame.maximum = Comp.frames.value;
        return;
    }
    if (phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED)
        CompGotoFrame(Comp.frame.value);
    else
        CompSetFrame(float(Comp.frame.value), 1);
}

// Cutting the count from 40 to 25 while on frame 30 moves the page to 25; raising it leaves the
// frame alone.
void CompFramesAction(int phase) {
    Comp.frame.maximum = Comp.frames.value;
    if ((phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED) &&
        Comp.frames.value < Comp.frame.value)
        CompGotoFrame(Comp.frames.value);
}

int CompTimeLineFrame(float x, float left, float width, int frames) {
    if (x < left || width <= 0) return 1;
    if (x > left + width) return std::max(frames, 1);
    // With 41 frames, left 100, width 200 and x 200 this is int(40 * 100 / 200 + 1) = 21.
    return std::clamp(int(float(frames - 1) * (x - left) / width + 1), 1, std::max(frames, 1));
}

int CompTimeLineMarker(int current, int frames, int left, int width) {
    // One frame has nowhere to move: the marker stays at the left end.
    if (frames <= 1) return left;
    // The marker travels width - 3, so its last position stays inside the bar: frame 40 of 40 with
    // left 100 and width 200 lies at 297.
    return left + int(float(current - 1) / float(frames - 1) * float(width - 3));
}

void CompScrub(int left, int width) {
    if (!MenuDevice.penHeld) return;
    int last = Comp.frame.value;
    while (PenHeld()) {
        const int f =
            CompTimeLineFrame(float(PointerX), float(left), float(width), Comp.frames.value);
        if (f == last) continue;
        last = f;
        Comp.frame.value = f;
        CompSetFrame(float(f), 1);
        if (!Comp.playLock) CompUpdateBack();
        MenuUpdate(&Comp.frame, 1);
        RedrawPage();
    }
    CompUpdateInputs();
    RedrawPage();
}
