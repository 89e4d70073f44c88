// What capture and print share inside the video module.
#pragma once

#include "base/error.h"
#include "framestore/storage.h"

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
