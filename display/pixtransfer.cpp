// Pixel transfers to and from the screen; see pixtransfer.h.
//
// A 12-bit frame holds each value in the top twelve bits of a 16-bit word (value x 16), which is
// what GL takes as an unsigned short fraction of 65535: frames go to and from the screen without
// any scaling. A read back from an 8-bit screen gives byte x 257, whose top twelve bits are the
// 12-bit value of that byte.
//
// Reading a one-channel (luminance) buffer takes the red channel alone: GL would otherwise sum
// red, green and blue into it.
#include "display/pixtransfer.h"

#include "display/glformats.h"
#include "display/kqgl.h"

#include <GL/gl.h>

namespace {

void SetScale(float rgb, float alpha) {
    glPixelTransferf(GL_RED_SCALE, rgb);
    glPixelTransferf(GL_GREEN_SCALE, rgb);
    glPixelTransferf(GL_BLUE_SCALE, rgb);
    glPixelTransferf(GL_ALPHA_SCALE, alpha);
}

bool Interlace() {
    static int have = -1;
    if (have < 0) have = kqGetExtension("GL_SGIX_interlace");
    return have == 1;
}

} // namespace

void* setPixMode(const FrameHeader* fh, const Rect* image) {
    glPixelStorei(GL_PACK_ROW_LENGTH, fh->width);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, fh->width);
    glPixelStorei(GL_PACK_SKIP_PIXELS, image->x1);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, image->x1);
    glPixelStorei(GL_PACK_SKIP_ROWS, image->y1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, image->y1);
    return fh->buffer;
}

void resetPixMode() {
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

void lrectwriteFH(const FrameHeader* fh, const Rect* image, const Rect* screen) {
    void* pixels = setPixMode(fh, image);
    kqDrawPixels(screen->x1, screen->y1, screen->x2, screen->y2, ClrGetOglFormat(fh->fmt),
                 ClrGetOglType(fh->depth), pixels);
    resetPixMode();
}

void lrectwriteFHFlip(const FrameHeader* fh, const Rect* image, const Rect* screen, int flipX,
                      int flipY) {
    void* pixels = setPixMode(fh, image);
    glRasterPos3f(0, 0, -1);
    glBitmap(0, 0, 0, 0, static_cast<float>(flipX ? screen->x2 + 1 : screen->x1),
             static_cast<float>(flipY ? screen->y2 + 1 : screen->y1), nullptr);
    glPixelZoom(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f);
    glDrawPixels(getRectWidth(screen), getRectHeight(screen), ClrGetOglFormat(fh->fmt),
                 ClrGetOglType(fh->depth), pixels);
    glPixelZoom(1, 1);
    resetPixMode();
}

void lrectwriteFHField(const FrameHeader* fh, const Rect* image, const Rect* screen, int field,
                       int /*mode: the field always goes through interlaced drawing*/) {
    glPixelStorei(GL_PACK_ROW_LENGTH, 2 * fh->width);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 2 * fh->width);
    glPixelStorei(GL_PACK_SKIP_PIXELS, image->x1);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, image->x1);
    glPixelStorei(GL_PACK_SKIP_ROWS, image->y1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, image->y1);
    int parity = VideoFieldParity(static_cast<short>(field));
    int f2 = static_cast<short>(field) == 2 ? 1 : 0;
    const unsigned char* start = static_cast<const unsigned char*>(fh->buffer);
    int shift = 0;
    if (f2 != (parity ^ (image->y1 & 1))) {
        start += fh->rowInc;
        shift = 1;
    }
    GLenum format = ClrGetOglFormat(fh->fmt), type = ClrGetOglType(fh->depth);
    if (Interlace()) {
        const GLenum GL_INTERLACE_SGIX_ = 0x8094;
        glEnable(GL_INTERLACE_SGIX_);
        kqDrawPixels(screen->x1, screen->y1 + shift, screen->x2, screen->y2 + shift, format, type,
                     start);
        glDisable(GL_INTERLACE_SGIX_);
    } else {
        // Without the interlace extension each row is drawn on its own line, every second line.
        int rows = getRectHeight(screen);
        for (int i = 0; i < rows; i++) {
            glPixelStorei(GL_UNPACK_SKIP_ROWS, image->y1 + i);
            int y = screen->y1 + shift + 2 * i;
            kqDrawPixels(screen->x1, y, screen->x2, y, format, type, start);
        }
    }
    resetPixMode();
}

void lrectreadFH(const FrameHeader* fh, const Rect* image, const Rect* screen) {
    void* pixels = setPixMode(fh, image);
    GLenum format = ClrGetOglFormat(fh->fmt);
    if (format == GL_LUMINANCE) {
        glPixelTransferf(GL_GREEN_SCALE, 0);
        glPixelTransferf(GL_BLUE_SCALE, 0);
    }
    kqReadPixels(screen->x1, screen->y1, screen->x2, screen->y2, format, ClrGetOglType(fh->depth),
                 pixels);
    if (format == GL_LUMINANCE) SetScale(1, 1);
    resetPixMode();
}
