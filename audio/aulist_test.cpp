// The list template: where its cursor stands after each change, that it never touches its
// items, and that a forward walk costs one step per index.
#include "audio/aulist.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The values differ and start at 10, so a value read back tells which item a link holds, and -1 is
// free to mean a null cursor. The array outlives every list here, which matters because a list
// keeps only pointers.
int items[5] = {10, 11, 12, 13, 14};

// Reading through getEntry moves the list's cursor, so a test must check the cursor before it
// calls this.
std::vector<int> Contents(AuList<int>& list) {
    std::vector<int> out;
    for (unsigned i = 0; i < list.entries(); ++i)
        out.push_back(*list.getEntry(i));
    return out;
}

// Each row builds a list with prepare, makes one change with act, then states the cursor expected.
// An append walks to the old last link and hangs the new one behind it without stepping on: with
// 10 and 11 in the list, appending 12 leaves the cursor at index 1, on 11.
TEST(AuList, EachChangeLeavesTheCursorWhereItBelongs) {
    struct Case {
        const char* what;
        std::function<void(AuList<int>&)> prepare, act;
        std::vector<int> contents;
        unsigned index;
        int cursorItem; // -1: the cursor is null
    } cases[] = {
        {"append to an empty list",
         [](AuList<int>&) {},
         [](AuList<int>& l) { l.append(&items[0]); },
         {10},
         0,
         10},
        {"a second append stays on the first link",
         [](AuList<int>& l) { l.append(&items[0]); },
         [](AuList<int>& l) { l.append(&items[1]); },
         {10, 11},
         0,
         10},
        {"a third append goes to the old last link",
         [](AuList<int>& l) { l.append(&items[0]), l.append(&items[1]); },
         [](AuList<int>& l) { l.append(&items[2]); },
         {10, 11, 12},
         1,
         11},
        {"insert at count appends",
         [](AuList<int>& l) { l.append(&items[0]); },
         [](AuList<int>& l) { l.insert(1, &items[1]); },
         {10, 11},
         0,
         10},
        {"insert at 0 is the new head",
         [](AuList<int>& l) { l.append(&items[0]); },
         [](AuList<int>& l) { l.insert(0, &items[1]); },
         {11, 10},
         0,
         11},
        {"insert in the middle stands on the new link",
         [](AuList<int>& l) { l.append(&items[0]), l.append(&items[1]); },
         [](AuList<int>& l) { l.insert(1, &items[2]); },
         {10, 12, 11},
         1,
         12},
        {"remove the last of three leaves the cursor null past the end",
         [](AuList<int>& l) { l.append(&items[0]), l.append(&items[1]), l.append(&items[2]); },
         [](AuList<int>& l) { l.remove(2); },
         {10, 11},
         2,
         -1},
        {"remove in the middle stands on the successor",
         [](AuList<int>& l) { l.append(&items[0]), l.append(&items[1]), l.append(&items[2]); },
         [](AuList<int>& l) { l.remove(1); },
         {10, 12},
         1,
         12},
        {"remove index 0 of one empties the list",
         [](AuList<int>& l) { l.append(&items[0]); },
         [](AuList<int>& l) { l.remove(0); },
         {},
         0,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AuList<int> list;
        c.prepare(list);
        c.act(list);
        // Index and link are checked separately because they can part: removing the last of three
        // leaves index 2 with a null link.
        EXPECT_EQ(list.currentIndex, c.index);
        if (c.cursorItem < 0) {
            EXPECT_EQ(list.current, nullptr);
        } else {
            ASSERT_NE(list.current, nullptr);
            EXPECT_EQ(*list.current->data, c.cursorItem);
        }
        EXPECT_EQ(list.count, c.contents.size());
        if (c.contents.empty()) {
            EXPECT_EQ(list.head, nullptr);
        }
        // Comes last since it walks the list; it also shows that a null cursor does not stop later
        // lookups.
        EXPECT_EQ(Contents(list), c.contents);
    }
}

// After remove(2) the index is 2 and the link is null, so goTo(1) has nothing to step from and
// begins again at the head.
TEST(AuList, AfterRemovingTheLastTheNextLookRestartsFromTheHead) {
    AuList<int> list;
    for (int i = 0; i < 3; ++i)
        list.append(&items[i]);
    list.remove(2);
    ASSERT_EQ(list.current, nullptr);
    // The counter also holds the steps spent by the appends, so only the difference measures the
    // lookup.
    const unsigned long before = list.steps;
    EXPECT_EQ(*list.getEntry(1), 11);
    EXPECT_EQ(list.steps - before, 1u); // head, then one step
}

TEST(AuList, ReplaceHandsBackTheOldItemAndTheListNeverFreesItems) {
    int* kept = new int(7);
    int* other = new int(8);
    {
        AuList<int> list;
        list.append(&items[0]);
        list.append(kept);
        // replace swaps the pointer inside the link at index 1; the link stays, and the old item
        // comes back to the caller.
        EXPECT_EQ(list.replace(1, other), kept);
        EXPECT_EQ(list[1], other);
        EXPECT_EQ(*kept, 7); // the caller still owns it
    }
    // Destroyed with an item in it: the item lives on (ASan would see a free or a leak).
    EXPECT_EQ(*other, 8);
    // The list is already gone at this point and freed only its links, so both items are still the
    // test's to delete.
    delete kept;
    delete other;
}

TEST(AuList, AForwardWalkCostsOneStepPerIndex) {
    std::vector<int> values(1000);
    AuList<int> list;
    for (int& v : values)
        list.append(&v);
    // Puts the cursor back on the head, which costs no step, so the walk is counted from index 0.
    list.getEntry(0);
    const unsigned long before = list.steps;
    // Addresses are compared because the 1000 values are all zero and could not be told apart.
    for (unsigned i = 0; i < list.entries(); ++i)
        EXPECT_EQ(list[i], &values[i]);
    // Index 0 is free and indexes 1 to 999 cost one step each, 999 in all; restarting from the
    // head for every index would cost 499500.
    EXPECT_EQ(list.steps - before, values.size() - 1);
}

// The stops come from assert, so this holds only in a build that keeps asserts. With one item,
// index 1 is already out of range for getEntry and remove, while insert still takes 1 as an append
// and first fails at 2.
TEST(AuListDeathTest, AnIndexOutOfRangeStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AuList<int> list;
    list.append(&items[0]);
    EXPECT_DEATH(list.getEntry(1), "0");
    EXPECT_DEATH(list.remove(1), "0");
    EXPECT_DEATH(list.insert(2, &items[1]), "0");
}

} // namespace
