// Evaluation of the batch graph: the depth-first walk that processes each stale node once per
// pass into its own framestore frame, clip fetching with offsets, default fills, marking after
// changes, preview and the processing run that writes every Output node into its own clip.
#pragma once

#include <cstdint>

struct CoNode;
struct BNode;
struct ClipRecord;

// The page's frame position (1-based) and frame count.
extern int32_t BatchFrame, BatchFrames;
// The correction the colour bridge edits; the node it works on is processed with it.
struct CorrRecord;
extern CorrRecord* BatchLiveCorrection;
// The same for the keyer bridge's record.
struct KeyRecord;
extern KeyRecord* BatchLiveKeyer;
// The node the page works on, or null.
extern CoNode* BatchCurrentNode;
// Where the processing run makes its clips (reel, position; -1 at the end).
extern int32_t BatchDestReel, BatchDestPosition;
// Polled between frames of a run: non-zero stops it (the pen by default).
extern int (*BatchUserInterrupt)();
// Called after each written frame of a run and after a preview (the page redraws its viewer).
extern void (*BatchShowResult)();

// The output buffer and the work buffers W1 to W15 (index 1 to 15; 0 is unused). The page binds
// its pool buffers; unbound, the batch code keeps buffers of its own.
void BatchBindBuffers(void* output, void* const work[16]);
void* BatchOutputBuffer();
void* BatchWork(int k);

// Null when the node and everything below it are up to date, else the node the walk stopped at.
CoNode* BatchProcessOne(CoNode* node, int frame, CoNode* target);
void BatchGetClipFrame(BNode* record, CoNode* input, int frame);
int BatchProcessClip(BNode* record, CoNode* input, int frame, int target);
// 1 when the node's frame was read, 0 when the buffer got its default fill or was left alone.
int BatchReadNodeFrame(CoNode* node, void* buffer);
void BatchMarkInputs(CoNode* node);
void BatchMarkConsumers(CoNode* node);
void BatchPropagateState(CoNode* node);
void BatchRefreshClipFrames(CoNode* node, int frame, int force);
// Visits each node once: everything below first, then the node, then (with parents) the nodes
// above it.
void BatchWalk(CoNode* node, void (*function)(CoNode*), int parents);
// After the page's frame changed: clip frames refreshed and states propagated.
void BatchFrameChanged();

int BatchAllocWorkFrame();
void BatchReleaseWorkFrames();
int BatchWorkFrameCount();
// The work frame the page takes on entry and gives to no node (-1 when none): it keeps the
// output buffer while the destination clip plays.
int BatchPageWorkFrame();

// The page's actions: the current node's result at the current frame into the output buffer
// (670 without a current node); every Output node's range into its own clip (671 without one).
void BatchPreview();
void BatchProcess();
// Raises the error that says why the walk stopped at the node.
void BatchReportFailure(CoNode* node);
// The clips the last run made, in order.
int BatchMadeClipCount();
ClipRecord* BatchMadeClip(int i);
