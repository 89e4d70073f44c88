// Keyboard text entry: capacity, refused characters, BackSpace, Escape and Abort, keeping the
// text, the WYSIWYG upper-case offset.
#include "menu/keyboard.h"

#include <gtest/gtest.h>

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

TEST_F(KeyboardTest, KeepingTheTextAndEnteringUnchangedStillCallsTheHandler) {
    KeyboardEditInitNoClear(&field, &lit);
    EXPECT_EQ(KeyboardPointer, 3);
    KeyboardEditEnd();
    EXPECT_EQ(Handled, "abc");
    EXPECT_EQ(Calls, 1);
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

} // namespace
