// The main loop's other menu steps: hover (with the right- and top-edge swipes), help following
// the pointer, the X event drain and the idle order.
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/menudrawn.h"

namespace {

int LastX = 0, LastY = 0; // pointer position at the previous hover step

void Call(void (*hook)()) {
    if (hook) hook();
}

} // namespace

int MenuCheckGhost() {
    int keys = MenuDevice.keyStatus ? MenuDevice.keyStatus() : 0;
    if (PointerDeltaX == 0 && PointerDeltaY == 0 && keys == 0) return 0;
    bool swiped = false;
    if (MenuSwipeYEnable && PointerY < 5 && LastY >= 5) {
        MenuSwipeY = !MenuSwipeY;
        Call(MenuSwipeYFunction);
        swiped = true;
    }
    if (MenuSwipeXEnable && PointerX > GraphicsMaxX - 5 && !(LastX > GraphicsMaxX - 5)) {
        MenuSwipeX = !MenuSwipeX;
        Call(MenuSwipeXFunction);
        swiped = true;
    }
    if (swiped) MenuDisplay();
    LastX = PointerX;
    LastY = PointerY;
    int index = MenuDevice.pick ? MenuDevice.pick() : -1;
    if (index < 0 || !MenuItems) return MenuGhostFunction ? MenuGhostFunction(0) : 0;
    GhostItem = &MenuItems[index];
    GhostFunction = GhostItem->function;
    if (GhostFunction->notify) return GhostFunction->notify(0);
    return MenuGhostFunction ? MenuGhostFunction(0) : 0;
}

void MenuCheckHelp() {
    if (HelpMode != 1 || !MenuItems) return;
    int index = MenuDevice.pick ? MenuDevice.pick() : -1;
    if (index < 0) return;
    int subject = MenuItems[index].help;
    if (subject == HelpSubject) return;
    HelpSubject = subject;
    if (subject != 0) {
        MenuGLDrawBack();
        MenuGLAllChannels();
        HelpDisplay(1);
    }
}

void MenuSwipeXDisplay() {
    MenuSwipeXEnable = 1;
}
void MenuSwipeYDisplay() {
    MenuSwipeYEnable = 1;
}

void QueueCheck() {
    if (GraphicsInitFlag) XG_QueueCheck();
}

void IdleCheck() {
    Call(MenuHooks.tapeCheckIdle);
    Call(MenuHooks.ethernetIdleCheck);
    Call(MenuHooks.scsiIdleCheck);
    Call(MenuHooks.gioIdleCheck);
    MessageCheck();
    Call(IdleFunction);
    // What the page offers, as it stands after the pass (a clip renamed without a redraw).
    MenuDrawnRefresh();
}

void IdleSetFunction(void (*function)()) {
    IdleFunction = function;
}

void IdleGetFunction(void (**slot)()) {
    if (slot) *slot = IdleFunction;
}
