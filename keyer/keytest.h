// The keyer tests' environment: the program depth, the frame size of the image operators with
// their scratch buffer, a pool of n processors and the keyer's start-up tables.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "keyer/keyrecord.h"
#include "keyer/keyvalues.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

struct KeyEnv {
    std::vector<uint64_t> intern;
    MpSession pool;
    KeyEnv(int bits, int w, int h, int processors = 0)
        : intern((size_t)w * h * 2 + 64), pool(processors) {
        ClrSetDepth(bits, 0);
        IP_Init(intern.data(), nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0);
        MpSetFrameSizeFunction([](int* fw, int* fh) { *fw = IP_FrameWidth, *fh = IP_FrameHeight; });
        KeyEngineInit();
    }
    ~KeyEnv() { ClrSetDepth(8, 0); }
};

// A record that closes itself.
struct KeyRec {
    KeyRecord* r = KeyOpen();
    ~KeyRec() { KeyClose(&r); }
    KeyRecord* operator->() { return r; }
    operator KeyRecord*() { return r; }
};
