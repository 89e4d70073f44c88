// The page's reader and writer over a real framestore: Apply writes a new clip on the destination
// reel whose frames are byte-equal to the results rendered without the page, each in a frame of
// its own; with no free frame left the run stops with the framestore's error, the clip keeping
// the frames written before it, none left on the black frame, and the recorder bracket closed.
#include "tracker/stabpage.h"

#include "base/error.h"
#include "channel/channel.h"
#include "dsp/rgbcomplex.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "tracker/stabrender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

class StabWriter : public testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new ClipStoreForTest; }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        pen_ = StabilizerPenPressed;
        StabilizerPenPressed = [] { return 0; };
        ends_ = 0;
        ModuleDdr.end = [](int, int) { ++ends_; };
        RolesClear();
        clip_ = ClipStoreForTest::MakeClip(0, 4, 3);
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 3, -1, 0));
        // The page's own carve-up of the frame buffers for stabilising.
        e_ = stabOpen(1);
        const unsigned S = unsigned(FrameBufferSize);
        ASSERT_TRUE(stabStabilizing(e_, FrameA, FrameWidth, FrameB, FrameWidth, FrameC, FrameWidth,
                                    FrameD, static_cast<rgbcomplex_t*>(FrameE), 10 * S, FrameO,
                                    3 * S, 1, 4, StabilizerReadTracked, clip_,
                                    StabilizerWriteResult, nullptr, nullptr));
        // Whole and fractional shifts, so both the copy and the filter reach the frames.
        StabTrackerRecord* r = &e_->trackers[0];
        for (int f = 1; f <= 4; ++f) {
            ChSetValue(r->shiftX, 1.5f * float(f - 1));
            ChKey(r->shiftX, float(f), 1);
            ChSetValue(r->shiftY, -float(f - 1));
            ChKey(r->shiftY, float(f), 1);
        }
        StabilizerCurrent = e_;
    }
    void TearDown() override {
        StabilizerCurrent = nullptr;
        StabilizerPenPressed = pen_;
        ModuleDdr = {};
        stabClose(e_);
        for (ClipRecord* c : {clip_, StabilizerOutputClip}) {
            short reel, index;
            if (c && ReelFindClip(c, &reel, &index)) ClipDelete(reel, index);
        }
        StabilizerOutputClip = nullptr;
    }
    static int Raised(void (*run)()) {
        try {
            run();
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return -1;
    }

    static ClipStoreForTest* store_;
    static inline int ends_ = 0;
    int (*pen_)() = nullptr;
    ClipRecord* clip_ = nullptr;
    StabRecord* e_ = nullptr;
};
ClipStoreForTest* StabWriter::store_ = nullptr;

TEST_F(StabWriter, ApplyWritesTheRenderedFramesIntoFramesOfTheirOwn) {
    EXPECT_EQ(Raised(StabilizerApply), -1);
    ClipRecord* out = StabilizerOutputClip;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 4);
    EXPECT_EQ(ends_, 1);
    std::set<int> used;
    for (int i = 0; i < 4; ++i)
        used.insert(clip_->table[i].No);
    const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
    for (int f = 1; f <= 4; ++f) {
        const int no = out->table[f - 1].No;
        EXPECT_NE(no, 8) << f;
        EXPECT_TRUE(used.insert(no).second) << "frame " << f << " shares framestore frame " << no;
        StabilizerRenderResult(e_, 0, f);
        const std::vector<uint8_t> written = ClipStoreForTest::Read(out, f - 1);
        EXPECT_EQ(std::memcmp(written.data(), e_->workBuffer, bytes), 0) << f;
    }
}

// Last: it leaves the framestore full.
TEST_F(StabWriter, WithoutAFreeFrameTheRunStopsKeepingWhatItWrote) {
    // Every frame taken (the framestore raises its error when none is left), then two given back.
    static std::vector<int> taken;
    taken.clear();
    while (Raised([] {
               const int n = allocFreeFrame();
               if (n >= 0) taken.push_back(n);
           }) == -1) {
    }
    ASSERT_GE(taken.size(), 2u);
    decFrameRef(taken.back()), taken.pop_back();
    decFrameRef(taken.back()), taken.pop_back();
    EXPECT_EQ(Raised(StabilizerApply), 109);
    ClipRecord* out = StabilizerOutputClip;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 2);
    for (int i = 0; i < out->Frames; ++i)
        EXPECT_NE(out->table[i].No, 8) << i;
    EXPECT_EQ(ends_, 1);
}

} // namespace
