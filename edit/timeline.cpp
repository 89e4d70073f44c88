// The timeline widget's buttons, scrub bar and fields over the registered page's records.
#include "edit/timeline.h"

#include "display/pointer.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

#include <GL/gl.h>

#include <cstdio>

// Button presses, scrubbing and field edits are turned into changes of the registered page's frame
// record, followed by a call to that page. All functions work on this one registration, which
// TimeLineSetCallback fills and TimeLineClearCallback empties. Callbacks and record pointers may
// be null, so each use is guarded. The menu reaches the code through the function table at the
// end, whose draw entries point the menu's value at the page's records before drawing.
TimeLineRegistration TimeLineRegistered = {};

namespace {

// Bound until a page registers.
NumericRecord DefaultFrame = {1, 1, 2147483647, 1.0f};
NumericRecord DefaultFrames = {100, 1, 2147483647, 1.0f};

// Only a positive result counts as pressed; zero and negative results end a scrub.
int TimelinePenDown() {
    return PointerRead() > 0;
}
int TimelinePenX() {
    return PointerX;
}

// Lets a page leave out callbacks it has no use for.
void Call(TimeLineCallback f) {
    if (f) f();
}

bool Both() {
    return TimeLineRegistered.frame && TimeLineRegistered.frames;
}

void Redraw() {
    if (TimeLineRegistered.frame) MenuUpdate(TimeLineRegistered.frame, 0);
}

// Redirects the current menu function to a record, so the label drawn next shows the page's own
// value instead of the table's initial default.
void Bind(NumericRecord* r) {
    if (MenuFunction && r) MenuFunction->value = r;
}

// The cast relies on the bound value being a NumericRecord, which is why the display functions
// call Bind first.
void DrawLabel() {
    if (!MenuItem || !MenuFunction || !MenuFunction->value) return;
    MenuDrawItemNumber(MenuItem, static_cast<NumericRecord*>(MenuFunction->value)->value);
}

constexpr uint32_t kTimelineButton = 0x1a, kEnd = 0x21a;
// The steps repeat while held, as the menus repeat a stepper.
constexpr uint32_t kStep = kTimelineButton | MENU_FN_REPEAT;

} // namespace

// TimeLine reaches the pointer only through this table, calling penDown before penX in each pass.
TimeLineDeviceTable TimeLineDevice = {TimelinePenDown, TimelinePenX};

// Only pointers are kept, so both records must live until the registration is cleared or replaced.
// The callbacks share one type, so a swapped pair still compiles; their order must match the
// struct's members.
void TimeLineSetCallback(TimeLineCallback first, TimeLineCallback previousKey,
                         TimeLineCallback stepBackward, TimeLineCallback backward,
                         TimeLineCallback forward, TimeLineCallback stepForward,
                         TimeLineCallback nextKey, TimeLineCallback last, NumericRecord* frame,
                         NumericRecord* frames, TimeLineCallback update) {
    TimeLineRegistered = {first,   previousKey, stepBackward, backward, forward, stepForward,
                          nextKey, last,        frame,        frames,   update};
}

void TimeLineClearCallback() {
    TimeLineRegistered = {};
}

// Brings the frame's limit in line with the last frame without calling the page. Raising the limit
// leaves the frame alone: with frame 50, going from 50 to 60 changes only the maximum.
void TimeLineUpdate() {
    TimeLineRegistration& r = TimeLineRegistered;
    if (!r.frame) return;
    if (r.frames) r.frame->maximum = r.frames->value;
    if (r.frame->value > r.frame->maximum) r.frame->value = r.frame->maximum;
}

void TimeLineFirstAction() {
    // The record is changed before the callback runs, so the page already sees the new frame. The
    // step and last buttons keep the same order.
    if (TimeLineRegistered.frame)
        TimeLineRegistered.frame->value = TimeLineRegistered.frame->minimum;
    Call(TimeLineRegistered.first);
}

void TimeLinePreviousKeyAction() {
    Call(TimeLineRegistered.previousKey);
}

void TimeLineStepBackwardAction() {
    if (NumericRecord* f = TimeLineRegistered.frame)
        if (f->value - 1 >= f->minimum) f->value -= 1;
    Call(TimeLineRegistered.stepBackward);
}

void TimeLineBackwardAction() {
    Call(TimeLineRegistered.backward);
}

void TimeLineForwardAction() {
    Call(TimeLineRegistered.forward);
}

void TimeLineStepForwardAction() {
    if (NumericRecord* f = TimeLineRegistered.frame)
        if (f->value + 1 <= f->maximum) f->value += 1;
    Call(TimeLineRegistered.stepForward);
}

void TimeLineNextKeyAction() {
    Call(TimeLineRegistered.nextKey);
}

void TimeLineLastAction() {
    // Jumps to the last-frame record's value, not to the frame's own maximum, and therefore needs
    // both records.
    if (Both()) TimeLineRegistered.frame->value = TimeLineRegistered.frames->value;
    Call(TimeLineRegistered.last);
}

// Positions left of the bar give the first frame and those at or past its end give the last.
// Between them the result is rounded to the nearest frame: with x0 100, width 100 and frames 1 to
// 100, x 150 gives 1 + 0.5 + 49.5 = 51.
int TimeLineScrubFrame(int x, int x0, int w, int minimum, int frames) {
    if (x < x0) return minimum;
    if (x >= x0 + w) return frames;
    const float part = float(frames - minimum) * float(x - x0) / float(w);
    return int(double(minimum) + 0.5 + double(part));
}

// Holds control until the pen is lifted, following it along the bar. The page is called for each
// new frame, and once more at the end even if nothing moved.
void TimeLine() {
    if (Both()) {
        const int x0 = PickItem ? PickItem->x : 0;
        // A missing or empty item counts as one pixel wide, which keeps the scrub's division from
        // dividing by zero.
        const int w = PickItem && PickItem->width > 0 ? PickItem->width : 1;
        int lastX = -1;
        while (TimeLineDevice.penDown()) {
            const int x = TimeLineDevice.penX();
            if (x == lastX) continue;
            lastX = x;
            NumericRecord* f = TimeLineRegistered.frame;
            const int v =
                TimeLineScrubFrame(x, x0, w, f->minimum, TimeLineRegistered.frames->value);
            // On a wide bar several pixels share a frame; those moves cause neither a callback nor
            // a redraw.
            if (v == f->value) continue;
            f->value = v;
            Call(TimeLineRegistered.update);
            Redraw();
        }
    }
    Call(TimeLineRegistered.update);
}

void TimeLineFrameNC() {
    Call(TimeLineRegistered.update);
}

// A lower last frame pulls the current frame down with it before the page is called: frame 80 with
// a new last frame of 50 becomes 50.
void TimeLineFramesNC() {
    if (Both()) {
        TimeLineRegistered.frame->maximum = TimeLineRegistered.frames->value;
        if (TimeLineRegistered.frame->value > TimeLineRegistered.frame->maximum)
            TimeLineRegistered.frame->value = TimeLineRegistered.frame->maximum;
    }
    Call(TimeLineRegistered.update);
}

void TimeLineDraw() {
    if (!Both() || !MenuItem) return;
    Bind(TimeLineRegistered.frame);
    const NumericRecord* f = TimeLineRegistered.frame;
    const int frames = TimeLineRegistered.frames->value;
    // A clip of one frame would give a span of zero, so 1 is used and the marker stays at the left
    // edge.
    const float span = frames > f->minimum ? float(frames - f->minimum) : 1.0f;
    const int left = ButtonCanvasLeft, right = ButtonCanvasRight;
    // With a canvas from 0 to 103, frame 10 of 1 to 100 gives 9 / 99 * 100, so the marker starts
    // at pixel 9.
    const int x = left + int(float(f->value - f->minimum) / span * float(right - left - 3));
    const uint32_t c =
        MenuColorDisplayed(MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor);
    // The colour holds red in its top byte, then green, then blue; the lowest byte is not used.
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(x, ButtonCanvasBottom, x + 6, ButtonCanvasTop + 1);
}

void TimeLineDisplayFrame() {
    // Without a registered page the field shows the default record, so there is still a number to
    // draw.
    Bind(TimeLineRegistered.frame ? TimeLineRegistered.frame : &DefaultFrame);
    DrawLabel();
}

void TimeLineDisplayFrames() {
    Bind(TimeLineRegistered.frames ? TimeLineRegistered.frames : &DefaultFrames);
    DrawLabel();
}

// The records named here are just the initial bindings; the draw functions replace them. The
// MENU_TYPE_END entry closes the table and must stay last.
MenuFunctionRecord TimeLineMenuFunctions[] = {
    {"TimeLineFirst", MENU_TYPE_BUTTON, kEnd, nullptr, TimeLineFirstAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimeLinePreviousKey", MENU_TYPE_BUTTON, kEnd, nullptr, TimeLinePreviousKeyAction, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimeLineStepBackward", MENU_TYPE_BUTTON, kStep, nullptr, TimeLineStepBackwardAction, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"TimeLineBackward", MENU_TYPE_BUTTON, kTimelineButton, nullptr, TimeLineBackwardAction,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeLineForward", MENU_TYPE_BUTTON, kTimelineButton, nullptr, TimeLineForwardAction, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"TimeLineStepForward", MENU_TYPE_BUTTON, kStep, nullptr, TimeLineStepForwardAction, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"TimeLineNextKey", MENU_TYPE_BUTTON, kEnd, nullptr, TimeLineNextKeyAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimeLineLast", MENU_TYPE_BUTTON, kEnd, nullptr, TimeLineLastAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TimeLine", MENU_TYPE_BUTTON, 0x212, &DefaultFrame, TimeLine, nullptr, 0, TimeLineDraw,
     MenuPickRect, nullptr},
    {"TimeLineFrame", MENU_TYPE_INT, 0x234, &DefaultFrame, TimeLineFrameNC, nullptr, 0,
     TimeLineDisplayFrame, MenuPickRect, nullptr},
    {"TimeLineFrames", MENU_TYPE_INT, 0x234, &DefaultFrames, TimeLineFramesNC, nullptr, 0,
     TimeLineDisplayFrames, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
