// Scene nodes: placement, links and the cycle test, disposal, single and branch copies,
// recursive flags, the neutral results of empty slots, names, dumps and world matrices.
#include "coNode.h"
#include "coListAlloc.h"
#include "coNodeTestSupport.h"

#include "channel/channel.h"
#include "channel/vmath.h"

#include <cstdlib>
#include <malloc.h>

namespace {

using cotest::Data;
using cotest::GraphConsistent;
using cotest::Kids;
using cotest::MakeNode;
using cotest::Parents;
using Strings = std::vector<std::string>;

struct CoNodeTest : cotest::SceneTest {};

TEST_F(CoNodeTest, NewNodesHangUnderTheRootEach86BelowTheLast) {
    EXPECT_EQ(CoDatabaseGetSize(db), 1);
    EXPECT_EQ(root->flags, uint32_t(CO_PROTECTED | CO_SCHEMATIC_HIDDEN));
    EXPECT_STREQ(CoNodeGetName(root), "scene");
    CoNode* a = MakeNode(db, "A");
    EXPECT_EQ(a->schematicX, 0);
    EXPECT_EQ(a->schematicY, 0);
    // A is moved away from its default place to show that B is positioned relative to the last
    // child: x stays 40 and y becomes 10 - 86 = -76.
    a->schematicX = 40;
    a->schematicY = 10;
    CoNode* b = MakeNode(db, "B");
    EXPECT_EQ(b->schematicX, 40);
    EXPECT_EQ(b->schematicY, 10 - 86);
    EXPECT_EQ(Kids(root), (Strings{"A", "B"}));
    // The channels form a tree of their own that follows the node links.
    EXPECT_EQ(ChGetFather(CoNodeGetChannel(b)), CoNodeGetChannel(root));
    // The root has index 0 and A has 1, so B gets 2.
    EXPECT_EQ(CoDatabaseGetIndexFromNode(db, b), 2);
    EXPECT_EQ(CoDatabaseCountNodes(db, CO_AXIS), 2);
    EXPECT_EQ(CoDatabaseCountNodes(db, CO_GROUP), 1);
    EXPECT_EQ(CoNodeAllocate(nullptr, "x", 1, 1), nullptr);
}

TEST_F(CoNodeTest, RefusedCycleOnlyReordersTheRoot) {
    CoNode* a = MakeNode(db, "A");
    CoNode* c = MakeNode(db, "C");
    CoNode* b = MakeNode(db, "B");
    ASSERT_EQ(CoNodeAddChild(a, b), 1);
    // A first real parent takes the node away from the root, so B is gone from this list.
    EXPECT_EQ(Kids(root), (Strings{"A", "C"}));
    EXPECT_EQ(CoNodeAddChild(b, a), 0);
    // A is first taken off the root and, once the cycle is found, put back at the end. The refusal
    // changes only the order, from A, C to C, A.
    EXPECT_EQ(Kids(root), (Strings{"C", "A"}));
    EXPECT_EQ(Kids(a), Strings{"B"});
    EXPECT_TRUE(Kids(b).empty());
    EXPECT_EQ(CoNodeInsertChild(b, a, 0), 0);
    EXPECT_EQ(CoNodeReplaceChild(b, 0, a), 0);
    EXPECT_EQ(CoNodeAddChild(a, a), 0);
    EXPECT_EQ(CoNodeAddChild(a, b), 0); // already a child: no second link
    EXPECT_EQ(Parents(b), Strings{"A"});
    (void)c;
}

TEST_F(CoNodeTest, LinksTable) {
    CoNode* p = MakeNode(db, "P");
    CoNode* x = MakeNode(db, "X");
    CoNode* y = MakeNode(db, "Y");
    CoNode* z = MakeNode(db, "Z");
    EXPECT_EQ(CoNodeAddChild(p, x), 1);
    EXPECT_EQ(CoNodeInsertChild(p, y, 0), 1);
    // An index past the end appends: with two children, 9 puts Z in third place.
    EXPECT_EQ(CoNodeInsertChild(p, z, 9), 1);
    EXPECT_EQ(Kids(p), (Strings{"Y", "X", "Z"}));
    // The root can never become a child, whatever the index.
    EXPECT_EQ(CoNodeInsertChild(p, root, -1), 0);
    EXPECT_EQ(Kids(root), Strings{"P"});
    // The three children have indexes 0 to 2, so 3 names nothing to replace.
    EXPECT_EQ(CoNodeReplaceChild(p, 3, y), 0);
    EXPECT_EQ(CoNodeReplaceChild(p, 0, x), 0); // X is a child already, elsewhere
    CoNode* w = MakeNode(db, "W");
    EXPECT_EQ(CoNodeReplaceChild(p, 1, w), 1);
    EXPECT_EQ(Kids(p), (Strings{"Y", "W", "Z"}));
    EXPECT_EQ(Kids(root), (Strings{"P", "X"})); // X lost its only parent
    // A second parent keeps the node off the root.
    EXPECT_EQ(CoNodeAddChild(x, z), 1);
    EXPECT_EQ(Parents(z), (Strings{"P", "X"}));
    // Z sits at index 2 of P. It still has X as a parent and so does not return to the root yet.
    CoNodeRemoveChild(p, 2);
    EXPECT_EQ(Parents(z), Strings{"X"});
    CoNodeRemoveChild(x, 0);
    // With its last link gone Z goes back under the root, because every node but the root must
    // have a parent.
    EXPECT_EQ(Parents(z), Strings{"scene"});
    EXPECT_EQ(Kids(root).back(), "Z");
    CoNodeRemoveChild(x, 5); // ignored
    EXPECT_EQ(CoNodeAddChild(nullptr, x), 0);
    EXPECT_EQ(CoNodeGetNumChildren(nullptr), 0);
    EXPECT_EQ(CoNodeFindChild(nullptr, x), -1);
}

TEST_F(CoNodeTest, DisposalKeepsChildrenAndSparesTheRoot) {
    CoNode* a = MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    CoNode* c = MakeNode(db, "C");
    CoNode* d = MakeNode(db, "D");
    CoNodeAddChild(a, b);
    CoNodeAddChild(a, c);
    CoNodeAddChild(d, c);
    CoNodeDispose(&a);
    EXPECT_EQ(a, nullptr);
    // B had no parent but A and moves to the end of the root's list. C is still held by D and does
    // not appear here.
    EXPECT_EQ(Kids(root), (Strings{"D", "B"}));
    EXPECT_EQ(Parents(c), Strings{"D"});
    EXPECT_EQ(CoDatabaseGetSize(db), 4);
    CoNode* r = root;
    CoNodeDispose(&r);
    // A successful disposal sets the caller's pointer to null; an unchanged pointer shows that the
    // root was refused.
    EXPECT_EQ(r, root);
    EXPECT_EQ(CoDatabaseGetSize(db), 4);
    // A branch: D and C go, B stays.
    CoNodeDisposeBranch(&d, 0);
    EXPECT_EQ(Kids(root), Strings{"B"});
    EXPECT_EQ(CoDatabaseGetSize(db), 2);
}

TEST_F(CoNodeTest, DisposeBranchOfSelectedOnly) {
    CoNode* a = MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    CoNode* c = MakeNode(db, "C");
    CoNodeAddChild(a, b);
    CoNodeAddChild(a, c);
    CoNodeFlag(c, CO_SELECTED);
    CoNodeDisposeBranch(&a, 1); // A goes whatever its own selection; B survives under the root
    EXPECT_EQ(Kids(root), Strings{"B"});
    // Left are the root and B. C went because it was selected.
    EXPECT_EQ(CoDatabaseGetSize(db), 2);
}

TEST_F(CoNodeTest, BranchCopyKeepsTwoParents) {
    CoNode* g = MakeNode(db, "G");
    CoNode* p1 = MakeNode(db, "P1");
    CoNode* p2 = MakeNode(db, "P2");
    CoNode* n = MakeNode(db, "N");
    CoNode* k = MakeNode(db, "K");
    CoNodeAddChild(g, p1);
    CoNodeAddChild(g, p2);
    CoNodeAddChild(p1, n);
    // N now hangs under both P1 and P2, so a copy that simply followed each link would make it
    // twice.
    CoNodeAddChild(p2, n);
    CoNodeAddChild(n, k);
    Data(n)->matrix[12] = 7;
    CoNode* copy = CoNodeCopyBranch(g, 0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, g);
    // Six nodes with the root, plus one copy each of G, P1, P2, N and K. A second copy of N, with
    // its K, would give 13.
    EXPECT_EQ(CoDatabaseGetSize(db), 11);
    EXPECT_EQ(Kids(root), (Strings{"G", "G"}));
    CoNode* n2 = CoNodeGetChild(CoNodeGetChild(copy, 0), 0);
    EXPECT_NE(n2, n);
    // Both copied parents must lead to the very same node, not to two equal ones.
    EXPECT_EQ(CoNodeGetChild(CoNodeGetChild(copy, 1), 0), n2);
    EXPECT_EQ(Parents(n2), (Strings{"P1", "P2"}));
    EXPECT_EQ(Kids(n2), Strings{"K"});
    EXPECT_NE(CoNodeGetChild(n2, 0), k);
    EXPECT_EQ(Data(n2)->matrix[12], 7); // the type's copy function ran
    // Separate data blocks, since each node disposes of its own.
    EXPECT_NE(Data(n2), Data(n));
    // Copies are shifted by 20 to the right and 20 down, so they do not cover their sources in the
    // schematic.
    EXPECT_EQ(n2->schematicX, n->schematicX + 20);
    EXPECT_EQ(n2->schematicY, n->schematicY - 20);
}

TEST_F(CoNodeTest, SelectedOnlyCopySkipsWhatHangsUnderUnselected) {
    CoNode* g = MakeNode(db, "G");
    CoNode* u = MakeNode(db, "U");
    CoNode* s = MakeNode(db, "S");
    CoNode* t = MakeNode(db, "T");
    CoNodeAddChild(g, u);
    CoNodeAddChild(u, s);
    CoNodeAddChild(g, t);
    CoNodeFlag(g, CO_SELECTED);
    CoNodeFlag(s, CO_SELECTED);
    CoNodeFlag(t, CO_SELECTED);
    CoNode* copy = CoNodeCopyBranch(g, 1, 0);
    ASSERT_NE(copy, nullptr);
    // S is selected, but the only way to it leads through the unselected U, where the walk ends.
    EXPECT_EQ(Kids(copy), Strings{"T"});
    // Five nodes with the root, plus the copies of G and T.
    EXPECT_EQ(CoDatabaseGetSize(db), 7);
    // An unselected top copies nothing.
    CoNodeUnFlag(g, CO_SELECTED);
    EXPECT_EQ(CoNodeCopyBranch(g, 1, 0), nullptr);
    EXPECT_EQ(CoDatabaseGetSize(db), 7);
    // The root copies each of its branches; the result is the last one's copy.
    CoNode* last = CoNodeCopyBranch(root, 0, 0);
    ASSERT_NE(last, nullptr);
    // The first branch holds G, U, S and T, which makes 4 copies; the second is the earlier copy
    // with G and T, which makes 2. The total is 13.
    EXPECT_EQ(CoDatabaseGetSize(db), 7 + 4 + 2);
    EXPECT_STREQ(last->name, "G");
    EXPECT_EQ(Kids(last), Strings{"T"});
}

TEST_F(CoNodeTest, SingleCopyTakesSlotsButNotShadowsLayersOrAppData) {
    CoNode* a = MakeNode(db, "A");
    a->methods->motionPathMode = 0;
    a->methods->lastPicked.word[0] = 3;
    a->methods->getLayers = [](CoNode*, int*, int*) { return 1; };
    a->methods->drawShadow = [](ChCameraRecord*, CoNode*, float*, int, void*) { return 1; };
    a->flags = CO_SELECTED | CO_HIDDEN;
    // Static, because a lambda that turns into a plain function pointer cannot capture; it can
    // still reach a static variable.
    static int appCopies = 0;
    CoNodeSetAppData(a, &appCopies, [](CoNode*, CoNode*) { ++appCopies; }, nullptr);
    CoNodeSetDrawSchematicCallback(a, [](CoNode*, int, int) {});
    CoNode* b = CoNodeCopy(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->flags, a->flags);
    EXPECT_EQ(b->methods->motionPathMode, 0);
    // The motion path mode is carried over, but the last pick belongs to the source and starts at
    // -1 in the copy.
    EXPECT_EQ(b->methods->lastPicked.word[0], -1);
    EXPECT_EQ(b->methods->getMatrix, a->methods->getMatrix);
    EXPECT_EQ(b->methods->getLayers, nullptr);
    EXPECT_EQ(b->methods->drawShadow, nullptr);
    EXPECT_EQ(b->schematicFunction, nullptr);
    EXPECT_EQ(b->appData, nullptr);
    // A single copy leaves application data behind altogether, so its copy function must not run
    // either.
    EXPECT_EQ(appCopies, 0);
    EXPECT_EQ(CoNodeCopy(nullptr), nullptr);
}

TEST_F(CoNodeTest, RecursiveFlagsStopAtNodesAlreadyFlagged) {
    CoNode* a = MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    CoNode* c = MakeNode(db, "C");
    CoNodeAddChild(a, b);
    CoNodeAddChild(b, c);
    // B gets the flag by hand beforehand, so the walk from A finds it already set and takes
    // everything below for done.
    CoNodeFlag(b, 16);
    CoNodeFlagChildren(a, 16);
    EXPECT_TRUE(CoNodeCompareFlag(a, 16));
    EXPECT_FALSE(CoNodeCompareFlag(c, 16)); // the walk stopped at B
    EXPECT_EQ(CoNodeCompareFlagChildren(a, 16), 1);
    // The comparison starts at C and looks downwards, so the flag on B above it does not count.
    EXPECT_EQ(CoNodeCompareFlagChildren(c, 16), 0);
    EXPECT_EQ(CoNodeCompareFlagParents(c, 16), 1);
    CoNodeUnFlag(b, 16);
    CoNodeFlagParents(c, 32);
    // The walk upwards passes B and A and goes as far as the root.
    EXPECT_TRUE(CoNodeCompareFlag(root, 32) && CoNodeCompareFlag(a, 32));
    CoNodeUnFlagParents(c, 32);
    EXPECT_FALSE(CoNodeCompareFlag(root, 32));
    // Parts: only children marked as parts.
    CoNodeSetPart(a, b);
    EXPECT_EQ(CoNodeGetPartOwner(b), a);
    CoNodeFlagParts(a, 128);
    EXPECT_TRUE(CoNodeCompareFlag(b, 128));
    EXPECT_FALSE(CoNodeCompareFlag(c, 128));
    CoNodeSetPart(c, b); // C is no parent of B: the mark goes
    EXPECT_EQ(CoNodeGetPartOwner(b), nullptr);
    // With no bit to set, the walk has nothing by which to recognise nodes it has done; the call
    // only has to end and change nothing.
    CoNodeFlagChildren(a, 0);
    EXPECT_EQ(CoNodeCompareFlag(nullptr, 1), 0u);
}

TEST_F(CoNodeTest, EmptySlotsGiveNeutralResults) {
    // Starting values other than 0 show that the call itself wrote the neutral result. The same
    // goes for the layers, the used flag and m[0] below.
    float x = 5, y = 5, z = 5;
    EXPECT_EQ(CoNodeGetPosition(root, &x, &y, &z), 0);
    EXPECT_EQ(x + y + z, 0);
    int layers[2] = {7, 7}, used = 9;
    EXPECT_EQ(CoNodeGetLayers(root, layers, &used), 0);
    EXPECT_EQ(layers[0], -1);
    EXPECT_EQ(layers[1], -1);
    EXPECT_EQ(used, 0);
    float m[16];
    m[0] = 3;
    CoNodeGetMatrix(root, m);
    EXPECT_TRUE(MathMatrixIsIdentity(m));
    EXPECT_EQ(CoNodeRead(root, nullptr), 1);
    EXPECT_EQ(CoNodeWrite(nullptr, nullptr), 1);
    EXPECT_EQ(CoNodeDraw(nullptr, root, m, 0), 0);
    EXPECT_EQ(CoNodePick(nullptr, root, m, 0, nullptr), 0);
    EXPECT_EQ(CoNodeSetPosition(root, 1, 2, 3, 0, 0), 0);
    // The root answers 0, while a node made with type methods starts at 1.
    EXPECT_EQ(CoNodeGetMotionPathMode(root), 0);
    CoPickPart part;
    CoNode* a = MakeNode(db, "A");
    EXPECT_EQ(CoNodeGetMotionPathMode(a), 1);
    EXPECT_EQ(CoNodeGetLastPickedPart(a, &part), 0);
    // Fills only the first word, so the rest of the part must come from what CoNodePick put there
    // beforehand.
    a->methods->pick = [](ChCameraRecord*, CoNode*, float*, int, CoPickPart* out) {
        out->word[0] = 2;
        return 1;
    };
    EXPECT_EQ(CoNodePick(nullptr, a, m, 1, &part), 1);
    CoPickPart last{};
    EXPECT_EQ(CoNodeGetLastPickedPart(a, &last), 1);
    EXPECT_EQ(last.word[0], 2);
    EXPECT_EQ(last.word[1], -1);
    EXPECT_EQ(CoNodeGetType(nullptr), 0);
}

TEST_F(CoNodeTest, SetNameReplacesBlanksInNodeAndChannel) {
    CoNode* a = MakeNode(db, "A");
    // A writable array, because with a last argument of 1 the blanks are replaced in the caller's
    // own text as well. The tab counts as a blank.
    char name[] = "left wing\tup";
    CoNodeSetName(a, name, 1);
    EXPECT_STREQ(CoNodeGetName(a), "left_wing_up");
    EXPECT_STREQ(ChGetName(CoNodeGetChannel(a)), "left_wing_up");
    EXPECT_STREQ(name, "left_wing_up");
    char kept[] = "two words";
    CoNodeSetName(a, kept, 0);
    EXPECT_STREQ(CoNodeGetName(a), "two words");
}

TEST_F(CoNodeTest, DumpPrintsEachNodeUnderEachParent) {
    CoNode* a = MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    CoNode* c = MakeNode(db, "C");
    CoNodeAddChild(a, c);
    CoNodeAddChild(b, c);
    testing::internal::CaptureStdout();
    // C has two parents and is printed twice, each time with both of them. The number 16392 is the
    // root's CO_PROTECTED | CO_SCHEMATIC_HIDDEN in decimal.
    CoDatabaseDump(db, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "--------------------------\n"
              "Node: scene\n\tflags: 16392\n  kids: A B\n\n"
              "Node: A\n\tflags: 0\n  parents: scene\n  kids: C\n\n"
              "Node: C\n\tflags: 0\n  parents: A B\n\n"
              "Node: B\n\tflags: 0\n  parents: scene\n  kids: C\n\n"
              "Node: C\n\tflags: 0\n  parents: A B\n\n"
              "\n");
}

TEST_F(CoNodeTest, WorldMatricesFollowThePath) {
    CoNode* a = MakeNode(db, "A");
    CoNode* b = MakeNode(db, "B");
    CoNodeAddChild(a, b);
    Data(a)->matrix[12] = 10; // translate by (10, 0, 0)
    const float zAxis[3] = {0, 0, 1};
    MathMatrixRotation(zAxis, 3.14159265f / 2, Data(b)->matrix);
    CoSelectionPath* path = CoSelectionPathToNode(b);
    // The path holds A and B but not the root, so index 0 is A and 1 is B.
    ASSERT_EQ(CoSelectionGetPathSize(path), 2);
    float m[16], p[3];
    const float x[3] = {1, 0, 0};
    CoNodeGetWorldMatrix(db, path, m);
    // B's quarter turn acts first and takes (1, 0, 0) to (0, 1, 0); A's translation then gives
    // (10, 1, 0). In the other order the result would be (0, 11, 0).
    VctMultMatrix(m, x, p);
    EXPECT_NEAR(p[0], 10, 1e-5);
    EXPECT_NEAR(p[1], 1, 1e-5);
    EXPECT_NEAR(p[2], 0, 1e-5);
    // Stops at A, so only the translation applies: 1 + 10 = 11.
    CoNodeGetWorldMatrixIndex(db, path, 0, m);
    VctMultMatrix(m, x, p);
    EXPECT_NEAR(p[0], 11, 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-5);
    // One index below and one above the valid range of 0 to 1.
    for (int k : {-1, 2}) {
        CoNodeGetWorldMatrixIndex(db, path, k, m);
        EXPECT_TRUE(MathMatrixIsIdentity(m)) << k;
    }
    CoNodeGetWorldMatrix(db, nullptr, m);
    EXPECT_TRUE(MathMatrixIsIdentity(m));
    // Rotations: X then Y then Z of each node, from the identity.
    Data(a)->rotation[0] = 90;
    Data(b)->rotation[2] = 90;
    CoNodeGetWorldRotationIndex(db, path, 1, m);
    VctMultMatrix(m, x, p); // Rz takes x to y, Rx takes y to z
    EXPECT_NEAR(p[0], 0, 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-5);
    EXPECT_NEAR(p[2], 1, 1e-5);
    // The current world position is that of the current selection path.
    CoSelectionAddPath(db, path, 0);
    float xyz[3];
    CoNodeGetCurrentWorldPosition(db, xyz);
    EXPECT_NEAR(xyz[0], 10, 1e-5);
}

// Allocation failures while lists grow leave the graph consistent and unchanged.
int nodeFailAfter = -1;
// Only growth fails: shrinking storage in place does not.
void* NodeFailingRealloc(void* old, size_t bytes) {
    // A request that fits the block already held goes through and is not counted.
    if (old && bytes <= malloc_usable_size(old))
        return std::realloc(old, bytes);
    // 0 refuses every further growth, a positive number lets that many through first, and a
    // negative one never fails. With 2, two growths succeed and the third and all later ones
    // return null.
    if (nodeFailAfter == 0) return nullptr;
    if (nodeFailAfter > 0) --nodeFailAfter;
    return std::realloc(old, bytes);
}

TEST_F(CoNodeTest, FailingGrowthLeavesTheGraphConsistent) {
    std::vector<CoNode*> nodes;
    for (int i = 0; i < 4; ++i)
        nodes.push_back(MakeNode(db, ("N" + std::to_string(i)).c_str()));
    CoListReallocFunction saved = CoListSetRealloc(NodeFailingRealloc);
    // Moves the point of failure along one growth at a time, so each allocation on the way gets
    // its turn to fail.
    for (int after = 0; after < 6; ++after) {
        // Made while failures are still off, so P itself always exists.
        CoNode* p = MakeNode(db, "P");
        nodeFailAfter = after;
        // A fifth child needs a second block of the children list.
        for (CoNode* n : nodes)
            CoNodeAddChild(p, n);
        CoNode* extra = CoNodeAllocate(db, "E", CO_AXIS, 0);
        // Switched off before the clean-up, since disposing of P sends its children back to the
        // root, whose list may have to grow.
        nodeFailAfter = -1;
        EXPECT_TRUE(GraphConsistent(db)) << "failing after " << after;
        // Null when the allocation ran into the limit, in which case there is nothing to dispose
        // of.
        if (extra)
            CoNodeDispose(&extra);
        CoNodeDispose(&p);
    }
    // The function is set for the whole library, so without this the later tests would go on using
    // the failing one.
    CoListSetRealloc(saved);
}

} // namespace
