// The tracking engine: n trackers, each a reference box and a search box whose centres and half
// sizes, measured shift, operator offset and reference drift are animation channels of one tree
// ("trackers" / "tracker1" ...), so tracks are keyed, edited and saved like any channel. The
// engine holds the caller's buffers, readers and writer; it never frees them. Tracker indexes are
// 0-based; an index outside the engine makes every operation do nothing (getters give zeros).
// Frames are counted from 1 within the clip; 0 means none in the key searches. Main thread only.
#pragma once

#include <cstdint>

struct Channel;
struct ChannelKeyRecord;
struct ChannelEditorRecord;
struct ViewingRecord;
struct rgbcomplex_t;
struct StabRecord;

using StabReader = int (*)(StabRecord* engine, int frame, void* buffer);
using StabWriter = int (*)(StabRecord* engine, int frame, void* buffer);
using StabDone = void (*)(StabRecord* engine);

enum { STAB_STABILISE = 0, STAB_COMPOSITE = 1, STAB_TRACK = 2 };

// Flush bits.
enum {
    STAB_FLUSH_FRONT = 1,
    STAB_FLUSH_TRACKED = 2,
    STAB_FLUSH_MATTE = 4,
    STAB_FLUSH_FAIL = 8,
    STAB_FLUSH_RENDER = 16,
    STAB_FLUSH_CAPTURE = 32,
    STAB_FLUSH_ALL = 63,
};

// The smallest boxes the buffers must hold: a 9 x 9 pattern and a 16 x 16 correlation.
constexpr int STAB_MIN_HALF = 4;
constexpr unsigned STAB_MIN_FFT_SAMPLES = 16 * 16;

// The page's memory of its last rendered result; frame -1 invalidates it.
struct StabRenderKey {
    int32_t frame;
    int32_t oversampling;
    int32_t tracker;
    float dx, dy;
    uint16_t colour[3];
    uint16_t pad;
    int32_t roll;
};
static_assert(sizeof(StabRenderKey) == 32, "the render key is eight words");

struct StabTrackerRecord {
    int active = 0;
    void* patch = nullptr;
    Channel* group = nullptr;
    Channel *ref = nullptr, *refX = nullptr, *refY = nullptr, *refWidth = nullptr,
            *refHeight = nullptr;
    Channel *track = nullptr, *trackX = nullptr, *trackY = nullptr, *trackWidth = nullptr,
            *trackHeight = nullptr;
    Channel *shift = nullptr, *shiftX = nullptr, *shiftY = nullptr;
    Channel *offset = nullptr, *offsetX = nullptr, *offsetY = nullptr;
    Channel *dx = nullptr, *dy = nullptr;
    float fracX = 0, fracY = 0;
    int fixedRef = 1;
    int fixedX = 0, fixedY = 0;
    int capX = -1, capY = -1;
    int capHalfWidth = -1, capHalfHeight = -1;
    int fftWidth = 0, fftHeight = 0;
    int defaultRefFrame = 1;
    int capFrame = -1;
    float refStats[6] = {};
    float autoScore[6] = {};
    float crossScore[6] = {};
    int failFrame = -1;
    float failStats[6] = {};
    float failCross[6] = {};
    float failX = 0, failY = 0;
};

struct StabRecord {
    int trackerCount = 0;
    int currentTracker = 0;
    int state = STAB_TRACK;
    int running = 0;
    int frameWidth = 0, frameHeight = 0;
    int lastFrame = 0;
    int currentFrame = 0;
    int frontCached = -1, trackedCached = -1, matteCached = -1;
    StabRenderKey renderCache{};
    int setMenu = 1;
    int autoKey = 1;
    int editMode = 0;
    int showPath = 0;
    float tolerance = 100.0f;
    int over = 1;
    uint16_t colour[3] = {0, 0, 0};
    int matchLuminance = 1;
    int matchEdges = 1;
    int oversampling = 0;
    int roll = 0;
    ChannelEditorRecord* editor = nullptr;
    Channel* root = nullptr;
    StabTrackerRecord* trackers = nullptr;
    ViewingRecord* viewer = nullptr;
    void* displayBuffer = nullptr;
    void* compositeBuffer = nullptr;
    int compositeWidth = 0;
    void* trackedBuffer = nullptr;
    int trackedWidth = 0;
    void* matteBuffer = nullptr;
    int matteWidth = 0;
    void* workBuffer = nullptr;
    int workWidth = 0;
    void* frontBuffer = nullptr;
    int frontWidth = 0;
    rgbcomplex_t* fftBuffer = nullptr;
    unsigned fftBytes = 0;
    unsigned patchBytes = 0;
    StabReader readFront = nullptr;
    void* frontClient = nullptr;
    StabReader readTracked = nullptr;
    void* trackedClient = nullptr;
    StabReader readMatte = nullptr;
    void* matteClient = nullptr;
    StabWriter writeResult = nullptr;
    void* resultClient = nullptr;
    StabDone done = nullptr;
};

// What the engine asks of the stabilizer page, filled by the page when it starts: the viewer every
// new engine shows its frames in, and the page's side of opening a run (make the engine current,
// load the page values, go to the first frame). Without a page the run opens headless.
struct StabPageHooks {
    ViewingRecord* defaultViewer = nullptr;
    void (*makeCurrent)(StabRecord* engine) = nullptr;
    void (*openRun)(StabRecord* engine, int firstFrame) = nullptr;
    // The page's channel-editor callbacks installed on each engine's editor.
    void (*installEditor)(StabRecord* engine) = nullptr;
    // Whether the page shows the result (the preview renders only then); always without a page.
    int (*resultShown)() = nullptr;
};
extern StabPageHooks StabPage;

int stabRound(float v);
int lmax(int a, int b);
int lmin(int a, int b);

StabRecord* stabOpen(int n);
void stabClose(StabRecord* engine);
int stAllocateHierarchy(StabRecord* engine, int n);
void stDisposeHierarchy(StabRecord* engine);

void stabSetState(StabRecord* engine, int tracker, int value);
void stabSetRef(StabRecord* engine, int tracker, int frame, float x, float y, float width,
                float height);
void stabSetTrack(StabRecord* engine, int tracker, int frame, float x, float y, float width,
                  float height);
void stabSetOffset(StabRecord* engine, int tracker, int frame, float x, float y);

void stabRemTrack(StabRecord* engine, int tracker, int frame);
void stabRemRef(StabRecord* engine, int tracker, int frame);
void stabRemShift(StabRecord* engine, int tracker, int frame);
void stabRemOffset(StabRecord* engine, int tracker, int frame);
void stabRemTracker(StabRecord* engine, int tracker, int frame);
void stabRemTrackers(StabRecord* engine, int frame);

void stabResetTrack(StabRecord* engine, int tracker);
void stabResetRef(StabRecord* engine, int tracker);
void stabResetShift(StabRecord* engine, int tracker);
void stabResetOffset(StabRecord* engine, int tracker);
void stabResetTracker(StabRecord* engine, int tracker);
void stabResetTrackers(StabRecord* engine);
void stabReset(StabRecord* engine);
// Resets of single channels of a tracker (the editor's reset of a selected leaf).
void stabResetChannel(StabRecord* engine, int tracker, Channel* channel);
int stabResetSelected(ChannelEditorRecord* editor);

void stabSetCallbacks(StabRecord* engine, StabReader readFront, void* frontClient,
                      StabReader readTracked, void* trackedClient, StabReader readMatte,
                      void* matteClient, StabWriter writeResult, void* resultClient, StabDone done);
// Stores the buffers and limits the box sizes to what they hold. Refuses (returns 0, the engine's
// buffers, patches and limits as before) a patch storage that cannot hold a 9 x 9 pattern per
// tracker or a work array below 16 x 16 samples; 1 when installed.
int stabSetBuffers(StabRecord* engine, void* compositeBuffer, int compositeWidth,
                   void* trackedBuffer, int trackedWidth, void* matteBuffer, int matteWidth,
                   void* workBuffer, int workWidth, void* frontBuffer, int frontWidth,
                   void* displayBuffer, rgbcomplex_t* fftBuffer, unsigned fftBytes,
                   void* patchStorage, unsigned patchBytes);
// The half-size limits the buffers allow (pattern and correlation), as stabSetBuffers computes
// them; 0 when the buffers are too small.
int stabBufferLimits(const StabRecord* engine, unsigned fftBytes, unsigned patchBytes, int n,
                     int* patchLimit, int* hx, int* hy);
void stabFlush(StabRecord* engine, unsigned bits);

// The run entry points; 0 (nothing installed, no run opened) when the buffers are refused.
int stabStabilizing(StabRecord* engine, void* trackedBuffer, int trackedWidth, void* workBuffer,
                    int workWidth, void* frontBuffer, int frontWidth, void* displayBuffer,
                    rgbcomplex_t* fftBuffer, unsigned fftBytes, void* patchStorage,
                    unsigned patchBytes, int firstFrame, int lastFrame, StabReader readTracked,
                    void* trackedClient, StabWriter writeResult, void* resultClient, StabDone done);
int stabCompositing(StabRecord* engine, void* compositeBuffer, int compositeWidth,
                    void* trackedBuffer, int trackedWidth, void* matteBuffer, int matteWidth,
                    void* workBuffer, int workWidth, void* frontBuffer, int frontWidth,
                    void* displayBuffer, rgbcomplex_t* fftBuffer, unsigned fftBytes,
                    void* patchStorage, unsigned patchBytes, int firstFrame, int lastFrame,
                    StabReader readFront, void* frontClient, StabReader readTracked,
                    void* trackedClient, StabReader readMatte, void* matteClient,
                    StabWriter writeResult, void* resultClient, StabDone done);
int stabTracking(StabRecord* engine, void* trackedBuffer, int trackedWidth, void* displayBuffer,
                 rgbcomplex_t* fftBuffer, unsigned fftBytes, void* patchStorage,
                 unsigned patchBytes, int firstFrame, int lastFrame, StabReader readTracked,
                 void* trackedClient, StabDone done);
void stabRun(StabRecord* engine, int firstFrame, int lastFrame);

ChannelKeyRecord* stabGetShift(StabRecord* engine, int tracker, float frame, float* dx, float* dy);
ChannelKeyRecord* stabGetPos(StabRecord* engine, int tracker, float frame, float* x, float* y);
int stabIsInside(float x, float y, float left, float bottom, float right, float top);

int chPreviousMatchKey(StabRecord* engine, int tracker, int frame);
int chNextMatchKey(StabRecord* engine, int tracker, int frame);
int chPreviousRefKey(StabRecord* engine, int tracker, int frame);
int chNextRefKey(StabRecord* engine, int tracker, int frame);

int stabRefKeyFrame(StabRecord* engine, int tracker, int frame);
int stabChannelTracker(StabRecord* engine, Channel* channel);
int stabReadTracked(StabRecord* engine, int frame, void* buffer);
void stabReadFrames(StabRecord* engine, int frame);

float stabRefX(StabRecord* engine, int tracker, int frame);
float stabRefY(StabRecord* engine, int tracker, int frame);
float stabRefWidth(StabRecord* engine, int tracker, int frame);
float stabRefHeight(StabRecord* engine, int tracker, int frame);
float stabTrackX(StabRecord* engine, int tracker, int frame);
float stabTrackY(StabRecord* engine, int tracker, int frame);
float stabTrackWidth(StabRecord* engine, int tracker, int frame);
float stabTrackHeight(StabRecord* engine, int tracker, int frame);
float stabShiftX(StabRecord* engine, int tracker, int frame);
float stabShiftY(StabRecord* engine, int tracker, int frame);
float stabFixedShiftX(StabRecord* engine, int tracker, int frame);
float stabFixedShiftY(StabRecord* engine, int tracker, int frame);
float stabOffsetX(StabRecord* engine, int tracker, int frame);
float stabOffsetY(StabRecord* engine, int tracker, int frame);
float stabTrackedX(StabRecord* engine, int tracker, int frame);
float stabTrackedY(StabRecord* engine, int tracker, int frame);
float stabPosX(StabRecord* engine, int tracker, int frame);
float stabPosY(StabRecord* engine, int tracker, int frame);

// The tracker at an index, or null outside the engine.
StabTrackerRecord* stabTracker(StabRecord* engine, int tracker);
// A channel's value at a whole frame.
float stabValue(Channel* channel, int frame);
