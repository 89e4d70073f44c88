// The growable lists: the capacity rule, insert, remove and compare, null lists and a
// reallocation that fails.
#include "coIntList.h"
#include "coListAlloc.h"
#include "coPointerList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the integer and pointer lists through growing, shrinking, inserting, removing, comparing
// and printing, and checks contents, return codes and storage fields. Lists are built by adding
// values one at a time, so their capacity is the one normal growth gives. The failure fixture
// swaps the shared reallocation hook, and a counter decides when it returns null; this shows that
// a failed change leaves entries and capacity alone.
std::vector<int> Items(const CoIntList* l) {
    std::vector<int> v;
    for (int i = 0; i < CoIntListGetSize(l); ++i)
        v.push_back(CoIntListGet(l, i));
    return v;
}

// The step is the number of entries per block. The list belongs to the caller, who must dispose
// it.
CoIntList* Make(std::vector<int> v, int step = 5) {
    CoIntList* l = CoIntListAllocate(step);
    for (int x : v)
        CoIntListAdd(l, x);
    return l;
}

TEST(CoIntList, CapacityFollowsTheStepBothWays) {
    CoIntList* l = CoIntListAllocate(5);
    EXPECT_EQ(CoIntListGetSize(l), 0);
    EXPECT_EQ(l->items, nullptr);
    EXPECT_EQ(CoIntListGet(l, 0), 0);
    // count after each add -> capacity: always at least one spare entry.
    const int capacity[] = {5, 5, 5, 5, 10, 10, 10, 10, 10, 15, 15};
    for (int i = 0; i < 11; ++i) {
        CoIntListAdd(l, i);
        EXPECT_EQ(CoIntListGetCapacity(l), capacity[i]) << "count " << i + 1;
        // Blocks are count / step + 1 in whole numbers, so the fifth entry already gives 5 / 5 + 1
        // = 2 blocks and capacity 10.
        EXPECT_EQ(l->blocks, (i + 1) / 5 + 1);
    }
    // Here i is the count after the removal, hence capacity[i - 1]; going from 5 to 4 entries
    // drops the capacity from 10 to 5.
    for (int i = 10; i >= 1; --i) {
        ASSERT_EQ(CoIntListRemove(l, CoIntListGetSize(l) - 1), 1);
        EXPECT_EQ(CoIntListGetCapacity(l), capacity[i - 1]) << "count " << i;
    }
    // Removing the last entry frees the storage instead of keeping one empty block.
    ASSERT_EQ(CoIntListRemove(l, 0), 1);
    EXPECT_EQ(l->items, nullptr);
    EXPECT_EQ(l->blocks, 0);
    CoIntListDispose(&l);
    EXPECT_EQ(l, nullptr);
    CoIntListDispose(&l); // already null: nothing
}

TEST(CoIntList, ResetSizeKeepsStorageAndReadsEmpty) {
    CoIntList* l = Make({1, 2, 3, 4, 5, 6});
    CoIntListResetSize(l);
    EXPECT_EQ(CoIntListGetSize(l), 0);
    EXPECT_EQ(CoIntListGet(l, 0), 0);
    EXPECT_NE(l->items, nullptr);
    CoIntListAdd(l, 9);
    EXPECT_EQ(Items(l), std::vector<int>{9});
    // Six entries had needed 10 places; the next add works out 1 / 5 + 1 = 1 block and shrinks to
    // 5.
    EXPECT_EQ(CoIntListGetCapacity(l), 5);
    CoIntListDispose(&l);
}

TEST(CoIntList, InsertTable) {
    struct Case {
        int index;
        int result;
        std::vector<int> after;
    } cases[] = {
        {0, 1, {9, 7, 8}}, {1, 1, {7, 9, 8}}, {2, 1, {7, 8, 9}},
        {5, 1, {7, 8, 9}}, {-1, 0, {7, 8}},
    };
    // An index at or past the end appends, so 2 and 5 give the same list; a negative one is
    // refused with 0.
    for (const Case& c : cases) {
        CoIntList* l = Make({7, 8});
        EXPECT_EQ(CoIntListInsert(l, 9, c.index), c.result) << c.index;
        EXPECT_EQ(Items(l), c.after) << c.index;
        CoIntListDispose(&l);
    }
    // Insert into a full block uses the one spare entry, then grows.
    CoIntList* l = Make({1, 2, 3, 4});
    CoIntListInsert(l, 0, 0);
    EXPECT_EQ(Items(l), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(CoIntListGetCapacity(l), 10);
    CoIntListDispose(&l);
    EXPECT_EQ(CoIntListInsert(nullptr, 1, 0), 0);
}

TEST(CoIntList, FindRemoveReplaceAndUnique) {
    CoIntList* l = Make({4, 5, 4});
    EXPECT_EQ(CoIntListFind(l, 4), 0);
    EXPECT_EQ(CoIntListFind(l, 6), -1);
    EXPECT_EQ(CoIntListAddUnique(l, 5), 0);
    EXPECT_EQ(Items(l), (std::vector<int>{4, 5, 4}));
    EXPECT_EQ(CoIntListAddUnique(l, 6), 1);
    // Removes just the first match: {4, 5, 4, 6} becomes {5, 4, 6}.
    EXPECT_EQ(CoIntListRemoveInt(l, 4), 1);
    EXPECT_EQ(Items(l), (std::vector<int>{5, 4, 6}));
    EXPECT_EQ(CoIntListRemoveInt(l, 42), 0);
    for (int bad : {-1, 3, 100}) {
        EXPECT_EQ(CoIntListRemove(l, bad), 0);
        EXPECT_EQ(CoIntListReplace(l, bad, 1), 0);
        // 0 can also be a stored entry, so the result alone does not tell a bad index from a real
        // 0.
        EXPECT_EQ(CoIntListGet(l, bad), 0);
    }
    EXPECT_EQ(CoIntListReplace(l, 2, 7), 1);
    EXPECT_EQ(Items(l), (std::vector<int>{5, 4, 7}));
    CoIntListDispose(&l);
}

TEST(CoIntList, CompareTable) {
    struct Case {
        std::vector<int> a, b;
        int result;
    } cases[] = {
        {{1, 2}, {1, 2}, 1}, {{1}, {1, 2}, 2}, {{1, 2}, {1}, 3},
        {{1, 3}, {1, 2}, 0}, {{}, {4}, 2},     {{}, {}, 1},
    };
    // Result 1 means equal, 2 that a is the beginning of b, 3 the reverse, and 0 that entries
    // differ or a list is null.
    for (const Case& c : cases) {
        CoIntList* a = Make(c.a);
        // A different step gives b another block size, which must not affect the result.
        CoIntList* b = Make(c.b, 3);
        EXPECT_EQ(CoIntListCompare(a, b), c.result);
        EXPECT_EQ(CoIntListCompare(a, nullptr), 0);
        EXPECT_EQ(CoIntListCompare(nullptr, b), 0);
        CoIntListDispose(&a);
        CoIntListDispose(&b);
    }
}

TEST(CoIntList, NullListGivesNeutralResults) {
    EXPECT_EQ(CoIntListGetSize(nullptr), 0);
    EXPECT_EQ(CoIntListGet(nullptr, 0), 0);
    EXPECT_EQ(CoIntListFind(nullptr, 0), -1);
    EXPECT_EQ(CoIntListRemove(nullptr, 0), 0);
    EXPECT_EQ(CoIntListAddUnique(nullptr, 0), 0);
    CoIntListAdd(nullptr, 1);
    CoIntListClear(nullptr);
    CoIntListResetSize(nullptr);
    CoIntListDispose(nullptr);
}

TEST(CoIntList, Print) {
    CoIntList* l = Make({3, -1});
    testing::internal::CaptureStdout();
    CoIntListPrint(l, "steps");
    CoIntListPrint(nullptr, "ignored");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "steps: n 2 : 3 -1\nCoIntListPrint: no list\n");
    CoIntListDispose(&l);
}

// Reallocation that fails on demand.
int failAfter = -1;
// A failAfter below 0 lets every call through, 0 fails every call, and n above 0 allows n calls
// before failing.
void* FailingRealloc(void* old, size_t bytes) {
    if (failAfter == 0)
        return nullptr;
    if (failAfter > 0)
        --failAfter;
    return std::realloc(old, bytes);
}

struct FailingAllocation : testing::Test {
    CoListReallocFunction saved = nullptr;
    void SetUp() override {
        failAfter = -1;
        saved = CoListSetRealloc(FailingRealloc);
    }
    void TearDown() override { CoListSetRealloc(saved); }
};

TEST_F(FailingAllocation, GrowAndShrinkLeaveTheListAsItWas) {
    CoIntList* l = Make({1, 2, 3, 4});
    // Set only after the list is built, since building it needs allocations that succeed.
    failAfter = 0;
    CoIntListAdd(l, 5);
    // Insert answers 1 even when the storage could not grow, so only the contents show the
    // failure.
    EXPECT_EQ(CoIntListInsert(l, 0, 0), 1);
    EXPECT_EQ(CoIntListAddUnique(l, 9), 0);
    EXPECT_EQ(Items(l), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(CoIntListGetCapacity(l), 5);
    failAfter = -1;
    CoIntListAdd(l, 5);
    failAfter = 0;
    EXPECT_EQ(CoIntListRemove(l, 1), 0); // 5 -> 4 entries must shrink to 5 entries
    EXPECT_EQ(Items(l), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(CoIntListRemoveInt(l, 5), 0);
    EXPECT_EQ(CoIntListGetCapacity(l), 10);
    CoIntListDispose(&l);

    CoPointerList* p = CoPointerListAllocate(5);
    int x = 0;
    CoPointerListAdd(p, &x);
    EXPECT_EQ(CoPointerListGetSize(p), 0);
    EXPECT_EQ(p->items, nullptr);
    CoPointerListDispose(&p);
}

TEST(CoPointerList, NullPointersAreNeverStoredOrSought) {
    int a = 0, b = 0, c = 0;
    CoPointerList* l = CoPointerListAllocate(5);
    CoPointerListAdd(l, &a);
    // Get answers null for a bad index, so a stored null could not be told apart; adding one is
    // ignored.
    CoPointerListAdd(l, nullptr);
    EXPECT_EQ(CoPointerListGetSize(l), 1);
    EXPECT_EQ(CoPointerListInsert(l, nullptr, 0), 0);
    EXPECT_EQ(CoPointerListFind(l, nullptr), -1);
    EXPECT_EQ(CoPointerListReplace(l, 0, nullptr), 0);
    EXPECT_EQ(CoPointerListGet(l, 0), &a);
    EXPECT_EQ(CoPointerListInsert(l, &b, 0), 1);
    EXPECT_EQ(CoPointerListInsert(l, &c, 7), 1);
    EXPECT_EQ(CoPointerListGet(l, 0), &b);
    EXPECT_EQ(CoPointerListGet(l, 1), &a);
    EXPECT_EQ(CoPointerListGet(l, 2), &c);
    EXPECT_EQ(CoPointerListGet(l, 3), nullptr);
    EXPECT_EQ(CoPointerListRemovePtr(l, &a), 1);
    EXPECT_EQ(CoPointerListRemovePtr(l, &a), 0);
    EXPECT_EQ(CoPointerListFind(l, &c), 1);
    CoPointerList* m = CoPointerListAllocate(5);
    CoPointerListAdd(m, &b);
    // Here m is {b} and l is {b, c}, so m is the beginning of l and the swapped call gives 3.
    EXPECT_EQ(CoPointerListCompare(m, l), 2);
    EXPECT_EQ(CoPointerListCompare(l, m), 3);
    CoPointerListAdd(m, &c);
    EXPECT_EQ(CoPointerListCompare(l, m), 1);
    CoPointerListReplace(m, 1, &a);
    EXPECT_EQ(CoPointerListCompare(l, m), 0);
    CoPointerListDispose(&l);
    CoPointerListDispose(&m);
    EXPECT_EQ(l, nullptr);
}

} // namespace
