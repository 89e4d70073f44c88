// The key table: device codes of keysyms and counting held keys.
#include <gtest/gtest.h>

#include "display/xgraphics_events.h"

#include <X11/keysym.h>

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

} // namespace
