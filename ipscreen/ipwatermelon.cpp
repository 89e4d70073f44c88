// Chroma and luma replacement on the screen (see ipwatermelon.h).
#include "ipscreen/ipwatermelon.h"

#include <algorithm>

#include "display/kqgl.h"
#include "frame/colordepth.h"
#include "frame/rect.h"
#include "ip/ipassert.h"
#include "ip/ipcolour.h"
#include "ipscreen/ipscreen.h"

namespace {

// The colour in the space of the mode: (Y, U, V) or (H, L, S), as the screen holds them.
void Convert(IpColour16 c, int mode, int* luma, int* first, int* last) {
    const int m = ClrGetLmt();
    const int r = std::min<int>(c.r, m), g = std::min<int>(c.g, m), b = std::min<int>(c.b, m);
    if (mode == 0) {
        IP_RGB_to_YUV_Init();
        int y, u, v;
        IP_RGB_to_YUV_Pixel(r, g, b, &y, &u, &v);
        *luma = y, *first = v, *last = u; // on the screen (V, Y, U)
    } else {
        IP_RGB_to_HLS_Init();
        int h, l, s;
        IP_RGB_to_HLS_Pixel(r, g, b, &h, &l, &s);
        *luma = l, *first = s, *last = h; // on the screen (S, L, H)
    }
}

// Selects the buffer and scissors to the rectangle; the destructor restores the masks.
struct OnScreen {
    GLboolean mask[4];
    GLfloat clear[4];
    OnScreen(GLenum buffer, const Rect* rect) {
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glDrawBuffer(buffer);
        glReadBuffer(buffer);
        glScissor(rect->x1, rect->y1, getRectWidth(rect), getRectHeight(rect));
        glEnable(GL_SCISSOR_TEST);
    }
    ~OnScreen() {
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
};

void ToSpace(int mode, const Rect* rect, void* scratch) {
    if (mode == 0)
        IP_RGB_to_YUV_Screen(rect, scratch);
    else
        IP_RGB_to_HLS_Screen(rect, scratch);
}

void FromSpace(int mode, const Rect* rect, void* scratch) {
    glColorMask(1, 1, 1, 0);
    if (mode == 0)
        IP_YUV_to_RGB_Screen(rect, scratch);
    else
        IP_HLS_to_RGB_Screen(rect, scratch);
}

// Both replacements: the rectangle into the space of the mode, the change of its chroma or
// luminance, and back.
void Replace(GLenum buffer, const Rect* rect, IpColour16 colour, int mode, void* scratch,
             bool chroma) {
    IP_ASSERT_TEXT(mode == 0 || mode == 1, "0");
    OnScreen screen(buffer, rect);
    int luma, first, last;
    Convert(colour, mode, &luma, &first, &last);
    ToSpace(mode, rect, scratch);
    if (chroma) {
        // One masked clear writes the colour's chroma into every pixel.
        const float m = ClrGetLmt();
        glColorMask(1, 0, 1, 0);
        glClearColor(first / m, 0, last / m, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        // The pipeline multiplies every pixel's luminance, clamping at full intensity.
        glColorMask(0, 1, 0, 0);
        kqPixelTransfer(GL_GREEN_SCALE, (float)(luma * 2.0 / ClrGetRes()));
        kqCopyPixels(rect->x1, rect->y1, rect->x2, rect->y2, rect->x1, rect->y1, GL_COLOR);
        kqPixelTransfer(GL_GREEN_SCALE, 1.0f);
    }
    FromSpace(mode, rect, scratch);
}

} // namespace

void IP_ChromaWatermelon(GLenum buffer, const Rect* rect, IpColour16 colour, int mode,
                         void* scratch) {
    Replace(buffer, rect, colour, mode, scratch, true);
}

void IP_LumaWatermelon(GLenum buffer, const Rect* rect, IpColour16 colour, int mode,
                       void* scratch) {
    Replace(buffer, rect, colour, mode, scratch, false);
}
