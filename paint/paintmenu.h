// The paint page's menu: the names of every row the page's menu file places, the stand-in rows
// for those whose module is not in the program yet, the switches between the sub-menus (raster
// paint, graphics, cut and paste, library, setup), the mode rows, the resets of groups of
// settings, and play of the painted clip.
#pragma once

struct MenuFunctionRecord;

// Every row name of the paint page's menu, ended by null.
extern const char* const PaintMenuRowNames[];
// A row for every name above that shows "not available" and changes nothing; registered in the
// slot that only fills gaps, so the real row of a module wins wherever one exists.
MenuFunctionRecord* PaintMenuWaitingFunctions();
constexpr int PAINT_MSG_NOT_AVAILABLE = 161;

extern int PaintMenuPage; // which page of a sub-menu's rows is up (0..2)

// Sub-menu switches (the tab rows).
void SetPaintMenuPaint();
void SetPaintMenuSetup();
void SetPaintMenuGraphics();
void SetPaintMenuCutPaste();
void SetPaintMenuLibrary();

// Mode rows: they take the picked row's value.
void SetupModeChange(int picked);
void CanvasModeChange(int picked);
void PaintEditSubModeChange();
void AutoPaintUserChange(int picked);

// The setting groups the resets put back.
void p_resetMediumSettings();
void p_resetDisplaySettings();
void p_resetRollSettings();
void p_resetFillSettings();
void p_resetAutoPaintSettings();
void p_resetLineSettings();
// The resets behind a confirmation (confirm null or answering 0: error 10, nothing changed).
void PaintResetAll(int (*confirm)());
void PaintResetCanvasConfirm(int (*confirm)());
void PaintResetAutoConfirm(int (*confirm)());
void PaintResetFillConfirm(int (*confirm)());
void PaintResetGeomConfirm(int (*confirm)());
void PaintResetRollConfirm(int (*confirm)());

void PaintSetPrepareBufferDirtyFlag(int flag);
int PaintIsPrepareBufferDirty();

// The player of the edit pages (start-up fills it): plays the destination clip and calls onReturn
// when play ends. Null: play says "not available".
extern void (*PaintPlayDestinationHook)(void (*onReturn)(), int saveBuffers);
// Play of the destination clip: buffers written out and the modes off first; the end callback
// brings the frame back.
void PaintPlayStart();
void PaintPlayEnd();

// The rows of this module, added to the page's table.
MenuFunctionRecord* PaintMenuRows();

// Settings that only their rows set; the modules that paint read them.
struct PaintNumeric;
struct PaintFloatNumeric;
extern int PaletteType;      // the palette strip shows the palette picture (0) or the reveal (1)
extern int PaintPlayOn;      // play of the painted clip is running (shown, not pressed)
extern int PaintLibraryMode; // the library rows' mode: load 0, save 1, remove 2, grab 3
extern PaintNumeric ImpressionSamplesNumeric;   // dabs the impression medium takes per stroke
extern PaintNumeric PaintAutoGainNumeric;       // softness percent of the auto mask
extern PaintFloatNumeric PaintLineAngleNumeric; // the angle a constrained line snaps to
// The numerics' values handed to the settings the painting reads.
void PaintAutoGainChanged();
void PaintLineAngleChanged();

// Key-frame stepping: the frame of the paint channels' key before or after the current frame,
// or 0 when there is none in that direction.
int PaintKeyFrameBefore(int frame);
int PaintKeyFrameAfter(int frame);
// Roll back, save and go to the key before or after the current frame; nothing without one.
// A key beyond the last frame makes the clip that long.
void PaintPreviousKey();
void PaintNextKey();
