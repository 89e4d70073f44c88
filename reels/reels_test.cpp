// Clip records on the reels: frame tables and their growth, the reel 18/19 rules, the
// destination and insertion order, frame references, clearing and removing empty clips.
#include "base/error.h"
#include "clip/MoAudio.h"
#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

std::map<int, int> Refs; // references taken by entries, by frame

class Reels : public ::testing::Test {
protected:
    void SetUp() override { Refs.clear(); }
    // A clip at the end of a reel whose entries own frames first, first + 1, ...
    ClipRecord* Owning(int reel, int n, int first, const char* name = "") {
        ClipRecord* c = ReelAllocateClip(reel, n, -1);
        for (int i = 0; i < n; ++i) {
            c->table[i].No = first + i;
            ReelFrameRefs.incRef(first + i);
        }
        ClipSetName(c, name);
        return c;
    }
    ReelsForTest reels_{[](int f) { ++Refs[f]; }, [](int f) { --Refs[f]; }};
};

TEST_F(Reels, TablesGrowInBlocksOf25WithBlackEntries) {
    struct Case {
        int start, add, frames, capacity;
    } cases[] = {{0, 0, 0, 0},    {0, 1, 1, 25},   {0, 25, 25, 25},   {0, 26, 26, 50},
                 {24, 1, 25, 25}, {25, 1, 26, 50}, {10, 90, 100, 100}};
    for (const Case& k : cases) {
        ClipRecord* c = ReelAllocateClip(0, k.start, -1);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->marker, CLIP_MARKER);
        ClipFrameRecord* t = ClipAllocateFrames(c, k.add);
        EXPECT_EQ(t, c->table);
        EXPECT_EQ(c->Frames, k.frames) << k.start << "+" << k.add;
        EXPECT_EQ(c->capacity, k.capacity) << k.start << "+" << k.add;
        for (int i = 0; i < c->Frames; ++i) {
            EXPECT_EQ(c->table[i].No, CLIP_BLACK_FRAME);
            EXPECT_EQ(c->table[i].flags, 0u);
        }
        if (k.add) {
            EXPECT_EQ(ClipFramePtr, c->table + k.start); // the first new entry
        }
    }
}

TEST_F(Reels, EveryRolePointerFollowsAMovedTable) {
    ClipRecord* c = ReelAllocateClip(0, 25, -1);
    c->table[3].No = 42;
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 3));
    ASSERT_TRUE(RoleSet(ROLE_MATTE, 0, 0, 0));
    ClipAllocateFrames(c, 0); // no growth: nothing moves
    ClipFrameRecord* before = c->table;
    ClipAllocateFrames(c, 1);
    ASSERT_NE(c->table, before); // the table moved (a full block was outgrown)
    for (ClipFrameRecord* p : {FrontFramePtr, MatteFramePtr, DestinationFramePtr})
        EXPECT_EQ(p, c->table);
    EXPECT_EQ(FrontFramePtr[FrontFrame].No, 42);
    EXPECT_EQ(*FrontFrames, 26);
    EXPECT_EQ(ClipFramePtr, c->table + 25);
}

TEST_F(Reels, OutOfMemoryLeavesTheClipAndRolesAlone) {
    ClipRecord* c = ReelAllocateClip(0, 3, -1);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
    ClipFrameRecord* table = c->table;
    try {
        ClipAllocateFrames(c, INT32_MAX - 1);
        FAIL() << "no error";
    } catch (const ErrorJump& e) {
        EXPECT_EQ(e.number, 323);
    }
    EXPECT_EQ(c->table, table);
    EXPECT_EQ(c->Frames, 3);
    EXPECT_EQ(FrontFramePtr, table);
}

TEST_F(Reels, NewClipsAreInsertedAfterThePositionAndBecomeTheDestination) {
    ReelAllocateClip(2, 1, -1);                // a
    ReelAllocateClip(2, 1, -1);                // b
    ClipRecord* c = ReelAllocateClip(2, 1, 0); // after a
    EXPECT_EQ(Clip[2][1], c);
    EXPECT_EQ(DestinationReel, 2);
    EXPECT_EQ(DestinationClip, 1);
    EXPECT_EQ(DestinationClipPtr, c);
    EXPECT_EQ(DestinationFrames, &c->Frames);
    EXPECT_EQ(LastAllocatedClip, c);
    // Allocations after the destination come out in order.
    ClipRecord* d = ReelAllocateClip(2, 1, DestinationClip);
    ClipRecord* e = ReelAllocateClip(2, 1, DestinationClip);
    EXPECT_EQ(Clip[2][2], d);
    EXPECT_EQ(Clip[2][3], e);
    EXPECT_EQ(Reel[2].clips, 5);
    // Past the end or -1 appends; an empty reel starts at 0.
    EXPECT_EQ(Clip[2].back(), ReelAllocateClip(2, 1, 99));
    EXPECT_EQ(Clip[3][0], ReelAllocateClip(3, 1, 7));
    // A role keeps its clip when clips are inserted before it.
    ASSERT_TRUE(RoleSet(ROLE_BACK, 2, 2, 0));
    ReelAllocateClip(2, 1, 0);
    EXPECT_EQ(BackClip, 3);
    EXPECT_EQ(BackClipPtr, d);
    EXPECT_EQ(ReelAllocateClip(20, 1, -1), nullptr);
    EXPECT_EQ(ReelAllocateClip(-1, 1, -1), nullptr);
}

TEST_F(Reels, Reels18And19NeverBecomeTheDestination) {
    ClipRecord* a = ReelAllocateClip(4, 1, -1);
    for (int reel : {REEL_OFF_DESKTOP, REEL_SOFT_EDIT}) {
        ClipRecord* c = ReelAllocateClip(reel, 2, -1);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(Clip[reel][0], c);
        EXPECT_EQ(DestinationReel, 4);
        EXPECT_EQ(DestinationClipPtr, a);
        EXPECT_FALSE(RoleSet(ROLE_DESTINATION, reel, 0, 0));
        EXPECT_EQ(DestinationReel, 4);
    }
    // An empty part of a desktop reel asks for a new clip at the end.
    EXPECT_TRUE(RoleSet(ROLE_DESTINATION, 5, -1, 0));
    EXPECT_EQ(DestinationReel, 5);
    EXPECT_EQ(DestinationClip, -1);
    EXPECT_EQ(DestinationClipPtr, nullptr);
    EXPECT_EQ(*DestinationFrames, 0);
}

TEST_F(Reels, DeletingAClipReleasesItsReferencesAndItsRoles) {
    ClipRecord* keep = Owning(1, 2, 100);
    ClipRecord* gone = Owning(1, 3, 200);
    ClipAllocateFrames(gone, 1); // a black entry takes no reference
    gone->table[1].No = 100;     // shares a frame with the other clip
    ReelFrameRefs.incRef(100);
    --Refs[201];
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 1, 1, 2));
    ASSERT_TRUE(RoleSet(ROLE_VIEW, 1, 0, 0));
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 1, 1, 0));
    ClipDelete(1, 1);
    EXPECT_EQ(Refs[100], 1);
    EXPECT_EQ(Refs[200], 0);
    EXPECT_EQ(Refs[202], 0);
    EXPECT_EQ(Refs.count(8), 0u);
    EXPECT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(FrontClipPtr, nullptr);
    EXPECT_EQ(FrontFramePtr, nullptr);
    EXPECT_EQ(*FrontFrames, 0);
    EXPECT_EQ(ViewClipPtr, keep);
    EXPECT_EQ(DestinationReel, 1);
    EXPECT_EQ(DestinationClip, -1);
    EXPECT_EQ(LastAllocatedClip, nullptr);
    ClipDelete(1, 5); // out of range: nothing
    ClipDelete(25, 0);
    EXPECT_EQ(Clip[1].size(), 1u);
}

TEST_F(Reels, DeletingDropsTheClipObjectThroughItsServer) {
    MoClipServer server(0);
    MoClip::setServer(&server);
    ClipRecord* c = ReelAllocateClip(0, 1, -1);
    MoClip* object = c->SoftClip;
    const PbUId id = object->who();
    EXPECT_EQ(server.lookup(id), object);
    object->ref(); // someone else still uses it
    ClipDelete(0, 0);
    EXPECT_EQ(server.lookup(id), object);
    EXPECT_EQ(object->unrefServer(), 0);
    EXPECT_EQ(server.lookup(id), nullptr);
    MoClip::setServer(nullptr);
}

TEST_F(Reels, ClearingLeavesReels18And19) {
    for (int r = 0; r < REEL_MAX; ++r)
        Owning(r, 1, 1000 + r);
    ReelReDraw = 0;
    ReelsClear();
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r) {
        EXPECT_TRUE(Clip[r].empty()) << r;
        EXPECT_EQ(Refs[1000 + r], 0) << r;
    }
    EXPECT_EQ(Clip[REEL_OFF_DESKTOP].size(), 1u);
    EXPECT_EQ(Clip[REEL_SOFT_EDIT].size(), 1u);
    EXPECT_EQ(Refs[1018], 1);
    EXPECT_EQ(ReelReDraw, 1);
}

TEST_F(Reels, RemovingEmptyClipsKeepsAudioOffTheDesktop) {
    auto* audio = new MoAudio;
    audio->ref();
    ClipRecord* offDesk = ReelAllocateClip(REEL_OFF_DESKTOP, 0, -1); // an audio clip's record
    offDesk->SoftClip->unrefServer();
    offDesk->SoftClip = audio;
    ClipRecord* emptyVideo18 = ReelAllocateClip(REEL_OFF_DESKTOP, 0, -1);
    ClipRecord* full = ReelAllocateClip(3, 2, -1);
    ReelAllocateClip(3, 0, -1);
    ClipRecord* emptyAudioOnDesk = ReelAllocateClip(5, 0, -1);
    (void)emptyAudioOnDesk;
    ReelRemoveEmptyClips();
    ASSERT_EQ(Clip[REEL_OFF_DESKTOP].size(), 1u);
    EXPECT_EQ(Clip[REEL_OFF_DESKTOP][0], offDesk);
    EXPECT_NE(Clip[REEL_OFF_DESKTOP][0], emptyVideo18);
    ASSERT_EQ(Clip[3].size(), 1u);
    EXPECT_EQ(Clip[3][0], full);
    EXPECT_TRUE(Clip[5].empty());
}

TEST_F(Reels, SelectedFramesAreClearedOnEveryReel) {
    ClipRecord* a = ReelAllocateClip(0, 3, -1);
    ClipRecord* b = ReelAllocateClip(REEL_SOFT_EDIT, 2, -1);
    a->table[1].flags = CLIP_FRAME_SELECTED | 0x800;
    b->table[0].flags = CLIP_FRAME_SELECTED;
    ClipClearSelectedFrames();
    EXPECT_EQ(a->table[1].flags, 0x800u);
    EXPECT_EQ(b->table[0].flags, 0u);
}

TEST_F(Reels, NamesAreCutAndAbbreviated) {
    ClipRecord* c = ReelAllocateClip(0, 1, -1);
    struct Case {
        std::string name, shortName;
    } cases[] = {{"", ""},
                 {"shot 12", "shot 12"},
                 {std::string(23, 'a'), std::string(23, 'a')},
                 {std::string(17, 'a') + "take_07", "... take_07"},
                 {std::string(300, 'x') + "1234567", "... xxxxxxx"}};
    for (const Case& k : cases) {
        ClipSetName(c, k.name.c_str());
        EXPECT_EQ(std::strlen(c->name), std::min<size_t>(k.name.size(), 127));
        EXPECT_STREQ(c->shortName, k.shortName.c_str()) << k.name;
    }
}

TEST_F(Reels, LockStepsAndTapeBusyClipsRefuse) {
    ClipRecord* c = ReelAllocateClip(0, 2, -1);
    ReelClipToggleLock(c);
    EXPECT_EQ(c->state, 1);
    ReelClipToggleLock(c);
    EXPECT_EQ(c->state, 0);
    c->state = 2;
    EXPECT_THROW(ReelClipToggleLock(c), ErrorJump);
    EXPECT_EQ(c->state, 2);
    ReelClipToggleCollapsed(c);
    EXPECT_EQ(c->flags & CLIP_COLLAPSED, CLIP_COLLAPSED);
    ClipRecord* one = ReelAllocateClip(0, 1, -1);
    ReelClipToggleCollapsed(one);
    EXPECT_EQ(one->flags, 0);
}

// A clip a transfer writes into (2) or reads from (3) keeps its reel: erasing that reel, or every
// reel, is refused with the busy error before any clip goes; once the transfer has given the
// clip back the erasure goes ahead.
TEST_F(Reels, ErasingAReelWithAClipInTransferIsRefusedBeforeAnyClipGoes) {
    for (const int state : {2, 3})
        for (const bool all : {false, true}) {
            SCOPED_TRACE(std::string(all ? "every reel" : "one reel") + ", state " +
                         std::to_string(state));
            Owning(1, 2, 100, "before");
            ClipRecord* busy = Owning(1, 3, 200, "loading");
            Owning(1, 1, 300, "after");
            Owning(0, 1, 400, "elsewhere");
            busy->state = int16_t(state);
            int raised = -1;
            try {
                all ? ReelsClear() : ReelErase(1);
            } catch (const ErrorJump& e) {
                raised = e.number;
            }
            EXPECT_EQ(raised, 334);
            EXPECT_EQ(Clip[1].size(), 3u);
            EXPECT_EQ(Clip[0].size(), 1u);
            EXPECT_EQ(Refs[200], 1) << "the busy clip's frames are still held";
            busy->state = 0;
            ReelsClear();
            EXPECT_TRUE(Clip[0].empty() && Clip[1].empty());
            EXPECT_EQ(Refs[200], 0);
        }
}

TEST_F(Reels, TheClipModelReachesItsRecordThroughTheHooks) {
    const ClipHookTable saved = ClipHooks;
    ReelInstallClipHooks();
    ClipRecord* c = Owning(6, 3, 300);
    short reel = -1, pos = -1;
    EXPECT_EQ(c->SoftClip->getClipStructPtr(reel, pos), c);
    EXPECT_EQ(reel, 6);
    EXPECT_EQ(pos, 0);
    int count = 0;
    int* frames = c->SoftClip->getFramesToSave(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(frames[2], 302);
    delete[] frames;
    c->SoftClip->rename("plate", 0);
    EXPECT_STREQ(c->name, "plate");
    // Moving off the desktop and back; the destination names the new place on a desktop reel.
    EXPECT_EQ(c->SoftClip->move(REEL_OFF_DESKTOP, -1), 0);
    EXPECT_EQ(Clip[REEL_OFF_DESKTOP][0], c);
    EXPECT_EQ(c->SoftClip->move(7, -1), 0);
    EXPECT_EQ(DestinationReel, 7);
    EXPECT_EQ(DestinationClipPtr, c);
    // The destination never follows its clip off the desktop.
    EXPECT_EQ(c->SoftClip->move(REEL_OFF_DESKTOP, -1), 0);
    EXPECT_EQ(DestinationReel, 7);
    EXPECT_EQ(DestinationClip, -1);
    EXPECT_EQ(DestinationClipPtr, nullptr);
    // A restored clip takes a reference for each of its frames.
    auto* restored = new MoVSource;
    restored->ref();
    const int saved3[] = {400, 8, 401};
    EXPECT_EQ(restored->restoreFromSavedFrames(REEL_OFF_DESKTOP, -1, saved3, 3), 0);
    EXPECT_EQ(Refs[400], 1);
    EXPECT_EQ(Refs.count(8), 0u);
    restored->unref();
    ClipHooks = saved;
}

// At the end of the program the reels let go of every record, restored or made here, on the
// desktop or off it: each clip object gets its reference back and no frame loses one.
TEST_F(Reels, AtTheEndTheReelsFreeEveryRecordAndKeepTheFrames) {
    const ClipHookTable saved = ClipHooks;
    ReelInstallClipHooks();
    auto* restored = new MoVSource;
    restored->ref();
    const int frames[] = {500, 501};
    ASSERT_EQ(restored->restoreFromSavedFrames(3, -1, frames, 2), 0);
    ASSERT_EQ(restored->restoreFromSavedFrames(REEL_OFF_DESKTOP, -1, frames, 2), -1); // once only
    MoClip* made = Owning(REEL_SOFT_EDIT, 1, 600)->SoftClip;
    made->ref();
    Owning(0, 2, 700);
    ReelUnInit();
    for (int r = 0; r < REEL_MAX; ++r) {
        EXPECT_TRUE(Clip[r].empty()) << r;
        EXPECT_EQ(Reel[r].clips, 0) << r;
    }
    EXPECT_EQ(DestinationClipPtr, nullptr);
    EXPECT_EQ(LastAllocatedClip, nullptr);
    EXPECT_EQ(restored->unref(), 0);
    EXPECT_EQ(made->unref(), 0);
    EXPECT_EQ(Refs, (std::map<int, int>{{500, 1}, {501, 1}, {600, 1}, {700, 1}, {701, 1}}));
    ClipHooks = saved;
}

// A reel's scroll stays on its clips: one that points past them (the clip there was removed, a
// saved desktop from a longer reel) shows the last place; an empty reel shows its start. The
// arrows step by a clip: back to the start of the clip in the middle, then the clip before; on
// to the next clip, then the last frame of the last.
TEST_F(Reels, TheScrollStaysOnTheClipsAndTheArrowsStepByAClip) {
    Owning(4, 3, 100); // places 0-2
    Owning(4, 2, 110); // places 3-4
    struct Case {
        long scroll, kept, back, on;
    } cases[] = {{2, 2, 0, 3}, {0, 0, 0, 3},  {3, 3, 0, 4},
                 {4, 4, 3, 4}, {40, 4, 3, 4}, {-5, 0, 0, 3}};
    for (const Case& k : cases) {
        Reel[4].scroll = k.scroll;
        EXPECT_EQ(ReelKeepScrollOnClips(4), 5);
        EXPECT_EQ(Reel[4].scroll, k.kept) << k.scroll;
        ReelScrollByClip(4, -1);
        EXPECT_EQ(Reel[4].scroll, k.back) << k.scroll;
        Reel[4].scroll = k.kept;
        ReelScrollByClip(4, 1);
        EXPECT_EQ(Reel[4].scroll, k.on) << k.scroll;
    }
    Reel[4].scroll = 0;
    EXPECT_FALSE(ReelScrollByClip(4, -1)); // at the start already
    Reel[4].scroll = 4;
    EXPECT_FALSE(ReelScrollByClip(4, 1)); // at the end already
    ReelErase(4);
    Reel[4].scroll = 7;
    EXPECT_EQ(ReelKeepScrollOnClips(4), 0);
    EXPECT_EQ(Reel[4].scroll, 0);
    EXPECT_FALSE(ReelScrollByClip(4, 1));
}

} // namespace
