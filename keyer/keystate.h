// The keyer's module state shared by its kernels, curves, pipeline and processing interface: the
// seven recompute marks, the run flags, the work buffers the page or a caller binds, and the crop
// of the keyer's own span jobs. One keyer runs at a time: the entry points are not reentrant.
#pragma once

#include <cstdint>

// Raised by every change, cleared by the step that redoes the work.
struct KeyMarks {
    int key;        // the key matte must be computed again
    int display;    // the displayed matte must be composed again
    int front;      // the front must be processed again (spill, front correction)
    int conversion; // the key-in must be converted into the key's colour space again
    int keyIn;      // the key-in must be filtered again
    int mask;       // the mask must be rendered again
    int apply;      // mask and matte curves must be applied to the outputs again
};
extern KeyMarks KeyMark;
void KeyRaiseAllMarks();

struct KeyRunFlags {
    int indirect;          // a matte is computed for another module (KeyProcessMatte)
    int frontSide;         // the front matte is asked (cleared inside KeyProcessBackMatte)
    int useMatteCurves;    // the matte curves apply to the outputs
    int processing;        // a clip is processed or a matte computed for another module
    int scrub;             // the operator drags the time line or plays
    int showingFrontMatte; // the display buffer holds the front matte
    int frontCorrection;   // the colour page runs the front correction
};
extern KeyRunFlags KeyRun;

// Work buffers, frame-sized at the program's depth. The mask buffer follows the matte: a matte
// buffer holds two one-channel frames.
struct KeyBuffers {
    void* rawFront;            // 3 channels
    void* spill;               // 3 channels: the front after spill suppression
    void* rawBack;             // 3 channels
    void* keyIn;               // 3 channels: the image to key
    void* keyFilter;           // 3 channels: the key-in after its blur
    void* conversion;          // 3 channels: the key source in YUV or HLS
    void* matte;               // 1 channel
    void* mask;                // 1 channel
    void* frontOut;            // 4 channels: front colours, front matte in alpha
    void* backOut;             // 4 channels: back colours, back matte in alpha
    void* display;             // 3 channels: the grey matte
    void* result;              // 3 channels: the result or comp view; the erode step's scratch
    const void* filteredKeyIn; // keyIn or keyFilter
    const void* keySource;     // filteredKeyIn or conversion
};
extern KeyBuffers KeyBuf;

// Bytes of one frame of a colour format at the program's depth.
long KeyFrameBytes(int format);
// The matte buffer bound with its mask (the mask starts one one-channel frame further on).
void KeyBindMatte(void* matte);

// The crop the keyer's own span jobs run in (the crop box when the crop is on).
struct KeyCropState {
    int on;
    int x0, y0, x1, y1;
};
extern KeyCropState KeyCrop;

// Restricts the pool's span jobs to the keyer's crop for the life of the object, and lifts the
// restriction afterwards, so no other module's job runs cropped.
class KeySpanScope {
public:
    KeySpanScope();
    ~KeySpanScope();
    KeySpanScope(const KeySpanScope&) = delete;
    KeySpanScope& operator=(const KeySpanScope&) = delete;
};

// Marks one keyer entry point as running for the life of the object; a second one entered
// meanwhile is a contract violation.
class KeyBusy {
public:
    KeyBusy();
    ~KeyBusy();
    KeyBusy(const KeyBusy&) = delete;
    KeyBusy& operator=(const KeyBusy&) = delete;
};

// The program's depth, checked: 8 or 12 bits, anything else raises fatal error 8.
int KeyDepth();
