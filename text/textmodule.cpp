// Text module start-up: the font kit over the font engine, and the generator.
#include "text/textmodule.h"

#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "fonts/fontlist.h"
#include "fonts/gfcache.h"
#include "fonts/gfdraw.h"
#include "fonts/gfont.h"
#include "fonts/glyph.h"
#include "text/txedit.h"
#include "text/txfile.h"
#include "text/txgen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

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

float tangent(float degrees) {
    return degrees == 0 ? 0.0f : float(1.0 / std::tan((90.0 - degrees) * 0.017453));
}

} // namespace

int TextKitTriangles(void* i, int code, const float** xy, float a[6]) {
    const GFont* h = handle(i);
    if (!h || !h->font) return 0;
    GFontChar* g = GfCharFindByID(h->font, code);
    if (!g || g->code == 0) return 0;
    // The engine keeps the mesh's triangles with the glyph: drawn here as it draws them.
    if (!g->mesh) GfTrigCacheChar(g);
    int count = 0;
    const float* triangles = GfCharTriangles(g, &count);
    if (!triangles || count <= 0) return 0;
    // As the engine draws: scaled by the size, through the font matrix, sheared by the slant.
    const float* m = h->font->matrix;
    const float s = h->size, tx = tangent(h->slant);
    a[0] = s * m[0];
    a[1] = s * m[1];
    a[2] = s * (m[0] * tx + m[4]);
    a[3] = s * (m[1] * tx + m[5]);
    a[4] = s * m[12];
    a[5] = s * m[13];
    *xy = triangles;
    return count * 3;
}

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
// a name the list cannot load gives Helvetica. The layer keeps the entry the list loaded, not
// the font's own name, which the list could not find again after a restart.
const char* loadFont(const char* name) {
    static std::string entry;
    const char* slash = name ? std::strrchr(name, '/') : nullptr;
    const char* base = slash ? slash + 1 : name;
    entry.clear();
    if (base && *base && std::strcmp(base, "..") != 0 && std::strcmp(base, ".") != 0) {
        FontLoad(base);
        if (fontLastNameRead && *fontLastNameRead) entry = base;
    }
    if (entry.empty()) {
        FontLoad("Helvetica");
        entry = "Helvetica";
    }
    return entry.c_str();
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
    txKitTriangles = TextKitTriangles;
    if (!theGen) TxgMake(0, 1280, 315, 1024);
}

void TextUnInit() {
    TxgKill();
    txKitTriangles = nullptr;
    // The file hooks read the kit's instances as font handles: they go with the kit.
    TxFileHooks = TxFileHookTable{};
}
