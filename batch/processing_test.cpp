// The processing page's processes over a real framestore on small clips of painted frames:
// the averages' windows and weights against the frames summed here, compounds, frame reuse,
// the matte's limits and two-clip arithmetic.
#include "batch/processing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/error.h"
#include "framestore/framerefs.h"
#include "reels/clipstoretest.h"
#include "testsupport/testsupport.h"

namespace {

class Processing : public testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new ClipStoreForTest; }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        ProcessingUserInterrupt = [] { return 0; };
        AverageType = AverageWhichFrames = 0;
        AverageOver.value = 2;
        CompoundOver.value = 2;
    }
    void TearDown() override { ReelsClear(); }
    static std::vector<uint8_t> Picture(const ClipRecord* c, int i) {
        std::vector<uint8_t> v = ClipStoreForTest::Read(c, i);
        v.resize((size_t)FrameWidth * FrameHeight * 3);
        return v;
    }
    // Every sample of entry `at` of made within one level of the weighted mean of source frames.
    static void ExpectMean(const ClipRecord* made, int at, const ClipRecord* src,
                           const std::vector<std::pair<int, int>>& frameWeights) {
        std::vector<std::vector<uint8_t>> pics;
        int total = 0;
        for (auto [f, w] : frameWeights) {
            pics.push_back(Picture(src, f));
            total += w;
        }
        const std::vector<uint8_t> got = Picture(made, at);
        for (size_t k = 0; k < got.size(); k += 997) {
            double s = 0;
            for (size_t j = 0; j < pics.size(); j++)
                s += double(frameWeights[j].second) * pics[j][k];
            ASSERT_NEAR(got[k], s / total, 1.0) << "sample " << k;
        }
    }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* Processing::store_ = nullptr;

TEST_F(Processing, AveragesUseTheirWindowsAndWeights) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 5, 11);
    AverageOver.value = 1;
    const ClipRecord* same = ProcessAverageClip(c, 1, -1);
    ASSERT_EQ(same->Frames, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Picture(same, i), Picture(c, i));

    AverageOver.value = 3; // trailing box
    const ClipRecord* box = ProcessAverageClip(c, 1, -1);
    ExpectMean(box, 0, c, {{0, 3}});
    ExpectMean(box, 1, c, {{0, 2}, {1, 1}});
    ExpectMean(box, 4, c, {{2, 1}, {3, 1}, {4, 1}});

    AverageType = 1; // weighted, centred, N = 4: frames 0, 0, 0, 1 weighted 1, 2, 2, 1 at 0
    AverageWhichFrames = 1;
    AverageOver.value = 4;
    int w[5], offset;
    ProcessAverageWindow(4, 1, 1, w, &offset);
    EXPECT_EQ(std::vector<int>(w, w + 4), (std::vector<int>{1, 2, 2, 1}));
    EXPECT_EQ(offset, -2);
    ProcessAverageWindow(5, 1, 1, w, &offset);
    EXPECT_EQ(std::vector<int>(w, w + 5), (std::vector<int>{1, 2, 3, 2, 1}));
    const ClipRecord* weighted = ProcessAverageClip(c, 1, -1);
    ExpectMean(weighted, 0, c, {{0, 5}, {1, 1}});
    ExpectMean(weighted, 2, c, {{0, 1}, {1, 2}, {2, 2}, {3, 1}});

    // The running box slides its window: every frame of every length and alignment is the mean
    // of its clamped window, also windows longer than the clip.
    AverageType = 0;
    for (int centred : {0, 1})
        for (int n : {2, 4, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "centred " << centred << " over " << n);
            AverageWhichFrames = centred;
            AverageOver.value = n;
            const ClipRecord* box = ProcessAverageClip(c, 1, -1);
            ASSERT_EQ(box->Frames, 5);
            const int offset = centred ? -(n / 2) : -(n - 1);
            for (int out = 0; out < 5; out++) {
                std::vector<std::pair<int, int>> window;
                for (int i = 0; i < n; i++)
                    window.push_back({std::clamp(out + offset + i, 0, 4), 1});
                ExpectMean(box, out, c, window);
            }
        }
}

// Every frame of the averages and compounds against a numpy model written from their
// definitions, within one level.
TEST_F(Processing, AveragesAndCompoundsMatchANumpyModel) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}) != 0)
        GTEST_SKIP() << "numpy is not installed";
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 6, 21);
    testsupport::TempDir dir;
    auto dump = [&](const ClipRecord* clip, const char* name) {
        std::string raw;
        for (int i = 0; i < clip->Frames; i++) {
            const std::vector<uint8_t> p = Picture(clip, i);
            raw.append(p.begin(), p.end());
        }
        testsupport::WriteFile(dir / name, raw);
    };
    dump(c, "source.raw");
    struct Case {
        const char* kind;
        int n;
        int centred;
    };
    std::vector<std::string> argv = {
        "/usr/bin/python3",
        (testsupport::SourceDir() / "batch/testdata/averages.py").string(),
        (dir / "source.raw").string(),
        std::to_string(c->Frames),
        std::to_string(FrameWidth),
        std::to_string(FrameHeight)};
    int made = 0;
    for (const Case& k : {Case{"box", 3, 0}, Case{"box", 4, 1}, Case{"box", 9, 1},
                          Case{"weighted", 5, 0}, Case{"weighted", 4, 1}, Case{"weighted", 7, 1},
                          Case{"compound", 2, 0}, Case{"compound", 4, 0}}) {
        const bool compound = std::string(k.kind) == "compound";
        AverageType = std::string(k.kind) == "weighted";
        AverageWhichFrames = k.centred;
        AverageOver.value = CompoundOver.value = k.n;
        const std::string name = "made" + std::to_string(made++) + ".raw";
        dump(compound ? ProcessCompoundClip(c, 1, -1) : ProcessAverageClip(c, 1, -1), name.c_str());
        argv.insert(argv.end(), {k.kind, std::to_string(k.n), k.centred ? "centred" : "trailing",
                                 (dir / name).string()});
        ReelErase(1);
    }
    std::string out;
    EXPECT_EQ(testsupport::RunProgram(argv, &out), 0) << out;
}

TEST_F(Processing, CompoundsAverageGroups) {
    const ClipRecord* ten = ClipStoreForTest::MakeClip(0, 10, 3);
    CompoundOver.value = 4;
    const ClipRecord* made = ProcessCompoundClip(ten, 1, -1);
    ASSERT_EQ(made->Frames, 2);
    ExpectMean(made, 1, ten, {{4, 1}, {5, 1}, {6, 1}, {7, 1}});
    static const ClipRecord* three;
    three = ClipStoreForTest::MakeClip(0, 3, 3);
    int raised = -1;
    try {
        ProcessCompoundClip(three, 1, -1);
    } catch (const ErrorJump& j) {
        raised = j.number;
    }
    EXPECT_EQ(raised, 510);
}

// A clip of one frame entered five times makes one negative, referenced five times.
TEST_F(Processing, RepeatedFramesAreMadeOnce) {
    const ClipRecord* one = ClipStoreForTest::MakeClip(0, 1, 5);
    ClipRecord* five = ReelAllocateClip(0, 0, -1);
    for (int i = 0; i < 5; i++) {
        ClipAllocateFrames(five, 1);
        ClipFramePtr->No = one->table[0].No;
        incFrameRef(one->table[0].No);
    }
    const int free = getNbFreeFrames();
    const ClipRecord* neg = ProcessSingleClip(PROCESS_NEGATIVE, five, 1, -1);
    ASSERT_EQ(neg->Frames, 5);
    EXPECT_EQ(getNbFreeFrames(), free - 1);
    EXPECT_EQ(getFrameRef(neg->table[0].No), 5);
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(neg->table[i].No, neg->table[0].No);
    const std::vector<uint8_t> a = Picture(one, 0), n = Picture(neg, 0);
    for (size_t k = 0; k < a.size(); k += 101)
        ASSERT_EQ(n[k], 255 - a[k]);
}

// At 8 bits the 12-bit check is refused before it makes a clip (the sample classes exist only
// at 12 bits): an error, not a program stopped on an assertion.
// At 8 bits the frames are checked as the program widens them to 12 bits (the top nibble copied
// into the low one): levels 1 to 15 come out zero-filled, 16 to 254 copied, 0 and 255 neither,
// and a pixel counts only when all three samples agree. The clip's sums cover every pixel.
TEST_F(Processing, TheTwelveBitCheckAtEightBitsChecksTheWidenedLevels) {
    const size_t pixels = size_t(FrameWidth) * size_t(FrameHeight);
    std::vector<uint8_t> in(pixels * 3, 16), marks(pixels * 3, 7);
    const uint8_t firsts[4][3] = {{0, 0, 0}, {5, 9, 15}, {16, 100, 254}, {255, 128, 128}};
    for (int p = 0; p < 4; p++)
        std::copy(firsts[p], firsts[p] + 3, in.begin() + 3 * p);
    int counts[3] = {-1, -1, -1};
    ProcessCheck12Frame(in.data(), marks.data(), 8, counts);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], int(pixels) - 3);
    const std::vector<uint8_t> want[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 0}};
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(std::vector<uint8_t>(marks.begin() + 3 * p, marks.begin() + 3 * p + 3), want[p])
            << "pixel " << p;

    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 2, 3);
    const ClipRecord* made = ProcessSingleClip(PROCESS_CHECK12, c, 1, -1);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Frames, 2);
    EXPECT_EQ(Check12Sums[0] + Check12Sums[1] + Check12Sums[2], int64_t(2 * pixels));
}

TEST_F(Processing, MatteLimitsAndLogicOps) {
    AutoMatteMax.value = 0.5f;
    AutoMatteMin.value = 3;
    ProcessAutoMatteLimits();
    EXPECT_EQ(AutoMatteMin.value, 0.0f);
    AutoMatteMax.value = 255;

    const ClipRecord* ten = ClipStoreForTest::MakeClip(0, 10, 1);
    const ClipRecord* seven = ClipStoreForTest::MakeClip(0, 7, 2);
    LogicOpsMode = 3;
    const ClipRecord* max = ProcessLogicOpsClip(ten, seven, 1, -1);
    ASSERT_EQ(max->Frames, 7);
    const std::vector<uint8_t> a = Picture(ten, 2), b = Picture(seven, 2), m = Picture(max, 2);
    for (size_t k = 0; k < m.size(); k += 103)
        ASSERT_EQ(m[k], std::max(a[k], b[k]));
    LogicOpsMode = 0;
}

// The processes compute into the frame write cache: every frame reaches the framestore in the
// clip's order with its own picture, whether the run ends, a pen press stops it or the
// framestore fills, and no frame stays held by the cache.
TEST_F(Processing, TheWriteCacheWritesEveryFrameMade) {
    FrameCacheInit(FrameB);
    const int n = FrameCacheCapacity() + 3; // the cache fills and is written mid-run
    const ClipRecord* src = ClipStoreForTest::MakeClip(0, n, 9);
    const auto expectNegatives = [&](const ClipRecord* made, int frames) {
        ASSERT_EQ(made->Frames, frames);
        EXPECT_EQ(FrameCacheCount(), 0);
        for (int i = 0; i < frames; i++) {
            EXPECT_EQ(getFrameRef(made->table[i].No), 1) << "entry " << i;
            const std::vector<uint8_t> a = Picture(src, i), b = Picture(made, i);
            for (size_t k = 0; k < a.size(); k += 89)
                ASSERT_EQ(b[k], 255 - a[k]) << "entry " << i << " sample " << k;
        }
    };
    const auto raised = [&](auto run) {
        try {
            run();
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return -1;
    };

    expectNegatives(ProcessSingleClip(PROCESS_NEGATIVE, src, 1, -1), n);
    ReelErase(1);

    static int polls;
    polls = 0;
    ProcessingUserInterrupt = [] { return ++polls == 4 ? 1 : 0; };
    EXPECT_EQ(raised([&] { ProcessSingleClip(PROCESS_NEGATIVE, src, 1, -1); }), 786);
    ASSERT_EQ(Clip[1].size(), 1u);
    expectNegatives(Clip[1][0], 4);
    ReelErase(1);
    ProcessingUserInterrupt = [] { return 0; };

    // Five free frames: the sixth output frame finds none.
    std::vector<int> taken;
    while (getNbFreeFrames() > 5)
        taken.push_back(allocFreeFrame());
    const int free = getNbFreeFrames();
    EXPECT_EQ(raised([&] { ProcessSingleClip(PROCESS_NEGATIVE, src, 1, -1); }), 109);
    ASSERT_EQ(Clip[1].size(), 1u);
    expectNegatives(Clip[1][0], 5);
    AverageOver.value = 1; // the average of one frame reproduces it, through the same cache
    ReelErase(1);
    EXPECT_EQ(getNbFreeFrames(), free) << "the kept frames go with their clip";
    EXPECT_EQ(raised([&] { ProcessAverageClip(src, 1, -1); }), 109);
    ASSERT_EQ(Clip[1].size(), 1u);
    ASSERT_EQ(Clip[1][0]->Frames, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Picture(Clip[1][0], i), Picture(src, i)) << "entry " << i;
    for (int f : taken)
        decFrameRef(f);
}

// The configuration chooses where the averages sum: a word other than "memory" keeps the
// graphics form allowed; other lines are not the page's.
TEST(ProcessingConfiguration, AccumulationLine) {
    struct Case {
        const char* line;
        int claimed, allowed;
    } cases[] = {{"ProcessingAccumulation memory", 1, 0},
                 {"ProcessingAccumulation graphics", 1, 1},
                 {"processingaccumulation memory", 1, 0},
                 {"CompositeAccumulation memory", 0, 1}};
    for (const Case& c : cases) {
        ProcessGraphicsAccumulation = 1;
        EXPECT_EQ(ProcessingConfig(c.line), c.claimed) << c.line;
        EXPECT_EQ(ProcessGraphicsAccumulation, c.allowed) << c.line;
    }
}

} // namespace
