// Drawing pastes and paste strokes with GL: a paste centred on a window position, scaled,
// sheared, with an overall opacity, in its own colours or in a fixed colour under its alpha, by
// one textured polygon, by a full pixel mesh or by a quick mesh through every n-th pixel; and
// the paste strokes of the geometry with their drop shadows (hard and soft), extrusions, emboss,
// silhouette and the ten blend types with the canvas.
#pragma once

#include "frame/rect.h"
#include "paint/painttransform.h"
#include "strokes/paste.h"

struct PaintStroke;
struct PaintStrokeStrategy;

// {r, g, b, a}, components 0 to 1.
struct PasteColour {
    float c[4];
};
constexpr PasteColour PASTE_WHITE_NO_ALPHA = {{1, 1, 1, 0}}; // clrWhiteNoAf
constexpr float PASTE_SHEAR_EPSILON = 0.0001f;

// ---- Pastes ----
void PaintDrawPaste(PasteRecord* paste, float x, float y, int useColour, PasteColour colour,
                    int opacity, float scaleX, float scaleY, float shearX, float shearY,
                    int useCorrected, int texture);
void p_drawPasteTexture(PasteRecord* paste, float x, float y, int useColour, PasteColour colour,
                        int opacity, float scaleX, float scaleY, float shearX, float shearY,
                        int useCorrected);
void p_drawPastePixels(PasteRecord* paste, float x, float y, int useColour, PasteColour colour,
                       int opacity, float scaleX, float scaleY, float shearX, float shearY,
                       int useCorrected);
void p_objectDrawQuickQuad(PasteRecord* paste, int step, float x, float y, int useColour,
                           PasteColour colour, int opacity, float scaleX, float scaleY,
                           float shearX, float shearY, int useCorrected);
// Vertex pairs the last mesh drawing emitted (the tests and the benchmark count them).
extern long PasteMeshPairs;

// ---- Paste strokes ----
// The paste's corrected copy made for a setup name: 1 when it holds that setup's result, 0 to
// draw uncorrected. Empty until the colour correction of pastes joins (pastes are then drawn
// uncorrected).
extern int (*PasteCorrectHook)(const char* setupName, PasteRecord* paste);
int p_correctPaste(const char* setupName, PasteRecord* paste);

void p_drawPasteStroke(PaintStroke* s, int tile, PaintStrokeStrategy* st, const float colour[4],
                       const Rect* window, const PaintMatrix* windowMatrix);
void p_drawPasteWireFrame(PaintStroke* s, int tile, PaintStrokeStrategy* st, const float colour[4],
                          PasteRecord* paste);
void p_drawPasteEffects(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st,
                        const float colour[4], int shadow, int extrude, int extrudeColour);
void p_drawPasteShadow(PaintStroke* s, int tile, PasteRecord* paste, const float colour[4],
                       PaintStrokeStrategy* st);
void p_drawPasteSoftShadow(PaintStroke* s, int tile, PasteRecord* paste, const float colour[4],
                           int softness, PaintStrokeStrategy* st);
void p_drawPasteExtrude(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st,
                        const float colour[4], int extrudeColour);
void p_drawPasteBlend(PaintStroke* s, int tile, PasteRecord* paste, const float colour[4],
                      PaintStrokeStrategy* st);
void p_getEmbossDirection(const PaintStroke* s, int* dx, int* dy, int* offset);
void p_drawPasteSilhouette(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st,
                           const float colour[4]);
void p_drawPasteEmboss(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st);
void p_drawPasteEmbossPass(PaintStroke* s, int tile, PasteRecord* paste, PaintStrokeStrategy* st,
                           float dx, float dy, float colourScale);
// The number of extrusion copies between two window points at a viewer zoom.
int p_pasteExtrudeSteps(float x0, float y0, float x1, float y1, float zoom);

// Fills the paste entries of the stroke drawing and the stroke model (the paste size of a box).
void PasteInstallHooks();
