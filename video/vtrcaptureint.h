// What capture and print share inside the video module.
#pragma once

#include "base/error.h"
#include "framestore/storage.h"
#include "menu/cursor.h"

#include <string>

#include <unistd.h>

// The start and stop modes asked for are not offered (the channel-depth error 8 says something
// else entirely).
constexpr int VTR_ERROR_MODES = 224;

struct ClipRecord;
// The input task alone, writing the clip's frames (allocated) from the pool's ring as a capture
// does, every slot ready as soon as it is free: the disk side of a capture, as a benchmark times
// it. The frames written.
int VtrInputTaskRunAlone(ClipRecord* clip);

// Whether the auto test's later capture differs from its first: any of 200 pixels spread evenly
// over frames of pixels pixels, compared channel by channel, off by more than five 8-bit levels.
// Frames of bits 12 hold a 16-bit word a sample (the level x 16), of 8 a byte.
bool VtrAutoTestFramesDiffer(const void* reference, const void* sample, size_t pixels, int bits);

// Stops the print's frame feed (the playback read-ahead) if it runs.
void VtrPrintStopFeed();

// The framestore volume stays locked for the whole of a capture or print, and is released on
// every way out, an error's included. It is taken before anything is allocated or started: a
// framestore that is not open, or a volume another live process holds (a writer beside the
// program), refuses the edit with the framestore's error rather than taking the lock from under
// its holder.
struct VtrVolumeLock {
    VtrVolumeLock() {
        const int holder = IsVolumeLock();
        if (holder < 0) Error(114, "No framestore volume is open");
        if (holder > 0 && holder != int(getpid()))
            Error(114, ("The volume is locked by process " + std::to_string(holder)).c_str());
        LockVolume();
    }
    ~VtrVolumeLock() {
        if (IsVolumeLock() == int(getpid())) UnlockVolume();
    }
    VtrVolumeLock(const VtrVolumeLock&) = delete;
    VtrVolumeLock& operator=(const VtrVolumeLock&) = delete;
};

// The busy cursor for the length of a capture or print; the shape it replaced comes back on
// every way out, unless restore is cleared (a caller's capture leaves the cursor to its caller).
struct VtrBusyCursor {
    int previous = CursorCurrent;
    bool restore = true;
    VtrBusyCursor() { CursorBusy(); }
    ~VtrBusyCursor() {
        if (restore) CursorChange(previous);
    }
    VtrBusyCursor(const VtrBusyCursor&) = delete;
    VtrBusyCursor& operator=(const VtrBusyCursor&) = delete;
};

// The capture module's own helpers, shared by the captures the pen starts and the step-and-grab
// capture through the packet recorder.
namespace vtrcapture {
extern ClipRecord* CaptureClip;   // the clip the capture fills
extern bool CaptureForCaller;     // an error leaves no clip: the caller's capture
extern unsigned RingSize;         // slots of the frame ring (the pool's buffers)
bool RingSlotBusy(unsigned slot); // the slot holds a frame the input task has not written
void RingSlotFill(unsigned slot); // the slot's frame is ready for the input task
void CaptureNap(int ticks);
bool CapturePenDown();
void CaptureShow(bool quiet, int number, int argument1, int argument2);
int CaptureDeck();
int DeckFrames(); // the deck's displayed timecode as a frame count
void CaptureToInts(int count, int* h, int* m, int* s, int* f);
void TrimClip(ClipRecord* clip, int keep);
void CaptureAbandon(int status); // the quiet abandon: the clip deleted, nothing raised
// Starts the "Input Clip" task writing the ring to clip's frames, the ring empty and the count
// at 0, and waits until it runs.
void StartInputTask(ClipRecord* clip);
// The input task's failed write raised on the main thread, the clip kept to what was written.
void CheckTaskAlive();
// A new clip at the destination, named as every capture from tape names its clip
// ("VTR_Capture", numbered when the name is taken): error 209 when none can be made.
ClipRecord* CaptureNewClip();
// A new clip at the destination with frames framestore frames, each allocated.
ClipRecord* CaptureMakeClip(int frames);
// Whether a captured frame's picture is the tape's frame at its place (a count on the tape):
// code is the tape's timecode the picture came with, as VtrTimeCodeLabel packs it (-1: it came
// with none, and nothing is known against it). A frame out of place is logged as the capture's
// frame (counted from 1) with the code the frame before it came with, which tells why.
bool FrameInPlace(int code, int place, int previous, int frame);
// Why a frame came with the code it did: the frame before came again, or the deck is elsewhere.
const char* NotInPlaceWhy(int code, int previous);
// A tape timecode packed as VtrTimeCodeLabel packs it, as text ("hh:mm:ss:ff").
std::string LabelText(int label);
// A count on the tape as its timecode's text.
std::string TimeCodeText(int count);
// The end of a capture: the input task writes what was grabbed and is gone, the reel centred on
// the clip.
void FinishInputTask(ClipRecord* clip);
void RedrawTimeCode(); // the deck's four timecode items

} // namespace vtrcapture
