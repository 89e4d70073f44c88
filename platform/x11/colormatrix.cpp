// Colour-matrix emulation; see colormatrix.h.
#include "platform/x11/colormatrix.h"

#include <GL/glx.h>

#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace x11shim {
namespace {

constexpr GLenum kColorMatrixMode = 0x10B1; // GL_COLOR

struct FragmentProgramApi {
    PFNGLGENPROGRAMSARBPROC gen = nullptr;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
    PFNGLPROGRAMSTRINGARBPROC string = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC local = nullptr;
};

int nativeState = -1; // -1 unknown, 0 emulated, 1 native
std::vector<std::vector<float>> stack;
FragmentProgramApi api;
GLuint program = 0;

template <typename T>
T Proc(const char* name) {
    return reinterpret_cast<T>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

bool Native() {
    if (nativeState < 0) {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        nativeState = ext && std::strstr(ext, "GL_ARB_imaging") ? 1 : 0;
    }
    return nativeState == 1;
}

bool EnsureProgram() {
    if (program) return true;
    api.gen = Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    api.bind = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    api.string = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    api.local = Proc<PFNGLPROGRAMLOCALPARAMETER4FVARBPROC>("glProgramLocalParameter4fvARB");
    if (!api.gen || !api.bind || !api.string || !api.local) return false;
    static const char text[] = "!!ARBfp1.0\n"
                               "PARAM r0 = program.local[0];\n"
                               "PARAM r1 = program.local[1];\n"
                               "PARAM r2 = program.local[2];\n"
                               "PARAM r3 = program.local[3];\n"
                               "TEMP c;\n"
                               "MOV c, fragment.color;\n"
                               "DP4 result.color.x, r0, c;\n"
                               "DP4 result.color.y, r1, c;\n"
                               "DP4 result.color.z, r2, c;\n"
                               "DP4 result.color.w, r3, c;\n"
                               "END\n";
    api.gen(1, &program);
    api.bind(GL_FRAGMENT_PROGRAM_ARB, program);
    api.string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof text - 1, text);
    return true;
}

void Install() {
    if (stack.empty()) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        return;
    }
    if (!EnsureProgram()) return;
    const float* m = stack.back().data();
    api.bind(GL_FRAGMENT_PROGRAM_ARB, program);
    for (int row = 0; row < 4; row++) {
        float r[4] = {m[row], m[4 + row], m[8 + row], m[12 + row]};
        api.local(GL_FRAGMENT_PROGRAM_ARB, row, r);
    }
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

template <typename T>
void Rewire(T* px, int channels, const float* m, double limit) {
    float in[4] = {0, 0, 0, 1};
    if (channels == 1) {
        in[0] = in[1] = in[2] = static_cast<float>(px[0] / limit);
    } else {
        for (int c = 0; c < channels; c++) in[c] = static_cast<float>(px[c] / limit);
    }
    float out[4];
    for (int row = 0; row < 4; row++)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
    for (int c = 0; c < channels; c++) {
        double v = out[c] < 0 ? 0 : out[c] > 1 ? 1 : out[c];
        px[c] = static_cast<T>(v * limit + 0.5);
    }
}

} // namespace

bool ColorMatrixNative() {
    return Native();
}

void ColorMatrixPush(const float m[16]) {
    if (Native()) {
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glMatrixMode(kColorMatrixMode);
        glPushMatrix();
        glLoadMatrixf(m);
        glMatrixMode(mode);
        return;
    }
    stack.emplace_back(m, m + 16);
    Install();
}

void ColorMatrixPop() {
    if (Native()) {
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glMatrixMode(kColorMatrixMode);
        glPopMatrix();
        glMatrixMode(mode);
        return;
    }
    if (!stack.empty()) stack.pop_back();
    Install();
}

const float* ColorMatrixCurrent() {
    return stack.empty() ? nullptr : stack.back().data();
}

void ColorMatrixApplyToPixels(GLenum format, GLenum type, void* pixels, int width, int height,
                              int rowLength, int skipPixels, int skipRows, int alignment) {
    const float* m = ColorMatrixCurrent();
    if (!m || !pixels) return;
    int channels = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE ? 1 : 0;
    int size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 0;
    if (!channels || !size) return;
    int len = rowLength > 0 ? rowLength : width;
    size_t rowBytes = static_cast<size_t>(len) * channels * size;
    if (alignment > 1) rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    auto* base = static_cast<unsigned char*>(pixels);
    for (int y = 0; y < height; y++) {
        unsigned char* row = base + (y + skipRows) * rowBytes +
                             static_cast<size_t>(skipPixels) * channels * size;
        for (int x = 0; x < width; x++) {
            if (size == 1)
                Rewire(row + static_cast<size_t>(x) * channels, channels, m, 255.0);
            else
                Rewire(reinterpret_cast<uint16_t*>(row) + static_cast<size_t>(x) * channels,
                       channels, m, 65535.0);
        }
    }
}

} // namespace x11shim
