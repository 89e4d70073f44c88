// Clips for the transfer modules' tests: painted frames, clips to save and clips to load into,
// the framestore's rows turned top first, ffmpeg's conversions to compare with.
#pragma once

#include "framestore/framerefs.h"
#include "reels/clipstoretest.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace transferclips {

// A smooth picture with the frame's number as a bar: chroma pairs hold equal pixels, so every
// 4:2:2 conversion agrees on them.
inline void Paint(uint8_t* p, int n) {
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) {
            uint8_t* px = p + (size_t(y) * FrameWidth + x) * 3;
            const int pair = x & ~1;
            const bool bar = y >= 500 && y < 520 && pair < 20 + 8 * n;
            px[0] = bar ? 250 : uint8_t(pair * 200 / 720 + 20);
            px[1] = bar ? 250 : uint8_t(y * 200 / 576 + 20);
            px[2] = bar ? 250 : uint8_t((n * 9 + pair / 8) % 120 + 60);
        }
}

inline ClipRecord* MakeClip(int reel, int n) {
    ClipRecord* c = ReelAllocateClip(reel, 0, -1);
    std::vector<uint8_t> pixels(FrameBufferSize);
    for (int i = 0; i < n; ++i) {
        Paint(pixels.data(), i);
        const int frame = allocFreeFrame();
        WriteFrame(frame, pixels.data());
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = frame;
    }
    return c;
}

// A clip of n frames of noise: every row and every byte of it differs from its neighbours, so
// that a row converted into the wrong place, or twice, or not at all shows.
inline ClipRecord* NoiseClip(int reel, int n) {
    ClipRecord* c = ReelAllocateClip(reel, 0, -1);
    std::vector<uint8_t> pixels(FrameBufferSize);
    uint32_t x = 12345;
    for (int i = 0; i < n; ++i) {
        for (uint8_t& p : pixels) {
            x = x * 1664525u + 1013904223u;
            p = uint8_t(x >> 24);
        }
        const int frame = allocFreeFrame();
        WriteFrame(frame, pixels.data());
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = frame;
    }
    return c;
}

// Where two frames first differ, as "row r, byte b" (rows of rowBytes), or "" when equal.
inline std::string FirstDifference(const void* a, const void* b, size_t bytes, size_t rowBytes) {
    const auto* p = static_cast<const uint8_t*>(a);
    const auto* q = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i] != q[i])
            return "row " + std::to_string(i / rowBytes) + ", byte " + std::to_string(i % rowBytes);
    return "";
}

// A clip of n new frames marked pending, as the load action makes it.
inline ClipRecord* LoadClip(int reel, int n) {
    ClipRecord* c = ReelAllocateClip(reel, n, -1);
    for (int i = 0; i < n; ++i) {
        c->table[i].No = allocFreeFrame();
        c->table[i].flags |= CLIP_FRAME_TO_LOAD;
    }
    return c;
}

// The framestore's rows run bottom first; images top first.
inline std::string TopFirst(const std::vector<uint8_t>& rgb) {
    const size_t row = size_t(FrameWidth) * 3;
    std::string out(row * size_t(FrameHeight), '\0');
    for (int y = 0; y < FrameHeight; ++y)
        std::memcpy(out.data() + size_t(y) * row, rgb.data() + size_t(FrameHeight - 1 - y) * row,
                    row);
    return out;
}

inline std::string Ffmpeg(const std::string& in, const char* from, const char* to, int frames,
                          const testsupport::TempDir& dir) {
    const auto src = dir.path() / "ffin.raw", dst = dir.path() / "ffout.raw";
    testsupport::WriteFile(src, in);
    std::string out;
    const int rc = testsupport::RunProgram({"ffmpeg",     "-v",
                                            "error",      "-y",
                                            "-sws_flags", "accurate_rnd+full_chroma_int",
                                            "-f",         "rawvideo",
                                            "-pix_fmt",   from,
                                            "-s",         "720x576",
                                            "-i",         src.string(),
                                            "-frames:v",  std::to_string(frames),
                                            "-f",         "rawvideo",
                                            "-pix_fmt",   to,
                                            dst.string()},
                                           &out);
    EXPECT_EQ(rc, 0) << out;
    return testsupport::ReadFile(dst);
}

inline int MaxDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return 1000;
    int most = 0;
    size_t where = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
        if (d > most) most = d, where = i;
    }
    if (most > 3)
        std::printf("differ at byte %zu: %d %d\n", where, int(uint8_t(a[where])),
                    int(uint8_t(b[where])));
    return most;
}

// Every frame of the clip reads back, none is in two clips, the frames' count is kept.
inline void CheckClip(const ClipRecord* c, int frames) {
    ASSERT_EQ(c->Frames, frames);
    std::set<int> seen;
    std::vector<uint8_t> p(FrameBufferSize);
    for (int i = 0; i < c->Frames; ++i) {
        EXPECT_GT(c->table[i].No, CLIP_BLACK_FRAME);
        EXPECT_TRUE(seen.insert(c->table[i].No).second) << "frame in two places";
        EXPECT_EQ(c->table[i].flags & CLIP_FRAME_TO_LOAD, 0u) << "entry " << i;
        ReadFrame(c->table[i].No, p.data());
    }
}

} // namespace transferclips
