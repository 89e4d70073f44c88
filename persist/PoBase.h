// PoBase, the root of every persistent class: a unique id, a second id, a reference count and
// the changed and valid flags. Also the class tags stored in record headers, the class and
// function registries (PoClass, PoFunction) and the two id orderings.
//
// A persistent class C with base B:
//   - registers itself through a static `PoClass C::ignitor` with createC and readC;
//   - writes its record by opening a nested writer of B's class id, calling B::write on it,
//     closing it, then appending its own fields;
//   - reads by calling poClassRead(in, *this) first, then its own fields in the same order.
#pragma once

#include <atomic>
#include <cstdint>

#include "persist/PbUId.h"

class PoInput;
class PoOutput;

using PbError = int; // 0 success, 1 failure

// Archive types: 0 is the one every reader uses. Type 2 orders a reader's object table by
// second id and sends the stored id to the second id; under types 1 and 2 ids are not read.
enum PbArchiveType : int { pbArchiveStandard = 0, pbArchiveType1 = 1, pbArchiveBySecondId = 2 };

// Class ids of this library.
enum : int {
    PO_CLASS_NULL = 0,
    PO_CLASS_STREAM = 1,
    PO_CLASS_BASE = 2,
    PO_CLASS_REFERENCE = 3,
    PO_CLASS_CONTAINER = 4,
    PO_CLASS_SEARCH_TREE = 9,
    PO_CLASS_AVL_TREE = 10,
    PO_CLASS_STRING = 11,
    PO_CLASS_POINTER = 13,
    PO_CLASS_MAX = 16383,
};

class PoClass;

class PoBase {
public:
    // A fresh unique id, null second id, count 0, not changed, valid.
    PoBase();
    // A copy is a new persistent object: fresh id, count 0.
    PoBase(const PoBase& other);
    // Assignment keeps this object's identity and count.
    PoBase& operator=(const PoBase&) { return *this; }
    virtual ~PoBase();

    virtual PbUId who() const { return uid_; }
    virtual int isValid() const { return valid_; }
    virtual void touch() { changed_ = 1; }
    virtual void stamp() { uid_.touch(); }
    virtual int isDirty() const { return changed_; }
    virtual void reset() { changed_ = 0; }
    virtual int whatIs() const { return PO_CLASS_BASE; }
    virtual int isA(int classId) const { return classId == PO_CLASS_BASE; }
    virtual int ref() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Gives a reference back; the release that reaches 0 destroys the object.
    virtual int unref();
    virtual int unrefNoDelete() { return refs_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    virtual int nrefs() const { return refs_.load(std::memory_order_relaxed); }
    virtual PbError read(PoInput& in);
    virtual PbError write(PoOutput& out);

    // Non-virtual access to the ids, for orderings and tables.
    const PbUId& uid() const { return uid_; }
    const PbUId& pid() const { return pid_; }
    void setUid(const PbUId& id) { uid_ = id; }
    void setPid(const PbUId& id) { pid_ = id; }
    void setValid(int v) { valid_ = v; }

    static PoClass ignitor;

protected:
    // An object standing for another one (a reference record) carries that object's id.
    explicit PoBase(const PbUId& id);

private:
    PbUId uid_;
    PbUId pid_{0L};
    std::atomic<int32_t> refs_{0};
    int32_t changed_ = 0;
    int32_t valid_ = 1;
};

// Orderings stored in search-tree records by function code (0 and 1).
int poSortByUId(const PoBase& a, const PoBase& b);
int poSortByPId(const PoBase& a, const PoBase& b);
using PoCompareFunction = int (*)(const PoBase&, const PoBase&);
enum : int { PO_FUNCTION_SORT_BY_UID = 0, PO_FUNCTION_SORT_BY_PID = 1 };

// Class tags: four 7-bit groups of (id * 15625 + 22221), each byte with its top bit set.
uint32_t poMagicOf(int classId);
// The class id of a tag, or -1 when the value is not a valid tag.
int poClassOf(uint32_t tag);

using PoCreateFunction = PoBase* (*)();
using PoReadFunction = PbError (*)(PoInput&, PoBase*);

// One registered persistent class.
struct PoClassEntry {
    const char* name = nullptr;
    PoCreateFunction create = nullptr;
    PoReadFunction read = nullptr;
    int needs = -1;
};

// The registry of persistent classes, indexed by class id; one per process, made by the
// first registration.
class ClassTable {
public:
    ClassTable() = default;
    ~ClassTable() { delete[] entries_; }
    ClassTable(const ClassTable&) = delete;
    ClassTable& operator=(const ClassTable&) = delete;
    int insert(int id, const char* name, PoCreateFunction create, PoReadFunction read, int needs);
    int remove(int id);
    const char* name(int id) const;
    PoBase* create(int id) const;
    PbError read(int id, PoInput& in, PoBase* object) const;
    int needs(int id) const;
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    const PoClassEntry* entry(int id) const {
        return id >= 0 && id < count_ ? &entries_[id] : nullptr;
    }

    static ClassTable* instance();

private:
    PoClassEntry* entries_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

class PoClass {
public:
    PoClass(int id, const char* name, PoCreateFunction create, PoReadFunction read, int needs);
    ~PoClass() {}
};

using PoAnyFunction = void (*)();

struct PoFunctionEntry {
    const char* name = nullptr;
    PoAnyFunction function = nullptr;
};

class FunctionTable {
public:
    FunctionTable() = default;
    ~FunctionTable() { delete[] entries_; }
    FunctionTable(const FunctionTable&) = delete;
    FunctionTable& operator=(const FunctionTable&) = delete;
    int insert(int code, const char* name, PoAnyFunction function);
    int remove(int code);
    const char* name(int code) const;
    PoAnyFunction code(int code) const;
    int count() const { return count_; }
    int capacity() const { return capacity_; }

    static FunctionTable* instance();

private:
    PoFunctionEntry* entries_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

class PoFunction {
public:
    PoFunction(int code, const char* name, PoAnyFunction function);
    ~PoFunction() {}
};

PoBase* poCreate(int classId);
PbError poRead(PoInput& in, PoBase* object, int classId);
const char* poClassName(int classId);
PoAnyFunction poFunctionCode(int code);
const char* poFunctionName(int code);
int poRegisterObject(PoBase*);
int poUnregisterObject(PoBase*);

// Makes sure this library's own classes and functions are registered (their registrations
// sit in one unit that the stream code pulls into every program).
void poRegisterLibraryClasses();

// Registration functions of PoBase.
PoBase* createPoBase();
PbError readPoBase(PoInput& in, PoBase* object);
