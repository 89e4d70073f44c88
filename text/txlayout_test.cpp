// Line layout: breaking, justification, tabs, margins, leading and separation, checked with the
// test kit's fixed widths (size 100: letters 50, space 25, W 90; lines 90 high).
#include "text/txdoc.h"
#include "text/txtest.h"

#include "channel/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TxLayout : public ::testing::Test {
protected:
    void SetUp() override {
        txtest::Install();
        pool = TxAttMake();
        doc = txtest::MakeDoc(pool);
    }
    void TearDown() override {
        TxDocKill(doc);
        TxAttKill(pool);
    }
    // The text of every line of the paragraph, end tokens as '|'.
    static std::vector<std::string> Lines(const TxParaRec* p) {
        std::vector<std::string> out;
        for (const TxLineRec* l = p->firstLine; l; l = l->next) {
            std::string s;
            for (const TxTokRec* t = l->first; t; t = t->next) {
                s += t->code == 10 ? '|' : char(t->code);
                if (t == l->last) break;
            }
            out.push_back(s);
        }
        return out;
    }
    void Set(int justification, float left, float indent, float right) {
        for (TxParaRec* p = doc->firstPara; p; p = p->next) {
            p->ruler.justification = justification;
            p->ruler.leftMargin = left;
            p->ruler.leftIndent = indent;
            p->ruler.rightMargin = right;
        }
        TxDocPaginateAll(doc);
    }
    TxAttPool* pool = nullptr;
    TxDocRec* doc = nullptr;
};

TEST_F(TxLayout, EmptyParagraphIsOneLineAsHighAsASpace) {
    TxLineRec* l = doc->firstPara->firstLine;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->next, nullptr);
    EXPECT_EQ(l->first, doc->lastTok);
    EXPECT_EQ(l->last, doc->lastTok);
    EXPECT_FLOAT_EQ(l->height, 90);
    // The first line of a document has its top at 0.
    EXPECT_FLOAT_EQ(l->pos[1] + l->box[4], 0);
}

TEST_F(TxLayout, BreaksAndJustifications) {
    struct Case {
        const char* text;
        int justification;
        float right;
        std::vector<std::string> lines;
        std::vector<float> widths;
    } cases[] = {
        // Greedy breaking; the spaces before a break end the line.
        {"aa aa aa", Justify_Left, 260, {"aa aa ", "aa|"}, {225, 100}},
        // A word wider than the line stands alone with the token after it.
        {"WWW ab", Justify_Left, 100, {"WWW ", "ab|"}, {270, 100}},
        {"WWW", Justify_Left, 100, {"WWW|"}, {270}},
        // Both margins: full lines stretch their spaces, the last line keeps its width, a line
        // without interior spaces reports the full width.
        {"aa aa aa", Justify_Just, 260, {"aa aa ", "aa|"}, {260, 100}},
        {"aaaa aaaa", Justify_Just, 250, {"aaaa ", "aaaa|"}, {250, 200}},
        // Titles never wrap.
        {"aa aa aa aa", Justify_Title_Left, 100, {"aa aa aa aa|"}, {475}},
        {"aa aa aa aa", Justify_Title_Centre, 100, {"aa aa aa aa|"}, {475}},
    };
    for (const Case& c : cases) {
        TxDocKill(doc);
        doc = txtest::MakeDoc(pool);
        txtest::Type(doc, c.text);
        Set(c.justification, 0, 0, c.right);
        EXPECT_EQ(Lines(doc->firstPara), c.lines) << c.text;
        int i = 0;
        for (TxLineRec* l = doc->firstPara->firstLine; l && i < int(c.widths.size());
             l = l->next, ++i)
            EXPECT_FLOAT_EQ(l->width, c.widths[size_t(i)]) << c.text << " line " << i;
    }
}

TEST_F(TxLayout, StretchedSpacesMoveTheWordsAfterThem) {
    txtest::Type(doc, "aa aa aa");
    Set(Justify_Just, 0, 0, 260);
    TxTokRec* second = doc->firstTok->next->next->next; // first 'a' of the second word
    // 35 spare units over one interior space of 25 and the trailing one.
    EXPECT_FLOAT_EQ(second->x, 100 + 25 + 35);
}

TEST_F(TxLayout, LineOffsetsByJustification) {
    struct Case {
        int justification;
        float x; // of the first line
    } cases[] = {
        {Justify_Left, 30},          // margin + indent
        {Justify_Right, 500 - 100},  // against the right margin
        {Justify_Centre, 450},       // over the document width, margins ignored
        {Justify_Title_Left, 0},     // at the title origin
        {Justify_Title_Centre, -50}, // centred on it
        {Justify_Title_Right, -100},
    };
    for (const Case& c : cases) {
        TxDocKill(doc);
        doc = txtest::MakeDoc(pool);
        txtest::Type(doc, "aa");
        Set(c.justification, 10, 20, 500);
        EXPECT_FLOAT_EQ(doc->firstPara->firstLine->pos[0], c.x) << c.justification;
        EXPECT_FLOAT_EQ(doc->firstTok->x, c.x) << c.justification;
    }
    // A centred paragraph resets its margin and indent.
    EXPECT_EQ(doc->firstPara->ruler.justification, Justify_Title_Right);
    TxDocKill(doc);
    doc = txtest::MakeDoc(pool);
    txtest::Type(doc, "aa");
    Set(Justify_Centre, 10, 20, 500);
    EXPECT_EQ(doc->firstPara->ruler.leftMargin, 0);
    EXPECT_EQ(doc->firstPara->ruler.leftIndent, 0);
    EXPECT_EQ(doc->firstPara->ruler.rightMargin, 500) << "kept";
}

TEST_F(TxLayout, RightMarginIsClampedToTheDocumentButKept) {
    txtest::Type(doc, std::string(30, 'a')); // 1500 wide: one word, placed alone
    txtest::Type(doc, " aaaa");
    Set(Justify_Left, 0, 0, 2000);
    EXPECT_EQ(Lines(doc->firstPara).size(), 2u);
    EXPECT_EQ(doc->firstPara->ruler.rightMargin, 2000);
}

TEST_F(TxLayout, IndentOnlyOnTheFirstLine) {
    txtest::Type(doc, "aa aa aa");
    Set(Justify_Left, 10, 40, 200);
    std::vector<float> xs;
    for (TxLineRec* l = doc->firstPara->firstLine; l; l = l->next)
        xs.push_back(l->pos[0]);
    EXPECT_EQ(xs, (std::vector<float>{50, 10, 10}));
}

TEST_F(TxLayout, TabStops) {
    TxRulerRec* r = &doc->firstPara->ruler;
    struct Case {
        float x, next;
    } cases[] = {{0, 100.1f}, {200, 200.1f}, {150, 200.1f}, {-50, -99.9f}};
    for (const Case& c : cases)
        EXPECT_NEAR(TxRulerFindNextTab(r, c.x), c.next, 1e-4) << c.x;
    float stops[] = {30, 70, 120};
    r->tabs = stops;
    r->tabCount = 3;
    EXPECT_FLOAT_EQ(TxRulerFindNextTab(r, 50), 70);
    EXPECT_FLOAT_EQ(TxRulerFindNextTab(r, 100), 120);
    EXPECT_NEAR(TxRulerFindNextTab(r, 130), 200.1f, 1e-4);
    r->tabs = nullptr;
    r->tabCount = 0;
    // A tab in text advances to the stop.
    txtest::Type(doc, "a\tb");
    EXPECT_NEAR(doc->firstTok->next->next->x, 100.1f, 1e-4);
}

TEST_F(TxLayout, LeadingAndSeparation) {
    txtest::Type(doc, "aa aa\naa");
    Set(Justify_Left, 0, 0, 120); // two lines, then a second paragraph
    ChSetValue(doc->firstPara->ruler.leading, 10);
    ChSetValue(doc->lastPara->ruler.leading, 10);
    ChSetValue(doc->lastPara->ruler.separation, 7);
    TxDocPaginateAll(doc);
    TxLineRec* first = doc->firstPara->firstLine;
    TxLineRec* second = first->next;
    ASSERT_NE(second, nullptr);
    // The first line ignores leading; later lines step by leading + height.
    EXPECT_FLOAT_EQ(first->pos[1], -90 + 20);
    EXPECT_FLOAT_EQ(second->pos[1], first->pos[1] - 100);
    TxParaRec* p2 = doc->lastPara;
    EXPECT_FLOAT_EQ(p2->pos[1], doc->firstPara->box[1] - 7);
    EXPECT_FLOAT_EQ(p2->firstLine->pos[1], -100 + 20);
    // Moving a leading value re-places lines without breaking them again.
    TxLineRec* kept = p2->firstLine;
    ChSetValue(p2->ruler.leading, 30);
    TxFixParaLeading(doc, p2);
    EXPECT_EQ(p2->firstLine, kept);
    EXPECT_FLOAT_EQ(p2->firstLine->pos[1], -120 + 20);
    // The extent follows the paragraphs.
    EXPECT_FLOAT_EQ(doc->extent[4], 0);
    EXPECT_FLOAT_EQ(doc->extent[1], p2->pos[1] + p2->box[1]);
}

TEST_F(TxLayout, KernChannelAndUserKernWidenTheAdvance) {
    txtest::Type(doc, "ab");
    ChSetValue(doc->firstPara->ruler.kern, 5);
    TxAttCharSetKern(doc, doc->firstTok, 3);
    TxDocPaginateAll(doc);
    EXPECT_FLOAT_EQ(doc->firstTok->advance, 58);
    EXPECT_FLOAT_EQ(doc->firstTok->next->x, 58);
    EXPECT_FLOAT_EQ(doc->firstTok->cell[3], 58);
}

} // namespace
