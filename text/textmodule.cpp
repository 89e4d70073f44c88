// Text module start-up: the font kit over the font engine, and the generator.
#include "text/textmodule.h"

#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "fonts/fontlist.h"
#include "fonts/gfdraw.h"
#include "fonts/gfont.h"
#include "text/txedit.h"
#include "text/txfile.h"
#include "text/txgen.h"

#include <cstdio>
#include <cstring>

namespace {

GFont* handle(void* instance) {
    return static_cast<GFont*>(instance);
}

void draw(void* i, int code) {
    GFontDraw(handle(i), code);
}
void render(void* i, int code) {
    GFontRender(handle(i), code);
}
void drawOut(void* i, int code) {
    GFontDrawOut(handle(i), code);
}
void renderOut(void* i, int code) {
    GFontRenderOut(handle(i), code);
}
void under(void* i, float x0, float x1) {
    GFontDrawUnder(handle(i), x0, x1);
}
void underOut(void* i, float x0, float x1) {
    GFontDrawUnderOut(handle(i), x0, x1);
}
int metrics(void* i, int code, int next, float out[4]) {
    return FontKitChMetrics(handle(i), code, next, out);
}
void unInstance(void* i) {
    FontKitUnInstance(handle(i));
}

} // namespace

void* TextKitInstance(const char* name, float size, float slant) {
    if (!name) return nullptr;
    const char* slash = std::strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    if (!*base || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) return nullptr;
    const int type =
        theGen && theGen->current ? TxdGetFontInterpType(theGen->current) : FontLoadType;
    char path[FONT_PATH_SIZE + 300], metricsPath[FONT_PATH_SIZE + 300];
    std::snprintf(path, sizeof path, "%s/%s.%s", FontDirectory, base,
                  type == 1 ? FontCIDExtension : FontExtension);
    std::snprintf(metricsPath, sizeof metricsPath, "%s/%s.%s", FontDirectory, base,
                  FontMetricsExtension);
    GFont* h = GFontFind(path, metricsPath, type);
    return h ? GFontSetSize(h, size, slant) : nullptr;
}

namespace {

// The readers load fonts of the font list only, by the last component of the name they carry;
// a name the list cannot load gives Helvetica.
const char* loadFont(const char* name) {
    const char* slash = name ? std::strrchr(name, '/') : nullptr;
    const char* base = slash ? slash + 1 : name;
    if (base && *base && std::strcmp(base, "..") != 0 && std::strcmp(base, ".") != 0)
        FontLoad(base);
    if (!fontLastNameRead || !*fontLastNameRead) FontLoad("Helvetica");
    return fontLastNameRead && *fontLastNameRead ? fontLastNameRead : "Helvetica";
}

const char* instanceName(void* instance) {
    const GFont* h = static_cast<const GFont*>(instance);
    return h && h->font ? h->font->baseName : nullptr;
}

} // namespace

void TextInit() {
    TxFileHooks.loadFont = loadFont;
    TxFileHooks.loadType = [] { return FontLoadType; };
    TxFileHooks.instanceName = instanceName;
    TxFontKitSet(draw, render, drawOut, renderOut, under, underOut, metrics, TextKitInstance,
                 unInstance, FontKitValid);
    txSetUnderOutEnding = setUnderOutEnding;
    if (!theGen) TxgMake(0, 1280, 315, 1024);
}

void TextUnInit() {
    TxgKill();
}
