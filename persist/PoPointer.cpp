// The untyped part of persistent pointers.
#include "persist/PoPointer.h"

// Takes the fields in the order write puts them; change both together, or saved pointers no longer
// load.
PbError PoPointerBase::read(PoInput& in) {
    in >> id_;
    in >> locked_;
    return 0;
}

PbError PoPointerBase::write(PoOutput& out, int) {
    out << id_;
    out << locked_;
    return 0;
}

PbError PoPointerBase::save(PoOutput& out, int withObject) {
    PoOutput record(out, whatIs());
    write(record, withObject);
    return 0;
}

// Passes 0, so the pointed-to object is not saved along with the pointer.
PoOutput& operator<<(PoOutput& out, PoPointerBase& pointer) {
    pointer.save(out, 0);
    return out;
}

PoInput& operator>>(PoInput& in, PoPointerBase& pointer) {
    PoInput record(in);
    pointer.read(record);
    return in;
}
