// The Processing page's rows: each process button picks a front clip (and a back clip for the
// logic operations) and a destination on the reels, makes the new clip and picks again until a
// pick is cancelled; ColorFrame picks only the destination of a generated clip.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "base/log.h"
#include "batch/processing.h"
#include "batch/processingpage.h"
#include "batch/testsignal.h"
#include "colour/colorpicker.h"
#include "edit/keypad.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/reels.h"

// Runs the page's buttons: a row of ProcessingMenuFunctions calls its action, which has ClipSelect
// pick the clips and the destination, hands the picked globals to a process and has the reels
// drawn again. The value rows point straight at the processes' global settings, so an edit counts
// from the next run without being passed along. The three values here feed ColorFrame, which reads
// them at the moment of its pick. The colour boxes go another way: ColorBox times the press and
// ProcessColorFrameBox then copies the colour in one direction or the other.
int32_t ColorFrameMode = 0, ToneType = 0;
NumericRecord ColorFrameCount = {1, 1, 1000, 1};
int ProcessColorBoxHoldMs = 250; // a quarter of a second

void ProcessColorFrameBox(int box, bool held) {
    // ColorBox passes -1 when no row was picked, so the range is checked before the reference
    // below is formed.
    if (box < 0 || box >= 8) return;
    ProcessColour& b = ColorFrameBox[box];
    if (held) {
        // Without an active picker a hold stores the solid colour as it stands.
        if (ColorPickerGetActive()) {
            uint32_t w[2];
            ColorPickerGetColor(w);
            // The picker packs two 16-bit channels to a word: w[0] = 0x00FF0080 gives red 255 and
            // green 128, and blue is the high half of w[1]. The low half is dropped and the solid
            // colour keeps its own fourth value.
            ColorFrameColor = {uint16_t(w[0] >> 16), uint16_t(w[0] & 0xffff), uint16_t(w[1] >> 16),
                               ColorFrameColor.a};
        }
        b = {ColorFrameColor.r, ColorFrameColor.g, ColorFrameColor.b, b.a};
    } else {
        ColorFrameColor = {b.r, b.g, b.b, ColorFrameColor.a};
        // Packs the words the way the hold branch unpacks them; the two must change together.
        ColorPickerSetColor(uint32_t(b.r) << 16 | b.g, uint32_t(b.b) << 16 | ColorFrameColor.a);
    }
}

void ProcessCheck12Pause() {
    MenuDisplay(); // the sums on the message line
    Log("PROCESSING : 12-bit sums shown\n");
    // With no pen to read there is nothing to end the wait early, so the sums are shown and the
    // run goes on at once.
    if (!MenuDevice.penRead) return;
    if (MenuDevice.waitOff) MenuDevice.waitOff(); // the press of the last pick let go
    // Ten seconds to read the sums, ended early by a press: an operator who has read them need
    // not wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        if (MenuDevice.penRead() > 0) {
            // Waits for the release too, so that the press which ends the pause is not also taken
            // as the next pick.
            if (MenuDevice.waitOff) MenuDevice.waitOff();
            break;
        }
        // A short sleep keeps the poll from spinning, and a press is still noticed within about 10
        // ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

// Runs one process again and again, with a fresh pick before each round. The clip that run returns
// is ignored, since the process has already put it on the reel. An ErrorJump thrown by run passes
// straight through: it ends the loop and skips the redraw below.
template <class F>
void ProcessingPickLoop(int roles, F run) {
    for (;;) {
        if (!ClipSelect(roles | ROLE_DESTINATION, CLIP_SELECT_SAVE)) return;
        run(); // the run says what it made
        ReelReDraw = 1;
        MenuDisplay();
    }
}

// The kind is a template argument because a menu action is a plain function without parameters:
// each Single<K> has an address of its own to put into the table, and the lambda can use K without
// a capture.
template <ProcessKind K>
void Single() {
    ProcessingPickLoop(ROLE_FRONT, [] {
        ClipRecord* made = ProcessSingleClip(K, FrontClipPtr, DestinationReel, DestinationClip);
        // Comes before the loop's own redraw and the next pick, so the sums are on screen before
        // the page asks for anything else.
        if (K == PROCESS_CHECK12) ProcessCheck12Pause();
        return made;
    });
}
void Average() {
    ProcessingPickLoop(ROLE_FRONT, [] {
        return ProcessAverageClip(FrontClipPtr, DestinationReel, DestinationClip);
    });
}
void Compound() {
    ProcessingPickLoop(ROLE_FRONT, [] {
        return ProcessCompoundClip(FrontClipPtr, DestinationReel, DestinationClip);
    });
}
// The one process here that needs a back clip as well. The clips may differ in length: ten frames
// against seven make a clip of seven.
void LogicOps() {
    ProcessingPickLoop(ROLE_FRONT | ROLE_BACK, [] {
        return ProcessLogicOpsClip(FrontClipPtr, BackClipPtr, DestinationReel, DestinationClip);
    });
}
// Makes one clip per press instead of looping. A null result, as for a count of 0 or a mode
// outside 0 to 6, skips the centring, but the reels are still marked for redraw.
void ColorFrame() {
    if (!ClipSelect(ROLE_DESTINATION, 0)) return;
    // The reel shows the new clip, as after every other process.
    short reel, pos;
    if (const ClipRecord* made = ProcessDoColorFrame(ColorFrameCount.value, ColorFrameMode,
                                                     ProcessRGBOf(ColorFrameColor), DestinationReel,
                                                     DestinationClip, ToneType);
        made && ReelFindClip(made, &reel, &pos))
        ReelCenterClip(reel, pos, 0);
    ReelReDraw = 1;
}

// A press on a box: a hold when the pen is still down after the hold time (polled, so a tap
// answers as soon as the pen lifts).
void ColorBox() {
    // The row's matchValue is the box index that Box() put there.
    const int box = PickFunction ? PickFunction->matchValue : -1;
    // Stays true when there is no pen to poll, so such a press counts as a hold and stores into
    // the box.
    bool held = true;
    if (MenuDevice.penRead) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ProcessColorBoxHoldMs);
        // The pen is read before the clock, so held is set by at least one reading even with a
        // hold time of 0. With 250 ms, a pen lifted after 80 ms leaves the loop with held false, a
        // tap; one still down at 250 ms leaves it true.
        while ((held = MenuDevice.penRead() > 0) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ProcessColorFrameBox(box, held);
    MenuDisplay();
}

#define RANGE(r) reinterpret_cast<void (*)()>(static_cast<void*>(&r))
// Fits a handler that takes a phase into the table's void() column. The inner static_cast refuses
// a function of another signature at compile time. The pointer must be cast back to void (*)(int)
// before it is called, as a call through the wrong type is undefined.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
constexpr uint32_t kProcessingNumber =
    MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kProcessingButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
constexpr uint32_t kProcessingChoice =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;

// Settles the matte thresholds once an edit is done, not while it is under way. With the minimum
// at 3, a drag of the maximum that passes 0.5 on its way to 200 would otherwise pull the minimum
// down to 0 and leave it there.
void Limits(int phase) {
    if (phase != NUMERIC_OPENED && phase != NUMERIC_DRAG_STEP) ProcessAutoMatteLimits();
}

const char* const kBoxNames[8] = {"ColorFrameBox0", "ColorFrameBox1", "ColorFrameBox2",
                                  "ColorFrameBox3", "ColorFrameBox4", "ColorFrameBox5",
                                  "ColorFrameBox6", "ColorFrameBox7"};

// Builds a row with the plain drawing and picking that most of the table shares. A match value can
// be given only after post, so a row without a post action passes nullptr first.
MenuFunctionRecord ProcessingRow(const char* name, uint32_t type, uint32_t flags, void* value,
                                 void (*action)(), void (*post)() = nullptr, int match = 0) {
    return MenuFunctionRecord{name, type,  flags,   value,        action,
                              post, match, nullptr, MenuPickRect, nullptr};
}

// The index i picks the name, the colour and the match value together. ColorBox gets only the
// match value back, so the three must agree or a press would change another box than the one
// drawn.
MenuFunctionRecord Box(int i) {
    return MenuFunctionRecord{kBoxNames[i],
                              MENU_TYPE_COLOR,
                              MENU_FN_TITLE | MENU_FN_REDRAW_ITEM,
                              &ColorFrameBox[i],
                              ColorBox,
                              nullptr,
                              i,
                              MenuDrawColor,
                              MenuPickRect,
                              nullptr};
}

} // namespace

// The row with the empty name and MENU_TYPE_END closes the table; new rows go before it.
MenuFunctionRecord ProcessingMenuFunctions[] = {
    ProcessingRow("Average", MENU_TYPE_BUTTON, kProcessingButton, nullptr, Average),
    ProcessingRow("AverageType", MENU_TYPE_INT, kProcessingChoice, &AverageType, nullptr),
    ProcessingRow("AverageWhichFrames", MENU_TYPE_INT, kProcessingChoice, &AverageWhichFrames,
                  nullptr),
    ProcessingRow("AverageOver", MENU_TYPE_INT, kProcessingNumber, &AverageOver, nullptr),
    ProcessingRow("Compound", MENU_TYPE_BUTTON, kProcessingButton, nullptr, Compound),
    ProcessingRow("CompoundOver", MENU_TYPE_INT, kProcessingNumber, &CompoundOver, nullptr),
    ProcessingRow("Flip", MENU_TYPE_BUTTON, kProcessingButton, nullptr, Single<PROCESS_FLIP>),
    ProcessingRow("FlipMode", MENU_TYPE_INT, kProcessingChoice, &FlipMode, nullptr),
    ProcessingRow("LogicOps", MENU_TYPE_BUTTON, kProcessingButton, nullptr, LogicOps),
    ProcessingRow("LogicOpsMode", MENU_TYPE_INT, kProcessingChoice, &LogicOpsMode, nullptr),
    ProcessingRow("AutoMatte", MENU_TYPE_BUTTON, kProcessingButton, nullptr,
                  Single<PROCESS_AUTOMATTE>),
    ProcessingRow("AutoMatteMin", MENU_TYPE_FLOAT, kProcessingNumber, &AutoMatteMin,
                  PHASED(Limits)),
    ProcessingRow("AutoMatteMax", MENU_TYPE_FLOAT, kProcessingNumber, &AutoMatteMax,
                  PHASED(Limits)),
    ProcessingRow("AutoMatteGain", MENU_TYPE_FLOAT, kProcessingNumber, &AutoMatteGain, nullptr),
    ProcessingRow("Monochrome", MENU_TYPE_BUTTON, kProcessingButton, nullptr,
                  Single<PROCESS_MONOCHROME>),
    ProcessingRow("Negative", MENU_TYPE_BUTTON, kProcessingButton, nullptr,
                  Single<PROCESS_NEGATIVE>),
    ProcessingRow("ToYUV", MENU_TYPE_BUTTON, kProcessingButton, nullptr, Single<PROCESS_TO_YUV>),
    ProcessingRow("FromYUV", MENU_TYPE_BUTTON, kProcessingButton, nullptr,
                  Single<PROCESS_FROM_YUV>),
    ProcessingRow("Posterise", MENU_TYPE_BUTTON, kProcessingButton, nullptr,
                  Single<PROCESS_POSTERISE>),
    ProcessingRow("PosteriseMode", MENU_TYPE_INT, kProcessingChoice, &PosteriseMode, nullptr),
    ProcessingRow("PosteriseLevel", MENU_TYPE_INT, kProcessingNumber, &PosteriseLevel, nullptr),
    ProcessingRow("ColorFrame", MENU_TYPE_BUTTON, kProcessingButton, nullptr, ColorFrame),
    ProcessingRow("ColorFrameMode", MENU_TYPE_INT, kProcessingChoice, &ColorFrameMode, nullptr),
    ProcessingRow("ColorFrameCount", MENU_TYPE_INT, kProcessingNumber, &ColorFrameCount, nullptr),
    {"ColorFrameColor", MENU_TYPE_COLOR, MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM,
     &ColorFrameColor, nullptr, nullptr, 0, MenuDrawColor, MenuPickRect, nullptr},
    Box(0),
    Box(1),
    Box(2),
    Box(3),
    Box(4),
    Box(5),
    Box(6),
    Box(7),
    ProcessingRow("Check12Enable", MENU_TYPE_BOOLEAN, kProcessingChoice | MENU_FN_REDRAW_ITEM,
                  &Check12Enable, nullptr, nullptr, 1),
    ProcessingRow("Check12", MENU_TYPE_BUTTON, kProcessingButton, nullptr, Single<PROCESS_CHECK12>),
    ProcessingRow("ToneType", MENU_TYPE_INT, kProcessingChoice, &ToneType, nullptr),
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
#undef RANGE
