// Helpers of the font engine tests: a small fixture font with its AFM file, the reference fonts
// that scripts/fonts makes, and a clean engine state per test.
#pragma once

#include "fonts/fontfixture.h"
#include "fonts/gfont.h"
#include "fonts/gfpath.h"

#include <cmath>

#include <filesystem>
#include <string>

namespace enginetest {

// Square-ish glyph bodies in t1asm notation.
inline std::string Box(int width, int x0, int y0, int w, int h) {
    return "0 " + std::to_string(width) + " hsbw\n" + std::to_string(x0) + " " +
           std::to_string(y0) + " rmoveto\n" + std::to_string(w) + " 0 rlineto\n0 " +
           std::to_string(h) + " rlineto\n" + std::to_string(-w) + " 0 rlineto\nclosepath\nendchar";
}

// The fixture font "Mini": A and V (width 667), B (500), a space without contours at 32, an
// empty glyph named "empty" at 69, Aacute at 193, a glyph at 255, and no glyph for C (67).
inline std::string MiniPath() {
    static std::string path = [] {
        fonttest::MiniFont f;
        f.glyphs = {
            {".notdef", "0 500 hsbw\nendchar"},       {"space", "0 278 hsbw\nendchar"},
            {"A", Box(667, 20, 0, 600, 700)},         {"V", Box(667, 30, 0, 600, 700)},
            {"B", Box(500, 40, 0, 400, 700)},         {"empty", "0 300 hsbw\nendchar"},
            {"ydieresis", Box(500, 10, 0, 300, 500)}, {"Aacute", Box(700, 100, 0, 200, 300)}};
        f.encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                     "dup 32 /space put\ndup 65 /A put\ndup 66 /B put\ndup 86 /V put\n"
                     "dup 69 /empty put\ndup 255 /ydieresis put\ndup 193 /Aacute put\nreadonly def";
        f.fontInfo = "/FullName (Mini Test) readonly def\n/UnderlinePosition -100 def\n"
                     "/UnderlineThickness 50 def";
        return fonttest::Assemble("Mini", f.Raw());
    }();
    return path;
}

// "Spacey": a space glyph with contours at 32 and A as in Mini.
inline std::string SpaceyPath() {
    static std::string path = [] {
        fonttest::MiniFont f;
        f.glyphs = {{".notdef", "0 500 hsbw\nendchar"},
                    {"space", Box(278, 20, 0, 200, 200)},
                    {"A", Box(667, 20, 0, 600, 700)}};
        f.encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                     "dup 32 /space put\ndup 65 /A put\nreadonly def";
        return fonttest::Assemble("Spacey", f.Raw());
    }();
    return path;
}

inline std::string WriteAfm(const std::string& name, const std::string& body) {
    return fonttest::WriteFile(name + ".afm", "StartFontMetrics 2.0\n" + body + "EndFontMetrics\n");
}

// The 35 reference fonts (scripts/fonts) under build/fonts/reference; empty when missing.
inline std::string ReferenceDir() {
    static std::string dir = [] {
        namespace fs = std::filesystem;
        if (!fs::exists("/usr/share/fonts/type1/urw-base35")) return std::string();
        const std::string d = std::string(ZINTH_FONTS_BUILD) + "/reference";
        // Tests run side by side: one makes the fonts while the others wait on the lock, and
        // the marker says they are complete.
        const std::string made = d + "/.made";
        const std::string c = "mkdir -p '" + d + "' && flock '" + d + ".lock' sh -c \"test -e '" +
                              made + "' || { " + std::string(ZINTH_FONTS_SCRIPTS) + "/fonts '" + d +
                              "' && touch '" + made + "'; }\" >/dev/null 2>&1";
        // The marker, not system()'s status, tells: a test program may have changed SIGCHLD.
        if (!fs::exists(made)) std::system(c.c_str());
        if (!fs::exists(made)) return std::string();
        return d;
    }();
    return dir;
}

// The area a mesh's triangles cover, each counted whole (overlaps count twice).
inline double MeshArea(const unsigned char* mesh, int records) {
    double area = 0;
    GfMeshTriangles(
        mesh, records,
        [](const float* a, const float* b, const float* c, void* sum) {
            *static_cast<double*>(sum) += std::fabs((double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
                                                    (double(c[0]) - a[0]) * (double(b[1]) - a[1])) /
                                          2;
        },
        &area);
    return area;
}

// Frees every handle a test made and resets the drawing state.
struct EngineState {
    EngineState() { Reset(); }
    ~EngineState() { Reset(); }
    static void Reset() {
        GFontSetCur(nullptr);
        GFontSetStyle(0);
        GFontSetEncodingOffset(0);
        GFontSetCurrentCharEncoding(0);
        setUnderOutEnding(2);
        GFontSetPixelAccuracy(0.5f);
        GFontSetOutlineScreenSize(50.0f);
    }
};

} // namespace enginetest
