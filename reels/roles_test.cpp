// Clip roles, clip sets and lookup by id or name: a set round trip, its errors, a clip brought
// back from reel 18 to the destination reel, and frames clamped to the clip.
#include "base/error.h"
#include "base/testhome.h"
#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "reels/roles.h"

#include "clip/softclip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ClipSets : public ::testing::Test {
protected:
    void SetUp() override { ErrorInit(); }
    static ClipRecord* Named(int reel, int n, const char* name) {
        ClipRecord* c = ReelAllocateClip(reel, n, -1);
        ClipSetName(c, name);
        return c;
    }
    TestHome home_;
    ReelsForTest reels_;
};

TEST_F(ClipSets, ARoundTripSelectsTheSameClipsAtTheirFrames) {
    ClipRecord* front = Named(0, 10, "front");
    ClipRecord* back = Named(1, 5, "back");
    ClipRecord* view = Named(2, 3, "view");
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 7));
    ASSERT_TRUE(RoleSet(ROLE_BACK, 1, 0, 4));
    ASSERT_TRUE(RoleSet(ROLE_VIEW, 2, 0, 2));
    EXPECT_STREQ(ClipViewName, "view");
    ClipSetRecord set{};
    ClipSetSave(&set);
    EXPECT_NE(set.valid, 0);

    // The clips move about and the roles change; the set finds them again.
    Named(0, 2, "other");
    ClipRecord* moved = Clip[0][0];
    ReelMoveClip(moved, 3, -1);
    RolesClear();
    ASSERT_TRUE(RoleSet(ROLE_MATTE, 0, 0, 0));
    ClipSetFind(&set);
    EXPECT_EQ(FrontClipPtr, front);
    EXPECT_EQ(FrontReel, 3);
    EXPECT_EQ(FrontFrame, 7);
    EXPECT_EQ(BackClipPtr, back);
    EXPECT_EQ(BackFrame, 4);
    EXPECT_EQ(ViewClipPtr, view);
    EXPECT_EQ(MatteClipPtr, nullptr); // the set had no matte
    EXPECT_EQ(CurrentFrontFrame, -1);
}

TEST_F(ClipSets, ErrorsForASetNeverSavedAndAClipThatIsGone) {
    static ClipSetRecord set;
    set = ClipSetRecord{};
    EXPECT_EQ(Raised([] { ClipSetFind(&set); }), 331);
    Named(0, 2, "gone");
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 0));
    ClipSetSave(&set);
    ClipDelete(0, 0);
    EXPECT_EQ(Raised([] { ClipSetFind(&set); }), 332);
    EXPECT_EQ(Raised([] { ClipFind(ROLE_BACK, nullptr, "", 0); }), 332);
    EXPECT_NE(std::strstr(ERROR_Buffer, "Clip not found : <untitled>"), nullptr) << ERROR_Buffer;
}

TEST_F(ClipSets, LookupByIdBeforeNameAndBackFromReel18) {
    ClipRecord* a = Named(0, 4, "plate");
    ClipRecord* b = Named(REEL_OFF_DESKTOP, 6, "plate");
    int32_t id[3];
    ASSERT_TRUE(SoftClipGetID(b->SoftClip, id));
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 5, -1, 0));
    // By id: the clip off the desktop comes to the end of the destination reel.
    EXPECT_EQ(ClipFindByNameOrID(ROLE_EFFECT, id, "plate", 99), 1);
    EXPECT_EQ(EffectClipPtr, b);
    EXPECT_EQ(EffectReel, 5);
    EXPECT_EQ(EffectFrame, 5); // clamped to the last frame
    EXPECT_TRUE(Clip[REEL_OFF_DESKTOP].empty());
    // By name, the newest of two of that name.
    a->SoftClip->setCreationTime(100);
    b->SoftClip->setCreationTime(50);
    EXPECT_EQ(ClipFindByNameOrID(ROLE_FRONT, nullptr, "plate", -3), 1);
    EXPECT_EQ(FrontClipPtr, a);
    EXPECT_EQ(FrontFrame, 0);
    EXPECT_EQ(ClipFindByNameOrID(ROLE_FRONT, nullptr, "missing", 0), 0);
    EXPECT_EQ(FrontClipPtr, a); // unchanged
}

TEST_F(ClipSets, ClipManagementIsAskedWhenItIsThere) {
    const ClipHookTable saved = ClipHooks;
    static MoClip* found;
    ClipRecord* c = Named(4, 2, "x");
    found = c->SoftClip;
    ClipHooks.findClip = [](const PbUId&, const char*) { return found; };
    EXPECT_EQ(ClipFindByNameOrID(ROLE_BACK, nullptr, "anything", 1), 1);
    EXPECT_EQ(BackClipPtr, c);
    found = nullptr;
    EXPECT_EQ(ClipFindByNameOrID(ROLE_BACK, nullptr, "x", 1), 0);
    ClipHooks = saved;
}

} // namespace
