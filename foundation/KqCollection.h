// The collection interface of the foundation library and its iterators: KqCollection<T> is the
// abstract root of the arrays (KqArray.h) and the linked list (KqList.h); iteration goes
// through a copyable KqIterator<T> handle on a counted engine.
#pragma once

#include "foundation/KqBool.h"
#include "foundation/KqReferenceCounted.h"
#include "foundation/KqStream.h"

template <class T>
class KqCollection;

// The engine behind an iterator handle; each collection kind supplies its own.
template <class T>
class KqIteratorEng : public KqReferenceCounted {
public:
    virtual KqCollection<T>* collection() = 0;
    virtual operator KqBool() = 0;
    virtual KqBool valid() = 0;
    virtual KqBool operator++() = 0;
    virtual KqBool operator++(int) = 0;
    virtual KqBool operator--() = 0;
    virtual KqBool operator--(int) = 0;
    virtual T& item() = 0;
    virtual unsigned index() = 0;
    virtual KqBool goTo(unsigned position) = 0;
    virtual KqBool goTo(const T& value) = 0;
    virtual void reset(KqCollectionPosition where) = 0;
};

// A copyable handle: copies share one engine.
template <class T>
class KqIterator {
public:
    // Adopts the creation reference of a new engine.
    explicit KqIterator(KqIteratorEng<T>* engine) : eng_(engine) {}

    KqCollection<T>* collection() { return eng_->collection(); }
    operator KqBool() { return eng_->valid(); }
    KqBool valid() { return eng_->valid(); }
    KqBool operator++() { return ++*eng_; }
    KqBool operator++(int) { return (*eng_)++; }
    KqBool operator--() { return --*eng_; }
    KqBool operator--(int) { return (*eng_)--; }
    T& item() { return eng_->item(); }
    unsigned index() { return eng_->index(); }
    KqBool goTo(unsigned position) { return eng_->goTo(position); }
    KqBool goTo(const T& value) { return eng_->goTo(value); }
    void reset(KqCollectionPosition where = kqStart) { eng_->reset(where); }
    KqIteratorEng<T>* engine() const { return eng_.get(); }

private:
    KqCountedRef<KqIteratorEng<T>> eng_;
};

template <class T>
class KqCollection : public KqReferenceCounted, public KqStreamable {
public:
    virtual KqIterator<T> iterator() = 0;
    // Inserts every entry of another collection into this one.
    virtual void add(KqCollection<T>& other) {
        for (KqIterator<T> i = other.iterator(); i.valid(); i++)
            insert(i.item());
    }
    // Removes from this collection every value that the other one holds.
    virtual void remove(KqCollection<T>& other) {
        for (KqIterator<T> i = other.iterator(); i.valid(); i++)
            remove(i.item());
    }
    virtual KqBool empty() = 0;
    virtual unsigned entries() = 0;
    virtual KqBool contains(const T& value) = 0;
    virtual void insert(const T& value) = 0;
    // The position of the first entry equal to the value; entries() when there is none.
    virtual unsigned index(const T& value) {
        for (KqIterator<T> i = iterator(); i.valid(); i++)
            if (i.item() == value) return i.index();
        return entries();
    }
    virtual T& operator[](unsigned position) = 0;
    virtual unsigned remove(const T& value) = 0;
    virtual T removeAt(unsigned position) = 0;
    virtual void removeAll() = 0;
    virtual KqCollection<T>* clone() = 0;
    void insert(KqStream&) const override {}
    void extract(KqStream&) override {}
};
