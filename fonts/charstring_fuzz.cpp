// Fuzz target for single charstrings: the input is the plain (unencrypted, lenIV -1) charstring
// of one glyph, decoded with the usual flex and hint-replacement subroutines 0 to 3 and with
// subroutine 4 and the base of a seac being the input itself (recursion). Any input must give
// the glyph or none, never an overrun of the point, flex or operand storage, a leak or a hang.
#include "fonts/glyph.h"
#include "fonts/t1charstring.h"
#include "fonts/t1crypt.h"
#include "fonts/t1interp.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Subroutines 0 to 3 as fonts carry them, in plain bytes: 3 0 callothersubr pop pop
// setcurrentpoint return; 0 1 callothersubr return; 0 2 callothersubr return; 3 1 3
// callothersubr pop callsubr return (numbers n encoded as n + 139).
const unsigned char Subr0[] = {142, 139, 12, 16, 12, 17, 12, 17, 12, 33, 11};
const unsigned char Subr1[] = {139, 140, 12, 16, 11};
const unsigned char Subr2[] = {139, 141, 12, 16, 11};
const unsigned char Subr3[] = {142, 140, 142, 12, 16, 12, 17, 10, 11};

AString* Bytes(const unsigned char* b, size_t n) {
    AString* s = new AString(0);
    if (s) s->Put(reinterpret_cast<const char*>(b), int(n));
    return s;
}
Name* N(const char* t) { return new Name(t); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FontInterpreter in(1u << 22);
    Dictionary* font = new Dictionary(0);
    Dictionary* priv = new Dictionary(0);
    Dictionary* cs = new Dictionary(0);
    Array* subrs = new Array(5);
    AString* glyph = Bytes(data, size);
    subrs->Put(Bytes(Subr0, sizeof Subr0));
    subrs->Put(Bytes(Subr1, sizeof Subr1));
    subrs->Put(Bytes(Subr2, sizeof Subr2));
    subrs->Put(Bytes(Subr3, sizeof Subr3));
    subrs->Put(glyph);
    priv->Put(N("Subrs"), subrs);
    priv->Put(N("lenIV"), new Int(-1));
    cs->Put(N("A"), glyph);
    cs->Put(N("acute"), glyph);
    font->Put(N("CharStrings"), cs);
    font->Put(N("Private"), priv);
    font->Put(N("Encoding"), BuildEncodingArray("StandardEncoding"));
    for (int i = 0; i < 2; ++i) {
        GFontChar* g = GfCharMake();
        if (in.decoder->DecodeString(font, "A", g)) GfCharEmpty(g);
        std::free(g);
    }
    return 0;
}
