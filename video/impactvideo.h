// Board 2's path layer: one video-library path on the device named "impact" (a source node, a
// drain node, the device node and up to 18 extra nodes), the controls the engine sets on them,
// the ring buffer of frames in memory, the transfer, and the X child window in which a screen
// drain shows live video. On it stand ImpactVideoIn (video input into memory) and
// ImpactVideoOut (memory to video output), which wait for every frame on the board's events and
// lock their first frame to an outside frame reference. The program's video settings map to
// board values through the Impact* functions at the end.
#pragma once

#include "platform/videoboard.h"

// Xlib's display; windows are X ids. Xlib itself stays out of this header (its macros would
// reach every file compiled after it).
struct _XDisplay;

// The position of the current video frame relative to the first frame of the operation, in
// frames: negative before it, 0 at it, positive after it; IMPACT_FRAME_REF_NONE when no position
// could be read (the deck did not answer).
using ImpactFrameRef = int (*)();
constexpr int IMPACT_FRAME_REF_NONE = -2147483647 - 1;
// How long the wait for the first frame takes a position that does not move (a deck that does
// not roll, or does not answer) before it gives up: a deck that rolls moves every frame.
extern double ImpactDeckStillSeconds;

class ImpactVideo {
public:
    static constexpr int kMaxExtNodes = 18;

    ImpactVideo();
    ~ImpactVideo();
    ImpactVideo(const ImpactVideo&) = delete;
    ImpactVideo& operator=(const ImpactVideo&) = delete;

    VLNode SetupSrcNode(int kind, int number);
    VLNode SetupDrnNode(int kind, int number);
    // -1 when 18 extra nodes exist already.
    VLNode SetupExtNode(int type, int kind, int number);
    VLPath SetupPath();
    // Each value -1 leaves that control unchanged; -1 when the sync source list cannot be read.
    int SetDeviceControls(int timing, int sync, int syncSource);
    int SetMemoryControls(VLNode memNode, int dominance);
    int SetVideoControls(VLNode videoNode, int format);
    int SetScreenSrcControls(VLNode screenNode, _XDisplay* dpy, unsigned long win, int x, int y);
    int SetScreenDrnControls(VLNode screenNode, _XDisplay* dpy, unsigned long win, int x, int y);
    unsigned long CreateXWinForScreenDrn(_XDisplay* dpy, unsigned long parent, int x, int y,
                                         VLNode screenDrn);
    int MapXWinForScreenDrn();
    int UnMapXWinForScreenDrn();
    int SetXWinForScreenDrn(_XDisplay* dpy, unsigned long win, int x, int y, VLNode screenDrn);
    int CreateAndRegisterRingBuffer(VLNode node, int frames);
    int BeginTransfer();
    int EndTransfer();

    VLServer server = nullptr;
    VLPath path = -1;
    VLBuffer buffer = nullptr;
    VLNode bufferNode = -1; // the node the buffer is registered on
    int nBufs = 0;
    VLNode srcNode = -1, drnNode = -1, devNode = -1, screenDrnNode = -1;
    VLNode extNodes[kMaxExtNodes] = {};
    int numExtNodes = 0;
    _XDisplay* dpy = nullptr;
    unsigned long window = 0;
    int timing = -1, sync = -1, syncSource = -1;
    const char* deviceName = "impact";
    bool transferring = false;

private:
    int SetScreenControls(VLNode screenNode, unsigned long win, int x, int y, bool source);
};

class VideoIn {
public:
    virtual ~VideoIn() = default;
    virtual int WaitNextFrame() = 0;
    virtual int GetNextFrame(void* destination) = 0;
    virtual int GetFrameSize() = 0;
};

class VideoOut {
public:
    virtual ~VideoOut() = default;
    virtual int WaitNextFrame() = 0;
    virtual int PutNextFrame(const void* source) = 0;
    virtual int GetFrameSize() = 0;
};

class ImpactVideoIn : public VideoIn {
public:
    // x and y are accepted and not used. The settings are board values (the Impact* functions
    // below); Usable() is false when one of them cannot build a path, and then none is built.
    ImpactVideoIn(_XDisplay* dpy, int x, int y, int frames, ImpactFrameRef frameRef, int timing,
                  int sync, int syncSource, int dominance, int format, int nodeNumber);
    int WaitNextFrame() override;
    int GetNextFrame(void* destination) override;
    int GetFrameSize() override { return transferSize; }
    int SyncWithFrameReference();
    bool Usable() const { return usable; }
    ImpactVideo& Board() { return video; }

    ImpactVideo video;
    int transferSize = 0;
    int framesReady = 0;
    int overflow = 0;
    ImpactFrameRef frameRef = nullptr;
    int syncPending = 1;
    bool usable = false;
    // Frames of lost sync in a row after which the wait for the first frame gives up (0: it
    // waits for as long as the input stays dead); noPicture says it gave up so.
    int syncLostLimit = 0;
    int syncLostRun = 0;
    bool noPicture = false;
};

class ImpactVideoOut : public VideoOut {
public:
    // As ImpactVideoIn; every buffer frame is filled with prerollFrame (transfer-size bytes).
    ImpactVideoOut(_XDisplay* dpy, int x, int y, int frames, ImpactFrameRef frameRef,
                   const void* prerollFrame, int timing, int sync, int syncSource, int dominance,
                   int format, int nodeNumber);
    int WaitNextFrame() override;
    int PutNextFrame(const void* source) override;
    int GetFrameSize() override { return transferSize; }
    int SyncWithFrameReference();
    bool Usable() const { return usable; }
    ImpactVideo& Board() { return video; }

    ImpactVideo video;
    int transferSize = 0;
    int numFreeFrames = 0;
    ImpactFrameRef frameRef = nullptr;
    int syncPending = 1;
    const void* prerollFrame = nullptr;
    bool usable = false;
    // The frame clock's count of the last frame the board sent from the buffer (from the lock).
    uint64_t lastSent = 0;
};

// The tape's timecode the board came with for the frame last taken into frame by this thread
// (ImpactVideoIn::GetNextFrame): the vertical-interval timecode of the picture, as the board
// decodes it and the cable carries it, packed as VtrTimeCodeLabel packs a timecode; -1 when
// that memory holds no frame so taken, or the frame came with none. The width and height of
// the raw frame (UYVY) are those of the board's input and not needed: the code travels beside
// the picture, not in it. What a capture checks each frame's place against.
int ImpactVideoInFrameCode(const void* frame, int width, int height);

// The program's settings as board values; each writes a warning line and gives -1 for a value
// it does not know (ImpactSyncSource gives -1 for FREE without one).
int ImpactStandardTiming(int videoStandard); // 1 (525) -> 2, 0 (625) -> 3
int ImpactSyncMode(int sync);                // FREE -> 0; HOUSE, DIGITAL1, DIGITAL2 -> 2
int ImpactSyncSource(int sync);              // FREE -> -1; HOUSE 1, DIGITAL1 3, DIGITAL2 2
int ImpactDominance(int fieldDominance);     // 0, 1
int ImpactFormat(int format);                // SERIAL1, SERIAL2 -> 8
int ImpactNodeNumber(int format);            // SERIAL1 -> 0, SERIAL2 -> 1

// The board values of the input (or output) settings, and whether they can build a path: a
// format other than the two serial ones, or a bad field dominance, cannot (the warnings above
// are written). The operations that build a path refuse with a message then (message 0 naming the
// setting).
struct ImpactSettings {
    int timing, sync, syncSource, dominance, format, nodeNumber;
    bool Usable() const;
};
ImpactSettings ImpactInputSettings();
ImpactSettings ImpactOutputSettings();
