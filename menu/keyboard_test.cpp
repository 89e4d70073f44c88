// Keyboard text entry: capacity, refused characters, BackSpace, Escape and Abort, keeping the
// text, the WYSIWYG upper-case offset, and the page Return leaves.
#include "menu/keyboard.h"

#include <gtest/gtest.h>

#include "base/library.h"

#include <cstdio>
#include <string>

namespace {

int Bells = 0;
std::string Handled;
int Calls = 0;

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = MenuDevice;
        MenuDevice.bell = [] { ++Bells; };
        MenuDevice.waitOff = [] {};
        Bells = Calls = 0;
        Handled.clear();
    }
    void TearDown() override {
        KeyboardClear();
        MenuDevice = saved;
    }
    static void Type(const std::string& s) {
        for (char c : s)
            KeyboardInput(static_cast<unsigned char>(c), 0, 0, 0);
    }
    char buffer[8] = "abc";
    TextFieldRecord field = {buffer, sizeof buffer, 0, [](const char* t) {
                                 Handled = t;
                                 ++Calls;
                             }};
    int32_t lit = 0;
    MenuDeviceTable saved;
};

TEST_F(KeyboardTest, AFieldOfEightKeepsSevenCharacters) {
    KeyboardEditInit(&field, &lit);
    EXPECT_EQ(lit, 1);
    EXPECT_STREQ(buffer, "");
    Type("123456789");
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_EQ(Bells, 2);
    Type("\t");
    EXPECT_EQ(Bells, 3); // a control character is refused
    Type("\b");
    EXPECT_STREQ(buffer, "123456");
    KeyboardEditEnd();
    EXPECT_EQ(Handled, "123456");
    EXPECT_EQ(lit, 0);
}

TEST_F(KeyboardTest, BackSpaceEscapeAndAbort) {
    KeyboardEditInitNoClear(&field, &lit);
    Type("\b\b\b");
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Bells, 0);
    Type("\b");
    EXPECT_EQ(Bells, 1); // nothing left to remove
    Type("xy\x1b");
    EXPECT_STREQ(buffer, "");
    KeyboardEditAbort();
    EXPECT_STREQ(buffer, "abc"); // the text the entry started with
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(KeyboardInput('z', 0, 0, 0), 0); // no entry: no handler
}

// A proposed name is taken whole: the first character typed replaces it (not "abcx"),
// Backspace rubs it all out, and a move to the start or the end keeps it for editing.
TEST_F(KeyboardTest, TypingOverAProposedNameReplacesIt) {
    const struct {
        const char* typed;
        const char* text;
    } cases[] = {
        {"xy", "xy"},
        {"\b", ""},
        {"\bq", "q"},
        {"\x05z", "abcz"},
        {"\x01z", "zabc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::snprintf(buffer, sizeof buffer, "abc");
        KeyboardEditInitNoClear(&field, &lit);
        KeyboardProposeText(buffer);
        Type(c.typed);
        EXPECT_STREQ(buffer, c.text);
        KeyboardEditAbort();
    }
    // Proposed before the entry starts on it, as a page proposes a name before its list opens.
    std::snprintf(buffer, sizeof buffer, "abc");
    KeyboardProposeText(buffer);
    KeyboardEditInitNoClear(&field, &lit);
    Type("q");
    EXPECT_STREQ(buffer, "q");
    KeyboardEditAbort();
    // Without a proposal the text typed follows it, as before.
    std::snprintf(buffer, sizeof buffer, "abc");
    KeyboardEditInitNoClear(&field, &lit);
    Type("x");
    EXPECT_STREQ(buffer, "abcx");
}

TEST_F(KeyboardTest, KeepingTheTextAndEnteringUnchangedStillCallsTheHandler) {
    KeyboardEditInitNoClear(&field, &lit);
    EXPECT_EQ(KeyboardPointer, 3);
    KeyboardEditEnd();
    EXPECT_EQ(Handled, "abc");
    EXPECT_EQ(Calls, 1);
}

// The page owning the text shortened it while the entry ran: typing and BackSpace work at the
// text's new end, never past it.
TEST_F(KeyboardTest, ATextShortenedUnderTheEntryIsEditedAtItsNewEnd) {
    KeyboardEditInitNoClear(&field, &lit);
    Type("def");
    EXPECT_EQ(KeyboardPointer, 6);
    std::snprintf(buffer, sizeof buffer, "ab");
    Type("x");
    EXPECT_STREQ(buffer, "abx");
    std::snprintf(buffer, sizeof buffer, "q");
    Type("\b");
    EXPECT_STREQ(buffer, "");
    Type("\bz");
    EXPECT_STREQ(buffer, "z");
}

// A name started while the keypad is open takes the keys from it: the keypad stores what it was
// given and closes, as it does when a button is pressed.
TEST_F(KeyboardTest, StartingAnEntryEndsTheKeypad) {
    static int ended;
    ended = 0;
    const MenuHookTable hooks = MenuHooks;
    MenuHooks.numericEnd = [] { ++ended; };
    KeyboardEditInit(&field, &lit);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(KeyboardEntryRunning());
    KeyboardEditAbort();
    EXPECT_FALSE(KeyboardEntryRunning());
    MenuHooks = hooks;
}

TEST_F(KeyboardTest, UpperCaseOffsetInWysiwygMode) {
    int seen = 0;
    static int* out;
    out = &seen;
    KeyboardSet([](int c, int, int, int) { return *out = c; }, nullptr);
    KeyboardWysiwygStart();
    KeyboardAsciiUpperFlag = 1;
    KeyboardAsciiUpperSet();
    KeyboardInput('A', 0, 0, 0);
    EXPECT_EQ(seen, 194);
    EXPECT_EQ(inAFontMode, 1);
    KeyboardAsciiUpperFlag = 0;
    KeyboardAsciiUpperSet();
    KeyboardClear();
    EXPECT_EQ(inAFontMode, 0);
}

// Return ends the entry as the Enter item does and leaves the typing page entered for the entry,
// and only that: an entry typed on the page that shows its field (the Clip library's archive name
// with the page's own Enter) stays on that page, a handler that has gone back itself is not
// followed by a second step back, and an entry suspended and resumed on its typing page (the
// browser's filter) still leaves that page.
TEST_F(KeyboardTest, ReturnLeavesOnlyTheTypingPageEnteredForTheEntry) {
    constexpr int16_t Page = 5, TypingPage = 6;
    struct Case {
        const char* what;
        bool typingPage;      // a typing page entered once the entry started
        bool handlerGoesBack; // the handler leaves the typing page itself and says so
        bool suspended;       // suspended and resumed on the typing page before Return
        bool enterItem;       // an Enter item is up
        int16_t pageAfter;
        const char* handled;
    } cases[] = {
        {"field and Enter on the page itself", false, false, false, true, Page, "abc"},
        {"typing page entered for the entry", true, false, false, true, Page, "abc"},
        {"handler went back itself", true, true, false, true, Page, "abc"},
        {"suspended and resumed", true, false, true, true, Page, "abc"},
        {"no Enter item: Return does nothing", true, false, false, false, TypingPage, ""},
    };
    static bool goBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int16_t stackBefore = MenuStackPointer, currentBefore = MenuCurrent;
        Handled.clear();
        goBack = c.handlerGoesBack;
        std::snprintf(buffer, sizeof buffer, "abc");
        TextFieldRecord typed = {buffer, sizeof buffer, 0, [](const char* t) {
                                     Handled = t;
                                     if (goBack) {
                                         PushMenu(-1);
                                         LibraryOverwriteConfirmAborted = 1;
                                     }
                                 }};
        PushMenu(Page);
        KeyboardEditInitNoClear(&typed, &lit);
        if (c.typingPage) PushMenu(TypingPage);
        if (c.suspended) {
            KeyboardSave();
            KeyboardRestore();
        }
        MenuItemRecord enter{};
        KeyboardItem = c.enterItem ? &enter : nullptr;
        Type("\r");
        EXPECT_EQ(MenuCurrent, c.pageAfter);
        EXPECT_EQ(Handled, c.handled);
        EXPECT_EQ(LibraryOverwriteConfirmAborted, 0);
        KeyboardClear();
        while (MenuStackPointer > stackBefore)
            PushMenu(-1);
        MenuCurrent = currentBefore;
    }
}

// Control-A and Control-E move where the next character goes (and BackSpace takes the one
// before it); the capacity counts the whole text wherever the insertion point is.
TEST_F(KeyboardTest, ControlAAndControlEMoveTheInsertionPoint) {
#define A "\x01" // what Control-A types
#define E "\x05" // Control-E
    struct {
        const char* keys;
        const char* text;
        int bells;
    } cases[] = {
        {"bc" A "a", "abc", 0},          {"bc" A "a" E "d", "abcd", 0},
        {"xbc" A "\b", "xbc", 1},        // nothing before the start
        {"abc" A E "\b", "ab", 0},       // back at the end
        {"1234" A "abcd", "abc1234", 1}, // seven of eight, the last refused
        {"ac" A E A "b\b", "ac", 0},     // b inserted at the start, then taken again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Bells = 0;
        KeyboardEditInit(&field, &lit);
        Type(c.keys);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(Bells, c.bells);
        KeyboardEditEnd();
        EXPECT_EQ(Handled, c.text);
    }
#undef A
#undef E
}

// Escape rubs the text out; a second Escape on the empty text gives the entry up: the text it
// started with comes back, the handler is not called, and the typing page opened for it closes.
TEST_F(KeyboardTest, EscapeTwiceGivesTheEntryUpAndClosesItsTypingPage) {
    constexpr int16_t Page = 5, TypingPage = 6;
    const int16_t stackBefore = MenuStackPointer, currentBefore = MenuCurrent;
    PushMenu(Page);
    KeyboardEditInitNoClear(&field, &lit);
    PushMenu(TypingPage);
    Type("d\x1b");
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(KeyboardEntryRunning());
    EXPECT_EQ(MenuCurrent, TypingPage);
    Type("\x1b");
    EXPECT_FALSE(KeyboardEntryRunning());
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(MenuCurrent, Page);
    while (MenuStackPointer > stackBefore)
        PushMenu(-1);
    MenuCurrent = currentBefore;
}

// A handler that takes the text as a step (a folder typed into the file browser) keeps the
// entry running on its page, with the text as the handler left it.
TEST_F(KeyboardTest, AHandlerCanKeepTheEntryGoing) {
    static char* text;
    text = buffer;
    TextFieldRecord step = {buffer, sizeof buffer, 0, [](const char* t) {
                                Handled = t;
                                ++Calls;
                                if (std::string(t) == "dir") {
                                    text[0] = '\0';
                                    KeyboardKeepEntry = 1;
                                }
                            }};
    MenuItemRecord enter{};
    KeyboardEditInit(&step, &lit);
    KeyboardItem = &enter;
    Type("dir\r");
    EXPECT_EQ(Handled, "dir");
    EXPECT_TRUE(KeyboardEntryRunning());
    EXPECT_EQ(lit, 1);
    KeyboardItem = &enter;
    Type("f\r");
    EXPECT_EQ(Handled, "f");
    EXPECT_EQ(Calls, 2);
    EXPECT_FALSE(KeyboardEntryRunning());
    EXPECT_EQ(lit, 0);
}

} // namespace
