// The 16-bit off-screen canvas and the mapping of GL_FRONT and GL_BACK onto it.
#include "paint/paintsurface.h"

#include "display/kqgl.h"

#include <GL/glext.h>
#include <GL/glx.h>

namespace {

// The frame-buffer object calls, looked up once: the GL library exports only the core ones.
PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT;
PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT;
PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT;
PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
PFNGLBLITFRAMEBUFFEREXTPROC glBlitFramebufferEXT;

// Stores the looked-up address in f and tells whether there was one, so that LoadCalls can chain
// the lookups with &&.
template <class T>
bool Load(T& f, const char* name) {
    f = reinterpret_cast<T>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
    return f != nullptr;
}

bool LoadCalls() {
    // -1 means not tried yet, 0 failed, 1 all found. The result is kept, so a failed lookup is not
    // repeated.
    static int loaded = -1;
    if (loaded < 0)
        loaded = Load(glGenFramebuffersEXT, "glGenFramebuffersEXT") &&
                 Load(glBindFramebufferEXT, "glBindFramebufferEXT") &&
                 Load(glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT") &&
                 Load(glGenRenderbuffersEXT, "glGenRenderbuffersEXT") &&
                 Load(glBindRenderbufferEXT, "glBindRenderbufferEXT") &&
                 Load(glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT") &&
                 Load(glRenderbufferStorageEXT, "glRenderbufferStorageEXT") &&
                 Load(glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT") &&
                 Load(glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT") &&
                 Load(glBlitFramebufferEXT, "glBlitFramebufferEXT");
    return loaded == 1;
}

// 0 means no object exists. PaintSurfaceBind and PaintSurfaceUnbind test this name and do nothing
// without it.
GLuint fbo = 0;
GLuint colour[2] = {0, 0};
// Nonzero marks the surface as open; PaintSurfaceBuffer remaps names only then.
int surfaceBits = 0;
int surfaceWidth = 0, surfaceHeight = 0;

} // namespace

int PaintSurfaceOpen(int width, int height, int bits) {
    // Runs before the arguments are checked, so even a refused call closes the open surface.
    // Without it the old GL names would be overwritten and leak.
    PaintSurfaceClose();
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 16)) return 0;
    // glXGetProcAddress can return an address for a function the driver lacks, so the extension is
    // asked for first.
    if (!kqGetExtension("GL_EXT_framebuffer_object") || !LoadCalls()) return 0;
    glGenFramebuffersEXT(1, &fbo);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glGenRenderbuffersEXT(2, colour);
    for (int i = 0; i < 2; i++) {
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour[i]);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, bits == 16 ? GL_RGBA16 : GL_RGBA8, width,
                                 height);
        // The index ties colour[0] to attachment 0, the front, and colour[1] to attachment 1, the
        // back. PaintSurfaceBuffer relies on this order.
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i,
                                     GL_RENDERBUFFER_EXT, colour[i]);
    }
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        surfaceBits = 1; // let Close delete what was made
        PaintSurfaceClose();
        return 0;
    }
    surfaceBits = bits;
    surfaceWidth = width;
    surfaceHeight = height;
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glClearColor(0, 0, 0, 0);
    // New renderbuffer storage has undefined contents, and glClear reaches only the selected draw
    // buffer, so each attachment is selected and cleared in turn.
    for (int i = 0; i < 2; i++) {
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT + i);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The loop ends on the back attachment; drawing starts on the front one.
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    return 1;
}

void PaintSurfaceClose() {
    // Makes a second close, or a close before any open, do nothing.
    if (!surfaceBits && !fbo) return;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (colour[0] || colour[1]) glDeleteRenderbuffersEXT(2, colour);
    if (fbo) glDeleteFramebuffersEXT(1, &fbo);
    // Zeroed names keep later bind calls from using a deleted object.
    fbo = 0;
    colour[0] = colour[1] = 0;
    surfaceBits = 0;
    surfaceWidth = surfaceHeight = 0;
}

int PaintSurfaceIsOpen() {
    return surfaceBits != 0;
}

int PaintSurfaceBits() {
    return surfaceBits;
}

void PaintSurfaceBind() {
    if (fbo) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
}

void PaintSurfaceUnbind() {
    if (fbo) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

GLenum PaintSurfaceBuffer(GLenum buffer) {
    // Without a surface the names already fit the window's own buffers.
    if (!surfaceBits) return buffer;
    switch (buffer) {
    case GL_FRONT:
    case GL_FRONT_LEFT:
    case GL_LEFT: return GL_COLOR_ATTACHMENT0_EXT;
    case GL_BACK:
    case GL_BACK_LEFT: return GL_COLOR_ATTACHMENT1_EXT;
    }
    // Other names pass unchanged, including the attachment names themselves, so mapping a name
    // twice does no harm.
    return buffer;
}

void PaintSetReadBuffer(GLenum buffer) {
    glReadBuffer(PaintSurfaceBuffer(buffer));
}

void PaintSetDrawBuffer(GLenum buffer) {
    glDrawBuffer(PaintSurfaceBuffer(buffer));
}

void PaintSurfacePresent(int x1, int y1, int x2, int y2) {
    if (!surfaceBits || !kqGetExtension("GL_EXT_framebuffer_blit")) return;
    // Reading and drawing are bound apart so that the blit can go from the surface to the window,
    // which is framebuffer 0.
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbo);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glDrawBuffer(GL_FRONT);
    // The corners passed in are inclusive, while a blit excludes its upper edges. With x1 0 and x2
    // 1279, the +1 copies all 1280 columns.
    glBlitFramebufferEXT(x1, y1, x2 + 1, y2 + 1, x1, y1, x2 + 1, y2 + 1, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    // Binds the surface for both reading and drawing again, even if it was unbound before the
    // call. Drawing then goes to the front attachment, so a caller working on GL_BACK must select
    // it again.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
}
