// The timecode calculator of the numeric editor: typed timecode digits or frame counts, the four
// operations on a frame accumulator, the display with its separators and operation suffix, and
// storing the result into the four fields of a timecode; and the timecode text helpers.
//
// The accumulator is 64 bits wide and every result is checked: a product or sum that leaves
// the eight digits the display can show becomes 0 with the bell and a message, as a subtraction
// below zero and a division by zero do.
#include "base/message.h"
#include "base/videostandard.h"
#include "clip/timecode.h"
#include "edit/keypad.h"
#include "edit/keypadint.h"
#include "menu/menu.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace numeric_detail;

// Works a four-function calculator on frame counts for timecode entries. Typed digits collect in
// NumericTcString; an operation key has EvaluateTcOp apply the previously chosen operation to
// NumericTcAccumulator and write the result back as digits, from which FixNumericStringForTc
// rebuilds the visible NumericString. NumericTcOpen must run first, since it links the four fields
// and the mode that the rest reads; NumericTcStep and NumericTcStore write results through those
// links. The text helpers at the end work on the records passed to them and leave the calculator's
// state alone.
char NumericTcString[NUMERIC_STRING_SIZE];
int16_t NumericTcStringPointer = 0;
NumericTcStruct *NumericHours = nullptr, *NumericMinutes = nullptr, *NumericSeconds = nullptr,
                *NumericFrames = nullptr;
int32_t* NumericFCM = nullptr;
int64_t NumericTcAccumulator = 0;
int64_t NumericTcValueOnEntry = 0;
// The operation waiting for its second operand; it is applied when the next operation key or Enter
// arrives.
int16_t NumericTcOp = 0;
// 1 while the digits are a result rather than typing: the next digit then starts afresh and
// backspace is refused.
int16_t NumericTcEndInput = 1;
// Neither opening nor clearing resets this, so the choice of digits or frame count carries over to
// the next entry.
int16_t NumericTcEntryMode = 0;

namespace {

// Indexed by NumericTcOp; a finished result ends in a dot, as in "00:00:01:02.".
const char* const NumericTcOpSuffix[5] = {".", " +", " -", " *", " /"};

int Mode() {
    return NumericFCM ? *NumericFCM : 25;
}

char Separator() {
    return Mode() == -1 ? ';' : ':';
}

const char* Zero() {
    return Mode() == -1 ? "00;00;00;00" : "00:00:00:00";
}

// Keeps the pointer equal to the text's length. The text must not be NumericTcString itself, as
// the copy would overlap.
void SetTcString(const char* text) {
    std::snprintf(NumericTcString, sizeof NumericTcString, "%s", text);
    NumericTcStringPointer = int16_t(std::strlen(NumericTcString));
}

void SetCount(int64_t n) {
    // Zero is kept as empty text, so the next digit does not land behind a "0"; the display still
    // reads it as 0.
    if (n == 0) {
        SetTcString("");
    } else {
        char text[24];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
        SetTcString(text);
    }
}

// The display: timecode digits in pairs from the right, or the frame count, and the suffix of
// the pending operation after an operation key.
void FixNumericStringForTc() {
    char* out = NumericString;
    if (NumericTcEntryMode == 0) {
        int n = NumericTcStringPointer;
        int k = 0;
        for (int i = 0; i < n; i++) {
            // A separator goes in wherever an even number of digits remains: "12345" breaks with 4
            // and 2 left, giving 1:23:45.
            if (i > 0 && (n - i) % 2 == 0) out[k++] = Separator();
            out[k++] = NumericTcString[i];
        }
        out[k] = 0;
    } else {
        std::snprintf(out, NUMERIC_STRING_SIZE, "%lld Frm", std::atoll(NumericTcString));
    }
    // While digits are being typed the suffix is left off, so its return shows that an operation
    // was taken.
    if (NumericTcEndInput && NumericTcOp >= 0 && NumericTcOp <= 4)
        std::strncat(out, NumericTcOpSuffix[NumericTcOp],
                     NUMERIC_STRING_SIZE - 1 - std::strlen(out));
    NumericStringPointer = int16_t(std::strlen(out));
}

// The display's digits back into NumericTcString (timecode mode), or its count (frame mode).
void FixNumericTcString(const char* display) {
    if (NumericTcEntryMode == 0) {
        char digits[NUMERIC_STRING_SIZE];
        int k = 0;
        // Separators and the suffix are skipped, and eight digits are the most that four pairs can
        // hold.
        for (const char* p = display; *p && k < 8; ++p)
            if (*p >= '0' && *p <= '9') digits[k++] = *p;
        digits[k] = 0;
        SetTcString(digits);
    } else {
        SetCount(TCstringFrames(display, Mode()));
    }
}

// The typed digits right-aligned to eight, as a timecode text.
void PackedText(char out[TC_STRING_SIZE]) {
    // Missing digits on the left are zeros: "123" packs to "00000123" and reads 00:00:01:23.
    char packed[9] = "00000000";
    int n = NumericTcStringPointer > 8 ? 8 : NumericTcStringPointer;
    std::memcpy(packed + 8 - n, NumericTcString + NumericTcStringPointer - n, size_t(n));
    char s = Separator();
    std::snprintf(out, TC_STRING_SIZE, "%.2s%c%.2s%c%.2s%c%.2s", packed, s, packed + 2, s,
                  packed + 4, s, packed + 6);
}

// A result the calculator cannot show becomes 0, with the bell and a message.
int64_t Bounded(int64_t v, bool ok) {
    // After an overflow v has wrapped and says nothing about size, so ok is tested as well. The
    // limit also lets the accumulator be cast to int later without loss.
    if (!ok || v > NUMERIC_TC_MAX_COUNT || v > INT_MAX) {
        Refuse("KEYPAD : Result too large for the calculator; it starts again from 0");
        return 0;
    }
    return v;
}

void RedrawFields() {
    for (NumericTcStruct* f : {NumericHours, NumericMinutes, NumericSeconds, NumericFrames})
        if (f) MenuUpdate(f, 1);
}

// Stores the four numbers of a timecode text into the four field records.
void StoreFields(const char* text) {
    // Parts the text lacks are stored as 0. No limits are applied here.
    int h = 0, m = 0, s = 0, f = 0;
    TCStringToInts(text, &h, &m, &s, &f);
    if (NumericHours) NumericHours->value = h;
    if (NumericMinutes) NumericMinutes->value = m;
    if (NumericSeconds) NumericSeconds->value = s;
    if (NumericFrames) NumericFrames->value = f;
}

} // namespace

int64_t NumericGetFrames() {
    // In frame mode the digits are the count itself; in timecode mode they are packed first, so
    // "100" means 00:00:01:00, which is 25 frames at 25 per second.
    if (NumericTcEntryMode == 1) return std::atoll(NumericTcString);
    char text[TC_STRING_SIZE];
    PackedText(text);
    TCstringAddLength(text, 0, Mode());
    return TCstringFrames(text, Mode());
}

void EvaluateTcOp(int op) {
    // Operations run strictly left to right: in frame mode 2+3*4= gives 5 and then 20. If no digit
    // followed the last operation key, the arithmetic is skipped and the new key merely replaces
    // the pending operation.
    if (!NumericTcEndInput) {
        int64_t n = NumericGetFrames();
        int64_t& a = NumericTcAccumulator;
        bool ok = true;
        switch (NumericTcOp) {
        case 0:
            a = n;
            break;
        case 1:
            ok = !__builtin_add_overflow(a, n, &a);
            break;
        case 2:
            a -= n;
            // The calculator has no negative frames, and Bounded checks the upper limit alone, so
            // this case is settled here.
            if (a < 0) {
                Refuse("KEYPAD : The result would be below zero; it is 0");
                a = 0;
            }
            break;
        case 3:
            ok = !__builtin_mul_overflow(a, n, &a);
            break;
        case 4:
            if (n == 0) {
                Refuse("KEYPAD : Division by zero; the result is 0");
                a = 0;
            } else {
                // Whole frames only: 7 / 2 gives 3.
                a /= n;
            }
            break;
        }
        a = Bounded(a, ok);
    }
    // Set after the switch above, which still needs the earlier operation.
    NumericTcOp = int16_t(op);
    NumericTcEndInput = 1;
    if (NumericTcEntryMode == 1) {
        SetCount(NumericTcAccumulator);
    } else {
        char text[TC_STRING_SIZE];
        std::snprintf(text, sizeof text, "%s", Zero());
        // Adding the count to a zero timecode turns it into text: 54 frames at 25 per second
        // become 00:00:02:04.
        TCstringAddLength(text, int(NumericTcAccumulator), Mode());
        FixNumericTcString(text);
    }
    FixNumericStringForTc();
    RedrawPage();
}

void NumericTcOpen(const NumericTcStruct* limits) {
    NumericHours = limits->hours;
    NumericMinutes = limits->minutes;
    NumericSeconds = limits->seconds;
    NumericFrames = limits->frames;
    NumericFCM = limits->mode;
    // Written back into the timecode's own mode word, so the choice lasts beyond this entry.
    if (NumericFCM && *NumericFCM == 0) *NumericFCM = VideoStandard == 1 ? 30 : 25;
    char digits[NUMERIC_STRING_SIZE];
    auto v = [](const NumericTcStruct* f) { return f ? f->value : 0; };
    // The remainder keeps each field to two digits, so the pairs stay in their places.
    std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d", v(NumericHours) % 100,
                  v(NumericMinutes) % 100, v(NumericSeconds) % 100, v(NumericFrames) % 100);
    SetTcString(digits);
    const int16_t mode = NumericTcEntryMode;
    // The digits just built are a timecode whatever the entry mode is; read as a frame count,
    // 00000100 would be 100 frames instead of 25.
    NumericTcEntryMode = 0;
    NumericTcOp = 0;
    int64_t h = NumericGetFrames();
    NumericTcEntryMode = mode;
    if (mode == 1) SetCount(h);
    NumericTcAccumulator = h;
    NumericTcValueOnEntry = h;
    NumericTcEndInput = 0; // the current value is the calculator's first operand
    // Loads that operand and marks it as a result, so a first digit replaces the shown value while
    // an operation key carries on from it.
    EvaluateTcOp(0);
}

void NumericTcInput(int c) {
    if (c >= '0' && c <= '9') {
        // Digits are what make Enter store; operation keys by themselves leave the flag alone.
        NumericFlag = 1;
        if (NumericTcEndInput) {
            SetTcString("");
            NumericTcEndInput = 0;
        }
        if (NumericTcStringPointer >= 8) {
            Bell();
            return;
        }
        // A leading zero is dropped from a frame count but kept in a timecode, where it fills a
        // place.
        if (NumericTcEntryMode == 0 || c != '0' || NumericTcStringPointer > 0) {
            NumericTcString[NumericTcStringPointer++] = char(c);
            NumericTcString[NumericTcStringPointer] = 0;
        }
    } else if (c == '.') {
        // Two zeros fill one pair, so "1." becomes "100", one second.
        NumericTcInput('0');
        NumericTcInput('0');
        return;
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '=') {
        // These numbers must match the cases of EvaluateTcOp and the order of NumericTcOpSuffix.
        EvaluateTcOp(c == '+' ? 1 : c == '-' ? 2 : c == '*' ? 3 : c == '/' ? 4 : 0);
        return;
    } else if (c == 'F' || c == 'f') {
        if (NumericTcEntryMode == 0) {
            // The frames are counted before the mode flips, as NumericGetFrames reads the digits
            // according to it. The amount stays the same: 00:00:01:00 turns into 25.
            int64_t n = NumericGetFrames();
            if (n > NUMERIC_TC_MAX_COUNT) {
                Bell();
                n = 0;
            }
            NumericTcEntryMode = 1;
            SetCount(n);
        } else {
            char text[TC_STRING_SIZE];
            TCframesString(int(std::atoll(NumericTcString)), Mode(), text);
            // Switched before the call below, which would otherwise take the text as a count.
            NumericTcEntryMode = 0;
            FixNumericTcString(text);
        }
    } else if (c == 8) {
        if (NumericTcEndInput || NumericTcStringPointer == 0) {
            Bell();
            return;
        }
        NumericTcString[--NumericTcStringPointer] = 0;
    } else if (c == 13) {
        NumericEnter();
        return;
    } else if (c == 27) {
        // Escape clears the calculator and leaves the entry open.
        NumericClear();
        return;
    } else {
        Bell();
        return;
    }
    FixNumericStringForTc();
    RedrawPage();
}

void NumericTcStep(int sign) {
    // Completes a pending calculation, whose result is the step. Right after opening that is the
    // timecode itself, so a plus takes 00:00:01:00 to 00:00:02:00.
    EvaluateTcOp(0);
    int64_t r = NumericTcValueOnEntry + sign * NumericTcAccumulator;
    if (r < 0) {
        Bell();
        r = 0;
    }
    if (r > INT_MAX) r = INT_MAX;
    char text[TC_STRING_SIZE];
    TCframesString(int(r), Mode(), text);
    StoreFields(text);
    // The next step starts from what the fields now hold, so repeated steps add up: at 25 per
    // second, 50 frames less 5 leaves 45, or 00:00:01:20.
    NumericTcValueOnEntry = TCstringFrames(text, Mode());
    RedrawFields();
}

// The entry mode and the value on entry are kept, so a later step still starts from the timecode
// in the fields.
void NumericTcClear() {
    SetTcString("");
    NumericTcAccumulator = 0;
    NumericTcEndInput = 1;
    NumericTcOp = 0;
    FixNumericStringForTc();
}

void NumericTcStore() {
    auto* field = static_cast<NumericTcStruct*>(NumericAddress);
    // One or two typed digits with no pending operation mean the pressed field alone; a frame
    // count, a longer entry or a calculation replaces the whole timecode.
    if (NumericTcEntryMode == 1 || NumericTcStringPointer > 2 || NumericTcOp != 0) {
        // Finishes what is pending, so 5+3 followed by Enter stores 8. It also rewrites the digits
        // that PackedText reads below.
        EvaluateTcOp(0);
        char text[TC_STRING_SIZE];
        if (NumericTcEntryMode == 1) {
            std::snprintf(text, sizeof text, "%s", Zero());
            TCstringAddLength(text, int(NumericTcAccumulator), Mode());
        } else {
            PackedText(text);
        }
        int v[4] = {0, 0, 0, 0};
        TCStringToInts(text, &v[0], &v[1], &v[2], &v[3]);
        NumericTcStruct* f[4] = {NumericHours, NumericMinutes, NumericSeconds, NumericFrames};
        // Excess is carried from frames upward, so one carry can cause the next: 75 seconds with a
        // maximum of 59 become 15 and add a minute.
        for (int i = 3; i > 0; i--) {
            int max = f[i] ? f[i]->maximum : 59;
            while (v[i] > max) {
                v[i] -= max + 1;
                v[i - 1]++;
            }
        }
        int maxHours = f[0] ? f[0]->maximum : 23;
        // Hours have nothing to carry into, so they stop at their maximum.
        if (v[0] > maxHours) {
            Bell();
            v[0] = maxHours;
        }
        for (int i = 0; i < 4; i++)
            if (f[i]) f[i]->value = v[i];
        RedrawFields();
    } else if (field) {
        int n = std::atoi(NumericTcString);
        // No carry here: 75 typed into minutes stores 59.
        field->value = n > field->maximum ? field->maximum : n;
        MenuUpdate(field, 1);
    }
    RedrawPage();
}

// ---- Timecode texts ---------------------------------------------------------------------------

char* TCIntsToString(int hours, int minutes, int seconds, int frames, int mode, char* buffer) {
    const char* format = mode == -1 ? "%02d;%02d;%02d;%02d" : "%02d:%02d:%02d:%02d";
    // The remainders keep each part to two digits. The buffer must hold TC_STRING_SIZE characters.
    std::snprintf(buffer, TC_STRING_SIZE, format, hours % 100, minutes % 100, seconds % 100,
                  frames % 100);
    // Going through the frame count normalises the text: 30 frames at 25 per second become
    // 00:00:01:05, and drop-frame 00;01;00;00 becomes 00;01;00;02.
    TCframesString(TCstringFrames(buffer, mode), mode, buffer);
    return buffer;
}

void TCStringToInts(const char* text, int* hours, int* minutes, int* seconds, int* frames) {
    if (!text) return;
    int* out[4] = {hours, minutes, seconds, frames};
    size_t length = std::strlen(text);
    for (int i = 0; i < 4; i++) {
        // Parts are read at columns 0, 3, 6 and 9 whatever the separator. Parts beyond the end of
        // a short text keep the caller's values, so callers preset them.
        size_t at = size_t(3 * i);
        if (at >= length) break;
        *out[i] = std::atoi(text + at);
    }
}

NumericTcStruct TCStringToNumericTcStruct(const char* text, int mode, NumericTcStruct record) {
    if (record.mode) *record.mode = mode;
    int v[4] = {0, 0, 0, 0};
    TCStringToInts(text, &v[0], &v[1], &v[2], &v[3]);
    NumericTcStruct* f[4] = {record.hours, record.minutes, record.seconds, record.frames};
    for (int i = 0; i < 4; i++)
        if (f[i]) f[i]->value = v[i];
    // The record came in as a copy, so the linked fields hold the new numbers while the returned
    // copy's own value is the earlier one.
    return record;
}

char* NumericTcStructToTCString(NumericTcStruct r, char* buffer, int* mode) {
    // A record without a mode word counts as 25 frames per second, and missing fields as 0.
    int m = r.mode ? *r.mode : 25;
    auto v = [](const NumericTcStruct* f) { return f ? f->value : 0; };
    TCIntsToString(v(r.hours), v(r.minutes), v(r.seconds), v(r.frames), m, buffer);
    if (mode) *mode = m;
    return buffer;
}

void NumericTcStructDisplay(const char* text, NumericTcStruct r) {
    int v[4] = {0, 0, 0, 0};
    TCStringToInts(text, &v[0], &v[1], &v[2], &v[3]);
    NumericTcStruct* f[4] = {r.hours, r.minutes, r.seconds, r.frames};
    for (int i = 0; i < 4; i++) {
        // Unchanged fields are skipped, so they are not redrawn.
        if (!f[i] || f[i]->value == v[i]) continue;
        f[i]->value = v[i];
        MenuUpdate(f[i], 1);
    }
}

void NumericTcStructValidateDisplay(NumericTcStruct r) {
    // Drop-frame is the one mode handled here; the trip through text moves a label that does not
    // exist, such as frame 0 of minute 1, to frame 2.
    if (!r.mode || *r.mode != -1) return;
    char buffer[TC_STRING_SIZE];
    NumericTcStructToTCString(r, buffer, nullptr);
    NumericTcStructDisplay(buffer, r);
}

void NumericTcStructAddDuration(NumericTcStruct r, int n) {
    char buffer[TC_STRING_SIZE];
    int mode = 25;
    NumericTcStructToTCString(r, buffer, &mode);
    // Uses the mode just read from the record: at 25 per second, 00:00:00:24 plus 2 gives
    // 00:00:01:01.
    TCstringAddLength(buffer, n, mode);
    NumericTcStructDisplay(buffer, r);
}

int NumericTimecodeDropFrame(const void* value) {
    const auto* r = static_cast<const NumericTcStruct*>(value);
    // A null record or a missing mode word answers 0.
    return r && r->mode && *r->mode == -1;
}
