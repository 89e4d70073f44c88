// The stabilizer page: configuration, start-up, entry with the clips of a mode, the readers and
// writer the engine calls, frame moves, the runs, value edits, the overlay of boxes and paths,
// the file items and the menu-function table.
#include "tracker/stabpage.h"

#include "base/clock.h"
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "tracker/stabanalysis.h"
#include "tracker/stabfile.h"
#include "tracker/stabrender.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

StabRecord* StabilizerEngine = nullptr;
StabRecord* StabilizerCurrent = nullptr;
int32_t StabilizerMode = 0;
char StabilizerSetupDirectory[1024] = "~/stabilizer";
char StabilizerSetupExtension[20] = "stabilizer";
ClipRecord* StabilizerOutputClip = nullptr;
int (*StabilizerPenPressed)() = [] {
    return MenuDevice.penRead && MenuDevice.penRead() > 0 ? 1 : 0;
};

namespace {

char TextDirectory[1024] = "~/stabilizer";
const char TextExtension[] = "ascii";
char SetupName[LIBRARY_PATH_SIZE] = "";
char TextName[LIBRARY_PATH_SIZE] = "default";

ClipSetRecord ClipSets[2]{};
ClipRecord* TrackedClip = nullptr; // the clip the tracked reader reads
ClipRecord* FrontSource = nullptr;
ClipRecord* MatteSource = nullptr;

// Page values mirrored with the engine.
NumericFloatRecord Tolerance = {100, 0, 100, 1};
int32_t Oversampling = 0, Roll = 0, MatchLuminance = 1, MatchEdges = 1, AutoKey = 1;
int32_t SetMenu = 1;

// The values of the first four trackers: ten floats bound to channels, four flags.
constexpr int V_REFX = 0, V_REFY = 1, V_REFW = 2, V_REFH = 3, V_TRACKW = 4, V_TRACKH = 5,
              V_SHIFTX = 6, V_SHIFTY = 7, V_OFFX = 8, V_OFFY = 9, V_FLOATS = 10;
constexpr int F_ACTIVE = 0, F_FIXEDREF = 1, F_FIXEDX = 2, F_FIXEDY = 3, F_FLAGS = 4;
NumericFloatRecord Values[4][V_FLOATS];
int32_t Flags[4][F_FLAGS];
// The rows without a digit show and edit the current tracker.
NumericFloatRecord Shown[V_FLOATS];
int32_t ShownFlags[F_FLAGS];
bool ArmBackup = false;

Channel* ChannelOf(StabTrackerRecord* r, int kind) {
    Channel* const c[V_FLOATS] = {r->refX,       r->refY,        r->refWidth, r->refHeight,
                                  r->trackWidth, r->trackHeight, r->shiftX,   r->shiftY,
                                  r->offsetX,    r->offsetY};
    return c[kind];
}

int ShownFrame() {
    return std::max(1, int(ModuleFrameNumeric.value));
}

// The page's values from the engine at a frame.
void GetValues(StabRecord* e, int f) {
    if (!e) return;
    for (int t = 0; t < std::min(4, e->trackerCount); ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        const int K = stabRefKeyFrame(e, t, f);
        for (int k = 0; k < V_FLOATS; ++k) {
            Channel* c = ChannelOf(r, k);
            const bool atKey = k == V_REFW || k == V_REFH || k == V_TRACKW || k == V_TRACKH;
            float lo = -10000, hi = 10000;
            ChGetValueClipping(c, &lo, &hi);
            Values[t][k] = {stabValue(c, atKey ? K : f), lo, hi, 1};
        }
        Flags[t][F_ACTIVE] = r->active;
        Flags[t][F_FIXEDREF] = r->fixedRef;
        Flags[t][F_FIXEDX] = r->fixedX;
        Flags[t][F_FIXEDY] = r->fixedY;
    }
    const int t = std::min(e->currentTracker, 3);
    for (int k = 0; k < V_FLOATS; ++k)
        Shown[k] = Values[t][k];
    for (int k = 0; k < F_FLAGS; ++k)
        ShownFlags[k] = Flags[t][k];
    Tolerance.value = e->tolerance;
    Oversampling = e->oversampling;
    Roll = e->roll;
    MatchLuminance = e->matchLuminance;
    MatchEdges = e->matchEdges;
    AutoKey = e->autoKey;
    if (GraphicsInitFlag) MenuDisplay();
}

// Renders what the viewer shows at the module frame: the output of a run, else the preview.
bool AutoTracking = false;
void Render(int f, int) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    e->currentFrame = f;
    if (ModuleProcessMode) {
        if (AutoTracking) stabTrackFrame(e, e->currentTracker, f);
        StabilizerRenderResult(e, e->currentTracker, f);
    } else {
        stabReadFrames(e, f);
        StabilizerPreviewResult(e, e->currentTracker, f, e->oversampling);
    }
    StabilizerInfo.Result = e->workBuffer ? e->workBuffer : e->trackedBuffer;
}

int NeedRender(int) {
    return 1;
}

void LoadFrames(int frame, int, ModuleRecord*) {
    if (StabilizerCurrent) stabReadFrames(StabilizerCurrent, frame + 1);
}

// The trackers over the picture: reference boxes solid, search boxes dotted, in the tracker's
// pure colour; the tracked path when asked.
void Box(float cx, float cy, float hw, float hh) {
    float x1, y1, x2, y2;
    ViewingImageToWindowFloat(cx - hw - 0.5f, cy - hh - 0.5f, &x1, &y1);
    ViewingImageToWindowFloat(cx + hw + 0.5f, cy + hh + 0.5f, &x2, &y2);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
    // The corner handles the pen takes.
    for (float x : {x1, x2})
        for (float y : {y1, y2})
            glRectf(x - 3, y - 3, x + 4, y + 4);
}

void DrawOverlay() {
    StabRecord* e = StabilizerCurrent;
    if (!e || !GraphicsInitFlag) return;
    const int f = ShownFrame();
    glDrawBuffer(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    glLineWidth(1);
    for (int t = 0; t < std::min(4, e->trackerCount); ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        if (!r->active) continue;
        float rgb[3] = {0, 0, 0};
        rgb[t % 3] = 1;
        glColor3fv(rgb);
        Box(stabRefX(e, t, f), stabRefY(e, t, f), stabRefWidth(e, t, f), stabRefHeight(e, t, f));
        float sx, sy;
        stabSearchCentre(e, t, f, &sx, &sy);
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0f0f);
        Box(sx, sy, stabTrackWidth(e, t, f), stabTrackHeight(e, t, f));
        glDisable(GL_LINE_STIPPLE);
        if (e->showPath && !r->shiftX->keys.empty()) {
            glBegin(GL_LINE_STRIP);
            for (const ChannelKeyRecord& k : r->shiftX->keys) {
                const int kf = stabRound(k.frame);
                float wx, wy;
                ViewingImageToWindowFloat(stabTrackedX(e, t, kf), stabTrackedY(e, t, kf), &wx, &wy);
                glVertex2f(wx, wy);
            }
            glEnd();
        }
    }
}

void DrawPicture() {
    DrawOverlay();
}

// The engine's page side of a run: the module frame on the engine's clips at the first frame.
void OpenRun(StabRecord* e, int firstFrame) {
    ModuleRecord& m = StabilizerInfo;
    m.Editor = e->editor;
    m.Clip[0] = TrackedClip;
    m.Clip[1] = m.Clip[2] = m.Clip[3] = nullptr;
    for (int i = 0; i < 4; ++i)
        m.Buffer[i] = nullptr;
    m.Buffer[0] = e->trackedBuffer;
    m.Result = e->workBuffer ? e->workBuffer : e->trackedBuffer;
    m.LoadFramesHook = LoadFrames;
    m.FrontFrame = firstFrame - 1;
    m.Show = MODULE_SHOW_RESULT;
    ModuleSetup(&m);
    ModuleFramesNumeric.value = e->lastFrame;
    ModuleFrameNumeric.maximum = std::max(1, e->lastFrame);
    SetMenu = e->setMenu > e->trackerCount && e->setMenu < 5 ? e->trackerCount : e->setMenu;
    ModuleUpdateSetup(&m);
    StabilizerGotoFrame(e, firstFrame);
}

void EnsureDirectory(const char* configured) {
    char dir[LIBRARY_PATH_SIZE];
    FramesExpandHome(dir, sizeof dir, configured);
    mkdir(dir, 0775);
}

} // namespace

ModuleRecord StabilizerInfo = {
    .Name = "STABILIZER",
    .RenderHook = Render,
    .NeedRenderHook = NeedRender,
    .DisplayHook = DrawPicture,
    .ViewerChangeHook = StabilizerPointerPress,
    .EditorPage = -2,
};

int vuPickBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t px, int16_t py) {
    constexpr int t = 3;
    if (px < x1 - t || px > x2 + t || py < y1 - t || py > y2 + t) return 0;
    if (x2 - x1 < 10 || y2 - y1 < 10) return 3;
    const int16_t mx = int16_t((x1 + x2) / 2), my = int16_t((y1 + y2) / 2);
    const bool tallSides = y2 - y1 >= 16 && std::abs(py - my) <= t;
    const bool wideSides = x2 - x1 >= 16 && std::abs(px - mx) <= t;
    if (px <= x1 + t) return py <= y1 + t ? 4 : py >= y2 - t ? 6 : tallSides ? 5 : 3;
    if (px >= x2 - t) return py <= y1 + t ? 10 : py >= y2 - t ? 8 : tallSides ? 9 : 3;
    if (py <= y1 + t) return wideSides ? 11 : 3;
    if (py >= y2 - t) return wideSides ? 7 : 3;
    return 3;
}

void StabilizerDragStep(int code, float dx, float dy, bool p, float* x, float* y, float* w,
                        float* h) {
    switch (code) {
    case 1:
        *x += dx;
        break;
    case 2:
        *y += dy;
        break;
    case 3:
        *x += dx, *y += dy;
        break;
    case 4:
        *w -= dx, *h -= dy;
        break;
    case 5:
        if (p && *w != 0) *h = (*w - dx) * *h / *w;
        *w -= dx;
        break;
    case 6:
        *w -= dx, *h += dy;
        break;
    case 7:
        if (p && *h != 0) *w = (*h + dy) * *w / *h;
        *h += dy;
        break;
    case 8:
        *w += dx, *h += dy;
        break;
    case 9:
        if (p && *w != 0) *h = (*w + dx) * *h / *w;
        *w += dx;
        break;
    case 10:
        *w += dx, *h -= dy;
        break;
    case 11:
        if (p && *h != 0) *w = (*h - dy) * *w / *h;
        *h -= dy;
        break;
    default:
        break;
    }
}

namespace {
// The window rectangle of a box as the overlay draws it, and its hit code for the pointer.
int PickBox(float cx, float cy, float hw, float hh, int px, int py) {
    float x1, y1, x2, y2;
    ViewingImageToWindowFloat(cx - hw - 0.5f, cy - hh - 0.5f, &x1, &y1);
    ViewingImageToWindowFloat(cx + hw + 0.5f, cy + hh + 0.5f, &x2, &y2);
    return vuPickBox(int16_t(std::lround(x1)), int16_t(std::lround(y1)), int16_t(std::lround(x2)),
                     int16_t(std::lround(y2)), int16_t(px), int16_t(py));
}

// Follows the pen until it lifts, moving or sizing a box; the channels of the box are set at
// every step and keyed at the end when auto key is on.
void DragBox(StabRecord* e, int t, int code, Channel* cx, Channel* cy, Channel* cw, Channel* ch) {
    const int f = e->currentFrame;
    float x = ChGetCurrentValue(cx), y = ChGetCurrentValue(cy);
    float w = ChGetCurrentValue(cw), h = ChGetCurrentValue(ch);
    CeBackupChannel(e->editor);
    while (PointerRead() > 0) {
        const float dx = ViewingPointerDeltaX(), dy = ViewingPointerDeltaY();
        if (dx == 0 && dy == 0) continue;
        StabilizerDragStep(code, dx, dy, getbutton(48) != 0, &x, &y, &w, &h);
        ChSetValue(cx, x);
        ChSetValue(cy, y);
        ChSetValue(cw, w);
        ChSetValue(ch, h);
        if (GraphicsInitFlag) ViewingDraw(1);
    }
    if (e->autoKey) {
        if (code > 3) {
            ChKey(cw, static_cast<float>(f), 1);
            ChKey(ch, static_cast<float>(f), 1);
        } else {
            ChKey(cx, static_cast<float>(f), 1);
            ChKey(cy, static_cast<float>(f), 1);
        }
    }
    e->trackers[t].capFrame = -1;
    Log("STABILIZER : tracker %d box at %.2f, %.2f, half sizes %.0f, %.0f\n", t + 1,
        double(ChGetCurrentValue(cx)), double(ChGetCurrentValue(cy)), double(ChGetCurrentValue(cw)),
        double(ChGetCurrentValue(ch)));
}
} // namespace

void StabilizerPointerPress() {
    StabRecord* e = StabilizerCurrent;
    if (!e || !e->trackers) return;
    const int status = KeyboardCheckStatus();
    const int px = int(ViewingPointerX()), py = int(ViewingPointerY());
    const bool result = StabilizerInfo.Show == MODULE_SHOW_RESULT;
    const int f = e->currentFrame, n = std::min(4, e->trackerCount);
    if (status == 4) {
        // Alt in the result: the current tracker's offset follows the pen.
        if (!result) return;
        StabTrackerRecord* r = &e->trackers[e->currentTracker];
        CeBackupChannel(e->editor);
        while (PointerRead() > 0) {
            const float dx = ViewingPointerDeltaX(), dy = ViewingPointerDeltaY();
            if (dx == 0 && dy == 0) continue;
            ChSetValue(r->offsetX, ChGetCurrentValue(r->offsetX) + dx);
            ChSetValue(r->offsetY, ChGetCurrentValue(r->offsetY) + dy);
            StabilizerPreviewResult(e, e->currentTracker, f, 0);
            if (GraphicsInitFlag) ViewingDraw(1);
        }
        if (e->autoKey) {
            ChKey(r->offsetX, static_cast<float>(f), 1);
            ChKey(r->offsetY, static_cast<float>(f), 1);
        }
        Log("STABILIZER : tracker %d offset %.2f, %.2f\n", e->currentTracker + 1,
            double(ChGetCurrentValue(r->offsetX)), double(ChGetCurrentValue(r->offsetY)));
        StabilizerPreviewResult(e, e->currentTracker, f, e->oversampling);
        GetValues(e, f);
        return;
    }
    if (result) return;
    // The boxes of the active trackers from the current one round: search boxes first (not with
    // Control), then reference boxes.
    for (int pass = status == 1 ? 1 : 0; pass < 2; ++pass)
        for (int k = 0; k < n; ++k) {
            const int t = (e->currentTracker + k) % n;
            StabTrackerRecord* r = &e->trackers[t];
            if (!r->active) continue;
            int code;
            if (pass == 0) {
                float sx, sy;
                stabSearchCentre(e, t, f, &sx, &sy);
                code = PickBox(sx, sy, stabTrackWidth(e, t, f), stabTrackHeight(e, t, f), px, py);
                if (!code) continue;
                ChSetValue(r->trackX, sx);
                ChSetValue(r->trackY, sy);
                DragBox(e, t, code, r->trackX, r->trackY, r->trackWidth, r->trackHeight);
            } else {
                code = PickBox(stabRefX(e, t, f), stabRefY(e, t, f), stabRefWidth(e, t, f),
                               stabRefHeight(e, t, f), px, py);
                if (!code) continue;
                DragBox(e, t, code, r->refX, r->refY, r->refWidth, r->refHeight);
            }
            GetValues(e, f);
            if (GraphicsInitFlag) ViewingDraw(1);
            return;
        }
}

// Configuration.
namespace {
void SetText(char* destination, size_t size, const char* value) {
    if (!value || !value[0]) return;
    if (std::strlen(value) >= size) {
        std::fprintf(stderr, "Stabilizer: \"%.40s...\" is too long; ignored.\n", value);
        return;
    }
    std::snprintf(destination, size, "%s", value);
}
void StabilizerPath() {
    SetText(StabilizerSetupDirectory, sizeof StabilizerSetupDirectory, EvalChar[1]);
    SetText(StabilizerSetupExtension, sizeof StabilizerSetupExtension, EvalChar[2]);
}
const FlexCommand kCommands[] = {
    {"Stabilizer", 2, 0, StabilizerPath},
    {"", 0, 0, nullptr},
};
} // namespace

int StabilizerConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}

void StabilizerInit() {
    if (StabilizerEngine) return;
    StabPage.makeCurrent = [](StabRecord* e) { StabilizerCurrent = e; };
    StabPage.openRun = OpenRun;
    StabPage.resultShown = [] { return StabilizerInfo.Show == MODULE_SHOW_RESULT ? 1 : 0; };
    EnsureDirectory(StabilizerSetupDirectory);
    StabilizerEngine = stabOpen(4);
    // Without its engine the page refuses to open (Select raises the error), nothing else.
    if (!StabilizerEngine) {
        Log("STABILIZER : no memory for the tracking engine; the page stays closed\n");
        return;
    }
    StabilizerCurrent = StabilizerEngine;
    ModuleInit(&StabilizerInfo, 0);
}

void StabilizerUnInit() {
    if (StabilizerCurrent == StabilizerEngine) StabilizerCurrent = nullptr;
    if (ModuleInfo == &StabilizerInfo) ModuleInfo = nullptr;
    StabilizerInfo.Editor = nullptr;
    stabClose(StabilizerEngine);
    StabilizerEngine = nullptr;
}

// The readers and the writer.
namespace {
int ReadSlot(StabRecord* e, ClipRecord* clip, int frame, void* buffer, int* cached) {
    if (!e || !clip || clip->Frames <= 0 || !buffer) return 0;
    const int index = std::clamp(frame, 1, int(clip->Frames)) - 1;
    const int n = clip->table[index].No;
    if (n == *cached) return 0;
    *cached = n;
    ReadFrame(n, buffer);
    return 1;
}
} // namespace

int StabilizerReadFront(StabRecord* e, int frame, void* buffer) {
    return e ? ReadSlot(e, static_cast<ClipRecord*>(e->frontClient), frame, buffer, &e->frontCached)
             : 0;
}
int StabilizerReadTracked(StabRecord* e, int frame, void* buffer) {
    return e ? ReadSlot(e, static_cast<ClipRecord*>(e->trackedClient), frame, buffer,
                        &e->trackedCached)
             : 0;
}
int StabilizerReadMatte(StabRecord* e, int frame, void* buffer) {
    return e ? ReadSlot(e, static_cast<ClipRecord*>(e->matteClient), frame, buffer, &e->matteCached)
             : 0;
}

int StabilizerWriteResult(StabRecord*, int frame, void* buffer) {
    if (!StabilizerOutputClip) {
        StabilizerOutputClip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
        if (!StabilizerOutputClip) return 0;
        if (TrackedClip) ClipSetName(StabilizerOutputClip, TrackedClip->name);
    }
    ClipRecord* out = StabilizerOutputClip;
    // The frame first: a full framestore raises its error here (109) and the clip keeps only the
    // frames written so far, no entry without a frame of its own.
    int fresh = -1;
    if (frame > out->Frames || out->table[frame - 1].No == 8) {
        fresh = allocFreeFrame();
        if (fresh < 0) Error(109);
    }
    if (frame > out->Frames) ClipAllocateFrames(out, frame - out->Frames);
    ClipFrameRecord* entry = &out->table[frame - 1];
    // A new entry holds the black frame 8 until it gets a frame of its own.
    if (entry->No == 8 && fresh >= 0) entry->No = fresh;
    WriteFrame(entry->No, buffer);
    return 1;
}

// Entering.
void StabilizerBegin(int mode) {
    StabRecord* e = StabilizerEngine;
    if (!e) Error(STAB_ERR_NO_ENGINE, "no memory for the tracking engine");
    const int W = FrameWidth;
    const unsigned S = static_cast<unsigned>(FrameBufferSize);
    StabilizerMode = mode;
    int ok;
    if (mode == 1) {
        TrackedClip = BackClipPtr;
        FrontSource = FrontClipPtr;
        MatteSource = MatteClipPtr;
        const int first = int(BackFrame) + 1, last = BackClipPtr ? int(BackClipPtr->Frames) : 1;
        ok = stabCompositing(e, FrameA, W, FrameB, W, FrameC, W, FrameD, W, FrameE, W, FrameF,
                             static_cast<rgbcomplex_t*>(FrameG), 7 * S, FrameN, 4 * S, first, last,
                             StabilizerReadFront, FrontSource, StabilizerReadTracked, TrackedClip,
                             StabilizerReadMatte, MatteSource, StabilizerWriteResult, nullptr,
                             nullptr);
    } else {
        TrackedClip = FrontClipPtr;
        FrontSource = MatteSource = nullptr;
        const int first = int(FrontFrame) + 1, last = FrontClipPtr ? int(FrontClipPtr->Frames) : 1;
        ok = stabStabilizing(e, FrameA, W, FrameB, W, FrameC, W, FrameD,
                             static_cast<rgbcomplex_t*>(FrameE), 10 * S, FrameO, 3 * S, first, last,
                             StabilizerReadTracked, TrackedClip, StabilizerWriteResult, nullptr,
                             nullptr);
    }
    if (!ok) Error(STAB_ERR_NO_ENGINE, "the frame buffers are too small for the trackers");
    MenuReDraw = 1;
}

void StabilizerSelect() {
    if (!StabilizerEngine) Error(STAB_ERR_NO_ENGINE, "no memory for the tracking engine");
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR | CLIP_SELECT_KEEP_CURSOR)) ErrorAbort();
    const int roles =
        StabilizerMode == 1 ? ROLE_BACK | ROLE_MATTE | ROLE_DESTINATION : ROLE_DESTINATION;
    if (!ClipSelect(roles, CLIP_SELECT_KEEP | CLIP_SELECT_SAVE)) ErrorAbort();
    ClipSetSave(&ClipSets[StabilizerMode == 1 ? 1 : 0]);
    StabilizerBegin(StabilizerMode == 1 ? 1 : 0);
}

void StabilizerSame() {
    if (!StabilizerEngine) Error(STAB_ERR_NO_ENGINE, "no memory for the tracking engine");
    RoleClear(ROLE_FRONT);
    RoleClear(ROLE_BACK);
    RoleClear(ROLE_MATTE);
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) ErrorAbort();
    if (StabilizerMode == 1) {
        if (!ClipSets[1].valid) Error(331);
        ClipSetFind(&ClipSets[1]);
        StabilizerBegin(1);
        return;
    }
    ClipSetRecord* set = ClipSets[0].valid   ? &ClipSets[0]
                         : ClipSets[1].valid ? &ClipSets[1]
                                             : nullptr;
    if (!set) Error(331);
    ClipSetFind(set);
    StabilizerBegin(0);
}

void StabilizerGotoFrame(StabRecord* e, int frame) {
    if (!e) return;
    frame = std::clamp(frame, 1, std::max(1, e->lastFrame));
    e->currentFrame = frame;
    ModuleFrameNumeric.value = frame;
    stabReadFrames(e, frame);
    if (e->root) ChUpdateMotion(e->root, static_cast<float>(frame));
    if (e->editor) CeSetCurrentFrame(e->editor, static_cast<float>(frame));
    GetValues(e, frame);
    ModuleCurrentFrame();
    if (GraphicsInitFlag) {
        MenuUpdate(&ModuleFrameNumeric, 1);
        ViewingDraw(1);
    }
}

// The runs.
namespace {
void Step(StabRecord* e) {
    if (e->currentFrame < e->lastFrame) StabilizerGotoFrame(e, e->currentFrame + 1);
}

void Run(bool track) {
    StabRecord* e = StabilizerCurrent;
    if (!e) Error(STAB_ERR_NO_ENGINE, "no engine");
    if (e->state == STAB_TRACK) {
        if (track) StabilizerAnalyze();
        return;
    }
    StabTrackerRecord* r = stabTracker(e, e->currentTracker);
    if (r && r->fixedX && r->fixedY) Error(STAB_ERR_FIXED_BOTH, e->currentTracker + 1);
    const int count = e->lastFrame - std::max(1, e->currentFrame) + 1;
    StabilizerOutputClip = nullptr;
    if (ModuleDdr.begin) ModuleDdr.begin();
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, count);
    ModuleProcessMode = 1;
    AutoTracking = track;
    int written = 0;
    auto close = [&] {
        ModuleProcessMode = 0;
        AutoTracking = false;
        const int frames = StabilizerOutputClip ? int(StabilizerOutputClip->Frames) : 0;
        ReelCenterClip(DestinationReel, DestinationClip, 0);
        ReelReDraw = 1;
        if (ModuleDdr.end) ModuleDdr.end(0, frames);
    };
    try {
        // One pass per frame from the current one to the last, whether or not it is written.
        for (int k = 0; k < count; ++k) {
            const int f = e->currentFrame;
            ModuleFrameNumeric.value = f;
            if (e->root) ChUpdateMotion(e->root, static_cast<float>(f));
            Render(f, 1);
            GetValues(e, f);
            if (GraphicsInitFlag) ViewingDraw(1);
            if (e->writeResult && e->workBuffer) {
                ++written;
                e->writeResult(e, written, e->workBuffer);
            }
            if (e->workBuffer && ModuleDdr.recordFrame) ModuleDdr.recordFrame(e->workBuffer, f - 1);
            const float each = ProcessTime(&timer);
            MessageDisplay(STAB_MSG_RUN, count, k + 1, double(each),
                           double(each * float(count - k - 1)));
            if (StabilizerPenPressed()) {
                close();
                Log("STABILIZER : stopped by the pen after %d frames\n", written);
                Error(5);
            }
            if (k + 1 < count) Step(e);
        }
    } catch (...) {
        if (ModuleProcessMode) close();
        throw;
    }
    close();
    Log("STABILIZER : %d frames written\n", written);
    StabilizerPreviewResult(e, e->currentTracker, e->currentFrame, e->oversampling);
}
} // namespace

void StabilizerAuto() {
    Run(true);
}

void StabilizerApply() {
    Run(false);
}

void StabilizerAnalyze() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    const int count = e->lastFrame - std::max(1, e->currentFrame) + 1;
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, count);
    for (int k = 0; k < count; ++k) {
        stabAnalyzeTracks(e, e->currentFrame);
        GetValues(e, e->currentFrame);
        if (GraphicsInitFlag) ViewingDraw(1);
        const float each = ProcessTime(&timer);
        MessageDisplay(STAB_MSG_ANALYSIS, count, k + 1, double(each),
                       double(each * float(count - k - 1)));
        if (StabilizerPenPressed()) break; // a press only stops the analysis
        if (k + 1 < count) Step(e);
    }
    Log("STABILIZER : analysed to frame %d\n", e->currentFrame);
}

void StabilizerStep() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    stabAnalyzeTracks(e, e->currentFrame);
    GetValues(e, e->currentFrame);
    Step(e);
}

void StabilizerSnap() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    stabSnapReference(e, e->currentTracker, e->currentFrame);
    GetValues(e, e->currentFrame);
    MessageDisplay(STAB_MSG_SNAP, e->currentTracker + 1, e->currentFrame);
}

// Value edits and the page's menu functions.
namespace {

void Refresh() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    GetValues(e, e->currentFrame);
    StabilizerPreviewResult(e, e->currentTracker, e->currentFrame, e->oversampling);
    if (GraphicsInitFlag) ViewingDraw(1);
}

void EditValue(int t, int kind, int phase) {
    StabRecord* e = StabilizerCurrent;
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r || t >= 4) return;
    if (phase == NUMERIC_OPENED) {
        ArmBackup = true;
        return;
    }
    if (phase == NUMERIC_UPDATED) return;
    if (ArmBackup) {
        CeBackupChannel(e->editor);
        ArmBackup = false;
    }
    e->currentTracker = t;
    Channel* c = ChannelOf(r, kind);
    ChSetValue(c, Values[t][kind].value);
    if (e->autoKey) ChKey(c, static_cast<float>(e->currentFrame), 1);
    if (kind == V_REFX || kind == V_REFY || kind == V_REFW || kind == V_REFH) r->capFrame = -1;
    Refresh();
}

void EditFlag(int t, int kind) {
    StabTrackerRecord* r = stabTracker(StabilizerCurrent, t);
    if (!r || t >= 4) return;
    int* const target[F_FLAGS] = {&r->active, &r->fixedRef, &r->fixedX, &r->fixedY};
    *target[kind] = Flags[t][kind];
    Refresh();
}

template <int T, int K>
void ValueAction(int phase) {
    EditValue(T, K, phase);
}
template <int T, int K>
void FlagAction() {
    EditFlag(T, K);
}
int CurrentShown() {
    return StabilizerCurrent ? std::min(StabilizerCurrent->currentTracker, 3) : 0;
}
template <int K>
void ShownValueAction(int phase) {
    const int t = CurrentShown();
    Values[t][K] = Shown[K];
    EditValue(t, K, phase);
}
template <int K>
void ShownFlagAction() {
    const int t = CurrentShown();
    Flags[t][K] = ShownFlags[K];
    EditFlag(t, K);
}
constexpr void (*kShownFloats[V_FLOATS])(int) = {
    ShownValueAction<0>, ShownValueAction<1>, ShownValueAction<2>, ShownValueAction<3>,
    ShownValueAction<4>, ShownValueAction<5>, ShownValueAction<6>, ShownValueAction<7>,
    ShownValueAction<8>, ShownValueAction<9>};
constexpr void (*kShownFlags[F_FLAGS])() = {ShownFlagAction<0>, ShownFlagAction<1>,
                                            ShownFlagAction<2>, ShownFlagAction<3>};

void ToleranceChanged(int phase) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    e->tolerance = Tolerance.value;
    if (phase == NUMERIC_UPDATED) return;
    if (stabCheckMatch(e, e->currentTracker, e->currentFrame, e->tolerance)) Refresh();
}

void SettingsChanged() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    e->oversampling = Oversampling;
    e->roll = Roll;
    e->matchLuminance = MatchLuminance;
    e->matchEdges = MatchEdges;
    e->autoKey = AutoKey;
    Refresh();
}

void SetMenuChanged() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    if (SetMenu >= 1 && SetMenu <= std::min(4, e->trackerCount)) {
        e->currentTracker = SetMenu - 1;
        e->setMenu = SetMenu;
    }
    Refresh();
}

void RemKey() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    CeBackupChannel(e->editor);
    stabRemShift(e, e->currentTracker, e->currentFrame);
    Refresh();
}

void ResetTrackerConfirmed() {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    CeBackupChannel(e->editor);
    stabResetTracker(e, e->currentTracker);
    Refresh();
}
void ResetTracker() {
    MessageDisplay(STAB_MSG_RESET);
    if (MenuCheckConfirm(ResetTrackerConfirmed)) ResetTrackerConfirmed();
}

void Exit() {
    StabRecord* e = StabilizerCurrent;
    if (e) {
        if (e->done) e->done(e);
        e->running = 0;
    }
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    ReelReDraw = 1;
    PushMenu(-1);
    MenuDisplay();
}

// The files.
void SaveSetup(const char* name) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(StabilizerSetupDirectory, StabilizerSetupExtension, name, path);
    if (access(path, F_OK) == 0 && !LibraryCheckOverwrite(path)) return;
    MessageDisplay(STAB_MSG_SAVE, path);
    if (const int err = stabSaveSetupFile(e, path)) {
        errno = err;
        ErrorUnix("%s", path);
    }
    LibrarySetPermissions(path);
    std::snprintf(SetupName, sizeof SetupName, "%s", name);
}

void LoadSetup(const char* name) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(StabilizerSetupDirectory, StabilizerSetupExtension, name, path);
    MessageDisplay(STAB_MSG_LOAD, path);
    std::snprintf(SetupName, sizeof SetupName, "Untitled");
    const int err = stabLoadSetupFile(e, path);
    if (err == EINVAL) Error(STAB_ERR_SETUP, path, stabFileError());
    if (err) {
        errno = err;
        ErrorUnix("%s", path);
    }
    StabilizerGotoFrame(e, 1);
}

void TextFile(const char* name, bool track, bool save) {
    StabRecord* e = StabilizerCurrent;
    if (!e) return;
    // The tracker whose values are shown; with another sub-menu shown, nothing.
    const int t = SetMenu - 1;
    if (t < 0 || t >= std::min(4, e->trackerCount)) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(TextDirectory, TextExtension, name, path);
    if (save && access(path, F_OK) == 0 && !LibraryCheckOverwrite(path)) return;
    MessageDisplay(save ? STAB_MSG_EXPORT : STAB_MSG_IMPORT, path);
    const int err = save ? stabExportText(e, t, path, track) : stabImportText(e, t, path, track);
    if (err) {
        errno = err;
        ErrorUnix("%s", path);
    }
    if (save) {
        LibrarySetPermissions(path);
        std::snprintf(TextName, sizeof TextName, "%s", name);
    } else {
        std::snprintf(TextName, sizeof TextName, "Untitled");
        Refresh();
    }
}

LibraryFileRecord LoadRecord = {SetupName, LIBRARY_PATH_SIZE,        0,
                                LoadSetup, StabilizerSetupDirectory, StabilizerSetupExtension};
LibraryFileRecord SaveRecord = {SetupName, LIBRARY_PATH_SIZE,        0,
                                SaveSetup, StabilizerSetupDirectory, StabilizerSetupExtension};
LibraryFileRecord RemoveRecord = {
    SetupName,        LIBRARY_PATH_SIZE,        0,
    LibraryRemoveAll, StabilizerSetupDirectory, StabilizerSetupExtension};
LibraryFileRecord ImportShiftRecord = {
    TextName,      LIBRARY_PATH_SIZE, 0, [](const char* n) { TextFile(n, false, false); },
    TextDirectory, TextExtension};
LibraryFileRecord ExportShiftRecord = {
    TextName,      LIBRARY_PATH_SIZE, 0, [](const char* n) { TextFile(n, false, true); },
    TextDirectory, TextExtension};
LibraryFileRecord ImportTrackRecord = {
    TextName,      LIBRARY_PATH_SIZE, 0, [](const char* n) { TextFile(n, true, false); },
    TextDirectory, TextExtension};
LibraryFileRecord ExportTrackRecord = {
    TextName,      LIBRARY_PATH_SIZE, 0, [](const char* n) { TextFile(n, true, true); },
    TextDirectory, TextExtension};

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
constexpr uint32_t kButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kToggle =
    MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
constexpr uint32_t kFile = 0x28e;

MenuFunctionRecord Button(const char* name, void (*action)()) {
    return {name, MENU_TYPE_BUTTON, kButton,      nullptr, action, nullptr,
            0,    nullptr,          MenuPickRect, nullptr};
}

// The per-tracker rows: names with the tracker's digit, actions bound to the tracker.
const char* const kFloatNames[V_FLOATS] = {"RefX",       "RefY",        "RefWidth", "RefHeight",
                                           "TrackWidth", "TrackHeight", "ShiftX",   "ShiftY",
                                           "OffsetX",    "OffsetY"};
const char* const kFlagNames[F_FLAGS] = {"Active", "FixedRef", "FixedX", "FixedY"};
char RowNames[5][V_FLOATS + F_FLAGS][40];

template <int T>
struct Rows {
    static constexpr void (*floats[V_FLOATS])(int) = {
        ValueAction<T, 0>, ValueAction<T, 1>, ValueAction<T, 2>, ValueAction<T, 3>,
        ValueAction<T, 4>, ValueAction<T, 5>, ValueAction<T, 6>, ValueAction<T, 7>,
        ValueAction<T, 8>, ValueAction<T, 9>};
    static constexpr void (*flags[F_FLAGS])() = {FlagAction<T, 0>, FlagAction<T, 1>,
                                                 FlagAction<T, 2>, FlagAction<T, 3>};
};

void (*const* FloatActions(int t))(int) {
    switch (t) {
    case 0:
        return Rows<0>::floats;
    case 1:
        return Rows<1>::floats;
    case 2:
        return Rows<2>::floats;
    default:
        return Rows<3>::floats;
    }
}
void (*const* FlagActions(int t))() {
    switch (t) {
    case 0:
        return Rows<0>::flags;
    case 1:
        return Rows<1>::flags;
    case 2:
        return Rows<2>::flags;
    default:
        return Rows<3>::flags;
    }
}

constexpr int kTableSize = 160;

bool FillTable(MenuFunctionRecord* table) {
    int n = 0;
    auto add = [&](const MenuFunctionRecord& r) { table[n++] = r; };
    add(Button("StabilizerSelect", StabilizerSelect));
    add(Button("StabilizerSame", StabilizerSame));
    add(Button("StabilizerAuto", StabilizerAuto));
    add(Button("StabilizerApply", StabilizerApply));
    add(Button("StabilizerAnalyze", StabilizerAnalyze));
    add(Button("StabilizerStep", StabilizerStep));
    add(Button("StabilizerSnap", StabilizerSnap));
    add(Button("StabilizerRemKey", RemKey));
    add(Button("StabilizerResetTracker", ResetTracker));
    add(Button("StabilizerExit", Exit));
    add({"StabilizerMode", MENU_TYPE_INT, kGroup, &StabilizerMode, nullptr, nullptr, 0, nullptr,
         MenuPickRect, nullptr});
    add({"StabilizerSetMenu", MENU_TYPE_INT, kGroup, &SetMenu, SetMenuChanged, nullptr, 1, nullptr,
         MenuPickRect, nullptr});
    add({"StabilizerTolerance", MENU_TYPE_FLOAT, kValue, &Tolerance, PHASED(ToleranceChanged),
         nullptr, 0, nullptr, MenuPickRect, nullptr});
    add({"StabilizerOversampling", MENU_TYPE_BOOLEAN, kToggle, &Oversampling, SettingsChanged,
         nullptr, 1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerRoll", MENU_TYPE_BOOLEAN, kToggle, &Roll, SettingsChanged, nullptr, 1, nullptr,
         MenuPickRect, nullptr});
    add({"StabilizerMatchLuminance", MENU_TYPE_BOOLEAN, kToggle, &MatchLuminance, SettingsChanged,
         nullptr, 1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerMatchEdges", MENU_TYPE_BOOLEAN, kToggle, &MatchEdges, SettingsChanged, nullptr,
         1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerAutoKeyMode", MENU_TYPE_BOOLEAN, kToggle, &AutoKey, SettingsChanged, nullptr, 1,
         nullptr, MenuPickRect, nullptr});
    add({"StabilizerShowFront", MENU_TYPE_INT, 0x213, &StabilizerInfo.Show, ModuleSetDisplay,
         nullptr, 1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerShowResult", MENU_TYPE_INT, 0x213, &StabilizerInfo.Show, ModuleSetDisplay,
         nullptr, MODULE_SHOW_RESULT, nullptr, MenuPickRect, nullptr});
    add({"StabilizerDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
         MenuPickRect, nullptr});
    const std::pair<const char*, LibraryFileRecord*> files[] = {
        {"StabilizerLoad", &LoadRecord},
        {"StabilizerSave", &SaveRecord},
        {"StabilizerRemove", &RemoveRecord},
        {"StabilizerImportShift", &ImportShiftRecord},
        {"StabilizerExportShift", &ExportShiftRecord},
        {"StabilizerImportTrack", &ImportTrackRecord},
        {"StabilizerExportTrack", &ExportTrackRecord},
    };
    for (auto [name, record] : files)
        add({name, MENU_TYPE_TEXT, kFile, record, LibraryFileInit, nullptr, 0, nullptr,
             MenuPickRect, nullptr});
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < V_FLOATS; ++k) {
            std::snprintf(RowNames[t][k], sizeof RowNames[t][k], "Stabilizer%s%d", kFloatNames[k],
                          t);
            add({RowNames[t][k], MENU_TYPE_FLOAT, kValue, &Values[t][k], PHASED(FloatActions(t)[k]),
                 nullptr, 0, nullptr, MenuPickRect, nullptr});
        }
        for (int k = 0; k < F_FLAGS; ++k) {
            char* name = RowNames[t][V_FLOATS + k];
            std::snprintf(name, 40, "Stabilizer%s%d", kFlagNames[k], t);
            add({name, MENU_TYPE_BOOLEAN, kToggle, &Flags[t][k], FlagActions(t)[k], nullptr, 1,
                 nullptr, MenuPickRect, nullptr});
        }
    }
    for (int k = 0; k < V_FLOATS; ++k) {
        std::snprintf(RowNames[4][k], sizeof RowNames[4][k], "Stabilizer%s", kFloatNames[k]);
        add({RowNames[4][k], MENU_TYPE_FLOAT, kValue, &Shown[k], PHASED(kShownFloats[k]), nullptr,
             0, nullptr, MenuPickRect, nullptr});
    }
    for (int k = 0; k < F_FLAGS; ++k) {
        char* name = RowNames[4][V_FLOATS + k];
        std::snprintf(name, 40, "Stabilizer%s", kFlagNames[k]);
        add({name, MENU_TYPE_BOOLEAN, kToggle, &ShownFlags[k], kShownFlags[k], nullptr, 1, nullptr,
             MenuPickRect, nullptr});
    }
    add({"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr});
    return n <= kTableSize;
}

} // namespace

MenuFunctionRecord StabilizerMenuFunctions[kTableSize];
namespace {
[[maybe_unused]] const bool TableFilled = FillTable(StabilizerMenuFunctions);
}
