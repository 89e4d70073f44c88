// Search trees: the balance rules under random insertions and removals (checked against
// std::map), the small cases of the rotations, reference counts, and saving and reading.
#include <gtest/gtest.h>

#include <pthread.h>

#include <map>
#include <random>

#include "persist/PoSearchTree.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"
#include "persist/potest.h"

namespace {

// The uid varies in its seconds only, so objects sort by k. The new object has no references yet:
// a tree that accepts it becomes its only holder, and a refused one is still the caller's to free.
PoBase* Keyed(int32_t k) {
    auto* o = new PoBase();
    o->setUid(PbUId(0, k, 0));
    return o;
}

int32_t KeyOf(const PoBase* o) {
    return o->uid().seconds();
}

// Height of a subtree, checking every node's stored balance and the AVL bound on the way.
int CheckAvl(PoSearchNode* n, int& nodes) {
    // An empty subtree has height 0 and a leaf height 1. The caller sets nodes to zero first, as
    // the recursion only adds to it.
    if (!n) return 0;
    ++nodes;
    int l = CheckAvl(n->left, nodes);
    int r = CheckAvl(n->right, nodes);
    // The cast holds only for nodes made by PoAvlTree. Those of a plain PoSearchTree carry no
    // balance, so its root must not be passed in.
    auto* a = static_cast<PoAvlNode*>(n);
    // A failed EXPECT lets the walk go on. ASSERT could not stand here, because it returns without
    // a value and this function answers a height.
    EXPECT_EQ(a->balance, r - l) << "key " << KeyOf(n->object);
    EXPECT_LE(std::abs(r - l), 1) << "key " << KeyOf(n->object);
    return 1 + std::max(l, r);
}

std::vector<int32_t> InOrder(const PoSearchTree& t) {
    std::vector<int32_t> keys;
    // forEach takes a bare function pointer, so the lambda captures nothing and reaches the vector
    // through the void pointer.
    t.forEach(
        [](PoBase* o, void* v) { static_cast<std::vector<int32_t>*>(v)->push_back(KeyOf(o)); },
        &keys);
    return keys;
}

TEST(PoAvlTreeTest, RandomInsertRemoveKeepsBalanceAndMatchesMap) {
    // mt19937 gives the same numbers for the same seed everywhere, so a failure at some step can
    // be reproduced.
    std::mt19937 rng(12345);
    PoAvlTree tree;
    std::map<int32_t, PoBase*> ref;
    for (int step = 0; step < 20000; ++step) {
        int32_t k = int32_t(rng() % 2000);
        // Two steps in three insert. With 2000 keys the tree settles where 2/3 * (1 - p) equals
        // 1/3 * p, that is p = 2/3 or some 1333 members, so refused insertions and removals of
        // absent keys both come up often.
        if (rng() % 3 != 0) {
            PoBase* o = Keyed(k);
            o->ref(); // ours, so that a refused insertion can be given back
            int r = tree.insert(o);
            bool fresh = ref.find(k) == ref.end();
            ASSERT_EQ(r, fresh ? 0 : 1) << step;
            if (fresh) ref[k] = o;
            // Accepted, the object is held by the test and the tree; refused, by the test alone,
            // so the unref below ends it.
            EXPECT_EQ(o->nrefs(), fresh ? 2 : 1);
            o->unref();
        } else {
            PoBase key;
            key.setUid(PbUId(0, k, 0));
            auto it = ref.find(k);
            // Null comes back both for an absent key and for a member that died on removal. It is
            // the comparison with the map further down that shows whether the right one went.
            PoBase* removed = tree.remove(&key);
            EXPECT_EQ(removed, nullptr) << "the tree held the only reference";
            if (it != ref.end()) ref.erase(it);
        }
        // 19999 is no multiple of 500, hence the second condition: the state after the last step
        // is checked too.
        if (step % 500 == 0 || step == 19999) {
            int nodes = 0;
            CheckAvl(tree.root(), nodes);
            ASSERT_EQ(size_t(nodes), ref.size());
            std::vector<int32_t> want;
            for (auto& [key, o] : ref)
                want.push_back(key);
            ASSERT_EQ(InOrder(tree), want);
        }
    }
    for (auto& [key, o] : ref) {
        PoBase probe;
        probe.setUid(PbUId(0, key, 0));
        EXPECT_EQ(tree.search(&probe), o);
    }
    if (!ref.empty()) {
        EXPECT_EQ(KeyOf(tree.first()), ref.begin()->first);
        EXPECT_EQ(KeyOf(tree.last()), ref.rbegin()->first);
    }
}

TEST(PoAvlTreeTest, SmallRotations) {
    {
        PoAvlTree t;
        // Key 3 would leave node 1 with a balance of +2; a single left rotation lifts 2 to the
        // root.
        for (int k : {1, 2, 3})
            t.insert(Keyed(k));
        auto* root = static_cast<PoAvlNode*>(t.root());
        EXPECT_EQ(KeyOf(root->object), 2);
        EXPECT_EQ(root->balance, 0);
        EXPECT_EQ(static_cast<PoAvlNode*>(root->left)->balance, 0);
        EXPECT_EQ(static_cast<PoAvlNode*>(root->right)->balance, 0);
    }
    {
        PoAvlTree t; // double rotation
        // Key 2 lands to the right of 1, which is left of 3: 1 has to turn left before 3 turns
        // right, and 2 ends on top.
        for (int k : {3, 1, 2})
            t.insert(Keyed(k));
        EXPECT_EQ(KeyOf(t.root()->object), 2);
        int nodes = 0;
        EXPECT_EQ(CheckAvl(t.root(), nodes), 2);
    }
    {
        PoSearchTree t; // the plain tree never rebalances
        for (int k : {1, 2, 3})
            t.insert(Keyed(k));
        EXPECT_EQ(KeyOf(t.root()->object), 1);
        EXPECT_EQ(KeyOf(t.root()->right->object), 2);
        EXPECT_EQ(KeyOf(t.root()->right->right->object), 3);
    }
    for (bool avl : {true, false}) {
        std::unique_ptr<PoSearchTree> t(avl ? new PoAvlTree() : new PoSearchTree());
        // In this order both kinds of tree get the same shape without any rotation, so one set of
        // expectations serves for both.
        for (int k : {2, 1, 3})
            t->insert(Keyed(k));
        PoBase key;
        key.setUid(PbUId(0, 2, 0));
        EXPECT_EQ(t->remove(&key), nullptr);
        EXPECT_EQ(KeyOf(t->root()->object), 3) << "the in-order successor takes the root";
        EXPECT_EQ(InOrder(*t), (std::vector<int32_t>{1, 3}));
    }
}

TEST(PoSearchTreeTest, ReferencesSearchAndEmptyCases) {
    PoAvlTree t;
    EXPECT_EQ(t.first(), nullptr);
    EXPECT_EQ(t.last(), nullptr);
    EXPECT_TRUE(t.isEmpty());
    int calls = 0;
    t.forEach([](PoBase*, void* c) { ++*static_cast<int*>(c); }, &calls);
    EXPECT_EQ(calls, 0);
    PoBase absent;
    EXPECT_EQ(t.remove(&absent), nullptr);

    PoBase* one = Keyed(5);
    EXPECT_EQ(t.insert(one), 0);
    EXPECT_EQ(one->nrefs(), 1);
    EXPECT_EQ(t.insert(one), 1) << "an equal object is refused";
    EXPECT_EQ(one->nrefs(), 1);
    // A tree sorted by uid compares nothing else of its key, so a reference with the same uid
    // finds the object itself.
    PoReference byId(one->who());
    EXPECT_EQ(t.search(&byId), one);
    one->ref();
    EXPECT_EQ(t.remove(&byId), one) << "count 2: the object survives";
    EXPECT_EQ(one->nrefs(), 1);
    EXPECT_EQ(one->unref(), 0);

    PoContainer c;
    EXPECT_TRUE(c.isEmpty());
    c.clear();
    for (int id : {10, 9, 4, 2})
        EXPECT_TRUE(t.isA(id));
    for (int id : {0, 1, 3, 11})
        EXPECT_FALSE(t.isA(id));
}

TEST(PoSearchTreeTest, UnknownFunctionCodeRefusesEverything) {
    potest::CaptureMessages msgs;
    PoAvlTree t(77);
    EXPECT_FALSE(t.isValid());
    PoBase* o = Keyed(1);
    // Our reference keeps the object alive through the refusal, so that it can still serve as the
    // search key.
    o->ref();
    EXPECT_EQ(t.insert(o), 1);
    EXPECT_EQ(t.search(o), nullptr);
    ASSERT_FALSE(msgs.errors.empty());
    EXPECT_EQ(msgs.errors.back(), "Don't know persistent function 77");
    o->unref();
}

TEST(PoSearchTreeTest, TreesComeBackFromAStreamWithTheirMembers) {
    auto* shared = new PoString("shared");
    shared->ref();
    shared->ref(); // held twice, so the writer remembers it
    auto* avl = new PoAvlTree(PO_FUNCTION_SORT_BY_UID);
    auto* plain = new PoSearchTree(PO_FUNCTION_SORT_BY_UID);
    avl->ref();
    plain->ref();
    for (int i = 0; i < 50; ++i) {
        auto* s = new PoString(std::to_string(i).c_str());
        // The tree is the only holder of each of these: a count of 1 keeps them out of the
        // writer's table.
        avl->insert(s);
    }
    avl->insert(shared);
    plain->insert(shared);
    PoDeviceMemory mem(1024, 1024);
    {
        // The writer has to be gone before mem is read, because its destructor fills in the length
        // of the whole stream.
        PoOutput out(mem);
        out << shared << avl << plain;
    }
    PoMemoryStream s(mem.data(), mem.size());
    PoString* shared2 = nullptr;
    PoAvlTree* avl2 = nullptr;
    PoSearchTree* plain2 = nullptr;
    {
        PoInput in(s);
        in >> shared2 >> avl2 >> plain2;
        EXPECT_TRUE(in.ok());
    }
    ASSERT_TRUE(shared2 && avl2 && plain2);
    EXPECT_EQ(avl2->functionCode(), PO_FUNCTION_SORT_BY_UID);
    int nodes = 0;
    CheckAvl(avl2->root(), nodes);
    EXPECT_EQ(nodes, 51);
    PoReference key(shared->who());
    EXPECT_EQ(avl2->search(&key), shared2) << "a member written earlier is the same object";
    EXPECT_EQ(plain2->search(&key), shared2);
    // One for shared2 and one for each tree; the reader's own references went with the reader.
    EXPECT_EQ(shared2->nrefs(), 3);
    avl2->unref();
    plain2->unref();
    EXPECT_EQ(shared2->unref(), 0);
    avl->unref();
    plain->unref();
    shared->unref();
    EXPECT_EQ(shared->unref(), 0);
}

// Runs fn on a thread with a small stack, so that recursion as deep as a long chain shows.
void OnSmallStack(void (*fn)()) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 10000 nested calls in 256 KB would leave about 26 bytes for each, less than a stack frame
    // takes, so recursion along the chain would overflow.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    ASSERT_EQ(pthread_create(
                  &t, &attr,
                  [](void* f) -> void* {
                      reinterpret_cast<void (*)()>(f)();
                      return nullptr;
                  },
                  reinterpret_cast<void*>(fn)),
              0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(PoSearchTreeTest, LongPlainChainIsWrittenReadAndFreedWithoutDeepRecursion) {
    // A plain tree read back from a stream receives ascending members and becomes a chain.
    OnSmallStack([] {
        const int n = 10000;
        auto* plain = new PoSearchTree();
        plain->ref();
        for (int i = 0; i < n; ++i)
            plain->insert(Keyed(i)); // ascending: a chain
        PoDeviceMemory mem(1 << 20, 1 << 20);
        {
            PoOutput out(mem);
            out << plain;
        }
        // Freeing is part of the check: the destructor runs over the whole chain on the small
        // stack, here and again for the tree read back.
        plain->unref();
        PoMemoryStream s(mem.data(), mem.size());
        PoSearchTree* back = nullptr;
        {
            PoInput in(s);
            in >> back;
        }
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(KeyOf(back->last()), n - 1);
        // Members arrive in ascending order, so the smallest became the root and nothing lies to
        // its left.
        EXPECT_EQ(back->root()->left, nullptr);
        back->unref();
    });
}

} // namespace
