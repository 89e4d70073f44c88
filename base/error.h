// Numbered errors and the one recovery point.
//
// Error() formats the numbered text and never returns: it throws ErrorJump, which the main loop
// catches (the recovery point) and hands to ErrorHandler. A worker thread catches it at its entry
// and ends. Code between a raise and its catcher must let it pass: no catch (...) that swallows it.
//
// The texts come from BaseDirectory/bin/res/error.res (809 slots, 0..808), read by ErrorInit.
// Each text is a printf format for the arguments its raising code passes; a text in the file that
// does not fit them is replaced by "Error : %d" with the number when the file is read.
#pragma once

#include <sys/types.h>

#include <string>

struct ErrorJump {
    int number; // the error number; 0 is an abort that shows nothing
};

constexpr int ERROR_MAX = 809;         // highest error number
constexpr int ERROR_BUFFER_SIZE = 200; // a formatted text keeps at most 199 characters

extern const char ErrorUnknown[];            // "SYSTEM : UNKNOWN ERROR"
extern const char ErrorFileName[];           // "/bin/res/error.res", under BaseDirectory
extern char ERROR_Buffer[ERROR_BUFFER_SIZE]; // text of the last error raised in the main thread
extern int ERROR_Number;                     // error being handled: its number, the system's error
                                             // code for operating-system errors, 0 for an abort
extern int ERROR_FatalFlag;                  // 1 once a fatal error was raised; never cleared
extern pid_t ERROR_MainPID;                  // thread id of the main thread (0: not yet recorded)

// Reads error.res (exits with the ILLEGAL report on a bad renumbering; a missing or short file
// is a fatal operating-system error). Records the calling thread as the main one.
void ErrorInit();
pid_t ErrorSetMainPID();
bool ErrorIsMainThread();

// The text of slot n (null when unset or rejected), and its help subject.
const char* ErrorText(int number);
int ErrorHelp(int number);

[[noreturn]] void Error(int number, ...);
[[noreturn]] void ErrorFatal(int number, ...);
// "UNIX : <system text>. <caller's text>", with the system's code of the last failed call.
[[noreturn]] void ErrorUnix(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ErrorUnixFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ErrorUnixAllCase(int fatal, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same with an explicit system code; code 0 reports "Unexpected end of file" (a file that
// ended early, which no failed call reports).
[[noreturn]] void ErrorUnixCode(int fatal, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void ErrorAbort();
// Error callback of the SGI image library: an operating-system error naming the image file.
[[noreturn]] void ErrorImage(const char* message);
// Signal error routine of the task layer: jumps back keeping the last error text.
[[noreturn]] void ErrorSignalFPE();

// The text of the last error raised by the calling thread (a worker's own, or ERROR_Buffer).
const char* ErrorLastText();

// What the error handler needs of the layers above the base; start-up fills these in.
// A hook left null is a module that is not there: its step is skipped.
struct ErrorHandlerHooks {
    int (*graphicsUp)(); // GraphicsInitFlag
    // With the graphics up, in this order: release the framestore lock, show the cursor, reset
    // the menus (number: forget the last press unless 0), stop the VTR, end paint capture and
    // apply, known GL state and screen, ready cursor, remove empty clips and clear selected
    // frames, restart the pointer.
    void (*resetState)(int number);
    void (*redisplay)(); // MenuDisplay
    void (*bell)();
    void (*waitPenLifted)();             // PointerWaitOff
    void (*waitEscapeHeld)();            // polls until Escape is held
    void (*releaseTasksAndFramestore)(); // MpUnInit, FramesUnInit
    void (*releaseDisplay)();            // MoncalUnInit, GraphicsUnInit
    const char* (*imageFileName)();      // the image file being read or written (ErrorImage)
    // A refusal that ends the program with the graphics up: the text and what to do about it
    // drawn where the operator reads them, whatever of the page is drawn yet.
    void (*showFatal)(const char* text, const char* advice);
};
extern ErrorHandlerHooks ErrorHooks;

// What the operator can do about the error about to be raised (restore a file, move one away),
// shown under its text when it ends the program; forgotten once that error is reported.
void ErrorSetAdvice(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* ErrorAdvice();

// Called by the main loop after catching ErrorJump: logs the text, resets the state and reports
// it; returns to let the loop go on, or ends the program with status 1 (fatal error, or any
// reported error before start-up has finished).
void ErrorHandler();
// Runs one step of the resets after an error (a device stopped, clips put back): a raise
// inside it (a device that fails again) is logged and goes no further, and the error being
// handled keeps its number and text. The handler runs the whole reset so as well.
void ErrorResetStep(void (*step)(int number), int number);

// For a raise that comes from a line of a start-up file (configuration, menu files): shows the
// bytes of the text that are not printable escaped (\xNN) and adds the file and line unless the
// text already names both. Call it on the way out (catch, add, rethrow).
void ErrorAddPlace(const char* file, long line);
// The text with its unprintable bytes escaped (\xNN), for echoing outside input to a terminal.
std::string ErrorPrintable(const char* text);

// Makes a name safe for a file name: blank and '_' become '_', letters and digits stay, anything
// else becomes '#'. Copies at most size - 1 characters; returns the number copied.
int UnixValidName(char* destination, const char* source, int size);
