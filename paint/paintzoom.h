// The paint canvas's view: zoom and pan (the canvas read back first, so nothing painted on the
// screen is lost, and rebuilt for the new view after), the operator's save and restore of the
// picture or mask into the save buffers, the quick preview of a buffer on the canvas, the keys
// that zoom and pan while a shape is being created, and the disk recorder's preview.
#pragma once

constexpr int KEYSTATUS_ALT_ALONE = 4;
constexpr int KEYSTATUS_SPACE = 1 << 21;

void PaintZoomIn();
void PaintZoomOut();
void PaintZoomHome();
// The canvas and the tiles again for the current view (after a zoom or a pan).
void PaintRefreshCanvas();
void PaintPan();
// 0 when the pen left the canvas (the pan ends), else 1.
int PaintPanInteractive(int waitForPress, int redrawMenus);
int PaintZoomPanWhileCreating();
// Save and restore of the picture (or, with Alt alone, the other save buffer); altAlone is the
// modifier state the rows read. Restore drops painting not yet read back. 0 when refused.
int PaintSaveCanvas(int altAlone);
int PaintRestoreCanvas(int altAlone);
// Source: 0 destination, 1 front, 2 back, 3 save picture, 4 the mask (made grey). Wait mode 1
// waits for the pen's release, else for key's. 0 when refused (no work buffer).
int PaintPreviewBuffer(int waitMode, int key, int source);
void PaintMenuPreviewBuffer();
// The disk recorder's preview of its record window (null until video I/O is in the program).
extern void (*PaintDdrStartPreviewHook)();
void PaintPreviewFromDdr();
