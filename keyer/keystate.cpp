// The keyer's module state: marks, run flags, bound buffers, the crop of its span jobs and the
// guard against reentry.
#include "keyer/keystate.h"

#include <cassert>

#include "base/error.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "tasks/mpfork.h"

KeyMarks KeyMark{};
// The front side and the matte curves start switched on; the other flags start at 0.
KeyRunFlags KeyRun{0, 1, 1, 0, 0, 0, 0};
KeyBuffers KeyBuf{};
KeyCropState KeyCrop{};

namespace {
int busy = 0;
}

void KeyRaiseAllMarks() {
    KeyMark = KeyMarks{1, 1, 1, 1, 1, 1, 1};
}

long KeyFrameBytes(int format) {
    return (long)ClrGetBytePerPixel(format) * IP_FrameWidth * IP_FrameHeight;
}

// The mask lies right behind the matte in one buffer, one one-channel frame further on. Binding
// null clears both pointers.
void KeyBindMatte(void* matte) {
    KeyBuf.matte = matte;
    KeyBuf.mask = matte ? static_cast<char*>(matte) + KeyFrameBytes(1) : nullptr;
}

// KeyCrop is read once, here: a later change takes effect with the next scope. Scopes do not nest,
// since the inner one's end lifts the restriction for the outer one too.
KeySpanScope::KeySpanScope() {
    if (KeyCrop.on) {
        MpSpanSetBox(1);
        MpSpanSetCrop(KeyCrop.x0, KeyCrop.y0, KeyCrop.x1, KeyCrop.y1);
    } else {
        MpSpanSetBox(0);
    }
}

KeySpanScope::~KeySpanScope() {
    MpSpanSetBox(0);
}

KeyBusy::KeyBusy() {
    assert(!busy && "the keyer is not reentrant: one entry point at a time");
    busy = 1;
}

KeyBusy::~KeyBusy() {
    busy = 0;
}

int KeyDepth() {
    const int bits = ClrGetBitPerChnl();
    if (bits != 8 && bits != 12) ErrorFatal(8, bits);
    return bits;
}
