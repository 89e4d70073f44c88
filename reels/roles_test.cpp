// Clip roles, clip sets and lookup by id or name: a set round trip, its errors (which change no
// role), clips of one name told apart by their ids, a clip brought back from reel 18 to the
// destination reel, frames clamped to the clip, and a page's set kept in the partition's clip
// directory across a restart (a damaged file keeps none).
#include "base/error.h"
#include "base/outsidefiletest.h"
#include "base/status.h"
#include "base/testhome.h"
#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "reels/roles.h"
#include "testsupport/testsupport.h"

#include "clip/softclip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// The kept sets' file in a directory of the test's own for as long as it lives, the sets in
// memory forgotten at its end.
struct KeptSetsDirectory {
    KeptSetsDirectory() {
        std::snprintf(StatusDirectory, sizeof StatusDirectory, "%s", dir.path().c_str());
    }
    ~KeptSetsDirectory() {
        StatusDirectory[0] = 0;
        ClipSetsForget();
    }
    std::filesystem::path path() const { return dir.path(); }
    testsupport::TempDir dir;
};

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

TEST_F(ClipSets, AFindThatIsRefusedLeavesEveryRoleAsItWas) {
    static ClipSetRecord set;
    set = ClipSetRecord{};
    ClipRecord* front = Named(0, 3, "front");
    Named(1, 3, "back");
    ClipRecord* other = Named(2, 3, "other");
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 1));
    ASSERT_TRUE(RoleSet(ROLE_BACK, 1, 0, 2));
    ClipSetSave(&set);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 2, 0, 0));
    ASSERT_TRUE(RoleSet(ROLE_BACK, 2, 0, 0));
    ClipDelete(1, 0); // the back is gone: the front is found, but no role may change
    EXPECT_EQ(Raised([] { ClipSetFind(&set); }), 332);
    EXPECT_NE(std::strstr(ERROR_Buffer, "Clip not found : back"), nullptr) << ERROR_Buffer;
    EXPECT_EQ(FrontClipPtr, other);
    EXPECT_EQ(BackClipPtr, other);
    EXPECT_NE(FrontClipPtr, front);
}

// A page's kept set is written beside the saved user state whenever it is saved, and read back
// on the page's first use after a restart (the sets in memory forgotten), the other pages' sets
// in the file left as they were. Its clips come back each in its own role, by id: two of one
// name (imports of two folders, a page's output named after its source), one with no name. A
// file that is missing, of another kind or version, or cut short keeps no set: Same refuses as
// on a fresh machine.
TEST_F(ClipSets, AKeptSetOutlivesARestartAndADamagedFileKeepsNone) {
    static ClipSetRecord page, other;
    ClipSetKeep(&page, "page");
    ClipSetKeep(&other, "other page");
    ClipSetsForget();
    const KeptSetsDirectory clips;
    ClipRecord* front = Named(0, 10, "shot_");
    ClipRecord* back = Named(1, 25, "shot_");
    ClipRecord* matte = Named(4, 2, "");
    front->SoftClip->setCreationTime(100);
    back->SoftClip->setCreationTime(200);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 6));
    ASSERT_TRUE(RoleSet(ROLE_BACK, 1, 0, 24));
    ASSERT_TRUE(RoleSet(ROLE_MATTE, 4, 0, 1));
    ClipSetSave(&page);
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 4, 0, 0));
    ClipSetSave(&other);
    const ClipSetRecord saved = page;

    ClipSetsForget();
    RolesClear();
    ASSERT_TRUE(ClipSetValid(&page));
    EXPECT_EQ(std::memcmp(&page, &saved, sizeof page), 0);
    ClipSetFind(&page);
    EXPECT_EQ(FrontClipPtr, front); // not the newer clip of its name
    EXPECT_EQ(FrontFrame, 6);
    EXPECT_EQ(BackClipPtr, back);
    EXPECT_EQ(BackFrame, 24);
    EXPECT_EQ(MatteClipPtr, matte);
    EXPECT_EQ(EffectClipPtr, nullptr);
    ASSERT_TRUE(ClipSetValid(&other));
    EXPECT_EQ(std::string(other.role[0].name), "");

    const std::filesystem::path file = clips.path() / ClipSetsFileName;
    const std::string whole = testsupport::ReadFile(file);
    const struct {
        const char* what;
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"missing", [](std::string) { return std::string(); }},
        {"another kind", [](std::string b) { return b.replace(0, 2, "PK"); }},
        {"another version", [](std::string b) { return b.replace(2, 2, std::string("\0\3", 2)); }},
        {"cut short", [](std::string b) { return b.substr(0, b.size() - 1); }},
    };
    for (const auto& k : cases) {
        const std::string bytes = k.damage(whole);
        std::filesystem::remove(file);
        if (!bytes.empty()) testsupport::WriteFile(file, bytes);
        ClipSetsForget();
        EXPECT_FALSE(ClipSetValid(&page)) << k.what;
        EXPECT_EQ(Raised([] { ClipSetFind(&page); }), 331) << k.what;
    }
}

// The clip directory is anyone's to put a name in: a ".clipsets" that is no plain file, or past
// the bound, is refused at once when a page reads its set back (error 365 naming it), and a save
// leaves it where it is, saying so, the set holding for the run.
TEST_F(ClipSets, AClipSetsNameThatIsNoFileIsRefusedAtOnceAndNeverReplaced) {
    static ClipSetRecord page;
    ClipSetKeep(&page, "refusing page");
    Named(0, 4, "front");
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 1));
    namespace fs = std::filesystem;
    OutsideMakeKinds(home_ / "kinds", "clipsets");
    for (const OutsideKind& k : OutsideKinds()) {
        SCOPED_TRACE(k.kind);
        const fs::path dir = home_ / "clips" / k.name, file = dir / ClipSetsFileName;
        fs::create_directories(dir);
        fs::rename(home_ / "kinds" / (std::string(k.name) + ".clipsets"), file);
        std::snprintf(StatusDirectory, sizeof StatusDirectory, "%s", dir.c_str());
        const bool growing = std::string(k.name) == "growing";
        std::unique_ptr<OutsideGrower> grower;
        if (growing) grower = std::make_unique<OutsideGrower>(file);
        ClipSetsForget();
        OutsideOutcome out = OutsideRun([] { ClipSetFind(&page); }, k.kind);
        EXPECT_LT(out.seconds, 1.0);
        // A growing file is read to its bound (no sets there) or is past it by now.
        if (growing)
            EXPECT_TRUE(out.raised == 331 || out.raised == 365) << out.raised;
        else
            EXPECT_EQ(out.raised, 365);
        if (k.words[0]) {
            EXPECT_NE(out.text.find(file.string()), std::string::npos) << out.text;
            EXPECT_NE(out.text.find(k.words), std::string::npos) << out.text;
        }
        if (growing) continue;
        const fs::file_status before = fs::symlink_status(file);
        testing::internal::CaptureStdout();
        out = OutsideRun([] { ClipSetSave(&page); }, k.kind);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_LT(out.seconds, 1.0);
        EXPECT_EQ(out.raised, -1) << out.text;
        EXPECT_NE(said.find(file.string() + " not saved: " + k.words), std::string::npos) << said;
        EXPECT_NE(page.valid, 0);
        EXPECT_EQ(fs::symlink_status(file).type(), before.type());
    }
    StatusDirectory[0] = 0;
    ClipSetsForget();
}

// A page's mode word goes with its kept set: saved with it, written again when only the mode
// changes, and given back with the set after a restart; a page that keeps no mode has its set
// back as before. A file of the first version (sets without a mode word) still gives its sets
// back, the page's mode left as it is.
TEST_F(ClipSets, AKeptModeComesBackWithItsSetAndAnOlderFileKeepsItsSets) {
    static ClipSetRecord page, plain;
    static int32_t mode = 1;
    ClipSetKeep(&page, "moded page", &mode);
    ClipSetKeep(&plain, "plain page");
    ClipSetsForget();
    const KeptSetsDirectory clips;
    ClipRecord* front = Named(0, 10, "front");
    ClipRecord* back = Named(1, 5, "back");
    ASSERT_TRUE(RoleSet(ROLE_FRONT, 0, 0, 1));
    ASSERT_TRUE(RoleSet(ROLE_BACK, 1, 0, 3));
    ClipSetSave(&page);
    ClipSetSave(&plain);
    mode = 0;
    ClipSetKeepMode(&page); // the page switched its mode after the save
    const ClipSetRecord saved = page;

    // A new run starts with the mode the set was kept with (1): the last use's mode comes back.
    // A mode switched before the set comes back (7) stays as switched.
    for (const auto& [at, expected] : {std::pair{1, 0}, std::pair{7, 7}}) {
        ClipSetsForget();
        RolesClear();
        mode = at;
        ASSERT_TRUE(ClipSetValid(&page));
        EXPECT_EQ(std::memcmp(&page, &saved, sizeof page), 0);
        EXPECT_EQ(mode, expected) << at;
        ASSERT_TRUE(ClipSetValid(&plain));
        ClipSetFind(&plain);
        EXPECT_EQ(FrontClipPtr, front);
        EXPECT_EQ(FrontFrame, 1);
        EXPECT_EQ(BackClipPtr, back);
        EXPECT_EQ(BackFrame, 3);
    }

    // The first version: the same sets without the word after each.
    const std::filesystem::path file = clips.path() / ClipSetsFileName;
    std::string bytes = testsupport::ReadFile(file);
    const size_t entry = 758, set = 754;
    ASSERT_EQ(bytes.size(), 8 + 2 * entry);
    std::string older = bytes.substr(0, 8);
    older[3] = 1;
    for (size_t i = 0; i < 2; ++i)
        older += bytes.substr(8 + i * entry, set);
    testsupport::WriteFile(file, older);
    ClipSetsForget();
    RolesClear();
    mode = 1;
    ASSERT_TRUE(ClipSetValid(&page));
    EXPECT_EQ(std::memcmp(&page, &saved, sizeof page), 0);
    EXPECT_EQ(mode, 1);
    ClipSetFind(&page);
    EXPECT_EQ(FrontFrame, 1);
    EXPECT_EQ(BackFrame, 3);
    // Saved again in another mode, the file is of the current version and keeps the other
    // page's set.
    mode = 5;
    ClipSetSave(&page);
    ClipSetsForget();
    ASSERT_TRUE(ClipSetValid(&plain));
    EXPECT_EQ(testsupport::ReadFile(file).size(), 8 + 2 * entry);
    mode = 1;
    ASSERT_TRUE(ClipSetValid(&page));
    EXPECT_EQ(mode, 5);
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
    // On the desktop it takes a name of its own: the desktop's "plate" stays the only one.
    EXPECT_STREQ(b->name, "plate2");
    EXPECT_STREQ(a->name, "plate");
    // By name, the newest of two of that name (one on the desktop, one off it).
    ClipRecord* c = Named(REEL_OFF_DESKTOP, 3, "plate");
    a->SoftClip->setCreationTime(100);
    c->SoftClip->setCreationTime(50);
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
