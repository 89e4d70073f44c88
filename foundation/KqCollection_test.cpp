// Arrays, pointer tables, linked lists and their iterators.
#include <gtest/gtest.h>

#include "foundation/KqArray.h"
#include "foundation/KqList.h"

namespace {

// Checks the collections through their public calls, mostly by small sequences whose positions,
// counts and capacities can be worked out by hand. Each test builds its own collections, so none
// depends on another having run. Collections made on the heap are given up with dec, and refused
// subscripts are checked through the captured error stream.
TEST(KqArrayTest, FixedArrayFillsToOneBelowItsMax) {
    KqArray<char> a(15);
    EXPECT_TRUE(a.empty());
    for (int i = 0; i < 16; ++i)
        a.insert(char('a' + i));
    // Insert needs end + 1 below 15, so the 15th value lands at position 14 and the next one fails
    // the test.
    EXPECT_EQ(a.entries(), 15u) << "the 16th insert is dropped";
    EXPECT_TRUE(a.contains('a' + 14));
    EXPECT_FALSE(a.contains('a' + 15));
    testing::internal::CaptureStderr();
    char& outside = a[16];
    outside = 'z'; // lands in scratch, never past the storage
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Error: KqArray<T>::operator[] index out of bounds. Attempt to access 16 when max is 15\n");
    EXPECT_EQ(a[14], 'a' + 14);
    // The clone has the same kind but none of the entries.
    KqCollection<char>* c = a.clone();
    EXPECT_TRUE(c->empty());
    EXPECT_EQ(static_cast<KqArray<char>*>(c)->maxIndex(), 15u);
    c->dec();
}

TEST(KqArrayTest, RemovalAndGrowth) {
    KqArray<char> a(15);
    for (char c : {'a', 'a', 'b'})
        a.insert(c);
    // After a removal the scan tests the same position again, which is how the second of two
    // adjacent equal values is caught.
    EXPECT_EQ(a.remove('a'), 2u);
    EXPECT_EQ(a.entries(), 1u);
    EXPECT_EQ(a[0], 'b');
    EXPECT_EQ(a.removeAt(5), 0) << "past the last entry: refused";
    EXPECT_EQ(a.entries(), 1u);
    KqArray<char> empty(3);
    EXPECT_EQ(empty.removeAt(0), 0);
    // The storage is zero-filled, but the search stops at end, so unused slots do not count as
    // entries.
    EXPECT_FALSE(empty.contains(0));

    KqDynamicArray<char> d(1);
    for (char c : {'x', 'y', 'z'})
        d.insert(c);
    // The third insert asks for position 2 with max 1, and one step of 16 slots gives 17.
    EXPECT_EQ(d.maxIndex(), 17u);
    EXPECT_EQ(d.entries(), 3u);

    KqDynamicPtrArray<int*> t(1);
    int x = 0, y = 0, z = 0;
    EXPECT_EQ(t.firstHole(0), 0u);
    t[0] = &x;
    t[1] = &y;
    // With both slots taken there is no hole, and the answer is one past the storage.
    EXPECT_EQ(t.firstHole(0), 2u);
    t[2] = &z;
    EXPECT_EQ(t.maxIndex(), 17u);
    t.remove(&x);
    EXPECT_EQ(t.firstHole(0), 0u);
    // Subscript writes leave end at -1, so this table judges emptiness by looking for a slot that
    // is not null.
    EXPECT_FALSE(t.empty());
    EXPECT_EQ(t.first(0), 1u);
}

TEST(KqArrayTest, Iterators) {
    KqArray<char> empty(3);
    KqIterator<char> e = empty.iterator();
    EXPECT_FALSE(e.valid());
    e.reset(kqEnd);
    EXPECT_EQ(e.index(), 0u);

    KqArray<char> a(15);
    a.insert('x');
    a.insert('y');
    KqIterator<char> i = a.iterator();
    EXPECT_TRUE(i.valid());
    EXPECT_TRUE(++i);
    EXPECT_EQ(i.item(), 'y');
    EXPECT_FALSE(++i);
    i.reset(kqStart);
    // Stepping back from position 0 parks the iterator at -1, where it is invalid.
    EXPECT_FALSE(--i);
    EXPECT_EQ(int(i.index()), -1);
    EXPECT_FALSE(i.valid());
    // An unsigned argument selects the move by position, which takes effect even when it returns
    // false; a char selects the search by value.
    EXPECT_FALSE(i.goTo(5u));
    EXPECT_EQ(i.index(), 5u);
    EXPECT_TRUE(i.goTo('y'));
    EXPECT_EQ(i.index(), 1u);
    EXPECT_EQ(a.index('y'), 1u);
    EXPECT_EQ(a.index('q'), 2u);
    KqIterator<char> copy(i);
    EXPECT_EQ(i.engine()->count(), 2) << "copies share one engine";
}

TEST(KqListTest, IteratorsFollowChanges) {
    KqList<char> l;
    for (char c : {'a', 'b', 'c'})
        l.append(c);
    KqIterator<char> i = l.iterator();
    i.goTo(2u);
    EXPECT_EQ(l.remove('b'), 1u);
    // The iterator stays on 'c' while its index drops from 2 to 1.
    EXPECT_EQ(i.index(), 1u);
    EXPECT_EQ(i.item(), 'c');
    l.append('d');
    EXPECT_EQ(i.index(), 1u);

    KqIterator<char> head = l.iterator(); // on 'a'
    l.removeAt(0);
    // Losing its own entry at the head puts the iterator before the start, so the next step
    // reaches the new first entry.
    EXPECT_FALSE(head.valid()) << "before the start";
    EXPECT_TRUE(++head);
    EXPECT_EQ(head.item(), 'c');
    EXPECT_EQ(head.index(), 0u);

    KqIterator<char> end = l.iterator();
    l.removeAll();
    end.reset(kqEnd);
    EXPECT_FALSE(end.valid());
}

TEST(KqListTest, RemoveEveryEqualEntryAndDetachOnDestruction) {
    auto* l = new KqList<char>();
    for (char c : {'x', 'y', 'x'})
        l->append(c);
    EXPECT_EQ(l->remove('x'), 2u);
    EXPECT_EQ(l->entries(), 1u);
    EXPECT_EQ((*l)[0], 'y');
    testing::internal::CaptureStderr();
    EXPECT_EQ(l->removeAt(3), 0) << "past the end: refused";
    (*l)[7] = 'q';
    EXPECT_NE(testing::internal::GetCapturedStderr().find("index out of bounds"),
              std::string::npos);
    EXPECT_EQ(l->entries(), 1u);

    KqIterator<char> a = l->iterator();
    KqIterator<char> b = l->iterator();
    KqIterator<char> c = l->iterator();
    EXPECT_EQ(l->iteratorTableMaxIndex(), 17u);
    // The list goes while three handles are still alive; they must end up detached, not pointing
    // at freed memory.
    l->dec();
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(a.collection(), nullptr);
}

TEST(KqCollectionTest, AddAndRemoveAcrossKinds) {
    KqArray<char> a(15);
    for (char c : {'a', 'b', 'c'})
        a.insert(c);
    KqList<char> l;
    l.append('z');
    l.add(a);
    EXPECT_EQ(l.entries(), 4u);
    EXPECT_EQ(l.index('c'), 3u);
    KqDynamicArray<char> d(1);
    d.add(l);
    // Passing a collection removes each value it holds: a, b and c go, z stays.
    d.remove(a);
    EXPECT_EQ(d.entries(), 1u);
    EXPECT_EQ(d[0], 'z');
    // Slots 1 to 15 move to 3 to 17, taking 'b' to 3 and 'c' to 4; shift leaves end alone.
    a.shift(1, 2); // room for two at position 1; the storage grows by two
    EXPECT_EQ(a.maxIndex(), 17u);
    EXPECT_EQ(a[3], 'b');
    EXPECT_EQ(a[4], 'c');
}

TEST(KqListTest, LookupByPositionUsesTheNearestEnd) {
    KqList<int> l;
    for (int v = 0; v < 10; ++v)
        l.append(v * 10);
    for (unsigned p : {3u, 7u, 4u, 8u, 0u, 9u, 5u})
        EXPECT_EQ(l[p], int(p) * 10);
    KqIterator<int> i = l.iterator();
    // The int literal matches the entry type, so this searches for the value 70 and finds it at
    // position 7.
    EXPECT_TRUE(i.goTo(70));
    EXPECT_EQ(i.index(), 7u);
    EXPECT_FALSE(i.goTo(71));
}

} // namespace
