// Solid letters from a small fixture font whose glyphs are boxes, one with a hole: extruded
// letters are closed solids with caps facing out and span -depth/2 to +depth/2 around the
// centred outline; bevelled letters keep the hole inside one group and widen by the profile's
// percentage of the text height; the contour tree's nesting; strings past 100 characters.
#include "composite3d/action.h"
#include "composite3d/actiontext.h"
#include "composite3d/actiontextgeom.h"
#include "composite3d/layertest.h"
#include "composite3d/pagetest.h"

#include "fonts/fontfixture.h"
#include "fonts/gfont.h"
#include "fonts/gfpath.h"
#include "fonts/textindirect.h"
#include "geometry/phedron.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coPHedraList.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Leaves out endchar so that a glyph can go on with more contours. The sides run right, up and
// left, which is counter-clockwise, the outer direction. Type 1's closepath does not move the
// current point, so the next rmoveto counts from the box's top left corner, (x0, y0 + h), and not
// from its start.
std::string Box(int width, int x0, int y0, int w, int h) {
    return "0 " + std::to_string(width) + " hsbw\n" + std::to_string(x0) + " " +
           std::to_string(y0) + " rmoveto\n" + std::to_string(w) + " 0 rlineto\n0 " +
           std::to_string(h) + " rlineto\n" + std::to_string(-w) + " 0 rlineto\nclosepath\n";
}

// "A" a box, "O" a box with a square hole (the hole wound the other way).
GFont* SolidFont() {
    // Assembled and loaded once per run. A failed assembly is kept as null too, so each later test
    // skips without trying again.
    static GFont* font = [] {
        fonttest::MiniFont f;
        // The hole of "O" begins from the box's last point, (20, 700): 100 -600 leads to (120,
        // 100), then up to (120, 600), right to (520, 600) and down to (520, 100). That is
        // clockwise and leaves a wall 100 units thick on each side.
        f.glyphs = {{".notdef", "0 500 hsbw\nendchar"},
                    {"A", Box(667, 20, 0, 600, 700) + "endchar"},
                    {"O", Box(700, 20, 0, 600, 700) +
                              "100 -600 rmoveto\n0 500 rlineto\n400 0 rlineto\n0 -500 rlineto\n"
                              "closepath\nendchar"}};
        // Just codes 65 and 79 lead to outlines; the other codes fall to .notdef, which has a
        // width and no contour.
        f.encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                     "dup 65 /A put\ndup 79 /O put\nreadonly def";
        const std::string path = fonttest::Assemble("Solid", f.Raw());
        return path.empty() ? nullptr : GFontFind(path.c_str(), nullptr, 0);
    }();
    return font;
}

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test's body and
// not in a helper. It comes before the geometry calls because the builders take the current font
// and are not handed one.
#define NEED_FONT()                                                                                \
    if (!SolidFont()) GTEST_SKIP() << "t1asm (t1utils) is not installed";                          \
    GFontSetCur(SolidFont())

// Owns what one builder call returned: pass &count to the call and store its result in list. The
// polyhedra go first and the array after them, since the array holds the only pointers to them.
// Left at its defaults it frees nothing.
struct Solids {
    PHedronRecord** list = nullptr;
    int count = 0;
    ~Solids() {
        for (int i = 0; i < count; ++i)
            gePHedronDispose(list[i]);
        std::free(list);
    }
    void box(float lo[3], float hi[3]) const { gePHedronListBoundingBox(list, count, lo, hi); }
};

// Every edge of the polyhedra, directed, by its ends' positions rounded to 1/1000.
std::map<std::pair<std::vector<long>, std::vector<long>>, int> Edges(const Solids& s, int from,
                                                                     int to) {
    // Keyed by position and not by vertex index: caps and walls are separate polyhedra with their
    // own vertex arrays, so a shared edge can be recognised only by where it lies. Rounding
    // absorbs small float differences, for instance 19.9999 and 20.0 both give 20000.
    std::map<std::pair<std::vector<long>, std::vector<long>>, int> edges;
    auto key = [](const float* v) {
        return std::vector<long>{std::lround(v[0] * 1000), std::lround(v[1] * 1000),
                                 std::lround(v[2] * 1000)};
    };
    for (int p = from; p < to; ++p) {
        const PHedronRecord* h = s.list[p];
        for (int i = 0; i < h->npolygons; ++i) {
            const PolygonRecord* g = h->polygons[i];
            int start = 0;
            // A negative index separates the contours of one polygon, and nvert counts the
            // separators as well. The loop runs one step past the end so that the last contour is
            // handled like the others. With vi = 0 1 2 3 -1 4 5 6 7 and nvert 9, it stops at k = 4
            // for entries 0 to 3 and at k = 9 for entries 5 to 8.
            for (int k = 0; k <= g->nvert; ++k) {
                if (k < g->nvert && g->vi[k] >= 0) continue;
                for (int a = start; a < k; ++a) {
                    // The last vertex of a contour joins back to that contour's own start, so no
                    // edge ever runs from an outer contour to its hole.
                    const int b = a + 1 < k ? a + 1 : start;
                    ++edges[{key(h->vertices[g->vi[a]]), key(h->vertices[g->vi[b]])}];
                }
                start = k + 1;
            }
        }
    }
    return edges;
}

// The x sum can be traced: the ink runs from 20 to some right end R, while the box being centred
// runs from 0 to R. Shifting by R/2 gives lo = 20 - R/2 and hi = R/2, which add up to 20 whatever
// the advance widths are. Vertically the ink starts on the baseline, so there the two ends are
// symmetric.
TEST(TextSolids, ExtrudedLettersAreClosedCentredSolids) {
    NEED_FONT();
    Solids s;
    s.list = ActionGeomExtrudeText("AO", 1000, 0, 0, 40, &s.count);
    ASSERT_EQ(s.count, 6); // two caps and the walls per character
    float lo[3], hi[3];
    s.box(lo, hi);
    EXPECT_NEAR(lo[0] + hi[0], 20, 1e-3); // the box centred holds the origin, left of the ink
    EXPECT_NEAR(lo[1], -hi[1], 1e-3);
    EXPECT_NEAR(lo[2], -20, 1e-4);
    EXPECT_NEAR(hi[2], 20, 1e-4);
    // Closed and consistently wound: each directed edge once, and its reverse once.
    for (int c = 0; c < 2; ++c) {
        // A character's three polyhedra lie next to each other in the list, 0 to 2 for "A" and 3
        // to 5 for "O". Each letter is checked alone so that an edge of one cannot make up for a
        // gap in the other.
        const auto edges = Edges(s, 3 * c, 3 * c + 3);
        ASSERT_FALSE(edges.empty());
        for (const auto& [e, n] : edges) {
            EXPECT_EQ(n, 1) << "character " << c;
            // Neighbouring faces that are wound alike run along their shared edge in opposite
            // directions. A missing reverse therefore means a gap, and a count of 2 in one
            // direction means a face turned over.
            const auto back = edges.find({e.second, e.first});
            EXPECT_TRUE(back != edges.end() && back->second == 1) << "character " << c;
        }
    }
}

// Depth 0 drops the walls and the second cap, so the count equals the number of characters. The z
// values are compared exactly because a single cap at zero involves no rounding.
TEST(TextSolids, FlatTextIsOneCapPerCharacterAtZeroAndNoWalls) {
    NEED_FONT();
    Solids s;
    s.list = ActionGeomExtrudeText("AOA", 1000, 0, 0, 0, &s.count);
    ASSERT_EQ(s.count, 3);
    float lo[3], hi[3];
    s.box(lo, hi);
    EXPECT_EQ(lo[2], 0);
    EXPECT_EQ(hi[2], 0);
    // Only the first 100 characters become geometry.
    Solids many;
    // The temporary string lives until the end of the full expression, so its c_str() is valid
    // throughout the call.
    many.list = ActionGeomExtrudeText(std::string(101, 'A').c_str(), 100, 0, 0, 0, &many.count);
    EXPECT_EQ(many.count, 100);
}

TEST(TextSolids, BevelledLettersKeepTheirHoleAndWidenByTheProfile) {
    NEED_FONT();
    // A straight profile: rings at the front and the back only; "O" is one group of side, front
    // and back, each cap one polygon with the hole after a separator.
    float straight[2][2] = {{0, 0}, {40, 0}};
    // The profile arrays in this test cannot be const: the builder writes the scaled offsets back
    // into them. Each array is therefore used for a single call.
    Solids s;
    s.list = ActionGeomBeveledText("O", 1000, 0, 0, straight, 2, &s.count);
    ASSERT_EQ(s.count, 3);
    for (int cap = 1; cap < 3; ++cap) {
        ASSERT_EQ(s.list[cap]->npolygons, 1);
        // outNvert counts the outer contour's vertices and nvert the whole polygon, so it is
        // smaller only if a hole follows. Without this check a cap that had lost its hole would
        // still count as one polygon.
        EXPECT_LT(s.list[cap]->polygons[0]->outNvert, s.list[cap]->polygons[0]->nvert);
    }
    float lo[3], hi[3];
    s.box(lo, hi);
    EXPECT_NEAR(lo[2], -20, 1e-4);
    EXPECT_NEAR(hi[2], 20, 1e-4);
    // Kept as the unbevelled measure for "A" below. The outer box of "O" is the same 600 by 700,
    // so the two letters can be compared.
    const float width = hi[0] - lo[0], height = hi[1] - lo[1];
    // Closed: every edge of the group used twice, whichever way.
    std::map<std::pair<std::vector<long>, std::vector<long>>, int> undirected;
    // The smaller end goes first, so a to b and b to a fall on one key and their counts add up.
    // This shows that the group has no gap, but unlike the test of extruded letters it says
    // nothing about winding.
    for (const auto& [e, n] : Edges(s, 0, 3))
        undirected[e.first < e.second ? e : std::make_pair(e.second, e.first)] += n;
    for (const auto& [e, n] : undirected)
        EXPECT_EQ(n, 2);

    // Rising to 1 % of the height in the middle: the middle ring stands out by 7 units on every
    // side of the 700-unit box.
    float bulge[3][2] = {{0, 0}, {20, 1}, {40, 0}};
    Solids b;
    b.list = ActionGeomBeveledText("A", 1000, 0, 0, bulge, 3, &b.count);
    ASSERT_EQ(b.count, 3);
    b.box(lo, hi);
    // Both opposite sides move out, so each extent grows by twice 7: the height from 700 to 714
    // and the width from 600 to 614.
    EXPECT_NEAR(hi[1] - lo[1], height + 14, 1e-2);
    EXPECT_NEAR(hi[0] - lo[0], width + 14, 1e-2);
}

TEST(TextSolids, ContoursNestDirectlyAndGroupsStartOutside) {
    // Both orders start at the lower left corner; going right first is counter-clockwise, going up
    // first is clockwise.
    auto square = [](float x0, float y0, float s, bool ccw) {
        std::vector<float> c = {x0, y0, x0 + s, y0, x0 + s, y0 + s, x0, y0 + s};
        if (!ccw) c = {x0, y0, x0, y0 + s, x0 + s, y0 + s, x0 + s, y0};
        return c;
    };
    // An outer square, a hole in it, an island in the hole, and a separate square.
    const std::vector<std::vector<float>> contours = {
        square(0, 0, 100, true), square(10, 10, 80, false), square(30, 30, 40, true),
        square(200, 0, 50, true)};
    const std::vector<ActionContourNode> t = ActionGeomContourTree(contours);
    // Fatal on a wrong size, since the lines below index the four nodes directly.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].orientation, 2);
    EXPECT_EQ(t[1].orientation, 1);
    // The island, contour 2, also lies within the outer square but is listed only under the hole
    // around it: children hold the next level, not all descendants.
    EXPECT_EQ(t[0].children, std::vector<int>{1});
    EXPECT_EQ(t[1].children, std::vector<int>{2});
    EXPECT_TRUE(t[2].children.empty());
    EXPECT_TRUE(t[3].children.empty());

    const float profile[2][2] = {{0, 0}, {10, 0}};
    // A group must begin with an outer contour. A hole on its own is refused and so is an empty
    // group, and both show as an empty result.
    EXPECT_TRUE(ActionGeomBevelGroup({contours[1]}, {true}, profile, 2, true, true).empty());
    EXPECT_TRUE(ActionGeomBevelGroup({}, {}, profile, 2, true, true).empty());
}

// Points the page's globals at a setup of its own for each test. The members are initialised
// before SetUp and destroyed after TearDown, so the saved values are those from before the test
// and the pool outlives the setup.
class TextNodes : public ::testing::Test {
protected:
    layertest::Pool pool{8, 4, 8};
    ActionTotalSetupRecord* setup = nullptr;
    CoEditor* savedEditor = ActionEditor;
    int16_t savedPoly = ActionPolyCounter;
    void SetUp() override {
        setup = ActionTotalSetupAllocate(0);
        ASSERT_NE(setup, nullptr);
        ActionEditor = setup->Editor;
        ActionRegisterNodeTypes();
        // Fixes the names the test looks up: the first list created becomes "poly1" and the second
        // "poly2".
        ActionPolyCounter = 1;
        std::snprintf(ActionTextSetString, sizeof ActionTextSetString, "%s", "AO");
        // A depth other than zero gives each letter walls and two caps, so "AO" makes 6 polyhedra;
        // at depth 0 it would make 2.
        ActionTextSetSize = 100, ActionTextSetDepth = 10;
        ActionTextBevelDefault();
    }
    void TearDown() override {
        // The global editor is put back before the setup that owns the test's editor is disposed,
        // so it never points at a freed one.
        ActionEditor = savedEditor;
        ActionTotalSetupDispose(&setup);
        ActionPolyCounter = savedPoly;
        ActionTextSetDepth = 0;
    }
    // Gives -1 for a name that is not in the scene, which keeps a missing list apart from an empty
    // one.
    static int Polyhedra(const char* name) {
        CoNode* n = pagetest::Named(name);
        return n ? CoPHListGet(n)->count : -1;
    }
};

TEST_F(TextNodes, EachCreateAddsAnAxisAndAListAndReplaceNeedsADesignatedList) {
    NEED_FONT();
    ActionTextCreate();
    ActionTextCreate(); // the same text again: a second axis and list all the same
    ASSERT_EQ(Polyhedra("poly1"), 6);
    ASSERT_EQ(Polyhedra("poly2"), 6);
    for (const char* list : {"poly1", "poly2"}) {
        CoNode* n = pagetest::Named(list);
        // Fatal, because the next line asks for parent 0 and needs one to exist.
        ASSERT_EQ(CoNodeGetNumParents(n), 1) << list;
        EXPECT_EQ(CoNodeGetType(CoNodeGetParent(n, 0)), CO_AXIS) << list;
    }
    // Nothing designated: nothing replaced.
    CoSelectionDeselectAll(ActionDatabase());
    // The text changes to "A", which would give 3 polyhedra. Lists still holding 6 thus prove that
    // nothing was replaced, which the old text could not show.
    std::snprintf(ActionTextSetString, sizeof ActionTextSetString, "%s", "A");
    ActionTextReplace();
    EXPECT_EQ(Polyhedra("poly1"), 6);
    EXPECT_EQ(Polyhedra("poly2"), 6);
    pagetest::Select(pagetest::Named("poly2"));
    ActionTextReplace();
    EXPECT_EQ(Polyhedra("poly1"), 6);
    EXPECT_EQ(Polyhedra("poly2"), 3);
    // Without a font no geometry and no node.
    GFontSetCur(nullptr);
    // Two lists were made, so a third would be called "poly3"; its absence shows that no node was
    // added.
    ActionTextCreate();
    EXPECT_EQ(pagetest::Named("poly3"), nullptr);
}

} // namespace

namespace textsolidsfonts {

// Times-Roman as scripts/fonts makes it for the tests (in the temporary directory), or none.
GFont* ReferenceFont() {
    // Looked up once per run, so fonts made after the first call are not seen. The metrics file is
    // optional and null is passed without it; a missing outline gives null, on which the test
    // skips.
    static GFont* font = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("zinth-reference-fonts-" + std::to_string(getuid()));
        const auto pfa = dir / "outline/Times-Roman.pfa", afm = dir / "afm/Times-Roman.afm";
        return std::filesystem::exists(pfa)
                   ? GFontFind(pfa.c_str(), std::filesystem::exists(afm) ? afm.c_str() : nullptr, 0)
                   : nullptr;
    }();
    return font;
}

// Every printable character of a real font, extruded and bevelled, is a closed solid: each
// directed edge of a character's polyhedra has its reverse as often.
TEST(TextSolids, EveryPrintableCharacterOfARealFontIsClosed) {
    if (!ReferenceFont()) GTEST_SKIP() << "no reference fonts (scripts/fonts)";
    GFontSetCur(ReferenceFont());
    float profile[3][2] = {{0, 0}, {20, 2}, {40, 0}};
    for (int bevel = 0; bevel < 2; ++bevel)
        for (int ch = 33; ch < 127; ++ch) {
            const char text[2] = {char(ch), 0};
            SCOPED_TRACE(testing::Message() << "'" << text << "'" << (bevel ? " bevelled" : ""));
            Solids s;
            float p[3][2];
            // A fresh copy for each character, since the bevel builder scales the offsets in
            // place. With a shared array and a text height of 150, the offset 2 would become 3 for
            // the first character and 4.5 for the next.
            std::memcpy(p, profile, sizeof p);
            s.list = bevel ? ActionGeomBeveledText(text, 200, 0, 0, p, 3, &s.count)
                           : ActionGeomExtrudeText(text, 200, 0, 0, 40, &s.count);
            ASSERT_NE(s.list, nullptr);
            ASSERT_GT(s.count, 0);
            const auto edges = Edges(s, 0, s.count);
            ASSERT_FALSE(edges.empty());
            int open = 0;
            for (const auto& [e, n] : edges) {
                const auto back = edges.find({e.second, e.first});
                // Compares counts and does not demand 1, because in a real outline separate edges
                // may coincide once rounded to 1/1000. The test for end() comes first so that a
                // missing reverse is not dereferenced. The sum reports a character once, not once
                // per edge.
                open += back == edges.end() || back->second != n;
            }
            EXPECT_EQ(open, 0);
        }
}

} // namespace textsolidsfonts

namespace textcontourcheck {

// StandardEncoding's names of the printable ASCII codes 33 to 126.
const char* const Names[] = {"exclam",
                             "quotedbl",
                             "numbersign",
                             "dollar",
                             "percent",
                             "ampersand",
                             "quoteright",
                             "parenleft",
                             "parenright",
                             "asterisk",
                             "plus",
                             "comma",
                             "hyphen",
                             "period",
                             "slash",
                             "zero",
                             "one",
                             "two",
                             "three",
                             "four",
                             "five",
                             "six",
                             "seven",
                             "eight",
                             "nine",
                             "colon",
                             "semicolon",
                             "less",
                             "equal",
                             "greater",
                             "question",
                             "at",
                             "A",
                             "B",
                             "C",
                             "D",
                             "E",
                             "F",
                             "G",
                             "H",
                             "I",
                             "J",
                             "K",
                             "L",
                             "M",
                             "N",
                             "O",
                             "P",
                             "Q",
                             "R",
                             "S",
                             "T",
                             "U",
                             "V",
                             "W",
                             "X",
                             "Y",
                             "Z",
                             "bracketleft",
                             "backslash",
                             "bracketright",
                             "asciicircum",
                             "underscore",
                             "quoteleft",
                             "a",
                             "b",
                             "c",
                             "d",
                             "e",
                             "f",
                             "g",
                             "h",
                             "i",
                             "j",
                             "k",
                             "l",
                             "m",
                             "n",
                             "o",
                             "p",
                             "q",
                             "r",
                             "s",
                             "t",
                             "u",
                             "v",
                             "w",
                             "x",
                             "y",
                             "z",
                             "braceleft",
                             "bar",
                             "braceright",
                             "asciitilde"};
// The test indexes this table with ch - 33 for codes 33 to 126, which needs 126 - 33 + 1 = 94
// entries; "A", code 65, is entry 32.
static_assert(sizeof Names / sizeof Names[0] == 94);

// The closepaths of each glyph in t1disasm's listing, those of the subroutines it calls
// counted where they are called.
std::map<std::string, int> ClosePaths(const std::string& listing) {
    std::map<int, std::vector<std::string>> subrs;
    std::map<std::string, std::vector<std::string>> glyphs;
    std::istringstream in(listing);
    std::string line;
    // The body now being filled, or null between bodies, where lines are ignored. It points into
    // one of the maps, and std::map keeps its elements in place when others are inserted.
    std::vector<std::string>* body = nullptr;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(" \t");
        const std::string t = at == std::string::npos ? "" : line.substr(at);
        if (t.rfind("dup ", 0) == 0 && t.size() > 1 && t.back() == '{') {
            // The number follows "dup ", so "dup 5 {" opens subroutine 5.
            body = &subrs[std::atoi(t.c_str() + 4)];
        } else if (t.size() > 2 && t[0] == '/' && t.substr(t.size() - 2) == " {") {
            // Takes off the slash and the " {" at the end: "/A {" has 4 characters, and substr(1,
            // 1) leaves "A".
            body = &glyphs[t.substr(1, t.size() - 3)];
        } else if (!t.empty() && t[0] == '}') {
            body = nullptr;
        } else if (body) {
            body->push_back(t);
        }
    }
    // A std::function because the lambda calls itself. A subroutine adds its count each time it is
    // called: a glyph with one closepath of its own and two calls to a subroutine holding one
    // gives 3. The depth limit ends the recursion even if subroutines call each other in a circle.
    std::function<int(const std::vector<std::string>&, int)> count =
        [&](const std::vector<std::string>& lines, int depth) {
            int n = 0;
            for (const std::string& l : lines) {
                if (l == "closepath") ++n;
                if (depth < 8 && l.size() > 9 && l.substr(l.size() - 9) == " callsubr")
                    if (auto s = subrs.find(std::atoi(l.c_str())); s != subrs.end())
                        n += count(s->second, depth + 1);
            }
            return n;
        };
    // Counted only after the whole listing is read, so a glyph may call a subroutine wherever it
    // is defined.
    std::map<std::string, int> out;
    for (const auto& [name, lines] : glyphs)
        out[name] = count(lines, 0);
    return out;
}

// For every printable character of three reference fonts, the contours the text sees are the
// charstring's closed paths, and the groups the bevels are built of are exactly the contours
// of its nesting that are outer ones (counter-clockwise).
TEST(TextSolids, EveryPrintableCharactersContoursAreItsClosedPaths) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zinth-reference-fonts-" + std::to_string(getuid()));
    // The disassembler is tried out first, so a machine without it skips the test and does not
    // fail in the loop.
    if (!std::filesystem::exists(dir / "outline") ||
        testsupport::RunProgram({"t1disasm", "--version"}) != 0)
        GTEST_SKIP() << "no reference fonts (scripts/fonts) or no t1disasm (t1utils)";
    for (const char* fontName : {"Times-Roman", "Helvetica-Bold", "Courier"}) {
        SCOPED_TRACE(fontName);
        const auto pfa = dir / "outline" / (std::string(fontName) + ".pfa");
        const auto afm = dir / "afm" / (std::string(fontName) + ".afm");
        GFont* font =
            GFontFind(pfa.c_str(), std::filesystem::exists(afm) ? afm.c_str() : nullptr, 0);
        ASSERT_NE(font, nullptr);
        std::string listing;
        ASSERT_EQ(testsupport::RunProgram({"t1disasm", pfa.string()}, &listing), 0);
        const std::map<std::string, int> closed = ClosePaths(listing);
        GFontSetCur(font);
        for (int ch = 33; ch < 127; ++ch) {
            const char* name = Names[ch - 33];
            SCOPED_TRACE(name);
            const auto want = closed.find(name);
            ASSERT_NE(want, closed.end());
            const char text[2] = {char(ch), 0};
            // The screen size is global state, so it is set just for this call and restored before
            // the check below, which may leave the test early.
            const float previous = TextIndirectSetScreenSize(200);
            TextIndirect* t = TextIndirectGetSegments(text, 200, 0, 0, 0);
            TextIndirectSetScreenSize(previous);
            ASSERT_NE(t, nullptr);
            std::vector<std::vector<float>> contours;
            for (int s = 0; s < t->count; ++s)
                for (const GfPath* p = t->segments[s] ? t->segments[s]->paths : nullptr; p;
                     p = p->next) {
                    std::vector<float> c;
                    // Starts at the path's second vertex. A path with fewer than two vertices
                    // leaves c empty and is not counted as a contour.
                    for (const GfVertex* v = p->first ? p->first->next : nullptr; v; v = v->next)
                        c.push_back(v->x), c.push_back(v->y);
                    if (!c.empty()) contours.push_back(std::move(c));
                }
            // The coordinates have been copied into contours by now, so the segments can go before
            // the checks.
            TextIndirectFreeSegments(t);
            EXPECT_EQ(int(contours.size()), want->second);
            // Without this, a character with no contours on either side would pass as 0 equal to
            // 0.
            ASSERT_GT(want->second, 0);
            const std::vector<ActionContourNode> tree = ActionGeomContourTree(contours);
            int outer = 0, roots = 0;
            std::vector<bool> child(tree.size(), false);
            for (const ActionContourNode& n : tree)
                for (int k : n.children)
                    child[size_t(k)] = true;
            for (size_t i = 0; i < tree.size(); ++i) {
                // A root is an outer contour that no other contour lists as a child, so roots can
                // fall short of outer but never exceed it. The four squares of the nesting test
                // would give outer 3 and roots 2, as the island is a child of the hole; equality
                // thus says that no outer contour here is nested.
                outer += tree[i].orientation == 2;
                roots += !child[i] && tree[i].orientation == 2;
            }
            EXPECT_EQ(roots, outer) << "an outer contour lies in another outer one's group";
        }
    }
}

} // namespace textcontourcheck
