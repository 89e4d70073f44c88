// Confirmations and modal waits: the asking action waits inside itself for the next press; a
// press on the Confirm item answers yes, any other press does its own work and answers no.
#include "menu/cursor.h"
#include "menu/menu.h"

namespace {

// Turns a question into a nested wait. Begin arms the shared confirm globals, Ask changes the
// cursor and rings, and the nested dispatch handles the next press. MenuCallConfirm records a yes
// there, and End puts the cursor back, disarms, redraws and returns that record. MenuCheckModal
// runs a similar wait without arming a confirmation.
constexpr int CONFIRM_CURSOR = 13;

void Begin(void (*function)()) {
    MenuConfirmFlag = 1;
    MenuConfirmPressedFlag = 0;
    MenuConfirmFunction = function;
}

void Ask() {
    CursorChange(CONFIRM_CURSOR);
    if (MenuDevice.bell) MenuDevice.bell();
}

void WaitPress() {
    if (MenuDevice.waitOn) MenuDevice.waitOn();
}

void ClearSelectedFrames() {
    if (MenuHooks.clipClearSelectedFrames) MenuHooks.clipClearSelectedFrames();
}

int End(int cursor) {
    CursorChange(cursor);
    MenuConfirmFunction = nullptr;
    MenuConfirmFlag = 0;
    ClearSelectedFrames();
    MenuDisplay();
    return MenuConfirmPressedFlag;
}

} // namespace

int MenuCheckConfirm(void (*function)()) {
    Begin(function);
    // Saved before Ask replaces the cursor, so that End can restore it.
    int cursor = CursorCurrent;
    Ask();
    MenuUpdate(&MenuConfirmFlag, 1);
    WaitPress();
    MenuCheckCommon(0);
    return End(cursor);
}

int MenuCheckConfirmOnly(void (*function)()) {
    Begin(function);
    int cursor = CursorCurrent;
    Ask();
    MenuUpdate(&MenuConfirmFlag, 1);
    WaitPress();
    MenuModalDispatch(0, &MenuConfirmFlag);
    return End(cursor);
}

void MenuCheckModal(const void* variable) {
    int cursor = CursorCurrent;
    Ask();
    WaitPress();
    MenuModalDispatch(0, variable);
    CursorChange(cursor);
    ClearSelectedFrames();
    MenuDisplay();
}

void MenuCallConfirm() {
    if (!MenuConfirmFlag) return;
    if (MenuConfirmFunction) {
        // Copied first, because MenuClearConfirm nulls the global. The pressed flag is set only
        // after the function returns, since a question asked inside it would reset the flag in
        // Begin.
        void (*function)() = MenuConfirmFunction;
        MenuClearConfirm();
        function();
    }
    MenuConfirmPressedFlag = 1;
}

void MenuClearConfirm() {
    if (MenuConfirmFunction) {
        ClearSelectedFrames();
        MenuDisplay();
    }
    MenuConfirmFunction = nullptr;
    MenuConfirmFlag = 0;
}

void MenuPickConfirm() {
    if (MenuConfirmFlag || MenuEditFlag) MenuPickRect();
}
