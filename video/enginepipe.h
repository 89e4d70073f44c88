// The video engine's programming interface for captures and playbacks through board 2: three
// subsystems, each built, run and torn down in a fixed order, one at a time.
//   capture:      Create -> Start -> Wait -> AssessCompletionStatus -> Destroy
//   post-process: Create -> Start -> Wait -> Destroy
//   playback:     Create -> PrerollWait -> Start -> Wait -> AssessCompletionStatus -> Destroy
// Destroy is called once after every Create, whatever happened in between, and is always safe.
//
// Capture writes the board's raw 4:2:2 frames straight into the destination clip's own slots;
// the post-process reads them back, converts each in the video area and writes frame and proxy
// in place; playback prerolls a stretch of the front clip as 4:2:2 frames into memory and plays
// it out against the frame reference. All rings take their slots from the frame-buffer pool.
#pragma once

#include "video/impactvideo.h"

// The pool's carving, from M buffers of F bytes: r the raw frame size, P the proxy buffer size,
// s the playback output's frame size.
struct ImpactPostProcessCarving {
    int N, c;                           // buffers of raw frames, buffers of proxies
    int rawSlots, rgbSlots, proxySlots; // the three rings, from buffers 0, N and M - c
};
long ImpactCaptureRingSlots(long M, long F, long r);
ImpactPostProcessCarving ImpactPostProcessCarve(long M, long F, long r, long P);
constexpr int IMPACT_PLAYBACK_MIN_BUFFERS = 17;
constexpr int IMPACT_BOARD_BUFFER_FRAMES = 20; // the board's buffer depth, in and out
// The 4:2:2 ring's slots (the most one playback pass plays); -1 below 17 buffers.
long ImpactPlaybackRingSlots(long M, long F, long s);

// How a pass ended: 0 needs no retry, -1 counts as a failed try.
int ImpactCaptureAssess(bool aborted, int sourceState, int written, int ringSlots);
int ImpactPlaybackAssess(bool aborted, int sinkState);
// Frames a playback pass played: the frames put, less the board's buffer after an error.
int ImpactPlaybackFramesPlayed(int written, int sinkState);

// Capture: Create answers the raw frame size in bytes, or -1 (settings the board cannot use, a
// raw frame that is not whole blocks, a thread that would not start).
int ImpactVideoCaptureSubSystemCreate(int nFramesOverall, int nFramesThisPass, int startFrameIndex,
                                      ImpactFrameRef frameRef);
int ImpactVideoCaptureSubSystemStart();
// Frames written to disk in this pass, or -1 when the operator aborted. stopped, when given, is
// called once the video input has stopped.
int ImpactVideoCaptureSubSystemWait(void (*stopped)());
int ImpactVideoCaptureSubSystemAssessCompletionStatus();
int ImpactVideoCaptureSubSystemDestroy();

// The post-process of the capture's raw frames into the destination clip's frames: the first
// nFramesToConvert of them (all when negative), their raw places on disk those of a capture of
// nFramesOverall (a capture that ended early keeps the frames before the one it ended at).
int ImpactVideoCapturePostProcessSubSystemCreate(int nFramesOverall, int rawFrameSize,
                                                 int nFramesToConvert = -1);
int ImpactVideoCapturePostProcessSubSystemStart(); // returns after the whole conversion
int ImpactVideoCapturePostProcessSubSystemWait();  // 0, or -1 when the operator aborted
int ImpactVideoCapturePostProcessSubSystemDestroy();

// Playback: a pass plays at most the 4:2:2 ring's slots; below 17 buffers the pass is refused
// and its following calls fail (PrerollWait -1).
int ImpactVideoPlaybackSubSystemCreate(int nFramesOverall, int nFramesThisPass, int startFrameIndex,
                                       ImpactFrameRef frameRef);
int ImpactVideoPlaybackSubSystemPrerollWait();
int ImpactVideoPlaybackSubSystemStart();
int ImpactVideoPlaybackSubSystemWait();
int ImpactVideoPlaybackSubSystemAssessCompletionStatus();
int ImpactVideoPlaybackSubSystemDestroy();
// Frames this playback pass plays (after Create), 0 when refused.
int ImpactVideoPlaybackSubSystemPassFrames();

// Called about once a second while frames flow, with the frames moved so far in this pass (the
// VTR page's timecode display); null: nothing.
extern void (*ImpactPassProgress)(int frames);
// The pause after a playback pass, while the board plays out what it holds (tests shorten it).
extern void (*ImpactPlaybackDrainPause)();
