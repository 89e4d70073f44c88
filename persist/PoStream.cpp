// Writers and readers of persistent records.
#include "persist/PoStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "persist/PoMessage.h"
#include "persist/PoSearchTree.h"
#include "platform/byteorder.h"

using platform::GetBE16;
using platform::GetBE32;
using platform::GetBE64;
using platform::PutBE16;
using platform::PutBE32;
using platform::PutBE64;

// ---- PoDeviceMemory ---------------------------------------------------------------------

PoDeviceMemory::PoDeviceMemory(unsigned initialSize, unsigned increment) : increment_(increment) {
    // A size of zero still allocates one byte, because a null start_ means that the buffer is
    // lost. end_ then equals start_, and the first write makes the buffer grow.
    start_ = static_cast<uint8_t*>(std::calloc(initialSize ? initialSize : 1, 1));
    if (!start_) {
        std::printf("Malloc error: failed to allocate %u byte(s)\n", initialSize);
        return;
    }
    pos_ = start_;
    end_ = start_ + initialSize;
}

PoDeviceMemory::~PoDeviceMemory() {
    std::free(start_);
}

// After this every write and patch does nothing, as each tests start_ first. The state is final:
// nothing allocates again once start_ is null.
void PoDeviceMemory::release() {
    std::free(start_);
    pos_ = end_ = start_ = nullptr;
}

void PoDeviceMemory::allocBuffer(unsigned size) {
    if (!start_) return;
    if (increment_ == 0) {
        // A fixed-size buffer never grows: a write that does not fit ends it.
        release();
        return;
    }
    // Rounds up to a multiple of the increment that is at least two bytes above size: with
    // increment 1024, size 1000 gives 1024 and size 1023 gives 2048. The sum is made in 64 bits so
    // that it cannot wrap.
    uint64_t want = uint64_t(increment_) * ((uint64_t(size) + increment_ + 1) / increment_);
    // Record lengths are signed 32-bit: a stream never grows past what they can express.
    if (want > 0x7FFFFFFFu) {
        release();
        return;
    }
    // realloc may move the block, so the write position is carried over as an offset. If it fails,
    // the old block is still allocated and release() frees it.
    size_t offset = size_t(pos_ - start_);
    auto* fresh = static_cast<uint8_t*>(std::realloc(start_, size_t(want)));
    if (!fresh) {
        release();
        return;
    }
    start_ = fresh;
    pos_ = start_ + offset;
    end_ = start_ + want;
}

void PoDeviceMemory::write(const void* bytes, unsigned n) {
    if (!start_) return;
    if (uint64_t(pos_ - start_) + n > uint64_t(end_ - start_)) {
        uint64_t need = uint64_t(pos_ - start_) + n;
        if (need > 0x7FFFFFFFu) {
            release();
            return;
        }
        // At least twice what it holds: a long stream (the frame tables of a clip of millions
        // of frames) grown a step at a time would be copied again at every step.
        const uint64_t doubled = 2 * uint64_t(end_ - start_);
        if (increment_ && doubled > need) need = doubled > 0x7FFFFFFFu ? need : doubled;
        // Example with increment 1024: 1024 bytes are full and 10 more come. need is 1034,
        // doubling raises it to 2048, and allocBuffer makes that 3072. With an increment of zero
        // the call releases the buffer instead, hence the test after it.
        allocBuffer(unsigned(need));
        if (!start_) return;
    }
    if (n) std::memcpy(pos_, bytes, n);
    pos_ += n;
}

void PoDeviceMemory::write(char c, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        write(&c, 1);
}

// Overwrites four bytes that were written before and leaves the write position alone. A range that
// goes past the written bytes is ignored.
void PoDeviceMemory::patch32(unsigned offset, uint32_t value) {
    if (start_ && uint64_t(offset) + 4 <= size()) PutBE32(start_ + offset, value);
}

// ---- PoOutput ---------------------------------------------------------------------------

struct PoOutput::Shared {
    // Objects met with two or more references, each held once by the tree and once more by the
    // writer itself.
    PoAvlTree table{PO_FUNCTION_SORT_BY_UID};
    // Objects whose records are open: met again, they are written as references, so that a
    // cycle through objects nobody else holds still ends.
    std::vector<PoBase*> open;
};

PoOutput::PoOutput(PoDeviceMemory& memory)
    : memory_(memory), shared_(nullptr), parent_(nullptr), class_(PO_CLASS_STREAM) {
    poRegisterLibraryClasses();
    shared_ = new Shared();
    // An offset, not a pointer, since the buffer can move as it grows. The length of 8 covers the
    // bare header and stands until the destructor puts in the real one.
    start_ = memory_.size();
    *this << poMagicOf(class_) << 8u;
}

// A nested record goes into the same memory right behind what its parent has written, and shares
// the table and the open list. It must be destroyed before its parent writes on, or its length
// would take in bytes that are not its own.
PoOutput::PoOutput(PoOutput& parent, int classId)
    : memory_(parent.memory_), shared_(parent.shared_), parent_(&parent), class_(classId) {
    start_ = memory_.size();
    *this << poMagicOf(class_) << 8u;
}

PoOutput::~PoOutput() {
    unsigned end = memory_.size();
    // The length counts the header and all nested records. A record begun at offset 100 that holds
    // one int ends at 112, so 12 is stored at offset 104.
    if (memory_.present() && end >= start_ + 8) memory_.patch32(start_ + 4, end - start_);
    if (parent_) return;
    // The objects are listed before the table is cleared, for the list is what the writer's own
    // references are given back from. Those references keep the objects alive while the tree drops
    // its own, and unrefNoDelete then restores the counts without deleting anything.
    std::vector<PoBase*> held;
    shared_->table.forEach(
        [](PoBase* o, void* v) { static_cast<std::vector<PoBase*>*>(v)->push_back(o); }, &held);
    shared_->table.clear();
    for (PoBase* o : held)
        o->unrefNoDelete();
    delete shared_;
}

// Writes one of three records: an empty one for null, a reference for an object already in the
// table or still open, or the full object. The table finds objects by uid, the open list by
// address.
void PoOutput::put(PoBase* object) {
    if (!object) {
        PoOutput none(*this, PO_CLASS_NULL);
        return;
    }
    auto& open = shared_->open;
    if (shared_->table.search(object) ||
        std::find(open.rbegin(), open.rend(), object) != open.rend()) {
        PoReference ref(object->who());
        PoOutput r(*this, PO_CLASS_REFERENCE);
        ref.write(r);
        return;
    }
    // An object with fewer than two references is not remembered, so if it is put again after its
    // record has closed it is written in full again. Entering it before write() lets records
    // nested in its own refer back to it. When the tree refuses it, the extra reference is
    // returned.
    if (object->nrefs() >= 2) {
        object->ref();
        if (shared_->table.insert(object) != 0) object->unrefNoDelete();
    }
    open.push_back(object);
    {
        // The inner block closes the record, and so fixes its length, before the object leaves the
        // open list.
        PoOutput record(*this, object->whatIs());
        object->write(record);
    }
    open.pop_back();
}

PoOutput& PoOutput::operator<<(const PbUId& id) {
    uint8_t b[20];
    PutBE32(b, uint32_t(id.host()));
    PutBE32(b + 4, uint32_t(id.seconds()));
    PutBE32(b + 8, uint32_t(id.microseconds()));
    // The time goes out a second time because the reader takes five words and keeps the last pair.
    PutBE32(b + 12, uint32_t(id.seconds()));
    PutBE32(b + 16, uint32_t(id.microseconds()));
    memory_.write(b, 20);
    return *this;
}

PoOutput& PoOutput::operator<<(char v) {
    memory_.write(&v, 1);
    return *this;
}
PoOutput& PoOutput::operator<<(unsigned char v) {
    memory_.write(&v, 1);
    return *this;
}
// The detour through unsigned keeps the bit pattern: -1 goes out as FF FF.
PoOutput& PoOutput::operator<<(short v) {
    return *this << static_cast<unsigned short>(v);
}
PoOutput& PoOutput::operator<<(unsigned short v) {
    uint8_t b[2];
    PutBE16(b, v);
    memory_.write(b, 2);
    return *this;
}
PoOutput& PoOutput::operator<<(int v) {
    return *this << static_cast<unsigned int>(v);
}
PoOutput& PoOutput::operator<<(unsigned int v) {
    uint8_t b[4];
    PutBE32(b, v);
    memory_.write(b, 4);
    return *this;
}
// A long takes four bytes in the stream whatever its size in memory, so only the low 32 bits are
// written.
PoOutput& PoOutput::operator<<(long v) {
    return *this << static_cast<unsigned int>(v);
}
PoOutput& PoOutput::operator<<(unsigned long v) {
    return *this << static_cast<unsigned int>(v);
}
PoOutput& PoOutput::operator<<(long long v) {
    uint8_t b[8];
    PutBE64(b, uint64_t(v));
    memory_.write(b, 8);
    return *this;
}
PoOutput& PoOutput::operator<<(float v) {
    uint8_t b[4];
    platform::PutBEFloat(b, v);
    memory_.write(b, 4);
    return *this;
}
PoOutput& PoOutput::operator<<(double v) {
    uint8_t b[8];
    platform::PutBEDouble(b, v);
    memory_.write(b, 8);
    return *this;
}
PoOutput& PoOutput::operator<<(const char* text) {
    // Null is written like an empty string, as a single zero byte, so the two cannot be told apart
    // on reading. The terminator is part of the field and tells the reader where it ends.
    if (!text) text = "";
    memory_.write(text, unsigned(std::strlen(text)) + 1);
    return *this;
}

// Writes the object in full in place, without consulting the table or entering it there. Where
// sharing has to survive, put() is the way.
PoOutput& operator<<(PoOutput& out, PoBase& object) {
    PoOutput record(out, object.whatIs());
    object.write(record);
    return out;
}

// ---- PoInput ----------------------------------------------------------------------------

struct PoInput::Shared {
    Shared(std::istream& s, PbArchiveType t)
        : stream(s), buf(s.rdbuf()), type(t),
          table(t == pbArchiveBySecondId ? PO_FUNCTION_SORT_BY_PID : PO_FUNCTION_SORT_BY_UID) {}
    std::istream& stream;
    // Bytes are taken straight from the buffer, past the stream's formatted input. fetch() and
    // readText() therefore set the stream's state bits themselves.
    std::streambuf* buf;
    PbArchiveType type;
    PoAvlTree table;
    // errors is set by every reported fault and makes ok() false. broken means that the position
    // in the stream is lost, and nothing more is read after it.
    bool errors = false;
    bool broken = false;
    // One entry for each object whose record is being read, innermost last. registered tells
    // whether it has been offered to the table yet.
    struct Pending {
        PoBase* object;
        bool registered;
    };
    std::vector<Pending> pending;
    // Every object get() made, each holding the reader's reference.
    std::vector<PoBase*> created;
};

PoInput::PoInput(std::istream& in, PbArchiveType type) : shared_(nullptr), parent_(nullptr) {
    poRegisterLibraryClasses();
    shared_ = new Shared(in, type);
    uint8_t h[8];
    if (!fetch(h, 8)) return;
    int32_t length = int32_t(GetBE32(h + 4));
    // The length includes the eight header bytes: 12 leaves 4 to read. A stored value with the top
    // bit set turns negative here and is refused as well.
    if (length < 8) {
        fault(true, "Record length %d is shorter than its header", length);
        return;
    }
    class_ = poClassOf(GetBE32(h));
    unread_ = length - 8;
}

PoInput::PoInput(PoInput& parent)
    : shared_(parent.shared_), parent_(&parent), depth_(parent.depth_ + 1) {
    // With less than a header left there is no further record. The parent's count is untouched, so
    // its destructor still skips the odd bytes.
    if (shared_->broken || parent.unread_ < 8) return;
    // Nested records are read by recursion, so this limit also bounds the stack that a stream can
    // use.
    if (depth_ > poMaxRecordDepth) {
        fault(true, "Records nested deeper than %d levels", poMaxRecordDepth);
        return;
    }
    uint8_t h[8];
    if (!fetch(h, 8)) return;
    int32_t length = int32_t(GetBE32(h + 4));
    if (length < 8) {
        fault(true, "Record length %d is shorter than its header", length);
        return;
    }
    if (length > parent.unread_) {
        fault(true, "Record length %d exceeds the %d bytes left in its enclosing record", length,
              parent.unread_);
        return;
    }
    // The whole record is charged to the parent at once, and from here this reader counts its own
    // bytes. With 100 left in the parent and a length of 28, the parent keeps 72 and this reader
    // has 20.
    parent.unread_ -= length;
    class_ = poClassOf(GetBE32(h));
    unread_ = length - 8;
}

PoInput::~PoInput() {
    if (parent_) {
        // Skip what this reader did not read, so that unknown trailing fields are passed over.
        char scratch[4096];
        while (!shared_->broken && unread_ > 0) {
            unsigned n = unsigned(std::min<int32_t>(unread_, int32_t(sizeof scratch)));
            if (!fetch(scratch, n)) break;
            unread_ -= int32_t(n);
        }
        return;
    }
    std::vector<PoBase*> held;
    shared_->table.forEach(
        [](PoBase* o, void* v) { static_cast<std::vector<PoBase*>*>(v)->push_back(o); }, &held);
    // The reader's references in created keep the objects from get() alive while the table lets go
    // of its own.
    shared_->table.clear();
    // Objects that nobody took a reference to go with the reader.
    for (PoBase* o : shared_->created)
        if (o->unrefNoDelete() == 0) delete o;
    delete shared_;
}

PbArchiveType PoInput::mode() const {
    return shared_->type;
}
bool PoInput::ok() const {
    return !shared_->errors;
}
bool PoInput::broken() const {
    return shared_->broken;
}
PoAvlTree* PoInput::table() const {
    return &shared_->table;
}

// A framing fault means that record boundaries can no longer be trusted: it marks the stream
// broken and empties this reader and all those around it, so that their loops end. Any other fault
// only makes ok() false, and reading goes on behind the damaged record.
void PoInput::fault(bool framing, const char* format, ...) {
    if (shared_->broken) return; // one report per broken stream
    char text[1024];
    va_list a;
    va_start(a, format);
    std::vsnprintf(text, sizeof text, format, a);
    va_end(a);
    // The finished text is passed as an argument, so a percent sign in it is not taken as a
    // format.
    poError("%s", text);
    shared_->errors = true;
    if (framing) {
        shared_->broken = true;
        for (PoInput* r = this; r; r = r->parent_)
            r->unread_ = 0;
    }
}

// Takes all n bytes or breaks the stream. It does not touch unread_: callers check the room
// beforehand and do the counting afterwards.
bool PoInput::fetch(void* to, unsigned n) {
    if (shared_->broken) return false;
    if (n == 0) return true;
    std::streamsize got = shared_->buf ? shared_->buf->sgetn(static_cast<char*>(to), n) : 0;
    if (got != std::streamsize(n)) {
        shared_->stream.setstate(std::ios::eofbit | std::ios::failbit);
        fault(true, "Persistent stream ends inside a record");
        return false;
    }
    return true;
}

// Stops at the end of the record, so the answer can be smaller than n; it is 0 when nothing is
// left or the stream is broken.
unsigned PoInput::read(void* bytes, unsigned n) {
    if (shared_->broken || unread_ <= 0) return 0;
    unsigned m = std::min<unsigned>(n, unsigned(unread_));
    if (!fetch(bytes, m)) return 0;
    unread_ -= int32_t(m);
    return m;
}

template <class T>
bool PoInput::scalar(T& v) {
    uint8_t b[sizeof(T)];
    // A field that does not fit in the rest of the record leaves v and the count as they were, so
    // a shorter record keeps the values the caller had set.
    if (shared_->broken || unread_ < int32_t(sizeof(T))) return false;
    if (!fetch(b, sizeof(T))) return false;
    unread_ -= int32_t(sizeof(T));
    if constexpr (sizeof(T) == 1)
        v = T(b[0]);
    else if constexpr (sizeof(T) == 2)
        v = T(GetBE16(b));
    else if constexpr (sizeof(T) == 4) {
        uint32_t w = GetBE32(b);
        // Copying the bits serves integers and floating point alike: the word 3F800000 becomes
        // 1.0f, where a conversion would give a huge number.
        std::memcpy(&v, &w, 4);
    } else {
        uint64_t w = GetBE64(b);
        std::memcpy(&v, &w, 8);
    }
    return true;
}

PoInput& PoInput::operator>>(char* text) {
    char c = 1;
    while (c != 0 && !shared_->broken && unread_ > 0 && scalar(c))
        *text++ = c;
    return *this;
}

// Answers true only when a terminator was found within the limit. Otherwise out holds the
// characters read so far, and they count as consumed.
bool PoInput::readText(std::string& out, unsigned maxBytes) {
    out.clear();
    if (shared_->broken) return false;
    std::streambuf* buf = shared_->buf;
    unsigned limit = std::min<unsigned>(maxBytes, unsigned(std::max<int32_t>(unread_, 0)));
    for (unsigned n = 0; n < limit; ++n) {
        int c = buf ? buf->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            unread_ -= int32_t(n);
            shared_->stream.setstate(std::ios::eofbit | std::ios::failbit);
            fault(true, "Persistent stream ends inside a record");
            return false;
        }
        // unread_ is settled only on leaving the loop. For the text "ab" the zero is met at n = 2,
        // and three bytes are charged.
        if (c == 0) {
            unread_ -= int32_t(n + 1);
            return true;
        }
        out.push_back(char(c));
    }
    unread_ -= int32_t(limit);
    return false;
}

PoInput& PoInput::operator>>(char& v) {
    scalar(v);
    return *this;
}
PoInput& PoInput::operator>>(unsigned char& v) {
    scalar(v);
    return *this;
}
PoInput& PoInput::operator>>(short& v) {
    scalar(v);
    return *this;
}
PoInput& PoInput::operator>>(unsigned short& v) {
    scalar(v);
    return *this;
}
PoInput& PoInput::operator>>(int& v) {
    scalar(v);
    return *this;
}
PoInput& PoInput::operator>>(unsigned int& v) {
    scalar(v);
    return *this;
}
PoInput& PoInput::operator>>(long& v) {
    // Reads the four bytes that the writer stores for a long and extends the sign, so -2 stays -2
    // where long has 64 bits. w is used only if the read succeeded.
    int32_t w;
    if (scalar(w)) v = w;
    return *this;
}
PoInput& PoInput::operator>>(unsigned long& v) {
    uint32_t w;
    if (scalar(w)) v = w;
    return *this;
}
PoInput& PoInput::operator>>(long long& v) {
    scalar(v);
    return *this;
}
PoInput& PoInput::operator>>(float& v) {
    scalar(v);
    return *this;
}
PoInput& PoInput::operator>>(double& v) {
    scalar(v);
    return *this;
}

// Five words: host, seconds, microseconds, and the time again; the last pair is kept.
PoInput& PoInput::operator>>(PbUId& id) {
    // Under the other archive types nothing is consumed here, and the id stays as it was.
    if (mode() != pbArchiveStandard) return *this;
    int32_t host = id.host(), sec = id.seconds(), usec = id.microseconds();
    if (!shared_->broken && unread_ >= 20) {
        uint8_t b[20];
        if (fetch(b, 20)) {
            unread_ -= 20;
            // The words at offsets 4 and 8, the first copy of the time, are passed over.
            id.set(int32_t(GetBE32(b)), int32_t(GetBE32(b + 12)), int32_t(GetBE32(b + 16)));
        }
        return *this;
    }
    // With fewer than twenty bytes left, each word that is there replaces the value before it.
    // Twelve bytes give the host and the first time; sixteen give the seconds of the second pair
    // with the microseconds of the first.
    scalar(host);
    scalar(sec);
    scalar(usec);
    scalar(sec);
    scalar(usec);
    id.set(host, sec, usec);
    return *this;
}

void PoInput::registerObject(PoBase* object) {
    // The table takes its own reference. When an equal object is already there the new one is
    // refused, and later references lead to the first.
    shared_->table.insert(object);
}

// Enters the object in the table while its record is still being read, so that records nested
// further on can refer back to it. The uid must be final by then, as it fixes the place in the
// tree. Only the innermost pending object is accepted, and only once.
void PoInput::identified(PoBase* object) {
    auto& pending = shared_->pending;
    if (!pending.empty() && pending.back().object == object && !pending.back().registered) {
        pending.back().registered = true;
        registerObject(object);
    }
}

PoBase* PoInput::get() {
    PoInput record(*this);
    int c = record.whatIs();
    if (c == PO_CLASS_NULL) return nullptr;
    if (c == -1) {
        // Not a framing fault: the record's length is known, so its destructor skips the rest and
        // the stream stays in step.
        record.fault(false, "Invalid class encountered");
        return nullptr;
    }
    PoBase* object = poCreate(c);
    // An unknown class is restored as its nearest registered ancestor: its base-class record.
    if (!object) return record.get();
    if (object->isA(PO_CLASS_REFERENCE)) {
        // This object only carries the uid to look for. It is deleted below, and the caller gets
        // the object found, without a new reference.
        object->read(record);
        PoBase* found = shared_->table.search(object);
        // A reference must name an object read earlier in the stream; under the standard type
        // anything else is a damaged or forged stream, reported rather than read as none.
        if (!found && mode() == pbArchiveStandard && !shared_->broken)
            record.fault(false, "Reference to object %s, which the stream does not hold",
                         object->who().toString());
        delete object;
        return found;
    }
    // The reader holds each new object until its own end, so the pointer handed out stays good
    // only that long unless the caller takes a reference.
    object->ref();
    shared_->created.push_back(object);
    shared_->pending.push_back({object, false});
    object->read(record);
    // Nested get() calls have removed their entries by now, so the last one is this object's
    // again. It is fetched anew because pushes may have moved the vector.
    bool registered = shared_->pending.back().registered;
    shared_->pending.pop_back();
    // Covers objects whose read() never reached identified().
    if (!registered) registerObject(object);
    // An object whose record broke off is not handed out half read; it goes with the reader
    // unless something in the stream already took it.
    if (shared_->broken) return nullptr;
    return object;
}

void poReportWrongClass(PoInput& in, PoBase* object, const char* expected) {
    in.fault(false, "Object of class %d where a %s was expected", object->whatIs(), expected);
}

// Goes inward through nested records until one fits the object's class, so an object can be read
// from a record of a derived class. The answer is 0 in every case; failures show in the reader's
// ok().
PbError poClassRead(PoInput& in, PoBase& object) {
    ClassTable* table = ClassTable::instance();
    if (!table) return 0;
    PoInput record(in);
    int c = record.whatIs();
    if (c == PO_CLASS_NULL) return 0;
    if (c == -1) {
        record.fault(false, "Invalid class encountered");
        return 0;
    }
    if (object.isA(table->needs(c)))
        poRead(record, &object, c);
    else
        poClassRead(record, object);
    return 0;
}

// Reads into an object that already exists, without creating or registering one. If the object is
// not of the record's class, the next record inside is tried.
PoInput& operator>>(PoInput& in, PoBase& object) {
    PoInput record(in);
    int c = record.whatIs();
    if (c == PO_CLASS_NULL) return in;
    if (c == -1) {
        record.fault(false, "Invalid class encountered");
        return in;
    }
    if (object.isA(c))
        object.read(record);
    else
        record >> object;
    return in;
}

// ---- PoReference ------------------------------------------------------------------------

PbError PoReference::read(PoInput& in) {
    return poClassRead(in, *this);
}

PbError PoReference::write(PoOutput& out) {
    // The uid lies in a base-class record inside the reference record, which is the nesting that
    // poClassRead() opens on the way back.
    PoOutput base(out, PO_CLASS_BASE);
    return PoBase::write(base);
}

PoBase* createPoReference() {
    return new PoReference();
}
PbError readPoReference(PoInput& in, PoBase* object) {
    // The qualified name bypasses virtual dispatch, and the cast is unchecked: the object has to
    // be a PoReference.
    return static_cast<PoReference*>(object)->PoReference::read(in);
}

// ---- PoMemoryStream ---------------------------------------------------------------------

PoMemoryBuffer::PoMemoryBuffer(const void* data, size_t size) {
    // The bytes are not copied, so they must outlive the buffer. The const is cast away because
    // setg() takes plain char pointers.
    char* p = const_cast<char*>(static_cast<const char*>(data));
    setg(p, p, p + size);
}

PoMemoryBuffer::pos_type PoMemoryBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode) {
    off_type base = dir == std::ios_base::beg   ? 0
                    : dir == std::ios_base::cur ? gptr() - eback()
                                                : egptr() - eback();
    off_type at = base + off;
    // The position just behind the last byte is allowed. Anything outside answers -1 and leaves
    // the position where it was. In 100 bytes, -8 from the end goes to 92.
    if (at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return pos_type(at);
}

PoMemoryBuffer::pos_type PoMemoryBuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}
