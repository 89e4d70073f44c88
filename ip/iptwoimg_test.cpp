// Two-image operators and the matte composite: the channel arithmetic at both depths, the
// mix and blend weights, the non-additive mix, the blending tables and the split.
#include "ip/iptwoimg.h"

#include <gtest/gtest.h>

#include <functional>

#include "ip/iptest.h"

namespace {

using Op = int (*)(const void*, const void*, void*, int);

// Runs op on one-channel frames of the given samples (bytes or containers).
template <class T>
std::vector<T> Apply(Op op, std::vector<T> a, std::vector<T> b) {
    // The operators take no size, so the frame is set to the vectors' length before op runs; a
    // larger frame would let op run past their ends. a and b must be equally long, and the caller
    // must already have set the depth that matches T.
    InitFrame((int)a.size(), 1);
    std::vector<T> d(a.size());
    op(a.data(), b.data(), d.data(), CLR_FMT_MONO);
    return d;
}

// The multiply rows pin normalising and rounding: at 8 bits 128 x 128 / 255 = 64.25 gives 64 and 1
// x 128 / 255 = 0.502 gives 1; at 12 bits container 32768 is value 2048, and 2048 x 2048 / 4095 =
// 1024.25 gives 1024, container 16384. The 12-bit add saturates on the container, so 65520 + 16
// ends at 65535, not at 65520.
TEST(TwoImage, ChannelArithmetic) {
    struct Case {
        const char* name;
        Op op;
        int bits;
        // Held as 16-bit words at both depths: plain values at 8 bits, containers (value x 16) at
        // 12.
        std::vector<uint16_t> a, b, want;
    } cases[] = {
        {"add", IP_Add_Buffer, 8, {200, 254, 0}, {100, 0, 0}, {255, 254, 0}},
        {"add", IP_Add_Buffer, 12, {65520, 16, 32768}, {16, 16, 32752}, {65535, 32, 65520}},
        {"subtract", IP_Subtract_Buffer, 8, {10, 20, 255}, {20, 10, 255}, {0, 10, 0}},
        {"subtract", IP_Subtract_Buffer, 12, {160, 320}, {320, 160}, {0, 160}},
        {"multiply",
         IP_Multiply_Buffer,
         8,
         {255, 128, 0, 1},
         {255, 128, 200, 128},
         {255, 64, 0, 1}},
        {"multiply",
         IP_Multiply_Buffer,
         12,
         {65520, 32768, 16},
         {65520, 32768, 65520},
         {65520, 16384, 16}},
        {"max", IP_Max_Buffer, 8, {3, 200}, {7, 100}, {7, 200}},
        {"min", IP_Min_Buffer, 12, {48, 64000}, {112, 1600}, {48, 1600}},
        {"xor", IP_Xor_Buffer, 8, {0xF0, 0x55}, {0xFF, 0x55}, {0x0F, 0}},
        {"xor", IP_Xor_Buffer, 12, {0xFFF7, 0x1234}, {0x0003, 0x1234}, {0xFFF4, 0}},
    };
    for (const Case& c : cases) {
        // The operators read the depth program-wide, so it has to be in force before Apply calls
        // them.
        ProgramDepth depth(c.bits);
        std::vector<uint16_t> got;
        if (c.bits == 8) {
            // An 8-bit frame is made of bytes, so the samples are narrowed for the call and the
            // result widened again; one comparison then serves both depths.
            std::vector<uint8_t> a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
            auto d = Apply(c.op, a, b);
            got.assign(d.begin(), d.end());
        } else {
            got = Apply(c.op, c.a, c.b);
        }
        EXPECT_EQ(got, c.want) << c.name << " at " << c.bits << " bits";
    }
}

TEST(TwoImage, ReturnsTheSoftwarePath) {
    ProgramDepth depth(8);
    InitFrame(2, 2);
    // Four pixels of three one-byte channels fill exactly 12 bytes. d needs no initial value
    // because the test reads the return values and not the pixels.
    uint8_t a[12] = {}, b[12] = {}, d[12];
    EXPECT_EQ(IP_Multiply_Buffer(a, b, d, CLR_FMT_RGB), 0);
    EXPECT_EQ(IP_Add_Buffer(a, b, d, CLR_FMT_RGB), 0);
    EXPECT_EQ(IP_Subtract_Buffer(a, b, d, CLR_FMT_RGB), 0);
    EXPECT_EQ(IP_Max_Buffer(a, b, d, CLR_FMT_RGB), 0);
    EXPECT_EQ(IP_Min_Buffer(a, b, d, CLR_FMT_RGB), 0);
}

// Every operator gives the same bytes on 1, 2, 3 and all processors, also writing into its
// second source, at both depths and in four-channel frames (alpha combined like the rest).
TEST(TwoImage, SameOnEveryProcessorCount) {
    using Fn = std::function<void(const void*, void*, void*)>;
    // Being a constant, it can be used in the lambdas below without a capture.
    const int fmt = CLR_FMT_RGBA;
    struct Named {
        const char* name;
        Fn fn;
    } ops[] = {
        {"add", [](const void* a, void* b, void* d) { IP_Add_Buffer(a, b, d, fmt); }},
        {"sub", [](const void* a, void* b, void* d) { IP_Subtract_Buffer(a, b, d, fmt); }},
        {"mul", [](const void* a, void* b, void* d) { IP_Multiply_Buffer(a, b, d, fmt); }},
        {"max", [](const void* a, void* b, void* d) { IP_Max_Buffer(a, b, d, fmt); }},
        {"min", [](const void* a, void* b, void* d) { IP_Min_Buffer(a, b, d, fmt); }},
        {"xor", [](const void* a, void* b, void* d) { IP_Xor_Buffer(a, b, d, fmt); }},
        {"mix", [](const void* a, void* b, void* d) { IP_Mix_Buffer(a, b, d, fmt, 30, 80); }},
        {"blend", [](const void* a, void* b, void* d) { IP_Blend_Buffer(a, b, d, fmt, 0.3f); }},
        {"nonadd", [](const void* a, void* b, void*) { IP_Non_Add_Min_Buffer(a, b, fmt); }},
        {"matte",
         [](const void* a, void* b, void* d) { IP_Matte_Buffer(a, b, a, d, fmt, 8, 0, 1, 100); }},
    };
    for (int bits : {8, 12}) {
        ProgramDepth depth(bits);
        const int w = 37, h = 11; // pixels not divisible by the processor counts
        InitFrame(w, h);
        // Four channels a pixel: 37 x 11 x 4 = 1628 bytes at 8 bits, twice that at 12.
        const size_t bytes = (size_t)w * h * 4 * (bits == 8 ? 1 : 2);
        std::vector<uint8_t> a(bytes), b(bytes);
        FillRandom(a, 1);
        FillRandom(b, 2);
        // The even bytes are the low halves of the little-endian containers; clearing their low
        // four bits leaves valid 12-bit samples, multiples of 16.
        if (bits == 12)
            for (size_t i = 0; i < bytes; i += 2)
                a[i] &= 0xF0, b[i] &= 0xF0;
        // One reference result per operator, empty until the first processor count has run.
        std::vector<std::vector<uint8_t>> want(std::size(ops));
        for (int procs : kProcessorCounts) {
            SplitProcs pool(procs);
            for (size_t i = 0; i < std::size(ops); i++) {
                const Named& op = ops[i];
                // d starts at zero and b2 as a fresh copy of b, since the runs below overwrite b2.
                std::vector<uint8_t> d(bytes), b2 = b;
                op.fn(a.data(), b2.data(), d.data());
                // For nonadd this is a second pass over a b2 already mixed by the call above,
                // because that entry ignores d and works in b2 both times.
                op.fn(a.data(), b2.data(), b2.data()); // into the second source
                // Left out are mix and matte, which keep the destination's alpha (zero in d, b's
                // own in b2), and nonadd, which never writes d. The test is a substring search in
                // the list, so a new operator's name must not happen to occur inside it.
                if (std::string("add sub mul max min xor blend").find(op.name) !=
                    std::string::npos) {
                    EXPECT_EQ(d, b2) << op.name;
                }
                // The first processor count supplies the reference, so the comparison below starts
                // to tell something from the second count on.
                if (want[i].empty()) want[i] = b2;
                EXPECT_EQ(b2, want[i]) << op.name << " on " << procs << " at " << bits;
            }
        }
    }
}

// With weights of 50 each, 1 and 1 give round(0.5) + round(0.5) = 2, where rounding the sum once
// would give 1. At 12 bits the rounding acts on the value and not on the container: 16 and 16 give
// 32, while halving the containers would give 8 + 8 = 16.
TEST(TwoImage, MixRoundsEachTerm) {
    struct Case {
        int bits;
        float wa, wb;
        uint16_t a, b, want;
    } cases[] = {
        {8, 50, 50, 1, 1, 2},                                     // 0.5 rounds up in each term
        {8, 50, 50, 255, 255, 255},                               // 256 clamped
        {8, 100, 0, 77, 200, 77},      {8, -50, 100, 100, 20, 0}, // negative clamped at 0
        {12, 50, 50, 16, 16, 32},                                 // 12-bit 1 and 1 give 2
        {12, 100, 0, 65520, 0, 65520},
    };
    for (const Case& c : cases) {
        ProgramDepth depth(c.bits);
        InitFrame(1, 1);
        if (c.bits == 8) {
            uint8_t a[4] = {(uint8_t)c.a, (uint8_t)c.a, (uint8_t)c.a, 9};
            uint8_t b[4] = {(uint8_t)c.b, (uint8_t)c.b, (uint8_t)c.b, 9};
            // The 42 differs from the sources' alpha of 9, so an alpha copied or mixed from them
            // would show.
            uint8_t d[4] = {0, 0, 0, 42};
            IP_Mix_Buffer(a, b, d, CLR_FMT_RGBA, c.wa, c.wb);
            EXPECT_EQ(d[0], c.want) << c.a << " " << c.b << " " << c.wa << " " << c.wb;
            EXPECT_EQ(d[2], c.want);
            EXPECT_EQ(d[3], 42); // alpha untouched
        } else {
            uint16_t a[3] = {c.a, c.a, c.a}, b[3] = {c.b, c.b, c.b}, d[3];
            IP_Mix_Buffer(a, b, d, CLR_FMT_RGB, c.wa, c.wb);
            EXPECT_EQ(d[1], c.want);
        }
    }
}

// At w = 0.5 the third channel is 50 + 50.5 = 100.5, rounded to 101, and alpha is 0.5 x 255 =
// 127.5, rounded to 128. Both sources carry alpha 1, so the expected 255, 0 and 128 can come from
// the weight alone.
TEST(TwoImage, BlendWeightsAndAlpha) {
    ProgramDepth depth(8);
    InitFrame(1, 1);
    uint8_t a[4] = {200, 0, 100, 1}, b[4] = {0, 200, 101, 1}, d[4];
    const struct {
        float w;
        uint8_t want[4];
    } cases[] = {{0, {200, 0, 100, 255}}, {1, {0, 200, 101, 0}}, {0.5f, {100, 100, 101, 128}}};
    for (const auto& c : cases) {
        IP_Blend_Buffer(a, b, d, CLR_FMT_RGBA, c.w);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(d[k], c.want[k]) << c.w << " channel " << k;
    }
}

// Both destinations start as red, green and a near-grey pixel. Min keeps the red against the
// source's green and takes the source's red over the green; Max does the opposite.
TEST(TwoImage, NonAdditiveMixByLuminance) {
    ProgramDepth depth(8);
    InitFrame(3, 1);
    // green is brighter than red (156 against 79); equal luminance keeps the destination.
    uint8_t src[9] = {0, 255, 0, 255, 0, 0, 10, 20, 30};
    uint8_t lower[9] = {255, 0, 0, 0, 255, 0, 10, 20, 30};
    uint8_t higher[9] = {255, 0, 0, 0, 255, 0, 10, 20, 30};
    // The two pixels now differ by one step of red, which must be enough to decide: Min takes the
    // source's 10, Max keeps 11.
    lower[6] = 11, higher[6] = 11; // not equal: a brighter destination
    IP_Non_Add_Min_Buffer(src, lower, CLR_FMT_RGB);
    IP_Non_Add_Max_Buffer(src, higher, CLR_FMT_RGB);
    EXPECT_EQ(std::vector<uint8_t>(lower, lower + 9),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 10, 20, 30}));
    EXPECT_EQ(std::vector<uint8_t>(higher, higher + 9),
              (std::vector<uint8_t>{0, 255, 0, 0, 255, 0, 11, 20, 30}));
    uint8_t same[3] = {10, 20, 30}, other[3] = {10, 20, 30};
    InitFrame(1, 1);
    IP_Non_Add_Max_Buffer(same, other, CLR_FMT_RGB);
    EXPECT_EQ(other[0], 10);
}

// One pixel composited through the tables: front, back and matte values of red.
struct MatteCase {
    float gf, gb;
    int invert, type;
    // Plain values, 0 to 255 or 0 to 4095 by depth; Composite turns them into containers at 12
    // bits.
    int front, back, matte, want;
};

// Returns the red of the result as a plain value. The order is fixed: depth first, then allocate,
// compute, apply and free, as the tables depend on the depth and the apply on the tables.
int Composite(int bits, const MatteCase& c) {
    ProgramDepth depth(bits);
    InitFrame(1, 1);
    // At 12 bits value 4000 becomes container 64000, and the result is shifted back by the same
    // four bits.
    const int s = bits == 8 ? 0 : 4;
    // The matte sits in the fourth channel of m. The back's alpha of 7 is a marker that must come
    // through unchanged.
    uint16_t f[4] = {(uint16_t)(c.front << s), 0, 0, 0}, b[4] = {(uint16_t)(c.back << s), 0, 0, 7},
             m[4] = {0, 0, 0, (uint16_t)(c.matte << s)};
    IP_AllocBlendingTables();
    IP_MatteComputeTable(c.gf, c.gb, c.invert, c.type);
    int out;
    if (bits == 8) {
        uint8_t f8[4], b8[4], m8[4];
        for (int k = 0; k < 4; k++)
            f8[k] = (uint8_t)f[k], b8[k] = (uint8_t)b[k], m8[k] = (uint8_t)m[k];
        // The back is also the destination, so this checks compositing in place as well.
        IP_ApplyMatteTable_Buffer(f8, b8, m8, b8, CLR_FMT_RGBA, CLR_ALPHA);
        EXPECT_EQ(b8[3], 7); // alpha kept
        out = b8[0];
    } else {
        IP_ApplyMatteTable_Buffer(f, b, m, b, CLR_FMT_RGBA, CLR_ALPHA);
        // A 12-bit result must again be a multiple of 16, with no fraction left in the low four
        // bits.
        EXPECT_EQ(b[0] & 15, 0);
        EXPECT_EQ(b[3], 7);
        out = b[0] >> 4;
    }
    IP_FreeBlendingTables();
    return out;
}

TEST(MatteTable, Composites) {
    const MatteCase eight[] = {
        {1, 1, 0, 0, 200, 40, 255, 200}, // full matte: the front
        {1, 1, 0, 0, 200, 40, 0, 40},    // no matte: the back
        {1, 1, 0, 0, 77, 77, 13, 77},    // equal values stay at every level
        {1, 1, 0, 0, 77, 77, 200, 77},
        {1, 1, 1, 0, 200, 40, 0, 200}, // inverted
        {1, 1, 1, 0, 200, 40, 255, 40},
        {1, 1, 0, 1, 100, 40, 0, 140},        // type 1: the front added at full gain
        {1, 1, 1, 1, 100, 40, 255, 40},       // inverted: the front contributes nothing
        {1, 1, 0, 2, 200, 0, 128, 64},        // type 2: the front limited to the matte (128 x 0.5)
        {1.5f, 1.5f, 0, 0, 250, 0, 255, 255}, // gain above 1 saturates
        {-1, 1, 0, 0, 100, 0, 255, 0},        // negative gain clamps at 0
    };
    for (const MatteCase& c : eight)
        EXPECT_EQ(Composite(8, c), c.want) << c.front << "/" << c.back << " m " << c.matte
                                           << " type " << c.type << " inv " << c.invert;
    // At 12 bits the product tables stay empty, so these cases cover the path without them. The
    // last one saturates: 1.5 x 4000 = 6000 ends at 4095.
    const MatteCase twelve[] = {
        {1, 1, 0, 0, 4000, 100, 4095, 4000},
        {1, 1, 0, 0, 4000, 100, 0, 100},
        {1.5f, 1.5f, 0, 0, 4000, 0, 4095, 4095},
    };
    for (const MatteCase& c : twelve)
        EXPECT_EQ(Composite(12, c), c.want) << c.front << "/" << c.back << " m " << c.matte;
}

// The flag is expected where a sum can pass full scale. Weighted with both gains at 1, front and
// back shares add up to one and cannot; a gain of 1.5 can, and so can type 1, where front 200 over
// back 100 at matte 0 would make 300.
TEST(MatteTable, ClampFlag) {
    ProgramDepth depth(8);
    IP_AllocBlendingTables();
    IP_MatteComputeTable(1, 1, 0, 0);
    EXPECT_EQ(IP_MatteClamp, 0);
    IP_MatteComputeTable(1.5f, 1, 0, 0);
    EXPECT_EQ(IP_MatteClamp, 1);
    IP_MatteComputeTable(1, 1, 0, 1);
    EXPECT_EQ(IP_MatteClamp, 1);
    IP_FreeBlendingTables();
    EXPECT_EQ(IP_BlendFrontLut, nullptr); // cleared when freed
    EXPECT_EQ(IP_BlendBackLut, nullptr);
}

// Each death statement runs in a child process, so a failed assertion there leaves this process
// able to check the next contract.
TEST(TwoImageDeath, Contracts) {
    ProgramDepth depth(8);
    InitFrame(2, 2);
    uint8_t a[64] = {}, b[64] = {}, d[64] = {};
    EXPECT_DEATH(IP_Add_Buffer(a, b, d, CLR_FMT_UYVY), "Assertion failed: 0, file .*ipframe");
    EXPECT_DEATH(IP_Max_Buffer(a, b, d, 2), "Assertion failed: 0");
    EXPECT_DEATH(IP_Non_Add_Min_Buffer(a, d, CLR_FMT_MONO), "Assertion failed: 0");
    // Relies on the tables being null: nothing in this test allocates them, and the matte tests
    // above free theirs.
    EXPECT_DEATH(IP_ApplyMatteTable_Buffer(a, b, a, d, CLR_FMT_RGB, CLR_RED),
                 "IP_BlendFrontLut != nullptr");
    // 3 is the first type above the accepted range.
    EXPECT_DEATH(IP_MatteComputeTable(1, 1, 0, 3), "type >= 0 && type <= 2");
}

} // namespace
