// The capture, post-process and playback subsystems of the video engine: their objects, the
// carving of the frame-buffer pool into rings, the calling orders and the completion checks.
#include "video/enginepipe.h"

#include "base/message.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "ip/ipuyvy.h"
#include "platform/realtime.h"
#include "reels/roles.h"
#include "tasks/mp.h"
#include "video/boardhooks.h"
#include "video/engineio.h"
#include "video/enginereport.h"
#include "video/impactboard.h"
#include "video/videosettings.h"

#include <algorithm>
#include <memory>
#include <pthread.h>
#include <time.h>

namespace {
void TwoSeconds() {
    timespec t{2, 0};
    // nanosleep writes the remaining time back into t, so an interrupted pause goes on with the
    // rest instead of starting over.
    while (nanosleep(&t, &t) != 0) {
    }
}
} // namespace

// Null means no progress reports. Otherwise it is called about once a second from the waiting
// thread, with the frames moved so far.
void (*ImpactPassProgress)(int frames) = nullptr;
void (*ImpactPlaybackDrainPause)() = TwoSeconds;

// ---- Sizes and assessments ----

long ImpactCaptureRingSlots(long M, long F, long r) {
    // Whole frames of r bytes that fit in M buffers of F bytes. With M = 20, F = 1000 and r = 700
    // that is 28; a frame size of zero or less gives 0.
    return r > 0 ? M * F / r : 0;
}

// Splits M buffers so that the three rings hold about the same number of frames. N buffers hold
// N*F/r raw frames, which need N*F/r buffers of finished frames and N*P/r of proxies, hence the
// divisor. With M = 100, F = 3000, r = 2000 and P = 500: N = 36, c = 9, and 54 raw, 55 finished
// and 54 proxy slots.
ImpactPostProcessCarving ImpactPostProcessCarve(long M, long F, long r, long P) {
    ImpactPostProcessCarving k{};
    // Returns zero slots throughout, which the post-process Create refuses; this also keeps r and
    // P from being zero divisors.
    if (M <= 0 || F <= 0 || r <= 0 || P <= 0) return k;
    const double pr = double(P) / double(r), fr = double(F) / double(r);
    k.N = int(double(M) / (pr + fr + 1.0));
    k.c = int(pr * k.N);
    k.rawSlots = int(long(k.N) * F / r);
    // The finished frames take the buffers left by the two roundings down, so the three parts add
    // up to exactly M.
    k.rgbSlots = int(M - k.N - k.c);
    k.proxySlots = int(long(k.c) * F / P);
    return k;
}

long ImpactPlaybackRingSlots(long M, long F, long s) {
    if (M < IMPACT_PLAYBACK_MIN_BUFFERS || s <= 0) return -1;
    // Three buffers are set aside for the RGB ring; the rest holds packed frames. If M = 23 meets
    // the minimum, F = 3000 and s = 2000 give 20 * 3000 / 2000 = 30 slots.
    return (M - 3) * F / s;
}

// An abort counts as a completed try here, although the Wait call returns -1 for it. With 28 ring
// slots, a source error after 30 written frames gives 0, and after 10 gives -1.
int ImpactCaptureAssess(bool aborted, int sourceState, int written, int ringSlots) {
    if (aborted || sourceState == STREAM_END) return 0;
    if (sourceState != STREAM_ERROR) return -1;
    // A pass that failed after a full ring of frames reached disk is not a failed try.
    return written >= ringSlots ? 0 : -1;
}

int ImpactPlaybackAssess(bool aborted, int sinkState) {
    return aborted || sinkState == STREAM_END ? 0 : -1;
}

int ImpactPlaybackFramesPlayed(int written, int sinkState) {
    if (sinkState != STREAM_ERROR) return written;
    // After an error, frames handed over but possibly still in the board's buffer are not counted
    // as played. The result stops at 0 when fewer than a buffer's worth were written.
    return std::max(0, written - IMPACT_BOARD_BUFFER_FRAMES);
}

// ---- What the subsystems share ----

namespace {

_XDisplay* Dpy() {
    return VideoBoardHooks.display ? VideoBoardHooks.display() : nullptr;
}

// Treats the frame buffers as one contiguous block starting at the first, so a ring may run across
// buffer boundaries. The three subsystems carve this same memory, so only one of them can use it
// at a time.
char* PoolBuffer(int k) {
    return static_cast<char*>(FrameBuffers[0]) + size_t(k) * FramePageSize;
}

// Shared by the three subsystems. It holds plain pointers to the current source and sink, so each
// Destroy drops it before those objects go.
std::unique_ptr<AbortMonitor> monitor;

// The caller's scheduling while a subsystem runs, and the memory lock.
struct Scheduling {
    // True only between a successful save and its restore, which lets Destroy follow a Create that
    // failed before saving anything.
    bool kept = false;
    int policy = 0;
    sched_param param{};
    void enterNormal() {
        kept = pthread_getschedparam(pthread_self(), &policy, &param) == 0;
        if (MpSetTaskPriority(0) != 0) IMPACT_WARNING("schedctl failed (main thread)");
    }
    void restore() {
        if (!kept) return;
        kept = false;
        // Only a caller that came with another policy than the ordinary one gets it set again.
        if (policy != SCHED_OTHER && pthread_setschedparam(pthread_self(), policy, &param) != 0)
            IMPACT_WARNING("schedctl failed");
    }
} scheduling;

void LockMemory() {
    // The lock stays for the program's life once made: undoing it would also unpin the
    // frame-buffer pool and the pinned transfer buffers.
    static bool noted = false;
    // The lock is tried on each call, but a failure is reported only once.
    if (RtLockMemory() != 0 && !noted) {
        noted = true;
        IMPACT_WARNING("plock failed");
    }
}

// Also false when no monitor exists, as after a Destroy, so the result of a pass has to be asked
// for before it is torn down.
bool Aborted() {
    return monitor && monitor->aborted.load();
}

int StartMonitor(FrameSource* source, FrameSink* sink) {
    monitor = std::make_unique<AbortMonitor>(source, sink);
    if (monitor->start() != 0) {
        IMPACT_ERROR("Failed to start io thread.");
        return -1;
    }
    return 0;
}

// Stops at the first failure. Threads started before it keep running until their objects are reset
// by the subsystem's Destroy.
int StartThreads(std::initializer_list<IOThread*> threads) {
    for (IOThread* t : threads)
        if (t->start() != 0) {
            IMPACT_ERROR("Failed to start io thread.");
            return -1;
        }
    return 0;
}

// Waits until a stream's final state, writing `what` when the wait itself fails.
void AwaitFinal(StreamState* s) {
    if (s) s->waitFinal();
}

// While a stream is started: every second, the frames it moved so far.
template <class F>
void WhileStarted(StreamState* s, F frames) {
    // The timed wait returns early when the state changes, so the end of a stream is noticed
    // without waiting out the second.
    while (s->waitWhileFor(STREAM_STARTED, 1000) == STREAM_STARTED)
        if (ImpactPassProgress) ImpactPassProgress(frames());
}

} // namespace

// ---- Capture ----

namespace {
// Frames go from the board through the input thread into the ring, and from there through the
// output thread to disk. Threads and handlers refer to the other objects by plain pointer, so the
// order of destruction matters.
struct Capture {
    std::unique_ptr<ImpactVideoFrameSource> source;
    std::unique_ptr<DirectToDiskFrameSink> sink;
    std::unique_ptr<Ring> ring;
    std::unique_ptr<RingInputHandler> inHandler;
    std::unique_ptr<RingOutputHandler> outHandler;
    std::unique_ptr<RingInputThread> in;
    std::unique_ptr<RingOutputThread> out;
    int ringSlots = 0;
    bool liveInputEnded = false; // the pass took the board's input from the live picture
    int passThrough = 0;         // the live picture's, to give it back as it was
} capture;
} // namespace

// Returns the frame size reported by the source, or -1. The post-process needs that same size,
// with the same overall frame count, to find the raw frames again. A failed call can leave some
// objects built, and Destroy copes with that.
int ImpactVideoCaptureSubSystemCreate(int nFramesOverall, int nFramesThisPass, int startFrameIndex,
                                      ImpactFrameRef frameRef) {
    Capture& c = capture;
    // The live picture holds the board's video input: the pass takes it and gives it back.
    if (!c.liveInputEnded && VideoImpactLiveInputPath()) {
        c.liveInputEnded = true;
        c.passThrough = VideoImpactPassThrough();
        VideoImpactSetOutput();
    }
    c.source = std::make_unique<ImpactVideoFrameSource>(Dpy(), VideoBufferX, VideoBufferY,
                                                        IMPACT_BOARD_BUFFER_FRAMES, frameRef);
    if (!c.source->Usable()) return -1;
    const int r = c.source->GetFrameSize();
    c.sink = std::make_unique<DirectToDiskFrameSink>(r, startFrameIndex, nFramesOverall);
    if (!c.sink->places.ok()) return -1; // refused before any write
    // The whole pool becomes one ring here. The slot count is kept because the completion check
    // uses it as the threshold for a failed pass.
    c.ringSlots = int(ImpactCaptureRingSlots(MemoryTotalBuffers, long(FramePageSize), r));
    c.ring = std::make_unique<Ring>(r, c.ringSlots, PoolBuffer(0));
    c.inHandler = std::make_unique<RingInputHandler>(c.source.get());
    c.outHandler = std::make_unique<RingOutputHandler>(c.sink.get());
    c.in = std::make_unique<RingInputThread>(c.ring.get(), c.inHandler.get());
    c.out = std::make_unique<RingOutputThread>(c.ring.get(), c.outHandler.get());
    LockMemory();
    c.source->nFrames = nFramesThisPass;
    // The video side gets the higher priority; both threads block until the streams start.
    c.out->setPriority(37, " (output thread)");
    c.in->setPriority(36, "  (input thread)");
    if (StartThreads({c.in.get(), c.out.get()}) != 0) return -1;
    scheduling.enterNormal();
    if (StartMonitor(c.source.get(), c.sink.get()) != 0) return -1;
    return r;
}

// Order matters: the sink is ready first, then the board's transfer begins, and the source starts
// last. The first failing step ends the call with -1.
int ImpactVideoCaptureSubSystemStart() {
    Capture& c = capture;
    if (!c.source || !c.sink || !c.in) return -1;
    if (c.sink->start() != 0) return -1; // the sink runs before the first frame can come
    if (c.source->Board().BeginTransfer() != 0) return -1;
    if (c.source->start() != 0) return -1;
    return 0;
}

int ImpactVideoCaptureSubSystemWait(void (*stopped)()) {
    Capture& c = capture;
    if (!c.source || !c.sink || !c.in) return -1;
    WhileStarted(c.source.get(), [&] { return c.source->delivered; });
    AwaitFinal(c.source.get());
    // Ended only once the source has reached its final state, so no frame is still being taken
    // from the board.
    c.source->Board().EndTransfer();
    // Called when the video side is done, while the ring may still hold frames for the disk.
    if (stopped) stopped();
    // The disk side may lag behind, so the delivered and written counts are shown about ten times
    // a second until the sink leaves the started state.
    while (c.sink->waitWhileFor(STREAM_STARTED, 100) == STREAM_STARTED)
        MessageDisplay(455, c.source->delivered, c.sink->written);
    AwaitFinal(c.sink.get());
    // An abort hides the number of frames written: the caller gets -1 even if some reached disk.
    return Aborted() ? -1 : c.sink->written;
}

int ImpactVideoCaptureSubSystemAssessCompletionStatus() {
    Capture& c = capture;
    if (!c.source || !c.sink) return -1;
    return ImpactCaptureAssess(Aborted(), c.source->queryState(), c.sink->written, c.ringSlots);
}

// The monitor and the threads go first, because they use the handlers, streams and ring freed
// after them. Resetting an empty pointer does nothing, so a partly built subsystem can be
// destroyed too.
int ImpactVideoCaptureSubSystemDestroy() {
    Capture& c = capture;
    monitor.reset();
    c.out.reset(); // a worker still running is stopped and waited for
    c.in.reset();
    c.inHandler.reset();
    c.outHandler.reset();
    c.source.reset();
    c.sink.reset();
    c.ring.reset();
    scheduling.restore();
    // The live picture gets its pass-through setting back only after the capture source is gone.
    // Clearing the flag makes a repeated Destroy leave the input alone.
    if (c.liveInputEnded) VideoImpactLiveInput(c.passThrough);
    c.liveInputEnded = false;
    return 0;
}

// ---- Post-process ----

namespace {
// Raw frames flow from disk into one ring; the converter empties it into a ring of finished frames
// and a ring of proxies, each drained by its own output thread into the clip.
struct PostProcess {
    std::unique_ptr<DirectFromDiskFrameSource> source;
    std::unique_ptr<FrameStoreFrameDataSink> data;
    std::unique_ptr<FrameStoreFrameProxySink> proxies;
    std::unique_ptr<Ring> raw, rgb, proxy;
    std::unique_ptr<UYVY_to_RGB_to_Proxy_RingToRingsIOHandler> converter;
    std::unique_ptr<RingInputHandler> inHandler;
    std::unique_ptr<RingOutputHandler> dataHandler, proxyHandler;
    std::unique_ptr<RingInputThread> in;
    std::unique_ptr<RingOutputThread> dataOut, proxyOut;
    std::unique_ptr<RingToRingsIOThread> convert;
} post;
} // namespace

int ImpactVideoCapturePostProcessSubSystemCreate(int nFramesOverall, int rawFrameSize,
                                                 int nFramesToConvert) {
    PostProcess& p = post;
    // A negative or too large number means the whole clip: of 10 frames, -1 and 12 both convert
    // 10, while 4 converts 4.
    const int convert = nFramesToConvert < 0 || nFramesToConvert > nFramesOverall
                            ? nFramesOverall
                            : nFramesToConvert;
    // The places follow from the overall count, as they did when the frames were captured. A
    // shorter conversion must not change that count; it only lowers nFrames further down.
    p.source = std::make_unique<DirectFromDiskFrameSource>(rawFrameSize, 0, nFramesOverall);
    p.data = std::make_unique<FrameStoreFrameDataSink>();
    p.proxies = std::make_unique<FrameStoreFrameProxySink>(convert);
    libio::PartitionManager* pm = getCurrentPartitionManager();
    if (!pm || !p.source->places.ok()) return -1;
    const long M = MemoryTotalBuffers, F = long(FramePageSize),
               P = long(pm->getProxyBufferByteSize());
    const ImpactPostProcessCarving k = ImpactPostProcessCarve(M, F, rawFrameSize, P);
    // Integer division can leave a ring without a slot when the pool is small, and the conversion
    // could then not move a frame.
    if (k.rawSlots <= 0 || k.rgbSlots <= 0 || k.proxySlots <= 0) {
        IMPACT_ERROR("the frame buffers are too few for the post-process");
        return -1;
    }
    p.raw = std::make_unique<Ring>(rawFrameSize, k.rawSlots, PoolBuffer(0));
    // The pool is laid out as raw buffers 0 to N-1, then finished frames, then the last c buffers
    // for proxies. With M = 100, N = 36 and c = 9, the rings begin at buffers 0, 36 and 91.
    p.rgb = std::make_unique<Ring>(int(F), k.rgbSlots, PoolBuffer(k.N));
    p.proxy = std::make_unique<Ring>(int(P), k.proxySlots, PoolBuffer(int(M) - k.c));
    // Lets the proxy sink see how full its ring is, so that its gathering pause ends when nothing
    // more fits. The sink is therefore destroyed before this ring.
    p.proxies->gathering = p.proxy.get();
    p.converter = std::make_unique<UYVY_to_RGB_to_Proxy_RingToRingsIOHandler>(convert);
    p.inHandler = std::make_unique<RingInputHandler>(p.source.get());
    p.dataHandler = std::make_unique<RingOutputHandler>(p.data.get());
    p.proxyHandler = std::make_unique<RingOutputHandler>(p.proxies.get());
    p.in = std::make_unique<RingInputThread>(p.raw.get(), p.inHandler.get());
    p.dataOut = std::make_unique<RingOutputThread>(p.rgb.get(), p.dataHandler.get());
    p.proxyOut = std::make_unique<RingOutputThread>(p.proxy.get(), p.proxyHandler.get());
    Ring* outs[] = {p.rgb.get(), p.proxy.get()};
    p.convert = std::make_unique<RingToRingsIOThread>(p.raw.get(), outs, 2, p.converter.get());
    p.source->nFrames = convert;
    // The converter is left out on purpose: it runs later in the thread that calls Start.
    if (StartThreads({p.in.get(), p.dataOut.get(), p.proxyOut.get()}) != 0) return -1;
    return StartMonitor(p.source.get(), p.data.get());
}

int ImpactVideoCapturePostProcessSubSystemStart() {
    PostProcess& p = post;
    // A reader still in its created state was never started, and the converter would wait for
    // frames that cannot come.
    if (!p.convert || !p.in || p.in->queryStatus() == IOThread::CREATED) return -1;
    if (p.source->start() != 0 || p.data->start() != 0 || p.proxies->start() != 0) return -1;
    VideoImpactHideLiveInput();
    // Start does not return before the conversion loop does, so the three streams must be running
    // by now. The live input stays hidden until the Wait call shows it again.
    p.convert->entryPoint(); // in this thread, which owns the GL context it draws with
    return 0;
}

int ImpactVideoCapturePostProcessSubSystemWait() {
    PostProcess& p = post;
    if (!p.convert) return -1;
    AwaitFinal(p.source.get());
    p.convert->waitFinish();
    VideoImpactShowLiveInput();
    // The converter has finished, but both sinks may still be emptying their rings into the clip.
    AwaitFinal(p.data.get());
    AwaitFinal(p.proxies.get());
    return Aborted() ? -1 : 0;
}

// No scheduling is restored, since this subsystem's Create never changes the caller's. The worker
// threads are stopped before the rings, handlers and streams they use are freed.
int ImpactVideoCapturePostProcessSubSystemDestroy() {
    PostProcess& p = post;
    monitor.reset();
    p.in.reset();
    p.dataOut.reset();
    p.proxyOut.reset();
    p.convert.reset();
    p.source.reset();
    p.data.reset();
    p.proxies.reset();
    p.raw.reset();
    p.rgb.reset();
    p.proxy.reset();
    p.inHandler.reset();
    p.dataHandler.reset();
    p.proxyHandler.reset();
    p.converter.reset();
    return 0;
}

// ---- Playback ----

namespace {
// Stored frames go into a small RGB ring, are packed by the converter into the large video ring,
// and leave through the output thread to the board. The video ring is filled before the board
// starts.
struct Playback {
    std::unique_ptr<FrameStoreFrameSource> source;
    std::unique_ptr<ImpactVideoFrameSink> sink;
    std::unique_ptr<Ring> rgb, video;
    std::unique_ptr<RGB_to_UYVY_RingToRingIOHandler> converter;
    std::unique_ptr<RingInputHandler> inHandler;
    std::unique_ptr<RingOutputHandler> outHandler;
    std::unique_ptr<RingInputThread> in;
    std::unique_ptr<RingOutputThread> out;
    std::unique_ptr<RingToRingIOThread> convert;
    int passFrames = 0;
    bool built = false; // false: the pass was refused, its calls fail
    bool liveInputChanged = false;
} playback;
} // namespace

// The built flag is cleared first and set only at the very end, so after any refusal the later
// calls fail or report no frames, while Destroy still cleans up.
int ImpactVideoPlaybackSubSystemCreate(int, int nFramesThisPass, int startFrameIndex,
                                       ImpactFrameRef frameRef) {
    Playback& p = playback;
    p.built = false;
    p.passFrames = 0;
    const long M = MemoryTotalBuffers, F = long(FramePageSize);
    if (M < IMPACT_PLAYBACK_MIN_BUFFERS) {
        IMPACT_ERROR("MemoryTotalBuffers >= 17");
        return -1;
    }
    if (!FrontClipPtr || startFrameIndex < 0 || startFrameIndex >= FrontClipPtr->Frames) return -1;
    // The preroll still, which fills the board's buffer at once.
    ReadFrame(FrontClipPtr->table[startFrameIndex].No, PoolBuffer(0));
    // Buffers 0 and 3 are borrowed for the still before the rings take over the same memory, so
    // this has to be done before the reader starts.
    IP_RGB_to_UYVY_Buffer(PoolBuffer(0), CLR_FMT_RGB, PoolBuffer(3), CLR_FMT_UYVY, FrameWidth,
                          FrameHeight);
    p.source = std::make_unique<FrameStoreFrameSource>(int(F), startFrameIndex);
    VideoImpactLiveInput(0); // the video output is ours
    p.liveInputChanged = true;
    p.sink = std::make_unique<ImpactVideoFrameSink>(
        Dpy(), VideoBufferX, VideoBufferY, IMPACT_BOARD_BUFFER_FRAMES, frameRef, PoolBuffer(3));
    if (!p.sink->Usable()) return -1;
    const int s = p.sink->GetFrameSize();
    const long e = ImpactPlaybackRingSlots(M, F, s);
    if (e <= 0) return -1;
    // These three slots are the three buffers that ImpactPlaybackRingSlots leaves out, so the
    // video ring can begin at buffer 3.
    p.rgb = std::make_unique<Ring>(int(F), 3, PoolBuffer(0));
    // The preroll packs the whole pass before the board takes a frame, so a pass cannot exceed the
    // video ring. With 30 slots, a request for 100 frames becomes 30; the caller reads the number
    // from PassFrames.
    p.passFrames = int(std::min<long>(nFramesThisPass, e));
    p.converter = std::make_unique<RGB_to_UYVY_RingToRingIOHandler>(p.passFrames);
    p.video = std::make_unique<Ring>(s, int(e), PoolBuffer(3));
    p.inHandler = std::make_unique<RingInputHandler>(p.source.get());
    p.outHandler = std::make_unique<RingOutputHandler>(p.sink.get());
    p.in = std::make_unique<RingInputThread>(p.rgb.get(), p.inHandler.get());
    p.out = std::make_unique<RingOutputThread>(p.video.get(), p.outHandler.get());
    p.convert = std::make_unique<RingToRingIOThread>(p.rgb.get(), p.video.get(), p.converter.get());
    p.source->nFrames = p.passFrames;
    p.source->stopAfter = int(e);
    p.out->setPriority(36);
    p.in->setPriority(38);
    if (StartThreads({p.in.get(), p.out.get()}) != 0) return -1;
    LockMemory();
    scheduling.enterNormal();
    p.source->start(); // the disk reader begins at once
    if (StartMonitor(p.source.get(), p.sink.get()) != 0) return -1;
    p.built = true;
    return 0;
}

int ImpactVideoPlaybackSubSystemPassFrames() {
    return playback.built ? playback.passFrames : 0;
}

int ImpactVideoPlaybackSubSystemPrerollWait() {
    Playback& p = playback;
    if (!p.built) return -1;
    VideoImpactHideLiveInput();
    // Runs in the calling thread and needs no room freed by the output side, because the pass was
    // cut to the size of the ring.
    p.convert->entryPoint(); // every frame of the pass is packed into the 4:2:2 ring
    int state;
    while ((state = p.source->waitWhile(STREAM_STARTED)) == STREAM_STARTED) {
    }
    // A reader that paused at its limit and one that reached its end both count as success; other
    // states mean the frames are not there.
    const bool failed = state != STREAM_STOPPED && state != STREAM_END;
    p.convert->waitFinish();
    VideoImpactShowLiveInput();
    return Aborted() || failed ? -1 : 0;
}

int ImpactVideoPlaybackSubSystemStart() {
    Playback& p = playback;
    if (!p.built) return -1;
    // A reader paused at its limit is started again so that it can reach the end that the Wait
    // call waits for.
    if (p.source->queryState() == STREAM_STOPPED && p.source->start() != 0) return -1;
    // The transfer must be running before the sink starts, because the output thread then begins
    // handing packed frames to the board.
    if (p.sink->Board().BeginTransfer() != 0) return -1;
    if (p.sink->start() != 0) return -1;
    return 0;
}

int ImpactVideoPlaybackSubSystemWait() {
    Playback& p = playback;
    if (!p.built) return -1;
    WhileStarted(p.sink.get(), [&] { return p.sink->written; });
    AwaitFinal(p.source.get());
    AwaitFinal(p.sink.get());
    // After an abort the output thread is waited for instead of letting the board play on; either
    // way the transfer ends only after that.
    if (Aborted())
        p.out->waitFinish();
    else
        ImpactPlaybackDrainPause(); // the board plays out what it holds
    p.sink->Board().EndTransfer();
    // An error lowers the count by what the board may still have held; an abort gives -1 whatever
    // was played.
    const int played = ImpactPlaybackFramesPlayed(p.sink->written, p.sink->queryState());
    return Aborted() ? -1 : played;
}

int ImpactVideoPlaybackSubSystemAssessCompletionStatus() {
    Playback& p = playback;
    if (!p.built) return -1;
    return ImpactPlaybackAssess(Aborted(), p.sink->queryState());
}

int ImpactVideoPlaybackSubSystemDestroy() {
    Playback& p = playback;
    monitor.reset();
    p.in.reset();
    p.out.reset();
    p.convert.reset();
    p.source.reset();
    p.sink.reset();
    // Done only after the sink has let go of the output, and also for a pass refused after Create
    // had switched the live input off.
    if (p.liveInputChanged) VideoImpactLiveInput(1);
    p.liveInputChanged = false;
    p.rgb.reset();
    p.video.reset();
    p.inHandler.reset();
    p.outHandler.reset();
    p.converter.reset();
    scheduling.restore();
    p.built = false;
    return 0;
}
