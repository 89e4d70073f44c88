// Reading the own part of a clip-model record. Every class of the clip model writes, after its
// base class's nested record, a 32-bit version and then its fields, big-endian. A reader that
// meets a version it does not know, a record too short for its fields, or bytes left over after
// them reports it through the store's error channel (the stream is then not ok) and keeps the
// fields it could not read at their defaults; it never reads outside the record.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "persist/PoPointer.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"

class MoRecordReader {
public:
    // Reads the base class's part into self (its nested record), then the version of the
    // class's own part, which must be 1 to newest (else reported).
    MoRecordReader(PoInput& in, PoBase& self, const char* className, int newest);

    // True when the version was known: the fields can be read.
    bool started() const { return started_; }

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
    bool version(int newest);
    PoInput& in_;
    const char* class_;
    bool ok_ = true;
    bool started_ = false;
};

// Opens the record of a class whose base is Base: Base's own nested record, then the version.
template <class Base>
void moWriteBase(PoOutput& out, Base& self, int version) {
    {
        int id;
        if constexpr (std::is_same_v<Base, PoBase>)
            id = PO_CLASS_BASE;
        else
            id = Base::kClassId;
        PoOutput base(out, id);
        self.Base::write(base);
    }
    out << int32_t(version);
}

// The registration functions of a class: a new object, and a record read into one.
template <class T>
PoBase* moCreate() {
    return new T();
}
template <class T>
PbError moRead(PoInput& in, PoBase* object) {
    return static_cast<T*>(object)->T::read(in);
}
