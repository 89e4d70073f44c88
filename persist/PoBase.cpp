// PoBase, tags and the class and function registries.
#include "persist/PoBase.h"

#include <cstring>

#include "persist/PoMessage.h"
#include "persist/PoStream.h"

// Gives persistent objects their identity, reference count and base record, turns class ids into
// checkable tags and back, and keeps the two registries. PoClass and PoFunction objects fill the
// tables as they are constructed, the first of each kind creating its table. The free functions
// poCreate, poRead and their like then look up an id there and call or return what was registered.
// Both tables share growTable and trimTable, and lookups that find nothing report through the
// message channels.
PoBase::PoBase() = default;
// The second id and the flags are not copied either: the new object has a null second id and is
// unchanged and valid, whatever the source was.
PoBase::PoBase(const PoBase&) : uid_() {}
PoBase::PoBase(const PbUId& id) : uid_(id) {}
PoBase::~PoBase() = default;

// The count is kept in a local because the object may be gone by the return. Acquire-release
// ordering lets the deleting thread see what other threads wrote before giving up their
// references. An object that can reach 0 here must come from new.
int PoBase::unref() {
    int n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
}

PbError PoBase::read(PoInput& in) {
    in >> (in.mode() == pbArchiveBySecondId ? pid_ : uid_);
    // Called once the id is in place, so the stream meets the object under the id from its record.
    in.identified(this);
    return 0;
}

PbError PoBase::write(PoOutput& out) {
    out << uid_;
    return 0;
}

int poSortByUId(const PoBase& a, const PoBase& b) {
    return a.uid().cmp(b.uid());
}
int poSortByPId(const PoBase& a, const PoBase& b) {
    return a.pid().cmp(b.pid());
}

// For class 2, x is 53471 (0xD0DF). Its 7-bit groups from the low end are 0x5F, 0x21, 0x03 and 0,
// which gives the tag 0x8083A1DF.
uint32_t poMagicOf(int classId) {
    uint32_t x = uint32_t(classId) * 15625u + 22221u;
    return (x & 0x7Fu) | ((x << 1) & 0x7F00u) | ((x << 2) & 0x7F0000u) | ((x << 3) & 0x7F000000u) |
           0x80808080u;
}

int poClassOf(uint32_t tag) {
    if ((tag & 0x80808080u) != 0x80808080u) return -1;
    uint32_t x = (tag & 0x7Fu) | ((tag >> 1) & 0x3F80u) | ((tag >> 2) & 0x1FC000u) |
                 ((tag >> 3) & 0xFE00000u);
    // A value below 22221 wraps round to a huge unsigned number, which the next test rejects.
    x -= 22221u;
    // The largest value let through is 16383 * 15625 = 255984375, so ids end at PO_CLASS_MAX.
    if (x >= 255984376u) return -1;
    // Just one value in 15625 is a multiple, so most stray words fail here. The tag 0x8083A1DF
    // leaves 31250, which is class 2.
    if (x % 15625u) return -1;
    return int(x / 15625u);
}

// ---- Registries -------------------------------------------------------------------------

namespace {
// Plain null pointers are set before any constructor runs, so static PoClass and PoFunction
// objects can register in whatever order their units start.
ClassTable* classTable = nullptr;
FunctionTable* functionTable = nullptr;

template <class Entry>
void growTable(Entry*& entries, int& count, int& capacity, int id) {
    // Grows to exactly id + 1 with no spare room, and a growth makes earlier pointers into the
    // table stale. Inserting id 5 into an empty table gives capacity 6.
    if (capacity < id + 1) {
        Entry* fresh = new Entry[size_t(id) + 1];
        for (int i = 0; i < count; ++i)
            fresh[i] = entries[i];
        delete[] entries;
        entries = fresh;
        capacity = id + 1;
    }
    // Blanks the slots between the old end and id, including leftovers from before a trim. The
    // caller then fills slot id.
    while (count <= id)
        entries[count++] = Entry();
}

template <class Entry>
void trimTable(Entry* entries, int& count, int id) {
    entries[id] = Entry();
    // Removing the last entry also drops the nameless ones below it; removing a middle entry
    // leaves a blank. Capacity stays as it was.
    if (id == count - 1)
        while (count > 0 && !entries[count - 1].name)
            --count;
}
} // namespace

ClassTable* ClassTable::instance() {
    return classTable;
}
FunctionTable* FunctionTable::instance() {
    return functionTable;
}

int ClassTable::insert(int id, const char* name, PoCreateFunction create, PoReadFunction read,
                       int needs) {
    if (id < 0) return 1;
    growTable(entries_, count_, capacity_, id);
    // A second registration of an id replaces the first without a message.
    entries_[id] = PoClassEntry{name, create, read, needs};
    return 0;
}

int ClassTable::remove(int id) {
    if (id < 0 || id >= count_) return 1;
    trimTable(entries_, count_, id);
    return 0;
}

const char* ClassTable::name(int id) const {
    if (count_ == 0) {
        poWarning("Don't know the name of class %d: no registered class", id);
        return "Unknown";
    }
    if (id < 0 || id >= count_ || !entries_[id].name) {
        poWarning("Don't know the name of class %d: unregistered class", id);
        return "Unknown";
    }
    return entries_[id].name;
}

PoBase* ClassTable::create(int id) const {
    if (count_ == 0) {
        poWarning("Can't create object of class %d: no registered class", id);
        return nullptr;
    }
    // A class registered without a create function is reported as unregistered too.
    if (id < 0 || id >= count_ || !entries_[id].create) {
        poWarning("Can't create object of class %d: unregistered class", id);
        return nullptr;
    }
    return entries_[id].create();
}

PbError ClassTable::read(int id, PoInput& in, PoBase* object) const {
    if (count_ == 0) {
        poError("Can't read object of class %d: no registered class", id);
        return 1;
    }
    if (id < 0 || id >= count_ || !entries_[id].read) {
        poError("Can't read object of class %d: unregistered class", id);
        return 1;
    }
    return entries_[id].read(in, object);
}

// An empty table answers the id itself. Otherwise an id out of range and a blank slot both give
// -1.
int ClassTable::needs(int id) const {
    if (count_ == 0) return id;
    if (id < 0 || id >= count_) return -1;
    return entries_[id].needs;
}

PoClass::PoClass(int id, const char* name, PoCreateFunction create, PoReadFunction read,
                 int needs) {
    if (!classTable) classTable = new ClassTable();
    classTable->insert(id, name, create, read, needs);
}

int FunctionTable::insert(int code, const char* name, PoAnyFunction function) {
    if (code < 0) return 1;
    growTable(entries_, count_, capacity_, code);
    entries_[code] = PoFunctionEntry{name, function};
    return 0;
}

int FunctionTable::remove(int code) {
    if (code < 0 || code >= count_) return 1;
    trimTable(entries_, count_, code);
    return 0;
}

const char* FunctionTable::name(int code) const {
    if (count_ == 0) {
        poError("Don't know the name of persistent function %d: no registered functions", code);
        return "Unknown";
    }
    if (code < 0 || code >= count_ || !entries_[code].name) {
        poError("Don't know the name of persistent function %d: unregistered function", code);
        return "Unknown";
    }
    return entries_[code].name;
}

PoAnyFunction FunctionTable::code(int code) const {
    if (count_ == 0) {
        poError("Dont't know persistent function %d: no registered functions", code);
        return nullptr;
    }
    if (code < 0 || code >= count_ || !entries_[code].function) {
        poError("Don't know persistent function %d", code);
        return nullptr;
    }
    return entries_[code].function;
}

PoFunction::PoFunction(int code, const char* name, PoAnyFunction function) {
    if (!functionTable) functionTable = new FunctionTable();
    functionTable->insert(code, name, function);
}

PoBase* poCreate(int classId) {
    if (!classTable) {
        poWarning("Can't create object of class %d: no registered class", classId);
        return nullptr;
    }
    return classTable->create(classId);
}

PbError poRead(PoInput& in, PoBase* object, int classId) {
    if (!classTable) {
        poError("Can't read object of class %d: no registered class", classId);
        return 1;
    }
    return classTable->read(classId, in, object);
}

// Returns null when there is no table at all, but "Unknown" when the table lacks the class.
const char* poClassName(int classId) {
    if (!classTable) {
        poWarning("Don't know name of class %d: no registered class", classId);
        return nullptr;
    }
    return classTable->name(classId);
}

// The result has a generic type and must be cast back to the function's real type before it is
// called.
PoAnyFunction poFunctionCode(int code) {
    if (!functionTable) {
        poError("Don't know persistent function %d: no registered functions", code);
        return nullptr;
    }
    return functionTable->code(code);
}

const char* poFunctionName(int code) {
    if (!functionTable) {
        poError("Don't know the name of persistent function %d: no registered functions", code);
        return "Unknown";
    }
    return functionTable->name(code);
}

int poRegisterObject(PoBase*) {
    return 0;
}
int poUnregisterObject(PoBase*) {
    return 0;
}

PoBase* createPoBase() {
    return new PoBase();
}
PbError readPoBase(PoInput& in, PoBase* object) {
    // The qualified call bypasses virtual dispatch, so a derived object gets just its base part
    // read and its own read is not entered.
    return object->PoBase::read(in);
}
