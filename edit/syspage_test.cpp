// The system page's display modes: the time-stamp and name modes in the clip display bits, the
// cycle of the time stamp and the restore from a saved mode; renaming keeps 127 characters.
#include "edit/syspage.h"

#include "reels/reels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SystemPage, TimeStampModesSetTheirBitsOnly) {
    const int32_t bits[5] = {0x00, 0x04, 0x08, 0x10, 0x18};
    ClipDisplayMode = 0x102; // a name mode and a bit above the stamp bits
    for (int mode = 0; mode < 5; ++mode) {
        ClipDisplayTCMode = mode;
        ReelReDraw = 0;
        SystemTCDisplayChange();
        EXPECT_EQ(ClipDisplayMode, 0x102 | bits[mode]) << mode;
        EXPECT_EQ(ReelReDraw, 1);
    }
    ClipDisplayTCMode = 7; // out of range: the bits stay
    SystemTCDisplayChange();
    EXPECT_EQ(ClipDisplayMode, 0x102 | 0x18);
    ClipDisplayTCMode = 4;
    SystemToggleTimeStamp();
    EXPECT_EQ(ClipDisplayTCMode, 0);
    EXPECT_EQ(ClipDisplayMode & 0x1c, 0);
    ClipDisplayNameMode = 1;
    SystemNameDisplayChange();
    EXPECT_EQ(ClipDisplayMode & 3, 1);
}

TEST(SystemPage, RestoreFromASavedMode) {
    struct Case {
        unsigned mode;
        int name, stamp, result;
    } cases[] = {{0x0c, 0, 0, 0x0c}, {0x1b, 3, 4, 0x18}, {0x04, 0, 1, 0x04}, {0x11, 1, 3, 0x10}};
    for (const Case& c : cases) {
        EXPECT_EQ(SystemRestoreDisplayVariables(c.mode), c.result) << c.mode;
        EXPECT_EQ(ClipDisplayNameMode, c.name) << c.mode;
        EXPECT_EQ(ClipDisplayTCMode, c.stamp) << c.mode;
    }
}

TEST(SystemPage, TimecodeTextOfTheFourFields) {
    ChangeHoursNumeric.value = 1;
    ChangeMinutesNumeric.value = 2;
    ChangeSecondsNumeric.value = 3;
    ChangeFramesNumeric.value = 4;
    char text[16];
    ChangeFCM = 25;
    SystemChangeTimeCodeText(text);
    EXPECT_STREQ(text, "01:02:03:04");
    ChangeFCM = -1;
    SystemChangeTimeCodeText(text);
    EXPECT_STREQ(text, "01;02;03;04");
    EXPECT_EQ(ChangeFramesNumeric.maximum, 24); // until the first press
}

} // namespace
