// Documents: token and paragraph edits keep the list, the paragraphs and the counts whole; the
// font-name pool counts its references; measuring follows the kit.
#include "text/txdoc.h"
#include "text/txtest.h"

#include "channel/channel.h"

#include <gtest/gtest.h>

#include <functional>

using txtest::Text;

namespace {

class TxDoc : public ::testing::Test {
protected:
    void SetUp() override {
        txtest::Install();
        pool = TxAttMake();
        doc = txtest::MakeDoc(pool);
    }
    void TearDown() override {
        TxDocKill(doc);
        EXPECT_EQ(txtest::LiveInstances(), 0);
        EXPECT_EQ(pool->fontHead, nullptr) << "every font-name reference given back";
        TxAttKill(pool);
    }
    // Every token belongs to the paragraph whose end token follows it, indices count from 0 and
    // the document's counters agree with the list.
    void CheckWhole() {
        int count = 0, paraIndex = 0;
        TxParaRec* p = doc->firstPara;
        ASSERT_NE(p, nullptr);
        int index = 0;
        const TxTokRec* previous = nullptr;
        for (TxTokRec* t = doc->firstTok; t; t = t->next) {
            ASSERT_EQ(t->previous, previous);
            ASSERT_EQ(t->para, p) << "token " << count;
            if (index == 0) {
                EXPECT_EQ(p->first, t);
            }
            EXPECT_EQ(t->index, index++);
            ++count;
            if (t->code == 10) {
                EXPECT_EQ(p->end, t);
                EXPECT_EQ(p->index, paraIndex++);
                p = p->next;
                index = 0;
            }
            previous = t;
        }
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(doc->lastTok, previous);
        EXPECT_EQ(doc->lastTok->code, 10);
        EXPECT_EQ(doc->tokCount, count);
        // The readers' check agrees: what edits leave whole is never refused.
        EXPECT_EQ(TxDocNests(doc), nullptr) << TxDocNests(doc);
    }
    TxAttPool* pool = nullptr;
    TxDocRec* doc = nullptr;
};

TEST_F(TxDoc, TypingAndParagraphSplitsKeepTheListWhole) {
    txtest::Type(doc, "ab\ncd\n\nef");
    EXPECT_EQ(Text(doc), "ab\ncd\n\nef\n");
    CheckWhole();
    // The cursor stays on the final end token; the text before a split went into new paragraphs.
    EXPECT_EQ(doc->cursor, doc->lastTok);
    EXPECT_EQ(doc->lastPara->first->code, 'e');
}

TEST_F(TxDoc, ParagraphMadeOnAParagraphsFirstTokenHoldsOnlyItsEndToken) {
    txtest::Type(doc, "xy");
    doc->cursor = doc->firstTok;
    TxTokRec* end = TxParaInsert(doc);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->para->first, end);
    EXPECT_EQ(Text(doc), "\nxy\n");
    CheckWhole();
}

TEST_F(TxDoc, RemovingTheFinalEndToken) {
    struct Case {
        const char* text;
        const char* after;
    } cases[] = {
        {"ab", "ab\n"},   // a non-empty last paragraph: refused, only unselected
        {"ab\n", "ab\n"}, // an empty last paragraph: its end goes, the one before is last
        {"", "\n"},       // the only token stays
    };
    for (const Case& c : cases) {
        TxDocKill(doc);
        doc = txtest::MakeDoc(pool);
        txtest::Type(doc, c.text);
        doc->lastTok->flags |= TX_TOK_SELECTED;
        TxTokRemove(doc, doc->lastTok);
        EXPECT_EQ(Text(doc), c.after) << c.text;
        EXPECT_FALSE(doc->lastTok->flags & TX_TOK_SELECTED);
        CheckWhole();
    }
}

TEST_F(TxDoc, RemovingAnEndTokenMergesTheParagraphs) {
    txtest::Type(doc, "ab\ncd");
    TxParaRec* second = doc->lastPara;
    doc->curPara = second;
    TxTokRemove(doc, doc->firstPara->end);
    EXPECT_EQ(Text(doc), "abcd\n");
    EXPECT_EQ(doc->firstPara, doc->lastPara);
    EXPECT_EQ(doc->curPara, doc->firstPara);
    CheckWhole();
}

TEST_F(TxDoc, BackspaceAndSelectionDelete) {
    txtest::Type(doc, "abc\ndef");
    // Backspace at the very first token removes nothing.
    doc->cursor = doc->firstTok;
    TxDelete(doc);
    EXPECT_EQ(Text(doc), "abc\ndef\n");
    // A selection across the paragraph break goes whole; the cursor lands after it.
    TxTokRec* b = doc->firstTok->next;
    TxTokRec* d = doc->firstPara->end->next;
    doc->cursor = b;
    doc->selEnd = d;
    TxSelFlagSet(doc);
    TxDelete(doc);
    EXPECT_EQ(Text(doc), "aef\n");
    EXPECT_EQ(doc->cursor->code, 'e');
    EXPECT_EQ(doc->selEnd, nullptr);
    CheckWhole();
    // Deleting everything leaves the one end token.
    doc->cursor = doc->firstTok;
    doc->selEnd = doc->lastTok;
    TxDelete(doc);
    EXPECT_EQ(Text(doc), "\n");
    CheckWhole();
}

TEST_F(TxDoc, FontNamePoolCountsReferences) {
    TxFontNameRec* h = doc->curFontName;
    ASSERT_NE(h, nullptr);
    const int base = h->count;
    TxCharInsert(doc, 'a');
    EXPECT_EQ(h->count, base + 1);
    // A name given back by every holder is freed; asking again makes a fresh entry.
    TxDocRec* other = txtest::MakeDoc(pool, "Times");
    TxFontNameRec* times = other->curFontName;
    EXPECT_EQ(pool->fontHead, times) << "new names go to the head";
    TxDocKill(other);
    for (TxFontNameRec* e = pool->fontHead; e; e = e->next)
        EXPECT_STRNE(e->name, "Times");
    TxDocRec* again = txtest::MakeDoc(pool, "Times");
    ASSERT_NE(again->curFontName, nullptr);
    EXPECT_EQ(again->curFontName->count, 2); // the document's current and its end token
    TxDocKill(again);
}

TEST_F(TxDoc, MeasuringFollowsTheKit) {
    // A token without a font name, or whose font the kit cannot make, measures as zero.
    TxDocRec* bare = txtest::MakeDoc(pool, nullptr);
    TxDocRec* missing = txtest::MakeDoc(pool, "Missing");
    for (TxDocRec* d : {bare, missing}) {
        TxTokRec* t = TxCharInsert(d, 'a');
        EXPECT_EQ(t->instance, nullptr);
        EXPECT_EQ(t->size[0], 0);
        EXPECT_EQ(t->box[4], 0);
        TxDocKill(d);
    }
    // Pair kerning between two tokens of one font; none across fonts or sizes; an end token
    // measures as a space.
    TxTokRec* a = TxCharInsert(doc, 'A');
    TxCharInsert(doc, 'V');
    EXPECT_FLOAT_EQ(a->size[0], 70 - 8);
    EXPECT_FLOAT_EQ(doc->lastTok->size[0], 25);
    EXPECT_FLOAT_EQ(a->box[1], -20);
    EXPECT_FLOAT_EQ(a->box[4], 70);
    TxAttCharSetFontSize(doc, a->next, 50);
    TxTokSetSize(a->next);
    EXPECT_FLOAT_EQ(a->size[0], 70);
}

TEST_F(TxDoc, DuplicateCopiesTextAttributesAndParagraphs) {
    txtest::Type(doc, "ab\ncd");
    doc->firstTok->style = TX_FILL | TX_UNDERLINE;
    TxDocRec* copy = TxDocDuplicate(doc);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy), Text(doc));
    EXPECT_EQ(copy->firstTok->style, TX_FILL | TX_UNDERLINE);
    EXPECT_EQ(copy->firstTok->fontName, doc->firstTok->fontName) << "one pool";
    TxDocKill(copy);
}

TEST_F(TxDoc, OrderOfTokens) {
    txtest::Type(doc, "ab\nc");
    TxTokRec* a = doc->firstTok;
    TxTokRec* c = doc->lastPara->first;
    EXPECT_TRUE(TxTokOrderred(a, c));
    EXPECT_FALSE(TxTokOrderred(c, a));
    EXPECT_FALSE(TxTokOrderred(a, a));
    EXPECT_TRUE(TxTokOrderred(nullptr, a));
}

TEST_F(TxDoc, ChannelTreeOfALayer) {
    txtest::Type(doc, "a\nb");
    Channel* layer = doc->layer;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(ChGetName(ChGetChild(layer)), std::string("transparency"));
    EXPECT_EQ(ChGetName(ChGetBrother(ChGetChild(layer))), std::string("transformations"));
    int paragraphs = 0;
    for (Channel* c = ChGetChild(layer); c; c = ChGetBrother(c))
        paragraphs += ChGetName(c) == std::string("paragraph");
    EXPECT_EQ(paragraphs, 2);
    Channel* ruler = ChGetByName(doc->firstPara->channel, "ruler");
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ChGetName(ChGetChild(ruler)), std::string("kern"));
    EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->firstPara->ruler.shadows.transY), -5);
    // Transparency clips to 0..100 and reads as a fraction.
    ChSetValue(doc->transparency, 150);
    EXPECT_FLOAT_EQ(TxGetDocTransparency(doc), 1.0f);
}

// The check the readers run finds each way a document can fail to nest, and each damage undone
// leaves the document whole again (the document is then freed as usual).
TEST_F(TxDoc, TheNestingCheckFindsEachDamage) {
    txtest::Type(doc, "ab\ncd");
    ASSERT_EQ(TxDocNests(doc), nullptr);
    TxParaRec* first = doc->firstPara;
    TxTokRec* b = first->first->next;
    TxFontNameRec stray = {const_cast<char*>("Stray"), 1, nullptr, nullptr};
    TxFontNameRec* font = b->fontName;
    const float tabs[2] = {200, 100};
    struct Case {
        const char* what;
        std::function<void()> damage, undo;
    } cases[] = {
        {"a paragraph end inside a paragraph", [&] { b->code = 10; }, [&] { b->code = 'b'; }},
        {"a character of another paragraph", [&] { b->para = doc->lastPara; },
         [&] { b->para = first; }},
        {"a paragraph that does not start after the one before",
         [&] { doc->lastPara->first = doc->lastTok; },
         [&] { doc->lastPara->first = first->end->next; }},
        {"a justification out of range", [&] { first->ruler.justification = 7; },
         [&] { first->ruler.justification = Justify_Left; }},
        {"tab stops out of order",
         [&] {
             first->ruler.tabCount = 2;
             first->ruler.tabs = const_cast<float*>(tabs);
         },
         [&] {
             first->ruler.tabCount = 0;
             first->ruler.tabs = nullptr;
         }},
        {"a font name not in the pool", [&] { b->fontName = &stray; }, [&] { b->fontName = font; }},
        {"a token count short of the text", [&] { --doc->tokCount; }, [&] { ++doc->tokCount; }},
        {"a last token that ends no paragraph", [&] { doc->lastTok = doc->lastTok->previous; },
         [&] { doc->lastTok = doc->lastTok->next; }},
    };
    for (const Case& c : cases) {
        c.damage();
        EXPECT_NE(TxDocNests(doc), nullptr) << c.what;
        c.undo();
        EXPECT_EQ(TxDocNests(doc), nullptr) << c.what;
    }
}

} // namespace
