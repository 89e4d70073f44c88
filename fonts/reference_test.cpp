// The interpreter against outside references over the 35 URW base fonts that scripts/fonts
// makes: FreeType's glyph names, unscaled advances and unhinted outlines, t1disasm's listing of
// every charstring, and Ghostscript's encoding vectors; and, in the address-sanitizer build,
// LeakSanitizer after opening, reading and closing them all. Skipped, with the reason, when the
// fonts or a reference tool are missing.
#include "fonts/fonttest.h"
#include "fonts/glyph.h"
#include "fonts/t1crypt.h"
#include "fonts/t1operators.h"
#include "fonts/type1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZINTH_FONTS_LSAN 1
#endif

#ifdef ZINTH_FONTS_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace {

namespace fs = std::filesystem;

std::string Capture(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The 35 fonts in printable form (made once per run), their package names only; empty when the
// package or its tools are missing.
const std::vector<std::string>& ReferenceFonts() {
    static std::vector<std::string> fonts = [] {
        std::vector<std::string> v;
        if (!fs::exists("/usr/share/fonts/type1/urw-base35")) return v;
        const std::string dir = std::string(ZINTH_FONTS_BUILD) + "/reference";
        // Tests run side by side: one makes the fonts while the others wait on the lock, and
        // the marker says they are complete.
        const std::string made = dir + "/.made";
        const std::string c = "mkdir -p '" + dir + "' && flock '" + dir +
                              ".lock' sh -c \"test -e '" + made + "' || { " +
                              std::string(ZINTH_FONTS_SCRIPTS) + "/fonts '" + dir + "' && touch '" +
                              made + "'; }\" >/dev/null 2>&1";
        // The marker, not system()'s status, tells: a test program may have changed SIGCHLD.
        if (!fs::exists(made)) std::system(c.c_str());
        if (!fs::exists(made)) return v;
        for (const auto& e : fs::directory_iterator(dir + "/outline"))
            if (e.is_regular_file() && !e.is_symlink()) v.push_back(e.path().string());
        std::sort(v.begin(), v.end());
        return v;
    }();
    return fonts;
}

std::string T1Dump() {
    const char* bin = std::getenv("ZINTH_TEST_BIN");
    return std::string(bin ? bin : ".") + "/t1dump";
}

struct Point {
    double x, y;
    bool on;
};
struct Glyph {
    std::string name;
    double advance = 0;
    std::vector<std::vector<Point>> contours;
};

// t1dump's listing, each contour as an outline: the control points and handles in order, the
// closing copy dropped, and a last on-curve point equal to the first dropped as well (what a
// closepath after a curve back to the start leaves).
std::map<int, Glyph> ParseDump(const std::string& text) {
    std::map<int, Glyph> glyphs;
    std::istringstream in(text);
    std::string word;
    Glyph* g = nullptr;
    std::vector<std::array<double, 7>> pts;
    auto flush = [&] {
        if (!g || pts.empty()) return;
        std::vector<Point> c;
        c.push_back({pts[0][3], pts[0][4], true});
        for (size_t k = 1; k < pts.size(); ++k) {
            if (pts[k - 1][0] == 1) {
                c.push_back({pts[k - 1][5], pts[k - 1][6], false});
                c.push_back({pts[k][1], pts[k][2], false});
            }
            c.push_back({pts[k][3], pts[k][4], true});
        }
        c.pop_back(); // the closing copy
        if (c.size() > 1 && c.back().on && c.back().x == c[0].x && c.back().y == c[0].y)
            c.pop_back();
        g->contours.push_back(c);
        pts.clear();
    };
    while (in >> word) {
        if (word == "glyph") {
            flush();
            int code, n;
            double wy;
            Glyph ng;
            in >> code >> ng.name >> ng.advance >> wy >> n;
            g = &(glyphs[code] = ng);
        } else if (word == "contour") {
            flush();
            int n;
            in >> n;
        } else if (word == "point") {
            std::array<double, 7> p;
            for (double& v : p)
                in >> v;
            pts.push_back(p);
        } else {
            std::getline(in, word);
        }
    }
    flush();
    return glyphs;
}

// A charstring as numbers and commands, in t1disasm's words: each number in decimal, each
// command by its name, an unassigned one as UNKNOWN_n or UNKNOWN_12_n.
std::vector<std::string> ListCharString(const AString* s, int lenIV) {
    std::vector<unsigned char> b(size_t(s->length));
    CharStringDecryptor d;
    for (int i = 0; i < s->length; ++i)
        b[size_t(i)] = static_cast<unsigned char>(
            lenIV < 0 ? s->bytes[i] : d.DecryptByte(static_cast<unsigned char>(s->bytes[i])));
    static const std::map<int, const char*> commands = {{1, "hstem"},
                                                        {3, "vstem"},
                                                        {4, "vmoveto"},
                                                        {5, "rlineto"},
                                                        {6, "hlineto"},
                                                        {7, "vlineto"},
                                                        {8, "rrcurveto"},
                                                        {9, "closepath"},
                                                        {10, "callsubr"},
                                                        {11, "return"},
                                                        {13, "hsbw"},
                                                        {14, "endchar"},
                                                        {21, "rmoveto"},
                                                        {22, "hmoveto"},
                                                        {30, "vhcurveto"},
                                                        {31, "hvcurveto"},
                                                        {1200, "dotsection"},
                                                        {1201, "vstem3"},
                                                        {1202, "hstem3"},
                                                        {1206, "seac"},
                                                        {1207, "sbw"},
                                                        {1212, "div"},
                                                        {1216, "callothersubr"},
                                                        {1217, "pop"},
                                                        {1233, "setcurrentpoint"}};
    std::vector<std::string> out;
    const size_t n = b.size();
    for (size_t i = size_t(std::max(lenIV, 0)); i < n; ++i) {
        const int v = b[i];
        if (v >= 32 && v <= 246) {
            out.push_back(std::to_string(v - 139));
        } else if (v >= 247 && v <= 254) {
            if (++i >= n) return out;
            const int w = b[i];
            out.push_back(
                std::to_string(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108));
        } else if (v == 255) {
            if (i + 4 >= n) return out;
            const uint32_t u = uint32_t(b[i + 1]) << 24 | uint32_t(b[i + 2]) << 16 |
                               uint32_t(b[i + 3]) << 8 | uint32_t(b[i + 4]);
            out.push_back(std::to_string(int32_t(u)));
            i += 4;
        } else {
            int key = v;
            if (v == 12) {
                if (++i >= n) return out;
                key = 1200 + b[i];
            }
            auto c = commands.find(key);
            out.push_back(c != commands.end() ? c->second
                          : key >= 1200       ? "UNKNOWN_12_" + std::to_string(key - 1200)
                                              : "UNKNOWN_" + std::to_string(key));
        }
    }
    return out;
}

// One font's charstrings, keyed "/name" for glyphs and "subr n" for subroutines.
using Listing = std::map<std::string, std::vector<std::string>>;

// What the interpreter decrypted: the font program through the entry points, then each
// charstring and subroutine of its dictionaries through the charstring decryptor.
Listing OurListing(const std::string& path, std::string* error) {
    Listing l;
    Type1FontHandle* h = AdobeType1Open(path.c_str(), ENCODING_STANDARD);
    if (!h) {
        *error = path + ": does not open\n";
        return l;
    }
    auto dict = [](BasicAdobeObject* o) {
        return o && o->type == T1_DICTIONARY ? static_cast<Dictionary*>(o) : nullptr;
    };
    Dictionary* font = dict(T1Interpreter->fontDirectory->findElement(h->fontName));
    Dictionary* priv = font ? dict(font->findElement("Private")) : nullptr;
    Dictionary* chars = font ? dict(font->findElement("CharStrings")) : nullptr;
    if (!priv || !chars) {
        *error = path + ": no Private or CharStrings dictionary\n";
    } else {
        BasicAdobeObject* len = priv->findElement("lenIV");
        const int lenIV = len ? T1Integer(len) : 4;
        for (int i = 0; i < chars->count; ++i) {
            BasicAdobeObject* s = chars->elements[i];
            if (s && s->type == T1_STRING)
                l[std::string("/") + s->name] = ListCharString(static_cast<AString*>(s), lenIV);
        }
        BasicAdobeObject* subrs = priv->findElement("Subrs");
        if (subrs && subrs->type == T1_ARRAY) {
            Array* a = static_cast<Array*>(subrs);
            for (int i = 0; i < a->count; ++i)
                if ((*a)[i] && (*a)[i]->type == T1_STRING)
                    l["subr " + std::to_string(i)] =
                        ListCharString(static_cast<AString*>((*a)[i]), lenIV);
        }
    }
    AdobeType1Close(h);
    return l;
}

// t1disasm's listing of the same font: "dup n {" opens a subroutine after /Subrs, "/name {" a
// glyph after /CharStrings, and a line starting with "}" ends either.
Listing T1disasmListing(const std::string& text) {
    Listing l;
    std::istringstream in(text);
    std::string line;
    int section = 0; // 1 in Subrs, 2 in CharStrings
    std::vector<std::string>* body = nullptr;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(" \t");
        const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
        if (body) {
            if (!trimmed.empty() && trimmed[0] == '}') {
                body = nullptr;
                continue;
            }
            std::istringstream words(trimmed);
            for (std::string w; words >> w;)
                body->push_back(w);
            continue;
        }
        if (line.rfind("/Subrs ", 0) == 0) section = 1;
        if (line.find("/CharStrings ") != std::string::npos) section = 2;
        if (line.size() < 3 || line.compare(line.size() - 2, 2, " {") != 0) continue;
        const std::string head = line.substr(0, line.size() - 2);
        if (section == 1 && head.rfind("dup ", 0) == 0)
            body = &l["subr " + head.substr(4)];
        else if (section == 2 && head[0] == '/')
            body = &l[head];
    }
    return l;
}

TEST(T1Reference, CharStringsEqualT1disasmsOverTheBaseFonts) {
    const auto& fonts = ReferenceFonts();
    if (fonts.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    if (!fonttest::HaveTool("t1disasm")) GTEST_SKIP() << "t1disasm (t1utils) is not installed";
    ASSERT_EQ(fonts.size(), 35u);
    // t1disasm reads the printable fonts scripts/fonts wrote, not the package's .t1 files, whose
    // carriage-return trailers it would take for encrypted data. Its runs go in parallel while
    // the interpreter (one at a time) goes through the fonts here.
    std::vector<std::future<Listing>> theirs;
    for (const std::string& font : fonts)
        theirs.push_back(std::async(std::launch::async, [font] {
            return T1disasmListing(Capture("t1disasm '" + font + "' 2>/dev/null"));
        }));
    std::string report;
    size_t listed = 0;
    for (size_t f = 0; f < fonts.size(); ++f) {
        const std::string file = fs::path(fonts[f]).filename().string();
        std::string error;
        const Listing ours = OurListing(fonts[f], &error);
        const Listing ref = theirs[f].get();
        report += error;
        if (ours.size() != ref.size())
            report += file + ": " + std::to_string(ours.size()) + " charstrings, t1disasm " +
                      std::to_string(ref.size()) + "\n";
        int faults = 0;
        for (const auto& [key, words] : ref) {
            auto o = ours.find(key);
            if (o == ours.end() || o->second != words) {
                if (faults++ < 3)
                    report += file + " " + key + (o == ours.end() ? ": missing\n" : ": differs\n");
            } else {
                ++listed;
            }
        }
    }
    EXPECT_EQ(report, "");
    EXPECT_GT(listed, 35u * 200);
}

// Open, the 223 glyph requests and close of every font, twice over (the first open of the
// process and a second), each round followed by a leak check: the interpreter, its pool, the
// handle and its name copies all go at the close, and glyphs go with GfCharEmpty and free.
TEST(T1Reference, OpenGlyphsCloseLeaveNothingBehind) {
#ifndef ZINTH_FONTS_LSAN
    GTEST_SKIP() << "LeakSanitizer is not built in (scripts/build --sanitize=address)";
#else
    const auto& fonts = ReferenceFonts();
    if (fonts.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    ASSERT_EQ(fonts.size(), 35u);
    for (int round = 0; round < 2; ++round) {
        for (const std::string& font : fonts) {
            Type1FontHandle* h = AdobeType1Open(font.c_str(), ENCODING_ISOLATIN1);
            ASSERT_NE(h, nullptr) << font;
            int made = 0;
            while (h->nextCode < 255) {
                GFontChar* g = AdobeType1NextGlyphs(h);
                if (!g) continue;
                ++made;
                GfCharEmpty(g);
                std::free(g);
            }
            EXPECT_GT(made, 150) << font;
            EXPECT_EQ(AdobeType1Close(h), 1) << font;
            EXPECT_EQ(T1Interpreter, nullptr);
        }
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "round " << round;
    }
#endif
}

#ifdef ZINTH_FONTS_FREETYPE
// FreeType's view of one font: per code, the glyph name through the font's own charmap, the
// unscaled advance and the unhinted outline in font units.
std::map<int, Glyph> FreeTypeGlyphs(const std::string& path, std::string* error) {
    std::map<int, Glyph> glyphs;
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return glyphs;
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        *error = "FreeType cannot open " + path;
        FT_Done_FreeType(lib);
        return glyphs;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM) &&
        FT_Select_Charmap(face, FT_ENCODING_ADOBE_STANDARD))
        *error = "no Adobe charmap in " + path;
    for (int code = 32; code < 255; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) continue;
        Glyph g;
        char name[256] = "";
        FT_Get_Glyph_Name(face, index, name, sizeof name);
        g.name = name;
        g.advance = double(face->glyph->metrics.horiAdvance);
        const FT_Outline& o = face->glyph->outline;
        int start = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            std::vector<Point> pts;
            for (int i = start; i <= o.contours[c]; ++i)
                pts.push_back({double(o.points[i].x), double(o.points[i].y),
                               (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON)});
            start = o.contours[c] + 1;
            g.contours.push_back(pts);
        }
        glyphs[code] = g;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return glyphs;
}

TEST(T1Reference, GlyphsEqualFreeTypesOverTheBaseFonts) {
    const auto& fonts = ReferenceFonts();
    if (fonts.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    ASSERT_EQ(fonts.size(), 35u);
    // The fonts in parallel: each is a t1dump run and a FreeType load.
    std::vector<std::future<std::string>> jobs;
    for (const std::string& font : fonts)
        jobs.push_back(std::async(std::launch::async, [font] {
            std::ostringstream report;
            const auto ours = ParseDump(Capture("'" + T1Dump() + "' '" + font + "'"));
            std::string error;
            const auto theirs = FreeTypeGlyphs(font, &error);
            if (!error.empty()) return error;
            if (ours.size() != 223) report << font << ": " << ours.size() << " glyphs\n";
            int faults = 0;
            for (const auto& [code, g] : ours) {
                auto t = theirs.find(code);
                if (t == theirs.end()) {
                    report << font << " " << code << ": FreeType has no glyph\n";
                    continue;
                }
                // FreeType gives glyph 0 (.notdef) for a name the font lacks.
                const bool named = t->second.name == g.name || t->second.name == ".notdef";
                const bool same = named && t->second.advance == g.advance &&
                                  t->second.contours.size() == g.contours.size();
                bool points = same;
                for (size_t c = 0; points && c < g.contours.size(); ++c) {
                    const auto& a = g.contours[c];
                    const auto& b = t->second.contours[c];
                    points = a.size() == b.size();
                    for (size_t i = 0; points && i < a.size(); ++i)
                        points = a[i].x == b[i].x && a[i].y == b[i].y && a[i].on == b[i].on;
                }
                if (!points && faults++ < 3)
                    report << font << " " << code << " " << g.name << "/" << t->second.name
                           << ": advance " << g.advance << "/" << t->second.advance << ", contours "
                           << g.contours.size() << "/" << t->second.contours.size() << "\n";
            }
            return report.str();
        }));
    std::string all;
    for (auto& j : jobs)
        all += j.get();
    EXPECT_EQ(all, "");
}
#endif

TEST(T1Reference, EncodingsEqualGhostscriptsSaveTheChosenCodes) {
    if (!fonttest::HaveTool("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    const std::string ps = fonttest::WriteFile(
        "enc.ps", "/pr { /e exch def 0 1 255 { e exch get 128 string cvs print ( ) print } for "
                  "(\\n) print } def\nStandardEncoding pr ISOLatin1Encoding pr /SymbolEncoding "
                  "findencoding pr\n");
    std::istringstream in(Capture("gs -q -dNODISPLAY -dNOSAFER -dBATCH '" + ps + "'"));
    const char* const* ours[] = {StandardEncodingVector, ISOLatin1EncodingVector,
                                 SymbolEncodingVector};
    for (int v = 0; v < 3; ++v) {
        for (int code = 0; code < 256; ++code) {
            std::string name;
            ASSERT_TRUE(in >> name) << "Ghostscript gave no vector " << v;
            const bool chosen = (v == 1 && code == 45) || (v == 2 && (code == 160 || code == 240));
            if (chosen) continue;
            EXPECT_EQ(ours[v][code], name) << "vector " << v << " code " << code;
        }
    }
    EXPECT_STREQ(ISOLatin1EncodingVector[45], "hyphen");
    EXPECT_STREQ(SymbolEncodingVector[160], ".notdef");
    EXPECT_STREQ(SymbolEncodingVector[240], ".notdef");
}

} // namespace
