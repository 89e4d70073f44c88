// The object model's operations: construction from the pool, value access, comparison,
// execution, the containers and the diagnostic dumps.
#include "fonts/t1object.h"

#include "fonts/t1interp.h"
#include "fonts/t1pool.h"

#include <cstdio>
#include <cstring>
#include <new>

// The noexcept matters: it makes a new-expression test the result and skip the constructor on
// null, so callers must check what new gives them. With no allocPool set, every object allocation
// through here yields null.
void* BasicAdobeObject::operator new(std::size_t size) noexcept {
    return allocPool ? allocPool->Alloc(unsigned(size)) : nullptr;
}

char* BasicAdobeObject::AllocString(const char* text) {
    if (!text || !allocPool) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* s = static_cast<char*>(allocPool->Alloc(unsigned(n)));
    if (s) std::memcpy(s, text, n);
    return s;
}

char* newCharArray(unsigned int n) {
    return allocPool ? static_cast<char*>(allocPool->Alloc(n)) : nullptr;
}

BasicAdobeObject** newBasicAdobeObjectPtArray(unsigned int n) {
    // The cap keeps the byte count within an unsigned: 2^28 pointers of 8 bytes are 2^31 bytes,
    // which still fits the cast below.
    if (!allocPool || n > (1u << 28)) return nullptr;
    return static_cast<BasicAdobeObject**>(allocPool->Alloc(unsigned(n * sizeof(void*))));
}

float T1Number(BasicAdobeObject* o) {
    if (!o) return 0;
    // An Int beyond 2^24 in magnitude may be rounded here, as a float holds 24 significant bits. A
    // Bool counts as 0, unlike in T1Integer.
    if (o->type == T1_INT) return float(static_cast<Int*>(o)->value);
    if (o->type == T1_REAL) return static_cast<Real*>(o)->value;
    return 0;
}

int T1Integer(BasicAdobeObject* o) {
    if (!o) return 0;
    if (o->type == T1_INT) return static_cast<Int*>(o)->value;
    if (o->type == T1_BOOL) return static_cast<Bool*>(o)->value;
    if (o->type == T1_REAL) {
        const float v = static_cast<Real*>(o)->value;
        // Both tests are negated so that a NaN, which fails every comparison, is caught here and
        // gives the lowest int instead of reaching the cast, where it would be undefined.
        if (!(v > -2147483648.0f)) return -2147483647 - 1;
        // The constant rounds to 2147483648.0f as a float. The next float below it is 2147483520,
        // so whatever passes fits an int.
        if (!(v < 2147483647.0f)) return 2147483647;
        return int(v);
    }
    return 0;
}

// ---- base ----

int BasicAdobeObject::Execute(FontInterpreter*) {
    // The 0 matters to BasicStack::Execute, which stops a running procedure at the first element
    // that returns it. Marks and arrays have no execution of their own and end up here.
    std::printf("%s Not implemented yet\n", name ? name : "");
    return 0;
}

int BasicAdobeObject::operator==(BasicAdobeObject&) {
    std::printf("%s == Not implemented yet\n", name ? name : "");
    return 0;
}

int BasicAdobeObject::operator!=(BasicAdobeObject&) {
    std::printf("%s != Not implemented yet\n", name ? name : "");
    return 0;
}

namespace {
void Indent(int n) {
    for (int i = 0; i < n; ++i)
        std::putchar(' ');
}
// Passing a null pointer to printf's %s is undefined, and names are null when none was given or
// the pool refused the copy.
const char* Shown(const char* s) {
    return s ? s : "(null)";
}
} // namespace

void BasicAdobeObject::printBase(int n) {
    Indent(n);
    std::printf("name       : %s\n", Shown(name));
    Indent(n);
    std::printf("type       : %d\n", type);
    Indent(n);
    std::printf("access type: %d\n", access);
}

void BasicAdobeObject::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    Indent(n);
    std::printf("}\n");
}

// ---- numbers, names, marks ----

Int::Int(int v, const char* name_, int access_) : value(v) {
    type = T1_INT;
    access = access_;
    if (name_) name = AllocString(name_);
}
int Int::Execute(FontInterpreter* in) {
    return in->operandStack->Push(this);
}
int Int::operator==(BasicAdobeObject& b) {
    // Equality is strict about kind: an Int 1 and a Real 1.0 compare unequal, and no conversion is
    // tried.
    return b.type == T1_INT && b.getIValue() == value;
}
int Int::operator!=(BasicAdobeObject& b) {
    return !(*this == b);
}
void Int::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    Indent(n);
    std::printf("    value     : %d\n", value);
    Indent(n);
    std::printf("}\n");
}

Bool::Bool(int v, const char* name_, int access_) : value(v) {
    type = T1_BOOL;
    access = access_;
    if (name_) name = AllocString(name_);
}
int Bool::Execute(FontInterpreter* in) {
    return in->operandStack->Push(this);
}
int Bool::operator==(BasicAdobeObject& b) {
    // Compares truth, not the stored ints, so Bools holding 1 and 2 are equal.
    return b.type == T1_BOOL && (static_cast<Bool&>(b).value != 0) == (value != 0);
}
int Bool::operator!=(BasicAdobeObject& b) {
    return !(*this == b);
}
void Bool::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    Indent(n);
    std::printf("    value     : %d\n", value);
    Indent(n);
    std::printf("}\n");
}

Real::Real(float v, const char* name_, int access_) : value(v) {
    type = T1_REAL;
    access = access_;
    if (name_) name = AllocString(name_);
}
int Real::Execute(FontInterpreter* in) {
    return in->operandStack->Push(this);
}
int Real::operator==(BasicAdobeObject& b) {
    return b.type == T1_REAL && static_cast<Real&>(b).value == value;
}
int Real::operator!=(BasicAdobeObject& b) {
    return !(*this == b);
}
void Real::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    Indent(n);
    std::printf("    value     : %f\n", double(value));
    Indent(n);
    std::printf("}\n");
}

Name::Name(const char* text, int access_) {
    type = T1_NAME;
    access = access_;
    // Two separate copies on purpose of use: Dictionary::Put replaces name when this object is
    // stored as a value, while value keeps the text that getValue returns when it serves as a key.
    name = AllocString(text);
    value = AllocString(text);
}
int Name::Execute(FontInterpreter* in) {
    return in->operandStack->Push(this);
}
void Name::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    Indent(n);
    std::printf("    value     : %s\n", Shown(value));
    Indent(n);
    std::printf("}\n");
}

Mark::Mark(const char* name_, int access_) {
    type = T1_MARK;
    access = access_;
    name = AllocString(name_);
}
void Mark::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    Indent(n);
    std::printf("    value     : NULL\n");
    Indent(n);
    std::printf("}\n");
}

StringToken::StringToken(const char* text) {
    type = T1_STRINGTOKEN;
    name = AllocString(text);
}
int StringToken::Execute(FontInterpreter* in) {
    // Unlike Name, which pushes itself, a token is looked up and run as a command at the moment it
    // executes. A token whose name could not be allocated returns 0 and so ends the procedure
    // around it.
    return name ? in->DoCommand(name) : 0;
}
void StringToken::print(int n) {
    BasicAdobeObject::print(n);
}

// ---- strings ----

AString::AString(unsigned int n) : bytes(nullptr), size(0), length(0) {
    type = T1_STRING;
    name = AllocString("");
    // The extra byte holds the closing NUL. If the pool refuses, bytes stays null and size 0, a
    // state from which Put can still start by allocating a buffer.
    bytes = newCharArray(n + 1);
    if (bytes) {
        size = int(n);
        room = int(n) + 1;
        bytes[0] = '\0';
        bytes[n] = '\0';
    }
}
int AString::Execute(FontInterpreter* in) {
    return in->operandStack->Push(this);
}

// Fills the declared size first, then extends it by one per byte. The rule kept is size + 1 <=
// room, so the NUL written after the last byte always has a place. From AString(0), room is 1: the
// first byte allocates 2 * (0 + 2) = 4, the second and third fit in that, and the fourth finds 3 +
// 2 > 4 and allocates 10.
int AString::Put(char c) {
    if (length >= size || !bytes) {
        if (!bytes || size + 2 > room) {
            if (size > (1 << 28)) return 0; // far past any pool's cap
            const unsigned want = 2 * (unsigned(size) + 2);
            char* grown = newCharArray(want);
            if (!grown) return 0;
            // The old NUL is not copied; it is written again after the new byte. The old buffer is
            // left to the pool.
            if (bytes) std::memcpy(grown, bytes, size_t(size));
            bytes = grown;
            room = int(want);
        }
        size += 1;
    }
    bytes[length++] = c;
    bytes[length] = '\0';
    return 1;
}

int AString::Put(const char* text) {
    // Bytes appended before a failure stay in the string; nothing is rolled back. The same holds
    // for the counted form below, which also takes NUL bytes.
    for (; text && *text; ++text)
        if (!Put(*text)) return 0;
    return 1;
}

int AString::Put(const char* text, int n) {
    for (int i = 0; i < n; ++i)
        if (!Put(text[i])) return 0;
    return 1;
}

BasicAdobeObject* AString::Get(BasicAdobeObject* key) {
    if (!key || key->type != T1_INT) return nullptr;
    const int i = key->getIValue();
    // The bound is size, the declared extent, not length, the number of bytes appended so far.
    if (i < 0 || i >= size || !bytes) return nullptr;
    const char text[2] = {bytes[i], '\0'};
    // Each call makes a new one-character token in the pool, and the result is null when the pool
    // refuses it.
    return new StringToken(text);
}

int AString::Get(int i) {
    if (i < 0 || i >= size || !bytes) return 0;
    // The cast keeps high bytes positive: 0xFF reads as 255, not -1. An index out of range gives
    // 0, the same as a stored NUL.
    return static_cast<unsigned char>(bytes[i]);
}

void AString::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    Indent(n);
    std::printf("%s.\n", bytes ? bytes : "");
    Indent(n);
    std::printf("}\n");
}

// ---- stacks ----

void* BasicStack::operator new(std::size_t size) noexcept {
    // A plain stack comes from the heap, not the pool, and must be deleted. Its element array is
    // still pool storage. Dictionary, Array and Procedure select the pool's operator new through
    // their using-declarations.
    return ::operator new(size, std::nothrow);
}
void BasicStack::operator delete(void* p) noexcept {
    ::operator delete(p);
}

BasicStack::BasicStack(unsigned int n) {
    if (n == 0) return;
    elements = newBasicAdobeObjectPtArray(n);
    if (!elements) return;
    capacity = int(n);
    // Slots past count have to be null, because Array::Put may raise count over slots that were
    // never written.
    for (unsigned i = 0; i < n; ++i)
        elements[i] = nullptr;
}

// Grows by a single slot, and each growth copies the pointers and leaves the old array in the
// pool, so a stack of known size is best built with that size. A refused growth changes nothing.
// Pushing does not bump changes: a dictionary index can take in new elements at the end without a
// rebuild.
int BasicStack::Push(BasicAdobeObject* o) {
    if (count >= capacity) {
        BasicAdobeObject** grown = newBasicAdobeObjectPtArray(unsigned(capacity) + 1);
        if (!grown) return 0;
        for (int i = 0; i < count; ++i)
            grown[i] = elements[i];
        for (int i = count; i <= capacity; ++i)
            grown[i] = nullptr;
        elements = grown;
        capacity += 1;
    }
    elements[count++] = o;
    return 1;
}

BasicAdobeObject* BasicStack::Pop() {
    // An empty stack gives null, which callers can't tell from a null that was pushed.
    if (count <= 0 || !elements) return nullptr;
    BasicAdobeObject* o = elements[--count];
    elements[count] = nullptr;
    ++changes;
    return o;
}

int BasicStack::Dup() {
    if (count <= 0) return Push(nullptr);
    return Push(elements[count - 1]);
}

int BasicStack::Exch() {
    BasicAdobeObject* b = Pop();
    BasicAdobeObject* a = Pop();
    // Two elements a b become b a, in the slots just freed. With a single element x, the second
    // pop gives null and the stack ends as x, null.
    return Push(b) && Push(a);
}

int BasicStack::Index() {
    const int n = T1Integer(Pop());
    // The count no longer includes the popped operand. With a b c and n = 1, at is 3 - 1 - 1 = 1,
    // which is b; n = 0 gives c. An operand that isn't a number reads as 0 and so copies the top.
    const long at = long(count) - n - 1;
    if (at < 0 || at >= count) {
        std::fputs("Error : Index() rangecheck\n", stderr);
        return 1;
    }
    return Push(elements[at]);
}

BasicAdobeObject* BasicStack::TopElement() const {
    return count > 0 && elements ? elements[count - 1] : nullptr;
}

// Drops every element. The objects themselves stay in the pool: their destructors free nothing,
// and an object reached through several containers must stay usable through the others.
void BasicStack::Clear() {
    for (int i = 0; i < count; ++i)
        elements[i] = nullptr;
    count = 0;
    ++changes;
}

BasicAdobeObject* BasicStack::operator[](int i) const {
    if (capacity <= 0 || i < 0 || i >= count) return nullptr;
    return elements[i];
}

void BasicStack::PutAt(int i, BasicAdobeObject* value) {
    // The bound is capacity and count is left alone: an element set at or past count stays out of
    // reach of operator[], and the next pushes write over it.
    if (i >= 0 && i < capacity) {
        elements[i] = value;
        ++changes;
        return;
    }
    std::printf("Error : < rangecheck > index = %d in BasicStack::PutAt\n", i);
}

int BasicStack::Put(BasicAdobeObject*, BasicAdobeObject*) {
    std::fputs("should not be here\n", stderr);
    return 0;
}

int BasicStack::Put(BasicAdobeObject*) {
    std::fputs("should not be here\n", stderr);
    return 0;
}

BasicAdobeObject* BasicStack::Get(BasicAdobeObject*) {
    return nullptr;
}

int BasicStack::Execute(FontInterpreter* in) {
    // Nested procedures run in place; the interpreter bounds how deep they go.
    if (!in->EnterProcedure()) return 0;
    // Once EnterProcedure has succeeded, LeaveProcedure must run whatever happens, so a failure
    // ends the loop through result instead of returning. A null element counts as a failure.
    int result = 1;
    for (int i = 0; i < count && result; ++i) {
        BasicAdobeObject* o = elements[i];
        result = o ? o->Execute(in) : 0;
    }
    in->LeaveProcedure();
    return result;
}

void BasicStack::print(int n) {
    Indent(n);
    std::printf("num element: %d\n", count);
    Indent(n);
    std::printf("stack size : %d\n", capacity);
    Indent(n);
    std::printf("Stack elements :\n");
    for (int i = 0; i < count; ++i) {
        std::printf("\n");
        Indent(n);
        std::printf("Elements   : %d\n", i);
        if (elements[i])
            elements[i]->print(n + 4);
        else
            std::printf("error _stack[%d] = NULL\n", i);
    }
}

// ---- containers ----

Dictionary::Dictionary(unsigned int n) : BasicStack(n) {
    type = T1_DICTIONARY;
    // The empty name counts as no name in Put and store, so giving a new container its first name
    // does not bump T1RenameEpoch.
    name = AllocString("");
}
int Dictionary::Execute(FontInterpreter* in) {
    return in->operandStack->Push(this);
}
void Dictionary::print(int n) {
    // Shows only the common fields, not the elements, so a dump does not descend into
    // dictionaries.
    BasicAdobeObject::print(n);
}

unsigned long T1RenameEpoch = 0;

namespace {

unsigned NameHash(const char* text) {
    unsigned h = 2166136261u; // FNV-1a
    for (; *text; ++text)
        h = (h ^ static_cast<unsigned char>(*text)) * 16777619u;
    return h;
}

} // namespace

// There are no key/value pairs: the value itself is renamed to the key and found by that name.
// Putting one object under A and then under B in the same dictionary leaves one element, called B,
// and A is no longer found.
int Dictionary::Put(BasicAdobeObject* key, BasicAdobeObject* value) {
    if (!key || key->type != T1_NAME || !value) return 0;
    // The copy is made before anything changes, so a refusal by the pool leaves the value with its
    // old name.
    char* text = AllocString(static_cast<char*>(key->getValue()));
    if (!text) return 0;
    // An object some dictionary holds may be renamed there too.
    if (value->name && *value->name) ++T1RenameEpoch;
    value->name = text;
    return store(value);
}

int Dictionary::Put(BasicAdobeObject* value) {
    if (!value) return 0;
    if (value->name && *value->name) ++T1RenameEpoch; // named by the caller: maybe renamed
    return store(value);
}

int Dictionary::store(BasicAdobeObject* value) {
    // An element without a name could be renamed unseen (nothing marks it as held).
    if (!value->name || !*value->name) unnamed = true;
    int at = value->name ? lookUp(value->name) : -1;
    if (at == -2) {
        at = -1;
        for (int i = 0; i < count; ++i)
            if (elements[i] && elements[i]->name && value->name &&
                std::strcmp(elements[i]->name, value->name) == 0)
                at = i;
    }
    if (at >= 0) {
        // No bump of changes is needed, since the new element has the same name at the same
        // position and the index entry stays right.
        elements[at] = value;
        return 1;
    }
    if (!Push(value)) return 0;
    // Adds the new element only if the index covered everything before it. A small dictionary
    // never built an index, so stale is still true and nothing is done. A full index is marked
    // stale for the next lookUp to rebuild.
    if (!stale && indexed == count - 1) {
        if (insert(count - 1))
            indexed = count;
        else
            stale = true;
    }
    return 1;
}

BasicAdobeObject* Dictionary::Get(BasicAdobeObject* key) {
    if (!key || key->type != T1_NAME) return nullptr;
    return findElement(static_cast<char*>(key->getValue()));
}

BasicAdobeObject* Dictionary::findElement(const char* text) {
    if (!elements || !text) return nullptr;
    const int at = lookUp(text);
    if (at >= 0) return elements[at];
    // A -1 is a firm no from a current index; only -2 leads on to the scan.
    if (at == -1) return nullptr;
    for (int i = 0; i < count; ++i)
        if (elements[i] && elements[i]->name && std::strcmp(elements[i]->name, text) == 0)
            return elements[i];
    return nullptr;
}

int Dictionary::lookUp(const char* text) {
    if (count < IndexFrom || unnamed) return -2;
    // Three things void the index: a rename anywhere, since T1RenameEpoch is shared by all
    // dictionaries; a change counted in changes, such as a pop or PutAt; and a count that fell
    // below what was indexed.
    if (stale || epoch != T1RenameEpoch || changesSeen != changes || indexed > count) {
        if (!indexAll()) return -2;
    } else {
        // Elements pushed other than by Put.
        for (; indexed < count; ++indexed)
            if (!insert(indexed)) {
                stale = true;
                return -2;
            }
    }
    // Tested only after the index is up to date, because the inserts above may be what finds the
    // duplicate.
    if (duplicates) return -2;
    const unsigned mask = unsigned(slotCount - 1);
    // Linear probing. It ends because insert keeps at least half the slots empty, so a -1 is
    // always met.
    for (unsigned k = NameHash(text) & mask;; k = (k + 1) & mask) {
        const int at = slots[k];
        if (at < 0) return -1;
        if (at < count && elements[at] && elements[at]->name &&
            std::strcmp(elements[at]->name, text) == 0)
            return at;
    }
}

bool Dictionary::indexAll() {
    // Set first so that each early return leaves the index marked unusable; lookUp then answers -2
    // and tries again next time.
    stale = true;
    duplicates = false;
    int want = 64;
    // Picks a power of two, as the masks need, with at least two slots per element: 32 elements
    // get 64 slots, 33 get 128 and 100 get 256. An array already large enough is reused.
    while (want < 2 * count)
        want *= 2;
    if (want > slotCount) {
        // Only from a pool with room to spare: the index must not take what the program needs,
        // nor have the pool print its failure.
        const size_t bytes = size_t(want) * sizeof(int);
        if (!allocPool || allocPool->Used() + 2 * bytes + 4096 > allocPool->Cap()) return false;
        int* more = static_cast<int*>(allocPool->Alloc(unsigned(bytes)));
        if (!more) return false;
        slots = more;
        slotCount = want;
    }
    for (int k = 0; k < slotCount; ++k)
        slots[k] = -1;
    epoch = T1RenameEpoch;
    changesSeen = changes;
    indexed = 0;
    // The member is the loop counter because insert reads it to judge how full the index is.
    for (; indexed < count; ++indexed)
        if (!insert(indexed)) return false;
    stale = false;
    return true;
}

// Adds element at to the index; false when the index is full (it is then rebuilt larger).
bool Dictionary::insert(int at) {
    // Callers pass at equal to indexed, so this counts the new element too. With 64 slots, the
    // 32nd element gives 64 > 64, false, and goes in; the 33rd gives 66 and is refused.
    if (2 * (indexed + 1) > slotCount) return false;
    BasicAdobeObject* o = elements[at];
    if (!o || !o->name) {
        duplicates = true; // unnamed elements are left to the linear search
        return true;
    }
    const unsigned mask = unsigned(slotCount - 1);
    for (unsigned k = NameHash(o->name) & mask;; k = (k + 1) & mask) {
        const int other = slots[k];
        if (other < 0) {
            slots[k] = at;
            return true;
        }
        if (elements[other] && elements[other]->name &&
            std::strcmp(elements[other]->name, o->name) == 0) {
            // The first position keeps the slot and this one is not entered. The result is still
            // true, as false would mean a full index.
            duplicates = true;
            return true;
        }
    }
}

Array::Array(unsigned int n) : BasicStack(n) {
    type = T1_ARRAY;
    name = AllocString("");
}

void Array::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    BasicStack::print(n + 4);
    Indent(n);
    std::printf("}\n");
}

int Array::Put(BasicAdobeObject* key, BasicAdobeObject* value) {
    if (!key || key->type != T1_INT) return 0;
    const int i = key->getIValue();
    // A keyed put never grows the array; only the append form below does. For Array(5), a put at 3
    // raises count to 4 and leaves 0 to 2 null, while a put at 5 fails.
    if (i < 0 || i >= capacity) return 0;
    elements[i] = value;
    if (count < i + 1) count = i + 1;
    return 1;
}

int Array::Put(BasicAdobeObject* value) {
    return Push(value);
}

BasicAdobeObject* Array::Get(BasicAdobeObject* key) {
    if (!key || key->type != T1_INT) return nullptr;
    const int i = key->getIValue();
    if (i < 0 || i >= count) return nullptr;
    return elements[i];
}

float Array::Get(int i) {
    if (i < 0 || i >= count) return 0.0f;
    // A null or non-numeric element reads as 0, just like an index out of range.
    return T1Number(elements[i]);
}

Procedure::Procedure(unsigned int n) : BasicStack(n) {
    type = T1_PROCEDURE;
    name = AllocString("");
}
int Procedure::Execute(FontInterpreter* in) {
    // This overrides Execute of both bases, so a procedure met as an element of another one runs
    // its contents. The qualified call is needed, as a plain one would call this method again.
    return BasicStack::Execute(in);
}
int Procedure::Put(BasicAdobeObject* value) {
    return Push(value);
}

void Procedure::print(int n) {
    Indent(n);
    std::printf("{\n");
    printBase(n + 4);
    BasicStack::print(n + 4);
    Indent(n);
    std::printf("}\n");
}
