// Type 1 decryption (the eexec section and the charstrings, with the published constants) and
// the three built-in encoding vectors from which the interpreter builds its encoding arrays.
#pragma once

#include <cstdint>

class Array;

class Decryptor {
public:
    virtual void reset() = 0;

protected:
    Decryptor() = default;
    ~Decryptor() = default;
    uint16_t c1 = 52845;
    uint16_t c2 = 22719;
};

class EexecDecryptor final : public Decryptor {
public:
    EexecDecryptor() { reset(); }
    void reset() override { r = 55665; }
    // The plain byte of one cipher byte given as hexadecimal text (one or two digits; reading
    // stops at the first character that is no digit, none at all gives 0).
    virtual int DecryptAsciiByte(const char* text);
    uint16_t r = 55665;
};

class CharStringDecryptor final : public Decryptor {
public:
    CharStringDecryptor() { reset(); }
    void reset() override { r = 4330; }
    virtual int DecryptByte(unsigned char c) {
        const int plain = c ^ (r >> 8);
        r = uint16_t((c + r) * c1 + c2);
        return plain;
    }
    uint16_t r = 4330;
};

extern const char* const StandardEncodingVector[256];
extern const char* const ISOLatin1EncodingVector[256];
extern const char* const SymbolEncodingVector[256];

// A new Array of 256 Names for "StandardEncoding", "ISOLatin1Encoding" or "SymbolEncoding"; an
// empty Array for any other text; marker 1 in every case. None when the pool refuses.
Array* BuildEncodingArray(const char* which);
