// The scene database and its selection: modes, next and previous, select all, push and pop,
// and the validation that drops paths a graph edit broke.
#include "coNode.h"
#include "coNodeTestSupport.h"

namespace {

using cotest::Kids;
using cotest::MakeNode;
using Strings = std::vector<std::string>;

struct CoSelectionTest : cotest::SceneTest {
    std::string Current() {
        CoNode* n = CoSelectionGetCurrentNode(db);
        return n ? n->name : "";
    }
    // The selected nodes, in order of selection ("" for an empty path).
    Strings Selected() {
        Strings v;
        for (int i = 0; i < CoSelectionGetNum(db); ++i) {
            CoNode* n = CoSelectionGetLastNodeFromPath(CoSelectionGetPath(db, i));
            v.push_back(n ? n->name : "");
        }
        return v;
    }
};

TEST_F(CoSelectionTest, NewDatabaseHoldsOnlyTheRoot) {
    EXPECT_EQ(CoDatabaseGetSize(db), 1);
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    EXPECT_EQ(CoSelectionGetCurrentNode(db), nullptr);
    CoSelectionNext(db);
    CoSelectionPrevious(db);
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    EXPECT_EQ(CoDatabaseGetNode(db, 1), nullptr);
    EXPECT_EQ(CoSelectionGetNum(nullptr), 0);
    CoSelectionNext(nullptr);
}

TEST_F(CoSelectionTest, NextAndPreviousWalkTheNodeList) {
    CoNode* a = MakeNode(db, "A");
    MakeNode(db, "B");
    const struct {
        bool next;
        const char* expect;
    } steps[] = {{true, "A"}, {true, "B"}, {true, "A"}, {false, "B"}, {false, "A"}, {false, "B"}};
    for (const auto& s : steps) {
        s.next ? CoSelectionNext(db) : CoSelectionPrevious(db);
        EXPECT_EQ(Current(), s.expect);
        EXPECT_EQ(CoSelectionGetNum(db), 1);
    }
    CoSelectionDeselectAll(db);
    CoSelectionPrevious(db);
    EXPECT_EQ(Current(), "B");
    EXPECT_EQ(a->flags & (CO_SELECTED | CO_CURRENT), 0u);
}

TEST_F(CoSelectionTest, ModesTable) {
    CoNode* a = MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    // mode, toggle, selection after picking A then A, after picking B.
    const struct {
        int mode, toggle;
        Strings afterAA, afterB;
    } cases[] = {
        {0, 0, {"A"}, {"B"}},     {0, 1, {}, {"B"}},         {1, 0, {"A"}, {"B"}},
        {1, 1, {"A"}, {"B"}},     {2, 0, {}, {"B"}},         {2, 1, {"A"}, {"B"}},
    };
    for (const auto& c : cases) {
        CoSelectionDeselectAll(db);
        CoSelectionSetMode(db, c.mode);
        CoSelectionAddNodePaths(a, c.toggle);
        CoSelectionAddNodePaths(a, c.toggle);
        EXPECT_EQ(Selected(), c.afterAA) << "mode " << c.mode << " toggle " << c.toggle;
        EXPECT_EQ(CoNodeCompareFlag(a, CO_SELECTED) != 0, !c.afterAA.empty());
        CoSelectionDeselectAll(db);
        CoSelectionAddNodePaths(a, c.toggle);
        CoSelectionAddNodePaths(b, c.toggle);
        Strings both = (c.mode == 0 && c.toggle) || (c.mode == 2 && !c.toggle)
                           ? Strings{"A", "B"}
                           : Strings{"B"};
        EXPECT_EQ(Selected(), both) << "mode " << c.mode << " toggle " << c.toggle;
        EXPECT_EQ(Current(), "B");
        EXPECT_TRUE(CoNodeCompareFlag(b, CO_CURRENT));
        EXPECT_FALSE(CoNodeCompareFlag(a, CO_CURRENT));
        // A pick that hits nothing: mode 2 keeps the selection.
        CoSelectionAddPath(db, nullptr, c.toggle);
        EXPECT_EQ(CoSelectionGetNum(db), c.mode == 2 ? int(both.size()) : 0);
    }
}

TEST_F(CoSelectionTest, TwoParentsTwoPaths) {
    CoNode* p = MakeNode(db, "P");
    CoNode* q = MakeNode(db, "Q");
    CoNode* n = MakeNode(db, "N");
    CoNodeAddChild(p, n);
    CoNodeAddChild(q, n);
    CoSelectionPath* viaP = CoSelectionPathToNode(n);
    CoSelectionPath* viaQ = CoSelectionAllocatePath();
    CoSelectionAddEdgeToPath(viaQ, q, n, 1);
    CoSelectionAddEdgeToPath(viaQ, root, q, 0);
    EXPECT_EQ(CoSelectionGetPathSize(viaQ), 2);
    EXPECT_EQ(CoSelectionGetNodeFromPath(viaQ, 0), q);
    EXPECT_EQ(CoSelectionComparePaths(viaP, viaQ), 0);
    CoSelectionAddPath(db, viaP, 1);
    CoSelectionAddPath(db, viaQ, 1);
    EXPECT_EQ(CoSelectionGetNum(db), 2);
    // Deselecting one path clears flag 1 although the other still selects the node.
    CoSelectionPath* again = CoSelectionPathToNode(n);
    CoSelectionAddPath(db, again, 1);
    EXPECT_EQ(CoSelectionGetNum(db), 1);
    EXPECT_FALSE(CoNodeCompareFlag(n, CO_SELECTED));
    EXPECT_EQ(CoSelectionGetCurrentPath(db), CoSelectionGetPath(db, 0)); // the path through Q
    EXPECT_EQ(Current(), "N");
    CoSelectionAddPath(db, CoSelectionPathToNode(n), 1);
    CoSelectionAddPath(db, CoSelectionPathToNode(p), 1);
    EXPECT_EQ(Current(), "P");
    CoSelectionSetCurrentNode(db, n); // the last path ending at N in selection order
    EXPECT_EQ(CoSelectionGetCurrentPath(db), CoSelectionGetPath(db, 1));
    CoSelectionAddEdgeToPath(nullptr, p, n, 1);
    CoSelectionPath* none = CoSelectionAllocatePath();
    CoSelectionAddEdgeToPath(none, q, p, 1); // P is no child of Q
    EXPECT_EQ(CoSelectionGetPathSize(none), 0);
    CoSelectionDisposePath(&none);
}

TEST_F(CoSelectionTest, ValidationDropsBrokenPaths) {
    CoNode* p = MakeNode(db, "P");
    CoNode* a = MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    CoNode* c = MakeNode(db, "C");
    CoNodeAddChild(p, a);
    CoNodeAddChild(p, b);
    CoSelectionAddNodePaths(a, 1);
    CoSelectionAddNodePaths(b, 1);
    CoSelectionAddNodePaths(c, 1);
    EXPECT_EQ(Selected(), (Strings{"A", "B", "C"}));
    // Inserting at index 0 moves the indices of P's other children.
    CoNode* d = MakeNode(db, "D");
    CoNodeInsertChild(p, d, 0);
    EXPECT_EQ(Selected(), Strings{"C"});
    EXPECT_FALSE(CoNodeCompareFlag(a, CO_SELECTED | CO_CURRENT));
    // Making the selected C (under the root) the child of P drops its path and its flags.
    CoNodeAddChild(p, c);
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    EXPECT_FALSE(CoNodeCompareFlag(c, CO_SELECTED | CO_CURRENT));
    EXPECT_EQ(CoSelectionGetCurrentNode(db), nullptr);
    // Removing a link a path goes through.
    CoSelectionAddNodePaths(b, 0);
    EXPECT_EQ(Current(), "B");
    CoNodeRemoveChild(p, CoNodeFindChild(p, b));
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    // Disposing a node on a path.
    CoSelectionAddNodePaths(a, 0);
    CoNodeDispose(&p);
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    EXPECT_EQ(Kids(root), (Strings{"B", "C", "A", "D"})); // orphans of P go last, last first
}

TEST_F(CoSelectionTest, SelectAllGivesAnEmptyPathForTheRoot) {
    MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    CoSelectionSelectAll(db);
    EXPECT_EQ(Selected(), (Strings{"", "A", "B"}));
    EXPECT_EQ(CoSelectionGetPathSize(CoSelectionGetPath(db, 0)), 0);
    EXPECT_EQ(CoSelectionGetCurrentNode(db), b);
    EXPECT_FALSE(CoNodeCompareFlag(root, CO_SELECTED));
    testing::internal::CaptureStdout();
    CoSelectionDump(db, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CoSelectionDump ---------\n Size: 3\n Path 0:\n Path 1:\n  node: A\n"
              " Path 2:\n  node: B\n Current Node: B\n\n");
}

TEST_F(CoSelectionTest, PushAndPopMoveTheDeepestNodeThatCan) {
    CoNode* a = MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    CoNode* x = MakeNode(db, "X");
    CoNode* y = MakeNode(db, "Y");
    CoNodeAddChild(b, x);
    CoNodeAddChild(b, y);
    CoSelectionAddNodePaths(y, 0);
    CoSelectionPush(db); // Y moves before X
    EXPECT_EQ(Kids(b), (Strings{"Y", "X"}));
    EXPECT_TRUE(CoSelectionIsPathValid(db, CoSelectionGetCurrentPath(db)));
    CoSelectionPush(db); // Y is first: B moves before A
    EXPECT_EQ(Kids(b), (Strings{"Y", "X"}));
    EXPECT_EQ(Kids(root), (Strings{"B", "A"}));
    EXPECT_TRUE(CoSelectionIsPathValid(db, CoSelectionGetCurrentPath(db)));
    CoSelectionPush(db); // nothing can move
    EXPECT_EQ(Kids(b), (Strings{"Y", "X"}));
    EXPECT_EQ(Kids(root), (Strings{"B", "A"}));
    CoSelectionPop(db);
    EXPECT_EQ(Kids(b), (Strings{"X", "Y"}));
    CoSelectionPop(db);
    EXPECT_EQ(Kids(root), (Strings{"A", "B"}));
    EXPECT_EQ(Current(), "Y");
    (void)a;
}

} // namespace
