// The stabilizer viewer's keyboard (tracker menus, the editor's modes, snap, path and active
// toggles; frame moves, key moves, menus and displays on the special keys) and the increment of
// the box rows, one screen pixel at the viewer's zoom.
#include "chanedit/editor.h"
#include "display/graphics.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "tracker/stabpage.h"
#include "tracker/stabpagestate.h"
#include "tracker/stabrender.h"

#include <cctype>

namespace {

float LastZoom = 1.0f;

StabRecord* KeysEngine() {
    return StabilizerCurrent;
}

void RedrawMenu() {
    if (GraphicsInitFlag) MenuDisplay();
}

// The sub-menu's item and action, as a press on it would.
void SetMenu(int value) {
    StabilizerSetMenu = value;
    StabilizerSetMenuAction();
    if (GraphicsInitFlag) MenuUpdate(&StabilizerSetMenu, 1);
}

void ToggleActive() {
    StabRecord* e = KeysEngine();
    StabTrackerRecord* r = e ? stabTracker(e, e->currentTracker) : nullptr;
    if (!r) return;
    r->active = !r->active;
    StabilizerRefresh();
}

void TogglePath() {
    StabRecord* e = KeysEngine();
    if (!e) return;
    StabilizerShowPath = !StabilizerShowPath;
    e->showPath = StabilizerShowPath;
    StabilizerDrawOverlay(e, 0);
}

// The editor's mode of a letter, -1 for other characters.
int EditModeOf(int c) {
    static const char kLetters[] = "MADSBUTXYPZC";
    for (int i = 0; kLetters[i]; ++i)
        if (c == kLetters[i]) return i;
    return -1;
}

void SetDisplay(int display) {
    StabRecord* e = KeysEngine();
    if (!e || StabilizerDisplay == display) return;
    StabilizerDisplay = display;
    StabilizerApplyDisplay();
    StabilizerPreviewResult(e, e->currentTracker, e->currentFrame, e->oversampling);
    if (GraphicsInitFlag) {
        MenuUpdate(&StabilizerDisplay, 1);
        ViewingDraw(1);
    }
}

} // namespace

void StabilizerForgetZoom() {
    LastZoom = -1e9f;
}

void StabilizerSetZoomStep(float zoom) {
    if (zoom == LastZoom) return;
    LastZoom = zoom;
    const float step = zoom > 0 ? 1.0f / zoom : 2.0f - zoom;
    for (auto& rows : StabilizerValues)
        for (NumericFloatRecord& v : rows)
            v.increment = step;
    ModuleEntryNumeric.numeric.increment = step;
}

int StabilizerKeyInput(int c, int, int, int) {
    StabRecord* e = KeysEngine();
    if (!e) return 0;
    c = std::toupper(c);
    if (c >= '1' && c <= '4') {
        const int t = c - '1';
        if (t >= e->trackerCount) return 1;
        if (StabilizerSetMenu == 6)
            e->currentTracker = t;
        else
            SetMenu(t + 1);
        StabilizerRefresh();
        RedrawMenu();
        return 1;
    }
    if (c == 'N') {
        StabilizerSnap();
        RedrawMenu();
        return 1;
    }
    if (c == '\\') {
        TogglePath();
        return 1;
    }
    if (c == '`') {
        ToggleActive();
        RedrawMenu();
        return 1;
    }
    const int mode = StabilizerSetMenu == 5 ? EditModeOf(c) : -1;
    if (mode < 0) return 0;
    if (mode != ModuleEditMode) {
        ModuleEditMode = mode;
        if (e->editor) CeSetEditMode(e->editor, mode);
        if (GraphicsInitFlag) MenuUpdate(&ModuleEditMode, 1);
    }
    return 1;
}

void StabilizerKeyEvent(int key) {
    StabRecord* e = KeysEngine();
    if (!e) return;
    switch (key) {
    case 61: // BackSpace
        StabilizerRemKey();
        StabilizerPreviousKey();
        break;
    case 62: // Delete
        StabilizerRemKey();
        break;
    case 73: // left arrow
        StabilizerStepBackward();
        break;
    case 80: // right arrow
        StabilizerStepForward();
        break;
    case 74: { // down arrow: the next tracker menu shown, up to the editor
        int m = StabilizerSetMenu;
        while (m < 5) {
            ++m;
            if (m <= 4 && StabilizerShow[STABS_TRACKER1 + m - 1]) break;
        }
        SetMenu(m);
        break;
    }
    case 81: { // up arrow: back from the editor, down to the first tracker menu shown or 0
        int m = StabilizerSetMenu;
        if (m == 6) {
            m = 5;
        } else {
            while (m > 0) {
                --m;
                if (m == 0 || (m <= 4 && StabilizerShow[STABS_TRACKER1 + m - 1])) break;
            }
        }
        SetMenu(m);
        break;
    }
    case 146: // F1 to F4: front, back, matte, result, where the controls are shown
        if (StabilizerShow[STABS_RESULT]) SetDisplay(0);
        break;
    case 147:
        if (StabilizerShow[STABS_BACK]) SetDisplay(1);
        break;
    case 148:
        if (StabilizerShow[STABS_BACK]) SetDisplay(2);
        break;
    case 149:
        if (StabilizerShow[STABS_RESULT]) SetDisplay(3);
        break;
    case 161: // Insert
        StabilizerStep();
        break;
    case 162: // Home
        StabilizerFirst();
        break;
    case 163: // Page Up
        StabilizerNextKey();
        break;
    case 164: // End
        StabilizerLast();
        break;
    case 165: // Page Down
        StabilizerPreviousKey();
        break;
    default:
        return;
    }
    RedrawMenu();
}
