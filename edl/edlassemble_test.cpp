// Assembly end to end on a framestore: source clips whose frames carry their source timecodes,
// an EDL of cuts, a 30-frame dissolve, a speed change to 2.0, a freeze, a reverse piece, a
// 40-frame gap and a reel that is on no clip. The assembled clip's frames are read back and
// each one is the frame the record timeline asks for.
#include "edl/edlapi.h"
#include "edl/edlpage.h"

#include "base/library.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "edit/dissolve.h"
#include "edit/timewarp.h"
#include "reels/clipstoretest.h"
#include "reels/cliptimecode.h"
#include "reels/reeldraw.h"
#include "reels/roles.h"
#include "reels/softedit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kProbe = 4000; // a byte of the flat part of every frame

// Clip of n frames on a reel whose frame i holds the count of its label (start + i) in its first
// word and the flat value shade(i) everywhere else.
ClipRecord* TapeClip(int reel, const char* name, int startCount, int n, int (*shade)(int)) {
    ClipRecord* c = ReelAllocateClip(reel, 0, -1);
    std::vector<uint8_t> pixels(FrameBufferSize);
    for (int i = 0; i < n; ++i) {
        std::memset(pixels.data(), shade(i), pixels.size());
        const int count = startCount + i;
        std::memcpy(pixels.data(), &count, sizeof count);
        const int frame = allocFreeFrame();
        WriteFrame(frame, pixels.data());
        ClipAllocateFrames(c, 1);
        ClipFramePtr->No = frame;
    }
    int h, m, s, f;
    TCFramesToInts(startCount, &h, &m, &s, &f, FCM_25);
    SetTimeCode(c, h, m, s, f, FCM_25);
    c->SoftClip->rename(name, 0);
    return c;
}

int ShadeA(int i) {
    return 20 + i;
}
int ShadeB(int i) {
    return 230 - i;
}

const char* const Programme = "TITLE: ASSEMBLY\n"
                              "001 A  V C     01:00:00:00 01:00:01:00 10:00:00:00 10:00:01:00\n"
                              "002 A  V C     01:00:01:00 01:00:01:00 10:00:01:00 10:00:01:00\n"
                              "002 B  V D 030 02:00:00:00 02:00:02:00 10:00:01:00 10:00:03:00\n"
                              "003 A  V C     01:00:03:00 01:00:03:10 10:00:03:00 10:00:03:10\n"
                              "M2  A  050.0   01:00:03:00\n"
                              "004 B  V C     02:00:03:00 02:00:03:01 10:00:03:10 10:00:03:20\n"
                              "M2  B  000.0   02:00:03:00\n"
                              "005 A  V C     01:00:04:00 01:00:04:10 10:00:03:20 10:00:04:05\n"
                              "M2  A  -025.0  01:00:04:00\n"
                              "006 ZZ V C     03:00:00:00 03:00:00:15 10:00:05:20 10:00:06:10\n"
                              "007 A  V C     01:00:01:00 01:00:01:10 10:00:06:10 10:00:06:20\n";

class EdlAssembly : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new ClipStoreForTest(700); }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        VideoStandard = VIDEO_STANDARD_PAL;
        saved_ = ClipHooks;
        savedPage_ = EdlPageHooks;
        ReelInstallClipHooks();
        SoftEditInstallClipHooks();
        ClipHooks.dissolveCompute = DissolveCompute;
        ClipHooks.dissolveRenderFrame = DissolveRenderFrame;
        ClipHooks.timewarpDoProcess = TimewarpDoProcess;
        EdlPageHooks.confirm = [] { return 1; };
        EdlPageHooks.pickDestination = [] { return RoleSet(ROLE_DESTINATION, 2, -1, 0); };
        EdlPageHooks.penInterrupt = [] { return 0; };
        EdlPageHooks.clearInterrupt = [] {};
        GlobalComputeMode = 1;
        DissolveOperation = 0;
        DissolveInfo.FieldMode = 0;
        TimewarpMixNumeric.value = 0;
        TimewarpFieldMode = 0;
        FillGapsMode = 0;
        std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", dir.path().c_str());
    }
    void TearDown() override {
        DeleteClipList();
        edl_forget();
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        ClipHooks = saved_;
        EdlPageHooks = savedPage_;
        GlobalComputeMode = 0;
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    static int Code(int frame) {
        std::vector<uint8_t> p(FrameBufferSize);
        ReadFrame(frame, p.data());
        int code;
        std::memcpy(&code, p.data(), sizeof code);
        return code;
    }
    static int Shade(int frame) {
        std::vector<uint8_t> p(FrameBufferSize);
        ReadFrame(frame, p.data());
        return p[kProbe];
    }
    testsupport::TempDir dir;
    static ClipStoreForTest* store_;
    ClipHookTable saved_;
    EdlPageHookTable savedPage_;
};
ClipStoreForTest* EdlAssembly::store_ = nullptr;

TEST_F(EdlAssembly, EveryFrameIsTheOneTheRecordTimelineAsksFor) {
    const int a0 = TCIntsToFrames(1, 0, 0, 0, FCM_25), b0 = TCIntsToFrames(2, 0, 0, 0, FCM_25);
    ClipRecord* a = TapeClip(0, "tape a", a0, 120, ShadeA);
    ClipRecord* b = TapeClip(1, "tape b", b0, 80, ShadeB);
    ClipStoreForTest::MakeClip(2, 2, 7); // the destination reel holds a clip already
    testsupport::WriteFile(dir / "assembly.edl", Programme);
    std::snprintf(Library_File, sizeof Library_File, "assembly");
    ASSERT_EQ(Raised([] { EDLLoad("assembly"); }), -1);
    ASSERT_EQ(EDLClipListCount(), 8); // A, B, A fast, B frozen, A reversed, black, ZZ, A
    ASSERT_EQ(Raised([] { EDLAssemble(); }), -1) << ERROR_Buffer;

    ASSERT_EQ(Clip[2].size(), 2u);
    ClipRecord* made = Clip[2].back();
    ASSERT_EQ(made->SoftClip, EDLAssembledClip());
    EXPECT_STREQ(made->name, "assembly");
    ASSERT_EQ(made->Frames, 170);
    char tc[TC_STRING_SIZE];
    ASSERT_TRUE(softGetTimecode(made->SoftClip, 1, 0, tc, nullptr));
    EXPECT_STREQ(tc, "10:00:00:00");

    auto entry = [&](int k) { return made->table[k].No; };
    for (int k = 0; k < 25; ++k)
        EXPECT_EQ(Code(entry(k)), a0 + k) << "cut from A, frame " << k;
    // The dissolve: each frame lies between its two pieces and moves towards the incoming one.
    int last = ShadeA(25);
    for (int i = 0; i < 30; ++i) {
        const int out = ShadeA(25 + i), in = ShadeB(i), got = Shade(entry(25 + i));
        EXPECT_GE(got, std::min(out, in) - 1) << "dissolve frame " << i;
        EXPECT_LE(got, std::max(out, in) + 1) << "dissolve frame " << i;
        EXPECT_GE(got, last - 1) << "dissolve frame " << i;
        last = got;
    }
    EXPECT_GT(Shade(entry(54)), ShadeA(54) + 100) << "the dissolve ends on the incoming piece";
    for (int k = 55; k < 75; ++k)
        EXPECT_EQ(Code(entry(k)), b0 + k - 25) << "B after the dissolve, frame " << k;
    // Twice the speed: every other source frame, shared with the source clip.
    const int fast = Code(entry(75));
    EXPECT_GE(fast, a0 + 74);
    EXPECT_LE(fast, a0 + 76);
    for (int k = 76; k < 85; ++k)
        EXPECT_EQ(Code(entry(k)), Code(entry(k - 1)) + 2) << "speed change, frame " << k;
    // The freeze repeats one framestore frame of B, the one at its source in.
    for (int k = 85; k < 95; ++k)
        EXPECT_EQ(entry(k), b->table[75].No) << "freeze, frame " << k;
    // The reverse piece runs backwards from its source in.
    for (int k = 95; k < 105; ++k)
        EXPECT_EQ(Code(entry(k)), a0 + 100 - (k - 95)) << "reverse, frame " << k;
    for (int k = 105; k < 145; ++k)
        EXPECT_EQ(entry(k), 9) << "the gap is black, frame " << k;
    for (int k = 145; k < 160; ++k) {
        EXPECT_EQ(entry(k), CLIP_BLACK_FRAME) << "the missing reel, frame " << k;
        EXPECT_TRUE(made->table[k].flags & CLIP_FRAME_STATE_2) << "frame " << k;
    }
    for (int k = 160; k < 170; ++k)
        EXPECT_EQ(Code(entry(k)), a0 + 25 + k - 160) << "last cut, frame " << k;
    // The sources keep their frames and places; the stand-ins made on the way stay off the
    // desktop, with the montage that uses them.
    EXPECT_EQ(a->Frames, 120);
    EXPECT_EQ(Clip[0].size(), 1u);
    EXPECT_EQ(Clip[1].size(), 1u);
}

TEST_F(EdlAssembly, APenPressKeepsWhatWasJoined) {
    const int a0 = TCIntsToFrames(1, 0, 0, 0, FCM_25);
    TapeClip(0, "tape a", a0, 120, ShadeA);
    testsupport::WriteFile(dir / "cuts.edl",
                           "001 A V C 01:00:00:00 01:00:01:00 10:00:00:00 10:00:01:00\n"
                           "002 Q V C 01:00:01:00 01:00:02:00 10:00:01:00 10:00:02:00\n"
                           "003 A V C 01:00:02:00 01:00:03:00 10:00:02:00 10:00:03:00\n");
    std::snprintf(Library_File, sizeof Library_File, "cuts");
    ASSERT_EQ(Raised([] { EDLLoad("cuts"); }), -1);
    static int polls;
    polls = 0;
    // The search polls once a member, the join once a member after the last: the press comes
    // at the second join.
    EdlPageHooks.penInterrupt = [] { return ++polls == 5 ? 1 : 0; };
    EXPECT_EQ(Raised([] { EDLAssemble(); }), 5);
    ASSERT_EQ(Clip[2].size(), 1u);
    EXPECT_STREQ(Clip[2][0]->name, "cuts");
    EXPECT_EQ(Clip[2][0]->Frames, 50); // the last two pieces
}

} // namespace
