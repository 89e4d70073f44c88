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

// The rubber band of a Control-drag on the preview (the keyer's box lasso): runs the drag and
// gives its box in window coordinates; 0 when there was none. Null until the keyer fills it:
// the sample items then say that sampling is not available.
struct LutEditorLassoHooks {
    int (*drag)(int* x1, int* y1, int* x2, int* y2);
};
extern LutEditorLassoHooks LutEditorLasso;
// Samples black (0) or white (1) through the lasso over the preview item at (x, y), w x h.
void LutEditorSampleOn(int white, int x, int y, int w, int h);

extern char LutEditorLutName[1024];  // the LUT file's name (Load, Save, Remove, Apply)
extern char LutEditorFileName[1024]; // the previewed file
extern int32_t LutEditorShowCurve[3];
extern int32_t LutEditorShowRaw; // 1: the preview shows the codes as they are (code / 4)

extern MenuFunctionRecord LutEditorMenuFunctions[];
