// Font records, handles, metrics and the readers: the fixture font with AFM files made here,
// the installed reference fonts against their AFMs and FreeType, and a CID font through the
// font library.
#include "fonts/enginetest.h"
#include "fonts/gfread.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using enginetest::EngineState;

// A macro rather than a function, because GTEST_SKIP returns from the function in which it stands;
// inside a helper it would leave the helper and the test would run on.
#define NEED_MINI()                                                                                \
    if (enginetest::MiniPath().empty()) GTEST_SKIP() << "t1asm (t1utils) is not installed"

// Mixes valid lines with ones the reader must refuse. Glyph B appears with codes -1, 20 and 300
// and once without a box, and one kerning pair names a glyph that the font lacks while another has
// no value. The expected widths, kerning and metrics in the fixture test below come from these
// numbers.
const char* FullAfm =
    "ItalicAngle -12.5\nUnderlinePosition -120\nUnderlineThickness 40\n"
    "FontBBox -5 -20 700 800\nCapHeight 701\nXHeight 501\nDescender -201\nAscender 751\n"
    "StartCharMetrics 6\n"
    "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 65 ; WX 667 ; N A ; B 20 0 620 700 ;\n"
    "C 86 ; WX 667 ; N V ; B 30 0 630 700 ;\n"
    "C 66 ; WX 555 ; N Nosuch ; B 0 0 1 1 ;\n"
    "C -1 ; WX 999 ; N B ; B 0 0 1 1 ;\n"
    "C 20 ; WX 999 ; N B ; B 0 0 1 1 ;\n"
    "C 300 ; WX 999 ; N B ; B 0 0 1 1 ;\n"
    "C 66 ; WX 333 ; N B ;\n"
    "EndCharMetrics\nStartKernPairs 3\n"
    "KPX A V -80\nKPX A Nosuch -10\nKPX V A\nKPX V A -15\nEndKernPairs\n";

// Follows the reference count through three handles on one record: the count of fonts rises by one
// on the first find and falls back when the last handle is freed.
TEST(FontHandles, TwoFindsShareOneRecordCountedByHandles) {
    NEED_MINI();
    EngineState state;
    const std::string afm = enginetest::WriteAfm("MiniFull", FullAfm);
    // Counts are compared with this starting value, so records loaded before the test don't
    // matter.
    const int before = GFontNFonts();
    GFont* a = GFontFind(enginetest::MiniPath().c_str(), afm.c_str(), 0);
    GFont* b = GFontFind(enginetest::MiniPath().c_str(), afm.c_str(), 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The handles differ, so each can have its own size, while the record behind them is the same.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->font, b->font);
    EXPECT_EQ(a->font->references, 2);
    EXPECT_EQ(GFontNFonts(), before + 1);
    // A new record goes to the head of the list, which makes index 0 the fixture even if other
    // fonts are loaded.
    EXPECT_STREQ(GFontNthName(0), "Mini");
    EXPECT_EQ(GFontNthName(GFontNFonts()), nullptr);
    EXPECT_EQ(GFontNthName(-1), nullptr);
    // A plain name finds the record by its font name or base name, and nothing else.
    GFont* byName = GFontFind("Mini", nullptr, 0);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->font, a->font);
    // No listed record fits, so the name goes to the CID reader as a path, and that must give
    // nothing.
    EXPECT_EQ(GFontFind("Mini", nullptr, 1), nullptr); // a Type 1 record does not fit load type 1
    EXPECT_EQ(GFontFind("Maxi", nullptr, 0), nullptr);
    GFontFree(byName);
    GFontFree(a);
    // Handle b still holds the record after a and byName are gone.
    EXPECT_EQ(GFontNFonts(), before + 1);
    GFontFree(b);
    EXPECT_EQ(GFontNFonts(), before);
}

// Covers the answers for null handles and for no current font, then the counting done by the
// current copy.
TEST(FontHandles, CurrentFontAndMissingHandles) {
    NEED_MINI();
    EngineState state;
    EXPECT_EQ(GFontGetCurInterpType(), 0);
    EXPECT_EQ(GFontIsValidCharacter('A'), 0);
    EXPECT_EQ(GFontStrWid(nullptr, "A"), 0);
    EXPECT_EQ(GFontKernPair(nullptr, 'A', 'V'), 0);
    EXPECT_EQ(GFontNChars(nullptr), -1);
    EXPECT_EQ(GFontCharIDFromName(nullptr, "A"), -1);
    EXPECT_EQ(GFontSetSize(nullptr, 2, 0), nullptr);
    GFont* h = GFontFind(enginetest::MiniPath().c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr);
    GFontSetCur(h);
    // One reference is the caller's handle, the other the private copy made for the current font.
    EXPECT_EQ(h->font->references, 2);
    EXPECT_EQ(GFontGetCurInterpType(), 0);
    EXPECT_EQ(GFontIsValidCharacter('A'), 1);
    // The record has no library font, so a code missing from its glyphs has nowhere else to come
    // from.
    EXPECT_EQ(GFontIsValidCharacter('C'), 0);
    // Setting the current copy as current again keeps the record alive.
    GFontSetCur(GFontGetCur());
    // The count goes to 3 while the new copy is made and back to 2 when the old one is freed.
    EXPECT_EQ(h->font->references, 2);
    GFontSetCur(nullptr);
    EXPECT_EQ(h->font->references, 1);
    EXPECT_EQ(setUnderOutEnding(7), 2); // refused
    // Still returns 2, which shows that the refused 7 was not stored. The next call returns 3 and
    // puts the default back for later tests.
    EXPECT_EQ(setUnderOutEnding(3), 2);
    EXPECT_EQ(setUnderOutEnding(2), 3);
    GFontFree(h);
}

// Checks the loaded fixture from glyph lookup through widths and kerning to scaled metrics, first
// in font units and then at size 100.
TEST(FontLoading, FixtureGlyphsWidthsKerningAndMetrics) {
    NEED_MINI();
    EngineState state;
    const std::string afm = enginetest::WriteAfm("MiniFull2", FullAfm);
    GFont* h = GFontFind(enginetest::MiniPath().c_str(), afm.c_str(), 0);
    ASSERT_NE(h, nullptr);
    GfFont* f = h->font;
    // Codes without glyphs are absent, code 255 is never read, the empty glyph is dropped and
    // the space kept.
    EXPECT_EQ(GfCharIndex(f, 'C'), nullptr);
    EXPECT_EQ(GfCharIndex(f, 255), nullptr);
    EXPECT_EQ(GfCharIndex(f, 69), nullptr);
    EXPECT_EQ(GfCharFindByName(f, "empty"), nullptr);
    ASSERT_NE(GfCharIndex(f, 32), nullptr);
    EXPECT_EQ(GfCharIndex(f, 32)->contourCount, 0);
    // The five glyphs have the codes 32, 65, 66, 86 and 193, in that order, so index 0 gives 32,
    // index 4 gives 193 and index 5 is out of range.
    EXPECT_EQ(GFontNChars(h), 5);
    EXPECT_EQ(GFontCharIDFromIndex(h, 0), 32);
    EXPECT_EQ(GFontCharIDFromIndex(h, 4), 193);
    EXPECT_EQ(GFontCharIDFromIndex(h, 5), -1);
    EXPECT_EQ(GFontCharIDFromName(h, "V"), 86);
    // 0 is the answer for an unknown name on a valid handle; a null handle gives -1.
    EXPECT_EQ(GFontCharIDFromName(h, "nothing"), 0);
    EXPECT_STREQ(GFontCharNameFromID(h, 66), "B");

    // Widths: the AFM's where a C line names the glyph; B keeps the program's (the lines naming
    // B are refused: code -1, 20, 300, too few values).
    EXPECT_EQ(GfCharIndex(f, 32)->width, 250);
    EXPECT_EQ(GfCharIndex(f, 'B')->width, 500);
    // The box 20 0 620 700 is 600 wide and 700 high. B has no accepted metrics line, so its aspect
    // stays 0.
    EXPECT_FLOAT_EQ(GfCharIndex(f, 'A')->aspect, 600.f / 700.f);
    EXPECT_EQ(GfCharIndex(f, 'B')->aspect, 0);
    // Kerning: A V -80 on a width of 667 is 587; the pair naming an unknown glyph and the
    // line without a value are skipped.
    EXPECT_FLOAT_EQ(GFKernPairByID(f, 'A', 'V'), 587);
    EXPECT_FLOAT_EQ(GFKernPairByID(f, 'A', 'B'), 667);
    EXPECT_FLOAT_EQ(GFKernPairByID(f, 'V', 'A'), 652);
    // The pair with Nosuch was dropped, so only the one with V is left.
    EXPECT_EQ(GfCharIndex(f, 'A')->kernCount, 1);
    // Without a first glyph there is no width to fall back on, hence 0 and not an advance.
    EXPECT_EQ(GFKernPairByID(f, 'C', 'A'), 0);
    EXPECT_FLOAT_EQ(GFKernPairByName(f, "A", "V"), 587);
    // Both glyphs exist but have no pair, so A's own width comes back.
    EXPECT_FLOAT_EQ(GFKernPairByName(f, "A", "B"), 667);

    // The scale becomes 0.1 here, which is the factor in the expected values that follow.
    GFontSetSize(h, 100, 0);
    // A pair counts in one direction: "AV" uses A's advance of 587 and "VA" uses V's 652. The last
    // letter takes its plain width of 667 in both.
    struct {
        const char* text;
        float width;
    } widths[] = {
        {"", 0},
        {"AV", (587 + 667) * 0.1f},
        {"VA", (652 + 667) * 0.1f},
        {"A V", (667 + 250 + 667) * 0.1f},
        {"ACV", (667 + 250 + 667) * 0.1f}, // C has no glyph: the space's advance stands in
    };
    for (const auto& w : widths)
        EXPECT_NEAR(GFontStrWid(h, w.text), w.width, 1e-3) << w.text;
    EXPECT_NEAR(GFontKernPair(h, 'A', 'V'), 58.7f, 1e-4);
    EXPECT_NEAR(GFontKernPair(h, 'A', 'B'), 66.7f, 1e-4);
    EXPECT_EQ(GFontKernPair(h, 'C', 'A'), 0);

    GFontMetrics m;
    ASSERT_EQ(GFontGetMetrics(h, &m), 1);
    EXPECT_STREQ(m.fontName, "Mini");
    EXPECT_STREQ(m.fullName, "Mini Test");
    EXPECT_FLOAT_EQ(m.italicAngle, -12.5f);
    // The position is the middle of the line and the thickness is split evenly around it: -120
    // with 40 gives -140 and -100, or -14 and -10 at this scale.
    EXPECT_NEAR(m.underlineLow, (-120 - 20) * 0.1f, 1e-4);
    EXPECT_NEAR(m.underlineHigh, (-120 + 20) * 0.1f, 1e-4);
    EXPECT_NEAR(m.capHeight, 70.1f, 1e-4);
    EXPECT_NEAR(m.xHeight, 50.1f, 1e-4);
    EXPECT_NEAR(m.descender, -20.1f, 1e-4);
    EXPECT_NEAR(m.ascender, 75.1f, 1e-4);
    EXPECT_NEAR(m.box[3], 80.0f, 1e-4);
    EXPECT_EQ(m.glyphCount, 5);
    GFontCharMetrics cm;
    ASSERT_EQ(GFontGetCharMetrics(h, 'A', &cm), 1);
    EXPECT_STREQ(cm.name, "A");
    EXPECT_NEAR(cm.xAdvance, 66.7f, 1e-4);
    // The right edge of A's box, 620 in font units.
    EXPECT_NEAR(cm.box[2], 62.0f, 1e-4);
    EXPECT_EQ(GFontGetCharMetrics(h, 'C', &cm), 0);
    // A null output pointer is refused with 0 before anything is written.
    EXPECT_EQ(GFontGetMetrics(h, nullptr), 0);
    GFontFree(h);
}

// Values that the metrics file leaves out or spoils must come from the font program. The underline
// pair -125 and -75 is what a position of -100 and a thickness of 50 yield.
TEST(FontLoading, MetricsFilesThatGiveLessKeepTheProgramsValues) {
    NEED_MINI();
    EngineState state;
    // Far longer than a usual glyph name, and the line below far longer than a usual metrics line,
    // to reach the reader's length limits.
    const std::string longName(300, 'x');
    const std::string longLine(10000, 'C');
    struct Case {
        const char* what;
        // The empty string selects a path that doesn't exist, which must load the font just as
        // well as a file with nothing useful in it.
        std::string afm; // empty: no file at all
        float underlineLow, underlineHigh, capHeight, widthA;
        int kernA;
    } cases[] = {
        {"no metrics file", "", -125, -75, 720, 667, 0},
        {"no underline lines", "CapHeight 600\n", -125, -75, 600, 667, 0},
        {"too long a name, a long line, too few values",
         "C 65 ; WX 111 ; N " + longName + " ; B 0 0 1 1 ;\n" + longLine + "\nC 65 ; WX 222\n" +
             "KPX A " + longName + " -5\nKPX " + longName + " V -5\nC 65 ; WX 333 ; N A ; B " +
             longLine + "\n",
         -125, -75, 720, 667, 0},
        {"keywords in any case", "underlineposition -200\nUNDERLINETHICKNESS 100\nkpx A V -7\n",
         -250, -150, 720, 667, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each written file its own name, so one case can't pick up the text of
        // another.
        const std::string afm = c.afm.empty()
                                    ? fonttest::ScratchDir() + "/absent.afm"
                                    : enginetest::WriteAfm("case" + std::to_string(n++), c.afm);
        GFont* h = GFontFind(enginetest::MiniPath().c_str(), afm.c_str(), 0);
        ASSERT_NE(h, nullptr) << c.what;
        // With -200 and 100 from the last case, half the thickness on either side gives -250 and
        // -150.
        EXPECT_FLOAT_EQ(h->font->underlineLow, c.underlineLow) << c.what;
        EXPECT_FLOAT_EQ(h->font->underlineHigh, c.underlineHigh) << c.what;
        EXPECT_FLOAT_EQ(h->font->capHeight, c.capHeight) << c.what;
        EXPECT_FLOAT_EQ(GfCharIndex(h->font, 'A')->width, c.widthA) << c.what;
        EXPECT_EQ(GfCharIndex(h->font, 'A')->kernCount, c.kernA) << c.what;
        // Needed within the loop: while a handle lives, the next find would return the loaded
        // record and never read the next metrics file.
        GFontFree(h);
    }
    // A null path and a device that never reaches an end both give 0, and both are tried without a
    // record.
    EXPECT_EQ(GfReadAdobeFM(nullptr, nullptr), 0);
    EXPECT_EQ(GfReadAdobeFM("/dev/zero", nullptr), 0);
}

// Feeds the readers paths that exist but hold no font. Each must end in a null result without
// hanging, and the font already current must stay in place.
TEST(FontLoading, EntriesThatAreNotFontFilesGiveNone) {
    NEED_MINI();
    EngineState state;
    GFont* keep = GFontFind(enginetest::MiniPath().c_str(), nullptr, 0);
    ASSERT_NE(keep, nullptr);
    // The copy made here is compared at the end, to show that failed loads leave the current font
    // alone.
    GFontSetCur(keep);
    const std::string dir = fonttest::ScratchDir() + "/bad";
    fs::create_directories(dir + "/adir");
    const std::string fifo = dir + "/fifo.pfa";
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that opened
    // it plainly would hang the test.
    mkfifo(fifo.c_str(), 0600);
    // Clears the link that an earlier run may have left; create_symlink throws when the name is
    // taken.
    fs::remove(dir + "/dangling.pfa");
    fs::create_symlink(dir + "/nowhere", dir + "/dangling.pfa");
    fonttest::WriteFile("bad/text.pfa", "This is not a font at all.\n");
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    fonttest::WriteFile("bad/binary.pfa", std::string("\0\0\0\0\x01\x02", 6));
    // A truncated binary (PFB) segment header.
    fonttest::WriteFile("bad/binary.pfb", std::string("\x80\x01\xff\xff\xff\x7f%!PS", 10));
    for (std::string path : {dir + "/adir", fifo, dir + "/dangling.pfa", std::string("/dev/zero"),
                             dir + "/text.pfa", dir + "/binary.pfa", dir + "/binary.pfb"}) {
        EXPECT_EQ(GFontFind(path.c_str(), nullptr, 0), nullptr) << path;
        EXPECT_EQ(GfReadCIDFont((path + ".cid").c_str(), nullptr), nullptr) << path;
    }
    EXPECT_EQ(GFontGetCur()->font, keep->font);
    // The current copy still holds a reference, so the record outlives this handle.
    GFontFree(keep);
}

// --- The installed reference fonts ---

TEST(FontLoading, HelveticaAVAtSize100) {
    const std::string ref = enginetest::ReferenceDir();
    // The reference fonts are optional, so their absence skips the test instead of failing it.
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    EngineState state;
    GFont* h = GFontFind((ref + "/outline/Helvetica.pfa").c_str(),
                         (ref + "/afm/Helvetica.afm").c_str(), 0);
    ASSERT_NE(h, nullptr);
    GFontSetSize(h, 100, 0);
    EXPECT_EQ(GfCharIndex(h->font, 'A')->width, 667);
    EXPECT_EQ(GfCharIndex(h->font, 'V')->width, 667);
    // 126.3 is (596 + 667) x 0.1: the pair takes 71 units off A's width of 667.
    EXPECT_NEAR(GFontStrWid(h, "AV"), 126.3f, 1e-3);
    GFontFree(h);
}

// Reads the widths with a parser separate from the engine's, so that the two can be compared. A
// file that can't be opened gives an empty map, and the lookup by glyph name in the test then
// fails.
std::map<std::string, int> AfmWidths(const std::string& afm) {
    std::map<std::string, int> widths;
    FILE* in = std::fopen(afm.c_str(), "r");
    if (!in) return widths;
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
        int code, width;
        char name[128];
        // The field limit of 127 leaves room for the terminator in name. Lines that don't yield
        // all three values, such as headers and kerning lines, are passed over.
        if (std::sscanf(line, "C %d ; WX %d ; N %127s", &code, &width, name) == 3)
            widths[name] = width;
    }
    std::fclose(in);
    return widths;
}

// Compares widths with the metrics files and kerning with FreeType, over all the installed outline
// fonts.
TEST(FontLoading, ReferenceWidthsEqualTheAfmsAndPairsEqualFreeType) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    EngineState state;
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    int fonts = 0, pairs = 0;
    for (const auto& e : fs::directory_iterator(ref + "/outline")) {
        // Links would bring the same font in again under another name and upset the count of 35.
        if (e.is_symlink()) continue;
        const std::string base = e.path().stem().string();
        const std::string afm = ref + "/afm/" + base + ".afm";
        GFont* h = GFontFind(e.path().c_str(), afm.c_str(), 0);
        ASSERT_NE(h, nullptr) << base;
        ++fonts;
        const auto widths = AfmWidths(afm);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, e.path().c_str(), 0, &face), 0);
        // Attaching the AFM gives FreeType the kerning data, as the font program alone doesn't
        // carry it.
        ASSERT_EQ(FT_Attach_File(face, afm.c_str()), 0);
        GfFont* f = h->font;
        for (int i = 0; i < f->glyphCount; ++i) {
            const GFontChar& g = f->glyphs[i];
            auto w = widths.find(g.name);
            ASSERT_NE(w, widths.end()) << base << " " << g.name;
            EXPECT_EQ(g.width, w->second) << base << " " << g.name;
            // Glyphs are matched by name, since FreeType's glyph indices are unrelated to the
            // codes used here.
            FT_UInt left = FT_Get_Name_Index(face, g.name);
            for (int k = 0; k < g.kernCount; ++k) {
                // A stored pair has to lead to a loaded glyph, whose name is then needed for the
                // FreeType lookup.
                GFontChar* second = GfCharIndex(f, g.kernPairs[k].second);
                ASSERT_NE(second, nullptr);
                FT_Vector kern;
                FT_Get_Kerning(face, left, FT_Get_Name_Index(face, second->name),
                               FT_KERNING_UNSCALED, &kern);
                // The engine stores full advances and FreeType reports the adjustment, so the
                // width is subtracted first: 587 - 667 is -80. Unscaled mode keeps both in font
                // units and allows an exact comparison.
                EXPECT_EQ(g.kernPairs[k].advance - g.width, kern.x)
                    << base << " " << g.name << " " << second->name;
                ++pairs;
            }
        }
        FT_Done_Face(face);
        GFontFree(h);
    }
    FT_Done_FreeType(lib);
    EXPECT_EQ(fonts, 35);
    // Guards against passing with few or no pairs compared, as the inner loop is silent when fonts
    // load without kerning.
    EXPECT_GT(pairs, 10000);
    RecordProperty("kerning_pairs", pairs);
}

// --- CID fonts through the font library ---

TEST(FontLoading, CidGlyphsComeOnDemandAndOnce) {
    // The probe only finds out whether the library can supply this font, and is destroyed before
    // the real load.
    const float m[2][2] = {{1000, 0}, {0, 1000}};
    int probe = flCreateFont("IPAGothic", m, 0, nullptr);
    if (!probe) GTEST_SKIP() << "IPA Gothic is not installed (fonts-ipafont-gothic)";
    flDestroyFont(probe);
    EngineState state;
    // The file is empty on purpose: the font is identified by the base name of the path.
    const std::string path = fonttest::WriteFile("IPAGothic.cid", "");
    GFont* h = GFontFind(path.c_str(), nullptr, 1);
    ASSERT_NE(h, nullptr);
    GfFont* f = h->font;
    EXPECT_NE(f->libraryFont, 0);
    EXPECT_STREQ(f->name, "IPAGothic");
    GFontSetCur(h);
    EXPECT_EQ(GFontGetCurInterpType(), 1);
    ASSERT_NE(GfCharIndex(f, 65), nullptr);
    // GfCharIndex looks in the record without fetching, so this shows that the glyph isn't there
    // yet.
    EXPECT_EQ(GfCharIndex(f, 0x2422), nullptr);
    const long before = GfLibraryFetches();
    GFontChar* a = GfCharFindByID(f, 0x2422);
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->contourCount, 0);
    EXPECT_GT(a->width, 500);
    EXPECT_EQ(a->cached, 1);
    EXPECT_GT(a->outlineCount, 0);
    ASSERT_NE(GfCharFindByID(f, 0x2422), nullptr);
    // Two lookups cost one fetch, because the second finds the glyph in the record.
    EXPECT_EQ(GfLibraryFetches(), before + 1);
    // Inserting it moved the array: code 65 still finds its own glyph.
    GFontChar* capitalA = GfCharFindByID(f, 65);
    ASSERT_NE(capitalA, nullptr);
    EXPECT_EQ(capitalA->code, 65);
    EXPECT_EQ(GFontIsValidCharacter(0x2422), 1);
    EXPECT_EQ(GFontIsValidCharacter(0x0101), 0); // not a JIS row and cell
    // The same record serves a second find of the path; a CID record does not fit load type 0.
    GFont* again = GFontFind(path.c_str(), nullptr, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->font, f);
    GFontFree(again);
    // The name matches but the load type doesn't, so the CID record is passed over.
    EXPECT_EQ(GFontFind("IPAGothic", nullptr, 0), nullptr);
    // Drops the current copy first, so that freeing h removes the last reference and with it the
    // record and its library font.
    GFontSetCur(nullptr);
    GFontFree(h);
}

// Checks the code conversion, the refusal of unsuitable font names and the form of the listed
// names.
TEST(FontLibrary, NamesAndCodes) {
    EXPECT_EQ(flCodeToUnicode(65), 65u);
    EXPECT_EQ(flCodeToUnicode(0xe9), 0xe9u);
    // As a JIS code, 0x2422 is row 4, cell 2 once 0x20 is taken from each byte: the hiragana
    // letter at U+3042. 0x3021 is row 16, cell 1.
    EXPECT_EQ(flCodeToUnicode(0x2422), 0x3042u);
    EXPECT_EQ(flCodeToUnicode(0x3021), 0x4e9cu);
    // In this code and the next, a byte lies outside 0x21 to 0x7e, so there is no row and cell and
    // the result is 0.
    EXPECT_EQ(flCodeToUnicode(0x0120), 0u);
    EXPECT_EQ(flCodeToUnicode(0x7f7f), 0u);
    const float m[2][2] = {{1000, 0}, {0, 1000}};
    // Path separators, control characters and a leading dot must be refused, as must a well-formed
    // name that no font has.
    for (const char* bad : {"", "../etc/passwd", "a/b", "bad\nname", ".hidden", "NoSuchFontAtAll"})
        EXPECT_EQ(flCreateFont(bad, m, 0, nullptr), 0) << bad;
    // Starts at -1 so that the check below fails if the call doesn't set the count.
    int count = -1;
    char** names = flListFonts(500, &count);
    ASSERT_GE(count, 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(std::strchr(names[i], '/'), nullptr);
        // Bytes up to 0x20 are control characters and the space, none of which may occur in a
        // listed name.
        for (const char* p = names[i]; *p; ++p)
            EXPECT_GT(static_cast<unsigned char>(*p), 0x20);
    }
    flFreeFontNames(names);
    int few = -1;
    names = flListFonts(1, &few);
    // The first argument is an upper limit; fewer names are fine where few fonts are installed.
    EXPECT_LE(few, 1);
    flFreeFontNames(names);
}

} // namespace

#undef NEED_MINI
