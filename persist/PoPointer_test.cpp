// Typed persistent pointers and object servers, instantiated for a test class the way the clip
// model instantiates them for clips.
#include <gtest/gtest.h>

#include "persist/PoPointer.h"
#include "persist/PoString.h"
#include "persist/potest.h"

namespace {

// A string with its own class id and no further fields. The destructor counts its runs, which lets
// the tests see the moment the last reference goes.
class Item : public PoString {
public:
    static constexpr int kClassId = 710;
    Item() = default;
    explicit Item(const char* t) : PoString(t) {}
    ~Item() override { ++destroyed; }
    int whatIs() const override { return kClassId; }
    int isA(int c) const override { return c == kClassId || PoString::isA(c); }
    PbError read(PoInput& in) override { return poClassRead(in, *this); }
    // The string part goes into a nested record of its own class. The call is qualified because a
    // plain write(base) would come back to this override and recurse.
    PbError write(PoOutput& out) override {
        PoOutput base(out, PO_CLASS_STRING);
        return PoString::write(base);
    }
    static int destroyed;
};
int Item::destroyed = 0;
PoBase* createItem() {
    return new Item();
}
PbError readItem(PoInput& in, PoBase* o) {
    return static_cast<Item*>(o)->Item::read(in);
}
PoClass itemClass(Item::kClassId, "Item", createItem, readItem, Item::kClassId);

} // namespace

// Sits between the two unnamed namespaces because a specialisation must be declared in a namespace
// enclosing the primary template, and it must come before anything instantiates
// PoPointer<Item>::whatIs.
template <>
struct PoPointerClassId<Item> {
    static constexpr int value = 711;
};

namespace {
PoClass itemPointerClass(711, "PoPointer<Item>", nullptr, nullptr, 711);

using ItemPointer = PoPointer<Item>;

// The server pointer is static and shared by every ItemPointer. Declare the scope after its
// server: locals die in reverse order, so the pointer is back to null before the server is
// destroyed.
struct ServerScope {
    explicit ServerScope(PoServer<Item>* s) { ItemPointer::setServer(s); }
    ~ServerScope() { ItemPointer::setServer(nullptr); }
};

TEST(PoPointerTest, HoldsAndGivesBackReferences) {
    auto* item = new Item("one");
    {
        ItemPointer p(item);
        // A new object starts with no references, so the first pointer brings the count to 1.
        EXPECT_EQ(item->nrefs(), 1);
        EXPECT_EQ(p.id(), item->who());
        ItemPointer q(p);
        EXPECT_EQ(item->nrefs(), 2);
        ItemPointer r;
        r = q;
        EXPECT_EQ(item->nrefs(), 3);
        EXPECT_EQ(static_cast<Item*>(r), item);
        ItemPointer none(static_cast<Item*>(nullptr));
        EXPECT_FALSE(none.id().isValid());
        EXPECT_EQ(static_cast<Item*>(none), nullptr);
    }
    EXPECT_EQ(Item::destroyed, 1) << "the last pointer destroyed it";
}

TEST(PoPointerTest, ResolvesThroughTheServerAndLocks) {
    PoServer<Item> server(0);
    ServerScope scope(&server);
    auto* item = new Item("served");
    item->ref(); // the test's own hold
    server.registerObject(item);
    EXPECT_EQ(item->nrefs(), 2);
    server.registerObject(item); // already registered: refused quietly
    EXPECT_EQ(item->nrefs(), 2);
    EXPECT_EQ(server.lookup(item->who()), item);

    ItemPointer p(item->who());
    EXPECT_EQ(p.held(), nullptr);
    EXPECT_TRUE(p.autoResolve());
    EXPECT_STREQ(p->text(), "served");
    // Three holds now: the test, the server and p, which took its own when -> resolved the id.
    EXPECT_EQ(item->nrefs(), 3);
    // The release in lock offers the item to the server, but the count is still 2, so it stays
    // registered and can be resolved again after unlock.
    p.lock();
    EXPECT_EQ(item->nrefs(), 2);
    EXPECT_EQ(static_cast<Item*>(p), nullptr) << "a locked pointer does not resolve";
    p.unlock();
    EXPECT_EQ(static_cast<Item*>(p), item);

    server.setResolution(1);
    ItemPointer manual(item->who());
    EXPECT_FALSE(manual.autoResolve());
    EXPECT_EQ(static_cast<Item*>(manual), nullptr);
    EXPECT_TRUE(manual.resolve());
    server.setResolution(0);
    // The test, the server, p and manual hold one reference each.
    EXPECT_EQ(item->nrefs(), 4);

    // Once only the server and one pointer hold it, the pointer's release lets it go.
    int before = Item::destroyed;
    // The id is copied now because the item is gone by the time the last lookup needs it.
    PbUId id = item->who();
    manual = static_cast<Item*>(nullptr);
    item->unref();
    EXPECT_EQ(Item::destroyed, before);
    // p's release leaves the count at 1, the server's own, so the server unregisters the item.
    // unregisterObject holds it for the length of the call, and its final unref destroys it.
    p = static_cast<Item*>(nullptr);
    EXPECT_EQ(Item::destroyed, before + 1);
    EXPECT_EQ(server.lookup(id), nullptr);
}

TEST(PoServerTest, UnregisterAnswersCounts) {
    PoServer<Item> server;
    EXPECT_EQ(server.unregisterObject(nullptr), 0);
    auto* kept = new Item("kept");
    kept->ref();
    server.registerObject(kept);
    // A count of 2 means someone besides the server holds the item, so it is left registered and
    // the count is returned.
    EXPECT_EQ(server.unregisterUnusedObject(kept), 2);
    EXPECT_EQ(server.unregisterObject(kept), 1);
    EXPECT_EQ(server.lookup(kept->who()), nullptr);
    int before = Item::destroyed;
    auto* gone = new Item("gone");
    server.registerObject(gone);
    // Only the server held this one: it leaves the tree, is destroyed and the answer is 0. The
    // pointer must not be used afterwards.
    EXPECT_EQ(server.unregisterUnusedObject(gone), 0);
    EXPECT_EQ(Item::destroyed, before + 1);
    server.registerObject(kept);
    server.unregisterAll();
    EXPECT_EQ(kept->nrefs(), 1);
    kept->unref();
}

TEST(PoServerTest, ACopyWithTheSameIdDoesNotEvictTheRegisteredObject) {
    PoServer<Item> server;
    ServerScope scope(&server);
    auto* registered = new Item("registered");
    registered->ref(); // the test's own hold, so that a wrong eviction shows in the count
    server.registerObject(registered);
    auto* copy = new Item("copy"); // read from elsewhere: the same id, another object
    copy->setUid(registered->who());
    copy->ref();
    {
        // After p's release the copy's count is 1, which looks the same as an object held only by
        // the server. Only the identity check in unregisterObject tells them apart; a removal by
        // id would take out the registered item and drop its count to 1.
        ItemPointer p(copy);
    } // the pointer's release offers the copy, still held here, to the server
    EXPECT_EQ(server.unregisterUnusedObject(copy), 1);
    EXPECT_EQ(server.unregisterObject(copy), 1);
    EXPECT_EQ(server.lookup(registered->who()), registered);
    EXPECT_EQ(registered->nrefs(), 2) << "the server still holds the registered object";
    copy->unref();
    server.unregisterAll();
    EXPECT_EQ(registered->unref(), 0);
}

TEST(PoPointerTest, SavedAloneOrWithItsObject) {
    auto* item = new Item("saved");
    ItemPointer p(item);
    PoDeviceMemory idOnly(64, 64), withObject(64, 64);
    {
        PoOutput out(idOnly);
        out << p;
    }
    {
        PoOutput out(withObject);
        p.save(out, 1);
    }
    auto a = potest::Bytes(idOnly);
    // After 8 leading bytes comes the pointer's record. A record's length word counts its own
    // 8-byte header: the inner record is 8 + 20 for the id + 4 for the flag = 32, and the outer
    // one is 8 + 32 = 40.
    ASSERT_EQ(a.size(), 8u + 40u);
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 8, a.begin() + 24), [&] {
        std::vector<uint8_t> h;
        for (uint32_t w : {poMagicOf(711), 40u, poMagicOf(13), 32u}) {
            auto x = potest::Be32(w);
            h.insert(h.end(), x.begin(), x.end());
        }
        return h;
    }());
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 24, a.begin() + 44), potest::IdBytes(item->who()));
    EXPECT_EQ(std::vector<uint8_t>(a.end() - 4, a.end()), potest::Be32(0)) << "not locked";
    EXPECT_EQ(withObject.size(),
              8u + 40u + 8u + (8u + 28u + 4u + 6u)); // the item record follows the id

    // Read without a server holding it: the object record is read and registered.
    PoServer<Item> server;
    ServerScope scope(&server);
    ItemPointer back;
    {
        PoMemoryStream s(withObject.data(), withObject.size());
        PoInput in(s);
        in >> back;
        EXPECT_TRUE(in.ok());
    }
    ASSERT_NE(back.held(), nullptr);
    // The object read is a new one carrying the same id; the original is still alive but unknown
    // to this server.
    EXPECT_NE(back.held(), item);
    EXPECT_STREQ(back->text(), "saved");
    EXPECT_EQ(server.lookup(item->who()), back.held());

    // Read again: the server resolves the id and the object record is skipped.
    ItemPointer again;
    {
        PoMemoryStream s(withObject.data(), withObject.size());
        PoInput in(s);
        in >> again;
    }
    EXPECT_EQ(again.held(), back.held());
    // Both pointers still hold the object after this. again goes first and leaves a count of 1,
    // but the server no longer finds the id and removes nothing; back's release then destroys the
    // object.
    server.unregisterAll();
}

} // namespace
