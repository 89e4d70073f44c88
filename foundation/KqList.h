// KqList<T>, the foundation library's doubly linked list. Lookup by position is sped up by a
// cache of the last position looked up, and the list keeps its live iterators in step: each
// list holds a table of them and tells each one of every addition, removal, clearing and of
// its own destruction. Positions past the last entry are refused.
#pragma once

#include <iostream>

#include "foundation/KqArray.h"

// Chains heap-allocated items in both directions and walks them by number. An iterator holds a
// position, not an item pointer, and reads its entry back through the list's operator[], so list
// and iterator share the one-item cache kept by at(). An iterator enters itself in the list's
// table when built and leaves it when destroyed. In between, append, remove, removeAt, removeAll
// and the list's destructor call fire(), which passes the event to each iterator's changed(),
// where the position is corrected. Code that links or unlinks items must therefore also keep
// count_, the cache and these notices in step.
template <class T>
class KqListIterator;

template <class T>
class KqListItem {
public:
    explicit KqListItem(const T& item) : item_(item) {}
    virtual ~KqListItem() { prev_ = next_ = nullptr; }
    void setNext(KqListItem* n) { next_ = n; }
    void setPrev(KqListItem* p) { prev_ = p; }
    KqListItem* next() const { return next_; }
    KqListItem* prev() const { return prev_; }
    T& item() { return item_; }

private:
    KqListItem* prev_ = nullptr;
    KqListItem* next_ = nullptr;
    T item_;
};

template <class T>
class KqList : public KqCollection<T> {
public:
    // The position sent along with a reason matters for itemAdded and itemRemoved; changed()
    // ignores it for the other two.
    enum Reason { itemAdded = 0, itemRemoved = 1, allRemoved = 2, listDestroyed = 3 };
    using KqCollection<T>::insert;
    using KqCollection<T>::remove;

    KqList() : iterators_(1) {}
    KqList(const KqList&) = delete;
    KqList& operator=(const KqList&) = delete;
    // Iterators must hear of the destruction first: it clears their list pointer, so the
    // allRemoved notice that removeAll sends next does nothing to them, and their own destructors
    // later stay away from the dead list.
    ~KqList() override {
        fire(listDestroyed, 0);
        removeAll();
    }

    KqIterator<T> iterator() override;
    void insert(const T& value) override { append(value); }
    // The notice goes out after count_ has grown, with the new entry's own position. An iterator
    // that had run off the end of 3 entries stands at 3; the append reports 3, leaves it there,
    // and it becomes valid on the new entry.
    void append(const T& value) {
        auto* it = new KqListItem<T>(value);
        if (tail_) {
            tail_->setNext(it);
            it->setPrev(tail_);
        } else {
            head_ = it;
        }
        tail_ = it;
        ++count_;
        fire(itemAdded, count_ - 1);
    }
    // A refused position yields a per-thread scratch object, reset to T{} on each miss, so a value
    // written through that reference is not stored in the list and is gone at the next miss.
    T& operator[](unsigned position) override {
        KqListItem<T>* it = at(position);
        if (!it) {
            static thread_local T scratch;
            scratch = T{};
            return scratch;
        }
        return it->item();
    }
    KqBool empty() override { return kqBool(count_ == 0); }
    unsigned entries() override { return count_; }
    KqBool contains(const T& value) override {
        for (KqListItem<T>* it = head_; it; it = it->next())
            if (it->item() == value) return kqTrue;
        return kqFalse;
    }
    // Removes every entry equal to the value; iterators are told each position as the list
    // stood before the call.
    unsigned remove(const T& value) override {
        unsigned n = 0, pos = 0;
        for (KqListItem<T>* it = head_; it; ++pos) {
            // The successor is taken now because unlink() deletes the item.
            KqListItem<T>* next = it->next();
            if (it->item() == value) {
                fire(itemRemoved, pos);
                unlink(it);
                ++n;
            }
            it = next;
        }
        return n;
    }
    T removeAt(unsigned position) override {
        KqListItem<T>* it = at(position);
        if (!it) return T{};
        // The value is copied out before unlink() frees the item. The notice follows the unlinking
        // here, so iterators see the lowered count.
        T v = it->item();
        unlink(it);
        fire(itemRemoved, position);
        return v;
    }
    void removeAll() override {
        for (KqListItem<T>* it = head_; it;) {
            KqListItem<T>* next = it->next();
            delete it;
            it = next;
        }
        // The members are emptied before the notice so that an iterator asking for entries() while
        // it resets gets 0.
        head_ = tail_ = cached_ = nullptr;
        count_ = 0;
        fire(allRemoved, 0);
    }
    // The new list starts empty; the entries of this one are not copied into it.
    KqCollection<T>* clone() override { return new KqList<T>(); }

    void interested(KqListIterator<T>* i) {
        unsigned hole = iterators_.firstHole(0);
        iterators_[hole] = i;
    }
    void notInterested(KqListIterator<T>* i) { iterators_.remove(i); }
    virtual void fire(Reason reason, unsigned position) {
        // maxIndex() is the highest index, not a size, hence the <=. Slots can be null and are
        // skipped.
        for (unsigned p = 0; p <= iterators_.maxIndex(); ++p)
            if (KqListIterator<T>* i = iterators_.data()[p]) i->changed(reason, position);
    }

    // For tests of the iterator table.
    unsigned iteratorTableMaxIndex() const { return iterators_.maxIndex(); }

private:
    // The item at a position, walking from the cache, the head or the tail, whichever is
    // nearer; null (after a report) for a position past the last entry.
    KqListItem<T>* at(unsigned i) {
        if (i >= count_) {
            std::cerr << "Error: KqList<T>::operator[] index out of bounds."
                      << " Attempt to access " << i << " when entries are " << count_ << std::endl;
            return nullptr;
        }
        KqListItem<T>* it;
        // With 10 entries and the cache at 6, position 7 is one step forward from the cache, 8 one
        // step back from the tail, 4 two steps back from the cache and 2 two steps forward from
        // the head. Without a cache the half decides: 0 to 4 start at the head, 5 to 9 at the
        // tail. The check above keeps count_ - 1 - i from wrapping.
        if (cached_) {
            unsigned c = cachedPos_;
            if (i == c) return cached_;
            if (i > c) {
                if (i - c < count_ - 1 - i)
                    it = forward(cached_, i - c);
                else
                    it = backward(tail_, count_ - 1 - i);
            } else {
                if (c - i < i)
                    it = backward(cached_, c - i);
                else
                    it = forward(head_, i);
            }
        } else if (i < count_ / 2) {
            it = forward(head_, i);
        } else {
            it = backward(tail_, count_ - 1 - i);
        }
        // The cache stays right across append(), which moves no existing position. An insertion
        // anywhere else would have to drop or shift it.
        cached_ = it;
        cachedPos_ = i;
        return it;
    }
    static KqListItem<T>* forward(KqListItem<T>* it, unsigned n) {
        while (n--)
            it = it->next();
        return it;
    }
    static KqListItem<T>* backward(KqListItem<T>* it, unsigned n) {
        while (n--)
            it = it->prev();
        return it;
    }
    // Deletes the item, so callers must have read its value and successor beforehand. The cache is
    // dropped because it may be this very item, and because later entries move down by one.
    void unlink(KqListItem<T>* it) {
        if (it->prev())
            it->prev()->setNext(it->next());
        else
            head_ = it->next();
        if (it->next())
            it->next()->setPrev(it->prev());
        else
            tail_ = it->prev();
        delete it;
        --count_;
        cached_ = nullptr;
    }

    KqListItem<T>* head_ = nullptr;
    KqListItem<T>* tail_ = nullptr;
    unsigned count_ = 0;
    KqDynamicPtrArray<KqListIterator<T>*> iterators_;
    KqListItem<T>* cached_ = nullptr;
    unsigned cachedPos_ = 0;
};

template <class T>
class KqListIterator : public KqIteratorEng<T> {
public:
    // The list must not be null. The iterator starts on entry 0, not before it, so the first ++
    // leads to the second entry.
    explicit KqListIterator(KqList<T>* list) : list_(list) { list_->interested(this); }
    ~KqListIterator() override {
        pos_ = 0;
        before_ = kqTrue;
        // The pointer is null once the list has been destroyed, and there is then no table left to
        // leave.
        if (list_) list_->notInterested(this);
    }
    KqCollection<T>* collection() override { return list_; }
    operator KqBool() override { return valid(); }
    KqBool valid() override {
        if (!list_ || before_) return kqFalse;
        return kqBool(pos_ < list_->entries());
    }
    // From the before-the-start state the step lands on entry 0. Otherwise the result tells
    // whether the new position holds an entry: with 3 entries, a step from 2 goes to 3 and gives
    // false.
    KqBool operator++() override {
        if (before_) {
            pos_ = 0;
            before_ = kqFalse;
            return kqTrue;
        }
        if (!list_) return kqTrue;
        return kqBool(++pos_ < list_->entries());
    }
    // Tells whether the position being left held an entry: with 3 entries, a step from 2 gives
    // true although it ends at 3.
    KqBool operator++(int) override {
        if (before_) {
            pos_ = 0;
            before_ = kqFalse;
            return kqTrue;
        }
        if (!list_) return kqTrue;
        return kqBool(pos_++ < list_->entries());
    }
    // Stepping back from entry 0 sets before_ rather than wrapping the unsigned position.
    KqBool operator--() override {
        if (!list_ || before_) return kqFalse;
        if (pos_ == 0) {
            before_ = kqTrue;
            return kqFalse;
        }
        return kqBool(--pos_ < list_->entries());
    }
    KqBool operator--(int) override {
        if (!list_ || before_) return kqFalse;
        if (pos_ == 0)
            before_ = kqTrue;
        else
            --pos_;
        return kqTrue;
    }
    // Walking in order stays cheap because each lookup leaves the cache one step from the next
    // one. The list must still exist.
    T& item() override { return (*list_)[pos_]; }
    unsigned index() override { return pos_; }
    // A refused position leaves the iterator where it was.
    KqBool goTo(unsigned position) override {
        if (!list_ || position >= list_->entries()) return kqFalse;
        before_ = kqFalse;
        pos_ = position;
        return kqTrue;
    }
    // Searches from entry 0, whatever the current position. Unlike the overload above, a miss
    // moves the iterator: it ends past the last entry, or stays before the start if it was there.
    KqBool goTo(const T& value) override {
        if (!list_) return kqFalse;
        for (pos_ = 0; pos_ < list_->entries(); ++pos_)
            if ((*list_)[pos_] == value) {
                before_ = kqFalse;
                return kqTrue;
            }
        if (before_) pos_ = 0;
        return kqFalse;
    }
    void reset(KqCollectionPosition where) override {
        if (!list_) return;
        before_ = kqFalse;
        // On an empty list the subtraction wraps to the largest unsigned value, which valid()
        // reports as no entry.
        pos_ = where == kqEnd ? list_->entries() - 1 : 0;
    }
    // Keeps the iterator on its entry while the list changes.
    void changed(typename KqList<T>::Reason reason, unsigned p) {
        switch (reason) {
        case KqList<T>::itemAdded:
            // The comparison is strict so that an iterator waiting at the end picks up an appended
            // entry.
            if (pos_ > p) ++pos_;
            break;
        case KqList<T>::itemRemoved:
            // An iterator on entry 2 moves to 1 when entry 1 goes, still on its value. When entry
            // 2 itself goes it also moves to 1, so the next ++ reaches the removed entry's
            // successor.
            if (pos_ >= p) {
                if (p > 0) {
                    --pos_;
                } else {
                    // A removal at the head: the next advance restarts at the first entry.
                    pos_ = 0;
                    before_ = kqTrue;
                }
            }
            break;
        case KqList<T>::allRemoved:
            reset(kqStart);
            break;
        case KqList<T>::listDestroyed:
            list_ = nullptr;
            break;
        }
    }

private:
    KqList<T>* list_;
    unsigned pos_ = 0;
    // Marks the place before entry 0, which the unsigned pos_ can't express; pos_ is 0 while it is
    // set.
    KqBool before_ = kqFalse;
};

template <class T>
KqIterator<T> KqList<T>::iterator() {
    return KqIterator<T>(new KqListIterator<T>(this));
}
