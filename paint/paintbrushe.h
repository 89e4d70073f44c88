// The brush editor: the current brush shown enlarged in an edit area on screen, painted into
// with the ordinary brush, grabbed from the canvas, made grey, inverted, blurred, or generated
// from a radial profile curve (or a Gaussian), then turned into the current brush, a new brush
// or a brush file. The profile curve is a channel edited in an embedded curve editor; with
// BrushEditType not 0 the same curve is the current brush's pressure-to-opacity map.
//
// The edit image lives in the palette image's memory (BRUSH_EDIT_MEMORY bytes): an edit area
// larger than that, or under 3 pixels a side, is refused with message 147.
#pragma once

#include <cstdint>

struct Channel;
struct ChannelEditorRecord;

constexpr int BRUSH_EDIT_MEMORY = 512 * 512 * 8; // the palette image's bytes
constexpr int BRUSH_EDIT_NEW_SIZE = 128;         // side of a brush the editor makes

// Keyboard status bits the editor reads (KeyboardCheckStatus), each compared alone.
enum BrushEditKey {
    BRUSH_KEY_CONTROL = 1 << 0,
    BRUSH_KEY_A = 1 << 3,
    BRUSH_KEY_B = 1 << 4,
    BRUSH_KEY_D = 1 << 6,
    BRUSH_KEY_M = 1 << 10,
    BRUSH_KEY_P = 1 << 12,
    BRUSH_KEY_R = 1 << 13,
    BRUSH_KEY_S = 1 << 14,
    BRUSH_KEY_U = 1 << 16,
};

extern int16_t BrushEditLeft, BrushEditRight, BrushEditBottom, BrushEditTop;
extern int BrushEditType;            // 0 the curve shapes the image, else the pressure map
extern int BrushEditIOType;          // 0 brush file, 1 curve file, 2 both
extern int BrushEditChannelEditMode; // the curve editor's edit mode
extern Channel* BrushEditChn;
extern ChannelEditorRecord* BrushEditChe;
extern char BrushEditFileName[1024]; // "userbrush" at start
// The keyboard word the editor reads (KeyboardCheckStatus when null).
extern int (*BrushEditKeyStatus)();

// The edit rectangle (screen, inclusive); 0 (message, nothing changed) when it does not fit
// the palette memory or a side is under 3 pixels.
int BrushEditSetArea(int left, int right, int bottom, int top);
int BrushEditWidth();
int BrushEditHeight();
// The edit image: W x H RGBA pixels at the program depth (12 bits: value x 16), no padding.
void* BrushEditImagePixels();

void BrushEditInit();  // opens or closes the editor by BrushMenu
void BrushEditImage(); // a pen press in the edit area
void BrushEditReadRect(int x1, int y1, int x2, int y2, int w, int h);
void BrushEditRectGrab();
void BrushEditMono();
void BrushEditInvert();
void BrushEditBlur();
// Builds the edit image (or the pressure map) from the curve; keys is the keyboard word (P: a
// Gaussian, R: a rough profile).
void BrushEditMakeBrushKeys(int keys);
void BrushEditMakeBrush();
int BrushEditGaussianProfile(int distance, float width, int peak);
void BrushEditUpdate(); // the edit image into the current brush
void BrushEditNew();    // a new brush from the edit image, made current
int BrushEditLoad(const char* name);
int BrushEditSave(const char* name);

// The curve and its editor.
void BrushEditChannelInit();
void BrushEditChannelSetDefault();
void BrushEditChannelReset();
// The curve editor's place on the page (the button canvas of its menu item), then its drawing.
void BrushEditChannelPlace(int left, int right, int bottom, int top);
void BrushEditChannelDisplay();
void BrushEditChannelHandler();
void BrushEditChannelHandlerGhost();
void BrushEditSetChannelEditMode();
// The curve's value at frame f (1 the centre, 0 the rim), 0 without a curve.
float BrushEditCurve(float f);
