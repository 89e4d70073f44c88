// The format effects and the quick composite over a real framestore, on small clips of painted
// frames: the new clips' frame tables (which frames are new, which are shared, with how many
// references, with which entries) and, where fields move, their pictures.
#include "batch/formateffects.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/error.h"
#include "framestore/framerefs.h"
#include "reels/clipstoretest.h"

namespace {

class FormatEffects : public testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new ClipStoreForTest; }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override { FormatUserInterrupt = [] { return 0; }; }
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
    std::sort(groups.begin(), groups.end(), [](auto& x, auto& y) { return x.size() > y.size() || (x.size() == y.size() && x < y); });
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

// A press of the pen ends the run; the new clip keeps what was made.
TEST_F(FormatEffects, APenPressKeepsTheFramesMade) {
    static int calls;
    calls = 0;
    FormatUserInterrupt = [] { return ++calls == 3 ? 1 : 0; };
    const ClipRecord* five = Make(5, 7);
    EXPECT_EQ(Raised(FormatDeInterlaceClip, five), 5);
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0]->Frames, 6);
}

} // namespace
