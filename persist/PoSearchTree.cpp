// Persistent containers and search trees. Walks over whole trees are iterative: a plain tree
// read back from a stream is a chain as long as it has members.
#include "persist/PoSearchTree.h"

#include <vector>

#include "persist/PoStream.h"

namespace {
// Calls fn for every node of the subtree in ascending order.
template <class Fn>
void inOrder(PoSearchNode* root, Fn fn) {
    // The stack holds the nodes whose left side is being walked, so depth costs heap memory and
    // not call stack. The right link is read before fn runs, so the step onward does not touch the
    // node again.
    std::vector<PoSearchNode*> stack;
    PoSearchNode* n = root;
    while (n || !stack.empty()) {
        while (n) {
            stack.push_back(n);
            n = n->left;
        }
        n = stack.back();
        stack.pop_back();
        PoSearchNode* right = n->right;
        fn(n);
        n = right;
    }
}
} // namespace

void PoSearchNode::write(PoOutput& out) {
    inOrder(this, [&out](PoSearchNode* n) { out.put(n->object); });
}

// ---- PoContainer ------------------------------------------------------------------------

PbError PoContainer::read(PoInput& in) {
    return poClassRead(in, *this);
}

PbError PoContainer::write(PoOutput& out) {
    PoOutput base(out, PO_CLASS_BASE);
    return PoBase::write(base);
}

// The plain container has no members to visit; PoSearchTree brings its own walk.
void PoContainer::forEach(void (*)(PoBase*, void*), void*) const {}

PoBase* createPoContainer() {
    return new PoContainer();
}
// The qualified call reads just this class's level. A virtual call on a derived object would start
// again at the derived read.
PbError readPoContainer(PoInput& in, PoBase* object) {
    return static_cast<PoContainer*>(object)->PoContainer::read(in);
}

// ---- PoSearchTree -----------------------------------------------------------------------

PoSearchTree::PoSearchTree() {
    // The function called is empty. Naming it makes the linker bring in the unit with the static
    // registrations, which a static library would otherwise leave out.
    poRegisterLibraryClasses();
}
PoSearchTree::PoSearchTree(int functionCode) : code_(functionCode) {
    poRegisterLibraryClasses();
}

PoSearchTree::~PoSearchTree() {
    clear();
}

// Looks the ordering function up on first need and keeps it. While the lookup gives null it is
// repeated on each call, so a function registered later is still found. Insert, search and remove
// ask here before they compare.
int PoSearchTree::isValid() const {
    if (!fn_) fn_ = reinterpret_cast<PoCompareFunction>(poFunctionCode(code_));
    return fn_ != nullptr;
}

void PoSearchTree::forEach(void (*fn)(PoBase*, void*), void* data) const {
    inOrder(root_, [fn, data](PoSearchNode* n) { fn(n->object, data); });
}

// root_ is emptied first because giving back references can run destructors; code reached from
// them sees an empty tree, not half-deleted nodes.
void PoSearchTree::clear() {
    PoSearchNode* root = root_;
    root_ = nullptr;
    clear(root);
}

// Left subtree, right subtree, then the node: each object's reference goes back and the node
// is deleted.
void PoSearchTree::clear(PoSearchNode* node) {
    if (node == root_) root_ = nullptr;
    std::vector<std::pair<PoSearchNode*, bool>> stack;
    if (node) stack.push_back({node, false});
    while (!stack.empty()) {
        auto [n, childrenDone] = stack.back();
        if (!childrenDone) {
            // Marks the entry before pushing, since a push may move the stack's storage. Right
            // goes on before left so that left comes off first: a node 2 with children 1 and 3 is
            // released in the order 1, 3, 2.
            stack.back().second = true;
            if (n->right) stack.push_back({n->right, false});
            if (n->left) stack.push_back({n->left, false});
            continue;
        }
        stack.pop_back();
        PoBase* o = n->object;
        delete n;
        if (o) o->unref();
    }
}

// The key need not be a member, only comparable with the members. The result carries no new
// reference; null means no match, a null key or no ordering function.
PoBase* PoSearchTree::search(PoBase* key) const {
    if (!key || !isValid()) return nullptr;
    for (PoSearchNode* n = root_; n;) {
        int c = compare(*key, n);
        if (c == 0) return n->object;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

// Follows left links without comparing, so it works even when the ordering function is unknown.
PoBase* PoSearchTree::first() {
    PoSearchNode* n = root_;
    if (!n) return nullptr;
    while (n->left)
        n = n->left;
    return n->object;
}

PoBase* PoSearchTree::last() {
    PoSearchNode* n = root_;
    if (!n) return nullptr;
    while (n->right)
        n = n->right;
    return n->object;
}

// Returns 0 when inserted and 1 when refused: null object, no ordering function or an equal
// member. The reference is taken only on success. at points to the link itself, so filling an
// empty tree and hanging a leaf are the same assignment.
int PoSearchTree::insert(PoBase* object) {
    if (!object || !isValid()) return 1;
    PoSearchNode** at = &root_;
    while (*at) {
        int c = compare(*object, *at);
        if (c == 0) return 1;
        at = c < 0 ? &(*at)->left : &(*at)->right;
    }
    object->ref();
    *at = new PoSearchNode(object);
    return 0;
}

namespace {
// The node that takes the place of a removed one with children left and right.
PoSearchNode* removeTop(PoSearchNode* left, PoSearchNode* right) {
    if (!left) return right;
    if (!right) return left;
    if (!right->left) {
        right->left = left;
        return right;
    }
    // The smallest node on the right takes over. With left 2 and right 8, where 8 has left child 5
    // and 5 has right child 6, 6 moves under 8 and 5 becomes the top with children 2 and 8.
    PoSearchNode* parent = right;
    PoSearchNode* m = right->left;
    while (m->left) {
        parent = m;
        m = m->left;
    }
    parent->left = m->right;
    m->left = left;
    m->right = right;
    return m;
}
} // namespace

// The key may be another object that compares equal; the member's reference is the one given back.
// Null therefore means either that nothing matched or that the member was destroyed. A pointer
// returned is kept alive by other holders, not by the tree.
PoBase* PoSearchTree::remove(PoBase* key) {
    if (!key || !isValid() || !root_) return nullptr;
    PoSearchNode** at = &root_;
    while (*at) {
        int c = compare(*key, *at);
        if (c == 0) break;
        at = c < 0 ? &(*at)->left : &(*at)->right;
    }
    PoSearchNode* found = *at;
    if (!found) return nullptr;
    *at = removeTop(found->left, found->right);
    PoBase* o = found->object;
    delete found;
    return o->unref() > 0 ? o : nullptr;
}

// Nested container record, then the function code, then the members in ascending order. The code
// must come before the members because read needs the ordering to insert them.
PbError PoSearchTree::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_CONTAINER);
        PoContainer::write(base);
    }
    out << code_;
    if (root_) root_->write(out);
    return 0;
}

PbError PoSearchTree::read(PoInput& in) {
    poClassRead(in, *this);
    in >> code_;
    // Looked up again at once, because isValid would go on using a function cached for the earlier
    // code.
    fn_ = reinterpret_cast<PoCompareFunction>(poFunctionCode(code_));
    // Objects follow until the record ends; each goes through this tree's own insert, so a
    // balanced tree rebalances while it fills. A tree never holds itself.
    while (in.size() >= 8) {
        PoBase* o = in.get();
        if (o && o != this) insert(o);
    }
    return 0;
}

PoBase* createPoSearchTree() {
    return new PoSearchTree();
}
PbError readPoSearchTree(PoInput& in, PoBase* object) {
    return static_cast<PoSearchTree*>(object)->PoSearchTree::read(in);
}

// ---- PoAvlTree --------------------------------------------------------------------------

PbError PoAvlTree::read(PoInput& in) {
    return poClassRead(in, *this);
}

PbError PoAvlTree::write(PoOutput& out) {
    PoOutput base(out, PO_CLASS_SEARCH_TREE);
    return PoSearchTree::write(base);
}

// Same results as the plain insert. Every node made here is a PoAvlNode, which the casts
// throughout this class depend on; the base insert must not be run on such a tree.
int PoAvlTree::insert(PoBase* object) {
    if (!object || !isValid()) return 1;
    if (!root_) {
        object->ref();
        root_ = new PoAvlNode(object);
        return 0;
    }
    bool refused = false;
    PoAvlNode* root = insertNode(static_cast<PoAvlNode*>(root_), object, refused);
    if (refused) return 1;
    object->ref();
    root_ = root;
    return 0;
}

// Returns the subtree's root, which a rotation may have changed, so the caller must relink it. A
// balance is right height minus left height. On an equal member the recursion unwinds before any
// link or balance changes.
PoAvlNode* PoAvlTree::insertNode(PoAvlNode* n, PoBase* object, bool& refused) {
    int c = compare(*object, n);
    if (c == 0) {
        refused = true;
        return n;
    }
    if (c < 0) {
        if (n->left) {
            auto* l = static_cast<PoAvlNode*>(n->left);
            int before = l->balance;
            PoAvlNode* r = insertNode(l, object, refused);
            if (refused) return n;
            n->left = r;
            // The left side grew only if its balance moved away from 0. Going from 1 to 0 filled
            // the shorter side, and a rotation below also ends at 0; neither adds height.
            if (r->balance != before && r->balance != 0) --n->balance;
        } else {
            n->left = new PoAvlNode(object);
            --n->balance;
        }
    } else {
        if (n->right) {
            auto* rt = static_cast<PoAvlNode*>(n->right);
            int before = rt->balance;
            PoAvlNode* r = insertNode(rt, object, refused);
            if (refused) return n;
            n->right = r;
            if (r->balance != before && r->balance != 0) ++n->balance;
        } else {
            n->right = new PoAvlNode(object);
            ++n->balance;
        }
    }
    if (n->balance < -1 || n->balance > 1) return balance(n);
    return n;
}

// Balances are worked out from the old values a and b alone, without measuring heights. With n at
// 2 and r at 1, both end at 0; with r at 0, which a removal can cause, n ends at 1 and r at -1.
PoAvlNode* PoAvlTree::rotateLeft(PoAvlNode* n) {
    auto* r = static_cast<PoAvlNode*>(n->right);
    int a = r->balance, b = n->balance;
    n->right = r->left;
    r->left = n;
    if (a <= 0) {
        n->balance = b - 1;
        r->balance = b <= 0 ? a + b - 2 : a - 1;
    } else {
        n->balance = b - a - 1;
        r->balance = a < b ? a - 1 : b - 2;
    }
    return r;
}

// Mirror of rotateLeft: n at -2 and l at -1 both end at 0.
PoAvlNode* PoAvlTree::rotateRight(PoAvlNode* n) {
    auto* l = static_cast<PoAvlNode*>(n->left);
    int a = l->balance, b = n->balance;
    n->left = l->right;
    l->right = n;
    if (a <= 0) {
        n->balance = b - a + 1;
        l->balance = b < a ? a + 1 : b + 2;
    } else {
        n->balance = b + 1;
        l->balance = b < 0 ? a + 1 : a + b + 2;
    }
    return l;
}

// A child leaning the other way is rotated first. With n at -2, its left child at 1 and that
// child's right child at -1, the first rotation leaves the grandchild at -2 for a moment, so the
// rotation formulas must accept values outside -1 to 1. The second ends with it at 0 and n at 1.
PoAvlNode* PoAvlTree::balance(PoAvlNode* n) {
    if (n->balance < 0) {
        if (static_cast<PoAvlNode*>(n->left)->balance > 0)
            n->left = rotateLeft(static_cast<PoAvlNode*>(n->left));
        return rotateRight(n);
    }
    if (static_cast<PoAvlNode*>(n->right)->balance < 0)
        n->right = rotateRight(static_cast<PoAvlNode*>(n->right));
    return rotateLeft(n);
}

// Call after a removal step on a left side that was not empty. That side got lower if it vanished
// or its balance changed to 0; a change from 0 to 1 or -1 keeps its height. An unsuccessful search
// changes nothing here.
PoAvlNode* PoAvlTree::balanceLeft(PoAvlNode* n, int oldLeftBalance) {
    auto* l = static_cast<PoAvlNode*>(n->left);
    if (!l || (l->balance != oldLeftBalance && l->balance == 0)) ++n->balance;
    return n->balance == 2 ? balance(n) : n;
}

PoAvlNode* PoAvlTree::balanceRight(PoAvlNode* n, int oldRightBalance) {
    auto* r = static_cast<PoAvlNode*>(n->right);
    if (!r || (r->balance != oldRightBalance && r->balance == 0)) --n->balance;
    return n->balance == -2 ? balance(n) : n;
}

// Unlinks the smallest node, hands it out through leftmost and rebalances on the way back up. Its
// right child takes its place.
PoAvlNode* PoAvlTree::removeLeft(PoAvlNode* n, PoAvlNode*& leftmost) {
    if (n->left) {
        auto* l = static_cast<PoAvlNode*>(n->left);
        int before = l->balance;
        n->left = removeLeft(l, leftmost);
        return balanceLeft(n, before);
    }
    leftmost = n;
    return static_cast<PoAvlNode*>(n->right);
}

PoAvlNode* PoAvlTree::removeNode(PoAvlNode* n, PoBase* key, PoAvlNode*& removed) {
    int c = compare(*key, n);
    if (c < 0) {
        // The key is absent: removed stays null and the tree keeps its shape.
        if (!n->left) return n;
        auto* l = static_cast<PoAvlNode*>(n->left);
        int before = l->balance;
        n->left = removeNode(l, key, removed);
        return balanceLeft(n, before);
    }
    if (c > 0) {
        if (!n->right) return n;
        auto* r = static_cast<PoAvlNode*>(n->right);
        int before = r->balance;
        n->right = removeNode(r, key, removed);
        return balanceRight(n, before);
    }
    removed = n;
    if (n->left && n->right) {
        auto* r = static_cast<PoAvlNode*>(n->right);
        int before = r->balance;
        PoAvlNode* s = nullptr;
        PoAvlNode* right = removeLeft(r, s);
        // The successor s takes over n's place and its old balance, and balanceRight then accounts
        // for the loss on the right. removeLeft must run first, since it still needs s's own right
        // link.
        s->left = n->left;
        s->right = right;
        s->balance = n->balance;
        return balanceRight(s, before);
    }
    return static_cast<PoAvlNode*>(n->left ? n->left : n->right);
}

PoBase* PoAvlTree::remove(PoBase* key) {
    if (!key || !isValid() || !root_) return nullptr;
    PoAvlNode* removed = nullptr;
    root_ = removeNode(static_cast<PoAvlNode*>(root_), key, removed);
    if (!removed) return nullptr;
    // The object is read out before its node is deleted, and its reference goes back last, when
    // the tree is consistent again.
    PoBase* o = removed->object;
    delete removed;
    return o->unref() > 0 ? o : nullptr;
}

PoBase* createPoAvlTree() {
    return new PoAvlTree();
}
// Reaches PoSearchTree::read through the nested record; insert is virtual there, so members still
// arrive through the balancing insert.
PbError readPoAvlTree(PoInput& in, PoBase* object) {
    return static_cast<PoAvlTree*>(object)->PoAvlTree::read(in);
}
