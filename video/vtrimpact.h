// Capture from tape and print to tape through board 2's video engine, in passes: each pass
// builds a capture or playback subsystem for the frames still to do, cues the deck to the
// pass's in point, lets the engine follow the deck's timecode through the reference callback,
// and collects the frames the pass completed. A pass that ends unclean counts against the retry
// count; the next pass starts where the last one stopped. A capture ends with one post-process
// pass that turns the raw video into the clip's frames.
#pragma once

struct ClipRecord;

enum { ImpactInputClip = 0, ImpactOutputClip = 1 };
extern int ImpactCurrentOperation;
extern int ImpactReferenceTimeCode[4]; // hours, minutes, seconds, frames of the pass's in point
extern int NewUpdateFlag;

// Frames from the pass's in point to the deck, less the deck's play delay (capture) or record
// delay (print). After a failed location request it repeats the value it gave last.
int ImpactVtrReference();
// The deck timecode display at the in point + frames: all four items now, and at the per-second
// update the hours, minutes and seconds that changed (the frames only after a full redraw).
void ImpactVtrLocationMenuUpdate(int frames);
void ImpactVtrLocationSecondsMenuUpdate(int frames);

// Board 2's capture of duration frames from the timecode into a new clip (allocate 1) or the
// destination clip of exactly duration frames (0). Returns the clip; errors raise.
ClipRecord* ImpactInputClipRun(int h, int m, int s, int f, int duration, int allocate);
// Board 2's print of the front clip between the in and out timecodes. 0; errors raise.
int ImpactOutputClipRun(int ih, int im, int is, int ifr, int oh, int om, int os, int ofr);
// The programmatic capture on board 2 (as VtrCapture): nothing is raised, VtrCaptureStatus says
// what happened, and the clip or null is returned.
ClipRecord* ImpactCaptureQuietly(int h, int m, int s, int f, int duration, int allocate);
// The VTR page's capture and print buttons on board 2.
void ImpactVtrInputEdit();
void ImpactVtrOutputEdit();

// The pause between two passes (one second; tests shorten it).
extern void (*ImpactPassPause)();
// The tape's timecode a raw frame of the board's input (UYVY, top line first, width x height)
// came with, as VtrTimeCodeLabel packs it; -1 when it came with none. A capture checks each
// frame's place against it as board 0's does: a frame out of place (one lost or come twice on
// the way, or a deck elsewhere than it said) ends the capture in error 215, the frames before
// it kept in the clip (a caller's capture keeps none and says so in VtrCaptureStatus). A pass
// whose first frame is out of place missed its sync: it counts against the retries and the
// next pass syncs again (the last of them ends the capture so). The
// program's start-up sets it to the code the board hands with each frame
// (ImpactVideoInFrameCode). Null: the codes are never known.
extern int (*ImpactFrameCode)(const void* uyvy, int width, int height);
