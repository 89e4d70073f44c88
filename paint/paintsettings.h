// The paint page's settings changed one at a time from its menu: the medium and the custom
// medium, the paint filter, the stamp preview and pick, the five paint sets, the brush size
// steps, the paper buttons, the geometry-type strip, the text string and the stepping of the
// selected stroke; and the palette with its colour boxes (paintcolourbox.cpp). Each change goes
// to the strokes in the geometry menu and re-prepares the reveal elsewhere.
#pragma once

#include "frame/rect.h"
#include "menu/menu.h"
#include "paint/paintstate.h"

#include <cstdint>

extern int PaintSetEditFlag; // set editing: leaving a set stores the settings into it
extern int PaintPaper, PaintStampMediumDummy;
extern int16_t PaintSizeStepMinimum; // 5: the smallest size of the steps, and where down wraps

// The filter setup loaded into PaintFilterGroup from a path of the filter library; null while
// the filter module is absent (the switch then says "not available").
extern void (*PaintFilterLoadHook)(const char* path);
// The strokes' setting codes the page's changes are handed over with.
enum PaintStrokeSetting {
    PAINT_SETTING_BRUSH = 0,
    PAINT_SETTING_SIZE = 2,
    PAINT_SETTING_MEDIUM = 19,
    PAINT_SETTING_COLOUR = 38,
    PAINT_SETTING_COLOUR_1 = 39,
    PAINT_SETTING_COLOUR_0 = 40,
    PAINT_SETTING_FILTER = 44,
    PAINT_SETTING_TEXT = 68,
};
// The strokes' update entry through its hook; nothing while the strokes module is absent.
void PaintUpdateStrokes(int setting, int a, int b, int c);

void InitMedium();
void InitCustomMedium();
void p_checkMedium();
void PaintToggleFilter();
void PaintSetEdit();
void PaintChangeSetting();
void PaintIncSize();
void PaintDecSize();
// The size steps alone: the next size up or down from size within [5, maximum].
int PaintSizeStepUp(int size, int maximum);
int PaintSizeStepDown(int size, int maximum);
void PaintDecSelection();
void PaintIncSelection();
void p_selectStrokeByNumber();
void p_setGeometryTypeFromIcon();
void PaintTextStringEdit(const char* text);
void InitPapers();
void InitPaper();
void PaintPapers();
void DisplayPaintPapers();
void PaintPapersScroll();
void PaintDisplayStampImage();
void PaintPickStamp();
void p_loadStampAt(int16_t x, int16_t y);

// ---- The brush strip ----

struct ScrollButtonRecord;
extern ScrollButtonRecord BrushesButton; // the strip: its tiles are the loaded brushes
extern int PaintBrushChoice;             // the brush row's value (PaintBrush as a menu value)
// The strip's action: PaintBrush becomes current (the open brush editor follows it).
void InitBrushMenu();
// Pick, draw and scroll of the strip; a tap on the current brush in the raster menu opens or
// closes the brush editor.
void PaintBrushes();
void DisplayPaintBrushes();
void PaintBrushesScroll();
// The brush row: the brush of its value becomes current; a number past the table changes nothing.
void PaintBrushPicked();

// ---- Palette and colour boxes ----

extern int SwipeY, Swipe3Y;
extern int16_t PaletteGraduatedRight; // right edge of the graduated box: bounds the swipe
// Tap or hold: the pen held for 0.2 s after the press is a hold. A test may put its own here.
extern int (*PaintPenHeld)();
// The keyboard word the palette and the set choice read (KeyboardCheckStatus when null).
extern int (*PaintSettingsKeyStatus)();
constexpr int PAINT_KEY_S = 0x4000; // keyboard status bit of the S key

void p_prepareColourMedia();
void p_pickColourAt(int16_t x, int16_t y);
// The paint colour from one pixel value of the front buffer as it is read at the program depth.
PaintColour PaintColourFromPixel(const void* pixel, int bits);
void PaletteColorBox();
void PaintPalette();
void PaintColorBox(int16_t phase);
void PaintPaletteGhost();
// 1 when this pen position flips the button rows (and remembers y either way).
int p_checkPaletteSwipe(int x, int y);
void p_toggleSwipe();
void p_resetSwipeTrack();
void DisplayBrushImage();
void BrushImageGhost();
void BrushPressureUpdate();
void BrushPressureReset();
// The 101 levels of the pressure curve (0..255) as BrushPressureUpdate samples them.
void PaintPressureLevels(float (*curve)(float t), uint32_t levels[101]);

void PaintDisplayColorBox();
void PaintDisplayPaletteStrip();
// The page's rows of these settings (ended by a row without a name); the strokes module joins
// its library rows to them in the table registered at FLEX_PAINT_SETTINGS.
MenuFunctionRecord* PaintSettingsRows();

// Redraw of the graduated colour box (boxes 0 and 1 are its ends; the page's own redraw of its
// row unless a test puts another here) and the abandon of the colour picker opened on the paint
// colour (the colour module's abort, filled at start-up; null without it).
extern void (*PaintGraduatedBoxRedraw)();
extern void (*PaintColourPickerAbort)();

// ---- The graduated box, the wipe colour and the auto mask's colours ----

extern Rect GraduatedBoxRect;     // where the graduated box was drawn last
extern int PaletteGraduatedDummy; // the value the graduated box's row is redrawn by
// Draw function of the graduated box: a vertical ramp from box 1 at the bottom to box 0 at the
// top.
void PaintDisplayGraduatedBox();
// Pressing or dragging along the ramp takes the colour under the pen (the stamp medium loads
// the stamp there instead) until the pen lifts; the previous colour is kept for the colour rows.
void PaletteGraduatedBox();
// The colour just taken becomes the wipe colour; the paint colour gets its previous value back.
void PaintWipeColorBox();
// Picks one of the auto mask's two colours from the screen: the next press's pixel.
void PaintAutoMaskColour1();
void PaintAutoMaskColour2();
// Stores a pixel read at the program depth as auto mask colour slot (0 or 1).
void PaintSetAutoMaskColour(int slot, const void* pixel, int bits);
