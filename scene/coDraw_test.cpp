// Scene walks without a screen: field parity, visible layers, picking with its preference for
// selected nodes and the path it builds, and a scene deeper than 32 levels.
#include "coDraw.h"

#include "coIntList.h"
#include "coNode.h"
#include "coNodeTestSupport.h"

#include "chanedit/camera.h"

#include <map>
#include <set>

namespace {

using cotest::MakeNode;

// Each row gives a parity with a line range and the range and step wanted. Rows with bounds
// already in the field check that these stay put; parity 7 must behave like -1 apart from its
// message.
TEST(CoDrawFieldParity, Table) {
    const struct {
        int parity, first, last;
        int wantFirst, wantLast, wantStep;
    } cases[] = {
        {0, 10, 20, 11, 19, 2}, {0, 11, 19, 11, 19, 2}, {1, 11, 21, 12, 20, 2},
        {1, 10, 20, 10, 20, 2}, {-1, 10, 20, 10, 20, 1}, {7, 10, 20, 10, 20, 1},
    };
    for (const auto& c : cases) {
        int first = c.first, last = c.last, step = 0;
        // Capturing stderr for each row also proves that the valid parities print nothing.
        testing::internal::CaptureStderr();
        CoDrawApplyFieldParity(c.parity, &first, &last, &step);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, c.wantFirst) << c.parity;
        EXPECT_EQ(last, c.wantLast) << c.parity;
        EXPECT_EQ(step, c.wantStep) << c.parity;
        EXPECT_EQ(err, c.parity == 7 ? "CoDrawApplyFieldParity: unknown parity 7\n" : "");
    }
}

// Layers and pick hits of the test nodes, by node.
std::map<CoNode*, std::pair<int, int>> layersOf;
// Stands in for the pointer position: a node is hit exactly when it is in this set, so no geometry
// or GL is needed.
std::set<CoNode*> underPointer;
int deepest = 0;

// A node without an entry gets {0, 0} from the map's operator[], which means layer 0.
int Layers(CoNode* node, int layers[2], int* used) {
    layers[0] = layersOf[node].first;
    layers[1] = layersOf[node].second;
    *used = 1;
    return 2;
}

int Pick(ChCameraRecord*, CoNode* node, float*, int, CoPickPart* part) {
    int count = 0;
    CoNode** stack = nullptr;
    CoDrawGetTraverseStack(&count, &stack);
    // Records the greatest stack depth seen and checks that the node being picked is on top of the
    // stack.
    deepest = std::max(deepest, count);
    EXPECT_EQ(stack[count - 1], node);
    part->word[0] = 0;
    return underPointer.count(node) ? 1 : 0;
}

// The map, the set and the depth are globals because the node methods are plain functions, so each
// test must start by clearing them.
struct CoDrawTest : cotest::SceneTest {
    ChCameraRecord* camera = nullptr;
    void SetUp() override {
        cotest::SceneTest::SetUp();
        camera = ChCameraAllocate();
        CoDatabaseSetCamera(db, camera);
        underPointer.clear();
        layersOf.clear();
        deepest = 0;
    }
    void TearDown() override {
        // Runs before the camera is disposed, as the database still points to it.
        cotest::SceneTest::TearDown();
        ChCameraDispose(&camera);
    }
    CoNode* Node(const char* name) {
        CoNode* n = MakeNode(db, name);
        n->methods->getLayers = Layers;
        n->methods->pick = Pick;
        return n;
    }
};

TEST_F(CoDrawTest, VisibleLayersLeaveHiddenNodesOut) {
    CoNode* a = Node("A");
    CoNode* b = Node("B");
    CoNode* h = Node("H");
    CoNode* c = Node("C");
    CoNodeAddChild(h, c);
    layersOf[a] = {3, -1};
    layersOf[b] = {3, 5};
    layersOf[h] = {7, 8};
    layersOf[c] = {9, 3};
    // Only H is hidden, so its layers 7 and 8 must be missing while its child C still reports 9
    // and 3.
    CoNodeFlag(h, CO_HIDDEN);
    CoIntList* list = CoIntListAllocate(16);
    // A leftover entry that the walk has to drop.
    CoIntListAdd(list, 42);
    CoDrawGetVisibleLayersAll(db, list);
    std::vector<int> got;
    for (int i = 0; i < CoIntListGetSize(list); ++i)
        got.push_back(CoIntListGet(list, i));
    // Layer 3 occurs in A, B and C but is listed once, and the order is that of the walk.
    EXPECT_EQ(got, (std::vector<int>{3, 5, 9}));
    int count = -1;
    CoDrawGetTraverseStack(&count, nullptr);
    // The stack is empty again once the walk has returned.
    EXPECT_EQ(count, 0);
    CoDrawGetVisibleLayersAll(nullptr, list);
    CoIntListDispose(&list);
}

TEST_F(CoDrawTest, PickPrefersSelectedAndBuildsThePath) {
    CoNode* a = Node("A");
    CoNode* b = Node("B");
    CoNode* n = Node("N");
    CoNodeAddChild(b, n);
    underPointer = {a, n};
    // Both A and N are under the pointer and nothing is selected, so the second walk decides by
    // scene order.
    EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), a); // the first in order
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    CoSelectionAddNodePaths(n, 0);
    EXPECT_EQ(CoDrawPickAll(db, 1, 0, 0, 1), n); // the selected one wins
    ASSERT_EQ(CoSelectionGetNum(db), 1);
    CoSelectionPath* path = CoSelectionGetCurrentPath(db);
    // Two edges, root to B and B to N; entry 0 yields B, so the root is not part of what is read
    // back.
    EXPECT_EQ(CoSelectionGetPathSize(path), 2);
    EXPECT_EQ(CoSelectionGetNodeFromPath(path, 0), b);
    EXPECT_TRUE(CoSelectionIsPathValid(db, path));
    // Clicking the current node again with keep changes nothing.
    EXPECT_EQ(CoDrawPickAll(db, 1, 1, 0, 1), n);
    // Comparing pointers shows that the old path object itself survived and the new one was
    // dropped.
    EXPECT_EQ(CoSelectionGetCurrentPath(db), path);
    // Empty space: keep holds the selection, otherwise everything is deselected.
    underPointer.clear();
    EXPECT_EQ(CoDrawPickAll(db, 1, 1, 0, 1), nullptr);
    EXPECT_EQ(CoSelectionGetNum(db), 1);
    EXPECT_EQ(CoDrawPickAll(db, 1, 0, 0, 1), nullptr);
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    // Hidden nodes are not hit; the last picked part is kept.
    underPointer = {a};
    CoNodeFlag(a, CO_HIDDEN);
    EXPECT_EQ(CoDrawPickAll(db, 1, 0, 0, 1), nullptr);
    CoNodeUnFlag(a, CO_HIDDEN);
    EXPECT_EQ(CoDrawPickAll(db, 1, 0, 0, 1), a);
    CoPickPart part;
    // The part stored by the last successful pick can still be read after the pick has returned.
    EXPECT_EQ(CoNodeGetLastPickedPart(a, &part), 1);
    EXPECT_EQ(part.word[0], 0);
    // No camera (in the 3D view or in the schematic), no database: nothing.
    CoDatabaseSetCamera(db, nullptr);
    EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), nullptr);
    CoDatabaseSetSchematic(db, 1);
    EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), nullptr);
    CoDatabaseSetSchematic(db, 0);
    EXPECT_EQ(CoDrawPickAll(nullptr, 0, 0, 0, 1), nullptr);
}

// A chain of 40 nodes below the root checks that neither the traversal stack nor the path has a
// fixed depth.
TEST_F(CoDrawTest, SceneDeeperThan32Levels) {
    CoNode* top = Node("N0");
    CoNode* parent = top;
    CoNode* last = nullptr;
    for (int i = 1; i < 40; ++i) {
        last = Node(("N" + std::to_string(i)).c_str());
        CoNodeAddChild(parent, last);
        // N0 gets no entry and so reports layer 0; the others report their own index.
        layersOf[last] = {i, -1};
        parent = last;
    }
    underPointer = {last};
    EXPECT_EQ(CoDrawPickAll(db, 1, 0, 0, 1), last);
    EXPECT_EQ(deepest, 41); // the root and 40 nodes
    // One edge per step from the root down to N39, hence one less than the stack depth.
    EXPECT_EQ(CoSelectionGetPathSize(CoSelectionGetCurrentPath(db)), 40);
    EXPECT_TRUE(CoSelectionIsPathValid(db, CoSelectionGetCurrentPath(db)));
    CoIntList* list = CoIntListAllocate(16);
    CoDrawGetVisibleLayersAll(db, list);
    EXPECT_EQ(CoIntListGetSize(list), 40); // layer 0 from N0 and 1 to 39
    CoIntListDispose(&list);
}

} // namespace
