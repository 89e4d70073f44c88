// The GL conversions of the video engine, drawn in the program's window over the video area:
// 4:2:2 to RGB through the colour matrix (two draws of each pixel pair, the second one blended
// onto the odd columns by a destination-alpha mask), RGB to 4:2:2 through copies, and the
// playback converter that shows each RGB frame and packs it on the processor.
#include "base/message.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipuyvy.h"
#include "platform/x11/colormatrix.h"
#include "video/engineio.h"
#include "video/videosettings.h"

#include <GL/gl.h>

using x11shim::PixelTransfer;

namespace {
// Column-major 4 x 4 (out = m x in) from rows of output channels red, green, blue, alpha over the
// inputs (U, Y0, V, Y1) as they arrive in red, green, blue, alpha.
struct Matrix {
    float m[16];
    Matrix(std::initializer_list<float> rows) {
        auto it = rows.begin();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[c * 4 + r] = *it++;
    }
};

// BT.601 studio range to RGB; M1 takes the pair's first luminance, M2 its second.
const Matrix M1{0,       1.1644f, 1.5966f, 0, -0.392f, 1.1644f, -0.8132f, 0,
                2.0184f, 1.1644f, 0,       0, 0,       0,       0,        0};
const Matrix M2{0,       0, 1.5966f, 1.1644f, -0.392f, 0, -0.8132f, 1.1644f,
                2.0184f, 0, 0,       1.1644f, 0,       0, 0,        0};
// RGB to colour differences and luminance: M3 puts Y in green, M4 in alpha.
const Matrix M3{-0.169f, -0.331f, 0.5f,    0, 0.299f, 0.587f, 0.114f, 0,
                0.5f,    -0.419f, -0.081f, 0, 0,      0,      0,      0};
const Matrix M4{-0.169f, -0.331f, 0.5f,    0, 0,      0,      0,      0,
                0.5f,    -0.419f, -0.081f, 0, 0.299f, 0.587f, 0.114f, 0};
const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Window coordinates for what follows, whatever the program's projection; undone by
// PopWindowCoordinates.
void PushWindowCoordinates() {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void PopWindowCoordinates() {
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void WindowPos(int x, int y) {
    PushWindowCoordinates();
    glRasterPos2i(x, y);
    PopWindowCoordinates();
}

void ReadRgb(int x, int y, int w, int h, GLenum format, void* into) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE, into);
    if (x11shim::ColorPipelineEmulated())
        x11shim::ColorMatrixApplyToPixels(format, GL_UNSIGNED_BYTE, into, w, h, 0, 0, 0, 1);
}
} // namespace

void yuvogl_init(int x, int y, int w, int h) {
    glReadBuffer(GL_FRONT);
    glDrawBuffer(GL_FRONT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Alpha 255 on the odd window columns of the area: every stipple byte 0x55.
    GLubyte stipple[128];
    for (GLubyte& b : stipple)
        b = 0x55;
    glPolygonStipple(stipple);
    PushWindowCoordinates();
    glColor4ub(0, 0, 0, 255);
    glEnable(GL_POLYGON_STIPPLE);
    glRecti(x, y, x + w, y + h);
    glDisable(GL_POLYGON_STIPPLE);
    PopWindowCoordinates();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void yuvogl(const void* uyvy, void* rgb, int x, int y, int w, int h) {
    PixelTransfer(GL_RED_BIAS, -0.5f);
    PixelTransfer(GL_GREEN_BIAS, -16.0f / 255);
    PixelTransfer(GL_BLUE_BIAS, -0.5f);
    PixelTransfer(GL_ALPHA_BIAS, -16.0f / 255);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelZoom(2, -1);
    WindowPos(x, y + h);
    x11shim::ColorMatrixPush(M1.m);
    glDrawPixels(w / 2, h, GL_RGBA, GL_UNSIGNED_BYTE, uyvy);
    x11shim::ColorMatrixLoad(M2.m);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glDrawPixels(w / 2, h, GL_RGBA, GL_UNSIGNED_BYTE, uyvy);
    glDisable(GL_BLEND);
    glPixelZoom(1, 1);
    x11shim::ColorMatrixPop();
    PixelTransfer(GL_RED_BIAS, 0);
    PixelTransfer(GL_GREEN_BIAS, 0);
    PixelTransfer(GL_BLUE_BIAS, 0);
    PixelTransfer(GL_ALPHA_BIAS, 0);
    ReadRgb(x, y, w, h, GL_RGB, rgb);
    glFinish();
}

void yuvogl_uninit() {}

void rgb_to_yuv_ogl_init() {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
    glBlendColor(0.5f, 0, 0.5f, 1);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    x11shim::ColorMatrixLoad(Identity);
    for (GLenum s : {GL_POST_COLOR_MATRIX_RED_SCALE, GL_POST_COLOR_MATRIX_GREEN_SCALE,
                     GL_POST_COLOR_MATRIX_BLUE_SCALE, GL_POST_COLOR_MATRIX_ALPHA_SCALE})
        PixelTransfer(s, 1);
    for (GLenum b : {GL_POST_COLOR_MATRIX_RED_BIAS, GL_POST_COLOR_MATRIX_GREEN_BIAS,
                     GL_POST_COLOR_MATRIX_BLUE_BIAS, GL_POST_COLOR_MATRIX_ALPHA_BIAS})
        PixelTransfer(b, 0);
}

void rgb_to_yuv_ogl(const void* rgb, void* uyvy, int x, int y, int w, int h) {
    WindowPos(x, y);
    glReadBuffer(GL_FRONT);
    glDrawBuffer(GL_FRONT);
    glPixelZoom(1, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    PixelTransfer(GL_POST_COLOR_MATRIX_RED_SCALE, 1);
    PixelTransfer(GL_POST_COLOR_MATRIX_RED_BIAS, 0.5f);
    PixelTransfer(GL_POST_COLOR_MATRIX_GREEN_SCALE, 219.0f / 255);
    PixelTransfer(GL_POST_COLOR_MATRIX_GREEN_BIAS, 16.0f / 255);
    PixelTransfer(GL_POST_COLOR_MATRIX_BLUE_SCALE, 1);
    PixelTransfer(GL_POST_COLOR_MATRIX_BLUE_BIAS, 0.5f);
    PixelTransfer(GL_POST_COLOR_MATRIX_ALPHA_SCALE, 219.0f / 255);
    PixelTransfer(GL_POST_COLOR_MATRIX_ALPHA_BIAS, 16.0f / 255);
    glDrawBuffer(GL_BACK);
    WindowPos(x, y + h);
    x11shim::ColorMatrixLoad(M3.m);
    glPixelZoom(0.5f, -1);
    glCopyPixels(x, y, w, h, GL_COLOR);
    x11shim::ColorMatrixLoad(M4.m);
    glEnable(GL_BLEND);
    glCopyPixels(x + 1, y, w, h, GL_COLOR);
    x11shim::ColorMatrixLoad(Identity);
    rgb_to_yuv_ogl_init(); // scales 1, biases 0
    glPixelZoom(1, 1);
    glDisable(GL_BLEND);
    glReadBuffer(GL_BACK);
    ReadRgb(x, y, w / 2, h, GL_RGBA, uyvy);
    glFinish();
}

int RGB_to_UYVY_RingToRingIOHandler::ready(Ring* in, RingQueryResultStruct* ri, Ring* out,
                                           RingQueryResultStruct* ro) {
    if (needInit) {
        rgb_to_yuv_ogl_init();
        needInit = 0;
    }
    WindowPos(VideoBufferX, VideoBufferY);
    glDrawBuffer(GL_FRONT);
    glPixelZoom(1, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(FrameWidth, FrameHeight, GL_RGB, GL_UNSIGNED_BYTE, ri->slots1);
    IP_RGB_to_UYVY_Buffer(ri->slots1, CLR_FMT_RGB, ro->slots1, CLR_FMT_UYVY, FrameWidth,
                          FrameHeight);
    ++done;
    if (done == 1 || done % 10 == 0 || done == total) {
        needInit = 1;
        MessageDisplay(469, total, done);
    }
    in->free(1);
    out->valid(1);
    return 0;
}
