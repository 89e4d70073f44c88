// The expression evaluator: parameter lists, expressions, variables and assignments.
#include "base/eval.h"

#include "base/error.h"

#include <strings.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns text into numbers and keeps the named values that the text refers to. EvalParameters cuts
// a comma list into the shared EvalChar and EvalFloat arrays and evaluates unquoted pieces with
// EvalString, which reduces parentheses and function calls from the inside out and hands each flat
// group to EvalMath. Names resolve against the system variable table first, then against the user
// variables, which EvalAssign fills through the same list splitter. The state is global and
// unlocked, and each new list, an assignment's included, replaces the last. Code after an Error
// call relies on that call not returning.
const char EvalNULLString[] = "";
const char* EvalChar[EVAL_MAX_PARAMETERS + 1];
float EvalFloat[EVAL_MAX_PARAMETERS + 1];
int TotalVariables = 0;

int16_t MenuHorizontalFrameNumberButton = -1, MenuHorizontalTcodeButton = -1,
        MenuHorizontalFrameTcodeButton = -1, MenuHorizontalNameButton = -1,
        MenuHorizontalDebugButton = -1, MenuVerticalFrameNumberButton = -1,
        MenuVerticalTcodeButton = -1, MenuVerticalFrameTcodeButton = -1,
        MenuVerticalNameButton = -1, MenuVerticalDebugButton = -1, MenuSliderButton = -1,
        MenuFrameActiveColor = -1, MenuFrameInActiveColor = -1, MenuFrameLockedColor = -1,
        MenuTransitionColor = -1, MenuTransitionButton = -1, MenuTransitionOutHandleButton = -1,
        MenuTransitionInHandleButton = -1, MenuClipInPointColor = -1, MenuClipOutPointColor = -1;
int16_t HotKey_Softedit_ClipStart = -1, HotKey_Softedit_ClipEnd = -1,
        HotKey_Softedit_NextFrame = -1, HotKey_Softedit_PrevFrame = -1,
        HotKey_Softedit_NextTrx = -1, HotKey_Softedit_PrevTrx = -1,
        HotKey_Softedit_TrimAddFrameOut = -1, HotKey_Softedit_TrimDelFrameOut = -1,
        HotKey_Softedit_TrimAddFrameIn = -1, HotKey_Softedit_TrimDelFrameIn = -1,
        HotKey_Softedit_PlayFwd = -1, HotKey_Softedit_PlayBwd = -1, HotKey_Softedit_Stop = -1,
        HotKey_Softedit_PlayRepeat = -1, HotKey_Softedit_SlideFwdTrx = -1,
        HotKey_Softedit_SlideBwdTrx = -1, HotKey_Softedit_SlideFwdFrameOut = -1,
        HotKey_Softedit_SlideBwdFrameOut = -1, HotKey_Softedit_SlideFwdFrameIn = -1,
        HotKey_Softedit_SlideBwdFrameIn = -1;

// EvalCheckAssign names the first unset row, so row order decides which name is reported. The row
// with the null pointer ends the scans and must stay last.
EvalSystemVariable EvalSystemVariables[] = {
    {"HorizontalFrameNumberButton", &MenuHorizontalFrameNumberButton, 0},
    {"HorizontalTcodeButton", &MenuHorizontalTcodeButton, 0},
    {"HorizontalFrameTcodeButton", &MenuHorizontalFrameTcodeButton, 0},
    {"HorizontalNameButton", &MenuHorizontalNameButton, 0},
    {"HorizontalDebugButton", &MenuHorizontalDebugButton, 0},
    {"VerticalFrameNumberButton", &MenuVerticalFrameNumberButton, 0},
    {"VerticalTcodeButton", &MenuVerticalTcodeButton, 0},
    {"VerticalFrameTcodeButton", &MenuVerticalFrameTcodeButton, 0},
    {"VerticalNameButton", &MenuVerticalNameButton, 0},
    {"VerticalDebugButton", &MenuVerticalDebugButton, 0},
    {"SliderButton", &MenuSliderButton, 0},
    {"FrameActiveColor", &MenuFrameActiveColor, 0},
    {"FrameInActiveColor", &MenuFrameInActiveColor, 0},
    {"FrameLockedColor", &MenuFrameLockedColor, 0},
    {"TransitionColor", &MenuTransitionColor, 0},
    {"TransitionButton", &MenuTransitionButton, 0},
    {"TransitionOutHandleButton", &MenuTransitionOutHandleButton, 0},
    {"TransitionInHandleButton", &MenuTransitionInHandleButton, 0},
    {"ClipInPointColor", &MenuClipInPointColor, 0},
    {"ClipOutPointColor", &MenuClipOutPointColor, 0},
    {"HotKey_Softedit_ClipStart", &HotKey_Softedit_ClipStart, 1},
    {"HotKey_Softedit_ClipEnd", &HotKey_Softedit_ClipEnd, 1},
    {"HotKey_Softedit_NextFrame", &HotKey_Softedit_NextFrame, 1},
    {"HotKey_Softedit_PrevFrame", &HotKey_Softedit_PrevFrame, 1},
    {"HotKey_Softedit_NextTrx", &HotKey_Softedit_NextTrx, 1},
    {"HotKey_Softedit_PrevTrx", &HotKey_Softedit_PrevTrx, 1},
    {"HotKey_Softedit_TrimAddFrameOut", &HotKey_Softedit_TrimAddFrameOut, 1},
    {"HotKey_Softedit_TrimDelFrameOut", &HotKey_Softedit_TrimDelFrameOut, 1},
    {"HotKey_Softedit_TrimAddFrameIn", &HotKey_Softedit_TrimAddFrameIn, 1},
    {"HotKey_Softedit_TrimDelFrameIn", &HotKey_Softedit_TrimDelFrameIn, 1},
    {"HotKey_Softedit_PlayFwd", &HotKey_Softedit_PlayFwd, 1},
    {"HotKey_Softedit_PlayBwd", &HotKey_Softedit_PlayBwd, 1},
    {"HotKey_Softedit_Stop", &HotKey_Softedit_Stop, 1},
    {"HotKey_Softedit_PlayRepeat", &HotKey_Softedit_PlayRepeat, 1},
    {"HotKey_Softedit_SlideFwdTrx", &HotKey_Softedit_SlideFwdTrx, 1},
    {"HotKey_Softedit_SlideBwdTrx", &HotKey_Softedit_SlideBwdTrx, 1},
    {"HotKey_Softedit_SlideFwdFrameOut", &HotKey_Softedit_SlideFwdFrameOut, 1},
    {"HotKey_Softedit_SlideBwdFrameOut", &HotKey_Softedit_SlideBwdFrameOut, 1},
    {"HotKey_Softedit_SlideFwdFrameIn", &HotKey_Softedit_SlideFwdFrameIn, 1},
    {"HotKey_Softedit_SlideBwdFrameIn", &HotKey_Softedit_SlideBwdFrameIn, 1},
    {"", nullptr, 0},
};

namespace {

struct UserVariable {
    std::string name; // lower case
    float value;
};
UserVariable EvalVariables[EVAL_MAX_VARIABLES];

// The pieces of the last list split; EvalChar points into it. A fixed buffer, so that pointers a
// handler still holds stay valid (if overwritten) when it splits another list.
char ParameterStore[2 * EVAL_MAX_TEXT + 2];

// Every parameter reads as the empty text until a list sets it.
struct EmptyParameters {
    EmptyParameters() {
        for (const char*& c : EvalChar)
            c = EvalNULLString;
    }
} emptyParameters;

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

void TrimInPlace(char*& b, char*& e) {
    while (b < e && Blank(*b))
        ++b;
    while (e > b && Blank(e[-1]))
        --e;
}

// Float to integer conversions saturate: an out-of-range float is undefined behaviour in C++.
int32_t ToInt(float v) {
    // NaN fails both comparisons below, so it must be caught before the cast.
    if (std::isnan(v)) return 0;
    // A float cannot hold 2147483647: the literal rounds to 2147483648, the first value that no
    // longer fits, hence >=.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}
uint32_t ToUnsigned(float v) {
    if (std::isnan(v)) return 0;
    if (v < 0) return UINT32_MAX; // as the files expect: a negative value is the largest
    if (v >= 4294967295.0f) return UINT32_MAX;
    return uint32_t(v);
}

uint32_t RandomState = 1;
int Random15() {
    RandomState = RandomState * 1103515245u + 12345u;
    return int((RandomState >> 16) & 0x7fff);
}

// Tries a name, then a character constant, then a number; text that fits none reads as 0 without
// an error. An empty range is 0 too, which supplies the unused left operand of ! and ~.
float Operand(const char* b, const char* e) {
    while (b < e && *b == ' ')
        ++b;
    while (e > b && e[-1] == ' ')
        --e;
    if (b == e) return 0.0f;
    std::string text(b, e);
    if (std::isalpha(uint8_t(text[0]))) {
        // System names need their exact case here, user names do not: with SliderButton at 12,
        // sliderbutton falls through to the user variables and gives 0 when none matches.
        for (const EvalSystemVariable* v = EvalSystemVariables; v->value; ++v) {
            if (text == v->name) return float(*v->value);
        }
        float value;
        if (EvalLookup(text.c_str(), &value)) return value;
        // A group whose value left the domain (SQRT(-1), LOG(0)) was written back as nan or inf.
        if (text == "nan") return NAN;
        if (text == "inf") return INFINITY;
        return 0.0f;
    }
    if (text[0] == '\'') return text.size() > 1 ? float(uint8_t(text[1])) : 0.0f;
    for (char& c : text) {
        if (c == 'd' || c == 'D') c = 'e'; // exponent letters of either form
    }
    return std::strtof(text.c_str(), nullptr);
}

// op is both the operator's code and its priority level; 3 to 6 belong to no operator. Codes 1 and
// 2 ignore l. Comparisons and the logical operators give 1 or 0.
float Apply(int op, float l, float r) {
    switch (op) {
    case 1:
        return r == 0.0f ? 1.0f : 0.0f;
    case 2:
        // Keeps the low 16 bits and gives a negative result: ~5 is -6, 70000 keeps 4464 and gives
        // -4465, and -1 saturates, keeps 65535 and gives -65536.
        return float(-(int32_t(ToUnsigned(r) & 0xffff) + 1));
    case 7:
        return std::pow(l, r);
    case 8:
        return l * r;
    case 9:
        // A zero divisor gives the largest finite float whatever the sign of l, here and in the
        // next two cases, and raises no error.
        return r == 0.0f ? FLT_MAX : l / r;
    case 10:
        return r == 0.0f ? FLT_MAX : std::trunc(l / r);
    case 11:
        return r == 0.0f ? FLT_MAX : std::fmod(l, r);
    case 12:
        return l + r;
    case 13:
        return l - r;
    case 14:
        // The count is taken modulo 32, so 1 << 33 is 1 << 1 = 2. Shifting as unsigned avoids the
        // undefined behaviour that signed left shifts can have.
        return float(int32_t(uint32_t(ToInt(l)) << (uint32_t(ToInt(r)) & 31)));
    case 15:
        return float(ToInt(l) >> (uint32_t(ToInt(r)) & 31));
    case 16:
        return l < r;
    case 17:
        return l <= r;
    case 18:
        return l > r;
    case 19:
        return l >= r;
    case 20:
        return l == r;
    case 21:
        return l != r;
    case 22:
        return float(ToInt(l) & ToInt(r));
    case 23:
        return float(ToInt(l) ^ ToInt(r));
    case 24:
        return float(ToInt(l) | ToInt(r));
    case 25:
        return (l != 0.0f && r != 0.0f) ? 1.0f : 0.0f;
    case 26:
        return (l != 0.0f || r != 0.0f) ? 1.0f : 0.0f;
    }
    return 0.0f;
}

// Names match in any case. Angles are in degrees both ways, and the hyperbolic functions scale
// their argument by the same factor.
float ApplyFunction(const std::string& name, float v) {
    constexpr double rad = 0.017453292519943295;
    const char* n = name.c_str();
    if (!strcasecmp(n, "ABS")) return std::fabs(v);
    if (!strcasecmp(n, "ARCCOS")) return float(std::acos(double(v)) / rad);
    if (!strcasecmp(n, "ARCSIN")) return float(std::asin(double(v)) / rad);
    if (!strcasecmp(n, "ARCTAN")) return float(std::atan(double(v)) / rad);
    if (!strcasecmp(n, "COS")) return float(std::cos(double(v) * rad));
    if (!strcasecmp(n, "SIN")) return float(std::sin(double(v) * rad));
    if (!strcasecmp(n, "TAN")) return float(std::tan(double(v) * rad));
    if (!strcasecmp(n, "COSH")) return float(std::cosh(double(v) * rad));
    if (!strcasecmp(n, "SINH")) return float(std::sinh(double(v) * rad));
    if (!strcasecmp(n, "TANH")) return float(std::tanh(double(v) * rad));
    if (!strcasecmp(n, "EXP")) return std::exp(v);
    // FIX rounds up and INT rounds down: FIX(1.2) is 2 and FIX(-1.5) is -1, while INT(-1.5) is -2.
    if (!strcasecmp(n, "FIX")) return std::ceil(v);
    if (!strcasecmp(n, "INT")) return std::floor(v);
    if (!strcasecmp(n, "LOG")) return std::log(v);
    if (!strcasecmp(n, "LOG10")) return std::log10(v);
    if (!strcasecmp(n, "SQRT")) return std::sqrt(v);
    if (!strcasecmp(n, "RAND")) {
        // A non-zero argument restarts the sequence, so RAND(7) gives the same number each time,
        // while RAND(0) continues it. Dividing by 32767 makes both 0 and 1 possible results.
        if (v != 0.0f) RandomState = ToUnsigned(v);
        return float(Random15()) / 32767.0f;
    }
    Error(305, n);
}

} // namespace

bool EvalLookup(const char* name, float* value) {
    for (int i = 0; i < TotalVariables; ++i) {
        if (!strcasecmp(EvalVariables[i].name.c_str(), name)) {
            *value = EvalVariables[i].value;
            return true;
        }
    }
    return false;
}

void EvalReset() {
    for (int i = 0; i < TotalVariables; ++i)
        EvalVariables[i].name.clear();
    TotalVariables = 0;
    for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
        *v->value = -1;
}

// The scan splits the text into values and ops, then the reduction joins neighbours one priority
// level at a time. 8/2*4 becomes values 8, 2, 4 and ops 9, 8; level 8 joins 2*4 = 8, then level 9
// gives 8/8 = 1.
float EvalMath(const char* e) {
    if (std::strlen(e) > size_t(EVAL_MAX_TEXT)) Error(308, e);
    float values[EVAL_MAX_OPERANDS];
    int ops[EVAL_MAX_OPERANDS];
    int count = 0; // values stored; ops[i] stands between values[i] and values[i + 1]

    // Checked before every store: a group holds at most EVAL_MAX_OPERANDS operands.
    auto push = [&](float v) {
        if (count == EVAL_MAX_OPERANDS) Error(307, EVAL_MAX_OPERANDS, e);
        values[count++] = v;
    };

    const char* start = e; // operand text so far: start..p
    const char* p = e;
    while (*p) {
        char c = *p;
        int op = 0, width = 1;
        switch (c) {
        case '!':
            // The two-character form has to win, or != would split into ! and =. Reading p[1] is
            // in bounds even at the last character, where it finds the terminating zero.
            op = p[1] == '=' ? 21 : 1;
            width = p[1] == '=' ? 2 : 1;
            break;
        case '~':
            op = 2;
            break;
        case '^':
            op = 7;
            break;
        case '*':
            op = 8;
            break;
        case '/':
            op = 9;
            break;
        case '\\':
            op = 10;
            break;
        case '%':
            op = 11;
            break;
        case '+':
            op = 12;
            break;
        case '-':
            op = 13;
            break;
        case '<':
            if (p[1] == '<')
                op = 14, width = 2;
            else if (p[1] == '=')
                op = 17, width = 2;
            else
                op = 16;
            break;
        case '>':
            if (p[1] == '>')
                op = 15, width = 2;
            else if (p[1] == '=')
                op = 19, width = 2;
            else
                op = 18;
            break;
        case '=':
            op = 20;
            width = p[1] == '=' ? 2 : 1;
            break;
        case '&':
            op = 22;
            if (p[1] == '&') op = 25, width = 2;
            break;
        case '#':
            op = 23;
            break;
        case '|':
            op = 24;
            if (p[1] == '|') op = 26, width = 2;
            break;
        }
        if (op == 0) {
            ++p;
            continue;
        }
        const char* b = start;
        while (b < p && Blank(*b))
            ++b;
        if (op == 12 || op == 13) {
            // An exponent sign stays in its number: 1e-3.
            if (b < p && std::isdigit(uint8_t(*b)) && std::strchr("eEdD", p[-1])) {
                ++p;
                continue;
            }
            // A sign with no operand before it multiplies what follows by +1 or -1.
            if (b == p) {
                // -2^2 becomes -1 * 2 ^ 2, and since ^ has the earlier level the result is -4.
                // Likewise 2^-2 becomes 2 ^ -1 * 2, which is 0.5 * 2 = 1.
                push(op == 12 ? 1.0f : -1.0f);
                ops[count - 1] = 8;
                p += width;
                start = p;
                continue;
            }
        }
        push(Operand(start, p));
        ops[count - 1] = op;
        p += width;
        start = p;
    }
    // The last operand has no operator after it. For empty text it is the sole one and reads as 0,
    // so values[0] is set in every case.
    push(Operand(start, p));

    // A level is finished across the whole group before the next begins: in 10-2+3, level 12 joins
    // 2+3 = 5 before level 13 gives 10-5 = 5.
    for (int level = 1; level <= 26 && count > 1; ++level) {
        for (int i = 0; i < count - 1;) {
            if (ops[i] != level) {
                ++i;
                continue;
            }
            // i stays put after a join, so equal operators chain from the left: 2^3^2 is 8^2 = 64.
            // The shift below drops values[i + 1] and ops[i], which keeps each operator between
            // its two values.
            values[i] = Apply(level, values[i], values[i + 1]);
            for (int j = i + 1; j < count - 1; ++j) {
                values[j] = values[j + 1];
                ops[j - 1] = ops[j];
            }
            --count;
        }
    }
    return values[0];
}

// Each pass replaces one innermost group, with any function name before it, by its value as text:
// 2*SQRT(ABS(-16)) becomes 2*SQRT(16), then 2*4, then 8. The text loses a pair of parentheses each
// time, so the loop ends.
float EvalString(const char* expression) {
    if (!expression[0]) return 0.0f;
    if (std::strlen(expression) > size_t(EVAL_MAX_TEXT)) Error(308, expression);
    std::string s = expression;
    for (;;) {
        size_t open = std::string::npos, close = std::string::npos;
        for (size_t i = 0; i < s.size(); ++i) {
            if (i > 0 && s[i - 1] == '\'') continue; // a character constant '(' or ')'
            if (s[i] == '(')
                open = i;
            else if (s[i] == ')') {
                close = i;
                break;
            }
        }
        if (close != std::string::npos && open == std::string::npos) Error(304, expression);
        if (open != std::string::npos && close == std::string::npos) Error(304, expression);
        if (open == std::string::npos) return EvalMath(s.c_str());

        float v = EvalMath(s.substr(open + 1, close - open - 1).c_str());
        size_t nameStart = open;
        // Digits count as part of the name, as LOG10 needs. That also makes 2(3) a call of a
        // function named 2, which ends in error 305.
        while (nameStart > 0 && std::isalnum(uint8_t(s[nameStart - 1])))
            --nameStart;
        if (nameStart < open) v = ApplyFunction(s.substr(nameStart, open - nameStart), v);

        char value[32];
        // Seven significant digits reach the outer expression: 1/3 goes back as 0.3333333. A minus
        // in front of the value is read as a sign there, so 5-(0-3) turns into 5--3 and gives 8.
        std::snprintf(value, sizeof value, "%.7g", double(v));
        s.replace(nameStart, close + 1 - nameStart, value);
        // The value can be longer than the group it replaces, such as 0.3333333 for (1/3), so the
        // limit is checked after each replacement.
        if (s.size() > size_t(EVAL_MAX_TEXT)) Error(308, expression);
    }
}

// EvalChar[i] points into ParameterStore, so a caller that needs a text beyond the next split has
// to copy it.
void EvalParameters(const char* source, int count) {
    // A copy: the text may be a parameter of the last list, which this split overwrites.
    const std::string copy = source;
    const char* text = copy.c_str();
    if (count > EVAL_MAX_PARAMETERS) Error(302, text);
    if (std::strlen(text) > size_t(EVAL_MAX_TEXT)) Error(308, text);
    // A blank before every comma, so that two adjacent commas still give an empty parameter.
    size_t length = 0;
    // At worst all 1023 characters are commas and double to 2046, which with the final zero fits
    // the 2048 bytes of ParameterStore.
    for (const char* p = text; *p; ++p) {
        if (*p == ',') ParameterStore[length++] = ' ';
        ParameterStore[length++] = *p;
    }
    ParameterStore[length] = '\0';

    char* base = ParameterStore;
    char* end = base + length;
    int i = 0;
    for (char* piece = base; piece < end;) {
        char* comma = static_cast<char*>(std::memchr(piece, ',', size_t(end - piece)));
        char* pieceEnd = comma ? comma : end;
        char* next = comma ? comma + 1 : end;
        if (pieceEnd == piece) { // an empty piece (only after the last comma) is no parameter
            piece = next;
            continue;
        }
        ++i;
        if (i > count) Error(301, count, text); // checked before anything is stored
        char* b = piece;
        char* e = pieceEnd;
        TrimInPlace(b, e);
        if (b < e && *b == '"') {
            ++b;
            TrimInPlace(b, e);
            if (e > b && e[-1] == '"') --e;
            *e = '\0';
            EvalChar[i] = b;
        } else {
            *e = '\0';
            EvalChar[i] = b;
            EvalFloat[i] = EvalString(b);
        }
        piece = next;
    }
    // Entries above count keep what an earlier list left there, so a caller may rely on indices 1
    // to count alone.
    for (++i; i <= count; ++i) {
        EvalChar[i] = EvalNULLString;
        EvalFloat[i] = 0.0f;
    }
}

// Turns the first = into a comma and splits the line as a list of two, so Gain = 2 arrives as
// EvalChar[1] and EvalFloat[2], and the previous list is lost. Later = signs stay in the
// expression as comparisons.
void EvalAssign(const char* line) {
    std::string s = line;
    size_t eq = s.find('=');
    if (eq == std::string::npos) Error(306, line);
    s[eq] = ',';
    EvalParameters(s.c_str(), 2);
    std::string name = EvalChar[1];
    for (char& c : name)
        c = char(std::tolower(uint8_t(c)));
    float value = EvalFloat[2];

    for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v) {
        // System names are tried first and match in any case here, so no user variable can take
        // such a name. The float is cut toward zero, 12.9 to 12 and -2.7 to -2, before it narrows
        // to 16 bits.
        if (!strcasecmp(v->name, name.c_str())) {
            *v->value = int16_t(ToInt(value));
            return;
        }
    }
    for (int i = 0; i < TotalVariables; ++i) {
        if (!strcasecmp(EvalVariables[i].name.c_str(), name.c_str())) {
            EvalVariables[i].value = value;
            return;
        }
    }
    // Reached for new names alone, so updates still work when the table is full.
    if (TotalVariables == EVAL_MAX_VARIABLES) Error(300, line);
    EvalVariables[TotalVariables].name = name;
    EvalVariables[TotalVariables].value = value;
    ++TotalVariables;
}

// Call this after the assignments are done. A variable that was given the value -1 cannot be told
// from an unset one.
void EvalCheckAssign() {
    for (const EvalSystemVariable* v = EvalSystemVariables; v->value; ++v) {
        if (*v->value == -1) ErrorFatal(303, v->name);
    }
}
