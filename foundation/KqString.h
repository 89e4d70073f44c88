// KqString, the text type of the class libraries: a handle on a shared, counted body
// (KqStringRef) holding the characters. Copies share the body; a string takes a private copy
// just before it changes (copy on write). Positions past the text are refused, never read.
#pragma once

#include <iosfwd>

#include "foundation/KqArray.h"
#include "foundation/KqReferenceCounted.h"

class KqStringRef : public KqReferenceCounted {
public:
    explicit KqStringRef(const char* text);
    KqStringRef(const KqStringRef& o);

    KqStringRef& operator=(const char* text);
    operator const char*() const { return storage_.data(); }
    unsigned length() const { return counter_ - 1; }
    unsigned maxIndex() const { return storage_.maxIndex(); }
    KqStringRef& operator+=(const char* text);
    KqStringRef& operator+=(char c);
    void toLower();
    void toUpper();
    void capitalize();
    // Replaces the text with n bytes of another text (no terminator needed in it).
    void assign(const char* text, unsigned n);

private:
    void growForCounter();
    KqArray<char> storage_;
    unsigned counter_ = 1;
};

class KqString {
public:
    enum StripFrom { stripLeading = 0, stripTrailing = 1, stripBoth = 2 };

    KqString();
    KqString(const KqString& o) = default;
    KqString(const char* text);
    virtual ~KqString() = default;

    KqString& operator=(const KqString& o);
    KqString& operator=(const char* text);

    char* assignTo(char* buffer) const;

    bool operator==(const KqString& o) const;
    bool operator==(const char* o) const;
    bool operator!=(const KqString& o) const { return !(*this == o); }
    bool operator!=(const char* o) const { return !(*this == o); }
    bool operator<(const KqString& o) const;
    bool operator<(const char* o) const;
    bool operator>(const KqString& o) const;
    bool operator>(const char* o) const;
    bool operator<=(const KqString& o) const { return !(*this > o); }
    bool operator<=(const char* o) const { return !(*this > o); }
    bool operator>=(const KqString& o) const { return !(*this < o); }
    bool operator>=(const char* o) const { return !(*this < o); }

    KqBool null() const { return kqBool(length() == 0); }
    // The byte at a position; at the length it is the terminator, beyond it 0.
    char operator()(unsigned position) const;
    // count bytes from start, clipped to the text.
    KqString operator()(unsigned start, unsigned count) const;
    operator const char*() const { return *body_; }
    int asInteger() const;
    unsigned length() const { return body_->length(); }

    KqString& operator+=(const KqString& o);
    KqString& operator+=(const char* text);
    KqString& operator+=(char c);
    KqString operator+(const KqString& o) const;
    KqString operator+(const char* text) const;
    KqString operator+(char c) const;

    KqString prepend(const KqString& o);
    KqString toUpper();
    KqString toLower();
    KqString capitalize();
    KqString strip(StripFrom from = stripTrailing, char c = ' ');

    unsigned first(char c, unsigned start = 0) const;
    unsigned last(char c, unsigned start = 0) const;
    unsigned count(char c, unsigned start = 0) const;
    KqBool contains(const KqString& s) const { return kqBool(index(s) < length()); }
    unsigned index(const KqString& s) const;
    std::istream& readToDelim(std::istream& in, char delimiter = '\n');

    // The number of handles sharing the body (for owners that check sharing).
    int shareCount() const { return body_->count(); }

private:
    void makePrivate();
    KqCountedRef<KqStringRef> body_;
};

KqString operator+(const char* a, const KqString& b);
std::ostream& operator<<(std::ostream& out, const KqString& s);
std::istream& operator>>(std::istream& in, KqString& s);
KqString toUpper(const KqString& s);
KqString toLower(const KqString& s);
KqString capitalize(const KqString& s);
KqString intToString(int v);
