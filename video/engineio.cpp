// Frame sources, sinks and their ring handlers; the placement of raw frames in a clip's slots;
// the abort monitor.
#include "video/engineio.h"

#include "base/message.h"
#include "display/pointer.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "reels/roles.h"
#include "tasks/mp.h"
#include "video/enginereport.h"
#include "video/videosettings.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

namespace {
// A pause that the task layer's stop request cuts short.
void SleepMs(long ms) {
    // tv_nsec must stay below one billion, so whole seconds are split off: 500 ms gives {0,
    // 500000000}.
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into t, so after a signal the loop sleeps the rest
    // and not the full pause again. The stop request is looked at only when a signal has broken
    // the sleep.
    while (nanosleep(&t, &t) != 0 && errno == EINTR && !MpTaskStopRequested()) {
    }
}
void HalfSecond() {
    SleepMs(500);
}
void GatherPause(Ring* gathering) {
    if (gathering)
        gathering->wait_full_for(500);
    else
        HalfSecond();
}
int RealInterrupt() {
    return PointerGetUserInterrupt();
}
} // namespace

// These pointers are read without a lock, so a replacement belongs in place before the threads
// that call them start.
void (*ImpactProxySinkPause)(Ring*) = GatherPause;
int (*ImpactUserInterrupt)() = RealInterrupt;
void (*ImpactAbortMonitorPause)() = HalfSecond;

// Blocks while the stream is stopped, then tells whether it woke to a started stream. The sources
// ask this at the top of getFrame, so a stop takes effect between transfers and not in the middle
// of one.
bool FrameSource::running() {
    int s = waitWhile(STREAM_STOPPED);
    return s == STREAM_STARTED;
}

bool FrameSink::running() {
    int s = waitWhile(STREAM_STOPPED);
    return s == STREAM_STARTED;
}

// ---- Raw frame placement ----

int ImpactRawFramePlacement(const int* fn, int nFrames, uint32_t frameStart,
                            uint32_t frameBlockSize, uint32_t rawBlocks, uint32_t* list) {
    // With a raw frame no larger than a slot, each run can take at least as many raw frames as it
    // has slots.
    if (nFrames <= 0 || rawBlocks == 0 || rawBlocks > frameBlockSize) return -1;
    // Signed 64 bits: b below can step under zero when a run starts near block 0, and an unsigned
    // value would wrap and keep the inner loop going.
    auto slot = [&](int i) { return int64_t(frameStart) + int64_t(fn[i]) * frameBlockSize; };
    // e is the last clip index of the run in hand and L the last raw frame still without a place;
    // both walk down from the end.
    int e = nFrames - 1, L = nFrames - 1;
    for (;;) {
        if (e < 0) {
            IMPACT_PROBLEM("endFrameIndex >= 0");
            return -1;
        }
        // A run is a stretch of clip indexes whose frame numbers rise by exactly one, so that
        // their slots touch on disk. A gap, a repeat or a step back begins another run.
        int s = e;
        while (s > 0 && fn[s - 1] + 1 == fn[s])
            --s;
        // Example: frameStart 1000, slots of 10 blocks, raw frames of 6, frame numbers 5, 6, 2.
        // The last run is the slot at 1020, which takes raw frame 2 at 1024, as 1018 would lie
        // before the slot. The run from 1050 takes raw frame 1 at 1064 and raw frame 0 at 1058.
        int64_t b = slot(e) + frameBlockSize - rawBlocks; // the last raw frame ends with the run
        while (b >= slot(s) && L >= 0) {
            list[L--] = static_cast<uint32_t>(b);
            b -= rawBlocks;
        }
        // This can come before the earlier runs are visited, because small raw frames fit several
        // to a slot.
        if (L < 0) return 0;
        e = s - 1;
    }
}

// list_ is set last, so ok() turns true only when all the checks and the placement have succeeded.
// After an early return it stays null, and contiguous() and firstBlock() must not be called.
RawFramePlaces::RawFramePlaces(int rawFrameSize, int startFrameIndex, int nFramesOverall,
                               const ClipRecord* clip)
    : startFrameIndex_(startFrameIndex), nFramesOverall_(nFramesOverall) {
    const unsigned long block = GetDiskBlockSize();
    libio::PartitionManager* pm = getCurrentPartitionManager();
    // The block == 0 test has to stand before the modulo, which would otherwise divide by zero.
    if (rawFrameSize <= 0 || block == 0 || rawFrameSize % block != 0) {
        IMPACT_PROBLEM("rawFrameSizeInDiskBlocks * GetDiskBlockSize() == rawFrameSize");
        return;
    }
    rawBlocks_ = static_cast<uint32_t>(rawFrameSize / block);
    if (nFramesOverall <= 0) {
        IMPACT_PROBLEM("nFramesOverall > 0");
        return;
    }
    if (!pm || !pm->getPartitionTable()) {
        IMPACT_PROBLEM("getCurrentPartitionManager()->getPartitionTable()");
        return;
    }
    // The clip may be longer than the run; only its first nFramesOverall frames are used for the
    // placement.
    if (!clip || clip->Frames < nFramesOverall || startFrameIndex < 0 ||
        startFrameIndex > nFramesOverall) {
        IMPACT_PROBLEM("pm");
        return;
    }
    const libio::KQPartitionTable* pt = pm->getPartitionTable();
    stepSize_ = pt->framestepsize;
    // The placement covers the clip from index 0 whatever startFrameIndex is, so two objects with
    // different starts but the same clip, raw size and overall count agree on the blocks.
    std::vector<int> numbers(static_cast<size_t>(nFramesOverall));
    for (int i = 0; i < nFramesOverall; ++i)
        numbers[i] = clip->table[i].No;
    auto* list = static_cast<uint32_t*>(MemoryMallocIO(sizeof(uint32_t) * nFramesOverall));
    if (!list) {
        IMPACT_PROBLEM("rawFrameStartBlockList");
        return;
    }
    if (ImpactRawFramePlacement(numbers.data(), nFramesOverall, pt->framestart, pt->frameblocksize,
                                rawBlocks_, list) != 0) {
        MemoryFreeIO(list, sizeof(uint32_t) * nFramesOverall);
        return;
    }
    list_ = list;
}

RawFramePlaces::~RawFramePlaces() {
    // The size is computed again from the count used for the allocation, so nFramesOverall_ must
    // not change while the list lives.
    if (list_) MemoryFreeIO(list_, sizeof(uint32_t) * nFramesOverall_);
}

// Counts how many raw frames one disk transfer from firstBlock(done) can cover. With a start index
// of 0, 6-block frames and the list 1058, 1064, 1024, done = 0 and max = 3 give 2, and done = 2
// gives 1. The answer is at least 1 even for a smaller max, so the caller must have a frame left.
int RawFramePlaces::contiguous(int done, int max) const {
    const int at = startFrameIndex_ + done;
    int k = 1;
    while (k < max && at + k < nFramesOverall_ && list_[at + k] == list_[at + k - 1] + rawBlocks_)
        ++k;
    return k;
}

DirectFromDiskFrameSource::DirectFromDiskFrameSource(int rawFrameSize, int startFrameIndex,
                                                     int nFramesOverall)
    : places(rawFrameSize, startFrameIndex, nFramesOverall, DestinationClipPtr) {}

int DirectFromDiskFrameSource::getFrame(void* memory, int slots) {
    if (!running()) return -1;
    if (!places.ok()) {
        error();
        return -1;
    }
    // The last limit keeps delivered from passing nFrames, which matters because the end is found
    // by equality below. With 8 slots free and 4 frames to go, n is 4. The owner sets nFrames
    // before starting the stream.
    const int n = std::min({slots, 6, nFrames - delivered});
    const int k = places.contiguous(delivered, n);
    if (BlockRead(memory, places.firstBlock(delivered), k * places.rawBlocks(),
                  places.stepSize()) != 0) {
        IMPACT_ERROR("BlockRead failed");
        error();
        return -1;
    }
    delivered += k;
    if (delivered == nFrames) end();
    return k;
}

DirectToDiskFrameSink::DirectToDiskFrameSink(int rawFrameSize, int startFrameIndex,
                                             int nFramesOverall)
    : places(rawFrameSize, startFrameIndex, nFramesOverall, DestinationClipPtr) {}

int DirectToDiskFrameSink::putFrame(void* memory, int frames) {
    if (!running()) return -1;
    if (!places.ok()) {
        error();
        return -1;
    }
    // Fewer frames than offered may be written; the ring handler frees just those k slots, and the
    // rest are offered again. The sink knows no total of its own and is ended from outside.
    const int k = std::min(places.contiguous(written, frames), 6);
    if (BlockWrite(memory, places.firstBlock(written), k * places.rawBlocks(), places.stepSize()) !=
        0) {
        IMPACT_ERROR("BlockWrite failed");
        error();
        return -1;
    }
    written += k;
    return k;
}

// ---- Finished frames ----

FrameStoreFrameSource::FrameStoreFrameSource(int frameByteSize, int startFrameIndex)
    : frameByteSize(frameByteSize), startFrameIndex(startFrameIndex) {}

int FrameStoreFrameSource::getFrame(void* memory, int) {
    if (!running()) return -1;
    ReadFrame(FrontClipPtr->table[startFrameIndex + delivered].No, memory);
    ++delivered;
    // The end is tested first, so a stopAfter equal to nFrames ends the stream instead of pausing
    // it. Clearing stopAfter makes the pause happen once: with nFrames 10 and stopAfter 4 the
    // source stops after the fourth frame and, once restarted, runs on to the tenth.
    if (stopAfter != 0) {
        if (delivered == nFrames) {
            stopAfter = 0;
            end();
        } else if (delivered == stopAfter) {
            stopAfter = 0;
            stop(); // pauses until its owner starts it again
        }
    } else if (delivered == nFrames) {
        end();
    }
    return 1;
}

FrameStoreFrameDataSink::FrameStoreFrameDataSink() : pm(getCurrentPartitionManager()) {
    if (!pm) IMPACT_PROBLEM("pm");
}

int FrameStoreFrameDataSink::putFrame(void* memory, int) {
    if (!running()) return -1;
    // The order of the tests matters: the table is indexed only once written is known to lie
    // inside the clip.
    if (!pm || !DestinationClipPtr || written >= DestinationClipPtr->Frames ||
        pm->WriteVideoFrameOnly(memory, DestinationClipPtr->table[written].No) != 0) {
        error();
        return -1;
    }
    ++written;
    return 1;
}

// Members are initialised in the order of their declaration, so pm must stay declared before pt,
// whose initialiser reads it. A missing table is only reported here; putFrame then turns it into
// the stream's error.
FrameStoreFrameProxySink::FrameStoreFrameProxySink(int nFramesOverall)
    : pm(getCurrentPartitionManager()), pt(pm ? pm->getPartitionTable() : nullptr),
      nFramesOverall(nFramesOverall) {
    if (!pm) IMPACT_PROBLEM("pm");
    if (!pt) IMPACT_PROBLEM("pt");
}

int FrameStoreFrameProxySink::putFrame(void* memory, int frames) {
    if (!running()) return -1;
    const ClipRecord* clip = DestinationClipPtr;
    if (!pt || !clip || written >= clip->Frames) {
        error();
        return -1;
    }
    // Proxy slots are laid out by frame number, so consecutive numbers can go out in one write.
    // Numbers 7, 8, 12 with three proxies offered give k = 2, and the third waits for the next
    // call.
    int k = 1;
    while (k < frames && written + k < clip->Frames &&
           clip->table[written + k].No == clip->table[written + k - 1].No + 1)
        ++k;
    // The cast stands before the multiplication so that the product is formed in unsigned long.
    // With proxystart 5000 and 4 blocks to a proxy, frame 7 begins at block 5028.
    const unsigned long first =
        pt->proxystart + (unsigned long)clip->table[written].No * pt->proxyblocksize;
    (void)pm->BlockWrite(memory, first, (unsigned long)k * pt->proxyblocksize, pt->proxystepsize);
    written += k;
    // With 30 frames overall it pauses while fewer than 20 are written. The slots just written
    // still count as occupied during the pause, since the ring handler frees them after this
    // method returns.
    if (written < nFramesOverall - 10) ImpactProxySinkPause(gathering);
    return k;
}

// ---- The board's video ----

ImpactVideoFrameSource::ImpactVideoFrameSource(_XDisplay* dpy, int x, int y, int frames,
                                               ImpactFrameRef frameRef)
    : ImpactVideoFrameSource(dpy, x, y, frames, frameRef, ImpactInputSettings()) {}

// The public constructor delegates here so that the settings are fetched once and all the fields
// passed on come from the same answer.
ImpactVideoFrameSource::ImpactVideoFrameSource(_XDisplay* dpy, int x, int y, int frames,
                                               ImpactFrameRef frameRef, const ImpactSettings& s)
    : ImpactVideoIn(dpy, x, y, frames, frameRef, s.timing, s.sync, s.syncSource, s.dominance,
                    s.format, s.nodeNumber) {}

void (*ImpactVideoInputHold)(int) = nullptr;
void (*ImpactVideoOutputHold)(int) = nullptr;
bool (*ImpactVideoInputCheck)(int, const void*) = nullptr;
bool (*ImpactVideoInputEarly)(const void*) = nullptr;

int ImpactVideoFrameSource::getFrame(void* memory, int) {
    if (!running()) return -1;
    if (ImpactVideoInputHold) ImpactVideoInputHold(delivered);
    bool taken = WaitNextFrame() >= 0 && GetNextFrame(memory) >= 0;
    // A first frame the sync took early, by its own timecode, gives way to the next.
    // Every frame taken is asked about, the last one too, so the check sees it as asked.
    constexpr int kEarlyFrames = 3;
    // A retry reads into the same memory, so the frame let go is overwritten and not counted. The
    // hook is asked before the limit is tested: after three frames have been dropped, the fourth
    // is still asked about but kept whatever the answer.
    int early = 0;
    while (taken && delivered == 0 && ImpactVideoInputEarly && ImpactVideoInputEarly(memory) &&
           early++ < kEarlyFrames)
        taken = WaitNextFrame() >= 0 && GetNextFrame(memory) >= 0;
    // The check is skipped when no frame was taken, and a refused frame leaves delivered as it
    // was.
    if (!taken || (ImpactVideoInputCheck && !ImpactVideoInputCheck(delivered, memory))) {
        error();
        return -1;
    }
    if (++delivered == nFrames) end();
    return 1;
}

ImpactVideoFrameSink::ImpactVideoFrameSink(_XDisplay* dpy, int x, int y, int frames,
                                           ImpactFrameRef frameRef, const void* prerollFrame)
    : ImpactVideoFrameSink(dpy, x, y, frames, frameRef, prerollFrame, ImpactOutputSettings()) {}

ImpactVideoFrameSink::ImpactVideoFrameSink(_XDisplay* dpy, int x, int y, int frames,
                                           ImpactFrameRef frameRef, const void* prerollFrame,
                                           const ImpactSettings& s)
    : ImpactVideoOut(dpy, x, y, frames, frameRef, prerollFrame, s.timing, s.sync, s.syncSource,
                     s.dominance, s.format, s.nodeNumber) {}

int ImpactVideoFrameSink::putFrame(void* memory, int) {
    if (!running()) return -1;
    if (ImpactVideoOutputHold) ImpactVideoOutputHold(written);
    // A failed wait skips PutNextFrame, so no frame is handed over without its frame event.
    if (WaitNextFrame() < 0 || PutNextFrame(memory) < 0) {
        error();
        return -1;
    }
    ++written;
    return 1;
}

// ---- Ring handlers ----

namespace {
// Turns zero and negative counts into -1, so the handlers never pass such a count to a ring. A
// plain -1 is the usual answer of a finished stream and goes unreported.
int CheckedCount(int n) {
    if (n != -1 && n <= 0) IMPACT_PROBLEM("n == -1 || n > 0");
    return n > 0 ? n : -1;
}
} // namespace

// The source writes straight into the ring's free slots, and only the n it filled are then marked
// valid. A stopped source blocks the calling thread here until it is started, ended or failed.
int RingInputHandler::ready(Ring* ring, RingQueryResultStruct* r) {
    int n = CheckedCount(source_->getFrame(r->slots1, r->nSlots1));
    if (n < 0) return -1;
    ring->valid(n);
    return 0;
}
void RingInputHandler::no_new_data(Ring*) {
    source_->end();
}
void RingInputHandler::failed(Ring*) {
    source_->error();
}

// Slots are given back only after the sink has finished with them, and only as many as it took.
int RingOutputHandler::ready(Ring* ring, RingQueryResultStruct* r) {
    int n = CheckedCount(sink_->putFrame(r->slots1, r->nSlots1));
    if (n < 0) return -1;
    ring->free(n);
    return 0;
}
void RingOutputHandler::no_new_data(Ring*) {
    sink_->end();
}
void RingOutputHandler::failed(Ring*) {
    sink_->error();
}

// ---- Converters ----

namespace {
// For a total of 25 this holds at 1, 10, 20 and 25.
bool ShowsProgress(int done, int total) {
    return done == 1 || done % 10 == 0 || done == total;
}
} // namespace

int UYVY_to_RGB_RingToRingIOHandler::ready(Ring* in, RingQueryResultStruct* ri, Ring* out,
                                           RingQueryResultStruct* ro) {
    // The message below appears for each frame and draws with GL itself, so the alpha column mask
    // and the colour mask that yuvogl needs are set up again each time.
    yuvogl_init(VideoBufferX, VideoBufferY, FrameWidth, FrameHeight);
    yuvogl(ri->slots1, ro->slots1, VideoBufferX, VideoBufferY, FrameWidth, FrameHeight);
    ++done;
    MessageDisplay(455, total, done);
    // The slot pointers must not be used after these two calls, which hand the input slot back to
    // the producer and the output slot to the consumer.
    in->free(1);
    out->valid(1);
    return 0;
}
void UYVY_to_RGB_RingToRingIOHandler::no_new_data() {
    yuvogl_uninit();
}

UYVY_to_RGB_to_Proxy_RingToRingsIOHandler::UYVY_to_RGB_to_Proxy_RingToRingsIOHandler(int total)
    : pm(getCurrentPartitionManager()), total(total) {}

int UYVY_to_RGB_to_Proxy_RingToRingsIOHandler::ready(Ring* in, RingQueryResultStruct* ri,
                                                     Ring** outs, RingQueryResultStruct* ro,
                                                     int nOutputRings) {
    // The code below writes through both ro[0] and ro[1], so it needs exactly two rings.
    if (nOutputRings != 2) {
        IMPACT_PROBLEM("nOutputRings == 2");
        return -1;
    }
    // The alpha mask outlasts a frame because yuvogl draws with alpha writes off, so it is redrawn
    // only at the start and after a message.
    if (needInit) {
        yuvogl_init(VideoBufferX, VideoBufferY, FrameWidth, FrameHeight);
        needInit = 0;
    }
    yuvogl(ri->slots1, ro[0].slots1, VideoBufferX, VideoBufferY, FrameWidth, FrameHeight);
    // The proxy is made from the RGB frame that yuvogl has just read back. That frame is published
    // only afterwards, so its consumer cannot release the slot while it is still being read here.
    if (pm) pm->GenerateProxyOnly(ro[0].slots1, ro[1].slots1, ProxyType);
    ++done;
    if (ShowsProgress(done, total)) {
        needInit = 1; // the message draws with GL itself
        MessageDisplay(455, total, done);
    }
    in->free(1);
    outs[0]->valid(1);
    outs[1]->valid(1);
    return 0;
}
void UYVY_to_RGB_to_Proxy_RingToRingsIOHandler::no_new_data() {
    yuvogl_uninit();
}

// ---- Abort monitor ----

int AbortMonitor::entryPoint() {
    // The first ask comes before any pause, so an interrupt already waiting ends the sink at once.
    while (!ImpactUserInterrupt()) {
        loopTurn();
        ImpactAbortMonitorPause();
    }
    // Set before the sink ends, so that a thread woken by that end already finds aborted at 1.
    aborted = 1;
    sink_->end();
    return 0;
}
