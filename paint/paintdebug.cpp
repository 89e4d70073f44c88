// Reveal test, stopwatch, buffer and screen dumps, GL state printout.
#include "paint/paintdebug.h"

#include "frame/colordepth.h"
#include "imageio/imageio.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintstate.h"
#include "paint/painttransform.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One start time for the whole program, zero until PaintStartTimer or PaintSetTimerStart sets it.
// A later start overwrites an earlier one, so two measurements cannot overlap.
timeval startTime;

struct GlName {
    GLenum value;
    const char* name;
};

// The # operator takes the token before macro expansion, so the text is the constant's spelling
// while the value expands to its number. Entries whose printed text differs from the token are
// written out by hand.
#define GL_NAME(e) {e, #e}

// Each kind of state has its own table because GL numbers repeat between kinds: GL_ZERO here and
// GL_NONE among the buffers are both 0.
const GlName blendNames[] = {
    GL_NAME(GL_ZERO),
    GL_NAME(GL_ONE),
    GL_NAME(GL_SRC_ALPHA),
    GL_NAME(GL_ONE_MINUS_SRC_ALPHA),
    GL_NAME(GL_DST_ALPHA),
    GL_NAME(GL_ONE_MINUS_DST_ALPHA),
    GL_NAME(GL_DST_COLOR),
    GL_NAME(GL_ONE_MINUS_DST_COLOR),
    GL_NAME(GL_SRC_ALPHA_SATURATE),
    {GL_CONSTANT_COLOR, "GL_CONSTANT_COLOR_EXT"},
    {GL_ONE_MINUS_CONSTANT_COLOR, "GL_ONE_MINUS_CONSTANT_COLOR_EXT"},
    {GL_CONSTANT_ALPHA, "GL_CONSTANT_ALPHA_EXT"},
    {GL_ONE_MINUS_CONSTANT_ALPHA, "GL_ONE_MINUS_CONSTANT_ALPHA_EXT"},
};
const GlName bufferNames[] = {
    GL_NAME(GL_NONE),  GL_NAME(GL_FRONT_LEFT), GL_NAME(GL_FRONT_RIGHT),
    GL_NAME(GL_BACK_LEFT), GL_NAME(GL_FRONT),  GL_NAME(GL_BACK),
    GL_NAME(GL_LEFT),  GL_NAME(GL_RIGHT),      GL_NAME(GL_FRONT_AND_BACK),
};
const GlName matrixModeNames[] = {
    GL_NAME(GL_MODELVIEW),
    GL_NAME(GL_PROJECTION),
    GL_NAME(GL_TEXTURE),
    GL_NAME(GL_COLOR),
};
const GlName texEnvNames[] = {
    GL_NAME(GL_BLEND),
    GL_NAME(GL_MODULATE),
    GL_NAME(GL_DECAL),
    {GL_REPLACE, "GL_REPLACE_EXT"},
};
#undef GL_NAME

// A linear search that returns the caller's buffer, whether the value is found or not, so the
// result is never null and lives as long as that buffer.
template <size_t N>
const char* NameOf(const GlName (&table)[N], GLenum value, char* buffer, size_t size) {
    for (const GlName& n : table)
        if (n.value == value) {
            snprintf(buffer, size, "%s", n.name);
            return buffer;
        }
    // A value outside the table still prints as its number: GL_ADD as a texture environment mode
    // gives GL_UNKNOWN_0x104.
    snprintf(buffer, size, "GL_UNKNOWN_0x%x", unsigned(value));
    return buffer;
}

const char* BoolName(GLboolean b) {
    return b ? "GL_TRUE" : "GL_FALSE";
}

// Writes one file of three samples a pixel.
int WriteRgb(const std::string& file, void* pixels, int width, int height, int depth) {
    IMImageRecord image;
    // The record only points at the caller's samples, so they must stay in place until
    // IM_WriteRect returns.
    image.colour = pixels;
    image.width = int16_t(width);
    image.height = int16_t(height);
    image.channels = IM_CHAN_RGB;
    image.compress = IM_COMPRESS_RLE;
    image.frameBits = depth;
    image.fileBits = 0;
    IMRect rect{0, 0, width, height};
    // IM_WriteRect reports success as 0; this turns it into 1 for success and 0 for failure.
    return IM_WriteRect(file.c_str(), IM_FILE_SGI, &image, &rect) == 0;
}

// Packs the active rectangle of an RGBA buffer as three samples a pixel: the colour, or the
// alpha three times.
void Pack(const FrameHeader* fh, void* out, bool alpha) {
    // The rectangle's right and bottom edges are inclusive, hence the <= in both loops. Nothing is
    // checked here: the caller ensures that the rectangle lies within the buffer and that out has
    // room.
    const Rect& a = fh->active;
    const int bytes = fh->depth == 8 ? 1 : 2;
    auto* o = static_cast<unsigned char*>(out);
    for (int y = a.y1; y <= a.y2; y++) {
        // The row start is looked up afresh for every line, so padding between source rows does
        // not matter, while the output is packed without gaps.
        const unsigned char* p = FrameHeaderPixel(fh, a.x1, y);
        for (int x = a.x1; x <= a.x2; x++, p += fh->inc)
            for (int c = 0; c < 3; c++, o += bytes)
                memcpy(o, p + (alpha ? 3 : c) * bytes, bytes);
    }
}

} // namespace

int PaintIsRevealMedium(const PaintContext* context) {
    // The range test relies on the media from PAINT_MEDIUM_SOLID to PAINT_MEDIUM_SHADE being
    // numbered consecutively; a medium added between them counts as a reveal too. Any other medium
    // counts only when a filter is set.
    if (context->medium >= PAINT_MEDIUM_SOLID && context->medium <= PAINT_MEDIUM_SHADE) return 1;
    return context->filter ? 1 : 0;
}

void PaintStartTimer() {
    gettimeofday(&startTime, nullptr);
}

// The values must be on gettimeofday's scale, seconds since the epoch, because the elapsed time is
// taken against that clock.
void PaintSetTimerStart(long seconds, long microseconds) {
    startTime.tv_sec = seconds;
    startTime.tv_usec = microseconds;
}

uint32_t PaintGetElapsedUsec() {
    timeval now;
    gettimeofday(&now, nullptr);
    // The microsecond difference may be negative and is made good by the seconds: from 10 s 900000
    // to 12 s 100000 is 2000000 - 800000 = 1200000. The 32-bit result wraps after about 71
    // minutes.
    return uint32_t((now.tv_sec - startTime.tv_sec) * 1000000L +
                    (now.tv_usec - startTime.tv_usec));
}

void PaintLogTimer(const char* label) {
    timeval now;
    gettimeofday(&now, nullptr);
    if (now.tv_usec > startTime.tv_usec)
        printf("%s: sec = %ld, usec = %ld\n", label, long(now.tv_sec - startTime.tv_sec),
               long(now.tv_usec - startTime.tv_usec));
}

void PaintTimeStamp() {
    timeval now;
    gettimeofday(&now, nullptr);
    printf("time: sec = %ld, usec = %ld\n", long(now.tv_sec), long(now.tv_usec));
}

int PaintWriteBufferToFile(PaintBuffer* buffer, const char* name, int withAlpha) {
    if (!buffer || !buffer->Fh.buffer || !name || buffer->Fh.fmt != CLR_FMT_RGBA) return 0;
    const FrameHeader& fh = buffer->Fh;
    const Rect& a = fh.active;
    // Pack walks the active rectangle unchecked, so an empty one, one reaching outside the buffer,
    // or a depth other than 8 or 12 is refused before anything is locked.
    if (a.x1 < 0 || a.y1 < 0 || a.x2 >= fh.width || a.y2 >= fh.height || a.x2 < a.x1 ||
        a.y2 < a.y1 || (fh.depth != 8 && fh.depth != 12))
        return 0;
    const int w = getRectWidth(&a), h = getRectHeight(&a);
    // Three samples a pixel need no more room than the buffer's own four.
    const long need = long(w) * h * 3 * (fh.depth == 8 ? 1 : 2);
    int type = PAINT_BUF_FRAME;
    // The wide buffer is the fallback when a frame buffer is too small. An active area of 720 x
    // 486 at depth 12 needs 720 * 486 * 3 * 2 = 2099520 bytes.
    if (PaintGetBufSize(PAINT_BUF_FRAME) < need) type = PAINT_BUF_WIDE;
    if (PaintGetBufSize(type) < need) return 0;
    PaintBuffer* scratch = PaintGetLockedBuffer(type);
    if (!scratch) return 0;
    int ok = 1;
    Pack(&fh, scratch->Fh.buffer, false);
    std::string file = std::string(name) + ".rgb";
    if (!WriteRgb(file, scratch->Fh.buffer, w, h, fh.depth)) {
        fprintf(stderr, "PaintWriteBufferToFile to %s failed.\n", file.c_str());
        ok = 0;
    }
    // The alpha reuses the scratch buffer, which is free again once the colour file is written. It
    // is attempted even if the colour failed, and either failure makes the result 0.
    if (withAlpha) {
        Pack(&fh, scratch->Fh.buffer, true);
        if (!WriteRgb(std::string(name) + ".alpha", scratch->Fh.buffer, w, h, fh.depth)) ok = 0;
    }
    PaintReleaseBuffer(scratch);
    return ok;
}

int PaintWriteScreenAlphaToFile(int which, const char* name) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // This buffer stays locked while PaintWriteBufferToFile locks a second one as scratch, so two
    // must be available at once.
    PaintBuffer* buffer = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    int ok = 0;
    if (buffer) {
        if (PaintReadCanvas(which == 0 ? GL_FRONT : GL_BACK, buffer, TILE_DUMMY, 1))
            ok = PaintWriteBufferToFile(buffer, name, 1);
        PaintReleaseBuffer(buffer);
    }
    glPopAttrib();
    return ok;
}

void PaintPrintMatrix(GLenum query, const char* title) {
    float m[16] = {};
    glGetFloatv(query, m);
    printf("%s\n", title);
    // GL returns matrices column by column, so each printed line is a column and a translation
    // shows up on the fourth line.
    for (int i = 0; i < 16; i++) {
        printf(" :%f  ", double(m[i]));
        if (i % 4 == 3) printf("\n");
    }
}

void PaintPrintGLState(int withMatrices) {
    GLint i[4];
    GLfloat f[4];
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, i);
    printf("GL_ATTRIB_STACK_DEPTH = %d\n", i[0]);
    printf("GL_BLEND = %s\n", BoolName(glIsEnabled(GL_BLEND)));
    glGetIntegerv(GL_BLEND_DST, i);
    printf("GL_BLEND_DST = %s\n", GetBlendFunc(GLenum(i[0])));
    glGetIntegerv(GL_BLEND_SRC, i);
    printf("GL_BLEND_SRC = %s\n", GetBlendFunc(GLenum(i[0])));
    glGetFloatv(GL_COLOR_CLEAR_VALUE, f);
    printf("GL_COLOR_CLEAR_VALUE = ( R = %f, G = %f, B = %f, A = %f)\n", double(f[0]),
           double(f[1]), double(f[2]), double(f[3]));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    printf("GL_COLOR_WRITEMASK = ( R = %d, G = %d, B = %d, A = %d)\n", mask[0], mask[1], mask[2],
           mask[3]);
    glGetFloatv(GL_CURRENT_COLOR, f);
    printf("GL_CURRENT_COLOR = ( R = %f, G = %f, B = %f, A = %f)\n", double(f[0]), double(f[1]),
           double(f[2]), double(f[3]));
    printf("GL_DITHER = %s\n", BoolName(glIsEnabled(GL_DITHER)));
    glGetIntegerv(GL_DRAW_BUFFER, i);
    printf("GL_DRAW_BUFFER = %s\n", GetGLBuffer(GLenum(i[0])));
    printf("GL_LOGIC_OP = %s\n", BoolName(glIsEnabled(GL_COLOR_LOGIC_OP)));
    glGetIntegerv(GL_MATRIX_MODE, i);
    printf("GL_MATRIX_MODE = %s\n", GetGLMatrixMode(GLenum(i[0])));
    glGetIntegerv(GL_READ_BUFFER, i);
    printf("GL_READ_BUFFER = %s\n", GetGLBuffer(GLenum(i[0])));
    glGetIntegerv(GL_SCISSOR_BOX, i);
    // The second pair is the box's width and height, not its opposite corner; the same holds for
    // the viewport below.
    printf("GL_SCISSOR_BOX = ( %d, %d ) - ( %d , %d)\n", i[0], i[1], i[2], i[3]);
    printf("GL_SCISSOR_TEST = %s\n", BoolName(glIsEnabled(GL_SCISSOR_TEST)));
    printf("GL_TEXTURE_2D = %s\n", BoolName(glIsEnabled(GL_TEXTURE_2D)));
    printf("GL_TEXTURE_3D = %s\n", BoolName(glIsEnabled(GL_TEXTURE_3D)));
    glGetIntegerv(GL_VIEWPORT, i);
    printf("GL_VIEWPORT = ( %d, %d ) - ( %d, %d)\n", i[0], i[1], i[2], i[3]);
    glGetFloatv(GL_ZOOM_X, f);
    printf("GL_ZOOM_X = %f\n", double(f[0]));
    glGetFloatv(GL_ZOOM_Y, f);
    printf("GL_ZOOM_Y = %f\n", double(f[0]));
    if (withMatrices) {
        PaintPrintMatrix(GL_COLOR_MATRIX, "GL_COLOR_MATRIX_SGI");
        PaintPrintMatrix(GL_MODELVIEW_MATRIX, "GL_MODELVIEW_MATRIX");
        PaintPrintMatrix(GL_PROJECTION_MATRIX, "GL_PROJECTION_MATRIX");
        PaintPrintMatrix(GL_TEXTURE_MATRIX, "GL_TEXTURE_MATRIX");
    }
    const struct {
        GLenum e;
        const char* text;
    } scales[] = {{GL_RED_SCALE, "GL_RED_SCALE = %f\n"},
                  {GL_GREEN_SCALE, "GL_GREEN_SCALE = %f\n"},
                  {GL_BLUE_SCALE, "GL_BLUE_SCALE = %f\n"},
                  {GL_ALPHA_SCALE, "GL_ALPHA_SCALE = %f\n"},
                  {GL_POST_COLOR_MATRIX_RED_SCALE, "POST CM R SCALE = %f\n"},
                  {GL_POST_COLOR_MATRIX_GREEN_SCALE, "POST CM G SCALE = %f\n"},
                  {GL_POST_COLOR_MATRIX_BLUE_SCALE, "POST CM B SCALE = %f\n"},
                  {GL_POST_COLOR_MATRIX_ALPHA_SCALE, "POST CM A SCALE = %f\n"}};
    for (const auto& s : scales) {
        // A query the GL does not support leaves f untouched, so the neutral scale 1 is printed
        // instead of the previous query's value.
        f[0] = 1;
        glGetFloatv(s.e, f);
        // The table's text is the format string itself, so each entry needs exactly one %f.
        printf(s.text, double(f[0]));
    }
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, i);
    printf("GL_TEXTURE_ENV_MODE = %s\n", GetGLTexEnvMode(GLenum(i[0])));
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, f);
    printf("GL_TEXTURE_ENV_COLOR = ( R = %f, G = %f, B = %f, A = %f)\n", double(f[0]),
           double(f[1]), double(f[2]), double(f[3]));
}

const char* GetBlendFunc(GLenum value) {
    // The returned name is overwritten by the next call of this function, so print or copy it
    // first. The other three lookups each keep their own buffer.
    static char buffer[64];
    return NameOf(blendNames, value, buffer, sizeof buffer);
}

const char* GetGLBuffer(GLenum value) {
    static char buffer[64];
    return NameOf(bufferNames, value, buffer, sizeof buffer);
}

const char* GetGLMatrixMode(GLenum value) {
    static char buffer[64];
    return NameOf(matrixModeNames, value, buffer, sizeof buffer);
}

const char* GetGLTexEnvMode(GLenum value) {
    static char buffer[64];
    return NameOf(texEnvNames, value, buffer, sizeof buffer);
}
