// The format effects and the quick composite over a real framestore, on small clips of painted
// frames: the new clips' frame tables (which frames are new, which are shared, with how many
// references, with which entries) and, where fields move, their pictures.
#include "batch/formateffects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/programflags.h"
#include "base/videostandard.h"
#include "batch/batchtest.h"
#include "framestore/framerefs.h"
#include "ip/ipinterlace.h"
#include "reels/clipstoretest.h"
#include "testsupport/testsupport.h"

namespace {

class FormatEffects : public testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new ClipStoreForTest; }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        FormatUserInterrupt = [] { return 0; };
    }
    void TearDown() override { ReelsClear(); }
    // A clip of n painted frames whose entries carry their index in their last word.
    static ClipRecord* Make(int n, int seed) {
        ClipRecord* c = ClipStoreForTest::MakeClip(0, n, seed);
        for (int i = 0; i < n; i++)
            c->table[i].count = 100 + i;
        return c;
    }
    static std::vector<int> Numbers(const ClipRecord* c) {
        std::vector<int> v;
        for (int i = 0; i < c->Frames; i++)
            v.push_back(c->table[i].No);
        return v;
    }
    static std::vector<int> Tags(const ClipRecord* c) {
        std::vector<int> v;
        for (int i = 0; i < c->Frames; i++)
            v.push_back(c->table[i].count - 100);
        return v;
    }
    // The picture of entry i (a frame buffer may be longer).
    static std::vector<uint8_t> Picture(const ClipRecord* c, int i) {
        std::vector<uint8_t> v = ClipStoreForTest::Read(c, i);
        v.resize((size_t)FrameWidth * FrameHeight * 3);
        return v;
    }
    static int Raised(ClipRecord* (*f)(const ClipRecord*, int, int), const ClipRecord* c) {
        try {
            f(c, 1, -1);
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return -1;
    }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* FormatEffects::store_ = nullptr;

TEST_F(FormatEffects, FieldEffectsMakeTheirFrameCounts) {
    EXPECT_EQ(FormatReverseDominanceClip(Make(1, 1), 1, -1)->Frames, 0);
    const ClipRecord* ten = Make(10, 2);
    const ClipRecord* rev = FormatReverseDominanceClip(ten, 1, -1);
    EXPECT_EQ(rev->Frames, 9);
    EXPECT_EQ(Tags(rev), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    ClipRecord* five = Make(5, 3);
    for (int i = 0; i < 5; i++)
        five->table[i].flags = 0x40;
    const ClipRecord* de = FormatDeInterlaceClip(five, 1, -1);
    ASSERT_EQ(de->Frames, 10);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(de->table[i].flags, 0u);
        EXPECT_EQ(de->table[i].count - 100, i / 2);
    }
    const ClipRecord* in = FormatInterlaceClip(five, 1, -1);
    EXPECT_EQ(in->Frames, 2);
    EXPECT_EQ(Tags(in), (std::vector<int>{0, 2})) << "the entry of the first field's frame";
}

// With the speed option a reverse-dominance run prints its three profilers, one cycle a frame;
// without it, nothing.
TEST_F(FormatEffects, ReverseDominancePrintsItsProfilersWithTheSpeedOption) {
    const ClipRecord* three = Make(3, 5);
    const int speed = Speed;
    for (int on : {0, 1}) {
        Speed = on;
        testing::internal::CaptureStdout();
        FormatReverseDominanceClip(three, 1, -1);
        const std::string out = testing::internal::GetCapturedStdout();
        if (!on) {
            EXPECT_EQ(out.find("profiling"), std::string::npos) << out;
            continue;
        }
        // After the run's progress messages.
        size_t at = out.find("*** Reverse dominance profiling ***\n\n");
        ASSERT_NE(at, std::string::npos) << out;
        for (const char* name : {"Frame Time", "I/O Time", "Cpu Time"}) {
            at = out.find(std::string("Profiler ") + name + ":", at);
            ASSERT_NE(at, std::string::npos) << name << " in " << out;
            const size_t cycles = out.find("Nb of cycles:", at);
            ASSERT_NE(cycles, std::string::npos);
            EXPECT_EQ(std::atoi(out.c_str() + cycles + 13), 3) << name;
        }
    }
    Speed = speed;
}

TEST_F(FormatEffects, ClipsWithoutEnoughFramesAreRefused) {
    const ClipRecord* empty = ReelAllocateClip(0, 0, -1);
    EXPECT_EQ(Raised(FormatDeInterlaceClip, empty), 512);
    EXPECT_EQ(Raised(FormatFilmExpandClip, empty), 512);
    EXPECT_EQ(Raised(FormatInterlaceClip, Make(1, 1)), 512);
}

// A held frame is merged once: A, A, B, B gives two pictures of two references each.
TEST_F(FormatEffects, FieldMergeReusesHeldFrames) {
    ClipRecord* held = Make(2, 4);
    const int a = held->table[0].No, b = held->table[1].No;
    ClipRecord* aabb = ReelAllocateClip(0, 0, -1);
    for (int f : {a, a, b, b}) {
        ClipAllocateFrames(aabb, 1);
        ClipFramePtr->No = f;
        incFrameRef(f);
    }
    const int free = getNbFreeFrames();
    const ClipRecord* m = FormatFieldMergeClip(aabb, 1, -1);
    ASSERT_EQ(m->Frames, 4);
    EXPECT_EQ(getNbFreeFrames(), free - 2);
    EXPECT_EQ(m->table[0].No, m->table[1].No);
    EXPECT_EQ(m->table[2].No, m->table[3].No);
    EXPECT_NE(m->table[0].No, m->table[2].No);
    EXPECT_EQ(getFrameRef(m->table[0].No), 2);
    EXPECT_EQ(getFrameRef(m->table[2].No), 2);
}

TEST_F(FormatEffects, InterleaveAndDealShareFrames) {
    const ClipRecord* f = Make(3, 5);
    const ClipRecord* b = Make(5, 9);
    InterleaveSpacing = 2;
    const ClipRecord* il = FormatInterleaveClip(f, b, 1, -1);
    const auto F = Numbers(f), B = Numbers(b);
    EXPECT_EQ(Numbers(il), (std::vector<int>{F[0], B[0], B[1], F[1], B[2], B[3], F[2], B[4]}));
    EXPECT_EQ(getFrameRef(F[0]), 2);
    InterleaveSpacing = 1;

    const ClipRecord* seven = Make(7, 20);
    const auto S = Numbers(seven);
    ClipRecord* dealt[10];
    DealClips = 3;
    ASSERT_EQ(FormatDealClips(seven, 1, -1, dealt, 10), 3);
    std::vector<std::vector<int>> groups;
    for (int j = 0; j < 3; j++)
        groups.push_back(Numbers(dealt[j]));
    std::sort(groups.begin(), groups.end(), [](auto& x, auto& y) {
        return x.size() > y.size() || (x.size() == y.size() && x < y);
    });
    EXPECT_EQ(groups[0], (std::vector<int>{S[0], S[3], S[6]}));
    EXPECT_EQ(groups[1], (std::vector<int>{S[1], S[4]}));
    EXPECT_EQ(groups[2], (std::vector<int>{S[2], S[5]}));
    DealClips = 50;
    EXPECT_EQ(FormatDealClips(Make(4, 30), 1, -1, dealt, 10), 4) << "one clip a frame";
    DealClips = 2;
}

// 4 into 5 and back: a, I(a, b), I(b, c), c, d, and compressing that with the pick on c
// gives the pictures of a, b, c, d again.
TEST_F(FormatEffects, FilmExpandThenCompressGivesBackTheFrames) {
    const ClipRecord* eight = Make(8, 40);
    const int free = getNbFreeFrames();
    const ClipRecord* ex = FormatFilmExpandClip(eight, 1, -1);
    ASSERT_EQ(ex->Frames, 10);
    EXPECT_EQ(getNbFreeFrames(), free - 4) << "two mixed frames a group";
    const auto E = Numbers(ex), S = Numbers(eight);
    EXPECT_EQ(E[0], S[0]);
    EXPECT_EQ(E[3], S[2]);
    EXPECT_EQ(E[4], S[3]);
    const ClipRecord* back = FormatFilmCompressClip(ex, 3, 1, -1);
    ASSERT_EQ(back->Frames, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(Picture(back, i), Picture(eight, i)) << i;

    // Picked at index 1, frame 0 would be in phase 4: it is skipped.
    const ClipRecord* skip = FormatFilmCompressClip(eight, 1, 1, -1);
    ASSERT_GE(skip->Frames, 1);
    EXPECT_EQ(skip->table[0].No, S[1]);
}

TEST_F(FormatEffects, CompositeHoldsTheLastFramesOfShorterClips) {
    const ClipRecord* front = Make(10, 1);
    const ClipRecord* back = Make(4, 2);
    const ClipRecord* matte = Make(1, 3);
    const ClipRecord* c = EffectsCompositeClip(front, back, matte, 1, -1);
    ASSERT_EQ(c->Frames, 10);
    EXPECT_EQ(Tags(c), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Front frames 4 and 5 over the same held back and matte frames: different pictures.
    EXPECT_NE(Picture(c, 4), Picture(c, 5));
}

// A framestore that fills mid-run: error 109, the new clip keeps the frames written (film
// expand also the source frames it shares), the source clip and its references are untouched.
TEST_F(FormatEffects, AFullFramestoreKeepsTheFramesMade) {
    ClipRecord* five = Make(5, 7);
    ClipRecord* eight = Make(8, 9);
    const std::vector<int> fiveFrames = Numbers(five), eightFrames = Numbers(eight);
    std::vector<int> taken;
    while (getNbFreeFrames() > 3)
        taken.push_back(allocFreeFrame());
    struct Case {
        const char* what;
        ClipRecord* (*run)(const ClipRecord*, int, int);
        const ClipRecord* source;
        int kept; // entries in the new clip
    };
    for (const Case& c : {Case{"de-interlace", FormatDeInterlaceClip, five, 3},
                          // a, I(a, b), I(b, c), c, d, e, I(e, f): no frame for I(f, g)
                          Case{"film expand", FormatFilmExpandClip, eight, 7}}) {
        SCOPED_TRACE(c.what);
        const int free = getNbFreeFrames();
        EXPECT_EQ(Raised(c.run, c.source), 109);
        ASSERT_EQ(Clip[1].size(), 1u);
        EXPECT_EQ(Clip[1][0]->Frames, c.kept);
        for (int i = 0; i < Clip[1][0]->Frames; i++)
            EXPECT_GT(getFrameRef(Clip[1][0]->table[i].No), 0);
        ReelErase(1);
        EXPECT_EQ(getNbFreeFrames(), free) << "the kept frames go with their clip";
    }
    EXPECT_EQ(Numbers(five), fiveFrames);
    EXPECT_EQ(Numbers(eight), eightFrames);
    for (int f : eightFrames)
        EXPECT_EQ(getFrameRef(f), 1);
    for (int f : taken)
        decFrameRef(f);
}

// A press of the pen ends the run, saying where; the new clip keeps what was made.
TEST_F(FormatEffects, APenPressKeepsTheFramesMade) {
    static int calls;
    calls = 0;
    FormatUserInterrupt = [] { return ++calls == 3 ? 1 : 0; };
    const ClipRecord* five = Make(5, 7);
    EXPECT_EQ(Raised(FormatDeInterlaceClip, five), 786);
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0]->Frames, 6);
    EXPECT_NE(std::string(ERROR_Buffer).find("FORMAT : Stopped at frame 6 of 10; clip"),
              std::string::npos)
        << ERROR_Buffer;
}

// ---- Against ffmpeg's field filters, on raw rgb24 frames (rows top first) ----

// The clip's frames as one raw rgb24 stream; the framestore keeps the bottom row first.
std::string Raw(const ClipRecord* c) {
    const size_t row = size_t(FrameWidth) * 3;
    std::string out;
    for (int i = 0; i < c->Frames; i++) {
        const std::vector<uint8_t> p = ClipStoreForTest::Read(c, i);
        for (int r = FrameHeight - 1; r >= 0; r--)
            out.append(reinterpret_cast<const char*>(p.data()) + r * row, row);
    }
    return out;
}

// A clip of the frames of a raw rgb24 stream.
ClipRecord* ClipOfRaw(const std::string& raw) {
    const size_t row = size_t(FrameWidth) * 3, bytes = row * FrameHeight;
    ClipRecord* c = ReelAllocateClip(0, 0, -1);
    std::vector<uint8_t> pixels(FrameBufferSize);
    for (size_t at = 0; at + bytes <= raw.size(); at += bytes) {
        for (int r = 0; r < FrameHeight; r++)
            std::memcpy(pixels.data() + r * row, raw.data() + at + (FrameHeight - 1 - r) * row,
                        row);
        const int frame = allocFreeFrame();
        WriteFrame(frame, pixels.data());
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = frame;
    }
    return c;
}

// The output of each of ffmpeg's filter graphs over the raw stream in, from one run: every
// frame each graph outputs, none dropped or repeated.
std::vector<std::string> Ffmpeg(const std::filesystem::path& dir, const std::string& in,
                                const std::vector<std::string>& graphs) {
    const std::filesystem::path src = dir / "in.rgb";
    testsupport::WriteFile(src, in);
    const std::string size = std::to_string(FrameWidth) + "x" + std::to_string(FrameHeight);
    std::string complex = "[0]split=" + std::to_string(graphs.size());
    for (size_t g = 0; g < graphs.size(); g++)
        complex += "[s" + std::to_string(g) + "]";
    std::vector<std::string> argv = {
        "/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "rawvideo",  "-pix_fmt",
        "rgb24",           "-s", size,    "-r",       "24", "-i", src.string()};
    for (size_t g = 0; g < graphs.size(); g++)
        complex += ";[s" + std::to_string(g) + "]" + graphs[g] + "[o" + std::to_string(g) + "]";
    argv.insert(argv.end(), {"-filter_complex", complex});
    for (size_t g = 0; g < graphs.size(); g++)
        argv.insert(argv.end(), {"-map", "[o" + std::to_string(g) + "]", "-fps_mode", "passthrough",
                                 "-f", "rawvideo", "-pix_fmt", "rgb24",
                                 (dir / ("out" + std::to_string(g) + ".rgb")).string()});
    std::string log;
    EXPECT_EQ(testsupport::RunProgram(argv, &log), 0) << complex << ": " << log;
    std::vector<std::string> out;
    for (size_t g = 0; g < graphs.size(); g++)
        out.push_back(testsupport::ReadFile(dir / ("out" + std::to_string(g) + ".rgb")));
    return out;
}

// Film expand is ffmpeg's telecine with the 3:2 pattern, and film compress of ffmpeg's telecine
// with the pick on its fourth frame gives back the source; interlace the weave of the first field
// of frame 2k and the second of frame 2k + 1, de-interlace by line doubling each field doubled to
// full height; the first field is ffmpeg's top field when it is the picture's top line, else its
// bottom field.
TEST_F(FormatEffects, FieldAndFilmEffectsEqualFfmpeg) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    testsupport::TempDir dir;
    const int dominance = VideoFieldDominance;
    const int interp = DeInterlaceInterp;
    DeInterlaceInterp = 0;
    const size_t frameBytes = size_t(FrameWidth) * FrameHeight * 3;
    for (int d : {0, 1}) {
        VideoFieldDominance = d;
        // Field 1 holds the picture's top line (the framestore's last row).
        const bool top = IP_DominantField() == 1;
        const std::string first = top ? "top" : "bottom";
        SCOPED_TRACE("first field " + first);
        const ClipRecord* eight = NoiseClip(8, 11 + d);
        const std::string source = Raw(eight);
        const std::string pick =
            top ? "eq(mod(n\\,4)\\,0)+eq(mod(n\\,4)\\,3)" : "eq(mod(n\\,4)\\,1)+eq(mod(n\\,4)\\,2)";
        const std::vector<std::string> peer =
            Ffmpeg(dir.path(), source,
                   {"telecine=first_field=" + first + ":pattern=32",
                    "setfield=tff,separatefields,select='" + pick + "',weave=first_field=" + first,
                    std::string(top ? "setfield=tff" : "setfield=bff") +
                        ",separatefields,scale=w=iw:h=ih*2:flags=neighbor"});
        ASSERT_EQ(peer.size(), 3u);

        const ClipRecord* expanded = FormatFilmExpandClip(eight, 1, -1);
        ASSERT_EQ(expanded->Frames, 10);
        ASSERT_EQ(peer[0].size(), 10 * frameBytes);
        EXPECT_TRUE(Raw(expanded) == peer[0]) << "film expand";

        // ffmpeg's telecined frames as a clip, compressed with the pick on the fourth: the source.
        const ClipRecord* compressed = FormatFilmCompressClip(ClipOfRaw(peer[0]), 3, 1, -1);
        ASSERT_EQ(compressed->Frames, 8);
        EXPECT_TRUE(Raw(compressed) == source) << "film compress";

        const ClipRecord* interlaced = FormatInterlaceClip(eight, 1, -1);
        ASSERT_EQ(interlaced->Frames, 4);
        ASSERT_EQ(peer[1].size(), 4 * frameBytes);
        EXPECT_TRUE(Raw(interlaced) == peer[1]) << "interlace";

        const ClipRecord* doubled = FormatDeInterlaceClip(eight, 1, -1);
        ASSERT_EQ(doubled->Frames, 16);
        ASSERT_EQ(peer[2].size(), 16 * frameBytes);
        EXPECT_TRUE(Raw(doubled) == peer[2]) << "de-interlace";
        ReelsClear();
    }
    VideoFieldDominance = dominance;
    DeInterlaceInterp = interp;
}

} // namespace
