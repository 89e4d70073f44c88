// The channel editor's ownership of what it shows: trees added with CeAddChannel are the
// editor's and go with it, trees shown with CeShowChannel stay their owner's (a record that owns
// its channels is edited in place and freed once, by its owner), and taking a tree out leaves
// nothing of it behind in the editor.
#include "chanedit/editor.h"

#include "channel/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

// What this test program frees while a test watches: the owned trees must be in it, the shown
// ones never. Plain arrays, so that noting a free allocates nothing.
namespace {
constexpr int kFreedMax = 4096;
const void* Freed[kFreedMax];
int FreedCount = 0;
bool Watching = false;
void Release(void* p) {
    if (Watching && p && FreedCount < kFreedMax) Freed[FreedCount++] = p;
    std::free(p);
}
} // namespace

void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}

namespace {

bool WasFreed(const void* p) {
    return std::find(Freed, Freed + FreedCount, p) != Freed + FreedCount;
}

// A group "name" with two keyed leaves.
Channel* Tree(const char* name) {
    Channel* g = ChAllocate(name);
    for (const char* leaf : {"A", "B"}) {
        Channel* c = ChAllocate(leaf);
        ChSetFather(c, g);
        ChSetValue(c, 5);
        ChKey(c, 1, 1);
        ChSetValue(c, 9);
        ChKey(c, 4, 1);
    }
    return g;
}

TEST(EditorOwnership, DisposeFreesTheAddedTreesAndLeavesTheShownOnes) {
    ChannelEditorRecord* e = CeAllocate();
    ASSERT_NE(e, nullptr);
    Channel* owned = Tree("Owned");
    Channel* shown = Tree("Shown");
    Channel* other = Tree("Other");
    Channel* ownedLeaf = owned->child;
    Channel* shownLeaf = shown->child->brother;
    CeAddChannel(e, owned);
    ASSERT_TRUE(CeShowChannel(e, shown));
    CeAddChannel(e, other); // after the shown one: the dispose walks past it

    struct Case {
        const Channel* channel;
        int owns;
    } cases[] = {{owned, 1}, {ownedLeaf, 1}, {other->child, 1}, {CeGetChannel(e), 1},
                 {shown, 0}, {shownLeaf, 0},  {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CeOwnsChannel(e, c.channel), c.owns) << (c.channel ? c.channel->name : "null");

    // The editor edits the shown tree in place: a key at its frame lands on the owner's leaf.
    CeSetCurrentFrame(e, 7);
    CeChannelSetKey(e, shownLeaf);
    EXPECT_NE(ChGetKeyFromFrame(shownLeaf, 7), nullptr);
    CeBackupChannel(e); // the backup copies the shown tree too: the copy is the editor's

    FreedCount = 0;
    Watching = true;
    CeDispose(&e);
    Watching = false;
    EXPECT_EQ(e, nullptr);
    EXPECT_TRUE(WasFreed(owned));
    EXPECT_TRUE(WasFreed(ownedLeaf));
    EXPECT_TRUE(WasFreed(other));
    EXPECT_FALSE(WasFreed(shown));
    EXPECT_FALSE(WasFreed(shown->child));
    EXPECT_FALSE(WasFreed(shownLeaf));

    // Whole, with no link left into the freed editor.
    EXPECT_EQ(shown->father, nullptr);
    EXPECT_EQ(shown->brother, nullptr);
    EXPECT_EQ(ChGetSize(shownLeaf), 3);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(shownLeaf, 4), 9);
    ChDispose(&shown);
}

TEST(EditorOwnership, RemovingATreeForgetsItsChannelsAndTheBackup) {
    ChannelEditorRecord* e = CeAllocate();
    Channel* first = Tree("First");
    Channel* second = Tree("Second");
    ASSERT_TRUE(CeShowChannel(e, first));
    CeSetTopLevelChannel(e, first);
    ChSetSelected(first->child, 1);
    CeSetCurrentChannel(e, first->child);
    CeBackupChannel(e);

    CeRemoveChannel(e, first);
    EXPECT_EQ(first->father, nullptr);
    EXPECT_EQ(CeGetChannel(e)->child, nullptr);
    EXPECT_EQ(CeGetCurrentChannel(e), nullptr);
    EXPECT_EQ(CeGetTopLevelChannel(e), CeGetChannel(e));
    EXPECT_EQ(e->backup, nullptr); // of the other tree: an undo would write it into this one
    EXPECT_EQ(CeOwnsChannel(e, first->child), 0);

    // Another record in its place; the first can be shown again later, and a tree in another
    // tree, or one past the limit, is refused.
    ASSERT_TRUE(CeShowChannel(e, second));
    EXPECT_EQ(CeShowChannel(e, second->child), 0);
    EXPECT_EQ(CeShowChannel(e, nullptr), 0);
    CeChannelUndo(e); // nothing backed up since: nothing changes
    EXPECT_EQ(ChGetSize(second->child), 2);
    Channel* extra[CE_SHOWN_MAX];
    for (Channel*& t : extra)
        t = Tree("Extra");
    int accepted = 0;
    for (Channel* t : extra)
        accepted += CeShowChannel(e, t);
    EXPECT_EQ(accepted, CE_SHOWN_MAX - 1);

    CeRemoveChannel(e, first); // not in the editor: nothing happens
    CeDispose(&e);
    for (Channel* t : {first, second, extra[0], extra[1], extra[2], extra[3]})
        ChDispose(&t);
}

} // namespace
