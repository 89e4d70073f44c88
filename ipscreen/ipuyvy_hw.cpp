// The graphics path of 4:2:2 to RGB: the image is drawn twice through the colour matrix, each
// 4:2:2 pair (U, Y0, V, Y1 read as one RGBA pixel) widened to two screen pixels; the first draw
// makes every pixel from Y0, the second, blended by a destination alpha that marks the right
// pixel of every pair, replaces the right pixels with their Y1 result. The rectangle is then
// read back as RGB.
#include "ipscreen/ipscreen.h"

#include "ip/ipuyvy.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "frame/colordepth.h"
#include "ip/ipassert.h"

namespace {

// The biases taken off the bytes before the matrix: U and V centred on 0, Y from 16.
constexpr float kChromaBias = -0.5f, kLumaBias = -16.0f / 255.0f;
constexpr float kY = 1.164398f;

// Column-major (out = m x (U', Y0', V', Y1')); alpha out is 0. The first makes R, G, B of the
// left pixel from Y0, the second those of the right pixel from Y1, with the pair's U and V.
constexpr float kLeftPixel[16] = {0,         -0.391998f, 2.018402f, 0, kY, kY, kY, 0,
                                  1.596603f, -0.813202f, 0,         0, 0,  0,  0,  0};
constexpr float kRightPixel[16] = {0,         -0.391998f, 2.018402f, 0, 0,  0,  0,  0,
                                   1.596603f, -0.813202f, 0,         0, kY, kY, kY, 0};
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void SetBiases(float chroma, float luma) {
    kqPixelTransfer(GL_RED_BIAS, chroma);  // U
    kqPixelTransfer(GL_GREEN_BIAS, luma);  // Y0
    kqPixelTransfer(GL_BLUE_BIAS, chroma); // V
    kqPixelTransfer(GL_ALPHA_BIAS, luma);  // Y1
}

void CheckRect(int x1, int y1, int x2, int y2) {
    IP_ASSERT(ClrGetBitPerChnl() == CLR_8_BITS);
    IP_ASSERT(x2 >= x1 && y2 >= y1);
    IP_ASSERT(((x2 - x1 + 1) % 2) == 0);
}

} // namespace

void IP_UYVY_to_RGB_Hardware_Start(GLenum buffer, int x1, int y1, int x2, int y2) {
    CheckRect(x1, y1, x2, y2);
    glScissor(x1, y1, x2 - x1 + 1, y2 - y1 + 2);
    glEnable(GL_SCISSOR_TEST);
    glDrawBuffer(buffer);
    glReadBuffer(buffer);

    // Alpha 0 everywhere, 1 in the columns of the right pixel of every pair.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glPushAttrib(GL_CURRENT_BIT);
    glColor4f(1, 1, 1, 1);
    kqPushPixelCoord();
    glCallList((x1 & 1) ? GraphicsPatternEvenColumnsList : GraphicsPatternOddColumnsList);
    glRecti(x1, y1, x2 + 1, y2 + 1);
    glCallList(GraphicsPatternOffList);
    kqPopPixelCoord();
    glPopAttrib();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void IP_UYVY_to_RGB_Hardware(const void*, int x1, int y1, int x2, int y2, const void* uyvy,
                             void* rgb) {
    CheckRect(x1, y1, x2, y2);
    const int pairs = (x2 - x1 + 1) / 2, rows = y2 + 1 - y1;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);

    // The image's first row at the top (y2), each pair two pixels wide.
    SetBiases(kChromaBias, kLumaBias);
    glPixelZoom(2, -1);
    kqLoadColorMatrix(kLeftPixel);
    kqDrawPixels(x1, y2 + 1, x1 + pairs - 1, y2 + rows, GL_RGBA, GL_UNSIGNED_BYTE, uyvy);
    kqLoadColorMatrix(kRightPixel);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    GLint srcFactor, dstFactor;
    glGetIntegerv(GL_BLEND_SRC, &srcFactor);
    glGetIntegerv(GL_BLEND_DST, &dstFactor);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glEnable(GL_BLEND);
    kqDrawPixels(x1, y2 + 1, x1 + pairs - 1, y2 + rows, GL_RGBA, GL_UNSIGNED_BYTE, uyvy);
    // Blending by destination alpha left on would spoil every later drawing.
    glBlendFunc(srcFactor, dstFactor);
    if (!blend) glDisable(GL_BLEND);

    glPixelZoom(1, 1);
    kqLoadColorMatrix(kIdentity);
    SetBiases(0, 0);
    kqReadPixels(x1, y1, x2, y2, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPopClientAttrib();
}

void IP_UYVY_to_RGB_Hardware_End() {
    glMatrixMode(GL_MODELVIEW);
}
