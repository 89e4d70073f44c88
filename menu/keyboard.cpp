// Keyboard text entry on a text-field descriptor, and the on-screen keyboard's menu functions.
#include "menu/keyboard.h"
#include "display/graphics.h"

#include "base/library.h"
#include "base/message.h"
#include "display/xgraphics_events.h"
#include "menu/cursor.h"

#include <cctype>
#include <cstring>
#include <string>

KeyboardInputHandler KeyboardInputFunction = nullptr;
TextFieldRecord* KeyboardAddress = nullptr;
void (*KeyboardChangeFunction)(const char*) = nullptr;
int32_t* KeyboardMenuStatus = nullptr;
int KeyboardChangeFlag = 0;
char* KeyboardString = nullptr;
int16_t KeyboardPointer = 0;
MenuItemRecord* KeyboardItem = nullptr;
int KeyboardStatus = 0;
TextFieldRecord* KeyboardSaveAddress = nullptr;
int32_t* KeyboardSaveMenuStatus = nullptr;
int KeyboardWysiwygMode = 0;
int32_t KeyboardAsciiUpperFlag = 0;
int asciiOffset = 0;
int32_t KeyboardMode = 0;
int KeyboardKeepEntry = 0;
KeyboardHookTable KeyboardHooks = {};

namespace {

bool KeyboardProposed = false;                // the text is a proposal that what is typed replaces
const char* KeyboardProposedBuffer = nullptr; // the next entry on this buffer starts so

constexpr int KEY_CTRL_A = 1, KEY_CTRL_E = 5; // the characters Control with A and with E type

std::string KeyboardStringSave; // the text as it was when the entry started

// How many pages were saved on the stack when the entry started (and for a suspended entry):
// a page entered since is the typing page of this entry, the one Return leaves. An entry typed
// on a page of its own (the field and its Enter on the page itself) leaves nothing.
int16_t KeyboardEntryDepth = 0;
int16_t KeyboardSaveEntryDepth = 0;

void KeyboardCursor(int n) {
    CursorChange(n);
}

void Bell() {
    if (MenuDevice.bell) MenuDevice.bell();
}

// Redraws the items that show the text being edited.
void KeyboardRedraw() {
    MenuUpdate(&KeyboardString, 1);
    if (KeyboardAddress) MenuUpdate(KeyboardAddress, 1);
    if (KeyboardString) MenuUpdate(KeyboardString, 1);
}

void KeyboardEditStart(TextFieldRecord* field, int32_t* lit, bool keep) {
    // The keys go to the name from now on: a keypad still open stores what it was given and
    // closes, as it does when a button is pressed.
    if (MenuHooks.numericEnd) MenuHooks.numericEnd();
    KeyboardAddress = field;
    KeyboardChangeFunction = field ? field->handler : nullptr;
    KeyboardMenuStatus = lit;
    if (lit) *lit = 1;
    KeyboardChangeFlag = 1;
    KeyboardString = field ? field->text : nullptr;
    if (KeyboardString && !keep) KeyboardString[0] = '\0';
    KeyboardStringSave = KeyboardString ? KeyboardString : "";
    KeyboardPointer = static_cast<int16_t>(KeyboardString ? std::strlen(KeyboardString) : 0);
    KeyboardEntryDepth = MenuStackPointer;
    KeyboardProposed = keep && KeyboardString && KeyboardString == KeyboardProposedBuffer &&
                       KeyboardString[0] != '\0';
    KeyboardProposedBuffer = nullptr;
    KeyboardSet(KeyboardStandardInput, nullptr);
}

bool Allowed(int c) {
    if (KeyboardWysiwygMode && KeyboardHooks.fontValidCharacter)
        return KeyboardHooks.fontValidCharacter(c) != 0;
    return c == ' ' || (c > 32 && c < 127 && (std::isalnum(c) || std::ispunct(c)));
}

} // namespace

const char* KeyboardSavedText() {
    return KeyboardStringSave.c_str();
}

void KeyboardSet(KeyboardInputHandler input, void (*event)(int)) {
    KeyboardInputFunction = input;
    KeyboardEventFunction = event;
}

void KeyboardEditInit(TextFieldRecord* field, int32_t* lit) {
    KeyboardEditStart(field, lit, false);
}

void KeyboardEditInitNoClear(TextFieldRecord* field, int32_t* lit) {
    KeyboardEditStart(field, lit, true);
}

void KeyboardProposeText(const char* buffer) {
    if (buffer && KeyboardString == buffer) {
        KeyboardProposed = buffer[0] != '\0';
        KeyboardPointer = static_cast<int16_t>(std::strlen(buffer));
        return;
    }
    KeyboardProposedBuffer = buffer;
}

void KeyboardClear() {
    KeyboardProposed = false;
    KeyboardSet(nullptr, nullptr);
    KeyboardAddress = nullptr;
    KeyboardString = nullptr;
    KeyboardChangeFunction = nullptr;
    KeyboardItem = nullptr;
    KeyboardWysiwygMode = 0;
    setAlternateFontMode(0);
}

void KeyboardEditEnd() {
    if (KeyboardAddress && KeyboardString) {
        if (KeyboardChangeFlag && KeyboardChangeFunction) {
            std::string text = KeyboardString;
            KeyboardKeepEntry = 0;
            KeyboardChangeFunction(text.c_str());
            // What the entry's work said it was doing (a file saving under the name typed) is
            // done by now.
            MessageDone();
            if (KeyboardKeepEntry) {
                // The handler took the text as a step, not as the end (a folder opened): the
                // entry goes on with the field as the handler left it, on the same page.
                KeyboardKeepEntry = 0;
                const int16_t depth = KeyboardEntryDepth;
                KeyboardEditInitNoClear(KeyboardAddress, KeyboardMenuStatus);
                KeyboardEntryDepth = depth;
                KeyboardRedraw();
                KeyboardCursor(1);
                return;
            }
        }
        if (KeyboardMenuStatus) *KeyboardMenuStatus = 0;
        KeyboardClear();
    }
    KeyboardCursor(1);
}

void KeyboardEditAbort() {
    if (KeyboardAddress && KeyboardString) {
        if (KeyboardChangeFlag && KeyboardAddress->size > 0) {
            std::strncpy(KeyboardString, KeyboardStringSave.c_str(),
                         size_t(KeyboardAddress->size) - 1);
            KeyboardString[KeyboardAddress->size - 1] = '\0';
        }
        if (KeyboardMenuStatus) *KeyboardMenuStatus = 0;
    }
    KeyboardClear();
    KeyboardCursor(1);
}

// Cancel gives up the entry as a second Escape does: the old text comes back and the typing page
// opened for it (the file browser) closes, rather than staying up with no entry to type into.
void KeyboardMenuEditAbort() {
    const bool typingPage = KeyboardAddress && MenuStackPointer > KeyboardEntryDepth;
    KeyboardEditAbort();
    if (typingPage) PushMenu(-1);
}

void KeyboardMenuEditEnd() {
    KeyboardEditEnd();
    if (KeyboardEntryRunning()) MenuConditionalFlag = 0; // the entry was kept: the page stays
    if (LibraryOverwriteConfirmAborted) {
        MenuConditionalFlag = 0;
        LibraryOverwriteConfirmAborted = 0;
    }
}

void KeyboardSave() {
    if (KeyboardSaveAddress) return;
    KeyboardSaveAddress = KeyboardAddress;
    KeyboardSaveMenuStatus = KeyboardMenuStatus;
    KeyboardSaveEntryDepth = KeyboardEntryDepth;
    KeyboardAddress = nullptr;
}

void KeyboardRestore() {
    if (!KeyboardSaveAddress) return;
    KeyboardEditInitNoClear(KeyboardSaveAddress, KeyboardSaveMenuStatus);
    KeyboardEntryDepth = KeyboardSaveEntryDepth; // still the page it was typed for
    KeyboardRedraw();
    KeyboardSaveAddress = nullptr;
    KeyboardSaveMenuStatus = nullptr;
}

int KeyboardInput(int c, int a, int b, int d) {
    if (!KeyboardInputFunction) return 0;
    if (KeyboardWysiwygMode && c >= 32 && c <= 255) c += asciiOffset;
    return KeyboardInputFunction(c, a, b, d);
}

int KeyboardStandardInput(int c, int, int, int) {
    if (!KeyboardAddress || !KeyboardString) return 0;
    int capacity = KeyboardAddress->size;
    // The page that owns the text may have changed it while the entry ran (a setup loaded, a
    // name shortened): the insertion point never stands past the text's end.
    const size_t held = std::strlen(KeyboardString);
    if (KeyboardPointer < 0 || size_t(KeyboardPointer) > held)
        KeyboardPointer = static_cast<int16_t>(held);
    // A proposal goes whole before the first character or Backspace; a move keeps it.
    const bool proposed = KeyboardProposed;
    KeyboardProposed = false;
    if (proposed &&
        (c == 8 || (c != 13 && c != 27 && c != KEY_CTRL_A && c != KEY_CTRL_E && Allowed(c)))) {
        KeyboardString[0] = '\0';
        KeyboardPointer = 0;
        if (c == 8) {
            MenuClearConfirm();
            KeyboardChangeFlag = 1;
            KeyboardRedraw();
            if (MenuDevice.waitOff) MenuDevice.waitOff();
            return 1;
        }
    }
    if (c == 8) {
        MenuClearConfirm();
        if (KeyboardPointer <= 0) {
            Bell();
        } else {
            // The character before the insertion point goes; the rest closes up.
            --KeyboardPointer;
            std::memmove(KeyboardString + KeyboardPointer, KeyboardString + KeyboardPointer + 1,
                         std::strlen(KeyboardString + KeyboardPointer));
        }
        KeyboardChangeFlag = 1;
        KeyboardRedraw();
    } else if (c == 13) {
        if (KeyboardItem) {
            KeyboardCursor(0);
            MenuCallConfirm();
            KeyboardEditEnd();
            KeyboardCursor(1);
            if (LibraryOverwriteConfirmAborted) {
                LibraryOverwriteConfirmAborted = 0;
            } else if (KeyboardEntryRunning()) {
                // The handler kept the entry (a folder typed and opened) and drew its page.
            } else {
                // Return ends the entry as the Enter item does; the page left is the typing page
                // entered for it, never the page the field itself is on.
                const bool typingPage = MenuStackPointer > KeyboardEntryDepth;
                KeyboardClear();
                if (typingPage) PushMenu(-1);
                MenuDisplay();
            }
        }
    } else if (c == 27) {
        MenuClearConfirm();
        if (KeyboardString[0]) {
            KeyboardString[0] = '\0';
            KeyboardPointer = 0;
            KeyboardChangeFlag = 1;
            KeyboardRedraw();
        } else {
            // Escape on a text already rubbed out gives up the entry: the old text comes back and
            // the typing page opened for it closes, as its Cancel does.
            const bool typingPage = MenuStackPointer > KeyboardEntryDepth;
            KeyboardEditAbort();
            if (typingPage) PushMenu(-1);
            MenuDisplay();
        }
    } else if (c == KEY_CTRL_A || c == KEY_CTRL_E) {
        // To the start or the end of the text: what is typed next goes there.
        KeyboardPointer = c == KEY_CTRL_A ? 0 : static_cast<int16_t>(std::strlen(KeyboardString));
    } else {
        MenuClearConfirm();
        KeyboardChangeFlag = 1;
        const size_t length = std::strlen(KeyboardString);
        if (Allowed(c) && int(length) < capacity - 1) {
            std::memmove(KeyboardString + KeyboardPointer + 1, KeyboardString + KeyboardPointer,
                         length - size_t(KeyboardPointer) + 1);
            KeyboardString[KeyboardPointer++] = static_cast<char>(c);
            KeyboardRedraw();
        } else {
            Bell();
        }
    }
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    return 1;
}

void KeyboardCallInput() {
    if (PickItem) KeyboardInput(PickItem->ownValue, 0, 0, 0);
    if (PickItem) {
        PickItem->lit = 0;
        MenuUpdateItem(PickItem, 1);
    }
}

// With no text being edited the field shows empty (not a word the operator might take for a
// value).
void KeyboardDisplayString() {
    MenuDrawItemTitle(KeyboardString ? KeyboardString : "");
}

void KeyboardEnterInit() {
    KeyboardItem = MenuItem;
}

void KeyboardWysiwygStart() {
    KeyboardWysiwygMode = 1;
    setAlternateFontMode(1);
}

void KeyboardAsciiUpperSet() {
    asciiOffset = KeyboardAsciiUpperFlag == 1 ? 129 : 0;
}

bool KeyboardEntryRunning() {
    return KeyboardAddress && KeyboardString && KeyboardInputFunction == KeyboardStandardInput;
}

int KeyboardGetState() {
    return KeyboardItem ? 1 : 0;
}

int KeyboardCheckStatus() {
    KeyboardStatus = GraphicsInitFlag ? XGraphicsKeyboardCheckStatus() : 0;
    return KeyboardStatus;
}

MenuFunctionRecord KeyboardMenuFunctions[] = {
    {"KeyboardInput", MENU_TYPE_BUTTON, 0, &KeyboardString, nullptr, nullptr, 0,
     KeyboardDisplayString, nullptr, nullptr},
    {"Keyboard", MENU_TYPE_BUTTON, 0x28a, nullptr, KeyboardCallInput, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyMode", MENU_TYPE_INT, 0, &KeyboardMode, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"SetKeyMode", MENU_TYPE_INT, 0x213, &KeyboardMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"EnterKeyboard", MENU_TYPE_BUTTON, 0x12, nullptr, KeyboardMenuEditEnd, KeyboardRestore, 0,
     KeyboardEnterInit, MenuPickRect, nullptr},
    {"AbortKeyboard", MENU_TYPE_BUTTON, 0x12, nullptr, KeyboardMenuEditAbort, KeyboardRestore, 0,
     nullptr, MenuPickRect, nullptr},
    {"WYSIWYGStart", MENU_TYPE_BUTTON, 0x12, nullptr, nullptr, nullptr, 0, KeyboardWysiwygStart,
     MenuPickRect, nullptr},
    {"KeyboardAsciiUpper", MENU_TYPE_BOOLEAN, 0x213, &KeyboardAsciiUpperFlag, KeyboardAsciiUpperSet,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
