// Picking the item under the pen with GL selection, and the dispatcher that turns a press into
// the item's effect by its function type: set or toggle the variable, open an editor, run the
// action, redraw what the flags ask for, navigate, run the post-action.
#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

#include "base/tools.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Saves PickFunction and PickItem and puts them back on every way out, a raised error included.
struct PickSave {
    MenuFunctionRecord* function = PickFunction;
    MenuItemRecord* item = PickItem;
    ~PickSave() {
        PickFunction = function;
        PickItem = item;
    }
};

void PickItemVisit(MenuItemRecord* item, void* context) {
    int* count = static_cast<int*>(context);
    ++*count;
    PickItem = item;
    PickFunction = item->function;
    const MenuFunctionRecord* f = item->function;
    if (GraphicsInitFlag) glLoadName(GLuint(MenuItemIndex(item)));
    if (MenuItemPickable(item) && f->pick && GraphicsInitFlag) f->pick();
}

// One selection pass; -1 from glRenderMode means the buffer was too small.
int SelectPass(std::vector<GLuint>& buffer, int* hit) {
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(GLuint(-1));
    GraphicsPick();
    int count = 0;
    try {
        MenuWalk(MenuCurrent, false, PickItemVisit, &count);
    } catch (const ErrorJump&) {
        glRenderMode(GL_RENDER);
        GraphicsScreen();
        throw;
    }
    GLint hits = glRenderMode(GL_RENDER);
    GraphicsScreen();
    if (hits < 0) return -1;
    *hit = -1;
    // Records: name count, minimum and maximum depth, the names; the last record met wins.
    size_t at = 0;
    for (GLint h = 0; h < hits && at < buffer.size(); ++h) {
        GLuint names = buffer[at];
        if (names > 0 && at + 2 + names < buffer.size()) *hit = int(GLint(buffer[at + 2 + names]));
        at += 3 + names;
    }
    return hits;
}

void Clear(const MenuFunctionRecord* f) {
    if (f->flags & MENU_FN_CLEAR) MenuClearStatus();
}

void Redraws(MenuItemRecord* item, const MenuFunctionRecord* f) {
    if (f->flags & MENU_FN_REDRAW_ITEM) MenuUpdateItem(item, 1);
    if (f->flags & MENU_FN_UPDATE_BOUND) MenuUpdate(f->value, 1);
}

void Pop() {
    PushMenu(-1);
    MenuDisplay();
}

void Push(const MenuItemRecord* item) {
    PushMenu(int16_t(item->pushMenu));
    MenuDisplay();
}

// The first that applies of push, pop and the page redraw.
void Navigation(const MenuItemRecord* item, const MenuFunctionRecord* f) {
    if (item->flags & MENU_ITEM_PUSH)
        Push(item);
    else if (item->flags & MENU_ITEM_POP)
        Pop();
    else if (f->flags & MENU_FN_REDRAW_PAGE)
        MenuDisplay();
}

// The modal dispatcher's navigation of display, text, bits and boolean items.
void ModalNavigation(const MenuItemRecord* item, const MenuFunctionRecord* f) {
    if (item->flags & MENU_ITEM_PUSH)
        Push(item);
    else if (f->flags & MENU_FN_REDRAW_PAGE)
        MenuDisplay();
    if (item->flags & MENU_ITEM_POP) Pop();
}

void Finish(const MenuFunctionRecord* f) {
    CallFunction(f->postAction);
    if ((f->flags & MENU_FN_WAIT_RELEASE) && MenuDevice.waitOff) MenuDevice.waitOff();
}

void CallHook(void (*hook)()) {
    if (hook) hook();
}

int32_t ChosenValue(const MenuItemRecord* item, const MenuFunctionRecord* f) {
    return (item->flags & MENU_ITEM_OWN_VALUE) ? item->ownValue : f->matchValue;
}

// How a press reaches the dispatcher: from the pen, waiting in MenuReprocessItem, or again while
// a stepper is held on (neither of the last two is a new pick for the double-pick rule).
enum class Came { Pen, Waiting, Held };

// The item a press falls on: the one waiting in MenuReprocessItem, else the one under the pen
// (for the modal dispatcher only an item bound to the variable); -1 for none.
int PressedItem(bool modal, const void* variable, Came* came) {
    *came = MenuReprocessItem != 0 ? Came::Waiting : Came::Pen;
    int index = MenuReprocessItem;
    if (*came == Came::Pen) {
        index = MenuDevice.pick ? MenuDevice.pick() : -1;
        if (index >= 0 && modal && MenuItems && index < MENU_ITEMS_SIZE &&
            MenuItems[index].function->value != variable)
            index = -1;
    }
    return index < 0 || !MenuItems || index >= MENU_ITEMS_SIZE ? -1 : index;
}

int DispatchPress(int option, bool modal, int index, Came came) {
    if (index < 0) return 0;
    const bool reprocessed = came == Came::Waiting;

    bool confirmPending = MenuConfirmFlag != 0;
    PickSave save;
    MenuConditionalFlag = 1;
    MenuGLDrawBoth();
    MenuGLScreenMask();
    if (!modal) CallHook(MenuHooks.clipMgtClearMsgArea);

    MenuItemRecord* item = &MenuItems[index];
    MenuFunctionRecord* f = item->function;
    PickItem = item;
    PickFunction = f;
    if (reprocessed) {
        MenuReprocessItem = 0;
    } else if (came == Came::Pen) {
        MenuDoublePick = index == MenuLastItem;
        MenuLastItem = int16_t(index);
    }
    if (f->notify) f->notify(1);

    if (item->stateCount > 1) {
        CallHook(MenuPreDisplayFunction);
        if (item->flags & MENU_ITEM_NO_POPUP) {
            item->state = int16_t((item->state + 1) % item->stateCount);
            f->matchValue = item->state;
        } else {
            MenuPopUp();
        }
        if (f->notify) f->notify(2);
        if (!modal) {
            MenuGLScreenMask();
            MenuGLDrawFront();
            MenuGLAllChannels();
        }
    }

    int32_t* value = static_cast<int32_t*>(f->value);
    switch (f->type) {
    case MENU_TYPE_END:
    case MENU_TYPE_MENU:
    case MENU_TYPE_VIDEO:
        break;
    case MENU_TYPE_CHANGE_MENU:
        MenuLog();
        if (option) return 2;
        Clear(f);
        CallFunction(f->action);
        if (item->subMenuOn) {
            MenuCurrent = int16_t(item->subMenuOn);
            MenuClearStatus();
            MenuDisplay();
        }
        Finish(f);
        break;
    case MENU_TYPE_BUTTON:
        MenuLog();
        if (option && (f->flags & MENU_FN_CLEAR)) {
            MenuReDraw = 1;
            MenuReprocessItem = int16_t(index);
            return 2;
        }
        if (option) {
            CallHook(MenuHooks.numericUpdate);
            CallHook(MenuHooks.colorPickerUpdate);
        } else {
            CallHook(MenuHooks.numericEnd);
            CallHook(MenuHooks.colorPickerEnd);
        }
        Clear(f);
        item->lit = 1;
        if (MenuReDraw) {
            MenuDisplay();
        } else {
            Redraws(item, f);
            if (item->subMenuOn) MenuAdd(item->subMenuOn);
        }
        CallFunction(f->action);
        item->lit = 0;
        if (item->flags & MENU_ITEM_CONDITIONAL) {
            if (MenuDevice.keyStatus && (MenuDevice.keyStatus() & 1))
                MenuDisplay();
            else if (MenuConditionalFlag == 1)
                Pop();
        }
        if (modal) {
            if (item->flags & MENU_ITEM_POP) Pop();
            if (item->flags & MENU_ITEM_PUSH) Push(item);
            if (f->flags & MENU_FN_REDRAW_PAGE) MenuDisplay();
        } else if (item->flags & MENU_ITEM_POP) {
            Pop();
        } else if (item->flags & MENU_ITEM_PUSH) {
            Push(item);
        } else if (f->flags & MENU_FN_REDRAW_PAGE) {
            MenuDisplay();
        }
        Finish(f);
        break;
    case MENU_TYPE_DISPLAY:
    case MENU_TYPE_TEXT:
        if (option && (f->flags & MENU_FN_CLEAR)) return 2;
        CallHook(MenuHooks.numericUpdate);
        Clear(f);
        item->lit = 1;
        if (MenuReDraw) {
            MenuDisplay();
        } else {
            if (item->subMenuOn) MenuAdd(item->subMenuOn);
            Redraws(item, f);
        }
        CallFunction(f->action);
        item->lit = 0;
        if (f->type == MENU_TYPE_TEXT) {
            if (f->flags & MENU_FN_EDIT) {
                KeyboardEditAbort();
                auto* field = static_cast<TextFieldRecord*>(f->value);
                if ((f->flags & MENU_FN_KEEP_TEXT) && !modal)
                    KeyboardEditInitNoClear(field, &item->lit);
                else
                    KeyboardEditInit(field, &item->lit);
                if (!item->pushMenu) MenuReDraw = 1;
            }
            MenuLog();
            modal ? ModalNavigation(item, f) : Navigation(item, f);
            Finish(f);
        } else {
            modal ? ModalNavigation(item, f) : Navigation(item, f);
            Finish(f);
            MenuLog();
        }
        break;
    case MENU_TYPE_BITS:
    case MENU_TYPE_BOOLEAN:
        Clear(f);
        if ((f->flags & MENU_FN_SET) && value)
            *value ^= f->type == MENU_TYPE_BITS ? f->matchValue : 1;
        Redraws(item, f);
        CallFunction(f->action);
        MenuLog();
        modal ? ModalNavigation(item, f) : Navigation(item, f);
        Finish(f);
        break;
    case MENU_TYPE_INT:
    case MENU_TYPE_TIMECODE:
    case MENU_TYPE_FLOAT: {
        Clear(f);
        if ((f->flags & MENU_FN_SET) && value) {
            if (f->type == MENU_TYPE_FLOAT)
                *static_cast<float*>(f->value) = float(ChosenValue(item, f));
            else
                *value = ChosenValue(item, f);
        }
        Redraws(item, f);
        bool edit = f->flags & MENU_FN_EDIT;
        if (edit) {
            CallHook(MenuHooks.numericEnd);
            if (MenuHooks.numericInit)
                MenuHooks.numericInit(f->value, int(f->type), &item->lit, f->action,
                                      reinterpret_cast<void*>(f->postAction), item->subMenuOn);
        } else {
            CallFunction(f->action);
        }
        MenuLog();
        if (item->flags & MENU_ITEM_POP)
            Pop();
        else if (f->flags & MENU_FN_REDRAW_PAGE)
            MenuDisplay();
        if (!edit) CallFunction(f->postAction);
        if ((f->flags & MENU_FN_WAIT_RELEASE) && MenuDevice.waitOff) MenuDevice.waitOff();
        break;
    }
    case MENU_TYPE_COLOR:
        MenuLog();
        Clear(f);
        if (MenuReDraw)
            MenuDisplay();
        else
            Redraws(item, f);
        if (f->flags & MENU_FN_EDIT) {
            CallHook(MenuHooks.colorPickerEnd);
            if (MenuHooks.colorPickerInit)
                MenuHooks.colorPickerInit(f->value, &item->lit, f->action);
            if (f->flags & MENU_FN_REDRAW_ITEM) MenuUpdateItem(item, 1);
        } else {
            CallFunction(f->action);
        }
        if (item->subMenuOn && item->lit)
            MenuDisplay();
        else if (item->flags & MENU_ITEM_POP)
            Pop();
        else if (f->flags & MENU_FN_REDRAW_PAGE)
            MenuDisplay();
        Finish(f);
        break;
    default:
        Error(355);
    }
    if (confirmPending) MenuClearConfirm();
    return 1;
}

// A press, and at its end what it said it was doing (a file loading, a setup saving): done by
// now, it is not left on the message line. Presses taken inside a press (a confirmation, a
// modal pick) end with the press around them.
int Dispatch(int option, bool modal, int index, Came came) {
    static int depth = 0;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } in;
    if (depth == 1) MessagePressBegins();
    const int r = DispatchPress(option, modal, index, came);
    if (depth == 1 && r != 0) MessageDone();
    return r;
}

} // namespace

bool MenuItemPickable(MenuItemRecord* item) {
    const MenuFunctionRecord* f = item->function;
    switch (f->type) {
    case MENU_TYPE_CHANGE_MENU:
    case MENU_TYPE_BUTTON:
    case MENU_TYPE_DISPLAY:
    case MENU_TYPE_TEXT:
    case MENU_TYPE_COLOR:
        return true;
    case MENU_TYPE_VIDEO:
        return false;
    case MENU_TYPE_BITS:
        MenuComputeLit(item);
        return item->lit || !(f->flags & MENU_FN_LIT_ONLY);
    case MENU_TYPE_BOOLEAN:
    case MENU_TYPE_INT:
    case MENU_TYPE_TIMECODE:
    case MENU_TYPE_FLOAT:
        MenuComputeLit(item);
        // A row without a title of its own is a bound value, not a key, unless it draws its own
        // title (the keypad's Neg): what shows a title can be pressed.
        return !(!item->lit && (f->flags & MENU_FN_LIT_ONLY)) &&
               (!(item->flags & MENU_ITEM_UNTITLED) || (f->draw && f->pick));
    default:
        Error(354);
    }
}

int MenuPick() {
    if (!GraphicsInitFlag || !MenuList || !MenuItems) return -1;
    PickSave save;
    // One hit record (4 words) per item the walk can meet under a one-pixel region; grown and
    // run again should GL still report an overflow.
    int count = 0;
    MenuWalk(
        MenuCurrent, false, [](MenuItemRecord*, void* c) { ++*static_cast<int*>(c); }, &count);
    std::vector<GLuint> buffer(size_t(4 * (count + 2)));
    int hit = -1;
    while (SelectPass(buffer, &hit) < 0)
        buffer.resize(buffer.size() * 2);
    return hit;
}

void MenuPickRect() {
    if (!PickItem || !GraphicsInitFlag) return;
    glRecti(PickItem->x, PickItem->y, PickItem->x + PickItem->width,
            PickItem->y + PickItem->height);
}

void MenuPickRectRestrict() {
    MenuPickRect();
}

int MenuCheckCommon(int option) {
    Came came;
    const int index = PressedItem(false, nullptr, &came);
    return Dispatch(option, false, index, came);
}

int MenuModalDispatch(int option, const void* variable) {
    Came came;
    const int index = PressedItem(true, variable, &came);
    return Dispatch(option, true, index, came);
}

namespace {

// The press the main loop's step follows from one pass to the next. The pen is polled, so a
// press held on is found down on pass after pass: it acted once, when it was new, and only a
// stepper acts again, at the pace of the clock. A press that changed the page, opened
// something or took further presses inside its action is spent until the pen lifts: it never
// reaches what came up under the pen.
struct PickHeldPress {
    bool down = false;   // the pen was down at the last step
    unsigned serial = 0; // the press that was (the pointer's press count)
    int item = -1;       // the stepper it repeats; -1 when the press is spent
    int16_t page = 0, depth = 0;
    int64_t due = 0; // the next repeat (microseconds of the clock)
} PickHeld;

int64_t PickClockNow() {
    if (MenuDevice.usecNow) return MenuDevice.usecNow();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

unsigned PickPressSerial() {
    return MenuDevice.pressSerial ? MenuDevice.pressSerial() : 0;
}

} // namespace

bool MenuPressStillHeld() {
    return PickHeld.down && MenuDevice.pressSerial && PickPressSerial() == PickHeld.serial;
}

unsigned MenuPressCount() {
    return PickPressSerial();
}

bool MenuNewPressSince(unsigned count) {
    if (!MenuDevice.penRead || MenuDevice.penRead() <= 0) return false;
    return !MenuDevice.pressSerial || PickPressSerial() != count;
}

namespace {

// The pen found down at this step is the press followed since an earlier step.
bool PickHeldOn() {
    return PickHeld.down && (!MenuDevice.pressSerial || PickPressSerial() == PickHeld.serial);
}

// Items whose press may repeat while held: steppers, and only those that neither toggle, choose
// among labels, open an editor nor navigate, and do not wait for the pen to lift.
bool PickRepeats(const MenuItemRecord* item) {
    const MenuFunctionRecord* f = item->function;
    constexpr uint32_t once = MENU_FN_WAIT_RELEASE | MENU_FN_EDIT | MENU_FN_SET;
    constexpr uint32_t away = MENU_ITEM_PUSH | MENU_ITEM_POP | MENU_ITEM_CONDITIONAL;
    const bool kind = f->type == MENU_TYPE_BUTTON || f->type == MENU_TYPE_INT ||
                      f->type == MENU_TYPE_FLOAT || f->type == MENU_TYPE_TIMECODE;
    return kind && (f->flags & MENU_FN_REPEAT) && !(f->flags & once) && !(item->flags & away) &&
           item->stateCount <= 1;
}

// What a press may open that ends its repeats: the numeric editor, the colour picker, a text
// entry.
struct PickOpened {
    bool numeric = MenuHooks.numericActive && MenuHooks.numericActive();
    bool picker = MenuHooks.colorPickerActive && MenuHooks.colorPickerActive();
    const void* text = KeyboardAddress;
    bool operator==(const PickOpened&) const = default;
};

// One dispatch of a press for the main loop's step, new or repeated. Whatever way the action
// ends (a raised error included), the presses the pointer reported meanwhile belong to it (a
// confirmation's answer, a pick on the reels, the press that stopped a play): they are spent.
// The press goes on repeating only when it is a stepper's, came from the pen (not deferred
// from a modal loop) and left the page, the pointer's presses and the editors as they were.
int PickDispatchHeld(int index, Came came) {
    const int16_t page = MenuCurrent, depth = MenuStackPointer;
    const unsigned serial = PickHeld.serial;
    const PickOpened before;
    PickHeld.item = -1;
    struct Spend {
        ~Spend() { PickHeld.serial = PickPressSerial(); }
    } spend;
    const int r = Dispatch(0, false, index, came);
    if (r == 1 && came != Came::Waiting && PickRepeats(&MenuItems[index]) && MenuCurrent == page &&
        MenuStackPointer == depth && PickPressSerial() == serial && PickOpened() == before)
        PickHeld.item = index;
    return r;
}

// A stepper held on: once its next repeat is due, it acts again. The pen must stay on it, on the
// page it was pressed on: once off it, the press is spent, also when the pen comes back. A
// repeat late by more than its period (an action slower than the rate, a busy pass) is not made
// up for later in a burst.
void PickRepeatHeld() {
    if (PickHeld.item < 0) return;
    const int index =
        MenuCurrent == PickHeld.page && MenuStackPointer == PickHeld.depth && MenuDevice.pick
            ? MenuDevice.pick()
            : -1;
    if (index != PickHeld.item) {
        PickHeld.item = -1;
        return;
    }
    const int64_t now = PickClockNow();
    if (now < PickHeld.due) return;
    PickHeld.due = std::max(PickHeld.due + MENU_REPEAT_PERIOD_USEC, now);
    PickDispatchHeld(index, Came::Held);
}

} // namespace

void MenuCheck() {
    if (MenuHooks.softEditDue && MenuHooks.softEditProcess &&
        MenuHooks.softEditDue(uint32_t(UsecRead(0))))
        MenuHooks.softEditProcess();
    int pressed = MenuDevice.penRead ? MenuDevice.penRead() : 0;
    if (!pressed && !MenuReprocessItem) {
        PickHeld.down = false;
        // A redraw asked for since the last press (a key typed into the keypad or a text entry)
        // is done now, so that what the operator typed shows before the next press.
        if (MenuReDraw) MenuDisplay();
        return;
    }
    if (pressed && !MenuReprocessItem && PickHeldOn()) {
        // The press already handled, still held: only a stepper acts again, when due.
        PickRepeatHeld();
        if (MenuReDraw) MenuDisplay();
        return;
    }
    // A new press (or one waiting since a modal loop): it acts now, once.
    const int64_t at = PickClockNow();
    PickHeld = PickHeldPress{pressed != 0, PickPressSerial(), -1,
                             MenuCurrent,  MenuStackPointer,  at + MENU_REPEAT_DELAY_USEC};
    Came came;
    const int index = PressedItem(false, nullptr, &came);
    const int r = PickDispatchHeld(index, came);
    if (r == 0) {
        MenuClearStatus();
        if (MenuReDraw) MenuDisplay();
    } else if (MenuReDraw) {
        // The press opened something the page must show at once (the keypad under a value,
        // a text entry): drawn now rather than at the next press.
        MenuDisplay();
    }
}

int MenuCheckOption() {
    int cursor = CursorCurrent;
    int r = MenuCheckCommon(1);
    CursorChange(cursor);
    if (r == 0 || r == 2) MenuClearStatus();
    return r;
}
