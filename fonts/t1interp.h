// The Type 1 font interpreter: runs a font program as a reduced PostScript program (tokens
// from the font file, objects of the object model, names looked up down the dictionary stack
// and executed), hands the font's header values back in a Type1FontHandle, then builds glyphs on
// request, one character code at a time, through the charstring decoder. One interpreter exists
// at a time in the process; fonts/type1.h holds the four entry points the font engine calls.
#pragma once

#include "fonts/t1object.h"
#include "fonts/type1.h"

class AllocPool;
class CharStringDecoder;
class File;
class SystemDictionary;
class UserDictionary;
class FontDirectory;
struct GFontChar;

// Token classes of TokenType.
enum T1TokenClass : int {
    T1_LITERAL = 0,
    T1_INTEGER = 1,
    T1_REALNUM = 2,
    T1_RADIX = 3,
    T1_STRINGSTART = 4,
    T1_HEXSTART = 6,
    T1_HEXEND = 7,
    T1_PROCSTART = 10,
    T1_PROCEND = 11,
    T1_COMMENT = 12,
    T1_COMMAND = 13,
};

class FontInterpreter {
public:
    // How deep procedures may run inside each other before the program fails.
    static constexpr int MaxRunDepth = 256;

    SystemDictionary* systemDictionary = nullptr;
    UserDictionary* userDictionary = nullptr;
    FontDirectory* fontDirectory = nullptr;
    Dictionary* currentDictionary = nullptr;
    Dictionary* currentFontDictionary = nullptr;
    AString* currentHexString = nullptr;
    BasicStack* operandStack = nullptr;
    BasicStack* dictionaryStack = nullptr;
    int procedureDepth = 0;
    int hexStringDepth = 0;
    int literalName = 0;
    int skipMode = 0;
    int skipBracketDepth = 0;
    File* fontFile = nullptr;
    CharStringDecoder* decoder = nullptr;
    EncodingVector encodingMode = ENCODING_STANDARD;
    int runDepth = 0;
    int ok = 0; // 1 when everything the constructor makes was made

    explicit FontInterpreter(size_t poolCap = 0);
    ~FontInterpreter();
    FontInterpreter(const FontInterpreter&) = delete;
    FontInterpreter& operator=(const FontInterpreter&) = delete;

    void Init();
    Type1FontHandle* OpenFont(const char* path, EncodingVector encoding);
    int processToken(char* token);
    static int TokenType(const char* token);
    int DoLiteralName(const char* token);
    int DoStringB(const char* token);
    int DoXStringB(const char* token);
    int DoXStringE(const char* token);
    int DoXString(const char* token);
    int DoProcedureB(const char* token);
    int DoProcedureE(const char* token);
    int DoInteger(const char* token);
    int DoReal(const char* token);
    int DoRadix(const char* token);
    int DoComment(const char*) { return 1; }
    int DoWorkAround(const char* token);
    int DoCommand(const char* token);
    BasicAdobeObject* SearchDictionary(const char* name);
    int NGlyphs(Type1FontHandle* handle);
    GFontChar* GetNextGlyphs(Type1FontHandle* handle);
    GFontChar* BuildChar(int code);
    int CheckCharString(int code, char** name);
    int CloseFont(Type1FontHandle* handle);
    void stool();

    // The bound on nested procedure runs (BasicStack::Execute).
    bool EnterProcedure();
    void LeaveProcedure() { --runDepth; }

    // Pool bytes in use (for the benchmark's report).
    size_t PoolBytes() const;

private:
    AllocPool* pool = nullptr;
    Dictionary* findFont(Type1FontHandle* handle);
};

// The interpreter the entry points hold, none between fonts (tests look at it).
extern FontInterpreter* T1Interpreter;
