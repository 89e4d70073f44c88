// Start-up of the text module: the font kit over the font engine measures with the font list's
// fonts, and a document's font name reaches the engine only as a name of the list.
#include "text/textmodule.h"
#include "text/textpage.h"
#include "text/txfile.h"
#include "text/txgen.h"

#include "base/library.h"
#include "fonts/fontfixture.h"
#include "fonts/fontlist.h"
#include "fonts/gfont.h"
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Box(int advance) {
    return "0 " + std::to_string(advance) +
           " hsbw\n20 0 rmoveto 300 0 rlineto 0 700 rlineto -300 0 rlineto closepath\nendchar";
}

// A small Type 1 font: A 667 wide (or a), B 500, space 278.
std::string MiniPath(const char* name = "Mini", int a = 667) {
    fonttest::MiniFont f;
    f.glyphs = {{".notdef", "0 500 hsbw\nendchar"},
                {"space", "0 278 hsbw\nendchar"},
                {"A", Box(a)},
                {"B", Box(500)}};
    f.encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                 "dup 32 /space put\ndup 65 /A put\ndup 66 /B put\nreadonly def";
    std::string raw = f.Raw();
    const std::string mini = "/FontName /Mini def";
    raw.replace(raw.find(mini), mini.size(), std::string("/FontName /") + name + " def");
    return fonttest::Assemble(name, raw);
}

class TextModule : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string mini = MiniPath();
        if (mini.empty()) GTEST_SKIP() << "t1asm is missing";
        list = fonttest::ScratchDir() + "/textlist";
        fs::create_directories(list);
        fs::remove(list + "/Mini.font");
        fs::create_symlink(mini, list + "/Mini.font");
        const std::string wide = MiniPath("Wide", 900);
        fs::remove(list + "/Wide.font");
        fs::create_symlink(wide, list + "/Wide.font");
        std::snprintf(FontDirectory, sizeof FontDirectory, "%s", list.c_str());
        FontLoadType = 0;
        TextInit();
    }
    void TearDown() override { TextUnInit(); }
    std::string list;
};

TEST_F(TextModule, KitMeasuresWithTheListsFonts) {
    ASSERT_NE(theGen, nullptr);
    const float fill[4] = {0, 0, 0, 1};
    TxgSetDefaultFont("Mini", 100, 0, TX_FILL, fill, fill, fill);
    TxDocRec* d = TxgNewLayerAt(0, 0);
    ASSERT_NE(d, nullptr);
    TxTokRec* a = TxCharInsert(d, 'A');
    TxCharInsert(d, 'B');
    TxDocPaginateAll(d);
    ASSERT_NE(a->instance, nullptr);
    EXPECT_NEAR(a->advance, 66.7f, 0.01f);
    EXPECT_NEAR(a->next->x, 66.7f, 0.01f);
}

TEST_F(TextModule, FontNamesAreNamesOfTheList) {
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"Mini", true}, {"../../Mini", true}, {"/elsewhere/Mini", true},
        {"..", false},  {"Mini/", false},     {"Nothing", false},
    };
    for (const Case& c : cases) {
        void* h = TextKitInstance(c.name, 10, 0);
        EXPECT_EQ(h != nullptr, c.found) << c.name;
        if (h) txFontKit.unInstance(h);
    }
}

// Choosing a layer makes its font the current one: the font row names it, new text takes it,
// and the load type is the layer's.
TEST_F(TextModule, APickedLayerBringsItsFont) {
    ASSERT_NE(theGen, nullptr);
    TxgSetPickCallBack(TextPagePicked);
    const float fill[4] = {0, 0, 0, 1};
    TxgSetDefaultFont("Mini", 100, 0, TX_FILL, fill, fill, fill);
    TxDocRec* mini = TxgNewLayerAt(0, 0);
    TxgSetDefaultFont("Wide", 100, 0, TX_FILL, fill, fill, fill);
    TxDocRec* wide = TxgNewLayerAt(0, 200);
    ASSERT_NE(mini, nullptr);
    ASSERT_NE(wide, nullptr);
    struct Case {
        TxDocRec* layer;
        const char* name;
        float advance;
    } cases[] = {{mini, "Mini", 66.7f}, {wide, "Wide", 90}, {mini, "Mini", 66.7f}};
    for (const Case& c : cases) {
        FontLoadType = 1;
        TxgDocSetCur(c.layer);
        EXPECT_EQ(FontLoadType, 0) << c.name;
        ASSERT_NE(GFontGetCur(), nullptr) << c.name;
        EXPECT_STREQ(GFontGetName(GFontGetCur()), c.name);
        EXPECT_STREQ(TextPageFont(), c.name);
        EXPECT_STREQ(TextPageFontRow(), c.name);
        // A layer made now types in the picked font.
        TxDocRec* fresh = TxgNewLayerAt(300, 0);
        TxTokRec* a = TxCharInsert(fresh, 'A');
        TxDocPaginateAll(fresh);
        EXPECT_NEAR(a->advance, c.advance, 0.01f) << c.name;
        TxgDocDelete(fresh);
    }
}

// The glyph's triangles cover its shape once (the box glyph's 300 by 700 units), and the map
// scales them by the size through the font matrix and shears them by the slant.
TEST_F(TextModule, GlyphTrianglesCoverTheGlyph) {
    struct Case {
        float size, slant;
    } cases[] = {{100, 0}, {40, 15}};
    for (const Case& c : cases) {
        void* h = TextKitInstance("Mini", c.size, c.slant);
        ASSERT_NE(h, nullptr);
        const float* xy = nullptr;
        float a[6];
        const int n = TextKitTriangles(h, 'A', &xy, a);
        ASSERT_GT(n, 0);
        EXPECT_EQ(n % 3, 0);
        double area = 0;
        float left = 1e9f, right = -1e9f;
        for (int i = 0; i < n; i += 3) {
            const float* p = xy + 2 * i;
            area += std::fabs((p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1])) / 2;
            for (int k = 0; k < 3; ++k) {
                left = std::min(left, p[2 * k]);
                right = std::max(right, p[2 * k]);
            }
        }
        EXPECT_NEAR(area, 300.0 * 700, 1) << c.size;
        EXPECT_NEAR(left, 20, 0.01);
        EXPECT_NEAR(right, 320, 0.01);
        EXPECT_NEAR(a[0], c.size / 1000, 1e-6);
        EXPECT_NEAR(a[3], c.size / 1000, 1e-6);
        EXPECT_NEAR(a[2], c.size / 1000 * std::tan(c.slant * 3.14159265 / 180), 1e-5) << c.slant;
        EXPECT_EQ(TextKitTriangles(h, 'Z', &xy, a), 0) << "no such glyph";
        txFontKit.unInstance(h);
    }
}

// A font linked into the list under another name than its own: the layer keeps, shows and saves
// the list's entry, which a setup read back (after a restart, when only the list knows the font)
// finds again; the font's own name would not be in the list.
TEST_F(TextModule, ALayerKeepsTheFontListsEntryName) {
    ASSERT_NE(theGen, nullptr);
    const std::string other = MiniPath("OwnName", 900);
    fs::remove(list + "/entry1.font");
    fs::create_symlink(other, list + "/entry1.font");
    const MenuFunctionRecord* row = TextMenuFunctions;
    while (row->type != MENU_TYPE_END && std::string(row->name) != "TextFontLoad")
        ++row;
    ASSERT_EQ(row->type, MENU_TYPE_TEXT);
    TxgSetPickCallBack(TextPagePicked);
    TxDocRec* d = TxgNewLayerAt(0, 0);
    static_cast<LibraryFileRecord*>(row->value)->handler("entry1");
    EXPECT_STREQ(GFontGetName(GFontGetCur()), "OwnName") << "the font itself is loaded";
    EXPECT_STREQ(TextPageFont(), "entry1");
    EXPECT_STREQ(TextPageFontRow(), "entry1");
    TxCharInsert(d, 'A');
    ASSERT_NE(d->curFontName, nullptr);
    EXPECT_STREQ(d->curFontName->name, "entry1");

    const std::string path = list + "/kept.ttg";
    ASSERT_EQ(TextSaveSetupFile(path.c_str(), 720, 486, 1.333f), 0);
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("FontName entry1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("OwnName"), std::string::npos) << text;

    TxgDocWipeAll();
    FILE* f = std::fopen(path.c_str(), "r");
    TextSetupHeader header;
    ASSERT_EQ(TextReadSetupHeader(f, &header), 1);
    ASSERT_EQ(TxgLoad(f), 1);
    std::fclose(f);
    ASSERT_NE(theGen->top, nullptr);
    TxDocRec* back = theGen->top;
    ASSERT_NE(back->curFontName, nullptr);
    EXPECT_STREQ(back->curFontName->name, "entry1");
    TxDocPaginateAll(back);
    ASSERT_NE(back->firstTok->instance, nullptr);
    EXPECT_NEAR(back->firstTok->advance, 0.9f * back->firstTok->fontSize, 0.01f)
        << "measured with the font of the entry";
    fs::remove(path);
}

// The font name a setup carries is taken as an entry of the font list: only its last component
// counts, and a name the list lacks gives Helvetica.
TEST_F(TextModule, ASetupsFontNameIsAnEntryOfTheList) {
    ASSERT_NE(theGen, nullptr);
    TxgSetDefaultFont("Mini", 100, 0, TX_FILL, std::array<float, 4>{}.data(),
                      std::array<float, 4>{}.data(), std::array<float, 4>{}.data());
    TxCharInsert(TxgNewLayerAt(0, 0), 'A');
    const std::string path = list + "/named.ttg";
    ASSERT_EQ(TextSaveSetupFile(path.c_str(), 720, 486, 1.333f), 0);
    std::string saved;
    {
        std::ifstream in(path);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = saved.find("FontName Mini\n");
    ASSERT_NE(at, std::string::npos) << saved;
    struct Case {
        const char* stored;
        const char* kept;
    } cases[] = {{"Mini", "Mini"},
                 {"../../Mini", "Mini"},
                 {"/elsewhere/Wide", "Wide"},
                 {"Absent", "Helvetica"},
                 {"..", "Helvetica"}};
    for (const Case& c : cases) {
        std::string text = saved;
        text.replace(at, std::strlen("FontName Mini"), std::string("FontName ") + c.stored);
        std::ofstream(path) << text;
        TxgDocWipeAll();
        FILE* f = std::fopen(path.c_str(), "r");
        TextSetupHeader header;
        ASSERT_EQ(TextReadSetupHeader(f, &header), 1);
        ASSERT_EQ(TxgLoad(f), 1) << c.stored;
        std::fclose(f);
        ASSERT_NE(theGen->top, nullptr);
        const TxTokRec* a = theGen->top->firstTok;
        ASSERT_NE(a->fontName, nullptr);
        EXPECT_STREQ(a->fontName->name, c.kept) << c.stored;
    }
    fs::remove(path);
}

} // namespace
