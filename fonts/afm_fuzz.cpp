// Fuzz target for AFM files: any input read over a small font record must end with the record
// whole (widths, boxes and kern pairs of glyphs that exist), never an overrun, a leak or a hang.
#include "fonts/gfread.h"

#include "channel/curve.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = testsupport::FuzzScratchFile();
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    GfFont* font = GfFontMake();
    if (!font) return 0;
    const char* names[] = {"space", "A", "V", "B"};
    const int codes[] = {32, 65, 86, 66};
    font->glyphs = static_cast<GFontChar*>(std::calloc(4, sizeof(GFontChar)));
    font->glyphCount = 4;
    for (int i = 0; i < 4; ++i) {
        font->glyphs[i].code = codes[i];
        font->glyphs[i].name = strdup(names[i]);
        font->glyphs[i].width = 500;
    }
    GfFontIndexCodes(font);
    GfReadAdobeFM(path, font);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < font->glyphs[i].kernCount; ++k)
            if (!GfCharIndex(font, font->glyphs[i].kernPairs[k].second)) std::abort();
    GfKill(font, nullptr);
    return 0;
}
