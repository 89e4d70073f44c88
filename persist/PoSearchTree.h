// Persistent containers: PoContainer (the abstract root, always empty), PoSearchTree (a binary
// search tree of persistent objects ordered by a registered comparison function whose code is
// saved with the tree) and PoAvlTree (the same kept height-balanced; the object table of every
// stream and of the object servers). A tree holds one reference to each of its objects.
#pragma once

#include "persist/PoBase.h"

class PoSearchNode {
public:
    PoSearchNode(PoBase* object, PoSearchNode* left = nullptr, PoSearchNode* right = nullptr)
        : left(left), right(right), object(object), uid(object ? object->uid() : PbUId(0L)) {}
    virtual ~PoSearchNode() = default;
    // Writes the subtree's objects by pointer in ascending order.
    virtual void write(PoOutput& out);

    PoSearchNode* left;
    PoSearchNode* right;
    PoBase* object;
    // The object's uid as it was put in: a search by uid reads it here, beside the links,
    // without going to the object at every level. (An object's uid does not change while a
    // tree holds it: the tree's order rests on it.)
    PbUId uid;
};

class PoAvlNode : public PoSearchNode {
public:
    PoAvlNode(PoBase* object, PoSearchNode* left = nullptr, PoSearchNode* right = nullptr)
        : PoSearchNode(object, left, right) {}
    // Height of the right subtree minus that of the left.
    int balance = 0;
};

class PoContainer : public PoBase {
public:
    PoContainer() = default;
    int whatIs() const override { return PO_CLASS_CONTAINER; }
    int isA(int classId) const override {
        return classId == PO_CLASS_CONTAINER || PoBase::isA(classId);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    virtual void forEach(void (*fn)(PoBase*, void*), void* data) const;
    virtual int isEmpty() const { return 1; }
    virtual void clear() {}
    static PoClass ignitor;
};

class PoSearchTree : public PoContainer {
public:
    PoSearchTree();
    explicit PoSearchTree(int functionCode);
    ~PoSearchTree() override;
    PoSearchTree(const PoSearchTree&) = delete;
    PoSearchTree& operator=(const PoSearchTree&) = delete;

    // True once the comparison function of the code is known.
    int isValid() const override;
    int whatIs() const override { return PO_CLASS_SEARCH_TREE; }
    int isA(int classId) const override {
        return classId == PO_CLASS_SEARCH_TREE || PoContainer::isA(classId);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    void forEach(void (*fn)(PoBase*, void*), void* data) const override;
    int isEmpty() const override { return root_ == nullptr; }
    void clear() override;

    // The member that compares equal to the key, or none.
    virtual PoBase* search(PoBase* key) const;
    virtual PoBase* first();
    virtual PoBase* last();
    // 0 when added (the tree takes a reference), 1 when refused.
    virtual int insert(PoBase* object);
    // Takes the member equal to the key out and gives back the tree's reference; answers the
    // object when it survived that.
    virtual PoBase* remove(PoBase* key);
    virtual void clear(PoSearchNode* node);

    int functionCode() const { return code_; }
    PoSearchNode* root() const { return root_; }

    static PoClass ignitor;

protected:
    // The key against a node's object. The usual order, by uid, is compared in place with the
    // node's copy of the uid rather than through the registered function (the same
    // comparison): no call and no visit to the object at every level of a search.
    int compare(const PoBase& key, const PoSearchNode* node) const {
        return fn_ == &poSortByUId ? key.uid().cmp(node->uid) : fn_(key, *node->object);
    }
    PoSearchNode* root_ = nullptr;
    int code_ = PO_FUNCTION_SORT_BY_UID;
    mutable PoCompareFunction fn_ = nullptr;
};

class PoAvlTree : public PoSearchTree {
public:
    PoAvlTree() = default;
    explicit PoAvlTree(int functionCode) : PoSearchTree(functionCode) {}
    ~PoAvlTree() override = default;

    int whatIs() const override { return PO_CLASS_AVL_TREE; }
    int isA(int classId) const override {
        return classId == PO_CLASS_AVL_TREE || PoSearchTree::isA(classId);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    int insert(PoBase* object) override;
    PoBase* remove(PoBase* key) override;

    static PoClass ignitor;

private:
    PoAvlNode* insertNode(PoAvlNode* node, PoBase* object, bool& refused);
    PoAvlNode* removeNode(PoAvlNode* node, PoBase* key, PoAvlNode*& removed);
    PoAvlNode* removeLeft(PoAvlNode* node, PoAvlNode*& leftmost);
    static PoAvlNode* rotateLeft(PoAvlNode* node);
    static PoAvlNode* rotateRight(PoAvlNode* node);
    static PoAvlNode* balance(PoAvlNode* node);
    static PoAvlNode* balanceLeft(PoAvlNode* node, int oldLeftBalance);
    static PoAvlNode* balanceRight(PoAvlNode* node, int oldRightBalance);
};

PoBase* createPoContainer();
PbError readPoContainer(PoInput& in, PoBase* object);
PoBase* createPoSearchTree();
PbError readPoSearchTree(PoInput& in, PoBase* object);
PoBase* createPoAvlTree();
PbError readPoAvlTree(PoInput& in, PoBase* object);
