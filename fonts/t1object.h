// The Type 1 interpreter's object model: every value a font program handles (numbers, names,
// strings, arrays, procedures, dictionaries, marks, the font file, the operators) is a
// BasicAdobeObject of one of eleven kinds. The containers are also a BasicStack, the growable
// pointer stack that serves as operand and dictionary stack too. Objects live in the
// interpreter's pool (fonts/t1pool.h): releasing one keeps its storage, and they all go when the
// interpreter goes. Allocation is nothrow: a constructor whose storage the pool refuses makes no
// object and the new-expression gives none.
#pragma once

#include <cstddef>

class FontInterpreter;

enum T1Kind : int {
    T1_INT = 1,
    T1_REAL = 2,
    T1_DICTIONARY = 3,
    T1_ARRAY = 4,
    T1_PROCEDURE = 5,
    T1_NAME = 6,
    T1_STRING = 8,
    T1_STRINGTOKEN = 9,
    T1_BOOL = 10,
    T1_FILE = 12,
    T1_OPERATOR = 13,
    T1_MARK = 14,
};

class BasicAdobeObject {
public:
    char* name = nullptr;
    int type = 0;
    int access = 0;
    int marker = 0;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void*, std::size_t) noexcept {}
    // A pool copy of the text with its NUL; none for none or when the pool refuses.
    static char* AllocString(const char* text);
    static void DeAllocString(const char*) {}

    virtual ~BasicAdobeObject() = default;
    virtual int Execute(FontInterpreter* interpreter);
    virtual void* getValue() = 0;
    virtual int getIValue() { return 0; }
    virtual char* getSValue() { return name; }
    virtual int operator==(BasicAdobeObject& b);
    virtual int operator!=(BasicAdobeObject& b);
    virtual void ref() {}
    virtual void unref() {}
    virtual void delref() {}
    virtual void print(int indent);

protected:
    BasicAdobeObject() = default;
    void printBase(int indent);
};

char* newCharArray(unsigned int n);
BasicAdobeObject** newBasicAdobeObjectPtArray(unsigned int n);
inline void deleteCharArray(char*) {}
inline void deleteBasicAdobeObjectPtArray(BasicAdobeObject**) {}

// The value of a numeric object as a float (Int or Real), 0 for anything else or none.
float T1Number(BasicAdobeObject* o);
// The value of an Int, Bool or Real read as an integer (a Real truncated), 0 for others.
int T1Integer(BasicAdobeObject* o);

class BasicStack {
public:
    BasicAdobeObject** elements = nullptr;
    int count = 0;
    int capacity = 0;
    unsigned long changes = 0; // bumped by every change of the elements but a push

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    explicit BasicStack(unsigned int n = 0);
    virtual ~BasicStack() = default;
    virtual int Put(BasicAdobeObject* key, BasicAdobeObject* value);
    virtual int Put(BasicAdobeObject* value);
    virtual void PutAt(int i, BasicAdobeObject* value);
    virtual BasicAdobeObject* Get(BasicAdobeObject* key);
    virtual int Execute(FontInterpreter* interpreter);
    virtual void print(int indent);

    // Push fails (0) only when the pool cannot grow the array.
    int Push(BasicAdobeObject* o);
    BasicAdobeObject* Pop();
    int Dup();
    int Exch();
    int Index();
    BasicAdobeObject* TopElement() const;
    void Clear();
    BasicAdobeObject* operator[](int i) const;
};

class Int : public BasicAdobeObject {
public:
    int value;
    Int(int v, const char* name = nullptr, int access = 0);
    int Execute(FontInterpreter*) override;
    void* getValue() override { return &value; }
    int getIValue() override { return value; }
    int operator==(BasicAdobeObject& b) override;
    int operator!=(BasicAdobeObject& b) override;
    void print(int) override;
};

class Bool : public BasicAdobeObject {
public:
    int value;
    Bool(int v, const char* name = nullptr, int access = 0);
    int Execute(FontInterpreter*) override;
    void* getValue() override { return &value; }
    int operator==(BasicAdobeObject& b) override;
    int operator!=(BasicAdobeObject& b) override;
    void print(int) override;
};

class Real : public BasicAdobeObject {
public:
    float value;
    Real(float v, const char* name = nullptr, int access = 0);
    int Execute(FontInterpreter*) override;
    void* getValue() override { return &value; }
    int operator==(BasicAdobeObject& b) override;
    int operator!=(BasicAdobeObject& b) override;
    void print(int) override;
};

class Name : public BasicAdobeObject {
public:
    char* value;
    Name(const char* text, int access = 0);
    int Execute(FontInterpreter*) override;
    void* getValue() override { return value; }
    void print(int) override;
};

class Mark : public BasicAdobeObject {
public:
    Mark(const char* name, int access = 0);
    void* getValue() override { return nullptr; }
    void print(int) override;
};

class StringToken : public BasicAdobeObject {
public:
    explicit StringToken(const char* text);
    int Execute(FontInterpreter*) override;
    void* getValue() override { return name; }
    void print(int) override;
};

class AString : public BasicAdobeObject {
public:
    char* bytes;
    int size;
    int length;
    // Bytes allocated (size + 1 at least): appending grows the allocation twice over, so a string
    // built byte by byte costs the pool linear, not quadratic, memory.
    int room = 0;
    explicit AString(unsigned int n);
    int Execute(FontInterpreter*) override;
    void* getValue() override { return bytes; }
    void print(int) override;
    int Put(BasicAdobeObject*, BasicAdobeObject*) { return 0; }
    // Appends; 0 when the pool cannot grow the buffer.
    int Put(char c);
    int Put(const char* text);
    int Put(const char* text, int n);
    BasicAdobeObject* Get(BasicAdobeObject* key);
    int Get(int i);
};

class Dictionary : public BasicAdobeObject, public BasicStack {
public:
    explicit Dictionary(unsigned int n);
    using BasicAdobeObject::operator new;
    using BasicAdobeObject::operator delete;
    int Execute(FontInterpreter*) override;
    void* getValue() override { return name; }
    void print(int) override;
    int Put(BasicAdobeObject* key, BasicAdobeObject* value) override;
    int Put(BasicAdobeObject* value) override;
    BasicAdobeObject* Get(BasicAdobeObject* key) override;
    virtual BasicAdobeObject* findElement(const char* text);

private:
    // A hash index of the element names, from the pool, for dictionaries of IndexFrom elements
    // or more (a font's CharStrings): the same answers as the linear search by name, without
    // scanning. It is rebuilt whenever it may have gone stale (an element put elsewhere under a
    // new name, elements taken off or replaced other than by Put), left aside while two elements
    // share a name, where the linear search decides, and not made when the pool is short.
    static constexpr int IndexFrom = 32;
    int* slots = nullptr; // element positions, -1 for empty; a power of two of them
    int slotCount = 0;
    int indexed = 0;         // elements [0, indexed) are in the index
    unsigned long epoch = 0; // T1RenameEpoch when the index was built
    unsigned long changesSeen = 0;
    bool duplicates = false; // two elements share a name: the linear search decides
    bool stale = true;
    bool unnamed = false; // an element was put without a name: the linear search decides
    // The element position of the text, -1 for none, or -2 when the linear search must decide.
    int lookUp(const char* text);
    int store(BasicAdobeObject* value);
    bool indexAll();
    bool insert(int at);
};

// Bumped whenever an object that had a name (so that a dictionary may hold it) is put under a
// name again, which renames it in every dictionary that holds it.
extern unsigned long T1RenameEpoch;

class Array : public BasicAdobeObject, public BasicStack {
public:
    explicit Array(unsigned int n);
    using BasicAdobeObject::operator new;
    using BasicAdobeObject::operator delete;
    int Execute(FontInterpreter* i) override { return BasicAdobeObject::Execute(i); }
    void* getValue() override { return name; }
    void print(int) override;
    int Put(BasicAdobeObject* key, BasicAdobeObject* value) override;
    int Put(BasicAdobeObject* value) override;
    BasicAdobeObject* Get(BasicAdobeObject* key) override;
    virtual float Get(int i);
};

class Procedure : public BasicAdobeObject, public BasicStack {
public:
    int id = 0;
    explicit Procedure(unsigned int n);
    using BasicAdobeObject::operator new;
    using BasicAdobeObject::operator delete;
    int Execute(FontInterpreter* i) override;
    void* getValue() override { return name; }
    void print(int) override;
    int Put(BasicAdobeObject* value) override;
    int Put(BasicAdobeObject*, BasicAdobeObject*) override { return 0; }
};
