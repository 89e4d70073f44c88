// t1dump: reads a Type 1 font program with the interpreter and lists, per character code from
// 32 to 254, the glyph name, the advance and every contour's control points:
//   font <name> <glyph count>
//   glyph <code> <name> <x advance> <y advance> <contour count>
//   contour <point count>
//   point <segment kind> <in x> <in y> <x> <y> <out x> <out y>
// Usage: t1dump [-e standard|latin1|symbol] font
#include "channel/curve.h"
#include "fonts/glyph.h"
#include "fonts/type1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    EncodingVector encoding = ENCODING_STANDARD;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "-e") == 0) {
        const char* e = argv[arg + 1];
        if (std::strcmp(e, "latin1") == 0)
            encoding = ENCODING_ISOLATIN1;
        else if (std::strcmp(e, "symbol") == 0)
            encoding = ENCODING_SYMBOL;
        else if (std::strcmp(e, "standard") != 0) {
            std::fprintf(stderr, "t1dump: unknown encoding %s\n", e);
            return 2;
        }
        arg += 2;
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: t1dump [-e standard|latin1|symbol] font\n");
        return 2;
    }
    Type1FontHandle* font = AdobeType1Open(argv[arg], encoding);
    if (!font) {
        std::fprintf(stderr, "t1dump: %s: not a Type 1 font program we can read\n", argv[arg]);
        return 1;
    }
    std::printf("font %s %d\n", font->fontName, AdobeType1NGlyphs(font));
    while (font->nextCode < 255) {
        const int code = font->nextCode;
        GFontChar* g = AdobeType1NextGlyphs(font);
        if (!g) continue;
        std::printf("glyph %d %s %.9g %.9g %d\n", code, g->name, double(g->width),
                    double(g->yAdvance), g->contourCount);
        for (int c = 0; c < g->contourCount; ++c) {
            CrvRecord* curve = g->contours[c];
            std::printf("contour %d\n", curve->npoints);
            for (int i = 0; i < curve->npoints; ++i) {
                int kind;
                float in[4], at[4], out[4];
                CrvGetPoint(curve, i, &kind, in, at, out);
                std::printf("point %d %.9g %.9g %.9g %.9g %.9g %.9g\n", kind, double(in[0]),
                            double(in[1]), double(at[0]), double(at[1]), double(out[0]),
                            double(out[1]));
            }
        }
        GfCharEmpty(g);
        std::free(g);
    }
    AdobeType1Close(font);
    return 0;
}
