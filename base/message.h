// Numbered messages, background messages for a page, and the help switch.
//
// The texts come from BaseDirectory/bin/res/message.res (901 slots, 0..900; message 0 is "%s",
// through which every error is shown). A message is drawn in the message area, whose placement
// the menu engine takes from the "Message" item; drawing goes through MessageHooks, which
// start-up fills once the display is up. Without a drawing hook a message goes to standard output.
#pragma once

#include <cstdint>

constexpr int MESSAGE_MAX = 900;
constexpr int MESSAGE_BUFFER_SIZE = 200;

extern const char MessageUnknown[];  // "SYSTEM : UNKNOWN MESSAGE"
extern const char MessageFileName[]; // "/bin/res/message.res"
extern char MessageBuffer[MESSAGE_BUFFER_SIZE];
extern char MessageLogFileName[1024]; // BaseDirectory + "/.messagelog"

// Placement of the message and help areas, copied from their menu items when drawn.
struct MessageArea {
    int16_t titleX = 0, titleY = 0; // text offset
    uint8_t button = 0;             // button look
    uint8_t color = 0;              // text colour index
    int16_t x = 100, y = 100, width = 200, height = 50;
    int16_t icon = 0;
    uint32_t bits = 0; // the item's flags
};
extern MessageArea MessagePlace;
extern MessageArea HelpPlace;
// The draw functions of the "Message" and "HelpMessage" items (MessageDisplayInit and
// HelpDisplayInit, which read the current menu item) hand their placement to these.
void MessagePlaceArea(const MessageArea& item);
void HelpPlaceArea(const MessageArea& item);

extern int HelpMode;    // 0 off, 1 help follows the pointer, 2 as 1 and a pause after errors
extern int HelpSubject; // help subject shown now

struct MessageDrawHooks {
    // Draws text in the area and copies it to the front buffer; fullState: save and restore the
    // scissor, colour-buffer, viewport and pixel-mode state (0: the viewport only).
    void (*draw)(const MessageArea& area, const char* text, int fullState);
    int (*currentPage)(); // MenuCurrent
    // The message line was emptied (MessageDone): the page draws it empty at its next drawing.
    void (*emptied)();
};
extern MessageDrawHooks MessageHooks;

// Reads message.res (ILLEGAL report and exit on a bad renumbering; a missing or short file is a
// fatal operating-system error). The message log is not touched yet: background messages are
// kept for it until MessageLogStart.
void MessageInit();
// Starts the message log: a fresh file replaces the last run's whole, beginning with the
// messages posted since MessageInit. Called once the program holds its framestore as master, so
// that a program refused as a second master never replaces the running one's log. False (and a
// line on standard error) when it cannot be made: the program goes on without it.
bool MessageLogStart();
const char* MessageText(int number); // null when unset or rejected

// Called on the main thread before a message is told, on the message line or into the message
// log, with its text: start-up points it at what makes the work a message tells of last past a
// crash (the reels kept on disk before the operator reads that a clip was made or loaded).
// repeated: the message only repeats the words of the one told before it with other numbers (a
// count moving on, as a process's progress does). It must not raise. Null: nothing.
extern void (*MessageBeforeTold)(const char* text, bool repeated);

// Shows numbered message n on the message line at once. The line keeps the text for its page:
// every later drawing of that page draws it again, until another message replaces it. Another
// page opens with an empty line, unless the text was told in the press that opened it.
void MessageDisplay(int number, ...);
// A press of the operator's begins (not one taken inside another, such as a confirmation).
void MessagePressBegins();
// Whether the line keeps its text on page, now being drawn: true when the text was told on it or
// in the press that opened it (it then belongs to page); otherwise the line is emptied.
bool MessageKeptOn(int page);
// A message that tells of work while it is being done ("Loading NAME", "Initialising."): shown
// as MessageDisplay shows it. MessageDone, called once that work has ended, empties the line when
// it still shows those words (nothing has been told since: an error, what the work found), so
// that a finished load never reads as one still going on.
void MessageDoing(int number, ...);
void MessageDone();
// A line the message line showed (an error's text) kept in the message log as well.
void MessageLogNote(const char* text);
// Draws the text the line keeps (the last message told) in the message area; nothing when empty.
void MessageReDisplay();
// Posts a message for page (-1: any page) from background work: logged at once, drawn by the
// idle step when its page is current. The last one posted wins. Safe from any thread.
void MessageBackground(int page, int number, ...);
void MessageCheck();
// The pending background message (empty when none) and its page, for the idle step and tests.
bool MessagePending(char* text, int size, int* page);

void HelpDisplay(int flag); // help texts are not drawn in this program
