// The charstring decoder on small fonts assembled by t1asm (an encryptor of its own), and on
// plain charstrings for what t1asm cannot write (unassigned bytes, numbers cut off, bounds).
#include "channel/curve.h"
#include "fonts/fonttest.h"
#include "fonts/glyph.h"
#include "fonts/t1charstring.h"
#include "fonts/t1crypt.h"
#include "fonts/type1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using fonttest::MiniFont;

struct Cp {
    float x, y;
};

// Contours as their control-point positions.
std::vector<std::vector<Cp>> Outline(const GFontChar* g) {
    // Only the on-curve position of each point is kept. CrvGetPoint also gives the kind and the
    // two handles, but a test that needs those, as the flex test does, calls it itself. The arrays
    // hold four floats and just the first two, x and y, are read here.
    std::vector<std::vector<Cp>> out;
    for (int c = 0; c < g->contourCount; ++c) {
        std::vector<Cp> pts;
        for (int i = 0; i < g->contours[c]->npoints; ++i) {
            int kind;
            float in[4], at[4], o[4];
            CrvGetPoint(g->contours[c], i, &kind, in, at, o);
            pts.push_back({at[0], at[1]});
        }
        out.push_back(pts);
    }
    return out;
}

// Owns the font handle, so a failing ASSERT, which leaves the test function at once, still closes
// the font. The glyphs it hands out are not covered: the caller releases each with Free.
struct Opened {
    Type1FontHandle* h = nullptr;
    ~Opened() {
        if (h) AdobeType1Close(h);
    }
    // The glyph of code, asking from the handle's next code on.
    GFontChar* Glyph(int code) {
        // The handle only goes forward, so a test has to ask for its codes in rising order. For a
        // code already passed the loop does not run and the glyph of nextCode comes back instead.
        // Glyphs on the way are released here, and a null one, for a code whose glyph could not be
        // made, is just passed over.
        while (h->nextCode < code) {
            GFontChar* g = AdobeType1NextGlyphs(h);
            if (g) {
                GfCharEmpty(g);
                std::free(g);
            }
        }
        return AdobeType1NextGlyphs(h);
    }
};

void Free(GFontChar* g) {
    if (!g) return;
    GfCharEmpty(g);
    std::free(g);
}

// With the side bearing of 10 the pen starts at (10, 0), and the path runs over (110, 0), (110,
// 100) and (10, 100). Closing it repeats the start, which makes five points.
const std::string Square = "10 600 hsbw\n0 0 rmoveto\n100 0 rlineto\n0 100 rlineto\n-100 0 rlineto\nclosepath\nendchar";

// The same glyph has to come out whatever lenIV the Private dictionary gives, since lenIV changes
// how the charstring is stored and not what it draws.
TEST(T1Charstrings, LenIVAbsentZeroAndMinusOne) {
    if (!fonttest::HaveTool("t1asm")) GTEST_SKIP() << "t1asm (t1utils) is not installed";
    for (const char* lenIV : {"", "/lenIV 0 def", "/lenIV -1 def", "/lenIV 2 def"}) {
        MiniFont f;
        f.privateExtra = lenIV;
        f.glyphs = {{".notdef", "0 500 hsbw\nendchar"}, {"A", Square}};
        const std::string path = fonttest::Assemble("leniv", f.Raw());
        ASSERT_FALSE(path.empty());
        // Declared inside the loop, so each font is closed before the next one is assembled.
        Opened o;
        o.h = AdobeType1Open(path.c_str(), ENCODING_STANDARD);
        ASSERT_NE(o.h, nullptr) << lenIV;
        GFontChar* a = o.Glyph('A');
        ASSERT_NE(a, nullptr) << lenIV;
        EXPECT_EQ(a->width, 600);
        const auto c = Outline(a);
        ASSERT_EQ(c.size(), 1u);
        ASSERT_EQ(c[0].size(), 5u); // four corners and the closing copy
        EXPECT_EQ(c[0][0].x, 10);
        EXPECT_EQ(c[0][2].y, 100);
        EXPECT_EQ(c[0][4].x, c[0][0].x);
        Free(a);
    }
}

// One glyph of the table test. When made is false the glyph has to come back null, and contours
// and width are not looked at.
struct GlyphCase {
    const char* what;
    std::string body;
    bool made;
    std::vector<std::vector<Cp>> contours; // control-point positions, when made
    float width;
};

// All the cases share one font, one glyph per case from code 65 on, so that a single pass over the
// handle checks them and a glyph that fails sits between others that must still decode.
TEST(T1Charstrings, CommandsAndPathsTable) {
    if (!fonttest::HaveTool("t1asm")) GTEST_SKIP() << "t1asm (t1utils) is not installed";
    // Points are absolute. The two rmovetos give one start at (5+10, 5+10) = (15, 15). The
    // operands are integers, so 7/2 gives 3 and -7/2 gives -3, cut towards zero, and a division by
    // 0 gives the largest int. In the last case rrcurveto ends at (10+10+0, 0+10+10) = (20, 20);
    // vhcurveto then goes up 0, by (5, 5), and right 5, to (30, 25). A subpath that is never
    // closed leaves no contour.
    const GlyphCase cases[] = {
        {"two rmovetos record one move", "0 100 hsbw\n5 5 rmoveto\n10 10 rmoveto\n10 0 rlineto\nclosepath\nendchar",
         true, {{{15, 15}, {25, 15}, {15, 15}}}, 100},
        {"a last lineto back to the start", "0 100 hsbw\n0 0 rmoveto\n10 0 rlineto\n-10 0 rlineto\nclosepath\nendchar",
         true, {{{0, 0}, {10, 0}, {0, 0}, {0, 0}}}, 100},
        {"a space", "0 278 hsbw\nendchar", true, {}, 278},
        {"div 5 by 0", "0 100 hsbw\n5 0 div 0 rmoveto\nclosepath\nendchar", true, {{{2147483647.0f, 0}, {2147483647.0f, 0}}}, 100},
        {"div 7 by 2", "0 100 hsbw\n7 2 div 0 rmoveto\nclosepath\nendchar", true, {{{3, 0}, {3, 0}}}, 100},
        {"div -7 by 2", "0 100 hsbw\n-7 2 div 0 rmoveto\nclosepath\nendchar", true, {{{-3, 0}, {-3, 0}}}, 100},
        {"lineto before moveto", "0 100 hsbw\n10 0 rlineto\nclosepath\nendchar", false, {}, 0},
        {"moveto inside an open subpath", "0 100 hsbw\n0 0 rmoveto\n10 0 rlineto\n5 5 rmoveto\n0 10 rlineto\nclosepath\nendchar",
         true, {{{0, 0}, {10, 0}, {15, 15}, {0, 0}}}, 100},
        {"a final subpath without closepath", "0 100 hsbw\n0 0 rmoveto\n10 0 rlineto\nclosepath\n50 50 rmoveto\n10 0 rlineto\nendchar",
         true, {{{0, 0}, {10, 0}, {0, 0}}}, 100},
        {"sbw", "5 7 300 20 sbw\n0 0 rmoveto\n1 0 rlineto\nclosepath\nendchar", true, {{{5, 7}, {6, 7}, {5, 7}}}, 300},
        {"curves", "0 100 hsbw\n0 0 rmoveto\n10 0 10 10 0 10 rrcurveto\n0 5 5 5 vhcurveto\nclosepath\nendchar",
         true, {{{0, 0}, {20, 20}, {30, 25}, {0, 0}}}, 100},
    };
    MiniFont f;
    f.glyphs.push_back({".notdef", "0 500 hsbw\nendchar"});
    // A new PostScript array holds nulls, so the loop first sets every code to .notdef; the lines
    // added below then replace the codes from 65 on.
    f.encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "g" + std::to_string(i);
        f.glyphs.push_back({name, cases[i].body});
        f.encoding += "dup " + std::to_string(65 + i) + " /" + name + " put\n";
    }
    f.encoding += "readonly def";
    const std::string path = fonttest::Assemble("table", f.Raw());
    ASSERT_FALSE(path.empty());
    Opened o;
    o.h = AdobeType1Open(path.c_str(), ENCODING_STANDARD);
    ASSERT_NE(o.h, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const GlyphCase& c = cases[i];
        GFontChar* g = o.Glyph(int(65 + i));
        // EXPECT and not ASSERT, so that one wrong glyph does not hide the results of the cases
        // after it.
        EXPECT_EQ(g != nullptr, c.made) << c.what;
        if (!g) continue;
        EXPECT_EQ(g->width, c.width) << c.what;
        const auto got = Outline(g);
        // The sizes are asserted before anything is indexed, because a shorter outline would
        // otherwise be read past its end.
        ASSERT_EQ(got.size(), c.contours.size()) << c.what;
        for (size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].size(), c.contours[k].size()) << c.what;
            for (size_t p = 0; p < got[k].size(); ++p) {
                // Exact comparison of floats works here because the coordinates are whole numbers.
                // Even 2147483647.0f is fine: the literal rounds to 2147483648, as does the int
                // when it is converted.
                EXPECT_EQ(got[k][p].x, c.contours[k][p].x) << c.what << " point " << p;
                EXPECT_EQ(got[k][p].y, c.contours[k][p].y) << c.what << " point " << p;
            }
        }
        Free(g);
    }
}

TEST(T1Charstrings, FlexHintReplacementSeacAndNotdef) {
    if (!fonttest::HaveTool("t1asm")) GTEST_SKIP() << "t1asm (t1utils) is not installed";
    MiniFont f;
    // Subroutines 0 to 2 drive flex: 1 starts it, 2 adds the current point, and 0 ends it, then
    // pops the end point for setcurrentpoint. Subroutine 3 moves nothing while 4 moves by 500, so
    // the outline of H shows which of the two ran.
    f.subrs = {"3 0 callothersubr\npop\npop\nsetcurrentpoint\nreturn", "0 1 callothersubr\nreturn",
               "0 2 callothersubr\nreturn", "0 0 rmoveto\nreturn",
               "500 500 rmoveto\nreturn"};
    // Flex: reference point and six points, each an rmoveto and othersubr 2.
    std::string flex = "0 100 hsbw\n0 0 rmoveto\n1 callsubr\n";
    // Relative moves. Added up they give the reference point (50, 0), then (10, 0), (20, 10), (40,
    // 10), (50, 10), (60, 0) and (80, 0): two curves of three points each that meet at (40, 10).
    const int d[7][2] = {{50, 0}, {-40, 0}, {10, 10}, {20, 0}, {10, 0}, {10, -10}, {20, 0}};
    for (const auto& p : d) flex += std::to_string(p[0]) + " " + std::to_string(p[1]) + " rmoveto\n2 callsubr\n";
    // The last 0 before callsubr is the subroutine number. 50, 80 and 0 stay on the stack as the
    // three arguments of othersubr 0: the flex height and the absolute end point (80, 0).
    flex += "50 80 0 0 callsubr\n0 -30 rlineto\nclosepath\nendchar";
    // The operands of seac are the accent's side bearing 0, its offset (100, 50), and the base and
    // accent as StandardEncoding codes, 65 for A and 194 for acute. The font's own encoding gives
    // acute no code, so the accent can be found only through StandardEncoding.
    f.glyphs = {{".notdef", "0 333 hsbw\nendchar"},
                {"F", flex},
                // Hint replacement: subroutine 4 asked for, subroutine 3 runs.
                {"H", "0 100 hsbw\n0 0 rmoveto\n4 1 3 callothersubr\npop\ncallsubr\n10 0 rlineto\nclosepath\nendchar"},
                {"A", "20 600 hsbw\n0 0 rmoveto\n10 0 rlineto\nclosepath\nendchar"},
                {"acute", "5 300 hsbw\n3 4 rmoveto\n1 0 rlineto\nclosepath\nendchar"},
                {"Aacute", "20 600 hsbw\n0 100 50 65 194 seac\nendchar"}};
    // Code 67 names a glyph that has no charstring. It has to keep its own name while .notdef's
    // charstring supplies the outline and the advance.
    f.encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 70 /F put\n"
                 "dup 72 /H put\ndup 65 /A put\ndup 66 /Aacute put\ndup 67 /missing put\nreadonly def";
    const std::string path = fonttest::Assemble("flex", f.Raw());
    ASSERT_FALSE(path.empty());
    Opened o;
    o.h = AdobeType1Open(path.c_str(), ENCODING_STANDARD);
    ASSERT_NE(o.h, nullptr);

    GFontChar* aacute = o.Glyph('B');
    ASSERT_NE(aacute, nullptr);
    EXPECT_EQ(aacute->width, 600); // the base's advance
    auto c = Outline(aacute);
    // The base's contour comes first, the accent's second. The accent's own hsbw values leave no
    // trace: its side bearing 5 is not in 20+100+3 = 123, and its advance 300 does not replace
    // 600.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0][0].x, 20);
    // The accent starts at the base's side-bearing point + (100, 50) + its first rmoveto.
    EXPECT_EQ(c[1][0].x, 20 + 100 + 3);
    EXPECT_EQ(c[1][0].y, 0 + 50 + 4);
    Free(aacute);

    GFontChar* missing = o.Glyph('C');
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->name, "missing");
    EXPECT_EQ(missing->width, 333); // .notdef's charstring
    Free(missing);

    GFontChar* flexGlyph = o.Glyph('F');
    ASSERT_NE(flexGlyph, nullptr);
    c = Outline(flexGlyph);
    ASSERT_EQ(c.size(), 1u);
    // Start, the two flex curves, the lineto from setcurrentpoint's point, the closing copy.
    ASSERT_EQ(c[0].size(), 5u);
    EXPECT_EQ(c[0][1].x, 40); // end of the first curve: flex point 3
    EXPECT_EQ(c[0][1].y, 10);
    EXPECT_EQ(c[0][2].x, 80);
    EXPECT_EQ(c[0][2].y, 0);
    EXPECT_EQ(c[0][3].x, 80); // setcurrentpoint(80, 0), then 0 -30 rlineto
    EXPECT_EQ(c[0][3].y, -30);
    int kind;
    float in[4], at[4], out[4];
    // Positions alone would not tell a curve from a line. The first point's outgoing handle is the
    // first control point of the first flex curve, at (10, 0).
    CrvGetPoint(flexGlyph->contours[0], 0, &kind, in, at, out);
    EXPECT_EQ(kind, SEG_BEZIER);
    EXPECT_EQ(out[0], 10); // flex point 1
    Free(flexGlyph);

    GFontChar* h = o.Glyph('H');
    ASSERT_NE(h, nullptr);
    c = Outline(h);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0][1].x, 10); // subroutine 3 moved nothing; subroutine 4 would have
    Free(h);
}

// Plain charstrings (lenIV -1) decoded straight, for what t1asm does not write.
class T1PlainCharstrings : public ::testing::Test {
protected:
    // One interpreter, and so one decoder, serves all the cases of a test. State left behind by a
    // failed glyph would show in the next one.
    FontInterpreter in;
    Dictionary* font = nullptr;
    Dictionary* cs = nullptr;
    void SetUp() override {
        font = new Dictionary(0);
        Dictionary* priv = new Dictionary(0);
        cs = new Dictionary(0);
        Array* subrs = new Array(1);
        AString* recurse = new AString(0);
        // Byte 139 is the number 0 and byte 10 is callsubr, so subroutine 0 calls itself without
        // end; only the decoder's limit of 16 open runs stops it.
        recurse->Put(std::string({char(139), 10}).c_str(), 2); // 0 callsubr
        subrs->Put(recurse);
        priv->Put(new Name("Subrs"), subrs);
        // -1 marks the charstrings as not encrypted, so the tests can write their bytes directly.
        priv->Put(new Name("lenIV"), new Int(-1));
        font->Put(new Name("CharStrings"), cs);
        font->Put(new Name("Private"), priv);
        font->Put(new Name("Encoding"), BuildEncodingArray("StandardEncoding"));
    }
    GFontChar* Decode(const std::string& bytes, const char* name = "g") {
        AString* s = new AString(0);
        s->Put(bytes.data(), int(bytes.size()));
        cs->Put(new Name(name), s);
        GFontChar* g = GfCharMake();
        GFontChar* r = in.decoder->DecodeString(font, name, g);
        // When decoding fails the glyph still belongs to this function and is freed here.
        // Otherwise the caller gets it and has to empty and free it.
        if (!r) std::free(g);
        return r;
    }
};

// The one-byte form of a number. It holds for -107 to 107, bytes 32 to 246; beyond that the byte
// would read as a command or as the start of a longer number.
std::string N(int v) { return std::string(1, char(v + 139)); }

TEST_F(T1PlainCharstrings, BadInputLosesOnlyItsGlyph) {
    // Byte 13 is hsbw. In the strings below 21 is rmoveto, 5 rlineto, 9 closepath, and 12 starts a
    // two-byte command: 12 16 is callothersubr, 12 6 is seac.
    const std::string hsbw = N(0) + N(100) + "\x0d";
    const std::string square = hsbw + N(0) + N(0) + "\x15" + N(10) + N(0) + "\x05\x09";
    std::string many = hsbw + N(0) + N(0) + "\x15";
    // One move and 3,000 lines, against room for 2,048 points.
    for (int i = 0; i < 3000; ++i) many += N(1) + N(0) + "\x05";
    std::string flex8 = hsbw + N(0) + N(1) + "\x0c\x10";
    // Each round is an rmoveto followed by othersubr 2 with no arguments. The eighth goes past the
    // seven points a flex can hold.
    for (int i = 0; i < 8; ++i) flex8 += N(1) + N(0) + "\x15" + N(0) + N(2) + "\x0c\x10";
    // message is the exact text expected on standard output. In the first case hsbw takes bytes 0
    // to 2, so the unassigned byte 2 sits at index 3, hence "3, 2". Byte 255 needs four more bytes
    // and gets two; byte 248 needs one and gets none.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"an unassigned command byte", hsbw + "\x02" + N(0) + N(0) + "\x15", "CharString command not found->index->3, 2\n"},
        {"3,000 points", many, ""},
        {"eight flex points", flex8, ""},
        {"othersubr 0 without a flex", hsbw + N(0) + N(1) + N(2) + N(3) + N(0) + "\x0c\x10", ""},
        {"recursive subroutines", hsbw + N(0) + "\x0a", ""},
        {"rlineto without operands", std::string("\x05"), ""},
        {"a number cut off", hsbw + "\xff\x01\x02", ""},
        {"a two-byte number cut off", hsbw + "\xf8", ""},
        {"seac of seac", hsbw + N(0) + N(0) + N(0) + N(65) + N(65) + "\x0c\x06", ""},
    };
    for (const Case& c : cases) {
        // seac of seac: the glyph named A is the glyph itself.
        testing::internal::CaptureStdout();
        // Standard error is captured just to keep it out of the test log. Each capture has to be
        // fetched before the next round starts a new one, as googletest allows one at a time per
        // stream.
        testing::internal::CaptureStderr();
        GFontChar* g = Decode(c.bytes, std::string(c.what) == "seac of seac" ? "A" : "g");
        const std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(g, nullptr) << c.what;
        EXPECT_EQ(out, c.message) << c.what;
        if (g) {
            GfCharEmpty(g);
            std::free(g);
        }
        // The next glyph is not touched by what went before.
        GFontChar* ok = Decode(square, "sq");
        EXPECT_NE(ok, nullptr) << "after " << c.what;
        if (ok) {
            EXPECT_EQ(ok->contourCount, 1);
            GfCharEmpty(ok);
            std::free(ok);
        }
    }
}

TEST(T1Decryption, RoundTripsAndHexText) {
    // Charstring encryption with its published key, then the decryptor.
    uint16_t r = 4330;
    std::vector<unsigned char> plain = {0, 1, 2, 139, 255, 12, 16, 200}, cipher;
    for (unsigned char p : plain) {
        // The cipher byte, not the plain one, feeds the next key, which is what lets the decryptor
        // follow along. With r = 4330 the high byte is 16, so plain 0 becomes cipher 16, and the
        // next key is made from 16 + 4330.
        const unsigned char c = p ^ (r >> 8);
        r = uint16_t((c + r) * 52845 + 22719);
        cipher.push_back(c);
    }
    CharStringDecryptor d;
    // Bytes have to be decrypted in order and once each, because every call moves the key on.
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(d.DecryptByte(cipher[i]), plain[i]);
    // Each comparison takes two new decryptors: with a single one the second call would already
    // run on another key and give another byte.
    EexecDecryptor a, b;
    EXPECT_EQ(a.DecryptAsciiByte("ab"), b.DecryptAsciiByte("AB"));
    EexecDecryptor one, digit;
    EXPECT_EQ(one.DecryptAsciiByte("7"), digit.DecryptAsciiByte("07"));
    EexecDecryptor none, zero;
    EXPECT_EQ(none.DecryptAsciiByte("zz"), zero.DecryptAsciiByte("00"));
}

} // namespace
