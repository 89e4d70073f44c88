// The paint page's key-frame stepping (to the paint channels' key before or after the current
// frame) and the settings that only their rows set: the palette strip's type, the impression
// samples, the auto mask's softness, the constrained line's angle, the library rows' mode and
// the play state.
#include "channel/channel.h"
#include "display/graphics.h"
#include "menu/menu.h"
#include "paint/paintchannelpage.h"
#include "paint/paintframes.h"
#include "paint/paintmenu.h"
#include "paint/paintstate.h"
#include "paint/paintview.h"

#include <algorithm>

int PaletteType = 0;
int PaintPlayOn = 0;
int PaintLibraryMode = 0;
PaintNumeric ImpressionSamplesNumeric = {8, 1, 64, 1};
PaintNumeric PaintAutoGainNumeric = {100, 0, 100, 1};
PaintFloatNumeric PaintLineAngleNumeric = {45.0f, 0.0f, 360.0f, 1.0f};

void PaintAutoGainChanged() {
    PaintAutoGainNumericValue = PaintAutoGainNumeric.value;
}

void PaintLineAngleChanged() {
    PaintLineAngle = PaintLineAngleNumeric.value;
}

int PaintKeyFrameBefore(int frame) {
    float key = 0;
    if (!PaintChn || ChPreviousKey(PaintChn, float(frame), &key) != 1) return 0;
    return std::max(1, int(key)); // truncated; a key before frame 1 shows frame 1
}

int PaintKeyFrameAfter(int frame) {
    float key = 0;
    if (!PaintChn || ChNextKey(PaintChn, float(frame), &key) != 1) return 0;
    return std::max(1, int(key));
}

void PaintPreviousKey() {
    const int frame = PaintKeyFrameBefore(PaintFrameNumeric.value);
    if (frame <= 0) return;
    PaintGotoFrame(frame); // rolls back, saves, loads and settles
}

void PaintNextKey() {
    const int frame = PaintKeyFrameAfter(PaintFrameNumeric.value);
    if (frame <= 0) return;
    if (frame > PaintFramesNumeric.value) {
        // The frame being left is saved before the clip grows, as every step saves it first.
        if (!PaintSaveCurrentFrame()) return;
        PaintFramesNumeric.value = frame;
        PaintFrameNumeric.maximum = std::max(PaintFrameNumeric.maximum, frame);
        PaintGrowDestinationClip();
        if (GraphicsInitFlag) {
            MenuUpdate(&PaintFramesNumeric, 1);
            MenuUpdate(&PaintFrameNumeric, 1);
        }
    }
    PaintGotoFrame(frame);
}
