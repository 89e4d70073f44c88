// The operators of the system dictionary. An operator that fails returns 0, which stops the
// font program; operands it popped stay off the stack. Beyond the reduced PostScript they
// implement, they check the kinds of their operands and fail when the pool gives no object.
#include "fonts/t1operators.h"

#include "fonts/t1crypt.h"
#include "fonts/t1file.h"
#include "fonts/t1interp.h"

#include <cstring>

// The dictionary starts with no slots and grows as the font program defines entries, so nothing is
// reserved for a program that defines few.
UserDictionary::UserDictionary(FontInterpreter* in) : Dictionary(0), interpreter(in) {
    name = AllocString("userdict");
}

FontDirectory::FontDirectory(FontInterpreter* in) : Dictionary(0), interpreter(in) {
    name = AllocString("FontDirectory");
}

// The name set here is the key under which the dictionary later finds the operator, so it must be
// the exact word a font program writes. The interpreter is copied from the dictionary, which must
// therefore have its own interpreter set before the first operator is made.
InternalOperator::InternalOperator(SystemDictionary* d, const char* name_)
    : dictionary(d), interpreter(d->interpreter) {
    type = T1_OPERATOR;
    access = 3;
    name = AllocString(name_);
}

namespace {

// Each use declares a class with its PostScript word and leaves Execute to be defined below. A new
// operator needs four things in step: a line in this list, an Execute body, an Add call in the
// SystemDictionary constructor, and a higher T1OperatorCount.
#define T1_OPERATOR_CLASS(Class, text)                                                             \
    class Class : public InternalOperator {                                                        \
    public:                                                                                        \
        explicit Class(SystemDictionary* d) : InternalOperator(d, text) {}                         \
        int Execute(FontInterpreter* in) override;                                                 \
    };

T1_OPERATOR_CLASS(PopOP, "pop")
T1_OPERATOR_CLASS(DupOP, "dup")
T1_OPERATOR_CLASS(ExchOP, "exch")
T1_OPERATOR_CLASS(IndexOP, "index")
T1_OPERATOR_CLASS(MarkOP, "mark")
T1_OPERATOR_CLASS(ClearToMarkOP, "cleartomark")
T1_OPERATOR_CLASS(DictOP, "dict")
T1_OPERATOR_CLASS(BeginOP, "begin")
T1_OPERATOR_CLASS(EndOP, "end")
T1_OPERATOR_CLASS(DefOP, "def")
T1_OPERATOR_CLASS(KnownOP, "known")
T1_OPERATOR_CLASS(CurrentDictOP, "currentdict")
T1_OPERATOR_CLASS(SystemDictOP, "systemdict")
T1_OPERATOR_CLASS(UserDictOP, "userdict")
T1_OPERATOR_CLASS(PutOP, "put")
T1_OPERATOR_CLASS(GetOP, "get")
T1_OPERATOR_CLASS(AStartOP, "[")
T1_OPERATOR_CLASS(AStopOP, "]")
T1_OPERATOR_CLASS(ArrayOP, "array")
T1_OPERATOR_CLASS(AstoreOP, "astore")
T1_OPERATOR_CLASS(AloadOP, "aload")
T1_OPERATOR_CLASS(StringOP, "string")
T1_OPERATOR_CLASS(EexecOP, "eexec")
T1_OPERATOR_CLASS(IfOP, "if")
T1_OPERATOR_CLASS(IfElseOP, "ifelse")
T1_OPERATOR_CLASS(ForOP, "for")
T1_OPERATOR_CLASS(EqOP, "eq")
T1_OPERATOR_CLASS(TrueOP, "true")
T1_OPERATOR_CLASS(FalseOP, "false")
T1_OPERATOR_CLASS(NotOP, "not")
T1_OPERATOR_CLASS(AndOP, "and")
T1_OPERATOR_CLASS(ReadOnlyOP, "readonly")
T1_OPERATOR_CLASS(NoAccessOP, "noaccess")
T1_OPERATOR_CLASS(ExecuteOnlyOP, "executeonly")
T1_OPERATOR_CLASS(CurrentFileOP, "currentfile")
T1_OPERATOR_CLASS(CloseFileOP, "closefile")
T1_OPERATOR_CLASS(ReadStringOP, "readstring")
T1_OPERATOR_CLASS(StandardEncodingOP, "StandardEncoding")
T1_OPERATOR_CLASS(ISOLatin1EncodingOP, "ISOLatin1Encoding")
T1_OPERATOR_CLASS(SymbolEncodingOP, "SymbolEncoding")
T1_OPERATOR_CLASS(DefineFontOP, "definefont")
T1_OPERATOR_CLASS(FindFontOP, "findfont")
T1_OPERATOR_CLASS(FontDirectoryOP, "FontDirectory")
T1_OPERATOR_CLASS(SaveOP, "save")
T1_OPERATOR_CLASS(RestoreOP, "restore")
T1_OPERATOR_CLASS(BindOP, "bind")
T1_OPERATOR_CLASS(VersionOP, "version")

// The largest element count dict, array and string accept: beyond it the pool's cap would
// refuse the storage anyway, so the request fails at once instead of trying.
constexpr int MaxCount = 1 << 24;

// Null gives false, so the result of popping an empty stack can be passed straight in, and a
// missing operand fails in the same way as one of the wrong kind.
bool Is(BasicAdobeObject* o, int kind) { return o && o->type == kind; }
bool IsBool(BasicAdobeObject* o) { return Is(o, T1_BOOL); }
bool IsProc(BasicAdobeObject* o) { return Is(o, T1_PROCEDURE); }
// The cast is unchecked: callers must have tested the object with IsBool first.
int Truth(BasicAdobeObject* o) { return static_cast<Bool*>(o)->value != 0; }
// Counts are integers: an Int's value, a Bool's, a Real's truncated.
bool Count(BasicAdobeObject* o, int* n) {
    // Null and other kinds are turned away before the conversion, so a missing count and, say, a
    // name both fail here.
    if (!o || (o->type != T1_INT && o->type != T1_REAL && o->type != T1_BOOL)) return false;
    *n = T1Integer(o);
    // Both ends are accepted: 0 and 16777216 pass, -1 and 16777217 fail. A Real of -0.5 truncates
    // to 0 and passes. On failure n may already have been written, so callers must use it only
    // after a true result.
    return *n >= 0 && *n <= MaxCount;
}

BasicStack& S(FontInterpreter* in) { return *in->operandStack; }

int PopOP::Execute(FontInterpreter* in) {
    if (S(in).count == 0) return 0;
    S(in).Pop();
    return 1;
}
// The stack does the work for these three, and its result becomes the operator's. For index, the
// number itself is popped first and then counts down from the new top: a b 1 index leaves a b a. A
// number equal to the count of remaining elements prints a range message and pushes nothing.
int DupOP::Execute(FontInterpreter* in) { return S(in).Dup(); }
int ExchOP::Execute(FontInterpreter* in) { return S(in).Exch(); }
int IndexOP::Execute(FontInterpreter* in) { return S(in).Index(); }
int MarkOP::Execute(FontInterpreter* in) {
    // Here, as in the other operators, new draws on the interpreter pool and gives null when the
    // pool is full, hence the test before the push. Objects are not deleted one by one; their
    // memory goes with the pool.
    Mark* m = new Mark("Mark");
    return m && S(in).Push(m);
}
// Pops down to and including the nearest mark: 1 mark 2 3 becomes 1. Without a mark the whole
// stack is emptied before the operator fails.
int ClearToMarkOP::Execute(FontInterpreter* in) {
    while (S(in).count > 0) {
        BasicAdobeObject* o = S(in).Pop();
        if (Is(o, T1_MARK)) return 1;
    }
    return 0;
}
int DictOP::Execute(FontInterpreter* in) {
    int n;
    if (!Count(S(in).Pop(), &n)) return 0;
    Dictionary* d = new Dictionary(unsigned(n));
    // A dictionary of size 0 has no storage to check. For any other size, null elements mean the
    // pool gave the object but refused its slots.
    return d && (n == 0 || d->elements) && S(in).Push(d);
}
int BeginOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* d = S(in).Pop();
    if (!Is(d, T1_DICTIONARY)) return 0;
    // currentDictionary must mirror the top of the dictionary stack, because def writes through
    // it. It is changed only after the push succeeds, so a failed begin leaves both as they were.
    if (!in->dictionaryStack->Push(d)) return 0;
    in->currentDictionary = static_cast<Dictionary*>(d);
    return 1;
}
int EndOP::Execute(FontInterpreter* in) {
    if (!in->dictionaryStack->Pop()) return 0;
    // The dictionary below the one just removed becomes current again. The cast relies on this
    // stack holding dictionaries only, which begin checks before it pushes. Ending the last one
    // fails.
    BasicAdobeObject* top = in->dictionaryStack->TopElement();
    if (!top) return 0;
    in->currentDictionary = static_cast<Dictionary*>(top);
    return 1;
}
int DefOP::Execute(FontInterpreter* in) {
    // The value lies on top of its key, as in /x 5 def, so it comes off first.
    BasicAdobeObject* value = S(in).Pop();
    BasicAdobeObject* key = S(in).Pop();
    if (!value || !key || !in->currentDictionary) return 0;
    if (key->type != T1_NAME) return 1; // a dictionary keeps names only; others are dropped
    // Put replaces an element of the same name in place and gives the value the key's name. An
    // object stored first as /first and then as /second is afterwards found as second only, even
    // in the dictionary that had it as first.
    return in->currentDictionary->Put(key, value);
}
int KnownOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* key = S(in).Pop();
    BasicAdobeObject* d = S(in).Pop();
    if (!key || !Is(d, T1_DICTIONARY)) return 0;
    // A Name carries its text as its value. A key of another kind is looked up by the name the
    // object itself bears, not by its value.
    const char* text = key->type == T1_NAME ? static_cast<char*>(key->getValue()) : key->name;
    Bool* b = new Bool(static_cast<Dictionary*>(d)->findElement(text) != nullptr);
    return b && S(in).Push(b);
}
// This pushes the dictionary itself, not a copy, so a later put into it changes what the program
// finds through the current dictionary.
int CurrentDictOP::Execute(FontInterpreter* in) {
    if (!in->currentDictionary) return 0;
    return S(in).Push(in->currentDictionary);
}
int SystemDictOP::Execute(FontInterpreter* in) {
    return S(in).Push(static_cast<Dictionary*>(in->systemDictionary));
}
int UserDictOP::Execute(FontInterpreter* in) {
    return S(in).Push(static_cast<Dictionary*>(in->userDictionary));
}
int PutOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* value = S(in).Pop();
    BasicAdobeObject* key = S(in).Pop();
    BasicAdobeObject* c = S(in).Pop();
    if (!value || !key || !c) return 0;
    switch (c->type) {
    case T1_DICTIONARY:
        // What the container's Put returns is ignored here and for arrays, so a refused store does
        // not stop the program: putting at index 10 of an array made with 10 array changes nothing
        // and still succeeds.
        static_cast<Dictionary*>(c)->Put(key, value);
        return 1;
    case T1_ARRAY:
        static_cast<Array*>(c)->Put(key, value);
        return 1;
    case T1_STRING:
    // Strings and procedures are accepted but left unchanged, so a program that patches them runs
    // on.
    case T1_PROCEDURE:
        return 1;
    default:
        return 0;
    }
}
int GetOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* key = S(in).Pop();
    BasicAdobeObject* c = S(in).Pop();
    if (!key || !c) return 0;
    switch (c->type) {
    case T1_DICTIONARY:
        return S(in).Push(static_cast<Dictionary*>(c)->Get(key));
    case T1_ARRAY:
        return S(in).Push(static_cast<Array*>(c)->Get(key));
    case T1_STRING:
        // A string yields a one-character string token, not a character code: index 2 of (abc)
        // gives the token c.
        return S(in).Push(static_cast<AString*>(c)->Get(key));
    default:
        return 0;
    }
}
int AStartOP::Execute(FontInterpreter* in) {
    Mark* m = new Mark("Mark");
    return m && S(in).Push(m);
}
int AStopOP::Execute(FontInterpreter* in) {
    BasicStack& s = S(in);
    // The mark is searched for without popping, so the elements can be copied in their original
    // order. With 9 [ 1 2 on the stack, count is 4, the mark is at 1, first is 2 and n is 2.
    int mark = s.count - 1;
    while (mark >= 0 && !Is(s[mark], T1_MARK)) --mark;
    const int first = mark + 1;
    const int n = s.count - first;
    Array* a = new Array(unsigned(n));
    // This check comes before anything is popped, so when the pool refuses the array the elements
    // are still on the stack.
    if (!a || (n > 0 && !a->elements)) return 0;
    // Copying from the lowest element up makes [ 1 2 ] hold 1 and then 2. The array was made with
    // exactly n slots, so it need not grow on the way.
    for (int i = first; i < s.count; ++i) a->Put(s[i]);
    while (s.count > first) s.Pop();
    if (mark < 0) return 0; // no mark: everything went into the array, which is not pushed
    // The mark is still on top at this point and must go before the array takes its place.
    s.Pop();
    return s.Push(a);
}
int ArrayOP::Execute(FontInterpreter* in) {
    int n;
    if (!Count(S(in).Pop(), &n)) return 0;
    Array* a = new Array(unsigned(n));
    return a && (n == 0 || a->elements) && S(in).Push(a);
}
int AstoreOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* top = S(in).Pop();
    if (!Is(top, T1_ARRAY)) return 0;
    Array* a = static_cast<Array*>(top);
    // The top of the stack is the last element, so slots are filled from the highest index down: 1
    // 2 3 stored into an array of three elements keeps the order 1 2 3. The array's present count
    // decides how many operands are taken.
    for (int i = a->count - 1; i >= 0; --i) a->PutAt(i, S(in).Pop());
    return S(in).Push(a);
}
int AloadOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* top = S(in).Pop();
    if (!Is(top, T1_ARRAY) && !IsProc(top)) return 0;
    // Each cast goes through the object's real class, so the compiler can find the BasicStack part
    // wherever it lies in that class. A wrong class here would give a wrong pointer.
    BasicStack* a = top->type == T1_ARRAY ? static_cast<BasicStack*>(static_cast<Array*>(top))
                                          : static_cast<BasicStack*>(static_cast<Procedure*>(top));
    for (int i = 0; i < a->count; ++i)
        if (!S(in).Push((*a)[i])) return 0;
    // The container ends up above its own elements: [ 1 2 ] aload leaves 1 2 and then the array.
    return S(in).Push(top);
}
int StringOP::Execute(FontInterpreter* in) {
    int n;
    if (!Count(S(in).Pop(), &n)) return 0;
    AString* s = new AString(unsigned(n));
    // Unlike dict and array, this needs a buffer even for a count of 0. The new string has size n
    // but length 0, which readstring depends on.
    return s && s->bytes && S(in).Push(s);
}
int EexecOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* f = S(in).Pop();
    if (!Is(f, T1_FILE)) return 0;
    // Only the file's filter setting changes. Nothing is executed from here; control goes back to
    // the caller, and closefile later sets the filter back to 0.
    static_cast<File*>(f)->SetFilter(1);
    return 1;
}
int IfOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* proc = S(in).Pop();
    BasicAdobeObject* b = S(in).Pop();
    if (!IsProc(proc) || !IsBool(b)) return 0;
    // The procedure's own result is passed on, so a failure inside it stops the program through
    // every enclosing if, ifelse or for. A false condition counts as success.
    return Truth(b) ? proc->Execute(in) : 1;
}
int IfElseOP::Execute(FontInterpreter* in) {
    // The operands come off in reverse: the false branch, the true branch, then the condition.
    BasicAdobeObject* p2 = S(in).Pop();
    BasicAdobeObject* p1 = S(in).Pop();
    BasicAdobeObject* b = S(in).Pop();
    if (!IsProc(p1) || !IsProc(p2) || !IsBool(b)) return 0;
    return Truth(b) ? p1->Execute(in) : p2->Execute(in);
}
int ForOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* proc = S(in).Pop();
    BasicAdobeObject* limit = S(in).Pop();
    BasicAdobeObject* increment = S(in).Pop();
    BasicAdobeObject* initial = S(in).Pop();
    if (!IsProc(proc) || !limit || !increment || !initial) return 0;
    // The wider type keeps the last addition from overflowing: with a limit of 2147483647 and a
    // step of 1, i reaches 2147483648 and the loop ends, where an int would overflow.
    const long long l = T1Integer(limit), step = T1Integer(increment);
    long long i = T1Integer(initial);
    // Counting upward only: a step of 0 or less would never reach the limit.
    if (step <= 0) return i > l;
    // The limit is included, so 0 1 3 runs the procedure with 0, 1, 2 and 3. Each pass takes a new
    // Int from a pool that does not reuse memory, so a very long loop ends in failure once the cap
    // is reached.
    for (; i <= l; i += step) {
        Int* v = new Int(int(i));
        if (!v || !S(in).Push(v)) return 0;
        if (!proc->Execute(in)) return 0;
    }
    return 1;
}
int EqOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* b = S(in).Pop();
    BasicAdobeObject* a = S(in).Pop();
    if (!a || !b) return 0;
    // The comparison is by kind as well as value: 3 and 3.0 are unequal. Two dictionaries print a
    // message and come out unequal, even when both are empty.
    Bool* r = new Bool(*b == *a);
    return r && S(in).Push(r);
}
int TrueOP::Execute(FontInterpreter* in) {
    Bool* r = new Bool(1);
    return r && S(in).Push(r);
}
int FalseOP::Execute(FontInterpreter* in) {
    Bool* r = new Bool(0);
    return r && S(in).Push(r);
}
int NotOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* b = S(in).Pop();
    if (!IsBool(b)) return 0;
    Bool* r = new Bool(!Truth(b));
    return r && S(in).Push(r);
}
int AndOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* b = S(in).Pop();
    BasicAdobeObject* a = S(in).Pop();
    if (!IsBool(a) || !IsBool(b)) return 0;
    Bool* r = new Bool(Truth(a) && Truth(b));
    return r && S(in).Push(r);
}
// The mark is set on the object itself, so everyone holding it sees the change. The operators here
// record the access value but do not consult it.
int SetAccess(FontInterpreter* in, int access) {
    BasicAdobeObject* o = S(in).Pop();
    if (!o) return 0;
    o->access = access;
    return S(in).Push(o);
}
int ReadOnlyOP::Execute(FontInterpreter* in) { return SetAccess(in, 1); }
int NoAccessOP::Execute(FontInterpreter* in) { return SetAccess(in, 2); }
int ExecuteOnlyOP::Execute(FontInterpreter* in) { return SetAccess(in, 3); }
int CurrentFileOP::Execute(FontInterpreter* in) {
    if (!in->fontFile) return 0;
    return S(in).Push(in->fontFile);
}
int CloseFileOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* f = S(in).Pop();
    if (!Is(f, T1_FILE)) return 0;
    static_cast<File*>(f)->SetFilter(0);
    return 1;
}
int ReadStringOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* s = S(in).Pop();
    BasicAdobeObject* f = S(in).Pop();
    if (!Is(s, T1_STRING) || !Is(f, T1_FILE)) return 0;
    AString* string = static_cast<AString*>(s);
    File* file = static_cast<File*>(f);
    // As many bytes as the string's size: a string fresh from the string operator holds none.
    const int n = string->size - string->length;
    for (int i = 0; i < n; ++i)
        if (!string->Put(char(file->ReadByte()))) return 0;
    Bool* t = new Bool(1);
    // The flag goes above the string, so the program can pop or test it and then find the string
    // on top.
    return t && S(in).Push(s) && S(in).Push(t);
}
int StandardEncodingOP::Execute(FontInterpreter* in) {
    // The array was built once with the system dictionary and is shared: each use pushes the same
    // object.
    return S(in).Push(dictionary->standardEncoding);
}
int ISOLatin1EncodingOP::Execute(FontInterpreter* in) {
    return S(in).Push(dictionary->isoLatin1Encoding);
}
int SymbolEncodingOP::Execute(FontInterpreter* in) {
    return S(in).Push(dictionary->symbolEncoding);
}
int DefineFontOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* font = S(in).Pop();
    BasicAdobeObject* key = S(in).Pop();
    if (!font || !key) return 0;
    if (!Is(font, T1_DICTIONARY)) return 0;
    // The font goes back on the stack before it is examined, so it is there for the program
    // whether or not it gets registered.
    if (!S(in).Push(font)) return 0;
    Dictionary* d = static_cast<Dictionary*>(font);
    if (key->type == T1_NAME && d->findElement("FontInfo") && d->findElement("FontMatrix") &&
        d->findElement("FontBBox")) {
        // Storing the font under its key is what lets findfont find it later.
        static_cast<Dictionary*>(in->fontDirectory)->Put(key, d);
        in->currentFontDictionary = d;
    } else {
        // An incomplete font, or a key that is not a name, is no error, but it also clears any
        // font chosen earlier: the last definefont decides which font is current.
        in->currentFontDictionary = nullptr;
    }
    return 1;
}
int FindFontOP::Execute(FontInterpreter* in) {
    BasicAdobeObject* key = S(in).Pop();
    if (!Is(key, T1_NAME)) return 0;
    return S(in).Push(static_cast<Dictionary*>(in->fontDirectory)
                          ->findElement(static_cast<char*>(key->getValue())));
}
int FontDirectoryOP::Execute(FontInterpreter* in) {
    return S(in).Push(static_cast<Dictionary*>(in->fontDirectory));
}
// As save pushes nothing and restore pops nothing, the pair leaves the operand stack balanced.
// bind leaves its procedure where it is.
int SaveOP::Execute(FontInterpreter*) { return 1; }
int RestoreOP::Execute(FontInterpreter*) { return 1; }
int BindOP::Execute(FontInterpreter*) { return 1; }
int VersionOP::Execute(FontInterpreter* in) {
    AString* s = new AString(0);
    return s && s->Put("1.0") && S(in).Push(s);
}

// Stores the operator under the name its constructor gave it, and yields false when the pool has
// no room for it.
template <class Op> bool Add(SystemDictionary* d) {
    Op* op = new Op(d);
    return op && d->Put(op);
}

} // namespace

SystemDictionary::SystemDictionary(FontInterpreter* in) : Dictionary(0), interpreter(in) {
    name = AllocString("systemdict");
    standardEncoding = BuildEncodingArray("StandardEncoding");
    isoLatin1Encoding = BuildEncodingArray("ISOLatin1Encoding");
    symbolEncoding = BuildEncodingArray("SymbolEncoding");
    // The chain stops at the first failure and leaves ok at 0 with only part of the operators
    // present, so ok must be checked before the dictionary is used. A 64 KB pool, for one, is too
    // small for the whole set.
    ok = standardEncoding && isoLatin1Encoding && symbolEncoding && Add<PopOP>(this) &&
         Add<DupOP>(this) && Add<ExchOP>(this) && Add<IndexOP>(this) && Add<MarkOP>(this) &&
         Add<ClearToMarkOP>(this) && Add<DictOP>(this) && Add<BeginOP>(this) &&
         Add<EndOP>(this) && Add<DefOP>(this) && Add<KnownOP>(this) &&
         Add<CurrentDictOP>(this) && Add<SystemDictOP>(this) && Add<UserDictOP>(this) &&
         Add<PutOP>(this) && Add<GetOP>(this) && Add<AStartOP>(this) && Add<AStopOP>(this) &&
         Add<ArrayOP>(this) && Add<AstoreOP>(this) && Add<AloadOP>(this) &&
         Add<StringOP>(this) && Add<EexecOP>(this) && Add<IfOP>(this) && Add<IfElseOP>(this) &&
         Add<ForOP>(this) && Add<EqOP>(this) && Add<TrueOP>(this) && Add<FalseOP>(this) &&
         Add<NotOP>(this) && Add<AndOP>(this) && Add<ReadOnlyOP>(this) &&
         Add<NoAccessOP>(this) && Add<ExecuteOnlyOP>(this) && Add<CurrentFileOP>(this) &&
         Add<CloseFileOP>(this) && Add<ReadStringOP>(this) && Add<StandardEncodingOP>(this) &&
         Add<ISOLatin1EncodingOP>(this) && Add<SymbolEncodingOP>(this) &&
         Add<DefineFontOP>(this) && Add<FindFontOP>(this) && Add<FontDirectoryOP>(this) &&
         Add<SaveOP>(this) && Add<RestoreOP>(this) && Add<BindOP>(this) && Add<VersionOP>(this);
}

#undef T1_OPERATOR_CLASS
