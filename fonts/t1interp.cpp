// The font interpreter: token classes and handlers, opening a font, glyph requests and the four
// entry points.
#include "fonts/t1interp.h"

#include "fonts/glyph.h"
#include "fonts/t1charstring.h"
#include "fonts/t1file.h"
#include "fonts/t1operators.h"
#include "fonts/t1pool.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Runs a font program token by token against an operand stack and a dictionary stack, then answers
// glyph requests from the dictionaries that run left behind. OpenFont feeds each token to
// processToken, whose handlers push objects or execute what a name stands for, and copies the
// checked header values into a heap handle. Later requests find the font again by the handle's
// name and decode one code at a time. This pointer is set by the first open and is null again
// after a failed open or a close, so a handle is of use only between the two.
FontInterpreter* T1Interpreter = nullptr;

namespace {
// A null source gives an empty string, so a null result means only that memory ran out. The caller
// frees the copy with free.
char* HeapCopy(const char* s) {
    if (!s) s = "";
    const size_t n = std::strlen(s) + 1;
    char* c = static_cast<char*>(std::malloc(n));
    if (c) std::memcpy(c, s, n);
    return c;
}
} // namespace

FontInterpreter::FontInterpreter(size_t poolCap) {
    pool = new (std::nothrow) AllocPool(poolCap ? poolCap : AllocPool::DefaultCap);
    // Set before the first interpreter object is made, since those objects live in this pool.
    allocPool = pool;
    operandStack = new BasicStack(0);
    dictionaryStack = new BasicStack(0);
    // An early return leaves ok at 0, and OpenFont then refuses to run.
    if (!pool || !operandStack || !dictionaryStack) return;
    decoder = new (std::nothrow) CharStringDecoder;
    systemDictionary = new SystemDictionary(this);
    // The system dictionary goes in first and so lies at the bottom: SearchDictionary starts at
    // the top, and a user entry hides a system entry of the same name.
    if (systemDictionary) dictionaryStack->Push(systemDictionary);
    userDictionary = new UserDictionary(this);
    if (userDictionary) dictionaryStack->Push(userDictionary);
    fontDirectory = new FontDirectory(this);
    // The count of 2 also catches a push that failed although both dictionaries were made.
    ok = decoder && decoder->ok && systemDictionary && systemDictionary->ok && userDictionary &&
         fontDirectory && dictionaryStack->count == 2;
    Init();
}

FontInterpreter::~FontInterpreter() {
    delete operandStack;
    delete dictionaryStack;
    // The File object lies in the pool, so its stream has to be closed while the pool still
    // exists. After a finished OpenFont the pointer is null and there is nothing to close.
    if (fontFile) fontFile->Close();
    delete decoder;
    // The pool goes last, with every interpreter object in it.
    if (allocPool == pool) allocPool = nullptr;
    delete pool;
}

size_t FontInterpreter::PoolBytes() const { return pool ? pool->Used() : 0; }

// Resets the parser state only; both stacks and the dictionaries keep their contents.
// skipBracketDepth is left out because DoLiteralName zeroes it whenever it turns skipMode on.
void FontInterpreter::Init() {
    currentHexString = nullptr;
    currentDictionary = nullptr;
    currentFontDictionary = nullptr;
    fontFile = nullptr;
    procedureDepth = 0;
    hexStringDepth = 0;
    literalName = 0;
    skipMode = 0;
    encodingMode = ENCODING_STANDARD;
    runDepth = 0;
}

// A refused entry leaves the counter as it was, so LeaveProcedure may be called only after a true
// result.
bool FontInterpreter::EnterProcedure() {
    if (runDepth >= MaxRunDepth) return false;
    ++runDepth;
    return true;
}

int FontInterpreter::TokenType(const char* t) {
    const char c = t[0];
    int byFirst;
    switch (c) {
    case '/': byFirst = T1_LITERAL; break;
    case '(': byFirst = T1_STRINGSTART; break;
    case '<': byFirst = T1_HEXSTART; break;
    case '>': byFirst = T1_HEXEND; break;
    case '{': byFirst = T1_PROCSTART; break;
    case '}': byFirst = T1_PROCEND; break;
    case '%': byFirst = T1_COMMENT; break;
    default: byFirst = T1_COMMAND; break;
    }
    const bool digit = c >= '0' && c <= '9';
    const bool sign = c == '+' || c == '-';
    // This test comes before the radix test, so the order decides some tokens: 16#FF has no point,
    // e or E and goes on to be a radix number, while 16#FE is classed as real.
    if ((digit || sign || c == '.') && std::strpbrk(t, ".eE")) return T1_REALNUM;
    if (digit || sign) {
        if (std::strchr(t, '#')) return digit ? T1_RADIX : byFirst;
        // A sign standing alone counts as an integer, and DoInteger reads it as 0.
        if (sign && t[1] == '\0') return T1_INTEGER;
        // A letter or punctuation mark after the first character makes the token a name again: 12
        // is an integer, but 1a and -| are commands.
        for (const char* p = sign ? t + 1 : t; *p; ++p)
            if (std::isalpha(static_cast<unsigned char>(*p)) ||
                std::ispunct(static_cast<unsigned char>(*p)))
                return byFirst;
        return T1_INTEGER;
    }
    return byFirst;
}

// Three states are tried in order: skipping the font's OtherSubrs, taking the token after a slash
// as a name whatever it looks like, and the normal dispatch by class. A result of 0 ends the
// program.
int FontInterpreter::processToken(char* token) {
    if (skipMode) return DoWorkAround(token);
    if (literalName) {
        if (!DoLiteralName(token)) return 0;
    } else {
        // Inside a hexadecimal string the digits also look like integers, reals or commands. With
        // plain false those handlers are passed over, and the text reaches DoXString at the end of
        // this method.
        const bool plain = hexStringDepth == 0;
        switch (TokenType(token)) {
        case T1_LITERAL:
            if (plain) literalName = 1;
            break;
        case T1_INTEGER:
            if (plain && !DoInteger(token)) return 0;
            break;
        case T1_REALNUM:
            if (plain && !DoReal(token)) return 0;
            break;
        case T1_RADIX:
            if (plain && !DoRadix(token)) return 0;
            break;
        case T1_STRINGSTART:
            if (!DoStringB(token)) return 0;
            break;
        case T1_HEXSTART:
            if (!DoXStringB(token)) return 0;
            break;
        case T1_HEXEND:
            if (!DoXStringE(token)) return 0;
            break;
        case T1_PROCSTART:
            if (plain && !DoProcedureB(token)) return 0;
            break;
        case T1_PROCEND:
            if (plain && !DoProcedureE(token)) return 0;
            break;
        case T1_COMMENT:
            DoComment(token);
            break;
        default:
            if (plain && !DoCommand(token)) return 0;
            break;
        }
    }
    // The depth is read again after the dispatch: the opening bracket has already raised it, and
    // the closing one has lowered it to 0, so that one no longer gets here.
    if (hexStringDepth > 0) return DoXString(token);
    return 1;
}

int FontInterpreter::DoInteger(const char* t) {
    Int* o = new Int(int(std::strtol(t, nullptr, 10)));
    return o && operandStack->Push(o);
}

int FontInterpreter::DoReal(const char* t) {
    float v = 0;
    // Reading stops at the first character that cannot belong to the number, so 16#FE gives 16. If
    // nothing can be read, v stays 0.
    std::sscanf(t, "%g", &v);
    Real* o = new Real(v);
    return o && operandStack->Push(o);
}

int FontInterpreter::DoRadix(const char* t) {
    const int base = int(std::strtol(t, nullptr, 10));
    // Only tokens classed T1_RADIX come here, and that class requires a #, so strchr finds one.
    // 16#FF splits into base 16 and digits FF, giving 255.
    const char* digits = std::strchr(t, '#') + 1;
    // strtol takes bases 2 to 36 here; a base outside that range pushes 0 and does not fail the
    // program.
    long v = (base >= 2 && base <= 36) ? std::strtol(digits, nullptr, base) : 0;
    Int* o = new Int(int(v));
    return o && operandStack->Push(o);
}

int FontInterpreter::DoLiteralName(const char* t) {
    // Cleared first, so the flag covers exactly one token on each way out.
    literalName = 0;
    // Compares the first ten characters only, so a longer name with this beginning starts the skip
    // too. The name is not pushed here; DoWorkAround pushes it together with its replacement
    // value.
    if (std::strncmp(t, "OtherSubrs", 10) == 0) {
        skipMode = 1;
        skipBracketDepth = 0;
        return 1;
    }
    Name* n = new Name(t);
    return n && n->name && operandStack->Push(n);
}

int FontInterpreter::DoWorkAround(const char* t) {
    if (std::strcmp(t, "[") == 0) ++skipBracketDepth;
    if (std::strcmp(t, "]") == 0) --skipBracketDepth;
    // For [{}{ [ ] 3 }] the depth runs 1, 2, 1, 0, and the last bracket ends the skip. A first
    // token that is no opening bracket leaves the depth at 0, so only that token is swallowed.
    if (skipBracketDepth > 0) return 1;
    // The font's own OtherSubrs become four empty procedures: the charstring decoder carries
    // out the other-subroutine numbers itself.
    skipMode = 0;
    Name* n = new Name("OtherSubrs");
    Array* a = new Array(4);
    if (!n || !a || !a->elements) return 0;
    for (int i = 0; i < 4; ++i) {
        Procedure* p = new Procedure(0);
        if (!p || !a->Put(p)) return 0;
    }
    // The name goes below the array, the order in which a key and its value would have been left
    // by the font's own text.
    return operandStack->Push(n) && operandStack->Push(a);
}

int FontInterpreter::DoStringB(const char*) {
    AString* s = new AString(0);
    if (!s || !s->bytes || !fontFile) return 0;
    // The body is read straight from the file, not as tokens, so blanks and nested parentheses
    // stay part of the string.
    if (!fontFile->ReadString(*s)) return 0; // the literal ran into the end of the file
    return operandStack->Push(s);
}

int FontInterpreter::DoXStringB(const char*) {
    if (++hexStringDepth == 1) {
        currentHexString = new AString(0);
        if (!currentHexString || !currentHexString->bytes) return 0;
        // The string is pushed while still empty and filled in place through currentHexString as
        // the digits arrive. An inner opening bracket only raises the depth.
        return operandStack->Push(currentHexString);
    }
    return 1;
}

int FontInterpreter::DoXStringE(const char*) {
    if (--hexStringDepth == 0) currentHexString = nullptr;
    if (hexStringDepth < 0) {
        // The program is refused; the rest of the workstation goes on.
        std::fputs("Error : Unbalanced <> in Xstring\n", stdout);
        hexStringDepth = 0;
        return 0;
    }
    return 1;
}

int FontInterpreter::DoXString(const char* t) {
    if (t[0] == '<' || t[0] == '>') return 1;
    // Digits are appended as text without the blanks between tokens: <41 4 2> becomes the
    // characters 4142, not two bytes.
    return currentHexString && currentHexString->Put(t);
}

int FontInterpreter::DoProcedureB(const char*) {
    Procedure* p = new Procedure(0);
    if (!p) return 0;
    // The nesting depth serves as the mark by which DoProcedureE finds this object again. Until
    // then the body's objects pile up above it on the operand stack.
    p->id = ++procedureDepth;
    return operandStack->Push(p);
}

int FontInterpreter::DoProcedureE(const char*) {
    if (procedureDepth <= 0) return 0; // a "}" without "{"
    BasicStack& s = *operandStack;
    // The search runs from the top because closed procedures keep their id. In { 1 } { 2 } both
    // have id 1, and the upper one is the one still open.
    int at = s.count - 1;
    while (at >= 0 && !(s[at] && s[at]->type == T1_PROCEDURE &&
                        static_cast<Procedure*>(s[at])->id == procedureDepth))
        --at;
    if (at < 0) return 0;
    Procedure* p = static_cast<Procedure*>(s[at]);
    // Filled from the bottom up to keep program order, and only then popped. In { 1 { 2 } } the
    // inner brace gathers 2, and the outer one gathers 1 and the finished inner procedure.
    for (int i = at + 1; i < s.count; ++i)
        if (!p->Put(s[i])) return 0;
    while (s.count > at + 1) s.Pop();
    --procedureDepth;
    return 1;
}

BasicAdobeObject* FontInterpreter::SearchDictionary(const char* n) {
    for (int i = dictionaryStack->count - 1; i >= 0; --i) {
        BasicAdobeObject* d = (*dictionaryStack)[i];
        if (!d || d->type != T1_DICTIONARY) continue;
        if (BasicAdobeObject* o = static_cast<Dictionary*>(d)->findElement(n)) return o;
    }
    return nullptr;
}

int FontInterpreter::DoCommand(const char* t) {
    // Inside braces a name is stored, not looked up, so a procedure can mention a name that is
    // defined only later.
    if (procedureDepth > 0) {
        StringToken* s = new StringToken(t);
        return s && s->name && operandStack->Push(s);
    }
    BasicAdobeObject* o = SearchDictionary(t);
    if (!o) {
        std::printf("Font interpreter: Unknowed token! <%s>\n", t);
        return 0;
    }
    return o->Execute(this);
}

Type1FontHandle* FontInterpreter::OpenFont(const char* path, EncodingVector encoding) {
    // Works even when the constructor gave up early, since it touches no stack or dictionary.
    Init();
    if (!ok) return nullptr;
    File* file = new File(path, "r");
    if (!file) return nullptr;
    if (!file->opened) {
        file->Close();
        return nullptr;
    }
    fontFile = file;
    char token[T1TokenSize];
    bool good = false;
    Bool* t1 = new Bool(0, "test");
    Bool* t2 = new Bool(0, "test");
    if (t1 && t2 && operandStack->Push(t1) && operandStack->Push(t2)) {
        for (;;) {
            if (file->eof()) {
                good = true;
                // Reaching the end of the file is the only success; a failed read or a refused
                // token leaves good false.
                break;
            }
            if (!file->ReadToken(token)) break;
            // A token that ran into the end of the file may be cut short, so it is dropped without
            // being processed.
            if (file->eof()) {
                good = true;
                break;
            }
            if (!processToken(token)) break;
        }
    }
    file->Close();
    // The object stays in the pool, but nothing may read from it any more; DoStringB refuses while
    // this is null.
    fontFile = nullptr;
    if (!good || !currentFontDictionary) return nullptr;
    // Set after the run because Init put the standard encoding back at the start.
    encodingMode = encoding;

    Dictionary* f = currentFontDictionary;
    BasicAdobeObject* matrix = f->findElement("FontMatrix");
    BasicAdobeObject* box = f->findElement("FontBBox");
    BasicAdobeObject* info = f->findElement("FontInfo");
    // A matrix of six numbers and a box of four: anything else is no font we can place.
    if (!matrix || matrix->type != T1_ARRAY || static_cast<Array*>(matrix)->count != 6) return nullptr;
    // Checked here so that the conversions into the handle below meet numbers only.
    for (int i = 0; i < 6; ++i) {
        BasicAdobeObject* e = (*static_cast<Array*>(matrix))[i];
        if (!e || (e->type != T1_INT && e->type != T1_REAL)) return nullptr;
    }
    BasicStack* boxStack = nullptr;
    // A box may be written in square brackets or in braces; either way its entries are read as a
    // BasicStack. Of more than four entries the topmost four count.
    if (box && box->type == T1_ARRAY) boxStack = static_cast<Array*>(box);
    if (box && box->type == T1_PROCEDURE) boxStack = static_cast<Procedure*>(box);
    if (!boxStack || boxStack->count < 4) return nullptr;
    for (int i = boxStack->count - 4; i < boxStack->count; ++i) {
        BasicAdobeObject* e = (*boxStack)[i];
        if (!e || (e->type != T1_INT && e->type != T1_REAL)) return nullptr;
    }
    Dictionary* fi = info && info->type == T1_DICTIONARY ? static_cast<Dictionary*>(info) : nullptr;

    // The handle and its names are made outside the pool and belong to CloseFont, which frees
    // them. Zeroed memory stands for the values that a font leaves out.
    Type1FontHandle* h = static_cast<Type1FontHandle*>(std::calloc(1, sizeof(Type1FontHandle)));
    if (!h) return nullptr;
    h->fontName = HeapCopy(f->name);
    BasicAdobeObject* full = fi ? fi->findElement("FullName") : nullptr;
    h->fullName = HeapCopy(full && full->type == T1_STRING ? static_cast<AString*>(full)->bytes
                                                            : f->name);
    if (!h->fontName || !h->fullName) {
        std::free(h->fontName);
        std::free(h->fullName);
        std::free(h);
        return nullptr;
    }
    if (BasicAdobeObject* id = f->findElement("UniqueID")) h->uniqueId = T1Integer(id);
    for (int i = 0; i < 6; ++i) h->fontMatrix[i] = static_cast<Array*>(matrix)->Get(i);
    // Filled from the last entry back: {0 -10 500 700} puts 700 in fontBox[3] and 0 in fontBox[0].
    for (int i = 0; i < 4; ++i) h->fontBox[3 - i] = T1Integer((*boxStack)[boxStack->count - 1 - i]);
    if (fi) {
        h->italicAngle = T1Number(fi->findElement("ItalicAngle"));
        h->underlinePosition = T1Number(fi->findElement("UnderlinePosition"));
        h->underlineThickness = T1Number(fi->findElement("UnderlineThickness"));
        BasicAdobeObject* fixed = fi->findElement("isFixedPitch");
        h->fixedPitch = fixed && fixed->type == T1_BOOL && static_cast<Bool*>(fixed)->value ? 1 : 0;
    }
    h->nextCode = 32;
    return h;
}

// Looks the font up by name on each call, so a handle whose font was cleared from the directory
// gives null and not an old pointer.
Dictionary* FontInterpreter::findFont(Type1FontHandle* h) {
    if (!h || !fontDirectory) return nullptr;
    BasicAdobeObject* o = fontDirectory->findElement(h->fontName);
    return o && o->type == T1_DICTIONARY ? static_cast<Dictionary*>(o) : nullptr;
}

int FontInterpreter::NGlyphs(Type1FontHandle* h) {
    Dictionary* f = findFont(h);
    if (!f) return 0;
    BasicAdobeObject* cs = f->findElement("CharStrings");
    if (!cs || cs->type != T1_DICTIONARY) return 0;
    return static_cast<Dictionary*>(cs)->count;
}

GFontChar* FontInterpreter::GetNextGlyphs(Type1FontHandle* h) {
    if (!h) return nullptr;
    Dictionary* f = findFont(h);
    if (f) currentFontDictionary = f;
    // The code advances even when no glyph results, so a null result does not mean the end; the
    // caller decides when to stop.
    const int code = h->nextCode++;
    if (!f) return nullptr;
    return BuildChar(code);
}

int FontInterpreter::CheckCharString(int code, char** glyphName) {
    if (!currentFontDictionary) return 0;
    BasicAdobeObject* e = currentFontDictionary->findElement("Encoding");
    if (!e || e->type != T1_ARRAY) return 0;
    // Compares objects, not contents: only a font that uses the shared standard table is switched
    // to ISO Latin 1. A font with an encoding array of its own keeps it.
    if (encodingMode == ENCODING_ISOLATIN1 && e == systemDictionary->standardEncoding)
        e = systemDictionary->isoLatin1Encoding;
    Array* a = static_cast<Array*>(e);
    if (code < 0 || code >= a->count) return 0;
    BasicAdobeObject* n = (*a)[code];
    if (!n || n->type != T1_NAME) return 0;
    *glyphName = static_cast<char*>(n->getValue());
    return *glyphName != nullptr;
}

GFontChar* FontInterpreter::BuildChar(int code) {
    char* glyphName = nullptr;
    if (!CheckCharString(code, &glyphName)) return nullptr;
    GFontChar* g = GfCharMake();
    if (!g) return nullptr;
    g->code = code;
    g->name = HeapCopy(glyphName);
    // The name is copied because glyphName points into an interpreter object, while the glyph is
    // handed to the caller. On success the caller owns the glyph; on failure its contents and then
    // the shell are released below.
    GFontChar* r = g->name ? decoder->DecodeString(currentFontDictionary, glyphName, g) : nullptr;
    if (!r) {
        GfCharEmpty(g);
        std::free(g);
    }
    return r;
}

int FontInterpreter::CloseFont(Type1FontHandle* h) {
    if (!fontDirectory) return 0;
    // Clears the whole directory, not just the entry for h, which fits one open font at a time. A
    // null handle still clears everything and gives 1.
    fontDirectory->Clear();
    if (userDictionary) userDictionary->Clear();
    operandStack->Clear();
    currentFontDictionary = nullptr;
    if (h) {
        std::free(h->fontName);
        std::free(h->fullName);
        std::free(h);
    }
    return 1;
}

void FontInterpreter::stool() {
    std::printf("***************************Operand stack*****************************\n");
    operandStack->print(1);
    std::printf("\n**************************Dict**************************************\n");
    dictionaryStack->print(1);
}

// ---- entry points ----

namespace {
// An entry point called while another runs (from a second thread, or from inside the
// interpreter) breaks the one-interpreter contract.
bool busy = false;
// A check and not a lock: it never waits, and it does nothing where asserts are compiled out. The
// destructor lowers the flag on every return path.
struct Busy {
    Busy() {
        assert(!busy && "Type 1 entry point called while another runs");
        busy = true;
    }
    ~Busy() { busy = false; }
};
} // namespace

Type1FontHandle* AdobeType1Open(const char* path, EncodingVector encoding) {
    Busy guard;
    if (!T1Interpreter) T1Interpreter = new (std::nothrow) FontInterpreter;
    if (!T1Interpreter) return nullptr;
    Type1FontHandle* h = path ? T1Interpreter->OpenFont(path, encoding) : nullptr;
    if (!h) {
        // A failed open takes the interpreter with it, so the next one starts with a fresh pool
        // and fresh stacks.
        delete T1Interpreter;
        T1Interpreter = nullptr;
        return nullptr;
    }
    h->nextCode = 32;
    return h;
}

int AdobeType1NGlyphs(Type1FontHandle* h) {
    Busy guard;
    return T1Interpreter ? T1Interpreter->NGlyphs(h) : 0;
}

GFontChar* AdobeType1NextGlyphs(Type1FontHandle* h) {
    Busy guard;
    return T1Interpreter ? T1Interpreter->GetNextGlyphs(h) : nullptr;
}

int AdobeType1Close(Type1FontHandle* h) {
    Busy guard;
    // CloseFont needs the dictionaries and stacks, so it runs before the interpreter is deleted.
    const int r = T1Interpreter ? T1Interpreter->CloseFont(h) : 0;
    delete T1Interpreter;
    T1Interpreter = nullptr;
    return r;
}

// Takes no Busy guard, unlike the other entry points, and gives 0 between fonts.
unsigned long AdobeType1PoolBytes() { return T1Interpreter ? T1Interpreter->PoolBytes() : 0; }
