// Fuzz target for whole font programs: any input must end in a font or none, with every glyph
// request answered or refused, never an overrun, a leak or a hang.
#include "fonts/glyph.h"
#include "fonts/type1.h"

#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = testsupport::FuzzScratchFile();
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (Type1FontHandle* h = AdobeType1Open(path, EncodingVector(size % 3))) {
        AdobeType1NGlyphs(h);
        while (h->nextCode < 255)
            if (GFontChar* g = AdobeType1NextGlyphs(h)) {
                GfCharEmpty(g);
                std::free(g);
            }
        AdobeType1Close(h);
    }
    return 0;
}
