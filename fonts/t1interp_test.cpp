// The interpreter and its operators on small programs: token classes, handlers, procedures,
// the OtherSubrs work-around, opening fonts and glyph requests, and the bad programs.
#include "fonts/fonttest.h"
#include "fonts/glyph.h"
#include "fonts/t1interp.h"
#include "fonts/t1operators.h"
#include "fonts/type1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using fonttest::RunProgram;

// Pins the border cases of the classification: a lone minus is an integer, and 16#FF and 16#FE
// fall into different classes because the letter E marks a real. Names such as -| and |- must stay
// commands although one of them begins with a sign.
TEST(T1Interpreter, TokenClasses) {
    const struct {
        const char* token;
        int type;
    } cases[] = {{"-", T1_INTEGER},  {"16#FF", T1_RADIX},  {"16#FE", T1_REALNUM},
                 {"1a", T1_COMMAND}, {"-|", T1_COMMAND},   {"|-", T1_COMMAND},
                 {"12", T1_INTEGER}, {"-3.5", T1_REALNUM}, {"/", T1_LITERAL},
                 {"[", T1_COMMAND},  {"%x", T1_COMMENT},   {"{", T1_PROCSTART}};
    for (const auto& c : cases) EXPECT_EQ(FontInterpreter::TokenType(c.token), c.type) << c.token;
}

TEST(T1Interpreter, NumbersProceduresAndHexStrings) {
    FontInterpreter in;
    // Everything is counted from here, so the test does not depend on what the stack holds at the
    // start.
    const int base = in.operandStack->count;
    ASSERT_EQ(RunProgram(in, "- 16#FF 16#FE { 1 /n (s) add { 2 } } <41 4 2> /("), 1);
    BasicStack& s = *in.operandStack;
    ASSERT_EQ(s.count - base, 6);
    EXPECT_EQ(s[base]->getIValue(), 0);
    EXPECT_EQ(s[base + 1]->getIValue(), 255);
    EXPECT_EQ(s[base + 2]->type, T1_REAL);
    // The token 16#FE is read as a real, and the reading stops at the # sign.
    EXPECT_FLOAT_EQ(T1Number(s[base + 2]), 16);
    Procedure* p = static_cast<Procedure*>(s[base + 3]);
    ASSERT_EQ(p->type, T1_PROCEDURE);
    // The inner procedure counts as one entry, and add is stored as a name token; had it been
    // executed, the program would have failed or left other objects.
    ASSERT_EQ(p->count, 5);
    const int kinds[] = {T1_INT, T1_NAME, T1_STRING, T1_STRINGTOKEN, T1_PROCEDURE};
    for (int i = 0; i < 5; ++i) EXPECT_EQ((*p)[i]->type, kinds[i]) << i;
    EXPECT_STREQ(static_cast<AString*>(s[base + 4])->bytes, "4142"); // kept as text
    // After a slash the next token is a name whatever its class, so this parenthesis does not
    // start a string.
    EXPECT_STREQ(static_cast<char*>(s[base + 5]->getValue()), "(");
}

// The third body holds a bracket pair of its own, so the skip must count depth and not stop at the
// first closing bracket. The 7 after the array shows that normal processing has resumed.
TEST(T1Interpreter, OtherSubrsWorkAround) {
    FontInterpreter in;
    const int base = in.operandStack->count;
    ASSERT_EQ(RunProgram(in, "/OtherSubrs [{}{}{ [ ] 3 }{pop}] 7"), 1);
    BasicStack& s = *in.operandStack;
    ASSERT_EQ(s.count - base, 3);
    EXPECT_EQ(s[base]->type, T1_NAME);
    Array* a = static_cast<Array*>(s[base + 1]);
    ASSERT_EQ(a->type, T1_ARRAY);
    ASSERT_EQ(a->count, 4);
    // Each body is empty, including those that had contents in the program.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<Procedure*>((*a)[i])->count, 0);
    EXPECT_EQ(s[base + 2]->getIValue(), 7);
}

// Each row gives a program, its result and the objects left on the stack. Letters mark the kind (A
// array with its count, B bool, S string, P procedure) and integers stand bare, all joined without
// blanks: 4565 is the four integers 4, 5, 6 and 5. Rows with result 0 cover missing or wrongly
// typed operands, sizes that cannot be met, a loop step of 0, unbalanced brackets and unknown
// names.
TEST(T1Interpreter, OperatorsTable) {
    const struct {
        const char* program;
        int result;
        const char* stack; // what remains above the start, as kinds and integers
    } cases[] = {
        {"mark 1 2 cleartomark", 1, ""},
        {"[ 1 2 3 ]", 1, "A3"},
        {"1 2 ]", 0, ""},
        {"3 array astore", 1, "A0"},
        {"0 1 255 { } for", 1, "256"},
        {"5 1 3 { 9 } for", 1, ""},
        {"0 0 10 { } for", 0, ""},
        {"true { 1 } { 2 } ifelse", 1, "1"},
        {"false { 1 } { 2 } ifelse", 1, "2"},
        {"1 1 eq", 1, "B1"},
        {"1 1.0 eq", 1, "B0"},
        {"version", 1, "S1.0"},
        {"save restore", 1, ""},
        {"{ 1 } bind", 1, "P"},
        {"true not false and", 1, "B0"},
        {"1 2 exch", 1, "21"},
        {"4 5 6 1 index", 1, "4565"},
        {"7 dup", 1, "77"},
        {"true 1 get", 0, ""},
        {"1 1 get", 0, ""},
        {"/x {x} def x", 0, ""},
        {"def", 0, ""},
        {"/k 1 def", 0, ""},
        {"2000000000 string", 0, ""},
        {"2147483647 array", 0, ""},
        {"5 eexec", 0, ""},
        {"1 closefile", 0, ""},
        {"1 (s) readstring", 0, ""},
        {"1 /a known", 0, ""},
        {"5 findfont", 0, ""},
        {"}", 0, ""},
        {">", 0, ""},
        {"nosuchname", 0, ""},
        {"3 dict begin /a 1 def currentdict /a known end", 1, "B1"},
        {"3 dict dup /k 4 put /k get", 1, "4"},
    };
    for (const auto& c : cases) {
        // A new interpreter for each row, so that what a failed program leaves behind cannot
        // affect the next one.
        FontInterpreter in;
        const int base = in.operandStack->count;
        // Some refused programs print a message; it is caught to keep the test output readable and
        // is not compared here.
        testing::internal::CaptureStdout();
        const int r = RunProgram(in, c.program);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result) << c.program;
        // After a failure only the result is pinned, not what is left on the stack.
        if (r != 1) continue;
        std::string got;
        for (int i = base; i < in.operandStack->count; ++i) {
            BasicAdobeObject* o = (*in.operandStack)[i];
            switch (o->type) {
            case T1_INT: got += std::to_string(o->getIValue()); break;
            case T1_BOOL: got += "B" + std::to_string(static_cast<Bool*>(o)->value); break;
            case T1_ARRAY: got += "A" + std::to_string(static_cast<Array*>(o)->count); break;
            case T1_STRING: got += std::string("S") + static_cast<AString*>(o)->bytes; break;
            case T1_PROCEDURE: got += "P"; break;
            default: got += "?"; break;
            }
        }
        // The loop leaves 0 to 255, too long to spell out in the table, so the count and the last
        // value are checked instead. The text in that row is never compared.
        if (std::string(c.program) == "0 1 255 { } for") {
            EXPECT_EQ(in.operandStack->count - base, 256);
            EXPECT_EQ((*in.operandStack)[base + 255]->getIValue(), 255);
            continue;
        }
        EXPECT_EQ(got, c.stack) << c.program;
    }
}

TEST(T1Interpreter, EndTwiceDefinefontWithoutBoxAndDeepProcedures) {
    FontInterpreter in;
    // The two dictionaries pushed by the constructor allow one end, which leaves the system
    // dictionary current; the second end is refused.
    EXPECT_EQ(RunProgram(in, "end"), 1);
    EXPECT_EQ(in.currentDictionary, static_cast<Dictionary*>(in.systemDictionary));
    EXPECT_EQ(RunProgram(in, "end"), 0);

    FontInterpreter f;
    // Without a usable box definefont still succeeds and leaves the dictionary on the stack, but
    // the font does not become current. OpenFont gives no handle in that state.
    EXPECT_EQ(RunProgram(f, "/F 3 dict dup /FontInfo 1 put dup /FontMatrix 1 put definefont"), 1);
    EXPECT_EQ(f.currentFontDictionary, nullptr);
    EXPECT_EQ(f.operandStack->TopElement()->type, T1_DICTIONARY);

    FontInterpreter deep;
    // r calls itself without end, so the run must stop at MaxRunDepth and fail. userdict begin
    // comes first because def needs a current dictionary.
    EXPECT_EQ(RunProgram(deep, "userdict begin /r { r } def r"), 0); // bounded, not a crash
}

TEST(T1Interpreter, UnbalancedHexEndFailsTheOpenOnly) {
    FontInterpreter in;
    testing::internal::CaptureStdout();
    // The program stops at the stray bracket, and the exact text below also shows that the message
    // is printed once.
    EXPECT_EQ(RunProgram(in, "1 > 2"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : Unbalanced <> in Xstring\n");
}

TEST(T1Fonts, OpenRequestsAndClose) {
    if (!fonttest::HaveTool("t1asm")) GTEST_SKIP() << "t1asm (t1utils) is not installed";
    // A missing path, then a fresh interpreter opens a font.
    EXPECT_EQ(AdobeType1Open("/nonexistent/x.pfa", ENCODING_STANDARD), nullptr);
    EXPECT_EQ(T1Interpreter, nullptr);
    // With no interpreter there is nothing to close, so the result is 0 and not 1.
    EXPECT_EQ(AdobeType1Close(nullptr), 0);

    fonttest::MiniFont f;
    // These two accented glyphs are chosen because code 233 means eacute in ISO Latin 1 and Oslash
    // in the standard encoding, so a single code shows which table was used.
    f.glyphs = {{".notdef", "0 500 hsbw\nendchar"},
                {"eacute", "0 444 hsbw\nendchar"},
                {"Oslash", "0 722 hsbw\nendchar"}};
    f.fontInfo = "/ItalicAngle -12.5 def /isFixedPitch true def /UnderlinePosition -100 def";
    const std::string path = fonttest::Assemble("open", f.Raw());
    ASSERT_FALSE(path.empty());
    // The second pass also shows that a font can be opened again after a close.
    for (EncodingVector mode : {ENCODING_ISOLATIN1, ENCODING_STANDARD}) {
        Type1FontHandle* h = AdobeType1Open(path.c_str(), mode);
        ASSERT_NE(h, nullptr);
        EXPECT_STREQ(h->fontName, "Mini");
        EXPECT_STREQ(h->fullName, "Mini"); // no FullName
        EXPECT_FLOAT_EQ(h->fontMatrix[0], 0.001f);
        // The box is {0 -10 500 700}, so indexes 1 and 3 are its lower and upper edges; a reversed
        // copy would fail here.
        EXPECT_EQ(h->fontBox[1], -10);
        EXPECT_EQ(h->fontBox[3], 700);
        EXPECT_FLOAT_EQ(h->italicAngle, -12.5f);
        EXPECT_EQ(h->fixedPitch, 1);
        EXPECT_FLOAT_EQ(h->underlinePosition, -100);
        // Counts the entries of CharStrings, .notdef included, and not the codes that reach them.
        EXPECT_EQ(AdobeType1NGlyphs(h), 3);
        std::string at233;
        for (int i = 0; i < 223; ++i) {
            // Read before the request, because the request moves nextCode on.
            const int code = h->nextCode;
            GFontChar* g = AdobeType1NextGlyphs(h);
            if (g && code == 233) at233 = g->name;
            if (g) {
                // The glyph belongs to the caller: first its contents are released, then the
                // structure itself. The name has been copied into at233 by then.
                GfCharEmpty(g);
                std::free(g);
            }
        }
        // 32 plus 223 requests is 255, which holds only if codes without a glyph advance the
        // counter too.
        EXPECT_EQ(h->nextCode, 255);
        EXPECT_EQ(at233, mode == ENCODING_ISOLATIN1 ? "eacute" : "Oslash");
        EXPECT_EQ(AdobeType1Close(h), 1);
        EXPECT_EQ(T1Interpreter, nullptr);
    }
}

// Each row replaces one piece of a good font program so that a single check in the open fails. The
// matrix in braces must be refused, although the box in the same font is written in braces and
// accepted.
TEST(T1Fonts, BadFontsGiveNone) {
    if (!fonttest::HaveTool("t1asm")) GTEST_SKIP() << "t1asm (t1utils) is not installed";
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"no definefont", "dup /FontName get exch definefont pop", "pop"},
        {"no FontInfo", "/FontInfo 4 dict", "/FontJunk 4 dict"},
        {"no FontMatrix", "/FontMatrix", "/FontMatrixX"},
        {"no FontBBox", "/FontBBox", "/FontBox"},
        {"a matrix of five", "[0.001 0 0 0.001 0 0]", "[0.001 0 0 0.001 0]"},
        {"a matrix that is no array", "[0.001 0 0 0.001 0 0]", "{0.001 0 0 0.001 0 0}"},
        {"a box of three", "{0 -10 500 700}", "{0 -10 500}"},
        {"a string never closed", "(Mini Test)", "(Mini Test"},
    };
    fonttest::MiniFont f;
    f.glyphs = {{".notdef", "0 500 hsbw\nendchar"}};
    for (const auto& c : cases) {
        // Taken afresh for each row, so the changes do not add up.
        std::string raw = f.Raw();
        const size_t at = raw.find(c.from);
        // Guards the table itself: if the sample font's text changes, a row fails here and does
        // not pass without testing anything.
        ASSERT_NE(at, std::string::npos) << c.what;
        raw.replace(at, std::strlen(c.from), c.to);
        const std::string path = fonttest::Assemble("bad", raw);
        if (path.empty()) continue; // t1asm refused it
        testing::internal::CaptureStdout();
        Type1FontHandle* h = AdobeType1Open(path.c_str(), ENCODING_STANDARD);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(h, nullptr) << c.what;
        // Should a bad font open after all, it is closed so that the next row starts without an
        // interpreter.
        if (h) AdobeType1Close(h);
    }
    // No CharStrings: the font opens, has no glyphs and gives none.
    std::string raw = f.Raw();
    // 12 is the length of /CharStrings with its slash, so the whole name is replaced by one that
    // the interpreter does not look for.
    raw.replace(raw.find("/CharStrings"), 12, "/CharStringz");
    const std::string path = fonttest::Assemble("nocs", raw);
    Type1FontHandle* h = AdobeType1Open(path.c_str(), ENCODING_STANDARD);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(AdobeType1NGlyphs(h), 0);
    EXPECT_EQ(AdobeType1NextGlyphs(h), nullptr);
    AdobeType1Close(h);
}

} // namespace
