// The expression evaluator of the configuration and menu definition files: parameter lists,
// arithmetic over 32-bit floats with the files' own operator order, 400 user variables and the
// 40 system variables that the menu definition files must set.
//
// Every two-operand operator has a level of its own, applied strictly in this order:
//   ! ~ ^ * / \ % + - << >> < <= > >= == != & # | && ||
// so 10-2+3 is 5 and 8/2*4 is 1. A leading sign is a multiplication by +1 or -1 (-2^2 is -4).
#pragma once

#include <cstdint>

constexpr int EVAL_MAX_PARAMETERS = 200;
constexpr int EVAL_MAX_VARIABLES = 400;
constexpr int EVAL_MAX_OPERANDS = 200; // operands of one parenthesis-free group
constexpr int EVAL_MAX_TEXT = 1023;    // characters of an expression or operand

// Parameters of the last list split, counted from 1 (index 0 stays empty).
extern const char* EvalChar[EVAL_MAX_PARAMETERS + 1];
extern float EvalFloat[EVAL_MAX_PARAMETERS + 1];
extern const char EvalNULLString[];

struct EvalSystemVariable {
    const char* name;
    int16_t* value; // -1: not set
    int kind;       // 1: written back into menu files by the menu editor
};
extern EvalSystemVariable EvalSystemVariables[]; // 40 rows, then a row with a null value
extern int TotalVariables;

// The system variables' program variables (button looks, colours and soft-edit keys).
extern int16_t MenuHorizontalFrameNumberButton, MenuHorizontalTcodeButton,
    MenuHorizontalFrameTcodeButton, MenuHorizontalNameButton, MenuHorizontalDebugButton,
    MenuVerticalFrameNumberButton, MenuVerticalTcodeButton, MenuVerticalFrameTcodeButton,
    MenuVerticalNameButton, MenuVerticalDebugButton, MenuSliderButton, MenuFrameActiveColor,
    MenuFrameInActiveColor, MenuFrameLockedColor, MenuTransitionColor, MenuTransitionButton,
    MenuTransitionOutHandleButton, MenuTransitionInHandleButton, MenuClipInPointColor,
    MenuClipOutPointColor;
extern int16_t HotKey_Softedit_ClipStart, HotKey_Softedit_ClipEnd, HotKey_Softedit_NextFrame,
    HotKey_Softedit_PrevFrame, HotKey_Softedit_NextTrx, HotKey_Softedit_PrevTrx,
    HotKey_Softedit_TrimAddFrameOut, HotKey_Softedit_TrimDelFrameOut,
    HotKey_Softedit_TrimAddFrameIn, HotKey_Softedit_TrimDelFrameIn, HotKey_Softedit_PlayFwd,
    HotKey_Softedit_PlayBwd, HotKey_Softedit_Stop, HotKey_Softedit_PlayRepeat,
    HotKey_Softedit_SlideFwdTrx, HotKey_Softedit_SlideBwdTrx, HotKey_Softedit_SlideFwdFrameOut,
    HotKey_Softedit_SlideBwdFrameOut, HotKey_Softedit_SlideFwdFrameIn,
    HotKey_Softedit_SlideBwdFrameIn;

// Splits text into at most count parameters (error 302 when count is above 200, 301 when the
// text holds more). Quoted parameters set only their text; the rest are evaluated.
void EvalParameters(const char* text, int count);
float EvalString(const char* expression);
float EvalMath(const char* expression); // without parentheses
// "name = expression": sets a system variable or defines or updates a user variable.
void EvalAssign(const char* line);
// Fatal error 303 naming the first system variable still unset.
void EvalCheckAssign();
// A user variable's value (names compared without regard to case); false when undefined.
bool EvalLookup(const char* name, float* value);
// Forgets every user variable and sets every system variable to -1 (tests and re-reads).
void EvalReset();
