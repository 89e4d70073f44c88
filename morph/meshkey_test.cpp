// Key lists: positions out of range in insert, delete, replace and find, and the key handles.
#include "morph/meshkey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> Xs(const MeshKey* k) {
    std::vector<float> out;
    const MeshKey* before = nullptr;
    for (; k; before = k, k = k->next) {
        EXPECT_EQ(k->prev, before); // the back links agree with the forward ones
        out.push_back(k->Point[0]);
    }
    return out;
}

MeshKey* Three() {
    MeshKey* list = nullptr;
    for (float x : {1.f, 2.f, 3.f})
        MeshKeyInsertBefore(&list, x, 0, 0, 99);
    return list;
}

TEST(MeshKeys, PositionsOutOfRange) {
    struct {
        const char* name;
        int op; // 0 insert, 1 delete, 2 replace
        int k;
        std::vector<float> after;
    } cases[] = {
        {"insert at 0", 0, 0, {9, 1, 2, 3}}, {"insert below 0", 0, -4, {9, 1, 2, 3}},
        {"insert at 1", 0, 1, {1, 9, 2, 3}}, {"insert at the end", 0, 3, {1, 2, 3, 9}},
        {"insert at 7", 0, 7, {1, 2, 3, 9}}, {"delete 0", 1, 0, {2, 3}},
        {"delete 2", 1, 2, {1, 2}},          {"delete 5", 1, 5, {1, 2, 3}},
        {"delete -1", 1, -1, {1, 2, 3}},     {"replace 1", 2, 1, {1, 9, 3}},
        {"replace 3", 2, 3, {1, 2, 3}},      {"replace -1", 2, -1, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        MeshKey* list = Three();
        if (c.op == 0) MeshKeyInsertBefore(&list, 9, 0, 0, c.k);
        if (c.op == 1) MeshKeyDelete(&list, 9, 0, 0, c.k);
        if (c.op == 2) MeshKeyReplace(&list, 9, 0, 0, c.k);
        EXPECT_EQ(Xs(list), c.after) << c.name;
        MeshKeyFreeList(&list);
        EXPECT_EQ(list, nullptr);
    }
    MeshKey* list = Three();
    struct {
        int k;
        float x;
    } finds[] = {{-3, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 3}, {50, 3}};
    for (const auto& f : finds)
        EXPECT_EQ(MeshKeyFind(list, f.k)->Point[0], f.x) << f.k;
    EXPECT_EQ(MeshKeyFind(nullptr, 0), nullptr);
    EXPECT_EQ(MeshKeyCount(list), 3);
    MeshKeyFreeList(&list);
}

TEST(MeshKeys, HandlesFollowTheNeighbours) {
    MeshKey* list = nullptr;
    MeshKeyInsertBefore(&list, 0, 0, 0, 0);
    MeshKeyInsertBefore(&list, 10, 0, 0, 1);
    MeshKeyInsertBefore(&list, 10, 10, 0, 2);
    MeshKey* a = list;
    MeshKey* b = a->next;
    MeshKey* c = b->next;
    // The end keys point 0.3 of the way to their one neighbour.
    EXPECT_FLOAT_EQ(a->Right[0], 3);
    EXPECT_FLOAT_EQ(a->Right[1], 0);
    EXPECT_FLOAT_EQ(c->Left[0], 10);
    EXPECT_FLOAT_EQ(c->Left[1], 7);
    // The middle one along a to c, 0.3 of each distance (both 10).
    const float r = 3 / std::sqrt(2.f);
    EXPECT_NEAR(b->Right[0], 10 + r, 1e-5);
    EXPECT_NEAR(b->Right[1], r, 1e-5);
    EXPECT_NEAR(b->Left[0], 10 - r, 1e-5);
    EXPECT_NEAR(b->Left[1], -r, 1e-5);
    // Coinciding neighbours: the unnormalised direction (1, 1).
    MeshKeyReplace(&list, 10, 10, 0, 0);
    EXPECT_NEAR(b->Right[0], 10 + 3, 1e-5);
    EXPECT_NEAR(b->Right[1], 3, 1e-5);
    EXPECT_NEAR(b->Left[0], 10 - 3, 1e-5);
    // Removing the middle key updates the ends towards each other.
    MeshKeyDelete(&list, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(list->Right[0], 10);
    EXPECT_FLOAT_EQ(list->Right[1], 10);
    MeshKeyFreeList(&list);
}

} // namespace
