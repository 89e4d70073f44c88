// The key table: device codes of keysyms and counting held keys; where a typed key goes.
#include <gtest/gtest.h>

#include "display/displayhooks.h"
#include "display/xgraphics_events.h"

#include <X11/keysym.h>

#include <string>

namespace {

TEST(KeyTable, DeviceCodesOfKeysyms) {
    XGraphicsInitKeyTable();
    EXPECT_EQ(XGraphicsKeysymToDevice(XK_A), 11);
    EXPECT_EQ(XGraphicsKeysymToDevice(XK_F12), 157);
    EXPECT_EQ(XGraphicsKeysymToDevice(XK_Insert), 161);
    EXPECT_EQ(XGraphicsKeysymToDevice(XK_a), -1); // the table holds upper-case letters
    EXPECT_EQ(XGraphicsKeysymToDevice(XK_Pause), -1);
    int entries = 0;
    for (int d = 0; d < 256; d++)
        entries += XGraphicsKeyTableEntry(d) != 0;
    EXPECT_EQ(entries, 75);
    const char none[32] = {};
    char three[32] = {};
    three[1] = 0x05;
    three[20] = static_cast<char>(0x80);
    EXPECT_EQ(XGraphicsKeysDown(none), 0);
    EXPECT_EQ(XGraphicsKeysDown(three), 3);
}

// Where one typed key goes: to the keypad, else to the text entry being typed into, else to the
// current page (its character handler, then its key handler), and to that one alone (an entry
// started ends the keypad, so a keypad still open was opened after the entry). A key whose
// handling brought another page's handlers back (Return ending an entry and leaving its typing
// page) is spent: the page behind never sees it.
std::string Got;
bool EntryRunning = false, LeavesOnReturn = false;

void PageKey(int device) {
    Got += "page " + std::to_string(device) + ";";
}
void BehindKey(int device) {
    Got += "behind " + std::to_string(device) + ";";
}

TEST(KeyRouting, KeypadOrTextEntryOrTheCurrentPageNeverThePageBehind) {
    displayHooks.textEntryRunning = [] { return EntryRunning; };
    displayHooks.keyboardInput = [](int c) {
        Got += "typed " + std::to_string(c) + ";";
        // Return ends the entry and its typing page: the handlers of the page behind are back.
        if (c == '\r' && LeavesOnReturn) KeyboardEventFunction = BehindKey;
    };
    struct Case {
        const char* what;
        bool entry, keypad, leaves;
        int character, device;
        const char* got;
    } cases[] = {
        {"a letter on a page", false, false, false, 'a', 11, "typed 97;page 11;"},
        {"a letter into a name", true, false, false, 'a', 11, "typed 97;"},
        {"a digit into the keypad", false, true, false, '5', 23, "keypad 53;"},
        {"a keypad opened over a name", true, true, false, '5', 23, "keypad 53;"},
        {"an arrow with the keypad up", true, true, false, -1, 73, "keypad key 73;"},
        {"an arrow on a page", false, false, false, -1, 73, "page 73;"},
        {"Return ending a name", true, false, true, '\r', 51, "typed 13;"},
        {"Return leaving a page", false, false, true, '\r', 51, "typed 13;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Got.clear();
        EntryRunning = c.entry;
        LeavesOnReturn = c.leaves;
        KeyboardEventFunction = PageKey;
        NumericInputFunction = nullptr;
        NumericEventFunction = nullptr;
        if (c.keypad) {
            NumericInputFunction = [](int ch) { Got += "keypad " + std::to_string(ch) + ";"; };
            NumericEventFunction = [](int d) { Got += "keypad key " + std::to_string(d) + ";"; };
        }
        XGraphicsDeliverKey(c.character, c.device);
        EXPECT_EQ(Got, c.got);
    }
    displayHooks = DisplayHooks();
    KeyboardEventFunction = nullptr;
    NumericInputFunction = nullptr;
    NumericEventFunction = nullptr;
}

} // namespace
