// Editing: typing over a selection, Shift with the arrows, kerning, the clipboard's kinds, the
// keyboard's bell and selection by dragging.
#include "text/txedit.h"
#include "text/txtest.h"

#include "channel/channel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using txtest::Text;

namespace {

std::set<int> keysDown;
int bells = 0;

class TxEdit : public ::testing::Test {
protected:
    void SetUp() override {
        txtest::Install();
        keysDown.clear();
        bells = 0;
        txKeys.keyDown = [](int code) {
            return int(keysDown.count(code) || code == TX_KEY_LEFT || code == TX_KEY_RIGHT ||
                       code == TX_KEY_UP || code == TX_KEY_DOWN);
        };
        txKeys.bell = [] { ++bells; };
        pool = TxAttMake();
        doc = txtest::MakeDoc(pool);
    }
    void TearDown() override {
        TxDocKill(doc);
        TxClipRelease();
        txKeys = TxKeyState{};
        EXPECT_EQ(txtest::LiveInstances(), 0);
        TxAttKill(pool);
    }
    TxTokRec* At(int i) {
        TxTokRec* t = doc->firstTok;
        while (i-- > 0)
            t = t->next;
        return t;
    }
    std::string Selected() {
        std::string s;
        if (!doc->selEnd) return s;
        for (TxTokRec* t = doc->cursor; t; t = t->next) {
            EXPECT_TRUE(t->flags & TX_TOK_SELECTED);
            s += t->code == 10 ? '\n' : char(t->code);
            if (t == doc->selEnd) break;
        }
        return s;
    }
    TxAttPool* pool = nullptr;
    TxDocRec* doc = nullptr;
};

TEST_F(TxEdit, TypingReplacesTheSelection) {
    txtest::Type(doc, "hello");
    TxdSelSet(doc, At(1), At(3));
    TxdCharInsert(doc, 'E');
    EXPECT_EQ(Text(doc), "hEo\n");
    EXPECT_EQ(doc->selEnd, nullptr);
    EXPECT_EQ(doc->cursor->code, 'o');
    // Return and backspace through the keyboard handler.
    TxdHandleKeyboard(doc, 13);
    TxdHandleKeyboard(doc, 8);
    TxdHandleKeyboard(doc, 8);
    EXPECT_EQ(Text(doc), "ho\n");
}

TEST_F(TxEdit, ShiftArrowsExtendTheSelection) {
    txtest::Type(doc, "abcd");
    TxdCurSet(doc, At(2)); // caret before c
    keysDown = {5};
    TxdHandleArrowKeys(doc, TX_KEY_LEFT);
    EXPECT_EQ(Selected(), "ab") << "the first Shift+Left takes the two characters before the caret";
    TxdHandleArrowKeys(doc, TX_KEY_LEFT);
    EXPECT_EQ(Selected(), "ab") << "nothing before the first token";
    TxdCurSet(doc, At(2));
    TxdHandleArrowKeys(doc, TX_KEY_RIGHT);
    EXPECT_EQ(Selected(), "c");
    TxdHandleArrowKeys(doc, TX_KEY_RIGHT);
    EXPECT_EQ(Selected(), "cd");
    // A plain arrow drops the selection: Right goes past its end, Left stays at its start.
    keysDown.clear();
    TxdHandleArrowKeys(doc, TX_KEY_LEFT);
    EXPECT_EQ(doc->selEnd, nullptr);
    EXPECT_EQ(doc->cursor, At(2));
}

TEST_F(TxEdit, UpAndDownKeepTheColumn) {
    txtest::Type(doc, "abc\nabcdef");
    TxdCurSet(doc, At(6)); // before 'c' of the second paragraph
    TxdCurUp(doc);
    EXPECT_EQ(doc->cursor, At(2));
    TxdCurDown(doc);
    EXPECT_EQ(doc->cursor, At(6));
}

TEST_F(TxEdit, Kerning) {
    txtest::Type(doc, "abc");
    // Without a selection the character before the caret takes the kern.
    TxdCurSet(doc, At(2));
    EXPECT_EQ(TxdUserKern(doc, 7), 1);
    EXPECT_FLOAT_EQ(At(1)->userKern, 7);
    EXPECT_FLOAT_EQ(At(2)->x, 50 + 57);
    // A one-token selection changes no token.
    TxdSelSet(doc, At(0), At(0));
    TxdUserKern(doc, 20);
    EXPECT_FLOAT_EQ(At(0)->userKern, 0);
    // At the first token there is nothing before the caret.
    TxdCurSet(doc, At(0));
    EXPECT_EQ(TxdUserKern(doc, 3), 0);
}

TEST_F(TxEdit, AttributesApplyToTheSelectionOnly) {
    txtest::Type(doc, "abc");
    TxdSelSet(doc, At(1), At(1));
    TxdFontSize(doc, 200);
    TxdAddFontStyle(doc, TX_UNDERLINE);
    EXPECT_FLOAT_EQ(At(0)->fontSize, 100);
    EXPECT_FLOAT_EQ(At(1)->fontSize, 200);
    EXPECT_EQ(At(1)->style, TX_FILL | TX_UNDERLINE);
    EXPECT_EQ(At(2)->style, TX_FILL);
    EXPECT_FLOAT_EQ(At(2)->x, 50 + 100);
    EXPECT_EQ(TxdGetCurFontStyle(doc), TX_FILL | TX_UNDERLINE);
    EXPECT_EQ(TxdFontSize(nullptr, 1), 0);
}

TEST_F(TxEdit, ClipboardKinds) {
    txtest::Type(doc, "ab");
    At(0)->style = TX_FILL | TX_OUTLINE;
    TxdSelSet(doc, At(0), At(1));
    ASSERT_EQ(TxdClipCopyText(doc), 1);
    EXPECT_EQ(TxClipKind(), TX_CLIP_TEXT);
    TxdCurSet(doc, nullptr);
    doc->curStyle = TX_FILL | TX_UNDERLINE;
    TxdClipPaste(doc);
    EXPECT_EQ(Text(doc), "abab\n");
    EXPECT_EQ(At(2)->style, TX_FILL | TX_OUTLINE) << "pasted text keeps its attributes";
    // Characters take the current attributes.
    TxdSelSet(doc, At(0), At(0));
    ASSERT_EQ(TxdClipCopyChar(doc), 1);
    TxdCurSet(doc, nullptr);
    doc->curStyle = TX_FILL | TX_UNDERLINE;
    TxdClipPaste(doc);
    EXPECT_EQ(Text(doc), "ababa\n");
    EXPECT_EQ(At(4)->style, TX_FILL | TX_UNDERLINE);
    // A cut without a selection rings the bell and changes nothing.
    keysDown = {143};
    TxdHandleKeyboard(doc, 'x');
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(Text(doc), "ababa\n");
    EXPECT_EQ(TxClipKind(), TX_CLIP_CHARS);
    // Cut with a selection.
    TxdSelSet(doc, At(1), At(2));
    TxdHandleKeyboard(doc, 'x');
    EXPECT_EQ(Text(doc), "aba\n");
    EXPECT_EQ(bells, 1);
}

TEST_F(TxEdit, PastingARulerWithoutSelectionTakesTwoParagraphs) {
    txtest::Type(doc, "a\nb\nc");
    TxdCurSet(doc, At(0));
    TxdJustification(doc, Justify_Right);
    TxdLeftIndent(doc, 0);
    ASSERT_EQ(TxdClipCopyRuler(doc), 1);
    TxdCurSet(doc, At(2)); // in the second paragraph
    TxParaRec* second = doc->curPara;
    second->ruler.justification = Justify_Left;
    TxdClipPaste(doc);
    EXPECT_EQ(second->ruler.justification, Justify_Right);
    EXPECT_EQ(second->next->ruler.justification, Justify_Right);
    // A ruler is copied only from inside one paragraph.
    TxdSelSet(doc, At(0), At(2));
    EXPECT_EQ(TxdClipCopyRuler(doc), 0);
}

TEST_F(TxEdit, DraggingSelects) {
    txtest::Type(doc, "abcdef");
    static std::vector<TxTokRec*> path;
    static size_t step;
    auto drag = [](void*) -> TxTokRec* { return step < path.size() ? path[step++] : nullptr; };
    struct Case {
        std::vector<int> moves;
        const char* selected;
    } cases[] = {
        {{4}, "bcd"},  // forwards from the anchor: up to the token before the pointer
        {{4, 0}, "a"}, // back before the anchor: from the pointer to before the anchor
        {{4, 1}, "b"}, // back onto the anchor: the anchor alone
        {{}, ""},      // a click: the caret only
    };
    for (const Case& c : cases) {
        path.clear();
        for (int m : c.moves)
            path.push_back(At(m));
        step = 0;
        TxdHandlePointer(doc, At(1), drag, nullptr, nullptr);
        EXPECT_EQ(Selected(), c.selected);
        if (c.moves.empty()) {
            EXPECT_EQ(doc->cursor, At(1));
        }
    }
}

TEST_F(TxEdit, FrameMovesAnimatedRulersAndLaysOutAgain) {
    txtest::Type(doc, "ab");
    Channel* kern = doc->firstPara->ruler.kern;
    ChSetValue(kern, 0);
    ChKey(kern, 1, 1);
    ChSetValue(kern, 10);
    ChKey(kern, 11, 1);
    TxdGoFrame(doc, 1);
    EXPECT_FLOAT_EQ(At(1)->x, 50);
    TxdGoFrame(doc, 11);
    EXPECT_FLOAT_EQ(At(1)->x, 60);
    TxdGoFrame(doc, 6);
    EXPECT_NEAR(At(1)->x, 55, 0.5);
}

} // namespace
