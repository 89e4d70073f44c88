// The system dictionary with its 47 operators, the user dictionary and the font directory.
// The operators are the reduced PostScript a Type 1 font program needs: save, restore and bind
// do nothing, for counts upward only, not and and take booleans only, and counts are integers.
#pragma once

#include "fonts/t1object.h"

class Array;
class FontInterpreter;

class SystemDictionary : public Dictionary {
public:
    FontInterpreter* interpreter;
    Array* standardEncoding = nullptr;
    Array* isoLatin1Encoding = nullptr;
    Array* symbolEncoding = nullptr;
    int ok = 0; // 1 when the encodings and every operator were made
    explicit SystemDictionary(FontInterpreter* interpreter);
};

class UserDictionary : public Dictionary {
public:
    FontInterpreter* interpreter;
    explicit UserDictionary(FontInterpreter* in);
};

class FontDirectory : public Dictionary {
public:
    FontInterpreter* interpreter;
    explicit FontDirectory(FontInterpreter* in);
};

class InternalOperator : public BasicAdobeObject {
public:
    SystemDictionary* dictionary;
    FontInterpreter* interpreter;
    InternalOperator(SystemDictionary* d, const char* name);
    int Execute(FontInterpreter*) override = 0;
    void* getValue() override { return nullptr; }
};

// The number of operators the system dictionary holds.
constexpr int T1OperatorCount = 47;
