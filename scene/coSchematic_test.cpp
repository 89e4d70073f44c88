// The schematic view's graph rules without a screen: which links are drawn (dotted into a
// collapsed branch, thick to a part), the link a stroke crosses, and shifting schematic
// positions through a branch.
#include "coEditorPen.h"
#include "coNode.h"
#include "coNodeTestSupport.h"
#include "coSchematic.h"

#include <climits>

namespace {

using cotest::MakeNode;

struct SchematicTest : cotest::SceneTest {
    CoNode* At(const char* name, int x, int y) {
        CoNode* n = MakeNode(db, name);
        n->schematicX = int16_t(x);
        n->schematicY = int16_t(y);
        return n;
    }
    // The links as "from>to", with "." for a dotted one and "=" for a thick one.
    std::string Links() {
        std::string s;
        for (const CoSchematicLink& l : coSchematicLinks(db))
            s += std::string(l.from->name) +
                 (l.dotted  ? "."
                  : l.thick ? "="
                            : ">") +
                 l.to->name + " ";
        return s;
    }
};

TEST_F(SchematicTest, CollapsingHidesTheBranchAndDotsTheLinksIntoIt) {
    // a -> b -> c -> d, and x -> c (c's first parent is b).
    CoNode* a = At("a", 0, 0);
    CoNode* b = At("b", 0, -100);
    CoNode* c = At("c", 0, -200);
    CoNode* d = At("d", 0, -300);
    CoNode* x = At("x", 200, 0);
    ASSERT_TRUE(CoNodeAddChild(a, b));
    ASSERT_TRUE(CoNodeAddChild(b, c));
    ASSERT_TRUE(CoNodeAddChild(c, d));
    ASSERT_TRUE(CoNodeAddChild(x, c));
    EXPECT_EQ(Links(), "a>b b>c c>d x>c ");
    EXPECT_TRUE(coSchematicShown(d));

    CoNodeFlag(b, CO_COLLAPSED);
    EXPECT_EQ(coSchematicCollapsedAncestor(d), b);
    EXPECT_EQ(coSchematicCollapsedAncestor(b), nullptr); // the node itself does not count
    EXPECT_FALSE(coSchematicShown(c));
    EXPECT_FALSE(coSchematicShown(d));
    EXPECT_TRUE(coSchematicShown(b));
    // b's own child link ends on b itself (too short to draw); x's link into the branch now
    // goes, dotted, to b.
    EXPECT_EQ(Links(), "a>b b.b x.b ");

    // A node out of the schematic is neither drawn nor linked to.
    CoNodeUnFlag(b, CO_COLLAPSED);
    CoNodeFlag(d, CO_SCHEMATIC_HIDDEN);
    EXPECT_EQ(Links(), "a>b b>c x>c ");
}

TEST_F(SchematicTest, LinkToAPartIsThick) {
    CoNode* owner = At("o", 0, 0);
    CoNode* part = At("p", 100, 0);
    CoNode* other = At("q", 0, 100);
    ASSERT_TRUE(CoNodeAddChild(other, part));
    ASSERT_TRUE(CoNodeAddChild(owner, part));
    CoNodeSetPart(owner, part);
    EXPECT_EQ(Links(), "o=p q>p ");
    CoNodeSetPart(other, part);
    EXPECT_EQ(Links(), "o>p q=p ");
}

TEST_F(SchematicTest, StrokeFindsTheFirstLinkItCrosses) {
    CoNode* a = At("a", -100, 0);
    CoNode* b = At("b", 100, 0);
    CoNode* c = At("c", 100, -200);
    ASSERT_TRUE(CoNodeAddChild(a, b));
    ASSERT_TRUE(CoNodeAddChild(a, c));
    CoNode *parent = a, *child = a;
    struct Case {
        float a[3], b[3];
        CoNode* parent;
        CoNode* child;
    } cases[] = {
        {{0, 50, 0}, {0, -50, 0}, a, b},              // across a-b
        {{0, -50, 0}, {0, -150, 0}, a, c},            // across a-c only
        {{0, 300, 0}, {0, 100, 0}, nullptr, nullptr}, // above everything
        {{0, 50, 0}, {0, -500, 0}, a, b},             // across both: the first in child order
    };
    for (const Case& k : cases) {
        const int found = CoSchematicParentIntersect(db, k.a, k.b, &parent, &child);
        EXPECT_EQ(found != 0, k.parent != nullptr);
        EXPECT_EQ(parent, k.parent);
        EXPECT_EQ(child, k.child);
    }
    // A link into a collapsed branch ends at the collapsed node.
    CoNode* d = At("d", 300, -200);
    ASSERT_TRUE(CoNodeAddChild(c, d));
    ASSERT_TRUE(CoNodeAddChild(b, d));
    CoNodeFlag(c, CO_COLLAPSED);
    const float s0[3] = {250, -50, 0}, s1[3] = {150, -150, 0}; // across b-d's straight line
    EXPECT_EQ(CoSchematicParentIntersect(db, s0, s1, &parent, &child), 0);
    const float t0[3] = {90, -50, 0}, t1[3] = {110, -50, 0}; // across b-c, where b-d is drawn
    EXPECT_NE(CoSchematicParentIntersect(db, t0, t1, &parent, &child), 0);
    EXPECT_EQ(parent, b);
    EXPECT_EQ(child, c);
    EXPECT_EQ(CoSchematicParentIntersect(nullptr, t0, t1, &parent, &child), 0);
    EXPECT_EQ(parent, nullptr);
}

TEST_F(SchematicTest, ShiftMovesABranchOnceAndStopsAtTheRange) {
    // a -> b -> d and a -> c -> d: d is reached twice.
    CoNode* a = At("a", 0, 0);
    CoNode* b = At("b", 0, 0);
    CoNode* c = At("c", 0, 0);
    CoNode* d = At("d", 0, 0);
    ASSERT_TRUE(CoNodeAddChild(a, b));
    ASSERT_TRUE(CoNodeAddChild(a, c));
    ASSERT_TRUE(CoNodeAddChild(b, d));
    ASSERT_TRUE(CoNodeAddChild(c, d));
    coEditorShiftSchematic(a, 10, -5, 1, 0);
    CoNodeUnFlagAll(db, CO_VISITED);
    for (CoNode* n : {a, b, c, d}) {
        EXPECT_EQ(n->schematicX, 10) << n->name;
        EXPECT_EQ(n->schematicY, -5) << n->name;
    }
    // Without children only the node; with onlySelected only the selected nodes below it.
    coEditorShiftSchematic(a, 1, 0, 0, 0);
    CoNodeUnFlagAll(db, CO_VISITED);
    EXPECT_EQ(a->schematicX, 11);
    EXPECT_EQ(b->schematicX, 10);
    CoNodeFlag(c, CO_SELECTED);
    coEditorShiftSchematic(a, 1, 0, 1, 1);
    CoNodeUnFlagAll(db, CO_VISITED);
    EXPECT_EQ(a->schematicX, 11);
    EXPECT_EQ(b->schematicX, 10);
    EXPECT_EQ(c->schematicX, 11);
    EXPECT_EQ(d->schematicX, 10);
    CoNodeUnFlag(c, CO_SELECTED);
    // A far drag stops at the edge rather than wrapping to the far side of the view.
    coEditorShiftSchematic(b, 40000, -40000, 0, 0);
    CoNodeUnFlagAll(db, CO_VISITED);
    EXPECT_EQ(b->schematicX, SHRT_MAX);
    EXPECT_EQ(b->schematicY, SHRT_MIN);
}

} // namespace
