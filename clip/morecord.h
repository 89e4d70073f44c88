// Reading the own part of a clip-model record. Every class of the clip model writes, after its
// base class's nested record, a 32-bit version and then its fields, big-endian. A reader that
// meets a version it does not know, a record too short for its fields, or bytes left over after
// them reports it through the store's error channel (the stream is then not ok) and keeps the
// fields it could not read at their defaults; it never reads outside the record.
#pragma once

#include <cstdint>
#include <string>

#include "persist/PoPointer.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"

class MoRecordReader {
public:
    MoRecordReader(PoInput& in, const char* className) : in_(in), class_(className) {}

    // Reads the version; false (reported) unless it is 1 to newest.
    bool version(int newest);

    // Scalars: a record too short for one is reported once and the value is left as it was.
    template <class T>
    MoRecordReader& operator>>(T& v) {
        if (!room(sizeof(T))) return *this;
        in_ >> v;
        return *this;
    }
    // A zero-terminated text of at most maxLength characters (longer texts are cut).
    bool text(std::string& out, unsigned maxLength);
    // A nested PoString record, cut to maxLength characters.
    bool string(PoString& out, unsigned maxLength);
    // A nested record read into an existing object of its class.
    bool object(PoBase& out);
    // A count of following entries, refused above max (so a forged count sizes nothing).
    bool count(uint32_t& n, uint32_t max);
    // A typed pointer saved with PoPointerBase::save (its own record of the pointer's class).
    bool pointer(PoPointerBase& p);
    // An object by pointer (none, a reference or a record); the caller owns one reference.
    template <class T>
    bool objectPointer(T*& out) {
        out = nullptr;
        if (!room(8)) return false;
        in_ >> out;
        return ok_;
    }

    // Reports bytes that the fields left unread: the record's length disagrees with them.
    bool finish();
    bool ok() const { return ok_ && in_.ok(); }
    PoInput& input() { return in_; }

private:
    bool room(unsigned bytes);
    PoInput& in_;
    const char* class_;
    bool ok_ = true;
};

// Writes a nested PoString record of the text (null writes the empty text).
void moWriteString(PoOutput& out, const char* text);
