// PoString, a persistent character string saved with its owner: a capacity and a buffer of
// capacity + 1 bytes holding a zero-terminated text. Assignment reuses a large enough buffer.
#pragma once

#include "persist/PoBase.h"

class PoString : public PoBase {
public:
    PoString();
    explicit PoString(char c);
    explicit PoString(unsigned capacity);
    PoString(const char* text);
    // A new persistent object (fresh id) with a copy of the text.
    PoString(const PoString& other);
    ~PoString() override;

    // The character at the index when it is below the capacity; otherwise a shared zero
    // character, set to 0 again on every such call.
    char& operator[](unsigned index) const;
    PoString& operator=(const PoString& other);
    PoString& operator=(const char* text);
    PoString& operator+=(const PoString& other);

    operator const char*() const { return buffer_; }
    const char* text() const { return buffer_; }
    unsigned capacity() const { return capacity_; }
    unsigned length() const;

    int whatIs() const override { return PO_CLASS_STRING; }
    int isA(int classId) const override {
        return classId == PO_CLASS_STRING || PoBase::isA(classId);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;

    static PoClass ignitor;

private:
    void replaceBuffer(unsigned capacity);
    unsigned capacity_ = 0;
    char* buffer_ = nullptr;
};

PoBase* createPoString();
PbError readPoString(PoInput& in, PoBase* object);
