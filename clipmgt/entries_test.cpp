// Entry trees without a framestore: selection states, sorting, copies and their identities,
// reel and desktop capture, catalogue dedupe, the display's line table and the record bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clip/MoClip.h"
#include "clip/cliphooks.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/clipmgttest.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/displaymanager.h"
#include "persist/PoStream.h"
#include "reels/reels.h"

namespace {

class Entries : public ::testing::Test {
protected:
    // A video clip kept by the test; on a reel (reserved frame 8, no references) unless -1.
    MoClip* Clip(const char* name, int reel = -1, long created = 1000, int frames = 1) {
        return desk_.Clip(name, reel, std::vector<int>(size_t(frames), 8), created);
    }
    clipmgttest::Desk desk_;
};

// A small owned collection.
struct Owned {
    explicit Owned(ArchiveEntry* e) : entry(e) { e->ref(); }
    ~Owned() { entry->unref(); }
    ArchiveEntry* entry;
};

TEST_F(Entries, SelectionStates) {
    auto* top = new CollectionEntry("top", "", "");
    Owned keep(top);
    auto* inner = new CollectionEntry("inner", "", "");
    top->addChild(inner);
    ClipEntry* a = ClipEntry::create(Clip("a"), nullptr);
    ClipEntry* b = ClipEntry::create(Clip("b"), nullptr);
    ClipEntry* c = ClipEntry::create(Clip("c"), nullptr);
    inner->addChild(a);
    inner->addChild(b);
    top->addChild(c);
    struct Case {
        int a, b, c, top, inner;
    } cases[] = {
        {0, 0, 0, 3, 3}, {1, 0, 0, 2, 2}, {1, 1, 0, 2, 1}, {0, 0, 1, 2, 3},
        // inner's own flag is 0: for its parent it counts as a child not selected.
        {1, 1, 1, 2, 1},
    };
    for (const Case& k : cases) {
        a->setSelectedFlag(k.a, 1);
        b->setSelectedFlag(k.b, 1);
        c->setSelectedFlag(k.c, 1);
        // The collections' own flags stay 0: they do not enter the state.
        EXPECT_EQ(top->getChildrenSelectionState(), k.top) << k.a << k.b << k.c;
        EXPECT_EQ(inner->getChildrenSelectionState(), k.inner) << k.a << k.b << k.c;
        EXPECT_EQ(a->getChildrenSelectionState(), k.a ? 1 : 3);
    }
    EXPECT_EQ(top->getChildrenSelectionColor(), CM_COLOR_SOME_SELECTED);
    inner->setSelectedFlag(1, 1);
    EXPECT_EQ(top->getChildrenSelectionColor(), CM_COLOR_ALL_SELECTED);
    inner->setSelectedFlag(0, 1);
    // Inverting every entry of the tree.
    top->traverse(ArchiveEntry::TRAV_ALL, ArchiveEntry::toggleSelectedState, nullptr, 0);
    // From the last case (a, b, c selected): inner and top now selected, the clips not.
    EXPECT_EQ(top->selected, 1);
    EXPECT_EQ(inner->selected, 1);
    EXPECT_EQ(a->selected + b->selected + c->selected, 0);
    EXPECT_EQ(top->getChildrenSelectionState(), 2);
    EXPECT_EQ(inner->getChildrenSelectionState(), 3);
    // A whole-branch selection reaches every descendant.
    top->setSelectedFlag(1, 0);
    EXPECT_EQ(a->selected + b->selected + c->selected + inner->selected, 4);
    // Traversal of a collapsed tree stops at the top when asked.
    int visits = 0;
    top->traverse(
        ArchiveEntry::TRAV_EXPANDED, [](ArchiveEntry*, void* n, int) { ++*static_cast<int*>(n); },
        &visits, 0);
    EXPECT_EQ(visits, 1);
    visits = 0;
    top->traverse(
        ArchiveEntry::TRAV_ALL, [](ArchiveEntry*, void* n, int) { ++*static_cast<int*>(n); },
        &visits, 0);
    EXPECT_EQ(visits, 5);
}

TEST_F(Entries, DisplayNameColoursAndInputs) {
    MoClip* src = Clip("source");
    MoClip* edit = Clip("");
    edit->addInputClip(src);
    ClipEntry* e = ClipEntry::create(edit, "c");
    Owned keep(e);
    EXPECT_STREQ(e->getDisplayName(), "<untitled>");
    EXPECT_EQ(e->getColor(), CM_COLOR_EDITED_CLIP);
    ASSERT_EQ(e->nbInputs, 1);
    EXPECT_EQ(e->inputs[0]->parent, e);
    EXPECT_EQ(e->inputs[0]->getColor(), CM_COLOR_ENTRY);
    EXPECT_EQ(e->inputs[0]->getChildren(), nullptr);
    EXPECT_EQ(e->getId(), edit->who());
    // An unselected clip with a selected input copies only the input.
    CollectionEntry basket;
    basket.ref();
    e->inputs[0]->setSelectedFlag(1, 0);
    e->copySelected(basket, 0);
    ASSERT_EQ(basket.getNbEntries(), 1);
    EXPECT_EQ(basket.childAt(0)->getId(), src->who());
    basket.unrefNoDelete();
}

TEST_F(Entries, SortByType) {
    auto* cat = new CatalogEntry(nullptr);
    Owned keep(cat);
    cat->addChild(ClipEntry::create(Clip("b", -1, 100), nullptr));
    cat->addChild(ClipEntry::create(Clip("a", -1, 100), nullptr));
    cat->addChild(ClipEntry::create(Clip("a", -1, 200), nullptr));
    auto* reel = new ReelEntry;
    reel->rename("zz", 0);
    cat->addChild(reel);
    cat->addChild(new DesktopEntry(nullptr));
    cat->sort();
    std::vector<std::string> got;
    for (int i = 0; i < cat->getNbEntries(); ++i)
        got.push_back(std::string(cat->childAt(i)->getDisplayClassName()) + ":" +
                      cat->childAt(i)->getName() + ":" +
                      std::to_string(cat->childAt(i)->getCreationDate()));
    // Desktops, then reels, then clips by name, newest first.
    EXPECT_EQ(got[0].substr(0, 8), "Desktop:");
    EXPECT_EQ(got[1].substr(0, 8), "Reel:zz:");
    EXPECT_EQ(got[2], "Clip:a:200");
    EXPECT_EQ(got[3], "Clip:a:100");
    EXPECT_EQ(got[4], "Clip:b:100");
}

TEST_F(Entries, CopyIdentities) {
    auto* col = new CollectionEntry("col", "", "");
    Owned keep(col);
    col->addChild(ClipEntry::create(Clip("x"), nullptr));
    col->addChild(ClipEntry::create(Clip("y"), nullptr));
    const PbUId id = col->getId();
    struct Case {
        const char* what;
        int x, y;
        int copies;    // collections copied
        bool sameId;   // the copy keeps the collection's identity
        int children;  // children of the copy
    } cases[] = {
        {"none selected", 0, 0, 0, false, 0},
        {"all selected", 1, 1, 1, true, 2},
        {"one left out", 1, 0, 1, false, 1},
    };
    for (const Case& k : cases) {
        col->setSelectedFlag(1, 1);
        col->childAt(0)->setSelectedFlag(k.x, 1);
        col->childAt(1)->setSelectedFlag(k.y, 1);
        CollectionEntry basket;
        basket.ref();
        col->copySelected(basket, 0);
        ASSERT_EQ(basket.getNbEntries(), k.copies) << k.what;
        if (k.copies) {
            auto* copy = static_cast<CollectionEntry*>(basket.childAt(0));
            EXPECT_EQ(copy->getId() == id, k.sameId) << k.what;
            EXPECT_EQ(copy->getNbEntries(), k.children) << k.what;
            EXPECT_STREQ(copy->getName(), "col");
        }
        basket.unrefNoDelete();
    }
    // A deep copy keeps the identity, an empty one takes a new one.
    std::unique_ptr<ArchiveEntry> deep(col->duplicate(ArchiveEntry::DUP_DEEP, 0));
    std::unique_ptr<ArchiveEntry> empty(col->duplicate(ArchiveEntry::DUP_EMPTY, 0));
    EXPECT_EQ(deep->getId(), id);
    EXPECT_NE(empty->getId(), id);
    EXPECT_EQ(static_cast<CollectionEntry*>(empty.get())->getNbEntries(), 0);
    // A selected empty collection copies as an empty collection with its own identity.
    auto* none = new CollectionEntry("none", "", "");
    Owned keepNone(none);
    none->setSelectedFlag(1, 1);
    CollectionEntry basket;
    basket.ref();
    none->copySelected(basket, 0);
    ASSERT_EQ(basket.getNbEntries(), 1);
    EXPECT_EQ(basket.childAt(0)->getId(), none->getId());
    basket.unrefNoDelete();
    // Structural changes stamp a new identity.
    col->removeChild(0);
    EXPECT_NE(col->getId(), id);
    EXPECT_EQ(col->getNbEntries(), 1);
    col->removeChild(0);
    EXPECT_EQ(col->getChildren(), nullptr);
}

TEST_F(Entries, ReelAndDesktopDescriptionsAndCaptureOrder) {
    struct Case {
        int clips;
        const char* text;
    } reels[] = {{0, "Reel - 0 Clip"}, {1, "Reel - 1 Clip"}, {2, "Reel - 2 Clips"}};
    for (const Case& k : reels) {
        ReelErase(4);
        for (int i = 0; i < k.clips; ++i)
            Clip("r", 4);
        auto* r = new ReelEntry(4, nullptr);
        Owned keep(r);
        EXPECT_STREQ(r->getDescription(), k.text);
    }
    ReelErase(4);
    Clip("zero", 0);
    Clip("three", 3);
    Clip("seventeen", 17);
    Clip("off", REEL_OFF_DESKTOP);
    std::snprintf(Reel[3].name, REEL_NAME_SIZE, "%s", "Reel three");
    Reel[3].scroll = 42;
    clipMgtRenameDesktop("My desk");
    auto* d = new DesktopEntry("");
    Owned keep(d);
    ASSERT_EQ(d->getNbEntries(), 3);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        order.push_back(static_cast<ReelEntry*>(d->childAt(i))->reelNo);
    EXPECT_EQ(order, (std::vector<int>{17, 3, 0}));
    EXPECT_STREQ(d->getDescription(), "Desktop - 3 Reels");
    EXPECT_STREQ(d->getName(), "My desk");
    auto* three = static_cast<ReelEntry*>(d->childAt(1));
    EXPECT_STREQ(three->getName(), "Reel three");
    EXPECT_EQ(three->scroll, 42);
    EXPECT_STREQ(three->childAt(0)->getName(), "three");
    // Filtered look-up by kind and name.
    std::unique_ptr<ArchiveEntryIterator> it(d->getChildren(CM_CLASS_REEL_ENTRY, "Reel three"));
    EXPECT_EQ(it->getNext(), three);
    EXPECT_EQ(it->getNext(), nullptr);
    std::unique_ptr<ArchiveEntryIterator> all(d->getChildren(CM_CLASS_REEL_ENTRY, ""));
    EXPECT_EQ(all->getNext(), d->childAt(0));
}

TEST_F(Entries, RestoringADesktopPutsReelsBack) {
    MoClip* c = Clip("back", 3);
    std::snprintf(Reel[3].name, REEL_NAME_SIZE, "%s", "Three");
    Reel[3].scroll = 42;
    clipMgtRenameDesktop("Saved");
    auto* d = new DesktopEntry("");
    Owned keep(d);
    // The desk changes: the clip moves away, the reel and the desktop are renamed.
    short reel = -1, pos = -1;
    ClipRecord* r = ReelClipOfObject(c, &reel, &pos);
    ASSERT_EQ(ReelMoveClip(r, 7, -1), 0);
    std::snprintf(Reel[3].name, REEL_NAME_SIZE, "%s", "Other");
    Reel[3].scroll = 0;
    clipMgtRenameDesktop("Changed");
    d->setSelectedFlag(1, 0);
    d->restoreSelected(5, -1, 0);
    ASSERT_NE(ReelClipOfObject(c, &reel, &pos), nullptr);
    EXPECT_EQ(reel, 3);
    EXPECT_STREQ(Reel[3].name, "Three");
    EXPECT_EQ(Reel[3].scroll, 42);
    EXPECT_STREQ(clipMgtDesktopName(), "Saved");
    // With reel 18 the desktop is not taken back and a clip already there stays where it is.
    clipMgtRenameDesktop("Changed");
    d->restoreSelected(REEL_OFF_DESKTOP, -1, 0);
    ASSERT_NE(ReelClipOfObject(c, &reel, &pos), nullptr);
    EXPECT_EQ(reel, 3);
    EXPECT_STREQ(clipMgtDesktopName(), "Changed");
}

TEST_F(Entries, CatalogueDedupeAndDisplay) {
    auto* cat = new CatalogEntry(nullptr);
    Owned keep(cat);
    MoClip* c = Clip("once");
    cat->addChild(ClipEntry::create(c, nullptr));
    const PbUId id = cat->getId();
    cat->addChild(ClipEntry::create(c, nullptr));
    EXPECT_EQ(cat->getNbEntries(), 1);
    EXPECT_EQ(cat->getId(), id);
    cat->rename("renamed", 0);
    EXPECT_STREQ(cat->getName(), "renamed");
    DisplayManager* d = cat->getDisplay();
    EXPECT_EQ(cat->getDisplay(), d);
    EXPECT_EQ(d->nrefs(), 1);

    // An empty line table answers row 0 and no line.
    DisplayManager empty;
    empty.refresh();
    EXPECT_EQ(empty.getNbLines(), 0);
    EXPECT_EQ(empty.getFirstDisplayedLine(), 0);
    EXPECT_EQ(empty.getLastDisplayedLine(), 0);
    EXPECT_EQ(empty.findEntry(5), -1);
    empty.setFirstDisplayedLine(3);
    EXPECT_EQ(empty.getFirstLine(), 0);
}

TEST_F(Entries, ListModeLines) {
    auto* cat = new CatalogEntry(nullptr);
    Owned keep(cat);
    auto* reel = new ReelEntry;
    cat->addChild(reel);
    reel->addChild(ClipEntry::create(Clip("in reel"), nullptr));
    reel->expanded = 1;
    cat->addChild(ClipEntry::create(Clip("one"), nullptr));
    cat->addChild(ClipEntry::create(Clip("two"), nullptr));
    cat->expanded = 1;
    DisplayManager d;
    d.ref();
    d.displayOf(cat);
    d.setDisplayMode(DisplayManager::MODE_LIST);
    const auto& l = d.lines();
    ASSERT_EQ(l.size(), 5u);
    // Rows: catalogue 0, blank, reel 2, its clip 3, blank (kind changes), clips 5 and 6.
    std::vector<int> rows, items, depths, parents;
    for (const DisplayLine& x : l) {
        rows.push_back(x.firstRow);
        items.push_back(x.itemNumber);
        depths.push_back(x.depth);
        parents.push_back(x.parentLine);
    }
    EXPECT_EQ(rows, (std::vector<int>{0, 2, 3, 5, 6}));
    EXPECT_EQ(items, (std::vector<int>{100, 101, 102, 103, 104}));
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 1, 1}));
    EXPECT_EQ(parents, (std::vector<int>{-1, 0, 1, 0, 0}));
    EXPECT_EQ(l[0].y, 985);
    EXPECT_EQ(l[1].y, 935);
    EXPECT_EQ(l[2].x, 201 + 76);
    EXPECT_EQ(d.getNbLines(), 7);
    EXPECT_EQ(d.findEntry(4), 3);
    EXPECT_EQ(d.findItem(102), 2);
    d.setFirstDisplayedLine(3);
    EXPECT_EQ(d.getFirstLine(), 2);
    EXPECT_EQ(l[2].y, 985);
    EXPECT_EQ(l[0].itemNumber, -1);
    // Picture mode: clips become tiles of eight rows, numbered from 0.
    d.setDisplayMode(DisplayManager::MODE_PICTURE);
    EXPECT_EQ(d.lines()[3].itemNumber >= 0 && d.lines()[3].itemNumber < 100, true);
    EXPECT_EQ(d.lines()[3].lastRow - d.lines()[3].firstRow, 7);
    d.unrefNoDelete();
}

TEST_F(Entries, RecordsReadBackAndLeaveOutUnresolvedClips) {
    auto* cat = new CatalogEntry(nullptr);
    Owned keep(cat);
    cat->rename("cat", 0);
    cat->expanded = 1;
    auto* reel = new ReelEntry;
    reel->rename("reel", 0);
    reel->scroll = 7;
    reel->reelNo = 5;
    cat->addChild(reel);
    reel->addChild(ClipEntry::create(Clip("kept"), "a comment"));
    // An entry whose clip is gone: left out when read, with error 710.
    static_cast<CollectionEntry*>(cat)->CollectionEntry::addChild(new VideoEntry(nullptr, nullptr));
    cat->getDisplay()->setDisplayMode(DisplayManager::MODE_LIST);

    PoDeviceMemory mem(4096, 4096);
    {
        PoOutput out(mem);
        out.put(cat);
    }
    const std::string bytes(reinterpret_cast<const char*>(mem.data()), mem.size());
    // The display record ends the stream: mode 0 and first line 0, big-endian.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, '\0'));
    std::strcpy(ArchiveEntry::readingArchive, "the archive");
    ArchiveEntry::error = 0;
    PoMemoryStream s(mem.data(), mem.size());
    PoInput in(s);
    CatalogEntry* back = nullptr;
    in >> back;
    clipMgtReleaseSkipped();
    ASSERT_TRUE(in.ok());
    ASSERT_NE(back, nullptr); // the reader's reference is ours
    EXPECT_EQ(ArchiveEntry::error, 710);
    EXPECT_NE(std::string(ArchiveEntry::errorStr).find("the archive"), std::string::npos);
    EXPECT_EQ(back->getNbEntries(), 1);
    EXPECT_EQ(back->getId(), cat->getId());
    EXPECT_STREQ(back->getName(), "cat");
    auto* r = static_cast<ReelEntry*>(back->childAt(0));
    EXPECT_EQ(r->whatIs(), CM_CLASS_REEL_ENTRY);
    EXPECT_EQ(r->scroll, 7);
    EXPECT_EQ(r->reelNo, 5);
    EXPECT_STREQ(r->getDescription(), "Reel - 1 Clip");
    EXPECT_EQ(r->childAt(0)->parent, r);
    EXPECT_STREQ(r->childAt(0)->getComment(), "a comment");
    EXPECT_STREQ(r->childAt(0)->getName(), "kept");
    // The stored display comes back pointed at the catalogue and refreshed.
    DisplayManager* d = back->getDisplay();
    EXPECT_EQ(d->getRoot(), back);
    EXPECT_EQ(d->getDisplayMode(), DisplayManager::MODE_LIST);
    EXPECT_EQ(d->lines().size(), 2u);
    back->unref();
    ArchiveEntry::readingArchive[0] = 0;
}

} // namespace
