// Paint GL helpers: circles, colour-matrix copies, colours, overlay, inversion, projections.
#include "paint/paintgl.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintsurface.h"

#include <cmath>
#include <initializer_list>

// Paint code reaches GL through these helpers, which draw circles, copy pixels through a colour
// matrix, convert colours at the program depth and set clips and projections. The matrix copies
// and the negative change the GL pixel pipeline for one transfer and then put the plain one back,
// since later copies and reads would pass through it too. Overlay drawing is bracketed by an enter
// and exit pair that switches context and carries the canvas's viewport and scissor across in
// file-level variables. The projection helpers take their extent from the current viewport, so the
// viewport must be set first.
float circleTable[PAINT_CIRCLE_STEPS][2];
int CircleLUTInited = 0;
int Graphics3Buffers = 0;
void (*PaintMakeDestMaskBufferHook)(PaintBuffer*, PaintBuffer*, PaintBuffer*, PaintColour,
                                    int) = nullptr;

namespace {

GLUquadric* outlineQuadric = nullptr;
GLUquadric* filledQuadric = nullptr;

// Column-major colour matrices (out = M x in).
const float monochromeMatrix[16] = {0.299f, 0.299f, 0.299f, 0, 0.587f, 0.587f, 0.587f, 0,
                                    0.114f, 0.114f, 0.114f, 0, 0,      0,      0,      1};
// Gives -x for each channel, so it needs the bias of 1 that NegatePipeline adds; without it the
// results would clamp to 0.
const float negateMatrix[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1};
const float identityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Any depth other than 8 or 12 is read as 16 bits. The limit is the last index callers may use in
// the returned table.
const float* ChannelTable(uint16_t* limit) {
    switch (ClrGetBitPerChnl()) {
    case 8: *limit = 255; return _Clr8toFloat;
    case 12: *limit = 4095; return _Clr12toFloat;
    }
    *limit = 65535;
    return _Clr16toFloat;
}

// Copy through a colour matrix: loaded for the copy, the identity again afterwards.
void MatrixCopy(const float matrix[16], GLenum read, GLenum draw, const Rect* rect) {
    kqLoadColorMatrix(matrix);
    PaintCopyPixels(read, draw, rect);
    // The callers push only colour-buffer and scissor state, so their glPopAttrib would not bring
    // the matrix back.
    kqLoadColorMatrix(identityMatrix);
}

// One set of values, overwritten by each EnterOverlay, so overlay entries must not be nested.
GLint savedScissorBox[4];
GLint savedViewport[4];
GLboolean savedScissor;

} // namespace

void PaintInitGL() {
    GLint aux = 0;
    glGetIntegerv(GL_AUX_BUFFERS, &aux);
    Graphics3Buffers = aux > 0;
}

void PaintInitCircleLUT() {
    float angle = 0;
    for (int i = 0; i < PAINT_CIRCLE_STEPS; i++) {
        circleTable[i][0] = cosf(angle);
        circleTable[i][1] = sinf(angle);
        // Two degrees in radians: entry 45 is about (0, 1) and entry 179 stands at 358 degrees, so
        // a closed outline has to return to entry 0.
        angle += 0.034906585f;
    }
    CircleLUTInited = 1;
}

// The 45 slices make each edge span 8 degrees. The push and translate act on whichever matrix is
// current, so callers need the model-view mode.
void p_drawDisk(GLUquadric* quadric, float x, float y, float inner, float outer) {
    if (!quadric || inner < 0 || outer <= 0) return;
    glPushMatrix();
    glTranslatef(x, y, 0);
    gluDisk(quadric, inner, outer, 45, 1);
    glPopMatrix();
}

void PaintCirc(float x, float y, float radius) {
    if (!outlineQuadric) {
        outlineQuadric = gluNewQuadric();
        if (!outlineQuadric) return;
        gluQuadricDrawStyle(outlineQuadric, GLU_SILHOUETTE);
    }
    // Equal radii shrink the disk to its rim, which the silhouette style draws as lines.
    p_drawDisk(outlineQuadric, x, y, radius, radius);
}

void PaintFilledCirc(float x, float y, float radius) {
    if (!filledQuadric) {
        filledQuadric = gluNewQuadric();
        if (!filledQuadric) return;
        gluQuadricDrawStyle(filledQuadric, GLU_FILL);
    }
    glPushAttrib(GL_POLYGON_BIT);
    // The quadric's fill style only emits polygons; a caller's line polygon mode would still draw
    // them as outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    p_drawDisk(filledQuadric, x, y, 0, radius);
    glPopAttrib();
}

void PaintMonochromeBuffer(GLenum read, GLenum draw, const Rect* rect) {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 0);
    PaintScissor(rect);
    MatrixCopy(monochromeMatrix, read, draw, rect);
    glPopAttrib();
}

void PaintMonoRedIntoAlpha(GLenum read, GLenum draw, const Rect* rect, float scale) {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_BLEND);
    glColorMask(0, 0, 0, 1);
    PaintScissor(rect);
    // Only the fourth row matters, as the colour mask blocks red, green and blue. White at scale
    // 0.5 gives alpha 0.5, and the source's own alpha adds nothing.
    float m[16] = {1, 0, 0, 0.299f * scale, 0, 1, 0, 0.587f * scale,
                   0, 0, 1, 0.114f * scale, 0, 0, 0, 0};
    MatrixCopy(m, read, draw, rect);
    glPopAttrib();
}

namespace {

// The negative's pipeline: the negate matrix with a bias of 1 after it, or the plain one.
void NegatePipeline(bool on) {
    // The bias is applied after the matrix, so 0.25 becomes -0.25 and then 0.75.
    kqLoadColorMatrix(on ? negateMatrix : identityMatrix);
    for (GLenum b : {GL_POST_COLOR_MATRIX_RED_BIAS, GL_POST_COLOR_MATRIX_GREEN_BIAS,
                     GL_POST_COLOR_MATRIX_BLUE_BIAS, GL_POST_COLOR_MATRIX_ALPHA_BIAS})
        kqPixelTransfer(b, on ? 1.0f : 0.0f);
}

} // namespace

// A missing buffer, or no tiles, leaves the destination as it was. The area of glBuffer used for
// the transfer is overwritten.
void PaintNegateMemoryBuffer(PaintBuffer* source, PaintBuffer* destination, GLenum glBuffer) {
    if (!source || !destination || !source->Fh.buffer || !destination->Fh.buffer) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 1);
    // Reads go through the colour pipeline too: the negative is taken on the way to the screen
    // only, else the read would turn it back.
    for (int tile = TileFirst(); tile <= TileLast() && TileGetNbTiles() > 0; tile++) {
        NegatePipeline(true);
        PaintDisplayTile(source, glBuffer, tile);
        NegatePipeline(false);
        PaintReadTile(glBuffer, destination, tile);
    }
    glPopAttrib();
}

// Values over the depth's limit take its last entry, so 300 at 8 bits reads entry 255 instead of
// running past the table.
void PaintColourToFloat(PaintColour c, float out[4]) {
    uint16_t limit;
    const float* t = ChannelTable(&limit);
    const uint16_t v[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; i++)
        out[i] = t[v[i] > limit ? limit : v[i]];
}

void p_setColorRGBA(PaintColour colour) {
    float f[4];
    PaintColourToFloat(colour, f);
    glColor4f(f[0], f[1], f[2], f[3]);
}

void PaintSetClearColorRGBA(PaintColour colour) {
    float f[4];
    PaintColourToFloat(colour, f);
    glClearColor(f[0], f[1], f[2], f[3]);
}

void p_setColor(const PaintColour* colour) {
    p_setColorRGBA(*colour);
}

void p_setColorCpack(uint32_t packed) {
    // Red is the top byte at every program depth: 0xFF800040 gives 255, 128, 0, 64.
    const GLubyte c[4] = {GLubyte(packed >> 24), GLubyte(packed >> 16 & 255),
                          GLubyte(packed >> 8 & 255), GLubyte(packed & 255)};
    glColor4ubv(c);
}

void PaintSetClearColorCpack(uint32_t packed) {
    glClearColor(_Clr8toFloat[packed >> 24], _Clr8toFloat[packed >> 16 & 255],
                 _Clr8toFloat[packed >> 8 & 255], _Clr8toFloat[packed & 255]);
}

float p_getColourScale() {
    // 100 percent gives 255 at 8 bits and 4095 at 12; 50 percent at 8 bits gives 127.5, so
    // rounding is left to the caller.
    const int bits = ClrGetBitPerChnl();
    return bits == 12 || bits == 16 ? 40.95f : 2.55f;
}

int FrameHeaderGetSizeInByte(const FrameHeader* fh) {
    return ClrGetBytePerPixel(fh->fmt) * fh->width * fh->height;
}

void PaintGetDestinationBuffer(PaintBuffer** out) {
    switch (MaskMode) {
    case PAINT_MASK_OFF:
    case PAINT_MASK_USE: *out = PaintDestinationPBuf; return;
    case PAINT_MASK_DRAW:
        // The hook runs on every request in this mode; with none set, the buffer is handed out
        // with its present contents.
        if (PaintMakeDestMaskBufferHook)
            PaintMakeDestMaskBufferHook(PaintDestinationPBuf, PaintDestMaskBufferPBuf,
                                        PaintMaskPBuf, MaskColor, 1);
        *out = PaintDestMaskBufferPBuf;
        return;
    }
    *out = nullptr;
}

void EnterOverlay() {
    // Read before drawmode switches context, since afterwards the queries would answer for the
    // overlay instead of the canvas.
    savedScissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, savedScissorBox);
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    drawmode(PUPDRAW); // the overlay window's own context: the canvas surface stays bound here
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    // Must come before PaintOrtho2D, which builds its projection from the current viewport.
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glDrawBuffer(GL_FRONT);
    PaintOrtho2D(0, 0);
    if (savedScissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(savedScissorBox[0], savedScissorBox[1], savedScissorBox[2], savedScissorBox[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glIndexMask(~0u);
    glLineStipple(1, 0xFFFF);
    glMatrixMode(GL_MODELVIEW);
}

void ExitOverlay() {
    // Popped before the switch back because the attribute stack belongs to the context it was
    // pushed in.
    glPopAttrib();
    drawmode(NORMALDRAW);
}

void ClearOverlay() {
    EnterOverlay();
    GraphicsScreenMask();
    XG_OverlayClearIndex(0);
    glClear(GL_COLOR_BUFFER_BIT);
    ExitOverlay();
}

void EnterRGBInvert() {
    // The core logic op: every GL since 1.1 has it, so no extension is asked for.
    glDisable(GL_BLEND);
    glEnable(GL_COLOR_LOGIC_OP);
    // The current colour plays no part: an 8-bit 0x30 becomes 0xCF, and a second drawing makes it
    // 0x30 again.
    glLogicOp(GL_INVERT);
}

// Leaves the scissor test on, so callers that need the old clip push GL_SCISSOR_BIT first.
void PaintScissor(const Rect* rect) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect->x1, rect->y1, getRectWidth(rect), getRectHeight(rect));
}

void PaintScissorCanvas(int tile, int zoomed) {
    const Rect* canvas = PaintGetCanvas(tile, zoomed);
    // With no canvas for the tile, the previous scissor stays in force.
    if (canvas) PaintScissor(canvas);
}

void PaintHideWindow() {
    if (PaintGID == -1 || PaintGID == WindowGID) return;
}

void PaintUnhideWindow() {
    if (PaintGID == -1 || PaintGID == WindowGID) return;
}

void PaintViewport() {
    // The maxima are the last pixel positions, hence the added 1.
    glViewport(0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1);
}

void PaintOrtho2D(float dx, float dy) {
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, in window coordinates. A viewport at x 100, 200 wide, with dx 10
    // spans 110 to 310, so the drawing moves 10 pixels left.
    gluOrtho2D(v[0] + dx, v[0] + dx + v[2], v[1] + dy, v[1] + dy + v[3]);
    glMatrixMode(GLenum(mode));
}

void PaintScreen(float dx, float dy) {
    glPushAttrib(GL_TRANSFORM_BIT);
    PaintViewport();
    PaintOrtho2D(dx, dy);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Moves whole-number coordinates off the pixel edges, where rounding could put lines and fills
    // on either neighbour.
    glTranslatef(0.375f, 0.375f, 0);
    // Brings back the matrix mode only; the viewport and both matrices stay as set here.
    glPopAttrib();
}

void EnterPicking(int size) {
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    PaintViewport();
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    PointerRead();
    // The pick matrix must be multiplied in before the projection, so that it enlarges the size by
    // size pixels around the pointer to fill the view. The projection stays this way until the
    // caller sets another.
    gluPickMatrix(PointerX, PointerY, size, size, v);
    gluOrtho2D(v[0], v[0] + v[2], v[1], v[1] + v[3]);
    glMatrixMode(GLenum(mode));
}
