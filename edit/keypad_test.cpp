// The numeric editor without a screen: typed entry of integers and floats, the plus and minus
// steps, the timecode calculator's cases, the fields a timecode entry stores, refusals (bell,
// earlier value kept), and the timecode text helpers.
#include "edit/keypad.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "menu/menu.h"

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "display/xgraphics_events.h"

#include <string>
#include <vector>

namespace {

int Bells = 0;
std::vector<int> Phases;

void Record(int phase) {
    Phases.push_back(phase);
}

class Keypad : public testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
        Bells = 0;
        Phases.clear();
        MenuDevice.bell = [] { ++Bells; };
        MenuDevice.penRead = [] { return 0; };
        NumericTcEntryMode = 0;
        NumericTcLink(tc, &mode);
    }
    void TearDown() override {
        NumericAbort();
        MenuDevice.bell = nullptr;
    }
    void Type(const std::string& keys) {
        for (char c : keys)
            NumericInput(static_cast<unsigned char>(c));
    }
    void OpenTc(int field, int h, int m, int s, int f) {
        tc[0].value = h;
        tc[1].value = m;
        tc[2].value = s;
        tc[3].value = f;
        NumericInit(&tc[field], NUMERIC_TIMECODE, &active, Record, nullptr, 1);
    }
    std::vector<int> Fields() const { return {tc[0].value, tc[1].value, tc[2].value, tc[3].value}; }

    TestHome home;
    int32_t active = 0;
    int32_t mode = 25;
    NumericTcStruct tc[4] = {};
};

TEST_F(Keypad, TypedIntegersAndFloatsAreEvaluatedClampedAndTruncated) {
    struct Case {
        const char* typed;
        int kind;
        float expected;
    } cases[] = {
        {"2*3+1", NUMERIC_INT, 7}, {"7.9", NUMERIC_INT, 7},      {"-3.7", NUMERIC_INT, 0},
        {"500", NUMERIC_INT, 100}, {"2.5", NUMERIC_FLOAT, 2.5f}, {"1/4", NUMERIC_FLOAT, 0.25f},
        {"", NUMERIC_INT, 42},     {"-99", NUMERIC_FLOAT, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NumericRecord i = {42, 0, 100, 1.0f};
        NumericFloatRecord f = {42, -10, 100, 0.5f};
        void* record = c.kind == NUMERIC_INT ? static_cast<void*>(&i) : static_cast<void*>(&f);
        Phases.clear();
        NumericInit(record, c.kind, &active, Record, nullptr, 1);
        EXPECT_EQ(active, 1);
        EXPECT_EQ(NumericActive, 1);
        Type(c.typed);
        Type("\r");
        float got = c.kind == NUMERIC_INT ? float(i.value) : f.value;
        EXPECT_FLOAT_EQ(got, c.expected);
        EXPECT_EQ(Phases, (std::vector<int>{NUMERIC_OPENED, NUMERIC_STORED}));
        EXPECT_EQ(active, 0);
        EXPECT_EQ(NumericAddress, nullptr);
        EXPECT_EQ(NumericInputFunction, nullptr);
    }
}

TEST_F(Keypad, TheRangeRecordReplacesTheValueRecordsLimits) {
    NumericRecord value = {5, 0, 1000, 1.0f};
    NumericRecord range = {0, 10, 20, 2.0f};
    NumericInit(&value, NUMERIC_INT, &active, nullptr, &range, 0);
    Type("50\r");
    EXPECT_EQ(value.value, 20);
}

TEST_F(Keypad, PlusAndMinusStepByTheTypedNumberOrTheIncrement) {
    NumericRecord r = {10, 0, 100, 0.5f};
    NumericInit(&r, NUMERIC_INT, &active, Record, nullptr, 1);
    NumericAddIt(); // nothing typed: the increment, computed in float, truncated
    EXPECT_EQ(r.value, 10);
    NumericAddIt();
    EXPECT_EQ(r.value, 10); // 10 + 0.5 truncates back: an increment below 1 never moves it
    Type("5");
    NumericAddIt();
    EXPECT_EQ(r.value, 15);
    EXPECT_STREQ(NumericString, "5"); // still shown, but the next key starts a new text
    Type("3");
    EXPECT_STREQ(NumericString, "3");
    NumericSubtractIt();
    EXPECT_EQ(r.value, 12);
    NumericEvent(80); // right arrow: one plus step and phase 5
    EXPECT_EQ(r.value, 15);
    EXPECT_EQ(Phases.back(), NUMERIC_PLUS);
    NumericEvent(74); // down arrow
    EXPECT_EQ(Phases.back(), NUMERIC_MINUS);
    NumericEvent(99); // other keys: nothing
    EXPECT_EQ(Phases.back(), NUMERIC_MINUS);
}

TEST_F(Keypad, RefusedInputRingsTheBellAndKeepsTheValue) {
    NumericRecord r = {7, 0, 100, 1.0f};
    NumericInit(&r, NUMERIC_INT, &active, nullptr, nullptr, 1);
    Type("\b");
    EXPECT_EQ(Bells, 1);
    // The text is bounded: the 200th character is refused.
    Type(std::string(NUMERIC_STRING_SIZE + 20, '1'));
    EXPECT_EQ(NumericStringPointer, NUMERIC_STRING_SIZE - 1);
    EXPECT_GE(Bells, 2);
    NumericClear();
    Type("1/0\r"); // not a finite number: refused, the value stays
    EXPECT_EQ(r.value, 7);
}

TEST_F(Keypad, NegateAndEvaluateRewriteTheTypedText) {
    NumericFloatRecord f = {0, -100, 100, 1};
    NumericInit(&f, NUMERIC_FLOAT, &active, nullptr, nullptr, 1);
    Type("3*4=");
    EXPECT_STREQ(NumericString, "12");
    NumericNegate();
    EXPECT_STREQ(NumericString, "-12");
    Type("\r");
    EXPECT_FLOAT_EQ(f.value, -12);
}

TEST_F(Keypad, UpdateStoresWithoutClosing) {
    NumericRecord r = {1, 0, 100, 1.0f};
    NumericInit(&r, NUMERIC_INT, &active, Record, nullptr, 1);
    Type("44");
    NumericUpdate();
    EXPECT_EQ(r.value, 44);
    EXPECT_EQ(NumericActive, 1);
    EXPECT_EQ(Phases.back(), NUMERIC_UPDATED);
    NumericAbort(); // closes without storing or calling a phase
    EXPECT_EQ(NumericActive, 0);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(Phases.back(), NUMERIC_UPDATED);
}

TEST_F(Keypad, TimecodeEntryShowsDigitsInPairsFromTheRight) {
    OpenTc(1, 0, 0, 0, 0);
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"1", "1"},
                 {"12", "12"},
                 {"123", "1:23"},
                 {"12345", "1:23:45"},
                 {"12345678", "12:34:56:78"},
                 {"123456789", "12:34:56:78"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NumericClear();
        Type(c.typed);
        EXPECT_STREQ(NumericString, c.shown);
    }
    EXPECT_EQ(Bells, 1); // the ninth digit
}

TEST_F(Keypad, TimecodeEnterStoresTheFields) {
    struct Case {
        int field;
        const char* typed;
        std::vector<int> fields;
    } cases[] = {
        // Two digits or fewer go into the pressed field alone, reduced to its maximum.
        {1, "45", {1, 45, 3, 4}},
        {1, "75", {1, 59, 3, 4}},
        {3, "99", {1, 12, 3, 24}},
        // More digits are a whole timecode.
        {1, "123410", {0, 12, 34, 10}},
        {0, ".", {0, 12, 3, 4}}, // "." is two zeros: the field becomes 0 (hours here)
        {2, "1.", {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OpenTc(c.field, 1, 12, 3, 4);
        Type(c.typed);
        Type("\r");
        EXPECT_EQ(Fields(), c.fields);
    }
}

TEST_F(Keypad, TheCalculatorInFrameCountMode) {
    OpenTc(3, 0, 0, 0, 0);
    Type("f");
    EXPECT_EQ(NumericTcEntryMode, 1);
    Type("100+50=");
    EXPECT_STREQ(NumericString, "150 Frm.");
    Type("\r");
    EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 6, 0}));

    // The mode is kept to the next entry; a leading zero is ignored there.
    OpenTc(3, 0, 0, 1, 0);
    EXPECT_STREQ(NumericString, "25 Frm.");
    Type("0");
    EXPECT_STREQ(NumericString, "0 Frm");
    Type("7*3=");
    EXPECT_STREQ(NumericString, "21 Frm.");
    Type("/0");
    Type("=");
    EXPECT_STREQ(NumericString, "0 Frm."); // division by zero: 0 and the bell
    EXPECT_EQ(Bells, 1);
    Type("5-9=");
    EXPECT_STREQ(NumericString, "0 Frm."); // below zero: 0 and the bell
    EXPECT_EQ(Bells, 2);
}

TEST_F(Keypad, TheCalculatorNeverOverflows) {
    OpenTc(3, 0, 0, 0, 0);
    Type("f");
    // 99,999,999 squared needs 64 bits; the product is beyond the display: 0 and the bell.
    Type("99999999*99999999=");
    EXPECT_STREQ(NumericString, "0 Frm.");
    EXPECT_EQ(NumericTcAccumulator, 0);
    EXPECT_EQ(Bells, 1);
    Type("9999*9999=");
    EXPECT_STREQ(NumericString, "99980001 Frm.");
    Type("*2=");
    EXPECT_STREQ(NumericString, "0 Frm.");
    EXPECT_EQ(Bells, 2);
    Type("\x1b"); // escape clears
    EXPECT_EQ(NumericTcAccumulator, 0);
}

TEST_F(Keypad, TheCalculatorInTimecodeMode) {
    OpenTc(3, 0, 0, 0, 0);
    Type("1.+2=");
    EXPECT_STREQ(NumericString, "00:00:01:02."); // 1 second + 2 frames
    Type("*2=");
    EXPECT_STREQ(NumericString, "00:00:02:04.");
    Type("+");
    EXPECT_STREQ(NumericString, "00:00:02:04 +");
    Type("\b"); // backspace after an operation key only rings
    EXPECT_EQ(Bells, 1);
    Type("x");
    EXPECT_EQ(Bells, 2);
    Type("\r");
    EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 2, 4}));
}

TEST_F(Keypad, TimecodePlusAndMinusStepTheWholeTimecode) {
    OpenTc(3, 0, 0, 1, 0);
    // On opening the calculator shows the timecode itself: plus doubles it.
    NumericAddIt();
    EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 2, 0}));
    NumericClear();
    Type("5");
    NumericSubtractIt();
    EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 1, 20}));
    NumericClear();
    Type("1.");
    NumericSubtractIt();
    NumericSubtractIt(); // below zero: stops at zero with the bell
    EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Bells, 1);
}

TEST_F(Keypad, NegateDuringTimecodeEntryRings) {
    OpenTc(0, 0, 0, 0, 0);
    NumericNegate();
    EXPECT_EQ(Bells, 1);
}

TEST_F(Keypad, TimecodeTexts) {
    char buffer[16];
    EXPECT_STREQ(TCIntsToString(1, 2, 3, 4, 25, buffer), "01:02:03:04");
    EXPECT_STREQ(TCIntsToString(0, 0, 0, 30, 25, buffer), "00:00:01:05"); // normalised
    EXPECT_STREQ(TCIntsToString(0, 1, 0, 0, -1, buffer), "00;01;00;02");
    int h = 9, m = 9, s = 9, f = 9;
    TCStringToInts(nullptr, &h, &m, &s, &f);
    EXPECT_EQ(h, 9);
    TCStringToInts("10:20:30:40", &h, &m, &s, &f);
    EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{10, 20, 30, 40}));

    int32_t drop = 0;
    NumericTcLink(tc, &drop);
    TCStringToNumericTcStruct("00:01:00:00", -1, tc[0]);
    EXPECT_EQ(drop, -1);
    EXPECT_EQ(NumericTimecodeDropFrame(&tc[2]), 1);
    // Frame 0 of minute 1 does not exist in drop-frame counting: it moves to a valid label.
    NumericTcStructValidateDisplay(tc[0]);
    EXPECT_EQ(Fields(), (std::vector<int>{0, 1, 0, 2}));
    int got = 0;
    EXPECT_STREQ(NumericTcStructToTCString(tc[0], buffer, &got), "00;01;00;02");
    EXPECT_EQ(got, -1);
    // Other modes are left alone.
    for (int m2 : {25, 30}) {
        drop = m2;
        tc[3].value = 0;
        NumericTcStructValidateDisplay(tc[0]);
        EXPECT_EQ(tc[3].value, 0);
    }
}

TEST_F(Keypad, AnUnsetModeFollowsTheVideoStandard) {
    mode = 0;
    OpenTc(3, 0, 0, 0, 0);
    EXPECT_TRUE(mode == 25 || mode == 30);
}

} // namespace
