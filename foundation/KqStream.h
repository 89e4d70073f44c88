// The foundation library's own stream: a copyable handle on a counted engine that does the
// work, the engine holding a counted store that it reads and writes. The library defines only
// the engine interface; modules that need a stream over a file or memory derive an engine.
#pragma once

#include "foundation/KqBool.h"
#include "foundation/KqReferenceCounted.h"

// Splits a stream into a handle with chaining operators and an abstract engine that does the
// transfers. Each KqStream member forwards to the engine and, where it can be chained, returns the
// handle. Copies of a handle share one engine, so a case setting or a move made through one copy
// acts on the others. The last handle to go deletes the engine, whose destructor in turn releases
// its store. Types that derive KqStreamable join the same operators through two virtual methods.
class KqString;

// A counted store under an engine.
class KqStreamStore : public KqReferenceCounted {};

class KqStreamEng : public KqReferenceCounted {
public:
    // Adopts the store's creation reference; the store may be absent.
    explicit KqStreamEng(KqStreamStore* store = nullptr) : store_(store) {}
    // Derived destructors run before this one, so an engine can still use its store while shutting
    // down, for instance to write out what it has buffered.
    ~KqStreamEng() override;

    // Says what the offset of goTo() is counted from.
    enum Whence { fromStart = 0, fromCurrent = 1, fromEnd = 2 };
    enum Case { asIs = 0, lowerCase = 1, upperCase = 2 };
    enum Toggle { toggleOff = 0, toggleOn = 1 };

    virtual KqBool good() = 0;
    virtual KqBool goTo(long offset, Whence whence) = 0;
    virtual void flush() = 0;
    virtual void endl() = 0;
    virtual void setCase(Case c) = 0;
    virtual void setAutoSpace(Toggle t) = 0;
    // Transfers count units of raw memory, without the typed handling of the get() overloads; the
    // caller provides a buffer large enough.
    virtual void read(void* buffer, unsigned count) = 0;
    // The engine must implement more types than the handle offers: KqStream has no >> for short,
    // unsigned short, unsigned long or double, so those overloads are reached through engine().
    virtual void get(KqBool& v) = 0;
    virtual void get(char& v) = 0;
    virtual void get(KqString& v) = 0;
    virtual void get(short& v) = 0;
    virtual void get(unsigned short& v) = 0;
    virtual void get(unsigned int& v) = 0;
    virtual void get(long& v) = 0;
    virtual void get(int& v) = 0;
    virtual void get(unsigned long& v) = 0;
    virtual void get(double& v) = 0;
    virtual void get(void*& v) = 0;
    virtual void write(const void* buffer, unsigned count) = 0;
    virtual void put(KqBool v) = 0;
    virtual void put(char v) = 0;
    virtual void put(const KqString& v) = 0;
    // Needed beside the const void* overload: without it a text literal would convert to const
    // void* in preference to KqString, and its address would be put instead of its characters.
    virtual void put(const char* v) = 0;
    virtual void put(short v) = 0;
    virtual void put(unsigned short v) = 0;
    virtual void put(unsigned int v) = 0;
    virtual void put(long v) = 0;
    virtual void put(int v) = 0;
    virtual void put(unsigned long v) = 0;
    virtual void put(double v) = 0;
    virtual void put(const void* v) = 0;

protected:
    // Lends the pointer without counting a reference; it is null for an engine built without a
    // store.
    KqStreamStore* store() const { return store_; }

private:
    // Holds the one reference adopted in the constructor and given back in the destructor.
    KqStreamStore* store_;
};

// The engine must not be null, because the members call through it unchecked.
class KqStream {
public:
    using Whence = KqStreamEng::Whence;
    using Case = KqStreamEng::Case;
    using KqToggle = KqStreamEng::Toggle;

    // Adopts the engine's creation reference.
    explicit KqStream(KqStreamEng* engine) : eng_(engine) {}

    KqBool good() { return eng_->good(); }
    KqBool goTo(long offset, Whence whence) { return eng_->goTo(offset, whence); }
    // Returns the handle so that calls can be chained, as in s.flush().endl().
    KqStream& flush() {
        eng_->flush();
        return *this;
    }
    KqStream& endl() {
        eng_->endl();
        return *this;
    }
    void setCase(Case c) { eng_->setCase(c); }
    void setAutoSpace(KqToggle t) { eng_->setAutoSpace(t); }
    KqStream& read(void* buffer, unsigned count) {
        eng_->read(buffer, count);
        return *this;
    }
    KqStream& write(const void* buffer, unsigned count) {
        eng_->write(buffer, count);
        return *this;
    }

    KqStream& operator>>(KqBool& v) {
        eng_->get(v);
        return *this;
    }
    KqStream& operator>>(char& v) {
        eng_->get(v);
        return *this;
    }
    // The string is passed on by reference, which is why the forward declaration of KqString is
    // enough for this header.
    KqStream& operator>>(KqString& v) {
        eng_->get(v);
        return *this;
    }
    KqStream& operator>>(unsigned int& v) {
        eng_->get(v);
        return *this;
    }
    KqStream& operator>>(long& v) {
        eng_->get(v);
        return *this;
    }
    KqStream& operator>>(int& v) {
        eng_->get(v);
        return *this;
    }
    KqStream& operator>>(void*& v) {
        eng_->get(v);
        return *this;
    }
    KqStream& operator<<(KqBool v) {
        eng_->put(v);
        return *this;
    }
    KqStream& operator<<(char v) {
        eng_->put(v);
        return *this;
    }
    KqStream& operator<<(const KqString& v) {
        eng_->put(v);
        return *this;
    }
    // Keeps literals away from the const void* operator below, as in the engine.
    KqStream& operator<<(const char* v) {
        eng_->put(v);
        return *this;
    }
    KqStream& operator<<(unsigned int v) {
        eng_->put(v);
        return *this;
    }
    KqStream& operator<<(long v) {
        eng_->put(v);
        return *this;
    }
    // A short written with << is promoted to int and arrives here, so the engine's put(short) is
    // not used on that path.
    KqStream& operator<<(int v) {
        eng_->put(v);
        return *this;
    }
    KqStream& operator<<(const void* v) {
        eng_->put(v);
        return *this;
    }

    // The pointer is lent: it stays valid as long as some handle keeps the engine, and the caller
    // must not release it.
    KqStreamEng* engine() const { return eng_.get(); }

private:
    KqCountedRef<KqStreamEng> eng_;
};

// Function form of the member, inline because several source files include this header and would
// otherwise each define it.
inline KqStream& flush(KqStream& s) {
    return s.flush();
}
inline KqStream& endl(KqStream& s) {
    return s.endl();
}

// Objects that can write themselves to and read themselves from a KqStream.
class KqStreamable {
public:
    // Virtual so that deleting a derived object through this base runs the derived destructor.
    virtual ~KqStreamable() = default;
    virtual void insert(KqStream& s) const = 0;
    virtual void extract(KqStream& s) = 0;
};

// Takes the base by reference, so the object's own insert() runs and a derived class needs no
// operator of its own.
inline KqStream& operator<<(KqStream& s, const KqStreamable& o) {
    o.insert(s);
    return s;
}
inline KqStream& operator>>(KqStream& s, KqStreamable& o) {
    o.extract(s);
    return s;
}
