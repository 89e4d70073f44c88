// Texture colour tables. GLs without GL_SGI_color_table get them emulated: while a table is
// enabled an ARB fragment program sends the texel's alpha through a one-dimensional lookup
// texture on the second unit, then modulates by the vertex colour, as the table would have done
// before the texture environment.
#include "coTexture.h"

#include "display/kqgl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstring>

namespace {

struct ProgramApi {
    PFNGLGENPROGRAMSARBPROC gen = nullptr;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
    PFNGLPROGRAMSTRINGARBPROC string = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC local = nullptr;
};

ProgramApi api;
GLuint program = 0;
GLuint table = 0;
int entries = 0;
int state = -1; // -1 not tried, 0 unavailable, 1 ready

template <typename T>
T Proc(const char* name) {
    return reinterpret_cast<T>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

// The lookup coordinate of alpha a in a table of n entries is (a (n - 1) + 0.5) / n.
const char kProgram[] = "!!ARBfp1.0\n"
                        "PARAM scale = program.local[0];\n"
                        "TEMP texel, index, looked;\n"
                        "TEX texel, fragment.texcoord[0], texture[0], 2D;\n"
                        "MAD index.x, texel.w, scale.x, scale.y;\n"
                        "TEX looked, index, texture[1], 1D;\n"
                        "MOV texel.w, looked.w;\n"
                        "MUL result.color, texel, fragment.color;\n"
                        "END\n";

bool Ready() {
    if (state >= 0) return state == 1;
    state = 0;
    if (!kqGetExtension("GL_ARB_fragment_program")) return false;
    api.gen = Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    api.bind = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    api.string = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    api.local = Proc<PFNGLPROGRAMLOCALPARAMETER4FARBPROC>("glProgramLocalParameter4fARB");
    if (!api.gen || !api.bind || !api.string || !api.local) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    api.gen(1, &program);
    api.bind(GL_FRAGMENT_PROGRAM_ARB, program);
    api.string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(kProgram)),
               kProgram);
    if (glGetError() != GL_NO_ERROR) return false;
    glGenTextures(1, &table);
    state = 1;
    return true;
}

} // namespace

int coTextureLutEmulated() {
    return Ready() ? 1 : 0;
}

void coTextureLutForget() {
    // The GL objects belong to the context; a new context makes them anew.
    state = -1;
    program = table = 0;
    entries = 0;
}

void CoTextureColorTableLoad(int depth, int n, const void* values) {
    if (!Ready() || n <= 0 || !values) return;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_1D, table);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (depth == 8)
        glTexImage1D(GL_TEXTURE_1D, 0, GL_ALPHA8, n, 0, GL_ALPHA, GL_UNSIGNED_BYTE, values);
    else
        glTexImage1D(GL_TEXTURE_1D, 0, GL_ALPHA16, n, 0, GL_ALPHA, GL_UNSIGNED_SHORT, values);
    glActiveTexture(GLenum(active));
    entries = n;
}

void CoTextureColorTableEnable(int on) {
    if (!Ready()) return;
    if (on && entries > 0) {
        api.bind(GL_FRAGMENT_PROGRAM_ARB, program);
        api.local(GL_FRAGMENT_PROGRAM_ARB, 0, float(entries - 1) / float(entries),
                  0.5f / float(entries), 0, 0);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    } else {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
}
