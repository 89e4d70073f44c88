// What capture and print share inside the video module.
#pragma once

#include "framestore/storage.h"

#include <unistd.h>

// The start and stop modes asked for are not offered (the channel-depth error 8 says something
// else entirely).
constexpr int VTR_ERROR_MODES = 224;

// Stops the print's frame feed (the playback read-ahead) if it runs.
void VtrPrintStopFeed();

// The framestore volume stays locked for the whole of a capture or print, and is released on
// every way out, an error's included.
struct VtrVolumeLock {
    VtrVolumeLock() { LockVolume(); }
    ~VtrVolumeLock() {
        if (IsVolumeLock() == int(getpid())) UnlockVolume();
    }
    VtrVolumeLock(const VtrVolumeLock&) = delete;
    VtrVolumeLock& operator=(const VtrVolumeLock&) = delete;
};
