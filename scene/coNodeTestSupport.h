// Test helpers of the scene library: a database fixture, nodes with a matrix of their own, and
// a check of the graph's invariants.
#pragma once

#include "coNode.h"

#include "channel/vmath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace cotest {

// Type data of test nodes: a matrix and rotation angles handed out through the method slots.
struct TestData {
    // Column-major, so matrix[12] is the translation along x, the element the tests change most.
    float matrix[16];
    // Degrees about x, y and z, the unit CoNodeGetWorldRotationIndex expects.
    float rotation[3];
};

inline void GetMatrix(CoNode* node, float m[16]) {
    // m is a pointer here despite its array form, so the byte count has to be spelled out; sizeof
    // m would give the size of a pointer.
    std::memcpy(m, static_cast<TestData*>(node->typeData)->matrix, sizeof(float) * 16);
}
inline void GetRotation(CoNode* node, float* x, float* y, float* z) {
    auto* d = static_cast<TestData*>(node->typeData);
    *x = d->rotation[0];
    *y = d->rotation[1];
    *z = d->rotation[2];
}
// typeData carries no type, and the cast is what makes delete free the right object.
inline void DisposeData(CoNode* node) { delete static_cast<TestData*>(node->typeData); }
// The copy gets a block of its own. If both nodes shared one, DisposeData would delete it twice.
inline void CopyData(CoNode* source, CoNode* copy) {
    copy->typeData = new TestData(*static_cast<TestData*>(source->typeData));
}

inline CoNode* MakeNode(CoDatabase* db, const char* name) {
    CoNode* n = CoNodeAllocate(db, name, CO_AXIS, 1);
    auto* d = new TestData{};
    // The braces above leave a matrix of zeros, which would collapse every point to the origin, so
    // the identity is needed before the node is used.
    MathMatrixIdentity(d->matrix);
    n->typeData = d;
    n->methods->getMatrix = GetMatrix;
    n->methods->getRotation = GetRotation;
    n->disposeFunction = DisposeData;
    n->copyFunction = CopyData;
    return n;
}

inline TestData* Data(CoNode* n) { return static_cast<TestData*>(n->typeData); }

// Keeps the list's order, so comparisons with Kids and Parents check the order as well as the
// members. The list must hold nodes, as the cast is not checked.
inline std::vector<std::string> Names(CoPointerList* list) {
    std::vector<std::string> v;
    for (int i = 0; i < CoPointerListGetSize(list); ++i)
        v.push_back(static_cast<CoNode*>(CoPointerListGet(list, i))->name);
    return v;
}
inline std::vector<std::string> Kids(CoNode* n) { return Names(n->children); }
inline std::vector<std::string> Parents(CoNode* n) { return Names(n->parents); }

// Every link on both sides exactly once, no cycle, every node but the root under a parent.
inline ::testing::AssertionResult GraphConsistent(CoDatabase* db) {
    for (int i = 0; i < CoDatabaseGetSize(db); ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        if (n->database != db)
            return ::testing::AssertionFailure() << n->name << " of another database";
        for (int k = 0; k < CoNodeGetNumChildren(n); ++k) {
            CoNode* c = CoNodeGetChild(n, k);
            // A count of exactly 1 rules out both a missing and a doubled link, and it is asked on
            // the child's side as well.
            if (std::count(n->children->items, n->children->items + n->children->count, c) != 1 ||
                CoNodeFindParent(c, n) < 0 ||
                std::count(c->parents->items, c->parents->items + c->parents->count, n) != 1)
                return ::testing::AssertionFailure() << "link " << n->name << "->" << c->name;
            if (CoDatabaseGetIndexFromNode(db, c) < 0)
                return ::testing::AssertionFailure() << c->name << " not in the database";
        }
        // The loop above starts from children; this one catches a parent entry that has no
        // matching child entry.
        for (int k = 0; k < CoNodeGetNumParents(n); ++k) {
            CoNode* p = CoNodeGetParent(n, k);
            if (std::count(p->children->items, p->children->items + p->children->count, n) != 1)
                return ::testing::AssertionFailure() << "parent " << p->name << " of " << n->name;
        }
        if (n == db->root ? CoNodeGetNumParents(n) != 0 : CoNodeGetNumParents(n) == 0)
            return ::testing::AssertionFailure() << n->name << " parents wrong";
        // The mark is shared by the graph walks, so one that forgot to clear it would make a later
        // walk skip this node.
        if (CoNodeCompareFlag(n, CO_VISITED))
            return ::testing::AssertionFailure() << n->name << " keeps the visit mark";
    }
    // No cycle: every node reaches the root through parents within size steps.
    for (int i = 0; i < CoDatabaseGetSize(db); ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        for (int step = 0; n != db->root; ++step) {
            // A way up without repeats takes fewer steps than there are nodes, so going past the
            // size proves a loop. The first pass has already shown that every node but the root
            // has a parent, so the call below does not give null.
            if (step > CoDatabaseGetSize(db))
                return ::testing::AssertionFailure() << "cycle";
            n = CoNodeGetParent(n, 0);
        }
    }
    return ::testing::AssertionSuccess();
}

struct SceneTest : ::testing::Test {
    CoDatabase* db = nullptr;
    CoNode* root = nullptr;
    void SetUp() override {
        CoDatabaseInit();
        db = CoDatabaseAllocate();
        // A fatal failure in SetUp keeps the test body from running with a null database.
        ASSERT_NE(db, nullptr);
        root = CoDatabaseGetRoot(db);
    }
    void TearDown() override {
        // Must come before the disposal, since the check reads the nodes.
        EXPECT_TRUE(GraphConsistent(db));
        CoDatabaseDispose(&db);
        EXPECT_EQ(db, nullptr);
    }
};

} // namespace cotest
