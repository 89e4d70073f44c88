// The event queue, buttons and keyboard: X key and button events become the program's device
// codes (the IRIS GL keyboard and mouse device numbers) and go to the key handler in force.
#pragma once

#include <X11/Xlib.h>

// Button device codes.
constexpr int RIGHTMOUSE = 101;
constexpr int MIDDLEMOUSE = 102;
constexpr int LEFTMOUSE = 103;

// Key device codes the program names.
constexpr int LEFTSHIFTKEY = 6;
constexpr int RIGHTSHIFTKEY = 5;
constexpr int INSERTKEY = 161;
constexpr int F9KEY = 154;
constexpr int F10KEY = 155;

// Handlers in force (set by the numeric editor and the page stack; null when not set).
extern void (*NumericInputFunction)(int character);
extern void (*NumericEventFunction)(int device);
extern void (*KeyboardEventFunction)(int device);

// Keyboard status bits of XGraphicsKeyboardCheckStatus.
constexpr int KEYSTATUS_CONTROL = 1 << 0;
constexpr int KEYSTATUS_SHIFT = 1 << 1;
constexpr int KEYSTATUS_ALT = 1 << 2;

void XGraphicsInitKeyTable();
// The table entry of a device code (0: no key).
unsigned long XGraphicsKeyTableEntry(int device);

void XG_QueueCheck();
// One typed key to the first of these that is there, and to it alone: the numeric keypad, a
// running text entry (characters only), or the current page (its character handler, then its key
// handler). Of the keypad and a text entry the one opened last is there (starting an entry ends
// the keypad). character is -1 for a key that types none. A key whose handling changed the
// handlers in force (an entry ended, a page left) is spent: it never reaches the page behind.
void XGraphicsDeliverKey(int character, int device);
int qtest();
void qreset();
int getbutton(int device);
int XGraphicsKeyboardCheckStatus();
int XGraphicsMenuEditQueueRead(short* value);
// The mouse: position and buttons. A press that came and went between two reads (seen in the
// event queue) is reported on the next read as pressed, then released, once per press.
void XGraphicsPointerMouseRead(short* x, short* y, short* left, short* middle, short* right);
// The same, but a press not reported yet stays queued: a button reads as held only while the
// press already reported lasts, so that waiting for the pen to lift does not swallow the next
// press.
void XGraphicsPointerMouseReadHeld(short* x, short* y, short* left, short* middle, short* right);
// How many presses the mouse reads have reported so far: a count that grows by one for each
// press, the moment a read first reports it (also when a read finds the button held on after a
// release and a new press that both came since the read before).
unsigned XGraphicsPressSerial();
// Forgets the presses not reported yet (a press still held is kept).
void XGraphicsForgetLatchedPresses();
// Motion while a button is held, as the server sent it: the oldest queued motion event of the
// top window taken off the queue, 1 with its position (the mouse read's coordinates), 0 when
// none is queued. Painting takes every one; other reads drop them (XGraphicsDropMotion).
int XGraphicsTakeMotion(short* x, short* y);
void XGraphicsDropMotion();
// Rests until the server sends the program something new (an event, a reply) or the time-out
// (milliseconds) passes, so that a loop polling the pen waits between reads instead of asking
// the server again at once. Without a display it rests for the time-out.
void XGraphicsWaitForInput(int timeoutMs);
void XG_QueryPointer(int* x, int* y);
void XG_GetMouseScreen(int* x, int* y);
void XG_InitPickMatrix(double width, double height, const int viewport[4]);
int XGraphicsKeysymToDevice(KeySym keysym);
int XGraphicsKeyIsDown(KeySym keysym, const char keys[32]);
int XGraphicsKeysDown(const char keys[32]);
