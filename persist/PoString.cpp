// Persistent strings.
#include "persist/PoString.h"

#include <cstring>
#include <string>

#include "persist/PoStream.h"

void PoString::replaceBuffer(unsigned capacity) {
    char* fresh = new char[size_t(capacity) + 1];
    fresh[0] = 0;
    delete[] buffer_;
    buffer_ = fresh;
    capacity_ = capacity;
}

PoString::PoString() {
    replaceBuffer(0);
}

PoString::PoString(char c) {
    replaceBuffer(1);
    buffer_[0] = c;
    buffer_[1] = 0;
}

PoString::PoString(unsigned capacity) {
    replaceBuffer(capacity);
}

PoString::PoString(const char* text) {
    unsigned n = text ? unsigned(std::strlen(text)) : 0;
    replaceBuffer(n);
    if (n) std::memcpy(buffer_, text, size_t(n) + 1);
}

PoString::PoString(const PoString& other) : PoBase(other) {
    unsigned n = other.length();
    replaceBuffer(n);
    std::memcpy(buffer_, other.buffer_, size_t(n) + 1);
}

PoString::~PoString() {
    delete[] buffer_;
}

unsigned PoString::length() const {
    return unsigned(std::strlen(buffer_));
}

char& PoString::operator[](unsigned index) const {
    static thread_local char zero;
    if (index < capacity_) return buffer_[index];
    zero = 0;
    return zero;
}

PoString& PoString::operator=(const char* text) {
    if (!text) {
        replaceBuffer(0);
        return *this;
    }
    unsigned n = unsigned(std::strlen(text));
    if (text >= buffer_ && text <= buffer_ + capacity_) {
        std::string keep(text); // the text is this string's own
        return *this = keep.c_str();
    }
    if (capacity_ < n) replaceBuffer(n);
    std::memcpy(buffer_, text, size_t(n) + 1);
    return *this;
}

PoString& PoString::operator=(const PoString& other) {
    if (this != &other) *this = other.buffer_;
    return *this;
}

PoString& PoString::operator+=(const PoString& other) {
    std::string joined = std::string(buffer_) + other.buffer_;
    unsigned n = unsigned(joined.size());
    if (n > capacity_) replaceBuffer(n);
    std::memcpy(buffer_, joined.c_str(), size_t(n) + 1);
    return *this;
}

// The base record (the id), the stored text length, then the text and its zero. The stored
// length becomes the capacity. A stored length that the record cannot hold, or a text that
// ends before it (no writer makes either), is reported; the string then keeps what arrived,
// terminated, with that as its capacity, so a forged length never sizes an allocation.
PbError PoString::read(PoInput& in) {
    poClassRead(in, *this);
    unsigned n = 0;
    in >> n;
    if (n > unsigned(in.size())) {
        in.fault(false, "Text length %u exceeds the %d bytes left in its record", n, in.size());
        replaceBuffer(0);
        return 1;
    }
    std::string text;
    in.readText(text, n + 1);
    if (text.size() > n) text.resize(n);
    if (in.broken()) {
        replaceBuffer(0);
        return 1;
    }
    unsigned capacity = n;
    if (text.size() < n) {
        in.fault(false, "Text of %u bytes where its record gives %u", unsigned(text.size()), n);
        capacity = unsigned(text.size());
    }
    replaceBuffer(capacity);
    std::memcpy(buffer_, text.data(), text.size());
    buffer_[text.size()] = 0;
    return 0;
}

PbError PoString::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_BASE);
        PoBase::write(base);
    }
    unsigned n = length();
    out << n;
    out.writeBytes(buffer_, n + 1);
    return 0;
}

PoBase* createPoString() {
    return new PoString();
}
PbError readPoString(PoInput& in, PoBase* object) {
    return static_cast<PoString*>(object)->PoString::read(in);
}
