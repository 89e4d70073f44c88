// The scene editor's commands on a small scene: stepping by type, deleting, copying, hiding a
// branch, collapsing and the redraws they ask for.
#include "coEditorCommands.h"

#include "coEditor.h"
#include "coNode.h"
#include "coNodeTestSupport.h"

#include "chanedit/editor.h"
#include "channel/channel.h"

#include <gtest/gtest.h>

namespace {

// Drives the commands on a real editor and checks the selection, node flags, database size and
// number of redraws requested. The fixture builds a fresh five-node scene for each test and checks
// the graph before disposing of it. This counter sits outside the fixture because the expose
// callback is a plain function pointer, so its lambda can capture nothing.
int exposes = 0;

struct CommandsTest : ::testing::Test {
    CoEditor* e = nullptr;
    CoDatabase* db = nullptr;
    CoNode *a = nullptr, *group = nullptr, *b = nullptr, *leaf = nullptr;
    void SetUp() override {
        CoDatabaseInit();
        e = CoEditorAllocate();
        ASSERT_NE(e, nullptr);
        CoEditorSetExposeCallback(e, [](CoEditor*, int, int) { ++exposes; }, nullptr);
        // The counter outlives each test, so it restarts here for the expected counts to hold.
        exposes = 0;
        db = CoEditorGetDatabase(e);
        a = cotest::MakeNode(db, "A");
        group = CoNodeAllocate(db, "G", CO_GROUP, 0);
        b = cotest::MakeNode(db, "B");
        leaf = CoNodeAllocate(db, "Leaf", CO_GROUP, 0);
        // The tree is root over A and G, then G over B and B over Leaf, so the branch at G holds
        // three nodes.
        CoNodeAddChild(CoEditorGetRoot(e), a);
        CoNodeAddChild(CoEditorGetRoot(e), group);
        CoNodeAddChild(group, b);
        CoNodeAddChild(b, leaf);
    }
    // Selects node alone and makes it current.
    void Pick(CoNode* node) {
        CoSelectionDeselectAll(db);
        CoSelectionAddNodePaths(node, 0);
        CoSelectionSetCurrentNode(db, node);
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on.
        ASSERT_EQ(CoSelectionGetCurrentNode(db), node);
    }
    void TearDown() override {
        // Has to precede the disposal, since db belongs to the editor.
        EXPECT_TRUE(cotest::GraphConsistent(db));
        CoEditorDispose(&e);
    }
};

TEST_F(CommandsTest, StepsToTheNextNodeOfAType) {
    CoEditorDoSelectNextType(e, CO_AXIS);
    EXPECT_EQ(CoSelectionGetCurrentNode(db), a);
    EXPECT_EQ(e->channelEditor->current, a->channel);
    CoEditorDoSelectNextType(e, CO_AXIS);
    EXPECT_EQ(CoSelectionGetCurrentNode(db), b);
    CoEditorDoSelectNextType(e, CO_TEXTURE); // none in the scene: nothing moves
    EXPECT_EQ(CoSelectionGetCurrentNode(db), b);
    CoEditorDoSelectNextType(nullptr, CO_AXIS);
}

TEST_F(CommandsTest, DeletingAndCopying) {
    Pick(group);
    CoEditorDoCopy(e, 1);
    EXPECT_EQ(CoDatabaseGetSize(db), 8); // the root, four nodes and the copied branch of three
    EXPECT_EQ(exposes, 1);
    Pick(a);
    // With branch 0 only A goes, taking the 8 nodes to 7.
    CoEditorDoDelete(e, 0);
    EXPECT_EQ(CoDatabaseGetSize(db), 7);
    CoEditorDoDeleteAll(e, 0);
    EXPECT_EQ(CoDatabaseGetSize(db), 1);
    EXPECT_EQ(CoNodeGetNumChildren(CoEditorGetRoot(e)), 0);
    EXPECT_EQ(exposes, 2); // no redraw asked of the last
}

TEST_F(CommandsTest, HidingABranchAndCollapsing) {
    CoEditorToggleHide(e, group, 1);
    EXPECT_TRUE(CoNodeCompareFlag(group, CO_HIDDEN));
    EXPECT_TRUE(CoNodeCompareFlag(leaf, CO_HIDDEN));
    // Without the branch flag only the group is shown again, so B below it keeps its hidden flag.
    CoEditorToggleHide(e, group, 0);
    EXPECT_FALSE(CoNodeCompareFlag(group, CO_HIDDEN));
    EXPECT_TRUE(CoNodeCompareFlag(b, CO_HIDDEN));
    // A null node returns before the redraw, so the count stays at the 2 from the earlier toggles.
    CoEditorToggleHide(e, nullptr, 1);
    EXPECT_EQ(exposes, 2);
    Pick(b);
    CoEditorDoCollapse(e);
    EXPECT_TRUE(CoNodeCompareFlag(b, CO_COLLAPSED));
    CoEditorDoCollapse(e);
    EXPECT_FALSE(CoNodeCompareFlag(b, CO_COLLAPSED));
}

} // namespace
