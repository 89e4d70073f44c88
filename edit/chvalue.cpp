// The value drag of the channel editor's list of channels; see chvalue.h.
#include "edit/chvalue.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/menu.h"

#include <cmath>
#include <cstdint>
#include <unistd.h>

int ChannelDragStep(int dx, int pressure, int* average) {
    *average = (*average + pressure) / 2;
    // With the average at 100 a move of 10 gives 20, halved to 10; at 25 it gives 5, halved to 2.
    // Both cuts go toward zero, so a move of 1 at an average of 50 gives no step.
    const auto step = int16_t(std::trunc(double(dx) * (double(*average) / 50.0)));
    return step / 2;
}

int ChannelValueDrag(ChannelEditorRecord* editor, float increment,
                     const ChannelValueDragHooks& hooks) {
    Channel* c = CeGetCurrentChannel(editor);
    if (!c || !MenuDevice.penRead) return 0;
    usleep(250000); // 25 scheduler ticks: a tap has ended by then
    if (MenuDevice.penRead() <= 0) return 0;
    int x0 = PointerX, lastX = PointerX, average = PointerPressure;
    bool first = true;
    while (MenuDevice.penRead() > 0) {
        if (PointerX == lastX) {
            usleep(5000);
            continue;
        }
        lastX = PointerX;
        const int step = ChannelDragStep(PointerX - x0, PointerPressure, &average);
        // x0 stays where it was, so the next sample measures from the older position until the
        // distance is enough for a step.
        if (step == 0) continue; // small movements add up
        if (first && hooks.backup) hooks.backup();
        first = false;
        ChSetValue(c, ChGetCurrentValue(c) + float(step) * increment);
        if (hooks.changed) hooks.changed(c);
        x0 = PointerX;
        if (GraphicsInitFlag) {
            CeDraw(editor);
            swapbuffers();
        }
    }
    // Reached by any press that outlasts the wait, even one that never changed the value, so the
    // caller does not take it for a tap.
    return 1;
}

int ChannelEditModeCursor(int mode) {
    switch (mode) {
    case 0:
        return 20;
    case 1:
        return 18;
    case 2:
        return 19;
    case 9:
        return 14;
    case 10:
        return 15;
    default:
        return -1;
    }
}
