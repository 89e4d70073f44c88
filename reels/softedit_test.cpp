// Derived clips on the reels: the frame tables the builders give (inserts, replaces, cuts, copies,
// extracts, deleted frames, shot swaps), dissolve montages and timewarp clips rendered through
// stand-in editing hooks by compute mode, the background pass, a montage saved and loaded as a
// desktop would, commit and removal from the desktop, and the refusals that change nothing.
#include "base/error.h"
#include "clip/MoEdit.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "persist/PoStream.h"
#include "reels/reeldraw.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "reels/roles.h"
#include "reels/softedit.h"
#include "reels/softeditpage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// ReelsForTest's two callbacks raise and lower these counts, and NewFrame starts its frames at
// one. An entry stays at zero after its last release, so a later check still sees the frame.
std::map<int, int> HeldRefs; // references held, by frame
int NextFrame = 1000;        // frames the stand-in renderers make

struct TimewarpCall {
    const ClipRecord* src;
    int dstEntries;
    long length;
    float mix;
    int renderMode;
    long offset;
    Channel* channel;
};
std::vector<TimewarpCall> TimewarpCalls;
std::vector<std::string> TimewarpLoads;

// Sets the count directly instead of going through ReelFrameRefs. The table entry that receives
// the number takes over this one reference, so nothing may add another for the same entry.
int NewFrame() {
    HeldRefs[NextFrame] = 1; // as allocFreeFrame: one reference, the caller's
    return NextFrame++;
}

// A null record gives an empty list, so a clip that has no record fails a comparison instead of
// crashing the test.
std::vector<int> Numbers(const ClipRecord* c) {
    std::vector<int> n;
    for (int i = 0; c && i < c->Frames; ++i)
        n.push_back(c->table[i].No);
    return n;
}

// Both ends are included: Range(100, 105) is six numbers. A last below first gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

std::vector<int> Join(std::vector<std::vector<int>> parts) {
    std::vector<int> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Finds the record that belongs to a clip object, whichever reel it is on; the two null arguments
// say that reel and position are not wanted.
ClipRecord* RecordOf(MoClip* clip) {
    return ReelClipOfObject(clip, nullptr, nullptr);
}

// Zero means that f returned normally, so an edit refused through its return value also gives
// zero. An exception of another type passes through and fails the test.
int RaisedOrZero(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return 0;
}

// The clip server a desktop resolves its clips through; the reels are erased before it goes.
struct ServerScope {
    // Both classes get the same server. Objects made before this point are not registered with it,
    // so a test declares the scope before it makes its clips.
    ServerScope() {
        MoClipPointer::setServer(&server);
        MoClip::setServer(&server);
    }
    // The reels and the render queue are emptied while the server can still be reached, then what
    // is left is unregistered. Both static pointers are cleared last, before the member they point
    // at is destroyed.
    ~ServerScope() {
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        SoftEditTaskClear();
        server.unregisterAll();
        MoClipPointer::setServer(nullptr);
        MoClip::setServer(nullptr);
    }
    MoClipServer server{0};
};

// Runs the reels without a framestore or the editing module: frames are plain numbers, references
// are counted in HeldRefs, and the hooks below stand in for the renderers. A test compares frame
// numbers and reference counts, not pictures.
class SoftEdit : public ::testing::Test {
protected:
    void SetUp() override {
        HeldRefs.clear();
        NextFrame = 1000;
        TimewarpCalls.clear();
        TimewarpLoads.clear();
        saved_ = ClipHooks;
        ReelInstallClipHooks();
        SoftEditInstallClipHooks();
        ClipHooks.dissolveCompute = [](int i, int n, int, Channel*, float* w1, float* w2) {
            *w2 = float(i + 1) / float(n + 1);
            *w1 = 1 - *w2;
        };
        // The result carries the flags of both inputs without bit 0, so marks on the input frames
        // reach the rendered one. Tests can then show that a commit strips them.
        ClipHooks.dissolveRenderFrame = [](int, const ClipFrameRecord* a, const ClipFrameRecord* b,
                                           float, float, ClipFrameRecord* out) {
            out->No = NewFrame();
            out->flags = (a->flags | b->flags) & 0xFFFE;
        };
        // Fills only the entries that dst already has, so the caller must size the table before
        // the call. The source and the settings are recorded, not used.
        ClipHooks.timewarpDoProcess = [](const ClipRecord* src, ClipRecord* dst, long length,
                                         float mix, int mode, Channel* channel, long offset) {
            TimewarpCalls.push_back({src, dst->Frames, length, mix, mode, offset, channel});
            for (int i = 0; i < dst->Frames; ++i)
                dst->table[i].No = NewFrame();
            return 1;
        };
        // Returns the name it was given, as if the setup had been saved under exactly that name. A
        // timewarp's setup name can therefore be compared with its clip id.
        ClipHooks.timewarpSave = [](const char* name, const char*, int) { return name; };
        // Notes which setup was asked for and hands back no channel. The name in TimewarpLoads is
        // what shows that a render looked up the right curves.
        ClipHooks.timewarpLoadChannel = [](const char* name) {
            TimewarpLoads.push_back(name);
            return static_cast<Channel*>(nullptr);
        };
    }
    // The edited view is dropped and the queue emptied before the reels go, so no queued clip
    // outlives its reel. The hooks are restored last, so this clean-up still runs with those the
    // test used.
    void TearDown() override {
        SoftEditUnload(0);
        SoftEditTaskClear();
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        ClipHooks = saved_;
    }
    // A source clip at the end of a reel whose entries own frames first, first + 1, ...
    static MoClip* Source(int reel, int n, int first, const char* name = "") {
        // Position -1 appends to the reel. The pointer returned is borrowed: the reel keeps the
        // clip alive, and callers do not release it with objUnref.
        ClipRecord* c = ReelAllocateClip(reel, n, -1);
        for (int i = 0; i < n; ++i) {
            c->table[i].No = first + i;
            // The entry's own reference, taken by hand because the number is written straight into
            // the table. Without it, erasing the reel would take the count below zero.
            ReelFrameRefs.incRef(first + i);
        }
        c->SoftClip->rename(name, 0);
        return c->SoftClip;
    }
    // A new montage rendered by mode and placed at the end of a reel, which then holds it.
    static MoMontage* Placed(MoMontage* m, int mode, int reel) {
        // The render comes first because it creates the record that softMove then places. After
        // objUnref the returned pointer is valid only as long as the reel, or another user, holds
        // the montage.
        m->render(mode);
        softMove(m, short(reel), -1);
        objUnref(m);
        return m;
    }
    // Every frame is held once by its source clip and once more by each entry naming it.
    static void ExpectReferencesFollowEntries() {
        // Counts the entries on every reel, including the off-desktop and soft-edit reels, and
        // compares that with the references taken. A frame that no entry names must be back at
        // zero, so leaks and double releases both show.
        std::map<int, int> held;
        for (auto& reel : Clip)
            for (ClipRecord* c : reel)
                for (int i = 0; i < c->Frames; ++i)
                    if (c->table[i].No >= 10) ++held[c->table[i].No];
        for (auto& [frame, n] : HeldRefs)
            EXPECT_EQ(n, held[frame]) << "frame " << frame;
    }
    ClipHookTable saved_{};
    // Constructed before SetUp and destroyed after TearDown, so references given back while the
    // reels are erased are still counted.
    ReelsForTest reels_{[](int f) { ++HeldRefs[f]; }, [](int f) { --HeldRefs[f]; }};
};

// ---- The frame tables of the reel edits ------------------------------------------------------

TEST_F(SoftEdit, EditsGiveTheFrameTablesOfTheirRanges) {
    // One edit and the frame numbers it must give. make returns a clip holding one reference for
    // the loop below, and releases whatever it built on the way.
    struct Case {
        const char* what;
        std::function<MoClip*(MoClip* dst, MoClip* src)> make;
        std::vector<int> frames;
    };
    const std::vector<Case> cases = {
        {"insert (syntax 1) of source 10-19 after destination frame 5",
         [](MoClip* d, MoClip* s) { return montageInsert(d, 6, 5, s, 10, 19); },
         Join({Range(100, 105), Range(210, 219), Range(106, 129)})},
        {"replace (syntax 1) of destination 5-14 by source 10-19",
         [](MoClip* d, MoClip* s) { return montageInsert(d, 5, 14, s, 10, 19); },
         Join({Range(100, 104), Range(210, 219), Range(115, 129)})},
        {"first piece of a cut after frame 3 of a 10-frame clip",
         [](MoClip*, MoClip* s) {
             // Cuts a view instead of a source, so the pieces are built from a montage. Cutting at
             // 4 gives frames 0..3, which are 200 to 203. The piece must survive the release of
             // the view because its shots name the source.
             MoClip *a = nullptr, *b = nullptr;
             MoClip* ten = montageView(s, 0, 9);
             ten->render(0);
             softCut(ten, &a, &b, 4);
             objUnref(b);
             objUnref(ten);
             return a;
         },
         Range(200, 203)},
        {"second piece of that cut",
         [](MoClip*, MoClip* s) {
             // The cut leaves b with frames 4..19 of the source, and its first six are 204 to 209.
             // b is never rendered, so the view has to check its range against the length the
             // montage itself reports.
             MoClip *a = nullptr, *b = nullptr;
             softCut(s, &a, &b, 4);
             objUnref(a);
             MoClip* rest = montageView(b, 0, 5);
             objUnref(b);
             return rest;
         },
         Range(204, 209)},
        {"copy of a clip", [](MoClip* d, MoClip*) { return softDup(d, 1); }, Range(100, 129)},
        {"copy of a montage keeps its shots",
         [](MoClip* d, MoClip* s) {
             // The original is released before the copy is rendered, so the copy must have shots
             // of its own.
             MoMontage* m = montageSplice(d, 0, 1, s, 5, 6);
             MoClip* copy = softDup(m, 1);
             objUnref(m);
             return copy;
         },
         {100, 101, 205, 206}},
        {"frame moved out (extract)",
         [](MoClip* d, MoClip*) { return softExtract(d, 7, 7); },
         {107}},
        {"middle frame deleted",
         [](MoClip* d, MoClip*) { return montageSplice(d, 0, 0, d, 2, 2); },
         {100, 102}},
        {"view of a montage range that starts and ends inside its shots",
         [](MoClip* d, MoClip* s) {
             // The splice has 20 frames with its join at 10. Frames 8..11 therefore take the last
             // two of the first shot, 108 and 109, and the first two of the second, 200 and 201.
             MoMontage* m = montageSplice(d, 0, 9, s, 0, 9);
             MoMontage* v = montageView(m, 8, 11);
             objUnref(m);
             return v;
         },
         {108, 109, 200, 201}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoClip* dst = Source(0, 30, 100);
        MoClip* src = Source(1, 20, 200);
        MoClip* made = c.make(dst, src);
        ASSERT_NE(made, nullptr);
        // Mode 0 gives a montage its record, without which there would be no table to compare.
        made->render(0);
        ClipRecord* r = RecordOf(made);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Numbers(r), c.frames);
        short reel = -1;
        ReelClipOfObject(made, &reel, nullptr);
        EXPECT_EQ(reel, REEL_OFF_DESKTOP) << "a new clip waits off the desktop to be placed";
        ExpectReferencesFollowEntries();
        // The caller's reference goes before the reels are erased. Otherwise the clip could
        // outlive its record, and the zero counts checked next would not cover its full release.
        objUnref(made);
        for (int reel = 0; reel < REEL_MAX; ++reel)
            ReelErase(reel);
        for (auto& [frame, n] : HeldRefs)
            EXPECT_EQ(n, 0) << "frame " << frame << " still held after the reels were erased";
        HeldRefs.clear();
    }
}

TEST_F(SoftEdit, CutsAndBuildersRefuseRangesOutsideTheirClips) {
    MoClip* a = Source(0, 10, 100);
    MoClip* b = Source(0, 5, 200);
    MoClip *x = nullptr, *y = nullptr;
    // A cut at 10 of a 10-frame clip would leave the second piece empty, and a cut at 0 the first.
    // The largest position allowed here is 9.
    EXPECT_FALSE(softCut(a, &x, &y, 10)) << "nothing after the last frame";
    EXPECT_FALSE(softCut(a, &x, &y, 0));
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(montageInsert(a, 3, 2, b, 3, 5), nullptr) << "source out past its clip";
    // Inserting at 11 would need frames 0..10 in front of the new ones, and the clip ends at frame
    // 9.
    EXPECT_EQ(montageInsert(a, 11, 10, b, 0, 1), nullptr) << "destination past its clip";
    EXPECT_EQ(softExtract(a, 4, 10), nullptr);
    EXPECT_EQ(Clip[REEL_OFF_DESKTOP].size(), 0u) << "nothing was made";
}

// A shot swap whose new range would leave its clip changes nothing.
TEST_F(SoftEdit, ASwapOutsideTheShotsClipIsRefused) {
    MoClip* a = Source(0, 10, 100);
    MoClip* b = Source(0, 10, 200);
    MoMontage* m = montageSplice(a, 0, 4, b, 0, 4);
    m->render(0);
    const std::vector<int> before = Numbers(RecordOf(m));
    // Both ranges are five frames long like the shot they would replace, so only the clip's
    // bounds, 0..9, can be the reason for the refusal.
    EXPECT_FALSE(montageSetShotAt(m, 1, b, -2, 2));
    EXPECT_FALSE(montageSetShotAt(m, 1, b, 6, 10));
    // Assembled again because a wrongly changed shot would not show in the old table, only at the
    // next render.
    m->render(0);
    EXPECT_EQ(Numbers(RecordOf(m)), before);
    ASSERT_TRUE(montageSetShotAt(m, 1, b, 5, 9));
    m->render(0);
    EXPECT_EQ(Numbers(RecordOf(m)), Join({Range(100, 104), Range(205, 209)}));
    MoClip* at = nullptr;
    int pos = -1;
    // Frame 6 is the second frame of shot 1, which now starts at frame 5 of b, so the position is
    // 5 + 1 = 6.
    EXPECT_EQ(montageGetShotAt(m, 6, 0, &at, nullptr, nullptr, &pos), 1);
    EXPECT_EQ(at, b);
    EXPECT_EQ(pos, 6);
    int in = -1;
    EXPECT_EQ(softGetInputClipAt(m, 2, &in), a);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(softGetInputClipAt(a, 2, &in), nullptr) << "a source has no input";
    objUnref(m);
}

// ---- Dissolves and the background pass -------------------------------------------------------

TEST_F(SoftEdit, ADissolveMontageAssemblesAtOnceAndRendersInTheBackground) {
    MoClip* out = Source(0, 10, 100);
    MoClip* in = Source(0, 8, 200);
    // The dissolve covers the last four frames of the first shot and the first four of the second.
    // It starts at 10 - 4 = 6, and the second shot appears unmixed from its frame 4, number 204.
    MoMontage* m = montageDissolve(out, 0, 9, in, 0, 7, 4, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(softGetLength(m), 10 + 8 - 4);
    ASSERT_EQ(m->render(0), 0);
    ClipRecord* r = RecordOf(m);
    ASSERT_EQ(r->Frames, 14);
    EXPECT_EQ(Numbers(r), Join({Range(100, 105), {8, 8, 8, 8}, Range(204, 207)}))
        << "mode 0 leaves the transition's frames to render";
    for (int d = 0; d < 4; ++d) {
        const ClipFrameRecord& e = r->table[6 + d];
        EXPECT_TRUE(e.flags & CLIP_FRAME_DISSOLVE);
        EXPECT_EQ(e.dissolve, d) << "shown as D" << d + 1 << "/4";
        EXPECT_EQ(e.count, 4);
    }
    EXPECT_TRUE(r->table[6].flags & CLIP_FRAME_TICK) << "the span's two ends are marked";
    EXPECT_TRUE(r->table[9].flags & CLIP_FRAME_TICK);
    EXPECT_FALSE(r->table[7].flags & CLIP_FRAME_TICK);
    EXPECT_FALSE(r->table[3].flags & CLIP_FRAME_DISSOLVE);
    EXPECT_TRUE(r->table[0].flags & CLIP_FRAME_MARK_START);

    // Not before the delay; then the main loop's pass fills the placeholders.
    ASSERT_EQ(SoftEditTask, 1);
    // The argument is the time since the clip was queued, because queueing restarts the clock. One
    // microsecond short is not due; the exact delay is.
    EXPECT_FALSE(SoftEditTaskDue(SOFT_EDIT_DELAY_USEC - 1));
    EXPECT_TRUE(SoftEditExitBlocked()) << "exit waits for the pending render";
    ASSERT_TRUE(SoftEditTaskDue(SOFT_EDIT_DELAY_USEC));
    SoftEditTaskProcess();
    EXPECT_EQ(SoftEditTask, 0);
    EXPECT_FALSE(SoftEditExitBlocked());
    r = RecordOf(m);
    EXPECT_EQ(Numbers(r), Join({Range(100, 105), {1000, 1001, 1002, 1003}, Range(204, 207)}));
    for (int d = 0; d < 4; ++d) {
        EXPECT_TRUE(r->table[6 + d].flags & CLIP_FRAME_DISSOLVE);
        EXPECT_EQ(r->table[6 + d].dissolve, d);
        EXPECT_EQ(r->table[6 + d].count, 4);
    }
    // A rendered frame is expected to have exactly one reference, that of its table entry. The
    // transition's list of rendered frames therefore holds none of its own.
    ExpectReferencesFollowEntries();

    // Assembling again reuses the rendered frames; mode 1 renders them anew.
    m->render(0);
    // The first render used 1000 to 1003, so an unchanged 1004 proves that no frame was made.
    EXPECT_EQ(NextFrame, 1004);
    EXPECT_EQ(SoftEditTask, 0) << "nothing left to render";
    m->render(1);
    EXPECT_EQ(Numbers(RecordOf(m))[6], 1004);
    ExpectReferencesFollowEntries();
    EXPECT_EQ(HeldRefs[1000], 0) << "the frames of the earlier render are released";

    MoTransition* t = nullptr;
    int offset = -1;
    // The transition covers frames 6..9, so frame 8 lies at offset 2. The calls below use frames 2
    // and 11, one before it and one after it, to tell the three locators apart.
    EXPECT_EQ(montageGetTrxAt(m, 8, 0, &t, &offset), 0);
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(montageGetTrxAt(m, 2, 0, &t, nullptr), -1);
    EXPECT_EQ(montageGetTrxAt(m, 2, 2, &t, &offset), 0) << "the next one";
    EXPECT_EQ(montageGetTrxAt(m, 11, 1, &t, nullptr), -1);
    objUnref(m);
}

// The reel steps from transition to transition of the clips on it, and stays at either end.
TEST_F(SoftEdit, TheReelStepsBetweenTransitions) {
    MoClip* a = Source(0, 6, 100);
    MoClip* b = Source(0, 6, 200);
    Placed(montageDissolve(a, 0, 5, b, 0, 5, 2, 0, 0, nullptr), 0, 4); // dissolve at 4
    Placed(montageDissolve(b, 0, 3, a, 0, 3, 1, 0, 0, nullptr), 0, 4); // dissolve at 3
    ReelCenterClip(4, 0, 0);
    struct Step {
        int forwards;
        bool moved;
        int clip, frame;
    };
    // The steps depend on one another, as each starts where the last one stopped. The two refused
    // steps must leave the centre in place, or the step after them would land elsewhere.
    const Step steps[] = {{1, true, 0, 4}, {1, true, 1, 3},  {1, false, 1, 3},
                          {0, true, 0, 4}, {0, false, 0, 4}, {1, true, 1, 3}};
    for (const Step& s : steps) {
        EXPECT_EQ(ReelNavigateTransition(4, s.forwards), s.moved);
        EXPECT_EQ(Reel[4].centreClip, s.clip);
        EXPECT_EQ(Reel[4].centreFrame, s.frame);
    }
    EXPECT_FALSE(ReelNavigateTransition(5, 1)) << "an empty reel";
}

TEST_F(SoftEdit, WithoutTheEditingModuleMode1LeavesThePlaceholders) {
    ClipHooks.dissolveCompute = nullptr;
    ClipHooks.dissolveRenderFrame = nullptr;
    MoMontage* m =
        montageDissolve(Source(0, 5, 100), 0, 4, Source(0, 5, 200), 0, 4, 2, 0, 0, nullptr);
    EXPECT_EQ(m->render(1), -1);
    // Five frames less a dissolve of two put the first placeholder at index 3. The table is still
    // assembled although the render reports failure.
    EXPECT_EQ(Numbers(RecordOf(m))[3], 8);
    // The background pass itself renders with mode 1, so queueing a clip that fails there would
    // bring it back on every pass.
    EXPECT_EQ(SoftEditTask, 0) << "mode 1 does not queue what it cannot render";
    objUnref(m);
}

// ---- Timewarps -------------------------------------------------------------------------------

TEST_F(SoftEdit, ATimewarpRendersThroughTheTimewarpAndKeepsItsSetupUnderItsId) {
    ServerScope scope;
    MoClip* src = Source(0, 12, 100);
    // The length of -6 runs backwards and still means six entries. The mix, the mode and the
    // offset are unlike one another, so a swapped argument would show up in the recorded call.
    MoVTW* tw = timewarpCreate(src, 0.5f, 1, -6, nullptr, 2);
    ASSERT_NE(tw, nullptr);
    const std::string id = tw->who().toString();
    EXPECT_EQ(tw->getSetupName(), id) << "the page's setup is saved under the clip's id";

    ASSERT_EQ(tw->render(0), 0);
    ClipRecord* r = RecordOf(tw);
    EXPECT_EQ(Numbers(r), std::vector<int>(6, 8));
    EXPECT_TRUE(r->table[0].flags & CLIP_FRAME_TIMEWARP);
    // Assembling with mode 0 must not reach the editing module; it only fills in placeholders and
    // queues the clip.
    EXPECT_TRUE(TimewarpCalls.empty());
    EXPECT_EQ(SoftEditTask, 1);

    ASSERT_EQ(tw->render(1), 0);
    ASSERT_EQ(TimewarpCalls.size(), 1u);
    const TimewarpCall& call = TimewarpCalls[0];
    EXPECT_EQ(call.src, RecordOf(src));
    EXPECT_EQ(call.dstEntries, 6) << "|length| entries are there before the render";
    EXPECT_EQ(call.length, -6);
    EXPECT_FLOAT_EQ(call.mix, 0.5f);
    EXPECT_EQ(call.renderMode, 1);
    EXPECT_EQ(call.offset, 2);
    EXPECT_EQ(TimewarpLoads, std::vector<std::string>{id});
    EXPECT_EQ(Numbers(RecordOf(tw)), Range(1000, 1005));
    EXPECT_TRUE(RecordOf(tw)->table[5].flags & CLIP_FRAME_TIMEWARP);

    // Saved and read back, it still finds its setup under the same id.
    PoDeviceMemory mem(256, 256);
    {
        // The inner block ends the output stream before its bytes are read back.
        PoOutput o(mem);
        o << static_cast<PoBase*>(tw);
    }
    PoMemoryStream s(mem.data(), mem.size());
    PoInput i(s);
    PoBase* read = nullptr;
    i >> read;
    ASSERT_TRUE(read && read->isA(MB_CLASS_VTW));
    auto* again = static_cast<MoVTW*>(read);
    EXPECT_EQ(again->getSetupName(), id);
    EXPECT_EQ(again->getLength(), -6);
    // Forgets the load made by the first object, so the single name expected below can only come
    // from the one read back.
    TimewarpLoads.clear();
    ASSERT_EQ(again->render(1), 0);
    EXPECT_EQ(TimewarpLoads, std::vector<std::string>{id});
    again->unref();

    // A changed setting shows frame 8 again until the background pass renders it.
    const struct {
        const char* what;
        std::function<void()> change;
        float mix;
        int mode;
    } changes[] = {
        {"mix", [&] { timewarpSetMixFactor(tw, 0.25f); }, 0.25f, 1},
        {"render mode", [&] { timewarpSetRenderMode(tw, 0); }, 0.25f, 0},
        {"channel", [&] { timewarpSetChannel(tw, nullptr); }, 0.25f, 0},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TimewarpCalls.clear();
        c.change();
        // No render is called here; the setter itself must have put the placeholders into the
        // table.
        EXPECT_EQ(Numbers(RecordOf(tw)), std::vector<int>(6, 8));
        // Called directly, without waiting for the delay: the pass renders what is queued, and
        // whether it is due is decided by SoftEditTaskDue.
        SoftEditTaskProcess();
        ASSERT_EQ(TimewarpCalls.size(), 1u);
        EXPECT_FLOAT_EQ(TimewarpCalls[0].mix, c.mix);
        EXPECT_EQ(TimewarpCalls[0].renderMode, c.mode);
        SoftTimewarpInfo info{};
        ASSERT_TRUE(timewarpGetInfo(tw, &info));
        EXPECT_EQ(info.length, -6);
        EXPECT_EQ(info.setup, id);
    }
    ExpectReferencesFollowEntries();
    EXPECT_FALSE(timewarpGetInfo(src, nullptr));
    objUnref(tw);
}

// ---- A montage through the persistent store ---------------------------------------------------

TEST_F(SoftEdit, AMontageSurvivesADesktopSaveAndLoad) {
    ServerScope scope;
    MoClipServer& server = scope.server;
    MoClip* a = Source(0, 10, 100, "outgoing");
    MoClip* b = Source(0, 8, 200, "incoming");
    // Shots of 8 and 8 frames with a dissolve of 3 put the transition at 8 - 3 = 5. Type 1 is used
    // so that a type lost in the store would show as 0.
    MoMontage* m = montageDissolve(a, 2, 9, b, 0, 7, 3, 1, 0, nullptr);
    m->render(1);
    softMove(m, 1, -1);
    const std::vector<int> before = Numbers(RecordOf(m));
    int count = 0;
    // The frame numbers are taken while the montage still has its record. The array belongs to the
    // caller, which frees it with delete[] after the restore.
    int* frames = m->getFramesToSave(count);
    // A copy, because the montage is destroyed before the id is looked up.
    const PbUId id = m->who();
    PoDeviceMemory mem(512, 512);
    {
        PoOutput o(mem);
        o << static_cast<PoBase*>(m);
    }
    // Reel 1 still holds the montage after this release, so it is the erase that ends it. Its
    // sources stay on reel 0, where the loaded shots must find them.
    objUnref(m);
    ReelErase(1); // the desktop's reel cleared: the montage is gone
    EXPECT_EQ(server.lookup(id), nullptr);

    PoMemoryStream s(mem.data(), mem.size());
    PoInput in(s);
    PoBase* read = nullptr;
    in >> read;
    ASSERT_TRUE(in.ok());
    ASSERT_TRUE(read && read->isA(MB_CLASS_MONTAGE));
    auto* loaded = static_cast<MoMontage*>(read);
    // Must come before the render: it gives the clip a record holding the saved frames, and a
    // transition's frames are reused only while some clip holds them. Rendering first would show
    // frame 8 in their place.
    ASSERT_EQ(loaded->restoreFromSavedFrames(1, -1, frames, count), 0);
    delete[] frames;
    const int rendered = NextFrame;
    ASSERT_EQ(loaded->render(0), 0);
    EXPECT_EQ(NextFrame, rendered) << "the transition's frames come back rendered";
    EXPECT_EQ(Numbers(RecordOf(loaded)), before);
    ASSERT_EQ(loaded->getNumberShots(), 2);
    EXPECT_EQ(loaded->getShot(0)->clip().get(), a) << "shots find their clips again";
    EXPECT_EQ(loaded->getShot(0)->getFirst(), 2);
    EXPECT_EQ(loaded->getShot(1)->clip().get(), b);
    ASSERT_EQ(loaded->getNumberTransitions(), 1);
    const MoTransition* t = loaded->getTransition(0);
    EXPECT_EQ(t->position, 5);
    EXPECT_EQ(t->length, 3);
    EXPECT_EQ(t->type, 1);
    EXPECT_TRUE(t->isA(MB_CLASS_DISSOLVE));
    EXPECT_EQ(RecordOf(loaded)->table[6].dissolve, 1);
    loaded->unref();
}

// A stored montage is outside input: a transition that does not fit its shots is left out, and
// rendered frames no clip holds any more are not taken again (nor referenced).
TEST_F(SoftEdit, AStoredMontageThatDisagreesWithItselfIsAssembledSafely) {
    MoClip* a = Source(0, 5, 100);
    MoClip* b = Source(0, 4, 200);
    struct Case {
        const char* what;
        int position, length;
        std::vector<int32_t> rendered;
        std::vector<int> frames;
    };
    // The first two rows lose their transition, since one needs 5 frames of a 4-frame shot and the
    // other starts before frame 0. The last two fit, so the frame numbers alone decide between
    // placeholders and reuse: 101 and 203 are held by the source clips.
    const std::vector<Case> cases = {
        {"longer than the next shot", 0, 5, {}, Join({Range(100, 104), Range(200, 203)})},
        {"outside the earlier shot", -2, 7, {}, Join({Range(100, 104), Range(200, 203)})},
        {"frames given back", 3, 2, {54321, 54322}, Join({{100, 101, 102, 8, 8}, {202, 203}})},
        {"frames still held", 3, 2, {101, 203}, Join({{100, 101, 102, 101, 203}, {202, 203}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put together by hand, because the builders would refuse such a transition. ref takes the
        // reference that unref gives back at the end of the loop.
        auto* m = new MoMontage();
        m->ref();
        m->addShot(new MoShot(a, 0, 4));
        m->addShot(new MoShot(b, 0, 3));
        auto* t = new MoDissolve();
        t->position = c.position;
        t->length = c.length;
        t->frames = c.rendered;
        m->addTransition(t);
        m->render(0);
        EXPECT_EQ(Numbers(RecordOf(m)), c.frames);
        ExpectReferencesFollowEntries();
        // Uses count because indexing the map would create the entry. No entry means that no
        // reference to this frame was ever taken or dropped.
        EXPECT_EQ(HeldRefs.count(54321), 0u);
        ReelErase(REEL_OFF_DESKTOP);
        // The row with placeholders has queued the montage, so it must leave the queue before its
        // last release.
        SoftEditTaskClear();
        m->unref();
    }
}

// ---- Commit and removal from the desktop -----------------------------------------------------

TEST_F(SoftEdit, CommitMakesASourceClipInTheEditedClipsPlace) {
    MoClip* a = Source(0, 6, 100, "edited");
    MoClip* b = Source(0, 6, 200);
    // Placed with mode 0, so entries 4 and 5 are still frame 8 here. The numbers 1000 and 1001
    // checked below can only come from the commit's own render.
    MoMontage* m = Placed(montageDissolve(a, 0, 5, b, 0, 5, 2, 0, 0, nullptr), 0, 2);
    ClipRecord* c = SoftClipCommit(m, 2, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(Clip[2].size(), 1u) << "the committed clip takes the montage's place";
    EXPECT_EQ(Clip[2][0], c);
    EXPECT_TRUE(c->SoftClip->isA(MB_CLASS_VSOURCE));
    EXPECT_FALSE(c->SoftClip->isA(MB_CLASS_VEDIT));
    EXPECT_STREQ(c->name, "edited");
    EXPECT_EQ(Numbers(c), Join({Range(100, 103), {1000, 1001}, Range(202, 205)}))
        << "rendered fully before it is committed";
    // Entry 4 was the start of the dissolve. A committed clip is a plain source, so the marks of
    // the assembled table must not come along.
    EXPECT_EQ(c->table[4].flags & SOFT_FRAME_MARKS, 0u);
    ExpectReferencesFollowEntries();
}

TEST_F(SoftEdit, ARemovedClipStaysOffTheDesktopWhileAnotherUsesIt) {
    MoClip* a = Source(0, 5, 100);
    MoClip* lone = Source(0, 3, 300);
    // The montage uses only the clip a, which makes that one still needed and the other free to
    // go.
    MoMontage* m = montageSplice(a, 0, 2, a, 3, 4);
    m->render(0);
    SoftClipRemoveFromDesktop(a);
    short reel = -1;
    ASSERT_NE(ReelClipOfObject(a, &reel, nullptr), nullptr);
    EXPECT_EQ(reel, REEL_OFF_DESKTOP) << "the montage still shows its frames";
    SoftClipRemoveFromDesktop(lone);
    EXPECT_EQ(Clip[0].size(), 0u);
    EXPECT_EQ(HeldRefs[300], 0) << "a clip nothing uses is deleted";
    // One reference belongs to the source clip's entry, now off the desktop, and one to the
    // montage's.
    EXPECT_EQ(HeldRefs[100], 2);
    objUnref(m);
}

// ---- Refusals --------------------------------------------------------------------------------

TEST_F(SoftEdit, BadEditsAreRefusedWithANumberedErrorAndChangeNothing) {
    MoClip* a = Source(0, 10, 100);
    MoClip* b = Source(0, 6, 200);
    MoMontage* m = montageDissolve(a, 4, 9, b, 0, 5, 3, 0, 0, nullptr);
    m->render(0);
    const std::vector<int> before = Numbers(RecordOf(m));
    // Records the shot ranges and the transition's position as well as the table. A refused edit
    // that had already changed a shot would be caught here even before the next render.
    auto ranges = [&] {
        std::vector<int> v;
        for (int k = 0; k < m->getNumberShots(); ++k)
            v.insert(v.end(), {m->getShot(k)->getFirst(), m->getShot(k)->getLast()});
        v.push_back(m->getTransition(0)->position);
        return v;
    };
    const std::vector<int> shots = ranges();
    // Its source is the montage itself, so putting this timewarp into a shot closes a loop that a
    // look at the shot's own clip would miss.
    MoVTW* tw = timewarpCreate(m, 1.0f, 0, 5, nullptr, 0);
    struct Case {
        const char* what;
        std::function<void()> edit;
        int error;
    };
    const std::vector<Case> cases = {
        {"trim past the clip's end",
         [&] {
             montageSetShotRanges(m, {{0, 4, 10}});
         },
         410},
        {"trim past the clip's start",
         [&] {
             montageSetShotRanges(m, {{1, -1, 5}});
         },
         410},
        {"shot shorter than its transition",
         [&] {
             // The range 0..1 lies inside the clip but has two frames against a dissolve of three,
             // so the length is refused, not the range.
             montageSetShotRanges(m, {{1, 0, 1}});
         },
         411},
        {"transition longer than the outgoing shot",
         [&] { montageDissolve(a, 0, 2, b, 0, 5, 4, 0, 0, nullptr); }, 411},
        {"transition of no frames", [&] { montageDissolve(a, 0, 5, b, 0, 5, 0, 0, 0, nullptr); },
         411},
        {"montage as its own shot", [&] { montageSetShotAt(m, 0, m, 0, 1); }, 412},
        {"montage in a shot through a timewarp", [&] { montageSetShotAt(m, 1, tw, 0, 4); }, 412},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RaisedOrZero(c.edit), c.error);
        EXPECT_EQ(ranges(), shots);
        // Shows that the refused edit does not turn up at the next assembly either.
        m->render(0);
        EXPECT_EQ(Numbers(RecordOf(m)), before);
    }
    objUnref(tw);
    objUnref(m);
}

// A montage of a clip and itself, each half a clip's longest and a frame, would be longer than a
// clip can hold: refused (error 324) before a montage is made, as a splice or an insert of its
// halves. The clip is of the reserved black frame, which takes no references.
TEST_F(SoftEdit, AMontageLongerThanAClipCanHoldIsRefused) {
    // One frame more than half, so two of them are too long whether the maximum is odd or even.
    // With a maximum of 10 the clip would have 6 frames, the splice 12, and the fitting one below
    // 2 * (3 + 1) = 8.
    ClipRecord* half = ReelAllocateClip(0, CLIP_FRAMES_MAX / 2 + 1, -1);
    ASSERT_NE(half, nullptr);
    MoClip* c = half->SoftClip;
    const int n = half->Frames;
    EXPECT_EQ(RaisedOrZero([&] { montageSplice(c, 0, n - 1, c, 0, n - 1); }), 324);
    EXPECT_EQ(RaisedOrZero([&] { montageInsert(c, 5, 4, c, 0, n - 1); }), 324);
    // Its halves fit.
    MoMontage* fits = montageSplice(c, 0, n / 2, c, 0, n / 2);
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(softGetLength(fits), 2 * (n / 2 + 1));
    objUnref(fits);
    ClipDelete(0, 0);
}

// ---- The soft-edit reel ----------------------------------------------------------------------

TEST_F(SoftEdit, HotKeysEditTheViewOnReel19AndLeavingPutsItInPlace) {
    MoClip* a = Source(0, 10, 100, "scene");
    MoClip* b = Source(0, 10, 200);
    // Shots of 8 and 8 frames with a dissolve of 2 make 14 frames, and the dissolve sits at 6 and
    // 7.
    MoMontage* m = Placed(montageDissolve(a, 0, 7, b, 2, 9, 2, 0, 0, nullptr), 1, 3);
    ASSERT_TRUE(RoleSet(ROLE_VIEW, 3, 0, 3));
    ASSERT_EQ(RaisedOrZero(SoftEditLoadReel), 0);
    ASSERT_EQ(Clip[REEL_SOFT_EDIT].size(), 1u);
    ClipRecord* view = Clip[REEL_SOFT_EDIT][0];
    EXPECT_EQ(Numbers(view), Numbers(RecordOf(m))) << "the view shows the clip as it is";
    EXPECT_EQ(SoftEditFrame, 3);
    EXPECT_TRUE(SoftEditExitBlocked()) << "no exit while the panel is on";

    // At frame 3 (shot 0): one more frame out, the dissolve follows and renders later.
    SoftEditHotKey(SOFT_TRIM_ADD_OUT);
    // The first shot now ends at its frame 8, which moves the dissolve on to 7 and 8. The second
    // shot keeps its range, so the table still ends with 204 to 209.
    EXPECT_EQ(view->Frames, 15);
    EXPECT_EQ(Numbers(view), Join({Range(100, 106), {8, 8}, Range(204, 209)}));
    EXPECT_EQ(SoftEditTask, 1);
    SoftEditTaskProcess();
    EXPECT_EQ(Numbers(view), Join({Range(100, 106), {1002, 1003}, Range(204, 209)}));

    // Moves, and the ends of a clip refused.
    SoftEditHotKey(SOFT_NEXT_TRX);
    EXPECT_EQ(SoftEditFrame, 7);
    SoftEditHotKey(SOFT_CLIP_START);
    // The shot used here is the earlier one of the dissolve at frame 7, so the move goes to 0 and
    // not to the later shot's start at 7.
    EXPECT_EQ(SoftEditFrame, 0);
    // The first shot already begins at frame 0 of its clip, so there is no frame left to add
    // before it.
    EXPECT_EQ(RaisedOrZero([] { SoftEditHotKey(SOFT_TRIM_ADD_IN); }), 410);
    EXPECT_EQ(RaisedOrZero([] { SoftEditHotKey(SOFT_SLIDE_FWD_IN); }), 410) << "b has no frame 10";
    EXPECT_EQ(Numbers(view)[9], 204);
    SoftEditHotKey(SOFT_SLIDE_BWD_IN);
    // Entry 9 is the second shot's third frame. Its range moved from 2..9 to 1..8, so the entry
    // shows b's frame 3 instead of 4, and the length stays the same.
    EXPECT_EQ(Numbers(view)[9], 203) << "the next shot slipped back by one";
    EXPECT_EQ(view->Frames, 15);
    SoftEditHotKey(SOFT_CLIP_END);
    // The last frame of the first shot, which is also the last of the dissolve. The clip as a
    // whole runs on to frame 14.
    EXPECT_EQ(SoftEditFrame, 8);
    const std::vector<int> edited = Numbers(view);

    EXPECT_EQ(SoftEditGetClipStruct(), view);
    EXPECT_EQ(SoftEditGetTWSoftClip(), nullptr) << "no timewarp shot here";
    SoftEditUnload(1);
    EXPECT_EQ(SoftEditGetClipStruct(), nullptr);
    EXPECT_EQ(SoftEditMenuEnabled, 0);
    EXPECT_TRUE(Clip[REEL_SOFT_EDIT].empty());
    ASSERT_EQ(Clip[3].size(), 1u) << "the edited clip took the original's place";
    EXPECT_NE(Clip[3][0]->SoftClip, m);
    EXPECT_STREQ(Clip[3][0]->name, "scene");
    std::vector<int> now = Numbers(Clip[3][0]);
    // Both lists get frame 8 at the dissolve, so the comparison covers the cut itself and does not
    // depend on which of the two has been rendered.
    now[7] = now[8] = 8; // its slid transition is rendered in the background
    std::vector<int> was = edited;
    was[7] = was[8] = 8;
    EXPECT_EQ(now, was);
    SoftEditTaskProcess();
    ExpectReferencesFollowEntries();
}

// Leaving without committing drops the edited view, also while its render is still pending.
TEST_F(SoftEdit, AnEditLeftUncommittedLeavesNothingBehind) {
    MoClip* a = Source(0, 6, 100);
    MoClip* b = Source(0, 6, 200);
    Placed(montageDissolve(a, 0, 4, b, 0, 5, 2, 0, 0, nullptr), 1, 3);
    ASSERT_TRUE(RoleSet(ROLE_VIEW, 3, 0, 1));
    SoftEditLoadReel();
    // The trim leaves the view with placeholders and in the queue, which is the state this test
    // wants to leave from.
    SoftEditHotKey(SOFT_TRIM_ADD_OUT);
    ASSERT_EQ(SoftEditTask, 1);
    SoftEditUnload(0);
    EXPECT_TRUE(Clip[REEL_SOFT_EDIT].empty());
    EXPECT_TRUE(Clip[REEL_OFF_DESKTOP].empty()) << "the view is not kept off the desktop";
    // Runs the pass after the view is gone: a clip still in the queue would be rendered here, or
    // touched after its end.
    SoftEditTaskProcess();
    EXPECT_EQ(Clip[3].size(), 1u);
    ExpectReferencesFollowEntries();
}

// A timewarp shot edited through the timewarp page comes back to the soft-edit reel: its new
// setting renders in the background, and leaving puts the edit in place.
TEST_F(SoftEdit, ATimewarpShotOnTheSoftEditReelIsRenderedAgainWhenItsSettingsChange) {
    MoClip* src = Source(0, 8, 100, "run");
    MoVTW* tw = timewarpCreate(src, 1.0f, 0, 4, nullptr, 0);
    MoMontage* m = Placed(montageSplice(src, 0, 1, tw, 0, 3), 1, 2);
    // The montage's shot now keeps the timewarp alive.
    objUnref(tw);
    ASSERT_TRUE(RoleSet(ROLE_VIEW, 2, 0, 3));
    SoftEditLoadReel();
    // The view names the same timewarp object, not a copy, so a setting changed through this
    // pointer reaches the shot being edited.
    ASSERT_EQ(SoftEditGetTWSoftClip(), tw) << "frame 3 is in the timewarp's shot";
    TimewarpCalls.clear();
    timewarpSetMixFactor(SoftEditGetTWSoftClip(), 0.5f);
    // Assembles the view again after the change, so that it takes over the timewarp's placeholders
    // in place of the earlier frames.
    SoftEditRender(SoftEditMontage, REEL_SOFT_EDIT, -1);
    ClipRecord* view = SoftEditGetClipStruct();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Numbers(view), Join({{100, 101}, {8, 8, 8, 8}}));
    SoftEditTaskProcess();
    ASSERT_EQ(TimewarpCalls.size(), 1u);
    EXPECT_FLOAT_EQ(TimewarpCalls[0].mix, 0.5f);
    // The pass made four frames, and the first of them must be at entry 2, where the timewarp's
    // shot begins. The view can only show it if the timewarp is rendered before the view is
    // assembled.
    EXPECT_EQ(Numbers(view)[2], NextFrame - 4) << "the montage shows the new frames";
    SoftEditUnload(1);
    ASSERT_EQ(Clip[2].size(), 1u);
    EXPECT_NE(Clip[2][0]->SoftClip, m) << "the edit took the montage's place";
    ExpectReferencesFollowEntries();
}

} // namespace
