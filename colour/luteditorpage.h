// The LUT editor's page, opened from the Images page while the 10-bit log type is chosen for
// import: the conversion's values of one channel (or all three, linked) on the keypad, the three
// curves, a preview of a scan through them, sampling of black and white on the preview, and the
// LUT files (load, save, remove, apply as the image page's input LUT).
#pragma once

#include <cstdint>

struct MenuFunctionRecord;

void LutEditorInit();
void LutEditorUnInit();
// Opens the page on the image page's last file (when there is one) and reads its preview.
void LutEditorEnter();
// The preview of a file (a name in the image directory, or a path).
void LutEditorPreviewFile(const char* name);
// The shown channel's values onto the rows; the curves and the preview redrawn.
void LutEditorRefresh();
// The preview fitted into a rectangle of the window (aspect kept, centred, black around it),
// through the tables at the size it is drawn; GL current. The page's preview item draws this.
void LutEditorDrawPreviewIn(int left, int bottom, int width, int height);

// The pen and the keys the sample rows read: the pointer and the keyboard by default; tests
// script them.
struct LutEditorPenHooks {
    int (*read)(int* x, int* y); // pressed (> 0) and the window position
    int (*keys)();               // keyboard modifiers (bit 1 Control)
};
extern LutEditorPenHooks LutEditorPen;
void LutEditorPenDefaults();

// The rubber band of a Control-drag on the preview (the keyer's box lasso): called with the pen
// pressed on the preview, it traces until the pen lifts, positions mapped through the preview's
// fit below, and gives the box in frame pixels (x1, y1, x2, y2); 0 when none was drawn. Null
// until start-up fills it: a Control-press then says that sampling is not available.
struct LutEditorLassoHooks {
    int (*drag)(float box[4]);
};
extern LutEditorLassoHooks LutEditorLasso;

// The preview's fit while the sample rows run: a window position to frame coordinates (pixel
// centres on whole numbers, so rounding gives the pixel under it) and back, and whether a window
// position lies on the picture.
void LutEditorPreviewToFrame(float wx, float wy, float* fx, float* fy);
void LutEditorPreviewToWindow(float fx, float fy, float* wx, float* wy);
int LutEditorPreviewInside(float wx, float wy);
// Limits drawing to the preview's picture (the sampling box is drawn and cleared there).
void LutEditorPreviewMask();

// Samples black (0) or white (1) on the preview item at (x, y), w x h, in a modal loop: the
// press that chose the row lifts, the next press is taken. A Control-drag on the picture
// averages the codes inside the lasso's box, a plain tap takes the one pixel under it, a press
// off the picture ends the loop with nothing changed. 1 when a sample was taken.
int LutEditorSampleOn(int white, int x, int y, int w, int h);

extern char LutEditorLutName[1024];  // the LUT file's name (Load, Save, Remove, Apply)
extern char LutEditorFileName[1024]; // the previewed file
extern int32_t LutEditorShowCurve[3];
extern int32_t LutEditorShowRaw; // 1: the preview shows the codes as they are (code / 4)

extern MenuFunctionRecord LutEditorMenuFunctions[];
