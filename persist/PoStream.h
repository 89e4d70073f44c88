// The record format of persistent objects and the streams that write and read it.
//
// A record is a 4-byte class tag, a 4-byte length (the whole record, header included) and a
// content that begins with the complete record of the class's base. Everything is big-endian.
// A stream is one outermost record of class 1 holding the top-level records. An object written
// by pointer a second time in a stream (when something else holds it, or while its own record
// is still open) becomes a 36-byte reference record of class 3; no object is an 8-byte record
// of class 0.
//
// Writing: PoDeviceMemory mem(4096, 4096); { PoOutput out(mem); out << ptr; } then mem.data(),
// mem.size(). Reading: PoMemoryStream s(data, n); PoInput in(s); in >> ptr; and check in.ok().
//
// Reading never trusts the bytes: bad tags, record lengths shorter than a header or longer
// than the enclosing record, truncated streams, texts longer than their record and nesting
// deeper than poMaxRecordDepth are reported through poError; the read yields none or leaves
// fields as they were, and ok() turns false. After a framing fault (anything but a bad tag)
// the reader reads nothing more.
#pragma once

#include <concepts>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <typeinfo>
#include <vector>

#include "persist/PoBase.h"

class PoAvlTree;

// The deepest nesting of records a reader accepts.
constexpr int poMaxRecordDepth = 1000;

// A growable memory buffer that a top-level writer fills. A failed growth releases the buffer:
// later writes do nothing and the owner finds data() null.
class PoDeviceMemory {
public:
    PoDeviceMemory(unsigned initialSize, unsigned increment);
    ~PoDeviceMemory();
    PoDeviceMemory(const PoDeviceMemory&) = delete;
    PoDeviceMemory& operator=(const PoDeviceMemory&) = delete;

    void write(const void* bytes, unsigned n);
    void write(char c, unsigned count);
    // Resizes to hold at least size bytes: the smallest multiple of the increment that is at
    // least size + 2.
    void allocBuffer(unsigned size);

    const uint8_t* data() const { return start_; }
    uint8_t* data() { return start_; }
    unsigned size() const { return start_ ? unsigned(pos_ - start_) : 0; }
    unsigned allocated() const { return start_ ? unsigned(end_ - start_) : 0; }
    unsigned increment() const { return increment_; }
    bool present() const { return start_ != nullptr; }
    // Overwrites 4 bytes already written, big-endian (record lengths).
    void patch32(unsigned offset, uint32_t value);

private:
    void release();
    uint8_t* pos_ = nullptr;
    uint8_t* end_ = nullptr;
    uint8_t* start_ = nullptr;
    unsigned increment_;
};

class PoOutput {
public:
    // A top-level writer: opens the stream's class-1 record.
    explicit PoOutput(PoDeviceMemory& memory);
    // A nested writer: opens a record of the given class inside the parent's.
    PoOutput(PoOutput& parent, int classId);
    // Closes the record (its length is filled in); a top-level writer releases its table.
    ~PoOutput();
    PoOutput(const PoOutput&) = delete;
    PoOutput& operator=(const PoOutput&) = delete;

    // Writes an object by pointer: none, a reference, or the object's record.
    void put(PoBase* object);

    PoOutput& operator<<(const PbUId& id);
    PoOutput& operator<<(char v);
    PoOutput& operator<<(unsigned char v);
    PoOutput& operator<<(short v);
    PoOutput& operator<<(unsigned short v);
    PoOutput& operator<<(int v);
    PoOutput& operator<<(unsigned int v);
    PoOutput& operator<<(long v);          // 4 bytes, as the format stores long
    PoOutput& operator<<(unsigned long v); // 4 bytes
    PoOutput& operator<<(long long v);
    PoOutput& operator<<(float v);
    PoOutput& operator<<(double v);
    // A character text and its terminating zero (null writes the empty text).
    PoOutput& operator<<(const char* text);
    void writeBytes(const void* bytes, unsigned n) { memory_.write(bytes, n); }

    PoDeviceMemory& device() { return memory_; }
    int whatIs() const { return class_; }

private:
    struct Shared;
    PoDeviceMemory& memory_;
    Shared* shared_;
    PoOutput* parent_;
    int class_;
    unsigned start_;
};

class PoInput {
public:
    // A top-level reader of a stream beginning at the byte stream's current position.
    explicit PoInput(std::istream& in, PbArchiveType type = pbArchiveStandard);
    // A nested reader of the next record inside the parent's.
    explicit PoInput(PoInput& parent);
    // Skips what was not read of the record; a top-level reader releases its table and
    // deletes the objects it made that nobody took a reference to.
    virtual ~PoInput();
    PoInput(const PoInput&) = delete;
    PoInput& operator=(const PoInput&) = delete;

    // The class id of the record: -1 for an invalid tag, 0 when there is no record.
    virtual int whatIs() const { return class_; }
    // Content bytes not yet read.
    virtual int size() const { return unread_; }
    virtual int eof() const { return unread_ <= 0; }
    virtual PbArchiveType mode() const;
    // Reads the next record as an object by pointer, without a reference for the caller (take
    // one before the top-level reader ends, or the object goes with it).
    virtual PoBase* get();
    virtual unsigned read(void* bytes, unsigned n);
    // Stores bytes until a zero byte has been stored or the record ends; the buffer must hold
    // the longest text the record can contain (readText is the bounded form).
    virtual PoInput& operator>>(char* text);
    virtual PoInput& operator>>(char& v);
    virtual PoInput& operator>>(unsigned char& v);
    virtual PoInput& operator>>(short& v);
    virtual PoInput& operator>>(unsigned short& v);
    virtual PoInput& operator>>(int& v);
    virtual PoInput& operator>>(unsigned int& v);
    virtual PoInput& operator>>(long& v);
    virtual PoInput& operator>>(long long& v);
    virtual PoInput& operator>>(unsigned long& v);
    virtual PoInput& operator>>(float& v);
    virtual PoInput& operator>>(double& v);
    virtual PoInput& operator>>(PbUId& id);

    // Reads a zero-terminated text of at most maxBytes bytes (its zero included) into out,
    // without the zero; answers whether the zero was found.
    bool readText(std::string& out, unsigned maxBytes);

    // False once anything wrong was reported while reading this stream.
    bool ok() const;
    // True after a framing fault: nothing more is read.
    bool broken() const;
    // Reports a fault of the stream's content through poError and marks the stream not ok;
    // a framing fault also stops all further reading.
    void fault(bool framing, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int depth() const { return depth_; }
    PoAvlTree* table() const;

    // Called by PoBase::read once an object's id is known: an object that get() is reading
    // enters the object table at once, so that records inside it can refer back to it.
    void identified(PoBase* object);

private:
    struct Shared;
    bool fetch(void* to, unsigned n);
    template <class T>
    bool scalar(T& v);
    void registerObject(PoBase* object);

    Shared* shared_;
    PoInput* parent_;
    int class_ = 0;
    int32_t unread_ = 0;
    int depth_ = 0;
};

// A read loop over the records of a content stops when fewer than 8 bytes remain (size() < 8):
// a nested reader there finds no record and reads nothing, so eof() alone never turns true.

// Reads the next record as the base-class part of an existing object.
PbError poClassRead(PoInput& in, PoBase& object);

// Objects by value.
PoOutput& operator<<(PoOutput& out, PoBase& object);
PoInput& operator>>(PoInput& in, PoBase& object);

// Objects by pointer. Reading takes a reference for the pointer; a record of a class that is
// not a T is reported and reads as none. The stream's type is checked first, so that another
// stream's operator<< of a pointer to a class declared but not defined never asks whether that
// class derives from PoBase (a hard error for an incomplete class).
template <class Out, class T>
requires std::same_as<Out, PoOutput> && std::derived_from<T, PoBase>
Out& operator<<(Out& out, T* const& object) {
    out.put(object);
    return out;
}

void poReportWrongClass(PoInput& in, PoBase* object, const char* expected);

template <class In, class T>
requires std::same_as<In, PoInput> && std::derived_from<T, PoBase>
In& operator>>(In& in, T*& object) {
    object = nullptr;
    PoBase* o = in.get();
    if (!o) return in;
    T* t = dynamic_cast<T*>(o);
    if (!t) {
        poReportWrongClass(in, o, typeid(T).name());
        return in;
    }
    t->ref();
    object = t;
    return in;
}

// The record of class 3 that stands for an object already written.
class PoReference : public PoBase {
public:
    PoReference() = default;
    explicit PoReference(const PbUId& id) : PoBase(id) {}
    int whatIs() const override { return PO_CLASS_REFERENCE; }
    int isA(int classId) const override {
        return classId == PO_CLASS_REFERENCE || PoBase::isA(classId);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    static PoClass ignitor;
};
PoBase* createPoReference();
PbError readPoReference(PoInput& in, PoBase* object);

// A read-only stream buffer over bytes in memory, seekable within them.
class PoMemoryBuffer : public std::streambuf {
public:
    PoMemoryBuffer(const void* data, size_t size);

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

// An input stream over bytes in memory, without copying them.
class PoMemoryStream : private PoMemoryBuffer, public std::istream {
public:
    PoMemoryStream(const void* data, size_t size)
        : PoMemoryBuffer(data, size), std::istream(static_cast<PoMemoryBuffer*>(this)) {}
};
