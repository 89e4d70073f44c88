// Entering the plug-in's page after an interactive selection: the page's frame range, the
// result, the channels of the animatable controls, and the first preview. The page's drawing
// and rows reach the engine through SprelPage.
#include "plugin/sprel.h"

#include "menu/cursor.h"

void (*SprelPushPage)() = nullptr; // the page's menus, when the program shows them

void SprelEnterPage() {
    SprelPageMode = 1;
    SprelMaster.pageMode = 1;
    SprelFrame.maximum = SprelLongest;
    SprelEndFrame.value = SprelLongest;
    SprelMaster.frames = SprelLongest;
    if (SprelFrame.value > SprelLongest) SprelFrame.value = SprelLongest;
    if (SprelFrame.value < 1) SprelFrame.value = 1;
    SprelAuxNumber = 0;
    SprelResultBuffer = SprelBuffer(SprelMaxClips);
    SprelPending = 1;
    const bool built = SprelChannelCount == 0;
    SprelBuildChannels();
    if (built) SprelResetChannels();
    if (SprelPushPage) SprelPushPage();
    CursorChange(0);
    SprelPreview();
    CursorChange(-3);
    if (SprelPage.viewerDraw) SprelPage.viewerDraw();
}
