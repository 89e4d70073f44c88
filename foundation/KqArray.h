// Arrays of the foundation library: KqArray<T> (fixed capacity, entries at positions 0 to end),
// KqDynamicArray<T> (grows by a step of slots on a subscript past its end) and
// KqDynamicPtrArray<T> (a table of pointer slots in which null slots are holes), with the
// array iterator engine. Subscripts past the storage are reported and refused: they never read
// or write outside the slots.
#pragma once

#include <cstring>
#include <iostream>
#include <type_traits>

#include "foundation/KqCollection.h"

template <class T>
class KqArray : public KqCollection<T> {
    static_assert(std::is_trivially_copyable_v<T>, "KqArray holds plain values (bytes, pointers)");

public:
    using KqCollection<T>::insert;
    using KqCollection<T>::remove;
    explicit KqArray(unsigned maxIndex = 15, KqBool fill = kqFalse, char fillByte = 0)
        : max_(maxIndex), fill_(fill), fillByte_(fillByte) {
        data_ = new T[size_t(max_) + 1];
        if (fill_)
            std::memset(static_cast<void*>(data_), fillByte_, (size_t(max_) + 1) * sizeof(T));
        else
            std::memset(static_cast<void*>(data_), 0, (size_t(max_) + 1) * sizeof(T));
    }
    KqArray(const KqArray& o)
        : KqCollection<T>(), max_(o.max_), end_(o.end_), fill_(o.fill_), fillByte_(o.fillByte_) {
        data_ = new T[size_t(max_) + 1];
        std::memcpy(static_cast<void*>(data_), o.data_, (size_t(max_) + 1) * sizeof(T));
    }
    KqArray& operator=(const KqArray& o) {
        if (this == &o) return *this;
        T* fresh = new T[size_t(o.max_) + 1];
        std::memcpy(static_cast<void*>(fresh), o.data_, (size_t(o.max_) + 1) * sizeof(T));
        delete[] data_;
        data_ = fresh;
        max_ = o.max_;
        end_ = o.end_;
        return *this;
    }
    ~KqArray() override { delete[] data_; }

    int end() const { return end_; }
    // The storage itself, for owners that copy runs of slots (string bodies).
    T* data() { return data_; }
    const T* data() const { return data_; }
    unsigned maxIndex() const { return max_; }
    void incEnd() { ++end_; }
    void setMaxIndex(unsigned n) { setMaxIndex(n, fill_, fillByte_); }
    // Resizes the storage to n + 1 slots keeping the first ones; new slots take the fill byte
    // when the switch is on. end is not changed.
    void setMaxIndex(unsigned n, KqBool fill, char fillByte) {
        if (n == max_) return;
        T* fresh = new T[size_t(n) + 1];
        std::memcpy(static_cast<void*>(fresh), data_, (size_t(std::min(max_, n)) + 1) * sizeof(T));
        if (n > max_)
            std::memset(static_cast<void*>(fresh + max_ + 1), fill ? fillByte : 0,
                        size_t(n - max_) * sizeof(T));
        delete[] data_;
        data_ = fresh;
        max_ = n;
    }

    T& operator[](unsigned position) override { return slot(position); }

    // Moves the slots from start up by count (growing the storage first) or down by -count.
    void shift(unsigned start, int count) {
        if (count == 0) return;
        if (count > 0) {
            unsigned oldMax = max_;
            setMaxIndex(max_ + unsigned(count));
            if (start <= oldMax)
                std::memmove(static_cast<void*>(data_ + start + count), data_ + start,
                             (size_t(oldMax) - start + 1) * sizeof(T));
        } else {
            unsigned k = unsigned(-count);
            if (start < k || start > max_) return;
            std::memmove(static_cast<void*>(data_ + start - k), data_ + start,
                         (size_t(max_) - start + 1) * sizeof(T));
        }
    }

    KqIterator<T> iterator() override;
    KqBool empty() override { return kqBool(end_ == -1); }
    unsigned entries() override { return unsigned(end_ + 1); }
    KqBool contains(const T& value) override {
        for (int i = 0; i <= end_; ++i)
            if (data_[i] == value) return kqTrue;
        return kqFalse;
    }
    // A full fixed array drops the value; the slot at maxIndex is never filled by insert.
    void insert(const T& value) override {
        if (end_ + 1 < int(max_)) {
            ++end_;
            (*this)[unsigned(end_)] = value;
        }
    }
    unsigned remove(const T& value) override {
        unsigned n = 0;
        for (int i = 0; i <= end_;) {
            if (data_[i] == value) {
                removeAt(unsigned(i));
                ++n;
            } else {
                ++i;
            }
        }
        return n;
    }
    // Positions past the last entry are refused: nothing changes and a zero value comes back.
    T removeAt(unsigned position) override {
        if (end_ < 0 || int(position) > end_ || position > max_) return T{};
        T v = data_[position];
        if (int(position) != end_) shift(position + 1, -1);
        --end_;
        return v;
    }
    // Empty, with the storage shrunk to its one slot.
    void removeAll() override {
        end_ = -1;
        if (max_ == 0) return;
        T* fresh = new T[1];
        fresh[0] = data_[0];
        delete[] data_;
        data_ = fresh;
        max_ = 0;
    }
    KqCollection<T>* clone() override { return new KqArray<T>(15, kqFalse, 0); }

protected:
    // The bounds-testing subscript: a position above maxIndex is reported on the error stream
    // and answered with a scratch slot outside the storage.
    T& slot(unsigned position) {
        if (position > max_) {
            std::cerr << "Error: KqArray<T>::operator[] index out of bounds."
                      << " Attempt to access " << position << " when max is " << max_ << std::endl;
            static thread_local T scratch;
            scratch = T{};
            return scratch;
        }
        return data_[position];
    }
    T* data_;
    unsigned max_;
    int end_ = -1;
    KqBool fill_;
    char fillByte_;
};

template <class T>
class KqDynamicArray : public KqArray<T> {
public:
    using KqArray<T>::insert;
    explicit KqDynamicArray(unsigned maxIndex = 15, KqBool fill = kqFalse, char fillByte = 0)
        : KqArray<T>(maxIndex, fill, fillByte) {}

    // Grows once by the step when the position is past the storage, then subscripts.
    T& operator[](unsigned position) override {
        if (position > this->max_) {
            this->setMaxIndex(this->max_ + step_);
            step_ = unsigned(float(step_) * factor_);
        }
        return this->slot(position);
    }
    void insert(const T& value) override {
        this->incEnd();
        (*this)[unsigned(this->end_)] = value;
    }
    unsigned step() const { return step_; }
    float factor() const { return factor_; }
    void setStep(unsigned s) { step_ = s; }
    void setFactor(float f) { factor_ = f; }

private:
    unsigned step_ = 16;
    float factor_ = 1.0f;
};

// A table of pointer slots that starts and stays zero-filled; null slots are holes.
template <class T>
class KqDynamicPtrArray : public KqDynamicArray<T> {
    static_assert(std::is_pointer_v<T>, "KqDynamicPtrArray holds pointers");

public:
    using KqArray<T>::remove;
    explicit KqDynamicPtrArray(unsigned maxIndex = 15) : KqDynamicArray<T>(maxIndex, kqTrue, 0) {}

    KqBool empty() override { return kqBool(first(0) > this->max_); }
    unsigned firstHole(unsigned start) {
        for (unsigned i = start; i <= this->max_; ++i)
            if (!this->data_[i]) return i;
        return this->max_ + 1;
    }
    unsigned first(unsigned start) {
        for (unsigned i = start; i <= this->max_; ++i)
            if (this->data_[i]) return i;
        return this->max_ + 1;
    }
    // Empties the first slot holding the pointer; nothing else moves.
    unsigned remove(const T& value) override {
        for (unsigned i = 0; i <= this->max_; ++i)
            if (this->data_[i] == value) {
                this->data_[i] = nullptr;
                return 1;
            }
        return 0;
    }
};

template <class T>
class KqArrayIterator : public KqIteratorEng<T> {
public:
    explicit KqArrayIterator(KqArray<T>* array) : a_(array) {}
    KqCollection<T>* collection() override { return a_; }
    operator KqBool() override { return valid(); }
    KqBool valid() override { return kqBool(pos_ >= 0 && pos_ <= a_->end()); }
    KqBool operator++() override { return kqBool(++pos_ <= a_->end()); }
    KqBool operator++(int) override { return kqBool(pos_++ <= a_->end()); }
    KqBool operator--() override {
        if (pos_ < 0) return kqFalse;
        return kqBool(--pos_ >= 0);
    }
    KqBool operator--(int) override {
        if (pos_ < 0) return kqFalse;
        --pos_;
        return kqTrue;
    }
    T& item() override { return (*a_)[unsigned(pos_)]; }
    unsigned index() override { return unsigned(pos_); }
    KqBool goTo(unsigned position) override {
        pos_ = int(position);
        return kqBool(pos_ >= 0 && pos_ <= a_->end());
    }
    KqBool goTo(const T& value) override {
        unsigned p = a_->index(value);
        if (p >= a_->entries()) return kqFalse;
        pos_ = int(p);
        return kqTrue;
    }
    void reset(KqCollectionPosition where) override {
        pos_ = where == kqEnd ? (a_->end() < 0 ? 0 : a_->end()) : 0;
    }

private:
    KqArray<T>* a_;
    int pos_ = 0;
};

template <class T>
KqIterator<T> KqArray<T>::iterator() {
    return KqIterator<T>(new KqArrayIterator<T>(this));
}
