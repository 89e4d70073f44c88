// The shared output loop of the clip processes (see newclip.h).
#include "batch/newclip.h"

#include <algorithm>
#include <exception>

#include "base/error.h"
#include "base/message.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "reels/clipnames.h"

namespace {
constexpr int ERR_NO_FREE_FRAME = 109, ERR_TOO_FEW = 512;
constexpr int kReservedFrames = 10; // frames below this carry no references
} // namespace

NewClipRun::NewClipRun(const ClipRecord* source, int reel, int pos, int msg, int count,
                       int (*poll)(), const char* pageName, const char* suffix, const char* asked)
    : out(ReelAllocateClip(reel, 0, pos)), message(msg), total(count), interrupt(poll),
      page(pageName), unwinding(std::uncaught_exceptions()) {
    ClipNameNew(out, asked, source, suffix);
    ProcessTimerStart(&timer, std::max(count, 1));
}

NewClipRun::~NewClipRun() {
    // A run left by an error still writes what it computed: the clip's entries name those
    // frames. A second error while writing them cannot replace the one on its way.
    if (cached) try {
            FrameCacheFlush();
        } catch (const ErrorJump&) {
        }
    short r, p;
    if (out && ReelFindClip(out, &r, &p)) ReelCenterClip(r, p, 0);
    // An error on its way out of the run: the log keeps where it ended.
    if (out && !said && std::uncaught_exceptions() > unwinding) try {
            ClipProcessEnded(page, std::max(reached, 1), total, out);
        } catch (const ErrorJump&) {
        }
}

void NewClipRun::Progress(int index) {
    reached = index + 1;
    ProcessTime(&timer);
    if (message)
        MessageDisplay(message, total, index, double(timer.average),
                       double(timer.minutes * 60 + timer.seconds));
}

int NewClipRun::Write(const void* buffer, const ClipFrameRecord* entry) {
    // The frame first: a full framestore raises here and the clip keeps only frames made.
    const int frame = allocFreeFrame();
    if (frame < 0) Error(ERR_NO_FREE_FRAME);
    WriteFrame(frame, const_cast<void*>(buffer));
    ClipAllocateFrames(out, 1);
    if (entry) *ClipFramePtr = *entry;
    ClipFramePtr->No = frame; // the allocation's reference is the entry's
    return frame;
}

void* NewClipRun::Cached(const ClipFrameRecord* entry, int* made) {
    if (!cached) {
        FrameCacheInit(FrameB);
        cached = true;
    }
    const int frame = allocFreeFrame();
    if (frame < 0) {
        FrameCacheFlush();
        Error(ERR_NO_FREE_FRAME);
    }
    void* buffer = FrameCache(frame);
    // The cache holds a reference of its own until the frame is written; the allocation's is
    // the entry's.
    ClipAllocateFrames(out, 1);
    if (entry) *ClipFramePtr = *entry;
    ClipFramePtr->No = frame;
    if (made) *made = frame;
    return buffer;
}

void NewClipRun::Flush() {
    if (cached) {
        cached = false;
        FrameCacheFlush();
    }
}

ClipRecord* NewClipRun::Done() {
    Flush();
    ClipProcessDone(page, out);
    return out;
}

void NewClipRun::Share(const ClipFrameRecord& entry) {
    ClipAllocateFrames(out, 1);
    *ClipFramePtr = entry;
    if (entry.No >= kReservedFrames) incFrameRef(entry.No);
}

void NewClipRun::Poll() {
    if (interrupt && interrupt()) Stop();
}

void NewClipRun::Stop() {
    Flush();
    said = true;
    ClipProcessStopped(page, std::max(reached, 1), total, out);
}

void NewClipNeedFrames(const ClipRecord* c, int least, const char* process) {
    if (!c || c->Frames < least)
        Error(ERR_TOO_FEW, process, c ? c->name : "", c ? int(c->Frames) : 0, least);
}
