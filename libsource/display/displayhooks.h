// What the display layer reaches in the modules above it (the menus, the log, the pages, video
// and the reels). Start-up fills these in; a hook left null is a module that does not exist yet,
// and the display layer then simply skips that step.
#pragma once

#include <cstdint>

struct DisplayHooks {
    // Program-wide flags owned by the framework and the video module (null: off).
    int* debug = nullptr;
    int* speed = nullptr;
    int* videoDebug = nullptr;
    int* logActive = nullptr;
    // Set when the reels must be redrawn (the desktop's ReelReDraw).
    int* reelReDraw = nullptr;

    void (*menuDisplay)() = nullptr;                        // redraw the menus
    void (*keyboardInput)(int character) = nullptr;         // keyboard text entry
    void (*programExit)() = nullptr;                        // end the program
    bool (*exitBlocked)() = nullptr;                        // VTR video idle or soft-edit menu
    void (*logRestart)() = nullptr;                         // LogUnInit, then LogInit
    void (*messageDisplay)(int number, const char* text) = nullptr;
    void (*videoOutput)(int on) = nullptr;
    void (*menuEdit)() = nullptr;
    void (*ddrAutoRecordToggle)() = nullptr;
    void (*cursorFunction)() = nullptr;                     // the current cursor function
    void (*viewingGraphicsFrameMask)() = nullptr;           // scissor to the viewer's image area
    bool (*frameSize)(int* width, int* height) = nullptr;   // current framestore frame size
    uint32_t* menuColors = nullptr;                         // the menu colour table
    // The video output area, inclusive corners (null: the whole screen).
    const int* videoBuffer = nullptr;                       // x, y, xx, yy
};

extern DisplayHooks displayHooks;

// True when the program-wide debug flag is on.
inline bool DisplayDebug() {
    return displayHooks.debug && *displayHooks.debug;
}
