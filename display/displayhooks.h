// What the display layer reaches in the modules above it (the menus, the log, the pages, video
// and the reels). Start-up fills these in; a hook left null is a module that does not exist yet,
// and the display layer then simply skips that step.
#pragma once

#include <cstdint>

struct FrameHeader;

// One menu font to load at graphics start-up: its X font name and where its GL list base and
// height go.
struct MenuFontSlot {
    const char* name;
    unsigned int* base;
    short* height;
};

struct DisplayHooks {
    // Program-wide flags owned by start-up and the video module (null: not there).
    int* speed = nullptr;
    int* videoDebug = nullptr;
    // Set when the reels must be redrawn (the desktop's ReelReDraw).
    int* reelReDraw = nullptr;

    void (*menuDisplay)() = nullptr;                // redraw the menus
    void (*menuDisplayExposed)() = nullptr;         // the same after an expose (null: menuDisplay)
    void (*keyboardInput)(int character) = nullptr; // keyboard text entry
    bool (*textEntryRunning)() = nullptr;           // a text entry takes the characters
    void (*programExit)() = nullptr;                // end the program
    bool (*exitBlocked)() = nullptr;                // VTR video idle or soft-edit menu
    void (*videoOutput)(int on) = nullptr;
    void (*menuEdit)() = nullptr;
    void (*ddrAutoRecordToggle)() = nullptr;
    void (*cursorFunction)() = nullptr;                   // the current cursor function
    void (*viewingGraphicsFrameMask)() = nullptr;         // scissor to the viewer's image area
    bool (*frameSize)(int* width, int* height) = nullptr; // current framestore frame size
    // The menu colour table (256 entries, red << 24 | green << 16 | blue << 8 | alpha): the
    // colour the menus draw an entry with, and how the background grey is put there. The
    // display layer reads and writes only the displayed colours, never the ones the menu files
    // define.
    uint32_t (*menuColor)(int index) = nullptr;
    void (*setMenuColor)(int index, uint32_t rgba) = nullptr;
    // Nearest-sample resize of the active rectangle of src into dst (the image operators'
    // IP_Zoom_Buffer); the viewers' software zoom. Null: the viewers zoom with GL alone.
    void (*zoomBuffer)(const FrameHeader* src, const FrameHeader* dst, int average,
                       int fieldMode) = nullptr;
    // The menu fonts named by the menu definition file: fills up to 10 slots, returns the count.
    int (*menuFonts)(MenuFontSlot slots[10]) = nullptr;
    // The video output area, inclusive corners (null: the whole screen).
    const int* videoBuffer = nullptr; // x, y, xx, yy
};

extern DisplayHooks displayHooks;

// True when the program-wide debug flag is on.
inline bool DisplayDebug() {
    extern int Debug;
    return Debug != 0;
}
