// Keyboard text entry: a text field edited in place by the typed characters, ended by Return or
// the on-screen keyboard's Enter item (the field's handler gets the text) or aborted (the old text
// comes back); the on-screen keyboard's functions; and which modifier keys are held.
#pragma once

#include "menu/menu.h"

#include <cstdint>

using KeyboardInputHandler = int (*)(int c, int a, int b, int d);

extern KeyboardInputHandler KeyboardInputFunction; // character handler in force
extern TextFieldRecord* KeyboardAddress;           // the running entry's field
extern void (*KeyboardChangeFunction)(const char* text);
extern int32_t* KeyboardMenuStatus; // lit field of the item that started the entry
extern int KeyboardChangeFlag;
extern char* KeyboardString;         // the buffer being edited
extern int16_t KeyboardPointer;      // the insertion point (Control-A the start, Control-E the end)
extern MenuItemRecord* KeyboardItem; // the on-screen keyboard's Enter item
extern int KeyboardStatus;
extern TextFieldRecord* KeyboardSaveAddress;
extern int32_t* KeyboardSaveMenuStatus;
extern int KeyboardWysiwygMode;
extern int32_t KeyboardAsciiUpperFlag;
extern int asciiOffset;
extern int32_t KeyboardMode;
// Set by a field's handler that took the text as a step rather than the end of the entry (the
// file browser opening a typed folder): the entry goes on with the field's text as left.
extern int KeyboardKeepEntry;
// The text in buffer is a proposal (a name the page filled in) for the entry running on it, or
// for the next one started on it: taken whole, the first character typed replaces it, Backspace
// rubs it out, Control-A or -E keeps it for editing.
void KeyboardProposeText(const char* buffer);

extern MenuFunctionRecord KeyboardMenuFunctions[];

// What text entry reaches in modules above it (null: not there).
struct KeyboardHookTable {
    int (*fontValidCharacter)(int c); // GFontIsValidCharacter of the text font (WYSIWYG pages)
};
extern KeyboardHookTable KeyboardHooks;

void KeyboardEditInit(TextFieldRecord* field, int32_t* lit);
void KeyboardEditInitNoClear(TextFieldRecord* field, int32_t* lit);
void KeyboardEditEnd();
void KeyboardEditAbort();
void KeyboardMenuEditEnd();
// Cancel: the entry given up (its old text back) and the typing page opened for it closed.
void KeyboardMenuEditAbort();
void KeyboardSave();
void KeyboardRestore();
void KeyboardSet(KeyboardInputHandler input, void (*event)(int device));
void KeyboardClear();
int KeyboardInput(int c, int a, int b, int d);
int KeyboardStandardInput(int c, int a, int b, int d);
void KeyboardCallInput();
void KeyboardDisplayString();
void KeyboardEnterInit();
void KeyboardWysiwygStart();
void KeyboardAsciiUpperSet();
int KeyboardGetState();
// Whether an entry is running and takes the typed characters (a page that installed a character
// handler of its own since has taken them back).
bool KeyboardEntryRunning();
int KeyboardCheckStatus(); // bit 1 Control, bit 2 Shift, bit 4 Alt
// The text the entry started with (for tests and the browser).
const char* KeyboardSavedText();
