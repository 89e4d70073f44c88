// The keyer page: start-up, entry (Select, Same, an indirect call), the three inputs of the
// current frame with their slips and caches, the transport, the views, the pen and keys on the
// viewer, resets, leaving the page, and processing into a new clip.
#include "keyer/keypage.h"

#include "base/clock.h"
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "keyer/keycurves.h"
#include "keyer/keykernels.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keysample.h"
#include "keyer/keysetup.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "keyer/lassointeract.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"

#include <GL/gl.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

KeyRecord* KeyPageRecord = nullptr;
int KeyIndirectMode = 0;
int32_t KeyerCalledIndirect = 0;
ViewingRecord* KeyViewer = nullptr;
LassoRecord* KeySampleLasso = nullptr;
ClipSetRecord KeyClipSet{};
namespace {
const bool KeyClipSetKept = ClipSetKeep(&KeyClipSet, "keyer");
}
int32_t KeyLookedUp[3] = {-1, -1, -1};

namespace {

constexpr int MSG_INIT = 180, MSG_ENTRY = 181, MSG_PROCESSING = 182, MSG_RESET = 185,
              MSG_LEAVE = 186;
constexpr int ERR_NO_MEMORY = 80, ERR_KEY_NO_CLIPS = 478, ERR_KEY_NO_KEY_COLOUR = 479,
              ERR_KEY_PICK_WAITING = 480;
// The cache value of an input whose clip has no frames: the buffer holds black.
constexpr int32_t ABSENT = -2;

KeyReader Readers[3] = {};
KeyReturn Done = nullptr;
// The page's buffers are bound: by a direct entry to the frame pool for good, by an indirect
// call to the caller's buffers until it ends. Before, the page has nothing to read into.
bool Bound = false;
void* ViewerImage = nullptr;
bool Needs[3] = {};

void Busy(int cursor) {
    if (GraphicsInitFlag) CursorChange(cursor);
}

bool PenDown() {
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

void Redraw() {
    if (KeyViewerShown()) ViewingDraw(1);
}

// The framestore frame of role input i at the current frame with its slip, clamped to the clip;
// ABSENT when the clip has no frames.
int32_t LookUp(const ClipRecord* clip, int slip) {
    int i = KeyValues.frame.value + slip - 1;
    if (i < 0) i = 0;
    if (!clip || clip->Frames <= 0) return ABSENT;
    if (i >= clip->Frames) i = clip->Frames - 1;
    return clip->table[i].No;
}

// Reads framestore frame f into buffer unless the cache says it is there; an absent input is
// black. 1 when the buffer changed.
int Load(int32_t f, int32_t* cache, void* buffer) {
    if (f == *cache) return 0;
    if (f == ABSENT)
        std::memset(buffer, 0, size_t(KeyFrameBytes(CLR_FMT_RGB)));
    else
        ReadFrame(f, buffer);
    *cache = f;
    return 1;
}

int Slipped(int slip) {
    return std::max(KeyValues.frame.value + slip - 1, 0) + 1;
}

} // namespace

int KeyViewerPage = -1;

int KeyViewerShown() {
    return GraphicsInitFlag && KeyViewer && KeyViewerPage == MenuCurrent;
}

void KeyViewerItemDraw() {
    KeyViewerPage = MenuCurrent;
    ViewingDisplay();
}

void* KeyViewerImage() {
    return ViewerImage;
}

void KeyUseViewer() {
    if (!GraphicsInitFlag || !KeyViewer) return;
    ViewingSetViewer(KeyViewer, ViewerImage, int(FrameBufferSize));
    ViewingSetDisplayFunction(KeyDisplay);
    ViewingSetPCFunction([] { KeyViewerPress(); });
    ViewingSetGhostFunction([](int) {
        if (GraphicsInitFlag) CursorChange(1);
    });
    ViewingKeyboardSet(KeyKeyboardInput, KeyKeyboardEvent);
}

namespace {

void SetFrames(int current, int frames) {
    frames = std::max(frames, 1);
    KeyValues.frames.value = frames;
    KeyValues.frame.maximum = frames;
    KeyValues.frame.value = std::clamp(current, 1, frames);
}

// What both entries share once the record, frames and buffers are in place.
void CommonTail() {
    KeyRecord* r = KeyCurrent;
    KeyLoadPageValues();
    if (r->channelEditor) CeSetCurrentFrame(r->channelEditor, float(KeyValues.frame.value));
    KeySetCurrentFrame(float(KeyValues.frame.value), 1);
    LassoSet(r->maskLasso);
    LassoSetModified(1);
    KeySampleSpillCurves(r);
    KeySampleMatteCurves(r);
    KeyUpdateLevelTable();
    KeyUpdateRangeTables();
    KeyUpdateChanTable();
    KeyRaiseAllMarks();
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    KeyReadFrames();
    KeyUndoSnapshot();
    KeyUndoSnapshot();
    KeyLassosActivate();
    if (GraphicsInitFlag) {
        glShadeModel(GL_SMOOTH);
        KeyUseViewer();
        CursorChange(1);
    }
}

void BindDirect() {
    KeyBuf.rawFront = FrameA;
    KeyBuf.rawBack = FrameB;
    KeyBuf.keyIn = FrameD;
    KeyBuf.result = FrameC;
    KeyBuf.keyFilter = FrameE;
    KeyBuf.display = FrameF;
    KeyBuf.frontOut = FrameG;
    KeyBuf.backOut = FrameH;
    KeyBuf.conversion = FrameI;
    KeyBindMatte(FrameJ);
    KeyBuf.spill = FrameP;
    KeyBuf.filteredKeyIn = KeyBuf.keyIn;
    KeyBuf.keySource = KeyBuf.keyIn;
    ViewerImage = FrameO;
    Bound = true;
}

} // namespace

void KeyRequireClips() {
    if (!Bound) Error(ERR_KEY_NO_CLIPS, "KEYER");
}

void KeyInit() {
    if (KeyPageRecord) return;
    // The configured setup directory is made when missing, so Load and Save can list it.
    if (KeyDirectory[0]) {
        char dir[LIBRARY_PATH_SIZE];
        FramesExpandHome(dir, sizeof dir, KeyDirectory);
        mkdir(dir, 0775);
    }
    MessageDisplay(MSG_INIT);
    KeyEngineInit();
    KeyPageRecord = KeyOpen();
    if (!KeyPageRecord) ErrorFatal(ERR_NO_MEMORY);
    KeySampleLasso = LassoAllocate(0);
    if (KeySampleLasso) {
        LassoSet(KeySampleLasso);
        LassoSetDrawCallBack(KeyLassosDraw);
    }
    if (GraphicsInitFlag && FrameWidth > 0) KeyViewer = ViewingOpen(FrameWidth, FrameHeight, 0);
    KeyLassosDrawFunction = KeyDrawLassos;
}

void KeyUnInit() {}

void KeyEnter() {
    if (!KeyPageRecord) KeyInit();
    MessageDisplay(MSG_ENTRY);
    KeyRun.indirect = 0;
    KeyRun.useMatteCurves = 1;
    KeyIndirectMode = 0;
    KeyCurrent = KeyPageRecord;
    const int front = FrontFrames ? *FrontFrames : 0;
    const int back = BackFrames ? *BackFrames : 0;
    const int matte = MatteFrames ? *MatteFrames : 0;
    SetFrames(FrontFrame + 1, std::max({front, back, matte}));
    BindDirect();
    CommonTail();
}

void KeySelect() {
    ClipSetRecord* set = ClipSelect(ROLE_FRONT | ROLE_BACK | ROLE_MATTE | ROLE_DESTINATION,
                                    CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE);
    if (!set) ErrorAbort();
    ClipSetSave(&KeyClipSet);
    KeyEnter();
}

void KeySame() {
    if (!ClipSetSame(&KeyClipSet, true)) ErrorAbort();
    KeyEnter();
}

void KeyIndirectCall(KeyRecord* record, void* rawFront, void* rawBack, void* keyIn, void* result,
                     void* keyFilter, void* display, void* frontOut, void* backOut,
                     void* conversion, void* matte, void* spill, void* viewerImage, int frame,
                     int frames, KeyReader front, KeyReader back, KeyReader keyInReader,
                     KeyReturn done, int calledIndirect) {
    if (!KeyPageRecord) KeyInit();
    MessageDisplay(MSG_ENTRY);
    KeyRun.indirect = 0;
    KeyIndirectMode = 1;
    KeyRun.useMatteCurves = 1;
    KeyerCalledIndirect = calledIndirect;
    KeyCurrent = record;
    SetFrames(frame, frames);
    KeyBuf = {rawFront, spill,    rawBack, keyIn,   keyFilter, conversion, nullptr,
              nullptr,  frontOut, backOut, display, result,    keyIn,      keyIn};
    KeyBindMatte(matte);
    ViewerImage = viewerImage;
    Bound = true;
    Readers[0] = front, Readers[1] = back, Readers[2] = keyInReader;
    Done = done;
    CommonTail();
}

void KeyEndPage(int state) {
    if (KeyerCalledIndirect && state == 1) {
        MessageDisplay(MSG_LEAVE);
        if (!MenuCheckConfirm(nullptr)) return;
    }
    if (GraphicsInitFlag) ViewingKeyboardSet(nullptr, nullptr);
    ReelReDraw = 1;
    if (KeyIndirectMode) {
        KeyIndirectMode = 0;
        // The buffers were the caller's: the page keeps none of them once it has returned.
        KeyBuf = {};
        ViewerImage = nullptr;
        Bound = false;
        if (KeyReturn done = Done) {
            Done = nullptr;
            done(KeyValues.frame.value);
        }
    }
    if (GraphicsInitFlag) {
        drawmode(OVERDRAW);
        GraphicsScreenMask();
        XG_OverlayClearIndex(0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawmode(NORMALDRAW);
    }
    // Back to the page that opened the keyer (the caller's page after an indirect call); the
    // item itself does not pop, so a refused confirmation stays on the page.
    KeyerCalledIndirect = 0;
    if (MenuStackPointer > 0) PushMenu(-1);
}

// ---- Inputs ---------------------------------------------------------------------------------

int KeyReadFront(void* buffer) {
    KeyRecord* r = KeyCurrent;
    if (!Bound) return 0;
    int changed;
    if (KeyIndirectMode) {
        changed = Readers[0] ? Readers[0](Slipped(r->frontSlip), buffer) : 0;
    } else {
        const int32_t f = LookUp(FrontClipPtr, r->frontSlip);
        KeyLookedUp[0] = f;
        changed = Load(f, &CurrentFrontFrame, buffer);
    }
    if (changed || r->ccFrontOn) KeyMark.front = 1;
    return changed;
}

int KeyReadBack(void* buffer) {
    KeyRecord* r = KeyCurrent;
    if (!Bound) return 0;
    int changed;
    if (KeyIndirectMode) {
        changed = Readers[1] ? Readers[1](Slipped(r->backSlip), buffer) : 0;
    } else {
        const int32_t f = LookUp(BackClipPtr, r->backSlip);
        KeyLookedUp[1] = f;
        changed = Load(f, &CurrentBackFrame, buffer);
    }
    const bool keyView = r->displayMode == KEY_SHOW_KEY || r->displayMode == KEY_SHOW_BACKKEY;
    if (!KeyRun.frontCorrection && !(KeyRun.processing && keyView) && KeyBuf.backOut)
        KeyExpandToRGBA(KeyBuf.backOut, buffer, 0, 0);
    return changed;
}

int KeyReadKeyIn() {
    KeyRecord* r = KeyCurrent;
    if (!Bound) return 0;
    int changed = 0;
    if (KeyIndirectMode) {
        changed = Readers[2] ? Readers[2](Slipped(r->keyInSlip), KeyBuf.keyIn) : 0;
    } else {
        const int32_t f = LookUp(MatteClipPtr, r->keyInSlip);
        KeyLookedUp[2] = f;
        if (f != CurrentMatteFrame) {
            // The key-in shares the raw front when both name the same framestore frame.
            if (f != ABSENT && f == CurrentFrontFrame) {
                KeyBuf.keyIn = KeyBuf.rawFront;
            } else {
                if (KeyBuf.keyIn == KeyBuf.rawFront) KeyBuf.keyIn = FrameD;
                int32_t none = -1;
                Load(f, &none, KeyBuf.keyIn);
            }
            CurrentMatteFrame = f;
            changed = 1;
        }
    }
    if (changed) KeyMark.keyIn = KeyMark.key = KeyMark.conversion = 1;
    return changed;
}

void KeySelectInputs() {
    const int m = KeyCurrent ? KeyCurrent->displayMode : KEY_SHOW_RESULT;
    Needs[0] = m == KEY_SHOW_FRONT || m == KEY_SHOW_RESULT || m == KEY_SHOW_COMP;
    Needs[1] = m == KEY_SHOW_BACK || m == KEY_SHOW_RESULT;
    Needs[2] = m >= KEY_SHOW_KEYIN;
}

void KeyReadFrames() {
    if (!KeyCurrent || !Bound) return;
    KeyLookedUp[0] = KeyLookedUp[1] = KeyLookedUp[2] = -1;
    KeySelectInputs();
    if (Needs[0]) KeyReadFront(KeyBuf.rawFront);
    if (Needs[1]) KeyReadBack(KeyBuf.rawBack);
    if (Needs[2]) KeyReadKeyIn();
}

void KeySetCurrentFrame(float frame, int force) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    if (r->channelEditor) CeSetCurrentFrame(r->channelEditor, frame);
    if (!r->updateMode && !force) return;
    ChUpdateMotion(r->keyerRoot, frame);
    KeyMaskSetShapeIndex();
    KeySyncPageValuesAndMask();
}

// ---- Transport -------------------------------------------------------------------------------

void KeyGoToFrame(int frame) {
    KeyRequireClips();
    KeyValues.frame.value = std::clamp(frame, 1, std::max(KeyValues.frames.value, 1));
    KeySetCurrentFrame(float(KeyValues.frame.value), 0);
    KeyReadFrames();
    MenuUpdate(&KeyValues.frame, 1);
}

void KeyFirst() {
    KeyGoToFrame(1);
}

void KeyLast() {
    KeyGoToFrame(KeyValues.frames.value);
}

void KeyStepBackward() {
    const int f = KeyValues.frame.value;
    KeyGoToFrame(f > 1 ? f - 1 : KeyValues.frames.value);
}

void KeyStepForward() {
    const int f = KeyValues.frame.value;
    KeyGoToFrame(f < KeyValues.frames.value ? f + 1 : 1);
}

namespace {

Channel* SearchedChannel() {
    KeyRecord* r = KeyCurrent;
    if (!r) return nullptr;
    if (r->setMenu == 1 && r->matteMenu == 3) return r->shapes;
    return r->channelEditor ? CeGetCurrentChannel(r->channelEditor) : nullptr;
}

} // namespace

void KeyPreviousKey() {
    Channel* c = SearchedChannel();
    float k = 0;
    if (!c || !ChPreviousKey(c, float(KeyValues.frame.value), &k)) return;
    KeyGoToFrame(k < 1.0f ? KeyValues.frames.value : int(k));
}

void KeyNextKey() {
    Channel* c = SearchedChannel();
    float k = 0;
    if (!c || !ChNextKey(c, float(KeyValues.frame.value), &k)) return;
    KeyGoToFrame(k > float(KeyValues.frames.value) ? KeyValues.frames.value : int(k));
}

namespace {

// The channel editor's item on the page that shows (its frame cursor follows the frame).
void RedrawChannelEditor() {
    if (!MenuList || MenuCurrent <= 0) return;
    MenuWalk(
        MenuCurrent, false,
        [](MenuItemRecord* item, void*) {
            if (item->function && item->function->name &&
                !std::strcmp(item->function->name, "KeyChEdit"))
                MenuUpdateItem(item, 0);
        },
        nullptr);
}

} // namespace

// The values animated on the section that shows, redrawn as the frame moves, then the frame.
void KeyUpdateFrameMenus() {
    KeyRecord* r = KeyCurrent;
    auto update = [](NumericRecord& v) { MenuUpdate(&v, 0); };
    if (r && r->setMenu == 0) {
        update(KeyValues.filterWidth);
        update(KeyValues.filterHeight);
    } else if (r && r->setMenu == 1 && r->matteMenu == 0) {
        if (r->keyRange >= KEY_RGB && r->keyRange <= KEY_HLS) {
            for (auto& letter : KeyValues.range[r->keyRange])
                for (NumericRecord& v : letter)
                    update(v);
            MenuUpdate(KeyValues.keyColor[r->keyRange], 0);
        } else {
            update(KeyValues.diffSoft);
        }
    } else if (r && r->setMenu == 1 && r->matteMenu == 1) {
        for (NumericRecord* v :
             {&KeyValues.erodeWidth, &KeyValues.shrinkWidth, &KeyValues.matteFilterWidth,
              &KeyValues.matteFilterHeight, &KeyValues.histoMinInput, &KeyValues.histoMaxInput,
              &KeyValues.histoMinOutput, &KeyValues.histoMaxOutput})
            update(*v);
    } else if (r && r->setMenu == 1 && r->matteMenu == 3) {
        update(KeyValues.maskFilterWidth);
        update(KeyValues.maskFilterHeight);
    } else if (r && r->setMenu == 3) {
        RedrawChannelEditor();
    }
    update(KeyValues.frame);
}

// One step of a move that follows the pen or plays: the values, the inputs, the animated items
// and the picture.
namespace {
void MoveStep(int frame) {
    KeyValues.frame.value = frame;
    KeySetCurrentFrame(float(frame), 0);
    KeyReadFrames();
    KeyUpdateFrameMenus();
    Redraw();
}
} // namespace

void KeyTimeLineDrag(int left, int width) {
    if (!MenuDevice.penRead) return;
    KeyRequireClips();
    KeyRun.scrub = 1;
    int last = -1;
    // The pointer is read once before each pass, so the first pass moves to where the pen went
    // down; only horizontal moves change anything.
    while (MenuDevice.penRead() > 0) {
        if (PointerX == last) continue;
        last = PointerX;
        MoveStep(
            KeyTimeLineFrame(float(PointerX), float(left), float(width), KeyValues.frames.value));
        KeyDrawLassos();
    }
    KeyRun.scrub = 0;
    KeyMark.key = 1;
}

void KeyPlay(int direction) {
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    KeyRequireClips();
    const int n = std::max(KeyValues.frames.value, 1);
    if (direction < 0 && KeyValues.frame.value < 2) KeyValues.frame.value = n;
    if (direction > 0 && KeyValues.frame.value >= n) KeyValues.frame.value = 1;
    KeyRun.scrub = 1;
    while (!PenDown()) {
        const int f = KeyValues.frame.value;
        if (direction < 0 ? f < 2 : f >= n) break;
        MoveStep(f + direction);
    }
    KeyRun.scrub = 0;
    KeyMark.key = 1;
}

void KeyFrameAction(int phase) {
    if (phase != NUMERIC_OPENED && phase != NUMERIC_DRAG_STEP) {
        KeyRequireClips();
        KeySetCurrentFrame(float(KeyValues.frame.value), 0);
        KeyReadFrames();
    }
    RedrawChannelEditor();
}

void KeyFramesAction(int phase) {
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) {
        RedrawChannelEditor();
        return;
    }
    KeyValues.frame.maximum = KeyValues.frames.value;
    if (KeyValues.frame.value > KeyValues.frames.value) {
        KeyValues.frame.value = KeyValues.frames.value;
        KeySetCurrentFrame(float(KeyValues.frame.value), 0);
        KeyReadFrames();
        RedrawChannelEditor();
    }
}

int KeyTimeLineFrame(float x, float left, float width, int frames) {
    if (width <= 0) return 1;
    const int f = int(float(frames - 1) * (x - left) / width + 1.0f);
    return std::clamp(f, 1, std::max(frames, 1));
}

int KeyTimeLineMarker(int current, int frames, int canvasLeft, int canvasRight) {
    // A range of one frame has nowhere to move: its marker sits at the left edge.
    if (frames <= 1) return canvasLeft;
    const float t = float(current - 1) / float(frames - 1);
    return int16_t(canvasLeft + int(t * float(canvasRight - canvasLeft - 3)));
}

// ---- Views -----------------------------------------------------------------------------------

void KeyShowMode(int mode) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyRequireClips();
    r->displayMode = mode;
    KeyValues.showMode = mode;
    if ((mode == KEY_SHOW_KEY && !KeyRun.showingFrontMatte) ||
        (mode == KEY_SHOW_BACKKEY && KeyRun.showingFrontMatte))
        KeyMark.display = 1;
    KeyReadFrames();
    MenuUpdate(&KeyValues.showMode, 1);
    Redraw();
}

void KeyKeyboardEvent(int event) {
    static const int modes[4] = {KEY_SHOW_FRONT, KEY_SHOW_BACK, KEY_SHOW_KEY, KEY_SHOW_RESULT};
    if (event < 146 || event > 149) return;
    KeyShowMode(modes[event - 146]);
}

void KeyDisplay() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    // The views are computed in software into the result or display buffer, then written.
    const void* shown = nullptr;
    switch (r->displayMode) {
    case KEY_SHOW_FRONT:
        shown = KeyBuf.rawFront;
        break;
    case KEY_SHOW_BACK:
        shown = KeyBuf.rawBack;
        break;
    case KEY_SHOW_KEYIN:
        if (r->keyInFilter) {
            KeyMark.keyIn = 1;
            KeyFilterKeyIn();
        }
        shown = KeyBuf.filteredKeyIn ? KeyBuf.filteredKeyIn : KeyBuf.keyIn;
        break;
    case KEY_SHOW_KEY:
    case KEY_SHOW_BACKKEY:
        KeyRefreshMatte();
        shown = KeyBuf.display;
        break;
    default:
        KeyRenderFrame();
        shown = KeyBuf.result;
        break;
    }
    if (!GraphicsInitFlag || !shown) return;
    glColorMask(1, 1, 1, 0);
    ViewingRectWriteBuffer(const_cast<void*>(shown), CLR_FMT_RGB);
    glColorMask(1, 1, 1, 1);
    if (KeyViewerPage == MenuCurrent) KeyDrawLassos();
}

// ---- Processing ------------------------------------------------------------------------------

void KeyProcess() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const int first = KeyValues.frame.value, last = KeyValues.frames.value;
    const int n = last - first + 1;
    const int cropOn = r->cropOn;
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    if (KeyIndirectMode) return;
    // Process pressed while Select still waits for its picks runs inside that pick, with the
    // roles already emptied for it: it would key nothing into a clip of black frames.
    if (ClipSelectWaiting()) Error(ERR_KEY_PICK_WAITING, "KEYER");
    // Nothing to key before Select or Same has given the page its clips and buffers, nor after
    // a Select that was cancelled once it had emptied the roles.
    KeyRequireClips();
    if (!FrontClipPtr || !MatteClipPtr) Error(ERR_KEY_NO_CLIPS, "KEYER");
    // A colour key whose colour was never picked keys nothing but black: every frame would come
    // out without a matte and nothing would say why. A mask alone still makes a matte.
    if (r->keyRange != KEY_CHANNEL && !KeyFlags(r, std::clamp(int(r->keyRange), 0, 2))->keySet &&
        !r->maskOn)
        Error(ERR_KEY_NO_KEY_COLOUR, "KEYER");
    const bool result = r->displayMode == KEY_SHOW_RESULT || r->displayMode == KEY_SHOW_COMP;
    KeyRun.processing = 1;
    ClipRecord* made = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    ClipNameNew(made, nullptr, FrontClipPtr, "_key");
    if (ModuleDdr.begin) ModuleDdr.begin();
    Busy(0);
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, n);
    r->cropOn = 0;
    KeyMark.key = 1;
    // Whatever ends the run (the pen, a full framestore, a read error) leaves the new clip with
    // the frames made, the recorder's bracket closed, the crop as it was and the page reading
    // the current frame again.
    auto close = [&] {
        ReelCenterClip(DestinationReel, DestinationClip, 0);
        if (ModuleDdr.end) ModuleDdr.end(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
        Busy(1);
        r->cropOn = cropOn;
        KeyRun.processing = 0;
        KeyMark.key = 1;
    };
    int reached = first;
    try {
        for (int f = first; f <= last; f++) {
            reached = f;
            const int frame = allocFreeFrame();
            KeyValues.frame.value = f;
            KeySetCurrentFrame(float(f), 1);
            KeyReadFrames();
            KeyRenderFrame();
            void* written = result ? KeyBuf.result : KeyBuf.display;
            ClipAllocateFrames(DestinationClipPtr, 1);
            ClipFrameRecord* entry = ClipFramePtr;
            WriteFrame(frame, written);
            entry->No = frame;
            if (r->displayProcess) {
                MenuUpdate(&KeyValues.frame, 1);
                Redraw();
            }
            // The recorder gets the picture the clip gets.
            if (ModuleDdr.recordFrame) ModuleDdr.recordFrame(written, f - 1);
            const float perFrame = ProcessTime(&timer);
            MessageDisplay(MSG_PROCESSING, n, f - first + 1, double(timer.total),
                           double(perFrame * float(last - f)));
            if (PenDown()) {
                close();
                KeyReadFrames();
                KeyMark.display = 1;
                KeyRefreshMatte();
                ClipProcessStopped("KEYER", f - first + 1, n, made);
            }
        }
    } catch (const ErrorJump&) {
        if (KeyRun.processing) {
            close();
            KeyReadFrames();
            ClipProcessEnded("KEYER", reached - first + 1, n, made);
        }
        throw;
    }
    close();
    KeyReadFrames();
    KeyMark.display = 1;
    KeyRefreshMatte();
    ClipProcessDone("KEYER", made);
}

// ---- Resets ----------------------------------------------------------------------------------

void KeyResetAllValues() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyClear(r);
    KeyLoadPageValues();
    KeyUpdateRangeTables();
    KeyUpdateChanTable();
    KeyUpdateLevelTable();
    KeyReadFrames();
    KeyRaiseAllMarks();
}

int KeyConfirm() {
    MessageDisplay(MSG_RESET);
    return MenuCheckConfirm(nullptr);
}

// ---- Pen and keys on the viewer --------------------------------------------------------------

void KeyDrawLassos() {
    KeyRecord* r = KeyCurrent;
    if (!r || !GraphicsInitFlag) return;
    // One overlay pass for all of them: the overlay's shape is cut once per drawing.
    LassoRecord* before = CL;
    drawmode(OVERDRAW);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    for (LassoRecord* l : {r->cropLasso, r->maskLasso, KeySampleLasso}) {
        if (!l) continue;
        LassoSet(l);
        LassoDrawShape();
    }
    drawmode(NORMALDRAW);
    CL = before;
}

void KeyViewerPress() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    if (r->setMenu == 0) {
        LassoSet(r->cropLasso);
        if (LassoHandle(r->cropLasso)) {
            KeyCropBoxChanged();
            if (r->cropOn) KeyMark.key = 1;
            Redraw();
        }
    } else if (r->setMenu == 1 && r->matteMenu == 3) {
        LassoSet(r->maskLasso);
        if (LassoHandle(r->maskLasso)) {
            if (r->autoKey) KeyMaskKeyShape();
            KeyMark.mask = KeyMark.apply = 1;
            Redraw();
        }
    } else if (r->setMenu == 1 && r->matteMenu == 0 && r->keyRange != KEY_CHANNEL &&
               KeySampleLasso) {
        LassoSet(KeySampleLasso);
        LassoSetHandles(0);
        if (LassoHandle(KeySampleLasso)) KeyRectSample();
        LassoSetActive(0);
        KeySampleLasso->Visible = 0;
        LassoClear();
        Redraw();
    }
}

// The held keys of the colour-range section: P plots the colour under the pen, S widens the
// softness, T the tolerance (keyboard status bits 4096, 16384 and 32768).
int KeyKeyboardInput(int c, int, int, int) {
    KeyRecord* r = KeyCurrent;
    if (!r) return 0;
    if (r->setMenu == 1 && r->matteMenu == 0 && r->keyRange != KEY_CHANNEL) {
        const int status = MenuDevice.keyStatus ? MenuDevice.keyStatus() : KeyboardStatus;
        if (status == 4096)
            KeyPlotColor();
        else if (status == 16384)
            KeyPickSoftness(0);
        else if (status == 32768)
            KeyPickTolerance(0);
        return 1;
    }
    static const struct {
        char key;
        int mode;
    } keys[] = {{'a', 2}, {'b', 5}, {'c', 11}, {'d', 3}, {'m', 0},
                {'p', 9}, {'s', 4}, {'u', 6},  {'z', 10}};
    const int lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    for (const auto& k : keys)
        if (k.key == lower) {
            int32_t* value = r->setMenu == 1   ? &KeyValues.matteCurvesEditMode
                             : r->setMenu == 2 ? &KeyValues.curvesEditMode
                                               : &KeyValues.chMode;
            if (*value == k.mode) return 1;
            *value = k.mode;
            if (r->setMenu == 1)
                KeyMatteCurvesEditModeAction(k.mode);
            else if (r->setMenu == 2)
                KeyCurvesEditModeAction(k.mode);
            else
                KeyChModeAction(k.mode);
            return 1;
        }
    return 0;
}

void KeyChModeAction(int value) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    static const int editorMode[7] = {0, 6, 1, 2, 3, 4, 5};
    r->chMode = value;
    int mode = -1;
    if (value >= 0 && value <= 6)
        mode = editorMode[value];
    else if (value >= 7 && value <= 11)
        mode = value;
    if (mode >= 0 && r->channelEditor) CeSetEditMode(r->channelEditor, mode);
    if (GraphicsInitFlag) {
        const int cursor = mode == 0    ? 20
                           : mode == 1  ? 18
                           : mode == 2  ? 19
                           : mode == 9  ? 14
                           : mode == 10 ? 15
                                        : -1;
        CursorChange(cursor);
    }
}
