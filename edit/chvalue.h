// A press on a value in the channel editor's list of channels: held and moved sideways, it drags
// the channel's value by steps that grow with the pen pressure; a tap instead opens typed entry
// on the value. Shared by the effect-module frame and the timewarp page, which differ only in
// how a changed value is kept (keyed or passed to the channel's update) and redrawn.
#pragma once

struct Channel;
struct ChannelEditorRecord;

// One sample of a drag: the pressure average takes the new pressure (halved toward zero), and
// the step is the movement dx scaled by average / 50, taken to 16 bits and halved toward zero.
int ChannelDragStep(int dx, int pressure, int* average);

struct ChannelValueDragHooks {
    // Before the first step changes anything (an undo point).
    void (*backup)();
    // The channel's value changed: key it or run its update, and redraw.
    void (*changed)(Channel* channel);
};

// Waits a quarter of a second, then drags the current channel's value while the pen stays down
// and moves, each step adding step × increment. 1 when the pen was held (a drag), 0 for a tap.
int ChannelValueDrag(ChannelEditorRecord* editor, float increment,
                     const ChannelValueDragHooks& hooks);

// The cursor that shows an editor mode: 0 move 20, 1 → 18, 2 → 19, 9 → 14, 10 → 15, else the
// default cursor (-1).
int ChannelEditModeCursor(int mode);
