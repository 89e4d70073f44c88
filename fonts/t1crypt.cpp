// The eexec decryptor's text input and the building of encoding arrays.
#include "fonts/t1crypt.h"

#include "fonts/t1object.h"

#include <cstring>

int EexecDecryptor::DecryptAsciiByte(const char* text) {
    // Base-16 conversion that stops at the first non-digit, kept to the low 8 bits.
    unsigned v = 0;
    // Null text counts as text without digits, so v stays 0 and the key still moves on by one
    // byte.
    for (int i = 0; text && text[i]; ++i) {
        const char ch = text[i];
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            break;
        // The mask keeps v from growing with long text; only the low 8 bits count in the end, so
        // "1ab" reads as 0xab.
        v = (v << 4 | unsigned(d)) & 0xffffff;
    }
    const unsigned char c = static_cast<unsigned char>(v & 0xff);
    // The key's high byte is the mask. Right after a reset it is 55665 >> 8 = 217, so "ab" (171)
    // gives 114.
    const int plain = c ^ (r >> 8);
    r = uint16_t((c + r) * c1 + c2);
    return plain;
}

Array* BuildEncodingArray(const char* which) {
    Array* a = new Array(256);
    if (!a) return nullptr;
    const char* const* vector = nullptr;
    if (which && std::strcmp(which, "StandardEncoding") == 0)
        vector = StandardEncodingVector;
    else if (which && std::strcmp(which, "ISOLatin1Encoding") == 0)
        vector = ISOLatin1EncodingVector;
    else if (which && std::strcmp(which, "SymbolEncoding") == 0)
        vector = SymbolEncodingVector;
    if (vector) {
        for (int i = 0; i < 256; ++i) {
            // Keys are the character codes 0 to 255, values the glyph names.
            Name* n = new Name(vector[i]);
            Int* code = new Int(i);
            if (!n || !code) return nullptr;
            a->Put(code, n);
        }
    }
    a->marker = 1;
    return a;
}
