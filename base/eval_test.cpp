// The expression evaluator: the files' operator order, functions, parameters and variables.
#include "base/eval.h"

#include "base/error.h"
#include "base/testhome.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

// Checks the evaluator through its public functions against tables of expressions and expected
// values. The variables are global, so the fixture resets them before and after each test, which
// leaves no user variable and every system variable at -1. Error cases compare the number that
// Raised gives for a callable, with inputs one step beyond the last accepted size where a limit is
// tested.
class EvalTest : public testing::Test {
protected:
    void SetUp() override { EvalReset(); }
    void TearDown() override { EvalReset(); }
};

TEST_F(EvalTest, ExpressionsFollowTheFilesOwnOrder) {
    // Both variables feed the table below: Gain is read in any case, while SliderButton stores 12
    // and must be spelt exactly, so sliderbutton gives 0.
    EvalAssign("Gain = 2");
    EvalAssign("SliderButton = 12.9");
    struct {
        const char* e;
        float want;
    } cases[] = {
        {"10-2+3", 5},        {"8/2*4", 1},        {"2+3*4", 14},     {"-2^2", -4},
        {"2^-2", 1},          {"1e-3", 0.001f},    {"2D2", 200},      {"gain-3", -1},
        {"x-3", -3},          {"7\\2", 3},         {"-7\\2", -3},     {"-7%3", -1},
        {"7%-3", 1},          {"5/0", FLT_MAX},    {"5\\0", FLT_MAX}, {"5%0", FLT_MAX},
        {"'A'", 65},          {"'A'+1", 66},       {"'(' + 0", 40},   {"1 && 2", 1},
        {"1 & 2", 0},         {"0 || 0", 0},       {"1 | 2", 3},      {"6 # 3", 5},
        {"1 << 4", 16},       {"-16 >> 2", -4},    {"1 << 33", 2},    {"3 < 4", 1},
        {"4 <= 4", 1},        {"3 > 4", 0},        {"4 >= 5", 0},     {"2 = 2", 1},
        {"2 == 3", 0},        {"2 != 3", 1},       {"!0", 1},         {"!7", 0},
        {"~5", -6},           {"~70000", -4465},   {"~-1", -65536},   {"1 + 2 < 4", 1},
        {"2 * -3", -6},       {"2 - -3", 5},       {"Gain", 2},       {"GAIN * gain", 4},
        {"SliderButton", 12}, {"sliderbutton", 0}, {"", 0},           {"   ", 0},
        {"abc", 0},           {"_x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e);
        EXPECT_FLOAT_EQ(EvalString(c.e), c.want);
    }
}

TEST_F(EvalTest, ParenthesesAndFunctions) {
    struct {
        const char* e;
        float want;
    } cases[] = {
        {"(10-2)+3", 11},    {"2*(3+4)", 14},         {"((2))", 2},    {"5-(0-3)", 8},
        {"SIN(30)", 0.5f},   {"cos(60)", 0.5f},       {"Tan(45)", 1},  {"ARCTAN(1)", 45},
        {"ARCSIN(0.5)", 30}, {"ARCCOS(0)", 90},       {"ABS(-3)", 3},  {"INT(-1.5)", -2},
        {"FIX(-1.5)", -1},   {"FIX(1.2)", 2},         {"SQRT(16)", 4}, {"EXP(0)", 1},
        {"LOG(1)", 0},       {"LOG10(1000)", 3},      {"COSH(0)", 1},  {"SINH(0)", 0},
        {"TANH(0)", 0},      {"2*SQRT(ABS(-16))", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e);
        // Results pass through the degree factor and seven-digit text, so they are compared within
        // a tolerance.
        EXPECT_NEAR(EvalString(c.e), c.want, 1e-5);
    }
    // A group's value is rounded to 7 digits before the outer expression uses it.
    EXPECT_LT(EvalString("3*(1/3)"), 1.0f);
    EXPECT_FLOAT_EQ(EvalString("3*(1/3)"), 0.9999999f);
    // The function's result goes back into the text as nan and is read again, so this covers the
    // round trip too.
    EXPECT_TRUE(std::isnan(EvalString("SQRT(-1)")));
    EXPECT_TRUE(std::isinf(EvalString("LOG(0)")));
    // 1/0 gives the largest float, written back as a finite number; it is 2^200 that overflows to
    // inf and carries through the product.
    EXPECT_TRUE(std::isinf(EvalString("2*(1/0)*(2^200)")));
    // The two initialisers run in order, so r2 is the second number of the sequence that seed 7
    // starts.
    float r1 = EvalString("RAND(7)"), r2 = EvalString("RAND(0)");
    EXPECT_GE(r1, 0.0f);
    EXPECT_LE(r2, 1.0f);
    EXPECT_FLOAT_EQ(EvalString("RAND(7)"), r1); // the same seed, the same sequence
}

TEST_F(EvalTest, ParameterLists) {
    EvalParameters(" \"Some Text\" , , 2*3 ", 4);
    EXPECT_STREQ(EvalChar[1], "Some Text");
    EXPECT_STREQ(EvalChar[2], "");
    EXPECT_FLOAT_EQ(EvalFloat[2], 0);
    EXPECT_STREQ(EvalChar[3], "2*3");
    EXPECT_FLOAT_EQ(EvalFloat[3], 6);
    EXPECT_STREQ(EvalChar[4], ""); // missing: empty text, value 0
    EXPECT_FLOAT_EQ(EvalFloat[4], 0);

    // A marker value that the quoted parameter below must leave in place.
    EvalFloat[1] = 42;
    EvalParameters("\" quoted \"", 1); // a quoted parameter sets only its text
    EXPECT_STREQ(EvalChar[1], "quoted ");
    EXPECT_FLOAT_EQ(EvalFloat[1], 42);

    // The cut comes at both commas. The first piece loses its opening quote; the second keeps its
    // closing one, because it does not begin with a quote.
    EvalParameters("\"a, b\", 7", 3); // quoted texts cannot hold commas: cut first
    EXPECT_STREQ(EvalChar[1], "a");
    EXPECT_STREQ(EvalChar[2], "b\"");
    EXPECT_FLOAT_EQ(EvalFloat[3], 7);
    EvalParameters("x, 3*4", 2);
    EvalParameters(EvalChar[2], 1); // a parameter of the last list split again
    EXPECT_STREQ(EvalChar[1], "3*4");
    EXPECT_FLOAT_EQ(EvalFloat[1], 12);

    // With a count of 2, a third parameter would raise error 301.
    EvalParameters("1,2,", 2); // nothing after the last comma is no parameter
    EXPECT_FLOAT_EQ(EvalFloat[2], 2);
    EvalParameters("", 1);
    EXPECT_STREQ(EvalChar[1], "");
}

TEST_F(EvalTest, Assignments) {
    EvalAssign("Gain = 2");
    float v = 0;
    for (const char* name : {"gain", "GAIN", "Gain"}) {
        EXPECT_TRUE(EvalLookup(name, &v));
        EXPECT_FLOAT_EQ(v, 2);
    }
    EvalAssign("gain = Gain * 4");
    EXPECT_TRUE(EvalLookup("gain", &v));
    EXPECT_FLOAT_EQ(v, 8);
    // An update spelt in another case must reuse the slot, not add one.
    EXPECT_EQ(TotalVariables, 1);

    EvalAssign("sliderbutton = -2.7"); // a system variable, any case, truncated
    EXPECT_EQ(MenuSliderButton, -2);
    EXPECT_EQ(TotalVariables, 1);
}

TEST_F(EvalTest, ErrorsAndLimits) {
    std::string many(EVAL_MAX_OPERANDS - 1, '+'); // 200 operands fit
    std::string e;
    // Builds a sum of 200 ones, the most operands a group may hold; over then adds one more.
    for (int i = 0; i < EVAL_MAX_OPERANDS; ++i)
        e += i ? "+1" : "1";
    EXPECT_FLOAT_EQ(EvalString(e.c_str()), 200);
    std::string over = e + "+1";
    // 1024 characters, one above the limit.
    std::string longText(EVAL_MAX_TEXT + 1, '1');
    std::string params;
    // Five parameters, tried below with a count of 4; the trailing comma adds none.
    for (int i = 0; i < 5; ++i)
        params += "1,";
    struct {
        std::function<void()> f;
        int number;
    } cases[] = {
        {[&] { EvalString(over.c_str()); }, 307},
        {[&] { EvalString(("(" + over + ")").c_str()); }, 307},
        {[&] { EvalString(longText.c_str()); }, 308},
        {[] { EvalString("(1+2"); }, 304},
        {[] { EvalString("1+2)"); }, 304},
        {[] { EvalString("FOO(1)"); }, 305},
        {[] { EvalString("2(3)"); }, 305},
        {[] { EvalAssign("no assignment"); }, 306},
        {[] { EvalParameters("1", 201); }, 302},
        {[&] { EvalParameters(params.c_str(), 4); }, 301},
        {[] { EvalParameters("1,2,3", 2); }, 301},
        {[] { EvalCheckAssign(); }, 303},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Raised(cases[i].f), cases[i].number);
    }
    // The table is still empty, since the failing calls above defined nothing, so these 400 names
    // fill it exactly.
    for (int i = 0; i < EVAL_MAX_VARIABLES; ++i)
        EvalAssign(("v" + std::to_string(i) + " = 1").c_str());
    EXPECT_EQ(Raised([] { EvalAssign("oneTooMany = 1"); }), 300);
    EvalAssign("v7 = 5"); // updating still works with the table full
    float v;
    EXPECT_TRUE(EvalLookup("V7", &v));
    EXPECT_FLOAT_EQ(v, 5);
}

TEST_F(EvalTest, EverySystemVariableMustBeSet) {
    int rows = 0;
    for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v, ++rows) {
        // Row 10 is SliderButton, which is set last below; if the table's order changes, this
        // index must follow.
        if (rows != 10) EvalAssign((std::string(v->name) + " = 1").c_str());
    }
    EXPECT_EQ(rows, 40);
    EXPECT_EQ(Raised([] { EvalCheckAssign(); }), 303);
    EvalAssign("SliderButton = 3");
    // With the last row set, this has to return without an error.
    EvalCheckAssign();
}

} // namespace
