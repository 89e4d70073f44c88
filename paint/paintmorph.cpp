// The morph medium: the square under the pen at the stroke's start becomes the texture of a
// disc-shaped triangle fan whose centre follows the pen while its rim stays put.
#include "display/displayhooks.h"
#include "display/kqgl.h"
#include "frame/colordepth.h"
#include "paint/paintbrush.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintgl.h"
#include "paint/paintpainters.h"
#include "paint/paintpaintersint.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"

#include <cmath>
#include <vector>

// Paints the morph stroke by texture-mapping a 32-sided disc whose texture coordinates stay fixed
// while one vertex, the shared centre, moves. Both stroke entry points run the same routine, which
// has the setup capture the picture under the pen once and then redraws the whole disc from that
// capture at each dab. The shared centre position accumulates pen movement between dabs, and each
// setup puts it back in the middle. The setup also scales the GL texture matrix, which the stroke
// must reset when it finishes.
float MorphBrushShape[33][2];

namespace {

const float centreTexture[2] = {0.5f, 0.5f};
float centre[2] = {0.5f, 0.5f};
GLuint morphTexture = 0;

} // namespace

using namespace paintpainters;

// Point 32 repeats point 0 to close the ring, so that triangle i can use points i and i + 1 up to
// i = 31. Point 0 is (1, 0.5), and its nonzero x tells PaintMorphSetup that the table is filled.
void PaintInitMorphShape() {
    for (int i = 0; i <= 32; i++) {
        const double a = 2 * M_PI * double(float(i) / 32.0f);
        MorphBrushShape[i][0] = float(0.5 + 0.5 * std::cos(a));
        MorphBrushShape[i][1] = float(0.5 + 0.5 * std::sin(a));
    }
}

// Exact powers come back unchanged, and 50 gives 64. The bound on p stops the shift at the top
// bit; without it p would become 0 and the loop would never end.
unsigned PaintNextPowerOfTwo(unsigned n) {
    if (n == 0) return 0;
    unsigned p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Returns the disc's radius and stores half the texture's side. A size of 50 gives radius 50 in a
// half of 64; a size of 300 is capped to a half of 256 and radius 255.
int PaintMorphTextureSize(int s, int* half) {
    int h = int(PaintNextPowerOfTwo(unsigned(s < 1 ? 1 : s)));
    if (h > 256) h = 256;
    *half = h;
    return h >= s ? s : h - 1;
}

int PaintMorphSetup(const Rect* canvas, Rect* q) {
    if (MorphBrushShape[0][0] == 0) PaintInitMorphShape();
    if (morphTexture) glDeleteTextures(1, &morphTexture);
    glGenTextures(1, &morphTexture);
    glBindTexture(GL_TEXTURE_2D, morphTexture);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    int h;
    const int r = PaintMorphTextureSize(BrushSizeNumeric.value, &h);
    *q = {PointerX - h, PointerY - h, PointerX + h - 1, PointerY + h - 1};
    // Four channels of two bytes for each pixel of the 2h by 2h square, which is enough for either
    // depth; 8-bit pictures fill only the first half.
    std::vector<uint8_t> image(size_t(2 * h) * 2 * h * 4 * 2);
    if (PaintShow) {
        PaintReadBrushImage(canvas, q, image.data(), WipeColor, GL_BACK, nullptr, 1);
    } else if (MaskMode == PAINT_MASK_DRAW) {
        const uint16_t g = uint16_t(int((ClrGetLmt() / 100 + 0.5) * PaintMaskNumeric.value));
        PaintReadBrushImage(canvas, q, image.data(), {g, g, g, g}, GL_BACK, nullptr, 1);
    } else {
        PaintReadBrushImage(canvas, q, image.data(), WipeColor, GL_FRONT, nullptr, 1);
    }
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    const bool eight = ClrGetBitPerChnl() == 8;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, eight ? GL_RGBA8 : GL_RGBA12, 2 * h, 2 * h, 0, GL_RGBA,
                 eight ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT, image.data());
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_TEXTURE);
    // Shrinks texture coordinates about the middle, so the disc samples only radius r of the
    // larger square. With r = 50 and h = 64, coordinate 1 becomes 0.890625, which is texel 114 of
    // 128, or 50 from the middle.
    glTranslatef(0.5f, 0.5f, 0);
    glScalef(float(r) / float(h), float(r) / float(h), 1);
    glTranslatef(-0.5f, -0.5f, 0);
    glMatrixMode(GLenum(mode));
    centre[0] = centre[1] = 0.5f;
    glPopAttrib();
    return r;
}

namespace {

void MorphStroke(const PaintContext* c, const Rect* canvas, bool maskDraw) {
    const bool show = !maskDraw && c->show;
    // Taken before any state changes, so a refused stroke leaves the cursor hook and the modified
    // flags as they were.
    Temp t(show || maskDraw);
    if (t.missing) return Refused("no temporary buffer for the stroke");
    auto cursor = displayHooks.cursorFunction;
    displayHooks.cursorFunction = nullptr;
    if (maskDraw)
        MaskModified = ScreenModified = 1;
    else
        CanvasModified = ScreenModified = 1;
    const GLenum a = maskDraw || show ? GL_BACK : GL_FRONT;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT |
                 GL_TEXTURE_BIT);
    PaintSetDrawBuffer(a);
    PaintSetReadBuffer(a);
    PaintScissor(canvas);
    Rect q;
    const int r = PaintMorphSetup(canvas, &q);
    const int x0 = PointerX, y0 = PointerY;
    const bool use = !maskDraw && c->mask_mode == PAINT_MASK_USE;
    // Puts the mask into the alpha plane alone, where the blending of each dab reads it.
    if (use && PaintMaskPBuf) {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        glColorMask(0, 0, 0, 1);
        kqRewireChnls(8);
        PaintDisplayCanvas(PaintMaskPBuf, a, TILE_DUMMY, 1);
        kqUnwireChnls();
        glPopAttrib();
    }
    glColorMask(1, 1, 1, 0);
    SpacingOff spacing;
    DabLoop([&] {
        // Coordinates are in disc widths of 2r pixels, so dividing by r moves the centre two
        // pixels for each pen pixel: with r = 50, a move of 5 adds 0.1, or 10 pixels.
        centre[0] += float(PointerDeltaX) / float(r);
        centre[1] += float(PointerDeltaY) / float(r);
        const float d = float(std::hypot(double(centre[0] - 0.5f), double(centre[1] - 0.5f)));
        // Holds the centre within 0.45 of the middle, inside the rim at 0.5, so no triangle folds
        // over. A centre at x = 1.1 is pulled back to 0.95.
        if (d > 0.45f)
            for (float& v : centre)
                v = (v - 0.5f) * 0.45f / d + 0.5f;
        glEnable(GL_TEXTURE_2D);
        glPushMatrix();
        // Texels must land on pixel centres, or the linear magnification blurs a disc that did
        // not move: take out the screen matrix's pixel-centre offset.
        GLfloat mv[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        glTranslatef(std::floor(mv[12]) - mv[12], std::floor(mv[13]) - mv[13], 0);
        glTranslatef(float(x0), float(y0), 0);
        glScalef(float(2 * r), float(2 * r), 1);
        glTranslatef(-0.5f, -0.5f, 0);
        glColor4f(1, 1, 1, 0);
        PaintSetDrawBuffer(a);
        if (!maskDraw) PaintSetReadBuffer(a);
        if (use) {
            glEnable(GL_BLEND);
            // Alpha 1 keeps the existing picture and alpha 0 takes the morph; 0.25 mixes three
            // quarters morph with one quarter picture. Alpha writes are off, so the mask survives
            // from dab to dab.
            glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        }
        if (!maskDraw) glColorMask(1, 1, 1, 0);
        for (int i = 0; i < 32; i++) {
            glBegin(GL_POLYGON);
            glTexCoord2fv(centreTexture), glVertex2fv(centre);
            glTexCoord2fv(MorphBrushShape[i]), glVertex2fv(MorphBrushShape[i]);
            glTexCoord2fv(MorphBrushShape[i + 1]), glVertex2fv(MorphBrushShape[i + 1]);
            glEnd();
        }
        glDisable(GL_BLEND);
        glPopMatrix();
        glDisable(GL_TEXTURE_2D);
        if (maskDraw)
            OverlayRefresh(c, canvas, &q, t.b);
        else if (show)
            ShowTail(c, canvas, &q, t.b);
    });
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_TEXTURE);
    // The attribute stack doesn't hold matrices, so the setup's scale has to be cleared here or it
    // would multiply into the next stroke's.
    glLoadIdentity();
    glMatrixMode(GLenum(mode));
    glPopAttrib();
    PaintSetupBrushTexture();
    displayHooks.cursorFunction = cursor;
}

} // namespace

void PaintMorphStroke(const PaintContext* c, const Rect* canvas) {
    MorphStroke(c, canvas, false);
}

void PaintMorphMaskDrawStroke(const PaintContext* c, const Rect* canvas) {
    MorphStroke(c, canvas, true);
}
