// Frame sources and sinks at the ends of the engine's rings, the handlers that connect them to
// ring threads, the converters between 4:2:2 video frames and RGB frames with their proxies, the
// placement of raw frames on disk, and the abort monitor that ends a pipeline at a pen press.
//
// Every source and sink is a stream state, created stopped: its first getFrame or putFrame waits
// until its owner starts it; after an error or its end every call answers -1.
#pragma once

#include "video/enginestream.h"
#include "video/enginethread.h"
#include "video/impactvideo.h"

#include <cstdint>

struct ClipRecord;
namespace libio {
class PartitionManager;
struct KQPartitionTable;
} // namespace libio

class FrameSource : public StreamState {
public:
    // Frames produced into `slots` consecutive slots at memory (1 or more), or -1 when no frame
    // will come.
    virtual int getFrame(void* memory, int slots) = 0;
    int nFrames = 0;
    int delivered = 0;

protected:
    // The common start: waits while stopped; false once the stream has ended or failed.
    bool running();
};

class FrameSink : public StreamState {
public:
    virtual int putFrame(void* memory, int frames) = 0;
    int written = 0;

protected:
    bool running();
};

// The first disk block of each raw frame of a clip whose frame numbers are `frameNumbers`
// (nFrames of them): raw frames of rawBlocks blocks lie back to back at the end of each run of
// contiguous frame slots, later frames in later runs, so that writing finished frame i into its
// own slot never overwrites the raw frame of a later index. 0, or -1 when it cannot be done
// (no frames, a raw frame larger than a slot, or more raw frames than the slots hold).
int ImpactRawFramePlacement(const int* frameNumbers, int nFrames, uint32_t frameStart,
                            uint32_t frameBlockSize, uint32_t rawBlocks, uint32_t* list);

// Raw 4:2:2 frames straight between memory and the destination clip's frame slots.
class RawFramePlaces {
public:
    // rawFrameSize must be whole disk blocks and no larger than a frame slot; the clip must have
    // nFramesOverall frames on the current partition. ok() tells whether all that held.
    RawFramePlaces(int rawFrameSize, int startFrameIndex, int nFramesOverall,
                   const ClipRecord* clip);
    ~RawFramePlaces();
    RawFramePlaces(const RawFramePlaces&) = delete;
    RawFramePlaces& operator=(const RawFramePlaces&) = delete;
    bool ok() const { return list_ != nullptr; }
    // Frames from index (startFrameIndex + done) whose raw frames follow each other on disk, up
    // to max.
    int contiguous(int done, int max) const;
    uint32_t firstBlock(int done) const { return list_[startFrameIndex_ + done]; }
    uint32_t rawBlocks() const { return rawBlocks_; }
    uint32_t stepSize() const { return stepSize_; }
    const uint32_t* list() const { return list_; }

private:
    int startFrameIndex_;
    int nFramesOverall_;
    uint32_t rawBlocks_ = 0;
    uint32_t stepSize_ = 0;
    uint32_t* list_ = nullptr;
};

class DirectFromDiskFrameSource : public FrameSource {
public:
    DirectFromDiskFrameSource(int rawFrameSize, int startFrameIndex, int nFramesOverall);
    int getFrame(void* memory, int slots) override; // up to 6 contiguous raw frames per read
    RawFramePlaces places;
};

class DirectToDiskFrameSink : public FrameSink {
public:
    DirectToDiskFrameSink(int rawFrameSize, int startFrameIndex, int nFramesOverall);
    int putFrame(void* memory, int frames) override; // up to 6 contiguous raw frames per write
    RawFramePlaces places;
};

// Finished frames of the front clip, one per call. With stopAfter set it stops itself after that
// many frames and goes on when started again.
class FrameStoreFrameSource : public FrameSource {
public:
    FrameStoreFrameSource(int frameByteSize, int startFrameIndex);
    int getFrame(void* memory, int slots) override;
    int frameByteSize;
    int startFrameIndex;
    int stopAfter = 0;
};

// Finished frames into the destination clip's own frames, without proxies.
class FrameStoreFrameDataSink : public FrameSink {
public:
    FrameStoreFrameDataSink();
    int putFrame(void* memory, int frames) override;
    libio::PartitionManager* pm;
};

// Proxies into the destination clip's proxy slots, every contiguous run at once. Between writes
// it pauses (half a second) until the last 10 frames, so that proxies gather in its ring; the
// pause ends early once that ring is full, since the producer can then put in nothing more and
// waiting on would only hold up the whole conversion.
class FrameStoreFrameProxySink : public FrameSink {
public:
    explicit FrameStoreFrameProxySink(int nFramesOverall);
    int putFrame(void* memory, int frames) override;
    libio::PartitionManager* pm;
    libio::KQPartitionTable* pt;
    int nFramesOverall;
    Ring* gathering = nullptr; // the ring it drains; null: the pause is the whole half second
};
// The proxy sink's pause, given the ring it drains (or null); tests count the pauses instead of
// taking them.
extern void (*ImpactProxySinkPause)(Ring* gathering);

// The board's video input and output as a source and a sink. Each frame waits for the board's
// next frame event. The settings come from the program's video settings; when they cannot build
// a path, Usable() is false and every call fails.
class ImpactVideoFrameSource : public FrameSource, public ImpactVideoIn {
public:
    ImpactVideoFrameSource(_XDisplay* dpy, int x, int y, int frames, ImpactFrameRef frameRef);
    int getFrame(void* memory, int slots) override;

private:
    ImpactVideoFrameSource(_XDisplay* dpy, int x, int y, int frames, ImpactFrameRef frameRef,
                           const ImpactSettings& s);
};

// Called by the video source before it waits for each frame, with the frames it has delivered,
// and by the video sink before each frame it gives, with the frames it has written: a test holds
// the engine's video thread there while the board runs on, to make its buffer run over or dry.
// Null (the program): no hold.
extern void (*ImpactVideoInputHold)(int delivered);
extern void (*ImpactVideoOutputHold)(int written);
// Called by the video source with each frame it has taken from the board (raw, as the board's
// memory holds it) and the frames it delivered before it: false refuses the frame, and the
// source ends in its error state with only the frames before it delivered. Null: every frame is
// taken as it comes.
extern bool (*ImpactVideoInputCheck)(int delivered, const void* frame);
// Called by the video source with the first frame of its run before the check: true when the
// frame is the tape's before the run's first (a sync on a deck's answer that came late took
// it early): the source lets it go and takes the next, up to a few times. Null: none is.
extern bool (*ImpactVideoInputEarly)(const void* frame);

class ImpactVideoFrameSink : public FrameSink, public ImpactVideoOut {
public:
    ImpactVideoFrameSink(_XDisplay* dpy, int x, int y, int frames, ImpactFrameRef frameRef,
                         const void* prerollFrame);
    int putFrame(void* memory, int frames) override;

private:
    ImpactVideoFrameSink(_XDisplay* dpy, int x, int y, int frames, ImpactFrameRef frameRef,
                         const void* prerollFrame, const ImpactSettings& s);
};

// ---- Handlers ----

class RingInputHandler : public RingIOHandler {
public:
    explicit RingInputHandler(FrameSource* source) : source_(source) {}
    int ready(Ring* ring, RingQueryResultStruct* result) override;
    void no_new_data(Ring* ring) override;
    void failed(Ring* ring) override;

private:
    FrameSource* source_;
};

class RingOutputHandler : public RingIOHandler {
public:
    explicit RingOutputHandler(FrameSink* sink) : sink_(sink) {}
    int ready(Ring* ring, RingQueryResultStruct* result) override;
    void no_new_data(Ring* ring) override;
    void failed(Ring* ring) override;

private:
    FrameSink* sink_;
};

// 4:2:2 to RGB through GL in the video area, one frame per call (message 455 each time).
class UYVY_to_RGB_RingToRingIOHandler : public RingToRingIOHandler {
public:
    explicit UYVY_to_RGB_RingToRingIOHandler(int total) : total(total) {}
    int ready(Ring* in, RingQueryResultStruct* inResult, Ring* out,
              RingQueryResultStruct* outResult) override;
    void no_new_data() override;
    int total, done = 0;
};

// 4:2:2 to an RGB frame (output ring 0) and its proxy (output ring 1), one frame per call.
class UYVY_to_RGB_to_Proxy_RingToRingsIOHandler : public RingToRingsIOHandler {
public:
    explicit UYVY_to_RGB_to_Proxy_RingToRingsIOHandler(int total);
    int ready(Ring* in, RingQueryResultStruct* inResult, Ring** outs,
              RingQueryResultStruct* outResults, int nOutputRings) override;
    void no_new_data() override;
    libio::PartitionManager* pm;
    int total, done = 0, needInit = 1;
};

// RGB frames shown in the video area and packed into 4:2:2 on the processor.
class RGB_to_UYVY_RingToRingIOHandler : public RingToRingIOHandler {
public:
    explicit RGB_to_UYVY_RingToRingIOHandler(int total) : total(total) {}
    int ready(Ring* in, RingQueryResultStruct* inResult, Ring* out,
              RingQueryResultStruct* outResult) override;
    void no_new_data() override {}
    int total, done = 0, needInit = 1;
};

// Ends the sink when the operator interrupts with the pen.
class AbortMonitor : public IOThread {
public:
    AbortMonitor(FrameSource* source, FrameSink* sink) : sink_(sink) { (void)source; }
    ~AbortMonitor() override { shutdown(); }
    int entryPoint() override;
    std::atomic<int> aborted{0};

private:
    FrameSink* sink_;
};
// How the monitor asks for an interrupt and how long it waits between asks (tests replace them).
extern int (*ImpactUserInterrupt)();
extern void (*ImpactAbortMonitorPause)();

// ---- GL conversions in the current context, over the screen rectangle w x h at x, y ----

void yuvogl_init(int x, int y, int w, int h);
void yuvogl(const void* uyvy, void* rgb, int x, int y, int w, int h);
void yuvogl_uninit();
void rgb_to_yuv_ogl_init();
void rgb_to_yuv_ogl(const void* rgb, void* uyvy, int x, int y, int w, int h);
