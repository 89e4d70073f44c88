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
// With beforeExpanding, the pictures wait in the scratch memory until it has returned: a raise in
// it leaves every buffer of the list as it was.
void PaintReadFrames(const PaintFrameRead* reads, int n, void (*beforeExpanding)() = nullptr);

// A proxy buffer for a write on a thread of its own (the partition's proxy-buffer size), kept
// with the scratch memory; null when there is no memory for it.
void* PaintProxyScratch();

// Whether a step's transfers go at once (on unless switched off; 0 reads one after the other and
// keeps the save's write before them, for the benchmark's comparison). Gives what it was.
int PaintFrameIoAtOnce(int on);

// One read through the program's own work buffer, on the caller's thread.
void PaintReadFrame(const PaintFrameRead& read);

// Gives back the kept scratch memory (the page's end).
void PaintFrameIoRelease();
