// KeyProcessMatte in milliseconds per frame (the best of n runs) on one configuration, beside
// memcpy of the same bytes (the picture in, the matte out): a plain RGB key with tolerance and
// softness, or the same with erode, matte blur and a garbage mask. bench/keyer-vs-peers.sh runs
// it alternately with the same key written with OpenCV and with numpy. ZINTH_BENCH_OUT names a
// file to write the matte to after the runs (one plane, the frame's samples), for the check.
//
//   build/bench/keyer_bench width height bits processors plain|full [runs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "channel/channel.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "keyer/keyprocess.h"
#include "keyer/keyrecord.h"
#include "keyer/keyvalues.h"
#include "tasks/mpfork.h"
#include "tasks/mptest.h"

namespace {

double Ms(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: keyer_bench width height bits processors plain|full [runs]\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), bits = std::atoi(argv[3]);
    const int procs = std::atoi(argv[4]);
    const bool full = std::strcmp(argv[5], "full") == 0;
    const int runs = argc > 6 ? std::atoi(argv[6]) : 7;
    MpSession pool(procs);
    ClrSetDepth(bits, 0);
    std::vector<uint64_t> intern((size_t)w * h + 64);
    IP_Init(intern.data(), nullptr, w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    MpSetFrameSizeFunction([](int* fw, int* fh) { *fw = IP_FrameWidth, *fh = IP_FrameHeight; });
    KeyEngineInit();
    const int bpc = bits == 8 ? 1 : 2;
    // The picture: a blue backing with a noisy subject (the same formula as the peers': at 12
    // bits each 8-bit value scaled to 12 bits and rounded, in the top of its word).
    std::vector<uint8_t> image((size_t)w * h * 3 * bpc), work1(image.size()), work2(image.size());
    std::vector<uint8_t> matte((size_t)w * h * 2 * bpc), copy(image.size() + matte.size() / 2);
    for (long i = 0; i < (long)w * h; i++) {
        const unsigned n = (unsigned)(i * 2654435761u) >> 24;
        const bool subject = (i % w) > w / 3 && (i % w) < 2 * w / 3;
        const int rgb[3] = {subject ? 180 + (int)(n & 63) : 20 + (int)(n & 15),
                            subject ? 140 + (int)(n & 31) : 40 + (int)(n & 15),
                            subject ? 100 + (int)(n & 31) : 190 + (int)(n & 31)};
        for (int c = 0; c < 3; c++) {
            if (bpc == 1)
                image[i * 3 + c] = (uint8_t)rgb[c];
            else
                reinterpret_cast<uint16_t*>(image.data())[i * 3 + c] =
                    (uint16_t)(std::lround(rgb[c] * 4095.0 / 255) * 16);
        }
    }
    KeyRecord* r = KeyOpen();
    const float k = bits == 8 ? 1 : 4095.0f / 255;
    r->keyRange = KEY_RGB;
    r->rgbFlags.keySet = 1;
    const float key[3] = {28, 48, 205};
    for (int c = 0; c < 3; c++) {
        ChSetValue(r->rgb.key[c], key[c] * k);
        ChSetValue(r->rgb.lowTol[c], 15 * k), ChSetValue(r->rgb.highTol[c], 15 * k);
        ChSetValue(r->rgb.lowSoft[c], 30 * k), ChSetValue(r->rgb.highSoft[c], 30 * k);
    }
    if (full) {
        r->erodeOn = r->matteFilter = r->maskOn = 1;
        ChSetValue(r->erodeWidth, 2);
        ChSetValue(r->matteBlurWidth, 2), ChSetValue(r->matteBlurHeight, 2);
        LassoSet(r->maskLasso);
        CL->FeatherOn = 0;
        CL->Poly.Nbp = 4;
        CL->Poly.p[0] = {10, 10}, CL->Poly.p[1] = {w - 10.f, 20},
        CL->Poly.p[2] = {w - 30.f, h - 10.f};
        CL->Poly.p[3] = {20, h - 40.f};
    }
    double best = 1e30, bestCopy = 1e30;
    for (int i = 0; i < runs; i++) {
        auto t = std::chrono::steady_clock::now();
        KeyProcessMatte(r, image.data(), work1.data(), work2.data(), matte.data(), 1, 0);
        best = std::min(best, Ms(t));
        t = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), image.data(), image.size());
        std::memcpy(copy.data() + image.size(), matte.data(), matte.size() / 2);
        bestCopy = std::min(bestCopy, Ms(t));
    }
    std::printf("keyer %s %dx%d %d-bit %d procs: %.3f ms (%.1f Mpixel/s); memcpy %.3f ms\n",
                full ? "full" : "plain", w, h, bits, MpForkNumProcs(), best,
                (double)w * h / best / 1000.0, bestCopy);
    // The matte (its first plane, in the frame's layout) for the peers' check.
    if (const char* out = std::getenv("ZINTH_BENCH_OUT")) {
        if (FILE* f = std::fopen(out, "wb")) {
            std::fwrite(matte.data(), 1, (size_t)w * h * bpc, f);
            std::fclose(f);
        }
    }
    KeyClose(&r);
    return 0;
}
