// The timeline widget: a shared row of transport buttons, a scrub bar and the frame and last
// frame fields. It keeps no frames of its own: the page that shows it registers its frame
// records and callbacks, one page at a time.
#pragma once

#include "clip/timecode.h"

struct MenuFunctionRecord;

using TimeLineCallback = void (*)();

struct TimeLineRegistration {
    TimeLineCallback first, previousKey, stepBackward, backward, forward, stepForward, nextKey,
        last;
    NumericRecord* frame;    // the page's current frame: value, first frame, maximum, step
    NumericRecord* frames;   // the page's last frame
    TimeLineCallback update; // after the widget changed the frame
};
extern TimeLineRegistration TimeLineRegistered;
extern MenuFunctionRecord TimeLineMenuFunctions[];

void TimeLineSetCallback(TimeLineCallback first, TimeLineCallback previousKey,
                         TimeLineCallback stepBackward, TimeLineCallback backward,
                         TimeLineCallback forward, TimeLineCallback stepForward,
                         TimeLineCallback nextKey, TimeLineCallback last, NumericRecord* frame,
                         NumericRecord* frames, TimeLineCallback update);
void TimeLineClearCallback();
void TimeLineUpdate();

void TimeLineFirstAction();
void TimeLinePreviousKeyAction();
void TimeLineStepBackwardAction();
void TimeLineBackwardAction();
void TimeLineForwardAction();
void TimeLineStepForwardAction();
void TimeLineNextKeyAction();
void TimeLineLastAction();
void TimeLine();
void TimeLineFrameNC();
void TimeLineFramesNC();
void TimeLineDraw();
void TimeLineDisplayFrame();
void TimeLineDisplayFrames();

// The frame a scrub at x gives on a bar from x0, w pixels wide.
int TimeLineScrubFrame(int x, int x0, int w, int minimum, int frames);
// What the widget asks of the pointer (tests replace it).
struct TimeLineDeviceTable {
    int (*penDown)();
    int (*penX)();
};
extern TimeLineDeviceTable TimeLineDevice;
