// The 16-bit off-screen buffer of the final passes at 12-bit depth: the window's colour buffer
// holds 8 bits a channel, so a 12-bit frame read back from it would keep only 256 levels. While
// a final pass runs at more than 8 bits, its drawing and read-back go to a frame buffer object
// of 16-bit channels as large as the window, where every tile keeps its place.
#include "composite/render.h"

#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstring>

int RenderOffscreenDisabled = 0;

namespace {

// The entry points, looked up once: the GL library exports only the core of 1.x.
PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT;
PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT;
PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT;
PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;

template <typename T>
bool Load(T* f, const char* name) {
    *f = reinterpret_cast<T>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    return *f != nullptr;
}

GLuint Buffer = 0, Colour = 0;
int Width = 0, Height = 0;
int Bound = 0;

bool Supported() {
    static int known = -1;
    if (known < 0) {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        known = ext && std::strstr(ext, "GL_EXT_framebuffer_object") &&
                        Load(&glGenFramebuffersEXT, "glGenFramebuffersEXT") &&
                        Load(&glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT") &&
                        Load(&glBindFramebufferEXT, "glBindFramebufferEXT") &&
                        Load(&glGenRenderbuffersEXT, "glGenRenderbuffersEXT") &&
                        Load(&glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT") &&
                        Load(&glBindRenderbufferEXT, "glBindRenderbufferEXT") &&
                        Load(&glRenderbufferStorageEXT, "glRenderbufferStorageEXT") &&
                        Load(&glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT") &&
                        Load(&glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT")
                    ? 1
                    : 0;
    }
    return known == 1;
}

bool Make(int w, int h) {
    if (Buffer && w == Width && h == Height) return true;
    if (Buffer) {
        glDeleteFramebuffersEXT(1, &Buffer);
        glDeleteRenderbuffersEXT(1, &Colour);
        Buffer = Colour = 0;
    }
    glGenFramebuffersEXT(1, &Buffer);
    glGenRenderbuffersEXT(1, &Colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, Colour);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA16, w, h);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Buffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                 Colour);
    const bool ok = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (!ok) {
        glDeleteFramebuffersEXT(1, &Buffer);
        glDeleteRenderbuffersEXT(1, &Colour);
        Buffer = Colour = 0;
        return false;
    }
    Width = w, Height = h;
    return true;
}

} // namespace

int RenderOffscreenBegin() {
    Bound = 0;
    if (RenderOffscreenDisabled || !GraphicsInitFlag || ClrGetBitPerChnl() <= 8 || !Supported())
        return 0;
    if (!Make(GraphicsMaxX + 1, GraphicsMaxY + 1)) return 0;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Buffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    Bound = 1;
    return 1;
}

void RenderOffscreenEnd() {
    if (!Bound) return;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDrawBuffer(GraphicsRGB ? GL_BACK : GL_FRONT);
    glReadBuffer(GL_BACK);
    Bound = 0;
}

int RenderOffscreenBound() {
    return Bound;
}

unsigned RenderReadBuffer() {
    return Bound ? GL_COLOR_ATTACHMENT0_EXT : (GraphicsRGB ? GL_BACK : GL_FRONT);
}
