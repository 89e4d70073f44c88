// What video boards 1 and 2 need from above the video module: the program's X display and
// window (their live input shows in a child window of it), the screen's largest coordinates,
// and the disk-recorder and record-page calls their start and their single frames make. Filled
// from app/; an empty slot does nothing (a null display: no live window).
#pragma once

struct _XDisplay; // Xlib's display

struct VideoBoardHookTable {
    _XDisplay* (*display)();                 // the program's X display
    unsigned long (*window)();               // the X window of the program's regular window
    void (*screenMax)(int* maxX, int* maxY); // the screen's largest coordinates
    void (*recordFrames)(int count);         // the current disk recorder records count frames
    void (*enableDumpMenu)();                // the record page's dump buttons
    void (*enableDdrMenus)();                // the disk-recorder page
    void (*startScreens)(); // the software board's screens joined to the program's display
};
extern VideoBoardHookTable VideoBoardHooks;
