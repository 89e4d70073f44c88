// The tracker tests' environment: the program depth and frame size, the image operators' frame,
// an engine with buffers of its own, and clips made of a smooth texture moved by known amounts
// (a sum of sinusoids, so a frame moved by any fraction of a pixel is exact), served by a reader
// that remembers which frame it holds as the page's readers do.
#pragma once

#include "dsp/rgbcomplex.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinit.h"
#include "tracker/stabengine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

struct StabEnv {
    std::vector<uint64_t> intern;
    std::vector<int32_t> acc; // the software accumulation buffer of the bilinear shift
    int w, h, bits;
    StabEnv(int bits_, int w_, int h_)
        : intern((size_t)w_ * h_ * 2 + 64), acc((size_t)w_ * h_ * 4), w(w_), h(h_), bits(bits_) {
        ClrSetDepth(bits, 0);
        FrameWidth = static_cast<int16_t>(w);
        FrameHeight = static_cast<int16_t>(h);
        IP_Init(intern.data(), acc.data(), w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0);
    }
    ~StabEnv() { ClrSetDepth(8, 0); }
    size_t FrameBytes() const { return (size_t)w * h * (bits == 8 ? 3 : 6); }
};

// A texture whose value at any real position is known: ten sinusoids of periods from about 4 to
// 20 pixels in different directions with fixed phases, different per channel, on 0 ... 255.
inline float StabTexture(double x, double y, int channel) {
    static const double k[10][3] = {{0.31, 0.05, 0.3},  {-0.17, 0.29, 1.1}, {0.63, -0.41, 2.0},
                                    {0.14, 0.83, 0.7},  {0.97, 0.36, 2.9},  {-0.55, 0.79, 4.1},
                                    {1.21, -0.18, 5.3}, {0.26, -1.14, 0.9}, {-0.88, -0.62, 3.7},
                                    {0.45, 1.31, 1.6}};
    double v = 0;
    for (int i = 0; i < 10; ++i) {
        const double a = k[i][0] * (1 + 0.07 * channel), b = k[i][1] * (1 - 0.05 * channel);
        v += std::sin(a * x + b * y + k[i][2] + channel);
    }
    return static_cast<float>(127.5 + 16.0 * v);
}

// One frame of the texture moved by (dx, dy): pixel (x, y) shows the texture at (x - dx, y - dy).
inline void StabMakeFrame(void* out, int w, int h, int bits, double dx, double dy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                float v = StabTexture(x - dx, y - dy, c);
                v = v < 0 ? 0 : v > 255 ? 255 : v;
                const long i = ((long)y * w + x) * 3 + c;
                if (bits == 8)
                    static_cast<uint8_t*>(out)[i] = static_cast<uint8_t>(v + 0.5f);
                else
                    static_cast<uint16_t*>(out)[i] =
                        static_cast<uint16_t>(static_cast<int>(v * 16 + 0.5f) << 4);
            }
}

// A clip of frames in memory and the reader the engine calls.
struct StabClip {
    std::vector<std::vector<uint8_t>> frames; // frame 1 is frames[0]
    int reads = 0;
    static int Read(StabRecord* e, int frame, void* buffer) {
        auto* clip = static_cast<StabClip*>(e->trackedClient);
        const int n = static_cast<int>(clip->frames.size());
        const int f = frame < 1 ? 1 : frame > n ? n : frame;
        if (f == e->trackedCached) return 0;
        e->trackedCached = f;
        std::memcpy(buffer, clip->frames[f - 1].data(), clip->frames[f - 1].size());
        ++clip->reads;
        return 1;
    }
};

// An engine with buffers of its own.
struct StabRig {
    StabRecord* e = nullptr;
    std::vector<uint8_t> tracked, work, front, display, composite, matte;
    std::vector<rgbcomplex_t> fft;
    std::vector<uint8_t> patches;
    StabRig(const StabEnv& env, int n, unsigned fftSamples = 1u << 16, unsigned patchBytes = 0) {
        e = stabOpen(n);
        const size_t fb = env.FrameBytes();
        // Frame buffers hold a four-channel frame, as the program's do.
        const size_t rgba = fb / 3 * 4;
        tracked.resize(rgba);
        work.resize(rgba);
        front.resize(rgba);
        display.resize(rgba);
        composite.resize(rgba);
        matte.resize(rgba);
        fft.resize(fftSamples);
        patches.resize(patchBytes ? patchBytes : fb);
    }
    ~StabRig() { stabClose(e); }
    int Track(StabClip* clip, int first, int last) {
        return stabTracking(e, tracked.data(), e->frameWidth, display.data(), fft.data(),
                            static_cast<unsigned>(fft.size() * sizeof(rgbcomplex_t)),
                            patches.data(), static_cast<unsigned>(patches.size()), first, last,
                            StabClip::Read, clip, nullptr);
    }
    int Stabilise(StabClip* clip, int first, int last, StabWriter writer = nullptr) {
        return stabStabilizing(e, tracked.data(), e->frameWidth, work.data(), e->frameWidth,
                               front.data(), e->frameWidth, display.data(), fft.data(),
                               static_cast<unsigned>(fft.size() * sizeof(rgbcomplex_t)),
                               patches.data(), static_cast<unsigned>(patches.size()), first, last,
                               StabClip::Read, clip, writer, nullptr, nullptr);
    }
};
