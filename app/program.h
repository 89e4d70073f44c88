// The entry of zinth: banner, installation directory, signal handlers, the recovery point and
// the polling main loop; the Exit menu functions and the title line.
#pragma once

extern const char DateCompiled[];   // the build date shown at start-up
extern const char InternalBuffer[]; // " RELEASE ": the build kind, shown in the title line

// The entry and main loop; never returns.
[[noreturn]] void program(int argc, char* argv[]);

// One pass of the main loop (each module's step in order).
void ProgramLoopPass();

// The Exit item: its action asks for confirmation (error 10 when refused), its post-action
// shuts every module down and ends the program with status 0.
void ProgramExitConfirm();
[[noreturn]] void ProgramExit();

// The title line's text: title, build kind, version and, with a framestore, the frame counts
// (without the ten reserved frames). totalFrames 0 or available -1: no counts.
void ProgramTitleText(char* out, int size, int totalFrames, int available, int freeFrames,
                      int debug);

struct MenuFunctionRecord;
// The program's own menu functions: "ProgramTitle", "Copyright", "Exit" and "Debug".
extern MenuFunctionRecord ProgramMenuFunctions[];
// Frame counts for the title line, from the framestore when it is built.
struct ProgramFrameCounts {
    int (*total)() = nullptr;
    int (*available)() = nullptr;
    int (*freeFrames)() = nullptr;
};
extern ProgramFrameCounts ProgramFrames;
