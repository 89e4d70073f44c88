// One step of a tolerance drag on the keyer page, as the page does it for each pen move: the
// range tables rebuilt, the key pass, the front and back outputs and the result view, in
// milliseconds (the best of n steps) on one configuration. The goal is a step within the frame
// time of a 25 Hz display (40 ms) at 720x486.
//
//   build/bench/keydrag_bench width height processors [steps]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "channel/channel.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "keyer/keycurves.h"
#include "keyer/keykernels.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: keydrag_bench width height processors [steps]\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), procs = std::atoi(argv[3]);
    const int steps = argc > 4 ? std::atoi(argv[4]) : 20;
    MpSession pool(procs);
    ClrSetDepth(8, 0);
    std::vector<uint64_t> intern((size_t)w * h + 64);
    IP_Init(intern.data(), nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    MpSetFrameSizeFunction([](int* fw, int* fh) { *fw = IP_FrameWidth, *fh = IP_FrameHeight; });
    KeyEngineInit();
    const size_t n = (size_t)w * h;
    // A blue backing with a noisy subject; the back a grey ramp.
    std::vector<uint8_t> front(n * 3), back(n * 3), outF(n * 4), outB(n * 4), display(n * 3),
        result(n * 3), matte(n * 2), conversion(n * 3), filter(n * 3), spill(n * 3);
    for (size_t i = 0; i < n; i++) {
        const unsigned r = (unsigned)(i * 2654435761u) >> 24;
        const bool subject = (i % w) > (size_t)w / 3 && (i % w) < (size_t)2 * w / 3;
        front[i * 3] = uint8_t(subject ? 180 + (r & 63) : 20 + (r & 15));
        front[i * 3 + 1] = uint8_t(subject ? 140 + (r & 31) : 40 + (r & 15));
        front[i * 3 + 2] = uint8_t(subject ? 100 + (r & 31) : 190 + (r & 31));
        back[i * 3] = back[i * 3 + 1] = back[i * 3 + 2] = uint8_t(i % w);
    }
    KeyRecord* r = KeyOpen();
    r->keyRange = KEY_RGB;
    r->rgbFlags.keySet = 1;
    r->displayMode = KEY_SHOW_RESULT;
    const float key[3] = {28, 48, 205};
    for (int c = 0; c < 3; c++) {
        ChSetValue(r->rgb.key[c], key[c]);
        ChSetValue(r->rgb.lowSoft[c], 30), ChSetValue(r->rgb.highSoft[c], 30);
    }
    KeyBuf = {front.data(),      spill.data(),  back.data(),  front.data(), filter.data(),
              conversion.data(), nullptr,       nullptr,      outF.data(),  outB.data(),
              display.data(),    result.data(), front.data(), front.data()};
    KeyBindMatte(matte.data());
    KeyRun.useMatteCurves = 1;
    KeySampleMatteCurves(r);
    KeySampleSpillCurves(r);
    KeyUpdateLevelTable();
    KeyExpandToRGBA(outB.data(), back.data(), 0, 0);
    KeyRaiseAllMarks();
    KeyRenderFrame();
    double best = 1e9;
    for (int s = 0; s < steps; s++) {
        const auto t = std::chrono::steady_clock::now();
        // The drag moved: every switched-on tolerance one level wider.
        for (int c = 0; c < 3; c++) {
            ChSetValue(r->rgb.lowTol[c], float(5 + s % 20));
            ChSetValue(r->rgb.highTol[c], float(5 + s % 20));
        }
        KeyUpdateRangeTables();
        KeyRenderFrame();
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
                      .count());
    }
    std::printf("%dx%d %d procs: drag step %.3f ms\n", w, h, MpForkNumProcs(), best);
    KeyClose(&r);
    return 0;
}
