// Base of every shared, counted body of the foundation classes (status records, string bodies,
// collections, iterator and stream engines, stream stores). A body is born holding one
// reference, its creator's; the release that brings the count to zero deletes it. The count is
// atomic because bodies may be shared by the program's threads.
#pragma once

#include <atomic>
#include <cstdint>

class KqReferenceCounted {
public:
    KqReferenceCounted() : count_(1) {}
    // A copy is a new body: it starts with its own single reference.
    KqReferenceCounted(const KqReferenceCounted&) : count_(1) {}
    // Assignment copies contents, never the count.
    KqReferenceCounted& operator=(const KqReferenceCounted&) { return *this; }
    virtual ~KqReferenceCounted() = default;

    int inc() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Lowers the count and deletes the body at the release that took it from 1 to 0. A count
    // that was already 0 or below only goes further down.
    int dec() {
        int before = count_.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 1) delete this;
        return before - 1;
    }
    int count() const { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> count_;
};

// A handle's counted reference to a body: adopts a fresh body's creation reference, counts
// copies, releases on destruction. Used inside the foundation's handle classes.
template <class T>
class KqCountedRef {
public:
    KqCountedRef() = default;
    // Adopts the creation reference of a new body.
    explicit KqCountedRef(T* adopt) : p_(adopt) {}
    KqCountedRef(const KqCountedRef& o) : p_(o.p_) {
        if (p_) p_->inc();
    }
    KqCountedRef& operator=(const KqCountedRef& o) {
        if (p_ != o.p_) {
            if (o.p_) o.p_->inc();
            T* old = p_;
            p_ = o.p_;
            if (old) old->dec();
        }
        return *this;
    }
    ~KqCountedRef() {
        if (p_) p_->dec();
    }
    // Replaces the body with a new one whose creation reference is adopted.
    void adopt(T* fresh) {
        T* old = p_;
        p_ = fresh;
        if (old) old->dec();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};
