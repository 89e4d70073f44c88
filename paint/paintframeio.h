// The paint page's frame reads: the frames a step loads (front, back, mask, destination) are
// read at once, each transfer on a thread of its own beside the caller's, into scratch memory
// kept from one step to the next, and expanded there into the paint buffers.
#pragma once

struct PaintFrameRead {
    int frame;    // framestore frame
    void* pixels; // where its picture goes, in format fmt (framestore pixels expanded to it)
    int fmt;
};

// Reads every frame of the list. A failed transfer is the framestore's error, raised on the
// caller's thread once all transfers have ended (the first failed one of the list).
void PaintReadFrames(const PaintFrameRead* reads, int n);

// One read through the program's own work buffer, on the caller's thread.
void PaintReadFrame(const PaintFrameRead& read);

// Gives back the kept scratch memory (the page's end).
void PaintFrameIoRelease();
