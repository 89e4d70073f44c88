// The numeric editor: opening on a value, dragging, typed entry, the plus and minus steps and
// storing; see keypad.h. The timecode calculator is in keypadtc.cpp.
#include "edit/keypad.h"

#include "base/eval.h"
#include "base/message.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "edit/keypadint.h"
#include "menu/menu.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Edits one numeric value in place through the globals below, which the routines here share.
// NumericInit binds a record, then runs the drag loop; if the pen dragged, the entry closes at
// once, otherwise the keyboard hooks are installed and keys build up text in NumericString. Enter
// evaluates that text, clamps it, writes it to the record and unbinds everything. A null
// NumericAddress means no entry is open, and the editing routines return early on it. Timecode
// entries branch off to the NumericTc functions, and the menu table at the end ties the keypad's
// buttons to the same routines.
int16_t NumericType = 0;
void* NumericAddress = nullptr;
// The caller's own flag word, set to 1 on opening and 0 on closing; it may be null.
int32_t* NumericStatus = nullptr;
void (*NumericCheck)(int phase) = nullptr;
float NumericMin = 0, NumericMax = 0, NumericIncrement = 0, NumericValue = 0;
// Set once something has been typed. While it is 0, Enter closes the entry without writing to the
// record.
int NumericFlag = 0;
char NumericString[NUMERIC_STRING_SIZE];
int16_t NumericStringPointer = 0;
int32_t NumericActive = 0;
void (*NumericEnterFunction)() = nullptr;

namespace numeric_detail {

// Closing paths must call this before they null NumericCheck, or the page misses its last phase.
void Phase(int phase) {
    if (NumericCheck) NumericCheck(phase);
}

void Bell() {
    if (MenuDevice.bell) MenuDevice.bell();
}

void Refuse(const char* why) {
    Bell();
    MessageDisplay(0, why);
}

// Needs the record still bound, so the closing paths redraw first and clear NumericAddress
// afterwards.
void RedrawValue() {
    if (NumericAddress) MenuUpdate(NumericAddress, 1);
}

void RedrawPage() {
    MenuReDraw = 1;
}

// With no pen reader installed the pen counts as up, which ends Repeat after a single step.
bool PenDown() {
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

} // namespace numeric_detail

using namespace numeric_detail;

namespace {

// Records are read as four-byte words: 0 value, 1 minimum, 2 maximum, 3 increment. Copying the
// bytes lets one untyped pointer serve both the integer and the float layout.
int32_t Word(const void* record, int index) {
    int32_t w;
    std::memcpy(&w, static_cast<const char*>(record) + 4 * index, 4);
    return w;
}

float FloatWord(const void* record, int index) {
    float w;
    std::memcpy(&w, static_cast<const char*>(record) + 4 * index, 4);
    return w;
}

// The value of the open record, as a float.
float CurrentValue() {
    if (NumericType == NUMERIC_FLOAT) return FloatWord(NumericAddress, 0);
    return float(Word(NumericAddress, 0));
}

float Clamp(float v) {
    if (v < NumericMin) v = NumericMin;
    if (v > NumericMax) v = NumericMax;
    return v;
}

// Stores a value into the open record: clamped, and truncated toward zero for integer kinds.
void Store(float v) {
    // The clamp comes before the truncation: with a range of 0 to 100, 7.9 is stored as 7 and -3.7
    // as 0.
    v = Clamp(v);
    if (NumericType == NUMERIC_FLOAT) {
        std::memcpy(NumericAddress, &v, 4);
    } else {
        int32_t i = int32_t(std::trunc(v));
        std::memcpy(NumericAddress, &i, 4);
    }
}

// The typed text evaluated; false (with a message, nothing changed) when it is not a number.
bool Evaluate(float* v) {
    // Empty text counts as 0 without asking the evaluator; Step relies on this to fall back to the
    // increment.
    float r = NumericString[0] ? EvalString(NumericString) : 0.0f;
    // The evaluator answers the largest float for a division by zero.
    if (!std::isfinite(r) || std::fabs(r) >= FLT_MAX) {
        Refuse("KEYPAD : The entry is not a finite number (division by zero?)");
        return false;
    }
    *v = r;
    return true;
}

// Replaces the typed text and leaves the pointer at its end, so further characters are appended
// and a later Enter evaluates this text.
void ShowNumber(float v) {
    std::snprintf(NumericString, sizeof NumericString, "%g", double(v));
    NumericStringPointer = int16_t(std::strlen(NumericString));
}

// Outcome of the last Drag, which NumericInit reads to choose between closing and typed entry.
bool Dragged = false;

void Drag(int keypad) {
    (void)keypad;
    MenuItemRecord* item = PickItem;
    // A wide item follows horizontal movement; a tall or square one, or no item at all, follows
    // vertical movement.
    bool horizontal = item && item->width > item->height;
    usleep(50000);
    PointerRead();
    // The starting point is read 50 ms after the press, so movement before that does not count.
    int reference = horizontal ? PointerX : PointerY;
    Dragged = false;
    while (PointerRead() > 0) {
        int position = horizontal ? PointerX : PointerY;
        if (position == reference) {
            usleep(5000);
            continue;
        }
        // Pressure scales the movement: pressure 50 over 3 units gives 50 * 3 / 25 = 6 increments.
        float step = float(PointerPressure) * float(position - reference) / 25.0f;
        bool apply = horizontal ? (step != 0 && std::fabs(step) >= 1.0f) : step != 0;
        // Skipping leaves the reference where it was, so slow horizontal movement adds up: at
        // pressure 10, 2 units give 0.8 and wait, 3 units give 1.2 and step once.
        if (!apply) continue;
        NumericAddTo(float(int(step)));
        Phase(NUMERIC_DRAG_STEP);
        reference = position;
        Dragged = true;
    }
}

} // namespace

void NumericTcLink(NumericTcStruct f[4], int32_t* mode) {
    // The frames maximum is taken from the mode at this moment, so mode must not be null, and
    // changing the mode word later does not move the limit. The value words are left alone.
    const int32_t maxima[4] = {23, 59, 59, (*mode == 30 || *mode == -1) ? 29 : 24};
    for (int i = 0; i < 4; i++) {
        f[i].minimum = 0;
        f[i].maximum = maxima[i];
        f[i].increment = 1.0f;
        f[i].hours = &f[0];
        f[i].minutes = &f[1];
        f[i].seconds = &f[2];
        f[i].frames = &f[3];
        f[i].mode = mode;
    }
}

void SetNumericFunctions(void (*input)(int), void (*enter)(), void (*event)(int)) {
    NumericInputFunction = input;
    NumericEnterFunction = enter;
    NumericEventFunction = event;
}

// Leaves the caller's status word as it is, so NumericEnd and NumericAbort write their 0 through
// NumericStatus before coming here.
void ClearNumericFunctions() {
    NumericInputFunction = nullptr;
    NumericEnterFunction = nullptr;
    NumericEventFunction = nullptr;
    NumericAddress = nullptr;
    NumericCheck = nullptr;
    NumericActive = 0;
}

int NumericIsActive() {
    return NumericActive;
}

void NumericInit(void* value, int kind, int32_t* active, void (*check)(int), void* range,
                 int keypad) {
    NumericString[0] = 0;
    NumericStringPointer = 0;
    NumericTcString[0] = 0;
    NumericTcStringPointer = 0;
    if (keypad && MenuHooks.colorPickerEnd) MenuHooks.colorPickerEnd();
    NumericType = int16_t(kind);
    NumericStatus = active;
    NumericCheck = check;
    // The callback runs before the limits are read below, so limits it writes into the record take
    // effect for this entry.
    Phase(NUMERIC_OPENED);
    if (NumericStatus) *NumericStatus = 1;
    NumericActive = 1;
    NumericAddress = value;
    // The first word of a range record is ignored. With a value limited to 1000 and a range of 10
    // to 20, typing 50 stores 20.
    const void* limits = range ? range : value;
    if (kind == NUMERIC_FLOAT) {
        NumericMin = FloatWord(limits, 1);
        NumericMax = FloatWord(limits, 2);
    } else {
        NumericMin = float(Word(limits, 1));
        NumericMax = float(Word(limits, 2));
    }
    // The increment is a float in the integer and timecode records too.
    NumericIncrement = FloatWord(limits, 3);
    if (kind == NUMERIC_TIMECODE) NumericTcOpen(static_cast<const NumericTcStruct*>(limits));
    NumericValue = 0;
    // A timecode opens with its present value already shown; a zero flag marks that as not typed,
    // so a bare Enter leaves the fields alone.
    NumericFlag = 0;
    RedrawValue();

    // Blocks until the pen lifts. It steps through NumericAddTo, so the address, limits and
    // increment must be set by now.
    Drag(keypad);
    if (Dragged) {
        Phase(NUMERIC_DRAG_END);
        if (NumericStatus) *NumericStatus = 0;
        NumericActive = 0;
        RedrawValue();
        NumericAddress = nullptr;
        NumericCheck = nullptr;
    }
    // Without a keypad page the caller's flag drops at once, while NumericActive stays 1 as long
    // as typed entry is open.
    if (!keypad && NumericStatus) *NumericStatus = 0;
    if (!Dragged) SetNumericFunctions(NumericInput, NumericEnter, NumericEvent);
    RedrawPage();
}

// n counts increments, not units: 3 with an increment of 0.5 adds 1.5. On a timecode it moves the
// pressed field alone, within its limits and with no carry.
void NumericAddTo(float n) {
    if (!NumericAddress) return;
    Store(CurrentValue() + n * NumericIncrement);
    RedrawValue();
}

void NumericInput(int c) {
    if (!NumericAddress) return;
    if (NumericType == NUMERIC_TIMECODE) {
        NumericTcInput(c);
        return;
    }
    switch (c) {
    case 8:
        if (NumericStringPointer == 0)
            Bell();
        else
            NumericString[--NumericStringPointer] = 0;
        break;
    case 13:
        NumericEnter();
        return;
    case 27:
        // Escape rubs out what was typed; with nothing typed it closes the keypad, the value
        // as it was.
        if (NumericStringPointer > 0 || NumericFlag)
            NumericClear();
        else
            NumericEnter();
        return;
    case '=':
        NumericEvaluate();
        break;
    default:
        // The text is bounded: a character beyond its room is refused, the entry kept.
        if (NumericStringPointer >= NUMERIC_STRING_SIZE - 1) {
            Refuse("KEYPAD : The entry is full");
            return;
        }
        // After a step the pointer is 0 with the old number still shown; writing the character and
        // a new terminator there replaces that number instead of extending it.
        NumericString[NumericStringPointer++] = char(c);
        NumericString[NumericStringPointer] = 0;
        NumericFlag = 1;
        break;
    }
    RedrawPage();
    if (MenuDevice.waitOff) MenuDevice.waitOff();
}

void NumericEnter() {
    NumericEnd();
    RedrawPage();
}

// One step per key event. The phase follows the store, so the callback sees the new value; other
// keys change nothing.
void NumericEvent(int device) {
    if (!NumericAddress) return;
    if (device == 73 || device == 74) {
        NumericSubtractIt();
        Phase(NUMERIC_MINUS);
    } else if (device == 80 || device == 81) {
        NumericAddIt();
        Phase(NUMERIC_PLUS);
    } else {
        return;
    }
    RedrawValue();
}

// Rewrites the text, not the record: "3*4" becomes "12", and Enter stores it later. A refused
// entry keeps its text.
void NumericEvaluate() {
    if (!NumericAddress || NumericType == NUMERIC_TIMECODE) return;
    float v;
    if (!Evaluate(&v)) return;
    NumericValue = v;
    ShowNumber(v);
    RedrawPage();
}

namespace {

void Step(int sign) {
    if (!NumericAddress) return;
    if (NumericType == NUMERIC_TIMECODE) {
        NumericTcStep(sign);
        return;
    }
    float typed;
    if (!Evaluate(&typed)) return;
    ShowNumber(typed);
    NumericStringPointer = 0; // the next key starts a new text
    // A typed number is the step itself, not a multiple of the increment: 10 with "5" typed goes
    // to 15. An empty or zero entry steps by the increment.
    float step = typed != 0 ? typed : NumericIncrement;
    Store(CurrentValue() + float(sign) * step);
}

void Repeat(int sign) {
    int repeats = 0;
    do {
        // The typed text was a step size. Without this reset, typing 5, stepping 10 to 15 and
        // pressing Enter would store 5 over the 15.
        NumericFlag = 0;
        Step(sign);
        Phase(sign > 0 ? NUMERIC_PLUS : NUMERIC_MINUS);
        RedrawValue();
        // A quick press gives one step; holding the pen repeats after 250 ms and then about twenty
        // times a second.
        usleep(repeats++ == 0 ? 250000 : 50000);
    } while (PenDown());
}

} // namespace

void NumericAddIt() {
    Step(1);
}

void NumericSubtractIt() {
    Step(-1);
}

// Changes the text and not the record, evaluating it first, so "3*4" turns into "-12". Timecode
// entries have no negative form and just ring.
void NumericNegate() {
    if (!NumericAddress) return;
    if (NumericType == NUMERIC_TIMECODE) {
        Bell();
        return;
    }
    float v;
    if (!Evaluate(&v)) return;
    NumericValue = v;
    ShowNumber(-v);
    RedrawPage();
}

void NumericClear() {
    NumericFlag = 0;
    NumericString[0] = 0;
    NumericStringPointer = 0;
    // Must follow the reset above, because the calculator rebuilds NumericString with its own
    // empty display.
    if (NumericType == NUMERIC_TIMECODE) NumericTcClear();
    RedrawPage();
}

void NumericEnd() {
    if (!NumericAddress) return;
    if (NumericFlag) {
        if (NumericType == NUMERIC_TIMECODE) {
            NumericTcStore();
        } else {
            float v;
            // A refused entry leaves the record as it was, yet the editor still closes.
            if (Evaluate(&v)) Store(v);
            RedrawValue();
        }
    }
    if (NumericStatus) *NumericStatus = 0;
    // Sent even when nothing was typed, with the record still bound and the status word already 0.
    Phase(NUMERIC_STORED);
    ClearNumericFunctions();
    MenuReDraw = 1;
}

// Stores like NumericEnd but keeps the text, flag and hooks, so typing can go on.
void NumericUpdate() {
    if (!NumericAddress) return;
    if (NumericFlag) {
        float v;
        if (Evaluate(&v)) Store(v);
    }
    Phase(NUMERIC_UPDATED);
    RedrawValue();
}

void NumericAbort() {
    // NumericStatus outlives its entry, so the address test keeps a late abort from zeroing the
    // flag of an entry already closed. Steps already applied are not undone.
    if (NumericAddress && NumericStatus) *NumericStatus = 0;
    ClearNumericFunctions();
}

void NumericIntAdd(NumericRecord* r, int n) {
    // The pressure factor is a whole number: 25 / 10 + 1 = 3, so a value of 10 with n 2 and
    // increment 1 becomes 16.
    float v = float(r->value) + float(n) * r->increment * float(PointerPressure / 10 + 1);
    int32_t i = int32_t(std::trunc(v));
    if (i < r->minimum) i = r->minimum;
    if (i > r->maximum) i = r->maximum;
    r->value = i;
    MenuUpdate(r, 1);
}

void NumericFloatAdd(NumericFloatRecord* r, float n) {
    // Same pressure factor as for integers, but the result keeps its fraction.
    float v = r->value + n * r->increment * float(1 + PointerPressure / 10);
    if (v < r->minimum) v = r->minimum;
    if (v > r->maximum) v = r->maximum;
    r->value = v;
    MenuUpdate(r, 1);
}

// ---- The keypad page --------------------------------------------------------------------------

int32_t NegVar = 0;

namespace {

int32_t Dummy = 0;

// Goes through the hook, so a page that installed its own enter function gets the button too.
void NumericMenuEnter() {
    if (NumericEnterFunction) NumericEnterFunction();
    MenuReDraw = 1;
}

void NumericDisplay() {
    MenuDrawItemTitle(NumericString);
}

// A keypad button passes its own character: the low byte of the pressed item's own value.
void NumericMenuInput() {
    if (PickItem && NumericInputFunction) NumericInputFunction(PickItem->ownValue & 0xff);
}

void NumericAdd() {
    Repeat(1);
}

void NumericSubtract() {
    Repeat(-1);
}

void NumericNegateAction() {
    NumericNegate();
}

void NumericClearAction() {
    NumericClear();
}

void NumericEvaluateAction() {
    NumericEvaluate();
}

void NegDrawTitle() {
    // Blank during timecode entry, where negating just rings. NumericType keeps its last kind
    // after closing, so the address test brings the title back.
    MenuDrawItemTitle(NumericType == NUMERIC_TIMECODE && NumericAddress ? "" : "Neg");
}

// The plus and minus rows do without the release wait, as Repeat polls the pen itself.
constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
// The keys are int rows bound to a placeholder: a match value no bound word holds keeps them
// unlit, so the keypad does not show its Clr, Neg and step keys as if chosen.
constexpr int32_t kNeverLit = INT32_MIN;

} // namespace

MenuFunctionRecord NumericMenuFunctions[] = {
    {"NumericEnter", MENU_TYPE_INT, MENU_FN_TITLE, NumericString, NumericMenuEnter, nullptr,
     kNeverLit, NumericDisplay, MenuPickRect, nullptr},
    {"NumericEvaluate", MENU_TYPE_INT, kButton, &Dummy, NumericEvaluateAction, nullptr, kNeverLit,
     nullptr, MenuPickRect, nullptr},
    {"Numeric", MENU_TYPE_INT, MENU_FN_TITLE, &Dummy, NumericMenuInput, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"NumericAdd", MENU_TYPE_INT, MENU_FN_TITLE, &Dummy, NumericAdd, nullptr, kNeverLit, nullptr,
     MenuPickRect, nullptr},
    {"NumericSubtract", MENU_TYPE_INT, MENU_FN_TITLE, &Dummy, NumericSubtract, nullptr, kNeverLit,
     nullptr, MenuPickRect, nullptr},
    {"NumericNegate", MENU_TYPE_INT, kButton, &NegVar, NumericNegateAction, nullptr, kNeverLit,
     NegDrawTitle, MenuPickRect, nullptr},
    {"NumericClear", MENU_TYPE_INT, kButton, &Dummy, NumericClearAction, nullptr, kNeverLit,
     nullptr, MenuPickRect, nullptr},
    {"NumericActive", MENU_TYPE_BOOLEAN, 0, &NumericActive, nullptr, nullptr, 1, nullptr, nullptr,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
