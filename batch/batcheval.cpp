// The batch graph's evaluation (see batcheval.h). Every result lives in a framestore frame, so
// a node's result survives between frames and previews; only stale nodes are processed.
#include "batch/batcheval.h"

#include "batch/batchnode.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "clip/softclip.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/iponeimg.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "scene/coNode.h"

// Evaluates the batch graph: makes stale nodes from their inputs upwards, tracks which framestore
// frame each node's picture is in, and writes Output nodes into new clips. A node record carries a
// state and a frame number; marking functions turn up-to-date nodes stale, and BatchProcessOne
// makes them up to date again. Clip inputs own no work frame and borrow the number of the node
// feeding them or of a clip frame. BatchPreview makes the current node at one frame, while
// BatchProcess steps BatchFrame through a range for each Output. Both use the shared output buffer
// and report a failed node by raising an error.
int32_t BatchFrame = 1, BatchFrames = 100;
CoNode* BatchCurrentNode = nullptr;
CorrRecord* BatchLiveCorrection = nullptr;
KeyRecord* BatchLiveKeyer = nullptr;
int32_t BatchDestReel = 0, BatchDestPosition = -1;
// This hook and BatchShowResult can be replaced by the caller. Both start out set, so they are
// called without a null test and must not be set to null.
int (*BatchUserInterrupt)() = PointerGetUserInterrupt;
void (*BatchShowResult)() = [] {};

namespace {

constexpr int ERR_NO_CURRENT = 670, ERR_NO_OUTPUT = 671, ERR_CLIP_MISSING = 672,
              ERR_SETUP_MISSING = 673, ERR_NODE_FAILED = 674;
constexpr int MSG_PROCESSING = 661;

// Every frame taken by BatchAllocWorkFrame, each holding a reference that BatchReleaseWorkFrames
// gives back.
std::vector<int> workFrames;
// Bound buffers belong to whoever bound them and are never freed here. Where none is bound, a
// buffer from ownBuffers stands in.
void* boundOutput = nullptr;
void* boundWork[16] = {};
std::vector<std::vector<uint8_t>> ownBuffers;
std::vector<ClipRecord*> madeClips;

// Slot 0 serves as the output buffer, and also as work buffer 0 when neither is bound. A change of
// FrameBufferSize reallocates a slot and fills it with zeros at its next request, so pointers
// taken earlier must not be kept across such a change.
void* OwnBuffer(int k) {
    if (ownBuffers.size() < 17) ownBuffers.resize(17);
    if (ownBuffers[size_t(k)].size() != FrameBufferSize)
        ownBuffers[size_t(k)].assign(FrameBufferSize, 0);
    return ownBuffers[size_t(k)].data();
}

CoNode* Child(CoNode* n, int i) {
    return CoNodeGetChild(n, i);
}
CoNode* Parent(CoNode* n, int i) {
    return CoNodeGetParent(n, i);
}

// A failed node stays failed, since only the up-to-date state moves to stale. The root has no
// record and is passed over.
void Touch(CoNode* n) {
    BNode* b = BatchRecord(n);
    if (!b) return;
    if (b->state == BATCH_UP_TO_DATE) b->state = BATCH_STALE;
    b->iconStale = 1;
}

void Visit(CoNode* n, void (*f)(CoNode*), int parents) {
    CoNode* root = CoDatabaseGetRoot(n->database);
    for (int i = 0; i < CoNodeGetNumChildren(n); i++) {
        CoNode* c = Child(n, i);
        if (!CoNodeCompareFlag(c, CO_VISITED)) Visit(c, f, parents);
    }
    // Tested again after the children because, with parents set, the walk of a child can climb
    // back to this node and visit it first. Without the test the function would run on it twice.
    if (!CoNodeCompareFlag(n, CO_VISITED)) {
        CoNodeFlag(n, CO_VISITED);
        f(n);
    }
    if (parents)
        for (int i = 0; i < CoNodeGetNumParents(n); i++) {
            CoNode* p = Parent(n, i);
            if (p != root && !CoNodeCompareFlag(p, CO_VISITED)) Visit(p, f, parents);
        }
}

// Goes depth first with children ahead of the node, so an Output that feeds another one is
// rendered before it.
void CollectOutputs(CoNode* n, std::vector<CoNode*>& out) {
    for (int i = 0; i < CoNodeGetNumChildren(n); i++)
        CollectOutputs(Child(n, i), out);
    if (BatchIsKind(n, BATCH_OUTPUT)) out.push_back(n);
}

CoNode* Root() {
    return CoDatabaseGetRoot(BatchDatabase());
}

// The output clip of one Output node of a run.
struct OutputClip {
    ClipRecord* clip = nullptr;
    // If no clip can be allocated the pointer stays null, and Frame and End then do nothing.
    void Start(const char* name) {
        clip = ReelAllocateClip(BatchDestReel, 0, BatchDestPosition);
        if (clip && name) ClipSetName(clip, name);
        if (clip) madeClips.push_back(clip);
    }
    void Frame(const void* buffer) {
        if (!clip) return;
        // The frame first: a full framestore raises here and the clip keeps the frames made.
        const int f = allocFreeFrame();
        if (f < 0) Error(109);
        WriteFrame(f, const_cast<void*>(buffer));
        ClipAllocateFrames(clip, 1);
        ClipFramePtr->No = f;
    }
    void End() {
        short reel, pos;
        // The clip made is the destination, so that Play plays it.
        if (clip && ReelFindClip(clip, &reel, &pos)) {
            ReelCenterClip(reel, pos, 0);
            // An empty clip does not become the destination, so the earlier destination stays in
            // place.
            if (clip->Frames > 0) RoleSet(ROLE_DESTINATION, reel, pos, 0);
        }
        // Makes a second End harmless. BatchProcess calls it after each Output and once more when
        // the run finishes.
        clip = nullptr;
    }
};

} // namespace

void BatchBindBuffers(void* output, void* const work[16]) {
    boundOutput = output;
    // A null work array unbinds all sixteen, and a null entry unbinds just that one, which then
    // falls back to its own buffer.
    for (int k = 0; k < 16; k++)
        boundWork[k] = work ? work[k] : nullptr;
}
void* BatchOutputBuffer() {
    return boundOutput ? boundOutput : OwnBuffer(0);
}
void* BatchWork(int k) {
    return boundWork[k] ? boundWork[k] : OwnBuffer(k);
}

// Returns null on success, or else the node that stopped the work, which BatchReportFailure turns
// into a message. Children are made first, so the deepest obstacle is the one returned.
CoNode* BatchProcessOne(CoNode* p, int f, CoNode* target) {
    if (!p) return nullptr;
    for (int i = 0; i < CoNodeGetNumChildren(p); i++)
        if (CoNode* stop = BatchProcessOne(Child(p, i), f, target)) return stop;
    BNode* b = BatchRecord(p);
    if (!b) {
        if (p == Root()) return nullptr;
        std::printf("BatchProcessOne: Error, no bnode data\n");
        return p;
    }
    if (b->state == BATCH_FAILED) return p;
    // A work frame is taken the first time a node is processed and kept for later frames. Clip
    // inputs are left out because they point at frames held elsewhere.
    if (!BatchIsClipInput(p) && b->frame == -1) {
        b->frame = BatchAllocWorkFrame();
        if (b->frame == -1) return p;
    }
    if (b->fn.process && b->state != BATCH_UP_TO_DATE) {
        // On failure the node keeps its state and so is tried again next time, unlike one marked
        // failed, which stops the work above.
        if (!b->fn.process(b, p, f, p == target)) return p;
        b->state = BATCH_UP_TO_DATE;
    }
    // The clip inputs fed by this node are run even if the node was already up to date, so that
    // they pick up its frame number before their owner reads them.
    for (int i = 0; i < CoNodeGetNumParents(p); i++) {
        CoNode* parent = Parent(p, i);
        BNode* pb = BatchRecord(parent);
        if (!pb || !BatchIsClipInput(parent)) continue;
        if (!pb->fn.process || !pb->fn.process(pb, parent, f, 0)) return parent;
        pb->state = BATCH_UP_TO_DATE;
    }
    return nullptr;
}

void BatchGetClipFrame(BNode* b, CoNode* c, int f) {
    // Cleared first, so each early return below leaves the input without a frame and not with an
    // outdated one.
    b->frame = -1;
    if (CoNodeGetNumChildren(c) > 0) {
        CoNode* child = Child(c, 0);
        if (BatchIsClipInput(child))
            std::printf("BatchGetClipFrame: Error, child of a clip is a clip\n");
        else if (BNode* cb = BatchRecord(child))
            b->frame = cb->frame;
        return;
    }
    // An input with no clip loaded is not a failure. It has no frame, and BatchReadNodeFrame
    // supplies a plain picture for it.
    if (!b->clipLoaded) return;
    // The search puts the clip in the front role, so FrontClipPtr changes as a side effect. A clip
    // that is found also has its id written back to the record for the next search.
    if (!ClipFindByNameOrID(ROLE_FRONT, b->u.clip.clipId, b->u.clip.clipName, 0) || !FrontClipPtr ||
        !FrontClipPtr->SoftClip || !SoftClipGetID(FrontClipPtr->SoftClip, b->u.clip.clipId)) {
        b->state = BATCH_FAILED;
        return;
    }
    const ClipRecord* clip = FrontClipPtr;
    if (clip->Frames <= 0) {
        b->state = BATCH_FAILED;
        return;
    }
    // In 64 bits: offsets near the ends of the int range read the first or the last frame.
    const int64_t index = std::clamp<int64_t>(int64_t(f) - b->clipOffset - 1, 0, clip->Frames - 1);
    // Page frames count from 1 and the table from 0. In a clip of 20 frames with offset 10, frame
    // 11 gives index 0, frame 5 gives -6 and is held at 0, and frame 40 gives 29 and is held at
    // 19.
    b->frame = clip->table[index].No;
    b->state = BATCH_UP_TO_DATE;
}

int BatchProcessClip(BNode* b, CoNode* c, int f, int) {
    BatchGetClipFrame(b, c, f);
    return 1;
}

// Returns 1 when a stored frame was read. With no frame it returns 0, though the buffer may still
// be filled: a matte input gets the ClrGetLmt level in all channels and other batch nodes get
// zeros. A node without a record leaves the buffer untouched.
int BatchReadNodeFrame(CoNode* n, void* buffer) {
    BNode* b = BatchRecord(n);
    if (!b) return 0;
    if (b->frame != -1) {
        ReadFrame(b->frame, buffer);
        return 1;
    }
    if (BatchIsClipInput(n) && b->kind == BATCH_MATTE_CLIP) {
        const uint16_t l = uint16_t(ClrGetLmt());
        IP_Clear_Buffer(buffer, CLR_FMT_RGB, IpColour16{l, l, l, 0});
    } else if (BatchIsBatchNode(n)) {
        IP_Clear_Buffer(buffer, CLR_FMT_RGB, IpColour16{0, 0, 0, 0});
    }
    return 0;
}

void BatchMarkInputs(CoNode* p) {
    for (int i = 0; i < CoNodeGetNumChildren(p); i++)
        BatchMarkInputs(Child(p, i));
    Touch(p);
}

// Climbs through every parent and marks the node itself too, the counterpart of BatchMarkInputs,
// which goes down.
void BatchMarkConsumers(CoNode* p) {
    for (int i = 0; i < CoNodeGetNumParents(p); i++)
        BatchMarkConsumers(Parent(p, i));
    Touch(p);
}

// Meant to run children first, as BatchWalk does, because a fed clip input takes its state from
// its child. Nodes without children are left alone, and a clip input already failed stays so.
void BatchPropagateState(CoNode* p) {
    BNode* b = BatchRecord(p);
    if (!b || CoNodeGetNumChildren(p) == 0) return;
    if (BatchIsClipInput(p)) {
        const BNode* c = BatchRecord(Child(p, 0));
        if (b->state != BATCH_FAILED)
            b->state = c && c->state != 0 ? BATCH_STALE : BATCH_UP_TO_DATE;
    } else if (b->state == BATCH_UP_TO_DATE) {
        b->state = BATCH_STALE;
    }
}

void BatchRefreshClipFrames(CoNode* p, int f, int force) {
    for (int i = 0; i < CoNodeGetNumChildren(p); i++)
        BatchRefreshClipFrames(Child(p, i), f, force);
    if (!BatchIsClipInput(p)) return;
    BNode* b = BatchRecord(p);
    const int before = b->frame;
    BatchGetClipFrame(b, p, f);
    // A clip held on its last frame gives the same number at the next position, so its icon is not
    // drawn again unless forced.
    if (force || before != b->frame) b->iconStale = 1;
}

void BatchWalk(CoNode* p, void (*function)(CoNode*), int parents) {
    if (!p) return;
    // Flags left from an earlier walk would make Visit skip nodes. They are cleared across the
    // whole database, so the function called must not start another walk.
    CoNodeUnFlagAll(p->database, CO_VISITED);
    Visit(p, function, parents);
    CoNodeUnFlagAll(p->database, CO_VISITED);
}

void BatchFrameChanged() {
    // Processes nothing: clip inputs get their new frame numbers and nodes with inputs go stale,
    // ready for the next preview or run.
    BatchRefreshClipFrames(Root(), BatchFrame, 0);
    BatchWalk(Root(), BatchPropagateState, 0);
}

int BatchAllocWorkFrame() {
    const int f = allocFreeFrame();
    if (f >= 0) workFrames.push_back(f);
    return f;
}

void BatchReleaseWorkFrames() {
    CoDatabase* db = BatchDatabase();
    for (int i = 0; i < CoDatabaseGetSize(db); i++) {
        CoNode* n = CoDatabaseGetNode(db, i);
        BNode* b = BatchRecord(n);
        if (!b) continue;
        // Clip inputs fed by a node are reset as well because they hold the number of its work
        // frame. Those reading a clip directly keep theirs, since that frame belongs to the clip.
        if (BatchIsProcessing(n) || CoNodeGetNumChildren(n) > 0) {
            b->frame = -1;
            b->state = BATCH_STALE;
            b->iconStale = 1;
        }
    }
    // Done after the records are reset, so no node still names a frame that has been given back.
    for (int f : workFrames)
        decFrameRef(f);
    workFrames.clear();
}

int BatchWorkFrameCount() {
    return int(workFrames.size());
}
int BatchPageWorkFrame() {
    return workFrames.empty() ? -1 : workFrames.front();
}

void BatchReportFailure(CoNode* n) {
    BNode* b = BatchRecord(n);
    if (!n) return;
    // Error raises and does not return, so just one message comes out: the missing clip with its
    // owner's name, the missing setup, or the general failure.
    if (b && b->state == BATCH_FAILED) {
        if (BatchIsClipInput(n)) {
            CoNode* owner;
            BNode* ob;
            const char* name = BatchOwner(n, &owner, &ob) ? CoNodeGetName(owner) : "";
            Error(ERR_CLIP_MISSING, name, b->u.clip.clipName);
        }
        Error(ERR_SETUP_MISSING, CoNodeGetName(n));
    }
    Error(ERR_NODE_FAILED, CoNodeGetName(n));
}

void BatchPreview() {
    if (!BatchCurrentNode) Error(ERR_NO_CURRENT);
    // Nothing is marked stale beforehand, so results still up to date are reused and a repeated
    // preview costs little.
    if (CoNode* stop = BatchProcessOne(BatchCurrentNode, BatchFrame, nullptr))
        BatchReportFailure(stop);
    BatchReadNodeFrame(BatchCurrentNode, BatchOutputBuffer());
    BatchRefreshClipFrames(Root(), BatchFrame, 1);
    BatchShowResult();
}

void BatchProcess() {
    std::vector<CoNode*> outputs;
    CollectOutputs(Root(), outputs);
    if (outputs.empty()) Error(ERR_NO_OUTPUT);
    madeClips.clear();
    const int frame0 = BatchFrame, frames0 = BatchFrames;
    CoNode* failed = nullptr;
    bool stopped = false;
    OutputClip out;
    // However the run ends, the clip under way is ended with the frames written so far and the
    // page's position is put back in its range.
    auto finish = [&] {
        out.End();
        BatchFrames = frames0;
        // After a normal end or an interrupt BatchFrame is one past the last frame made, so it
        // steps back. After a failed node it stays, so that the page shows the frame that failed.
        if (!failed) BatchFrame -= 1;
        // If an Output ran its own range 20 to 30 on a page of 25 frames, the position comes out
        // as 30 and is held at 25. An interrupt before frame 1 gives 0 and is raised to 1.
        BatchFrame = std::clamp(BatchFrame, 1, std::max(BatchFrames, 1));
    };
    try {
        for (CoNode* o : outputs) {
            if (stopped || failed) break;
            const BNode* ob = BatchRecord(o);
            int start = frame0, end = frames0;
            // Such an Output has its own range; the others run from the page's current frame to
            // its last. A range of 5 to 3 becomes the single frame 3, -2 to 10 becomes 1 to 10,
            // and an end of 0 counts as 1.
            if (ob->u.param[0] == 1) {
                start = ob->u.param[1];
                end = ob->u.param[2] > 0 ? ob->u.param[2] : 1;
                if (end < start)
                    start = end;
                else if (start <= 0)
                    start = 1;
            }
            BatchFrame = start;
            BatchFrames = end;
            const int total = end - start + 1;
            ProcessTimerRecord timer;
            ProcessTimerStart(&timer, total);
            int count = 0;
            bool started = false;
            while (BatchFrame <= end) {
                if (BatchUserInterrupt()) {
                    stopped = true;
                    break;
                }
                // Each step needs new pictures from all inputs, so everything below the Output is
                // made stale before it is processed at the new frame.
                BatchMarkInputs(o);
                if ((failed = BatchProcessOne(o, BatchFrame, nullptr))) break;
                // The clip is made after the first frame has succeeded, so an Output that fails or
                // is interrupted at once leaves no empty clip in the reel.
                if (!started) {
                    out.Start(CoNodeGetName(o));
                    started = true;
                }
                BatchReadNodeFrame(o, BatchOutputBuffer());
                out.Frame(BatchOutputBuffer());
                BatchFrame += 1;
                ProcessTime(&timer);
                MessageDisplay(MSG_PROCESSING, CoNodeGetName(o), total, ++count, timer.minutes,
                               timer.seconds);
                BatchShowResult();
            }
            out.End();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    BatchRefreshClipFrames(Root(), BatchFrame, 1);
    // Comes last because it raises: the clip is already ended and the page's position and icons
    // are already put right.
    if (failed) BatchReportFailure(failed);
}

int BatchMadeClipCount() {
    return int(madeClips.size());
}
ClipRecord* BatchMadeClip(int i) {
    // The index must lie between 0 and BatchMadeClipCount() - 1 and is not checked. The list
    // covers the latest run and is emptied when the next one begins.
    return madeClips[size_t(i)];
}
