// GL formats and types of the colour formats and framestore depth codes.
#undef NDEBUG
// Must come before the GL headers, so that glext.h declares glGetFramebufferAttachmentParameteriv,
// which ColourBufferIsSrgb calls directly.
#define GL_GLEXT_PROTOTYPES 1
#include "display/glformats.h"

#include "frame/colordepth.h"
#include "frame/framesdepth.h"

#include <GL/glext.h>

#include <cassert>

GLenum ClrGetOglFormat(int fmt) {
    switch (fmt) {
    case CLR_FMT_MONO:
        return GL_LUMINANCE;
    case CLR_FMT_RGB:
    case CLR_FMT_HLS:
    case CLR_FMT_YUV:
        return GL_RGB;
    case CLR_FMT_RGBA:
    case CLR_FMT_HLSA:
    case CLR_FMT_YUVA:
    case CLR_FMT_UYVY:
        return GL_RGBA;
    }
    // Reached only by a format with no case above. The #undef of NDEBUG keeps the check in each
    // build, so such a format aborts here before the 0 is returned.
    assert(fmt != CLR_FMT_INT32 && fmt >= CLR_FMT_MONO && fmt <= CLR_FMT_UYVY);
    return 0;
}

GLenum ClrGetOglType(int depth) {
    switch (depth) {
    case CLR_8_BITS:
        return GL_UNSIGNED_BYTE;
    case CLR_12_BITS:
        return GL_UNSIGNED_SHORT;
    }
    assert(depth == CLR_8_BITS || depth == CLR_12_BITS);
    return 0;
}

GLenum ClrGetCurrentOglType() {
    return ClrGetOglType(_ClrBitPerChnl);
}

namespace {

// The codes below the default are stored layouts the screen never shows directly.
int DisplayableCode(int code) {
    // Code 129 stops here, while 130 passes. A code too high passes too and is left to the depth
    // table's own lookup.
    assert(code >= FRAMES_DEPTH_DEFAULT && "framestore depth code without a GL layout");
    return code;
}

} // namespace

GLenum FramesDepthToOglFormat(int code) {
    return ClrGetOglFormat(FramesDepthToClrFormat(DisplayableCode(code)));
}

GLenum FramesDepthToOglType(int code) {
    return ClrGetOglType(FramesDepthToClrDepth(DisplayableCode(code)));
}

bool ColourBufferIsSrgb() {
    GLint encoding = GL_LINEAR;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    // A context that rejects the query leaves encoding at GL_LINEAR and records an error; emptying
    // the queue keeps later error checks from seeing it.
    while (glGetError() != GL_NO_ERROR) {
    }
    return encoding == GL_SRGB;
}
