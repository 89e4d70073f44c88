// The font list: keywords, building the list from outline and AFM directories that hold more
// than fonts, start-up, loading by name, and the proxy pictures drawn and read back.
#include "fonts/fontlist.h"

#include "base/error.h"
#include "files/libraryproxy.h"
#include "fonts/enginetest.h"
#include "fonts/fontlib.h"
#include "fonts/fontslate.h"
#include "fonts/rastertest.h"
#include "geometry/gltest.h"
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using enginetest::EngineState;

// Runs the font list against real files and real pixels: directories built in a scratch area,
// links and markers looked up by name, pictures read back from GL. Installation points the
// module's global paths at its own directories, and its destructor gives the loaded fonts back.
// The tests declare EngineState before it, so those fonts go while the engine state still stands.
// A test that needs the fixture font, a GL context or the reference fonts skips itself when they
// are absent. The skip below has to be a macro, because GTEST_SKIP returns from the function it is
// written in.
#define NEED_MINI()                                                                                \
    if (enginetest::MiniPath().empty()) GTEST_SKIP() << "t1asm (t1utils) is not installed"

// Lists links by their own names without following them, so a dangling link would show up too. The
// set makes presence and absence a simple count.
std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Asks with the same limit of 500 as FontInstall, so both see the same list however many fonts the
// machine has. The names are freed at once; only the count is used.
int CidMarkers() {
    int count = 0;
    flFreeFontNames(flListFonts(500, &count));
    return count;
}

// An installation: outline and AFM directories holding the fixture font, a program without its
// header line and things that are not fonts; an empty font list.
struct Installation {
    std::string root, outline, afm, list;
    Installation() {
        // Numbers the directories, so that a second Installation in the same run does not find the
        // first one's files.
        static int n = 0;
        root = fonttest::ScratchDir() + "/install" + std::to_string(n++);
        outline = root + "/outline";
        afm = root + "/afm";
        list = root + "/list";
        fs::create_directories(outline + "/adirectory");
        fs::create_directories(afm);
        fs::create_directories(list);
        fs::copy_file(enginetest::MiniPath(), outline + "/Mini.pfa");
        // Starts with "%!" but lacks the "%!PS-AdobeFont-1" that FontInstall asks for, so it gets
        // no .font entry, and FontProxys has a font that will not open once a link to it is made
        // by hand.
        std::ofstream(outline + "/NoHeader.pfa") << "%!FontType1 no header here\n";
        // Valid metrics without a valid program: the two directories are judged separately, so
        // this one is linked all the same.
        std::ofstream(afm + "/NoHeader.afm") << "StartFontMetrics 2.0\nEndFontMetrics\n";
        // The cap height of 650 differs from the default of 720, so a test can tell whether this
        // file was read.
        std::ofstream(afm + "/Mini.afm") << "StartFontMetrics 2.0\nCapHeight 650\nEndFontMetrics\n";
        std::ofstream(afm + "/notes.afm") << "just notes\n";
        // Opening a FIFO that nobody writes to would normally block, so an install that opened it
        // the plain way would hang the test here.
        mkfifo((outline + "/fifo").c_str(), 0600);
        fs::create_symlink(outline + "/gone", outline + "/Dangling.pfa");
        // These are the module's globals and they keep their values after the test, so a test that
        // needs paths has to make its own Installation or set them itself.
        std::snprintf(FontDPSBase, sizeof FontDPSBase, "%s", outline.c_str());
        std::snprintf(FontDPSAFM, sizeof FontDPSAFM, "%s", afm.c_str());
        std::snprintf(FontDirectory, sizeof FontDirectory, "%s", list.c_str());
        std::snprintf(FontDefaultName, sizeof FontDefaultName, "Mini");
        FontLoadType = 0;
    }
    // The fonts loaded from it given back, as the program's end does.
    ~Installation() { FontUnInit(); }
};

// The cases depend on their order: "Klingon" expects 2 because "SYMBOL" set it just before and an
// unknown name changes only the stored text.
TEST(FontList, MappingKeywordInAnyCaseAndUnknownNamesStored) {
    EngineState state;
    struct {
        const char* line;
        int encoding;
        const char* stored;
    } cases[] = {
        {"FontMapping \"isolatin1\"", 1, "isolatin1"}, {"FontMapping \"SYMBOL\"", 2, "SYMBOL"},
        {"FontMapping \"Klingon\"", 2, "Klingon"},     {"FontMapping \"standard\"", 0, "standard"},
        {"FontMapping \"IsoLatin1\"", 1, "IsoLatin1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FontConfig(c.line), 1) << c.line;
        EXPECT_EQ(GFontGetCurrentCharEncoding(), c.encoding) << c.line;
        EXPECT_STREQ(FontMappingName, c.stored);
    }
    EXPECT_EQ(FontConfig("FontDPSBase \"/a/outline\""), 1);
    EXPECT_STREQ(FontDPSBase, "/a/outline");
    EXPECT_EQ(FontConfig("FontDPSAFM \"/a/afm\""), 1);
    EXPECT_STREQ(FontDPSAFM, "/a/afm");
    EXPECT_EQ(FontConfig("Font \"/a/list\""), 1);
    EXPECT_STREQ(FontDirectory, "/a/list");
    EXPECT_EQ(FontConfig("FontDefault \"Times-Roman\""), 1);
    EXPECT_STREQ(FontDefaultName, "Times-Roman");
    // A line with a foreign keyword gives 0 where the module's own keywords give 1.
    EXPECT_EQ(FontConfig("Colour \"/x\", \"y\""), 0);
}

TEST(FontList, InstallLinksFontsAndMetricsAndMarksLibraryFonts) {
    NEED_MINI();
    EngineState state;
    Installation inst;
    // Old entries go, proxies stay.
    fs::create_symlink(inst.outline + "/Mini.pfa", inst.list + "/Old.font");
    std::ofstream(inst.list + "/Old.afm") << "";
    std::ofstream(inst.list + "/Old.cid") << "";
    std::ofstream(inst.list + "/Old.font.p") << "";
    // Three entries come from the fixture directories, Mini.font, Mini.afm and NoHeader.afm; the
    // rest are markers, whose number depends on the fonts installed on the machine.
    const int made = FontInstall();
    const auto names = Entries(inst.list);
    EXPECT_FALSE(names.count("Old.font"));
    EXPECT_FALSE(names.count("Old.afm"));
    EXPECT_FALSE(names.count("Old.cid"));
    EXPECT_TRUE(names.count("Old.font.p"));
    EXPECT_TRUE(fs::exists(inst.outline + "/Mini.pfa")); // the linked file stays
    EXPECT_TRUE(names.count("Mini.font"));
    // The link has to hold the full path of the program, as the list lies in another directory.
    EXPECT_EQ(fs::read_symlink(inst.list + "/Mini.font"), inst.outline + "/Mini.pfa");
    EXPECT_TRUE(names.count("Mini.afm"));
    EXPECT_TRUE(names.count("NoHeader.afm"));
    EXPECT_FALSE(names.count("NoHeader.font")); // no "%!PS-AdobeFont-1" on its first line
    EXPECT_FALSE(names.count("notes.afm"));
    EXPECT_FALSE(names.count("fifo.font"));
    EXPECT_FALSE(names.count("Dangling.font"));
    EXPECT_FALSE(names.count("adirectory.font"));
    int cids = 0;
    for (const auto& n : names)
        cids += n.size() > 4 && n.compare(n.size() - 4, 4, ".cid") == 0;
    EXPECT_EQ(cids, CidMarkers());
    EXPECT_EQ(made, 3 + cids);
}

TEST(FontList, StartUpRebuildsWhenAskedOrWithoutFontEntries) {
    NEED_MINI();
    EngineState state;
    Installation inst;
    struct {
        const char* what;
        std::vector<std::string> before;
        int install;
        bool rebuilt;
    } cases[] = {
        {"an empty list", {}, 0, true},
        {"only afm and cid entries", {"Mini.afm", "Other.cid"}, 0, true},
        {"a complete list", {"Mini.font", "Mini.afm", "Extra.cid"}, 0, false},
        {"a complete list with -F", {"Mini.font", "Mini.afm", "Extra.cid"}, 1, true},
    };
    // Each case starts from a fresh list directory. The entries made here all lead to Mini.pfa
    // whatever their extension, since FontInit decides by names alone whether to rebuild.
    for (const auto& c : cases) {
        fs::remove_all(inst.list);
        fs::create_directories(inst.list);
        for (const auto& e : c.before)
            fs::create_symlink(inst.outline + "/Mini.pfa", inst.list + "/" + e);
        FontInit(c.install);
        const auto names = Entries(inst.list);
        // A rebuild leaves two traces: it removes Extra.cid and it links NoHeader.afm, which none
        // of the prepared lists contains. For the complete list without a rebuild both are the
        // other way round, so the expression is false.
        EXPECT_EQ(!names.count("Extra.cid") && names.count("NoHeader.afm"), c.rebuilt) << c.what;
        EXPECT_TRUE(names.count("Mini.font")) << c.what;
        ASSERT_NE(recordFont, nullptr) << c.what;
        EXPECT_STREQ(GFontGetName(recordFont), "Mini");
    }
    // The call returns the drawer set before it, which shows that FontInit installed its own, and
    // takes it out again for the tests that follow.
    EXPECT_EQ(SetAltStrPrtFunc(nullptr), FontMenuTextDrawer);
    // A missing default font leaves no record font.
    std::snprintf(FontDefaultName, sizeof FontDefaultName, "Absent");
    // The list still holds Mini.font from the last case, so nothing is rebuilt, and the recording
    // font found earlier must be dropped and not kept.
    FontInit(0);
    EXPECT_EQ(recordFont, nullptr);
}

TEST(FontList, LoadingByNameStaysInsideTheList) {
    NEED_MINI();
    EngineState state;
    Installation inst;
    FontInstall();
    // Removed after the install so that the load has to do without it: a cap height of 720 below
    // is the default, where the fixture's file would have given 650.
    fs::remove(inst.list + "/Mini.afm");
    FontLoad("Mini"); // without an AFM entry: the outlines and the default metrics
    ASSERT_NE(GFontGetCur(), nullptr);
    EXPECT_STREQ(fontLastNameRead, "Mini");
    EXPECT_EQ(GFontGetCur()->font->capHeight, 720);
    // Loads are compared by this address. The current font keeps its record alive while FontLoad
    // frees the old handle, so loading Mini again finds the same record, and a failed load leaves
    // it current.
    GfFont* mini = GFontGetCur()->font;
    struct {
        const char* name;
        bool loads;
    } names[] = {
        {"Nope", false},
        {"../outline/Mini", true}, // only the last component counts: the list's Mini
        {"/etc/passwd", false},
        {"..", false},
        {"", false},
        {"Mini.font", true},
    };
    for (const auto& n : names) {
        FontLoad(n.name);
        EXPECT_EQ(fontLastNameRead[0] != 0, n.loads) << n.name;
        ASSERT_NE(GFontGetCur(), nullptr) << n.name; // a failed load keeps the current font
        EXPECT_EQ(GFontGetCur()->font, mini) << n.name;
    }
    // FontLoadSilent reads the Type 1 program even in CID mode; FontLoad then looks for a marker.
    FontLoadType = 1;
    FontLoadSilent("Mini");
    EXPECT_STREQ(fontLastNameRead, "Mini");
    FontLoad("Mini");
    EXPECT_STREQ(fontLastNameRead, "");
    FontLoadType = 0;
    // A load that fails gives up the module's handle, and clearing the current font gives up the
    // other one.
    FontLoad("Nope");
    GFontSetCur(nullptr);
}

// --- Proxies: drawn in GL and read back ---

std::vector<unsigned char> sampleBytes;

TEST(FontList, ProxiesAreDrawnOnceAndAgainAfterTheFontChanges) {
    NEED_MINI();
    // The sample is drawn from row 315 upwards, so the window has to be taller than that by at
    // least the height of a proxy.
    geometrytest::GLContext gl(256, 512);
    if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
    EngineState state;
    Installation inst;
    FontInstall();
    // Made by hand because FontInstall refuses this file. The entry exists but its font cannot be
    // opened, which leads to the failure sample.
    fs::create_symlink(inst.outline + "/NoHeader.pfa", inst.list + "/Broken.font");
    FontHooks.sampleBuffer = nullptr;
    EXPECT_EQ(FontProxys(), 0); // no work buffer: not available

    sampleBytes.assign(1 << 20, 0);
    // The hook is a plain function pointer, which only a lambda without captures converts to; that
    // is why the buffer lives at namespace scope.
    FontHooks.sampleBuffer = [](size_t* bytes) -> void* {
        *bytes = sampleBytes.size();
        return sampleBytes.data();
    };
    FontLoad("Mini");
    GfFont* before = GFontGetCur()->font;
    // The pass draws with style 0 and then with the outline style, so finding the underline
    // afterwards proves that the style was put back.
    GFontSetStyle(GF_STYLE_UNDERLINE);
    EXPECT_EQ(FontProxys(), 2); // Mini and the failure sample of Broken
    EXPECT_EQ(GFontGetCur()->font, before);
    EXPECT_EQ(GFontGetStyle(), GF_STYLE_UNDERLINE);
    for (const char* proxy : {"Mini.font.p", "Broken.font.p"}) {
        std::ifstream in(inst.list + "/" + proxy, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(bytes.size(), 40u) << proxy;
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFA);
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xF0);
        // Width and depth are stored with the high byte first: bytes 0x01 and 0x40 would read as
        // 320.
        const int w =
            static_cast<unsigned char>(bytes[8]) << 8 | static_cast<unsigned char>(bytes[9]);
        EXPECT_EQ(w, LibraryProxyWidth);
        const int depth =
            static_cast<unsigned char>(bytes[12]) << 8 | static_cast<unsigned char>(bytes[13]);
        EXPECT_EQ(depth, LibraryProxyDepth);
    }
    // The sample has black letters on white; the failure sample is red.
    {
        int w, h, depth;
        std::vector<unsigned char> pixels(1 << 20);
        ASSERT_EQ(LibraryLoadProxy((inst.list + "/Mini.font").c_str(), pixels.data(), pixels.size(),
                                   &w, &h, &depth),
                  1);
        const size_t stride = LibraryProxyStride(w, depth);
        long dark = 0, white = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows lie stride bytes apart, which may be more than three times the width, so
                // the offset is built from the stride and then three bytes per pixel.
                const unsigned char* p = &pixels[size_t(y) * stride + size_t(x) * 3];
                dark += p[0] < 64 && p[1] < 64 && p[2] < 64;
                white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        EXPECT_GT(dark, 500);
        // More than half of the picture must be background, which a sample filled with black by
        // mistake would not pass.
        EXPECT_GT(white, long(w) * h / 2);
        ASSERT_EQ(LibraryLoadProxy((inst.list + "/Broken.font").c_str(), pixels.data(),
                                   pixels.size(), &w, &h, &depth),
                  1);
        // The first pixel is enough, as the failure sample is one flat colour: much red, hardly
        // any green.
        EXPECT_GT(pixels[0], 200);
        EXPECT_LT(pixels[1], 50);
    }
    EXPECT_EQ(FontProxys(), 0); // proxies newer than their fonts
    // Touching the font file (the link's target) draws its proxy again.
    const auto later = fs::last_write_time(inst.list + "/Mini.font.p") + std::chrono::seconds(2);
    fs::last_write_time(inst.outline + "/Mini.pfa", later);
    EXPECT_EQ(FontProxys(), 1);

    // The press that started the pass is waited off first: held until then, it stops nothing.
    fs::last_write_time(inst.outline + "/Mini.pfa", later + std::chrono::seconds(1));
    // Static so that the two hooks can share it without captures. The pen reports a press until
    // the wait hook has run; a pass that asked before waiting would raise an error here.
    static bool lifted;
    lifted = false;
    FontHooks.penWaitUp = [] { lifted = true; };
    FontHooks.penPressed = [] { return lifted ? 0 : 1; };
    EXPECT_EQ(FontProxys(), 1);

    // The pen stops the pass: what was written stays, and the drawing state is put back.
    fs::last_write_time(inst.outline + "/Mini.pfa", later + std::chrono::seconds(2));
    // The pen is asked only after a picture has been drawn, so the font had to be made newer
    // first: with every proxy up to date the pass would end without raising.
    FontHooks.penPressed = [] { return 1; };
    GFontSetStyle(GF_STYLE_OUTLINE);
    EXPECT_THROW(FontProxys(), ErrorJump);
    EXPECT_EQ(GFontGetCur()->font, before);
    EXPECT_EQ(GFontGetStyle(), GF_STYLE_OUTLINE);
    // The hooks are global and would otherwise still refer to this test's buffer and pen in later
    // tests.
    FontHooks = FontHookTable{};
    GFontSetCur(nullptr);
}

TEST(FontList, TextKitCallbacks) {
    NEED_MINI();
    EngineState state;
    float out[4] = {9, 9, 9, 9};
    EXPECT_EQ(FontKitChMetrics(nullptr, 'A', 'V', out), 0);
    // The file is a Type 1 program, so asking for it with load type 1 has to fail.
    EXPECT_EQ(FontKitInstance(enginetest::MiniPath().c_str(), 10, 0, 1), nullptr); // not a CID
    GFont* h = FontKitInstance(enginetest::MiniPath().c_str(), 100, 12, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GFontGetSize(h), 100);
    EXPECT_EQ(h->slant, 12);
    ASSERT_EQ(FontKitChMetrics(h, 'A', 'B', out), 1);
    EXPECT_EQ(out[0], 0);
    // Values are thousandths of the size: 667 units at size 100 give 66.7. No metrics file is read
    // here, so the cap height is the default 720 and comes out as 72.
    EXPECT_NEAR(out[1], 66.7f, 1e-4);
    EXPECT_NEAR(out[2], -25.0f, 1e-4);
    EXPECT_NEAR(out[3], 72.0f, 1e-4);
    EXPECT_EQ(FontKitValid(), 1);
    FontKitUnInstance(h);
}

TEST(FontList, MenuTextDrawerAgainstFreeType) {
    const std::string ref = enginetest::ReferenceDir();
    if (ref.empty()) GTEST_SKIP() << "the URW base fonts are not installed (scripts/fonts)";
    // Size repeats the 20 that the drawer sets by itself, and the two have to change together.
    constexpr int W = 320, H = 64, X = 40, Y = 20, Size = 20;
    geometrytest::GLContext gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
    EngineState state;
    const std::string font = ref + "/outline/Helvetica.pfa";
    GFont* h = GFontFind(font.c_str(), (ref + "/afm/Helvetica.afm").c_str(), 0);
    ASSERT_NE(h, nullptr);
    GFontSetCur(h);
    const char* label = "Fonts Aa 42";
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    FontMenuTextDrawer(X, Y, label, 0);
    const rastertest::Raster drawn = rastertest::ReadBack(W, H, true);
    // FreeType's glyphs along the same advances (the drawer applies no kerning).
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, font.c_str(), 0, &face), 0);
    rastertest::Raster ft{W, H, std::vector<unsigned char>(size_t(W) * H)};
    // The drawer moves its text four pixels to the left of the x it is given, so the reference
    // starts there too.
    float pen = X - 4;
    for (const char* c = label; *c; ++c) {
        // The character code is looked up in the engine's font and FreeType is then asked by glyph
        // name, so the two need not agree on an encoding.
        const GFontChar* g = GfCharIndex(h->font, static_cast<unsigned char>(*c));
        ASSERT_NE(g, nullptr);
        // Each reference glyph lands on a whole pixel, up to half a pixel from its true place; the
        // limits below have to allow for that.
        const auto one = rastertest::FreeTypeGlyph(face, FT_Get_Name_Index(face, g->name), Size, W,
                                                   H, static_cast<int>(std::lround(pen)), Y);
        for (size_t i = 0; i < ft.on.size(); ++i)
            ft.on[i] |= one.on[i];
        // The pen itself keeps its fraction, so rounding does not add up along the label: a width
        // of 667 moves it 13.34 pixels.
        pen += g->width * 0.001f * Size;
    }
    EXPECT_LE(rastertest::Farthest(drawn, ft, 3), 2);
    EXPECT_LE(rastertest::Farthest(ft, drawn, 3), 2);
    rastertest::Overlap o;
    o.Add(drawn, ft);
    EXPECT_GT(o.Ratio(), 0.7);
    std::printf("menu label overlap with FreeType %.3f\n", o.Ratio());
    // The face goes first: FT_Done_FreeType destroys the faces still open, so a later FT_Done_Face
    // would use a dead one.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    GFontSetCur(nullptr);
    GFontFree(h);
}

TEST(FontList, SlateLinesDrawnInTheRecordingFont) {
    NEED_MINI();
    geometrytest::GLContext gl(720, 128);
    if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
    EngineState state;
    Installation inst;
    FontInit(0);
    ASSERT_NE(recordFont, nullptr);
    const int w = 720, h = 576;
    const size_t stride = w * 3;
    std::vector<uint8_t> picture(stride * h, 0);
    const char* lines[3] = {"AB", "", "BA"};
    FontSlateText(picture.data(), w, h, lines);
    // Rows with white: the first and third lines' bands, nothing in the second's or above.
    auto whiteRows = [&](int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x)
                if (picture[size_t(y) * stride + size_t(x) * 3] > 200) {
                    ++rows;
                    break;
                }
        return rows;
    };
    // 576 / 12 gives bands of 48 rows. The first line is looked for in rows 216 to 263, the empty
    // second in 144 to 191 and the third in 72 to 119; from row 288 up the picture stays black.
    const int lh = h / 12;
    EXPECT_GT(whiteRows(h / 2 - 3 * lh / 2, h / 2 - 3 * lh / 2 + lh), lh / 3);
    EXPECT_EQ(whiteRows(h / 2 - 3 * lh, h / 2 - 3 * lh + lh), 0);
    EXPECT_GT(whiteRows(h / 2 - 9 * lh / 2, h / 2 - 9 * lh / 2 + lh), lh / 3);
    EXPECT_EQ(whiteRows(h / 2, h), 0);
    EXPECT_EQ(GFontGetCur(), nullptr); // the current font was none and stays none
    // Set to null after the free, because FontUnInit runs on the same pointer when inst goes out
    // of scope.
    GFontFree(recordFont);
    recordFont = nullptr;
    FontSlateText(picture.data(), w, h, lines); // without a recording font: nothing
}

} // namespace

#undef NEED_MINI
