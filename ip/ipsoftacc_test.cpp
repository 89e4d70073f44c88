// The software accumulation buffer: every operation and weight class at both depths, the
// wrap-around of the elements and the clamping of the return, the rectangle, offset, tile and
// channel layouts, and the split.
#include "ip/ipsoftacc.h"

#include <gtest/gtest.h>

#include "ip/iptest.h"

namespace {

// A frame of w x h pixels with the accumulation buffer the operations use.
struct Acc {
    std::vector<int32_t> storage;
    Acc(int w, int h) : storage((size_t)w * h * 4, 0x5A5A5A5A) {
        IP_Init(nullptr, storage.data(), w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0);
    }
    ~Acc() { InitFrame(1, 1); }
    int32_t Element(int i) const {
        return ClrGetBitPerChnl() == 8 ? reinterpret_cast<const int16_t*>(storage.data())[i]
                                       : storage[i];
    }
};

TEST(SoftAcc, Limit) {
    ProgramDepth eight(8);
    EXPECT_EQ(IP_GetSoftAccLmt(), 127.99609375);
    ProgramDepth twelve(12);
    EXPECT_DOUBLE_EQ(IP_GetSoftAccLmt(), 32767.99998474121);
}

// A sequence of operations on a one-channel frame of one pixel, then the returned sample.
struct Step {
    int op;
    float w;
};
struct Case {
    int bits;
    uint16_t pixel;
    std::vector<Step> steps;
    int element;  // the element after the steps (before the return)
    float ret;    // the return's weight
    int returned; // the sample it writes
};

TEST(SoftAcc, Operations) {
    const int A = IP_ACC_ACCUM, L = IP_ACC_LOAD, M = IP_ACC_MULT, D = IP_ACC_ADD, C = IP_ACC_CLEAR;
    const Case cases[] = {
        {8, 200, {{L, 1}, {A, 1}, {A, 1}}, 600, 1, 255},
        {8, 200, {{L, 1}, {A, 1}, {A, 1}}, 600, 0.5f, 255},
        {8, 200, {{L, 1}, {A, 1}, {A, 1}}, 600, 0.25f, 150},
        {8, 3, {{C, 0}, {A, 0.5f}}, 2, 1, 2},   // 1.5 + 0.5
        {8, 3, {{C, 0}, {A, -0.5f}}, -1, 1, 0}, // -1.5 + 0.5 toward zero; negative returns 0
        {8, 9, {{L, -1}, {A, 0}}, -9, -1, 9},   // -1 by the general rule
        {8, 255, {{L, 1}}, 255, 0.999f, 254},   // the return truncates
        {8, 0, {{C, 1}}, 255, 1, 255},
        {8, 0, {{C, 0.5f}}, 128, 1, 128},
        {8, 0, {{C, 0.5f}, {D, 10}}, 138, 1, 138}, // add in levels
        {8, 0, {{C, 0.5f}, {M, 1}, {D, 0}}, 128, 1, 128},
        {8, 0, {{C, 0.5f}, {M, 0.25f}}, 32, 1, 32},
        {12, 0, {{C, 1}}, 65535, 1, 65535},
        {12, 4096, {{L, 100}, {A, 0.01f}}, 409641, 0.01f, 4096},
        // out-of-range floats are clamped to the integer range, never undefined
        {12, 0, {{C, 1}, {M, 1e12f}}, INT32_MAX, 1, 65535},
        {12, 0, {{C, 1}, {M, -1e12f}}, INT32_MIN, 1, 0},
        {12, 0, {{C, 1}, {D, 3e9f}}, INT32_MAX, 1, 65535},
        {12, 65535, {{L, 1e30f}}, INT32_MAX, 1, 65535},
    };
    for (const Case& c : cases) {
        ProgramDepth depth(c.bits);
        Acc acc(1, 1);
        uint16_t px[1] = {c.pixel};
        uint8_t px8[1] = {(uint8_t)c.pixel};
        void* buf = c.bits == 8 ? (void*)px8 : (void*)px;
        for (const Step& s : c.steps)
            IP_acbuf(buf, CLR_FMT_MONO, s.op, s.w);
        EXPECT_EQ(acc.Element(0), c.element) << "pixel " << c.pixel << " case " << &c - cases;
        IP_acbuf(buf, CLR_FMT_MONO, IP_ACC_RETURN, c.ret);
        EXPECT_EQ(c.bits == 8 ? px8[0] : px[0], c.returned) << "case " << &c - cases;
    }
}

TEST(SoftAcc, ElementsWrapAround) {
    ProgramDepth depth(8);
    Acc acc(1, 1);
    uint8_t p[1] = {255};
    IP_acbuf(p, CLR_FMT_MONO, IP_ACC_LOAD, 1);
    for (int i = 0; i < 128; i++)
        IP_acbuf(p, CLR_FMT_MONO, IP_ACC_ACCUM, 1);
    EXPECT_EQ(acc.Element(0), -32641); // 32895 wrapped
    IP_acbuf(p, CLR_FMT_MONO, IP_ACC_RETURN, 1);
    EXPECT_EQ(p[0], 0);
}

TEST(SoftAcc, RectanglesAndOffsets) {
    ProgramDepth depth(8);
    const int w = 5, h = 3;
    Acc acc(w, h);
    std::vector<uint8_t> frame(w * h);
    for (int i = 0; i < w * h; i++)
        frame[i] = (uint8_t)(10 + i);
    auto elements = [&] {
        std::vector<int> v;
        for (int i = 0; i < w * h; i++)
            v.push_back(acc.Element(i));
        return v;
    };
    // Offset by one column: column 0 untouched, column x from buffer column x - 1.
    IP_acbuf(nullptr, CLR_FMT_MONO, IP_ACC_CLEAR, 0);
    IP_acbuf_offset(frame.data(), CLR_FMT_MONO, IP_ACC_ACCUM, 1, 1, 0);
    auto e = elements();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            EXPECT_EQ(e[y * w + x], x == 0 ? 0 : frame[y * w + x - 1]) << x << "," << y;
    // A rectangle starting at x = -2: buffer columns from 2 land on accumulator columns from 0.
    IP_acbuf(nullptr, CLR_FMT_MONO, IP_ACC_CLEAR, 0);
    IP_acbuf_Rect(frame.data(), CLR_FMT_MONO, IP_ACC_ACCUM, 1, -2, 1, 2, 1, w);
    e = elements();
    for (int x = 0; x < w; x++)
        EXPECT_EQ(e[w + x], x <= 2 ? frame[x + 2] : 0) << x;
    EXPECT_EQ(e[0], 0);
    // Wholly outside: nothing changes.
    IP_acbuf(nullptr, CLR_FMT_MONO, IP_ACC_CLEAR, 0);
    IP_acbuf_Rect(frame.data(), CLR_FMT_MONO, IP_ACC_LOAD, 1, w, 0, w + 3, 2, w);
    IP_acbuf_offset(frame.data(), CLR_FMT_MONO, IP_ACC_LOAD, 1, 0, -h);
    EXPECT_EQ(elements(), std::vector<int>(w * h, 0));
}

TEST(SoftAcc, TileWithAndWithoutTheInternalBuffer) {
    ProgramDepth depth(12);
    const int w = 6, h = 4;
    std::vector<uint16_t> frame(w * h * 3);
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (uint16_t)(i * 160);
    const Rect tile{2, 1, 4, 3};
    std::vector<int32_t> tileAcc(3 * 3 * 3);
    std::vector<uint16_t> results[2];
    for (int internal : {1, 0}) {
        std::vector<uint16_t> f = frame;
        Acc acc(w, h);
        if (!internal) IP_InternAcBuf = nullptr;
        IP_acbuf_TileRect(f.data(), CLR_FMT_RGB, tileAcc.data(), IP_ACC_LOAD, 0.5f, &tile);
        IP_acbuf_TileRect(f.data(), CLR_FMT_RGB, tileAcc.data(), IP_ACC_ACCUM, 1, &tile);
        std::fill(f.begin(), f.end(), 0);
        IP_acbuf_TileRect(f.data(), CLR_FMT_RGB, tileAcc.data(), IP_ACC_RETURN, 1, &tile);
        results[internal] = f;
    }
    EXPECT_EQ(results[0], results[1]);
    // Inside the tile 1.5 x the sample (rounded per product), outside untouched (0).
    EXPECT_EQ(results[0][(1 * w + 2) * 3], (uint16_t)(1.5 * frame[(1 * w + 2) * 3]));
    EXPECT_EQ(results[0][0], 0);
}

TEST(SoftAcc, OneChannelOnly) {
    ProgramDepth depth(8);
    Acc acc(2, 1);
    uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    IP_Channel_acbuf(px, CLR_FMT_RGBA, CLR_GREEN, IP_ACC_LOAD, 1);
    IP_Channel_acbuf(nullptr, CLR_FMT_RGBA, CLR_GREEN, IP_ACC_MULT, 10);
    IP_Channel_acbuf(px, CLR_FMT_RGBA, CLR_GREEN, IP_ACC_RETURN, 1);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{1, 20, 3, 4, 5, 60, 7, 8}));
}

TEST(SoftAcc, SameOnEveryProcessorCount) {
    for (int bits : {8, 12}) {
        ProgramDepth depth(bits);
        const int w = 29, h = 13;
        TestFrame src(CLR_FMT_RGBA, bits, w, h);
        FillRandom(src.bytes, 9);
        std::vector<uint8_t> want;
        for (int procs : kProcessorCounts) {
            SplitProcs pool(procs);
            Acc acc(w, h);
            TestFrame out(CLR_FMT_RGBA, bits, w, h);
            IP_acbuf(nullptr, CLR_FMT_RGBA, IP_ACC_CLEAR, 0);
            IP_acbuf_offset(src.fh.buffer, CLR_FMT_RGBA, IP_ACC_ACCUM, 30.7f, 2, -1);
            IP_acbuf_offset(src.fh.buffer, CLR_FMT_RGBA, IP_ACC_ACCUM, 69.3f, -3, 1);
            IP_acbuf(out.fh.buffer, CLR_FMT_RGBA, IP_ACC_RETURN, 0.01f);
            if (want.empty()) want = out.bytes;
            EXPECT_EQ(out.bytes, want) << procs << " at " << bits;
        }
    }
}

// The one-pass blend gives the bytes of a clear, an accumulate of each image and a return,
// for every weight class (one, minus one, zero, fractions, weights large enough to wrap the
// elements), return weights of one and not, several formats, both depths and any split.
TEST(SoftAcc, BlendIsClearAccumulateAndReturn) {
    const struct {
        std::vector<float> weights;
        float back;
    } cases[] = {{{0.25f, 0.5f, 0.25f}, 1.0f}, {{1, 2, 1}, 0.25f},
                 {{1, -1, 1}, 1.0f},           {{0.3f, 0, 0.7f}, 1.0f},
                 {{0.6f}, 1.0f / 0.6f},        {{90, 70, 100}, 0.003f},
                 {{-0.4f, 1.9f}, 0.8f},        {{}, 1.0f}};
    const int w = 29, h = 7;
    for (int procs : kProcessorCounts) {
        SplitProcs pool(procs);
        for (int bits : {8, 12})
            for (int format : {int(CLR_FMT_RGB), int(CLR_FMT_RGBA), int(CLR_FMT_MONO)})
                for (const auto& c : cases) {
                    ProgramDepth depth(bits);
                    std::vector<TestFrame> images;
                    images.reserve(c.weights.size());
                    std::vector<const void*> pointers;
                    for (size_t k = 0; k < c.weights.size(); k++) {
                        images.emplace_back(format, bits, w, h);
                        FillRandom(images.back().bytes, unsigned(k * 5 + 1));
                    }
                    for (TestFrame& f : images)
                        pointers.push_back(f.fh.buffer);
                    Acc acc(w, h);
                    TestFrame want(format, bits, w, h), got(format, bits, w, h);
                    std::fill(got.bytes.begin(), got.bytes.end(), uint8_t(0x77)); // unwritten
                    IP_acbuf(nullptr, format, IP_ACC_CLEAR, 0);
                    for (size_t k = 0; k < images.size(); k++)
                        IP_acbuf(images[k].fh.buffer, format, IP_ACC_ACCUM, c.weights[k]);
                    IP_acbuf(want.fh.buffer, format, IP_ACC_RETURN, c.back);
                    IP_acbuf_Blend(got.fh.buffer, format, pointers.data(), c.weights.data(),
                                   int(pointers.size()), c.back);
                    const size_t pixelBytes = size_t(w) * h * ClrGetBytePerPixel(format);
                    size_t at = 0; // the first byte that differs
                    while (at < pixelBytes && got.bytes[at] == want.bytes[at])
                        at++;
                    ASSERT_EQ(at, pixelBytes)
                        << bits << " bits, format " << format << ", " << c.weights.size()
                        << " images, back " << c.back << ", " << procs << " procs";
                }
    }
}

TEST(SoftAccDeath, Contracts) {
    ProgramDepth depth(8);
    Acc acc(2, 2);
    uint8_t px[16] = {};
    EXPECT_DEATH(IP_acbuf(px, CLR_FMT_MONO, 0x105, 1), "KnownOp\\(op\\)");
    EXPECT_DEATH(IP_acbuf(px, CLR_FMT_UYVY, IP_ACC_ACCUM, 1), "Assertion failed: 0");
    EXPECT_DEATH(IP_acbuf(nullptr, CLR_FMT_MONO, IP_ACC_RETURN, 1), "buffer != nullptr");
}

} // namespace
