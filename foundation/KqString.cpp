// Copy-on-write strings of the class libraries.
#include "foundation/KqString.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

// Keeps text in counted bodies that string handles share until one of them changes it. Copying a
// KqString only adds a reference; a changing method first calls makePrivate(), which gives the
// handle a body of its own, and then edits that body in place. In a body, counter_ is the text
// length plus one for the terminating zero, and storage is grown from counter_ before the new end
// is written. Searches report a miss with a position not below the length instead of a negative
// number.
KqStringRef::KqStringRef(const char* text) : storage_(15, kqFalse, 0) {
    storage_[0] = 0;
    *this = text ? text : "";
}

// The copy begins with a single reference of its own, whatever the count of o; makePrivate()
// relies on this.
KqStringRef::KqStringRef(const KqStringRef& o)
    : KqReferenceCounted(), storage_(o.storage_), counter_(o.counter_) {}

// Whenever the counter reaches maxIndex the storage grows to counter + 16, keeping contents.
void KqStringRef::growForCounter() {
    // With a maxIndex of 15, a text of 14 characters has counter_ 15 and already grows the storage
    // to 31. The last index used is counter_ - 1, so a spare place remains.
    if (counter_ >= storage_.maxIndex()) storage_.setMaxIndex(counter_ + 16);
}

// Needs no terminator in text, as n gives the length. counter_ is set first because
// growForCounter() reads it. memmove allows for text that lies in this same storage, such as the
// tail of the current string.
void KqStringRef::assign(const char* text, unsigned n) {
    counter_ = n + 1;
    growForCounter();
    if (n) std::memmove(storage_.data(), text, n);
    storage_.data()[n] = 0;
}

KqStringRef& KqStringRef::operator=(const char* text) {
    if (!text) text = "";
    assign(text, unsigned(std::strlen(text)));
    return *this;
}

KqStringRef& KqStringRef::operator+=(const char* text) {
    if (!text) return *this;
    unsigned n = unsigned(std::strlen(text));
    // This is the index of the old terminator, which the new text overwrites. Appending "cd" to
    // "ab": counter_ goes from 3 to 5, the text lands at 2 and the new terminator at 4.
    unsigned at = counter_ - 1;
    counter_ += n;
    growForCounter();
    // data() is fetched after the growth, which may have moved the storage.
    std::memmove(storage_.data() + at, text, n);
    storage_.data()[at + n] = 0;
    return *this;
}

KqStringRef& KqStringRef::operator+=(char c) {
    // The character replaces the terminator, and a new one is written once there is room for it.
    storage_[counter_ - 1] = c;
    ++counter_;
    growForCounter();
    storage_[counter_ - 1] = 0;
    return *this;
}

void KqStringRef::toLower() {
    char* p = storage_.data();
    for (unsigned i = 0; i < counter_; ++i)
        p[i] = char(std::tolower(static_cast<unsigned char>(p[i])));
}

void KqStringRef::toUpper() {
    char* p = storage_.data();
    for (unsigned i = 0; i < counter_; ++i)
        p[i] = char(std::toupper(static_cast<unsigned char>(p[i])));
}

// Upper-cases the first character of every word and lower-cases the rest; a word that begins
// with a digit or punctuation keeps that character.
void KqStringRef::capitalize() {
    char* p = storage_.data();
    bool wordStart = true;
    for (unsigned i = 0; i < counter_; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        // Only white space starts a new word, so "o'NEIL 3D" becomes "O'neil 3d".
        if (std::isspace(c)) {
            wordStart = true;
        } else if (wordStart) {
            p[i] = char(std::toupper(c));
            wordStart = false;
        } else {
            p[i] = char(std::tolower(c));
        }
    }
}

// Even an empty string owns a body, so the methods below use body_ without a null check.
KqString::KqString() : body_(new KqStringRef("")) {}
KqString::KqString(const char* text) : body_(new KqStringRef(text)) {}

KqString& KqString::operator=(const KqString& o) {
    body_ = o.body_;
    return *this;
}

KqString& KqString::operator=(const char* text) {
    // A sole owner reuses its body. Otherwise the new body is built before the shared one is
    // released, so text may point into the old one.
    if (body_->count() == 1)
        *body_ = text;
    else
        body_.adopt(new KqStringRef(text));
    return *this;
}

// Must run before any write to the body, or every string sharing it would change as well.
void KqString::makePrivate() {
    if (body_->count() > 1) body_.adopt(new KqStringRef(*body_));
}

// The buffer needs length() + 1 bytes, as the terminator is copied too.
char* KqString::assignTo(char* buffer) const {
    std::memcpy(buffer, static_cast<const char*>(*body_), length() + 1);
    return buffer;
}

bool KqString::operator==(const KqString& o) const {
    return length() == o.length() && std::memcmp(*this, o, length()) == 0;
}
// A null pointer counts as the empty string, here and in the two orderings below.
bool KqString::operator==(const char* o) const {
    if (!o) o = "";
    return length() == std::strlen(o) && std::memcmp(*this, o, length()) == 0;
}
// Orders by byte value and stops at the first zero byte, whereas equality compares the full
// length.
bool KqString::operator<(const KqString& o) const {
    return std::strcmp(*this, o) < 0;
}
bool KqString::operator<(const char* o) const {
    return std::strcmp(*this, o ? o : "") < 0;
}
bool KqString::operator>(const KqString& o) const {
    return std::strcmp(*this, o) > 0;
}
bool KqString::operator>(const char* o) const {
    return std::strcmp(*this, o ? o : "") > 0;
}

// The position equal to length() reads the terminator, so that place and anything beyond it both
// give 0.
char KqString::operator()(unsigned position) const {
    return position <= length() ? static_cast<const char*>(*body_)[position] : 0;
}

KqString KqString::operator()(unsigned start, unsigned count) const {
    KqString s;
    if (start >= length()) return s;
    // Comparing with what is left avoids start + count, which could overflow. For "abcdef", start
    // 4 and count 10 give "ef".
    if (count > length() - start) count = length() - start;
    s.body_->assign(static_cast<const char*>(*body_) + start, count);
    return s;
}

// Reads a leading number and ignores what follows: "42abc" gives 42, while "abc" and the empty
// string give 0.
int KqString::asInteger() const {
    int v = 0;
    if (std::sscanf(*this, "%d", &v) != 1) return 0;
    return v;
}

KqString& KqString::operator+=(const KqString& o) {
    KqString keep(o); // o may be this string: keep its text alive while this one changes
    makePrivate();
    *body_ += static_cast<const char*>(keep);
    return *this;
}
KqString& KqString::operator+=(const char* text) {
    if (!text) return *this;
    // Text inside this string's own body, terminator included, is copied first, since the append
    // may move the storage under it. With s holding "abc", appending from its second character
    // gives "abcbc".
    if (text >= static_cast<const char*>(*body_) &&
        text <= static_cast<const char*>(*body_) + length())
        return *this += KqString(text);
    makePrivate();
    *body_ += text;
    return *this;
}
KqString& KqString::operator+=(char c) {
    makePrivate();
    *body_ += c;
    return *this;
}

KqString KqString::operator+(const KqString& o) const {
    // Built from the characters, so the sum has its own body from the start and the operands stay
    // unchanged.
    KqString s(static_cast<const char*>(*this));
    return s += o;
}
KqString KqString::operator+(const char* text) const {
    KqString s(static_cast<const char*>(*this));
    return s += text;
}
KqString KqString::operator+(char c) const {
    KqString s(static_cast<const char*>(*this));
    return s += c;
}

// Changes this string as well as returning it; the joined text is complete before it is assigned.
KqString KqString::prepend(const KqString& o) {
    KqString joined = o + *this;
    *this = joined;
    return *this;
}

// Changes this string itself; the returned copy shares its new body. The length test spares an
// empty string a needless private body.
KqString KqString::toUpper() {
    if (length()) {
        makePrivate();
        body_->toUpper();
    }
    return *this;
}
KqString KqString::toLower() {
    if (length()) {
        makePrivate();
        body_->toLower();
    }
    return *this;
}
KqString KqString::capitalize() {
    if (length()) {
        makePrivate();
        body_->capitalize();
    }
    return *this;
}

KqString KqString::strip(StripFrom from, char c) {
    if (length() == 0) return *this;
    const char* t = *this;
    unsigned start = 0;
    // Signed, so that it can fall to -1 when everything is stripped.
    int last = int(length()) - 1;
    if (from != stripTrailing)
        while (start < length() && t[start] == c)
            ++start;
    if (from != stripLeading)
        while (last >= int(start) && t[last] == c) {
            if (last == 0) {
                last = -1;
                break;
            }
            --last;
        }
    // Stripping 'x' from both ends of "xxabxx" leaves start 2 and last 3, hence 2 characters. For
    // "xxx" start is 3 and last 2, which gives 0.
    unsigned n = last >= int(start) ? unsigned(last - int(start) + 1) : 0;
    *this = (*this)(start, n);
    return *this;
}

// A miss returns length(), so compare the result with that. A start at or past the end is a miss.
unsigned KqString::first(char c, unsigned start) const {
    const char* t = *this;
    for (unsigned i = start; i < length(); ++i)
        if (t[i] == c) return i;
    return length();
}

unsigned KqString::last(char c, unsigned start) const {
    const char* t = *this;
    // i runs one above the index tested, so the unsigned loop can end at start 0 without wrapping.
    for (unsigned i = length(); i > start; --i)
        if (t[i - 1] == c) return i - 1;
    return length();
}

unsigned KqString::count(char c, unsigned start) const {
    const char* t = *this;
    unsigned n = 0;
    for (unsigned i = start; i < length(); ++i)
        n += t[i] == c;
    return n;
}

unsigned KqString::index(const KqString& s) const {
    unsigned n = length(), m = s.length();
    // A miss gives length(), or the longer length of s here; either way the result is not below
    // length(). An empty s is found in an empty string, at 0, but not in a longer one.
    if (m > n) return m;
    if (m == n && *this == s) return 0;
    if (m == 0) return n;
    const char* t = *this;
    for (unsigned p = 0; p + m <= n; ++p)
        if (std::memcmp(t + p, static_cast<const char*>(s), m) == 0) return p;
    return n;
}

std::istream& KqString::readToDelim(std::istream& in, char delimiter) {
    // At the end of input the string is left as it is. Otherwise characters are added to the text
    // already there, and the delimiter is consumed but not stored.
    if (in.peek() == std::char_traits<char>::eof()) return in;
    for (;;) {
        int c = in.get();
        if (!in.good() || c == std::char_traits<char>::eof() || c == delimiter) break;
        *this += char(c);
    }
    return in;
}

// Lets a literal stand on the left, where the member operators can't apply.
KqString operator+(const char* a, const KqString& b) {
    return KqString(a) + b;
}

std::ostream& operator<<(std::ostream& out, const KqString& s) {
    return out << static_cast<const char*>(s);
}

// Appends one word: non-graphic characters are skipped first, the character ending the word
// is taken from the stream.
std::istream& operator>>(std::istream& in, KqString& s) {
    int c = in.get();
    // good() is tested first so that the end-of-file value never reaches isgraph.
    while (in.good() && !std::isgraph(c))
        c = in.get();
    while (in.good() && std::isgraph(c)) {
        s += char(c);
        c = in.get();
    }
    return in;
}

// Works on a separate string, so unlike the member of the same name it leaves its argument
// unchanged.
KqString toUpper(const KqString& s) {
    KqString c(static_cast<const char*>(s));
    return c.toUpper();
}
KqString toLower(const KqString& s) {
    KqString c(static_cast<const char*>(s));
    return c.toLower();
}
KqString capitalize(const KqString& s) {
    KqString c(static_cast<const char*>(s));
    return c.capitalize();
}

KqString intToString(int v) {
    // Room enough for a 32-bit int: "-2147483648" takes 11 characters and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    return KqString(buf);
}
