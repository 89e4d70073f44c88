// Colour-matrix emulation; see colormatrix.h.
#include "platform/x11/colormatrix.h"

#include <GL/glx.h>

#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace x11shim {
namespace {

constexpr GLenum kColorMatrixMode = 0x10B1; // GL_COLOR

using Matrix = std::array<float, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Scale red, green, blue, alpha, then bias red, green, blue, alpha.
using Terms = std::array<float, 8>;
constexpr Terms kNeutral = {1, 1, 1, 1, 0, 0, 0, 0};

// The GL names of the pre-matrix terms, in the order of Terms.
constexpr GLenum kPreNames[8] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE,
                                 GL_RED_BIAS,  GL_GREEN_BIAS,  GL_BLUE_BIAS,  GL_ALPHA_BIAS};
constexpr GLenum kPostFirst = 0x80B4; // GL_POST_COLOR_MATRIX_RED_SCALE; the eight follow in order

struct FragmentProgramApi {
    PFNGLGENPROGRAMSARBPROC gen = nullptr;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
    PFNGLPROGRAMSTRINGARBPROC string = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC local = nullptr;
};

int nativeState = -1;    // -1 unknown, 0 emulated, 1 native
Matrix base = kIdentity; // the bottom of the stack, as ColorMatrixLoad leaves it
std::vector<Matrix> stack;
Terms pre = kNeutral, post = kNeutral;
bool active = false; // the program is in force and the GL's own scale and bias are neutral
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

const Matrix& Top() {
    return stack.empty() ? base : stack.back();
}

bool EnsureProgram() {
    if (program) return true;
    api.gen = Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    api.bind = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    api.string = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    api.local = Proc<PFNGLPROGRAMLOCALPARAMETER4FVARBPROC>("glProgramLocalParameter4fvARB");
    if (!api.gen || !api.bind || !api.string || !api.local) return false;
    // Temporaries are unclamped floats; only the result is clamped, when it is written.
    static const char text[] = "!!ARBfp1.0\n"
                               "PARAM r0 = program.local[0];\n"
                               "PARAM r1 = program.local[1];\n"
                               "PARAM r2 = program.local[2];\n"
                               "PARAM r3 = program.local[3];\n"
                               "PARAM preScale = program.local[4];\n"
                               "PARAM preBias = program.local[5];\n"
                               "PARAM postScale = program.local[6];\n"
                               "PARAM postBias = program.local[7];\n"
                               "TEMP c, m;\n"
                               "MAD c, fragment.color, preScale, preBias;\n"
                               "DP4 m.x, r0, c;\n"
                               "DP4 m.y, r1, c;\n"
                               "DP4 m.z, r2, c;\n"
                               "DP4 m.w, r3, c;\n"
                               "MAD result.color, m, postScale, postBias;\n"
                               "END\n";
    api.gen(1, &program);
    api.bind(GL_FRAGMENT_PROGRAM_ARB, program);
    api.string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof text - 1, text);
    return true;
}

// Brings the GL in line with the recorded pipeline: the program with its parameters while
// anything past the plain scale and bias is in force, the GL's own scale and bias otherwise.
void Install() {
    bool want = !stack.empty() || Top() != kIdentity || post != kNeutral;
    if (want && !active) {
        for (int i = 0; i < 8; i++) {
            glGetFloatv(kPreNames[i], &pre[i]);
            glPixelTransferf(kPreNames[i], kNeutral[i]);
        }
    } else if (!want && active) {
        for (int i = 0; i < 8; i++)
            glPixelTransferf(kPreNames[i], pre[i]);
    }
    active = want;
    if (!active) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        return;
    }
    if (!EnsureProgram()) return;
    const Matrix& m = Top();
    api.bind(GL_FRAGMENT_PROGRAM_ARB, program);
    for (int row = 0; row < 4; row++) {
        float r[4] = {m[row], m[4 + row], m[8 + row], m[12 + row]};
        api.local(GL_FRAGMENT_PROGRAM_ARB, row, r);
    }
    api.local(GL_FRAGMENT_PROGRAM_ARB, 4, &pre[0]);
    api.local(GL_FRAGMENT_PROGRAM_ARB, 5, &pre[4]);
    api.local(GL_FRAGMENT_PROGRAM_ARB, 6, &post[0]);
    api.local(GL_FRAGMENT_PROGRAM_ARB, 7, &post[4]);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

template <typename T>
void Convert(T* px, int channels, double limit) {
    const Matrix& m = Top();
    float in[4] = {0, 0, 0, 1};
    if (channels == 1) {
        in[0] = in[1] = in[2] = static_cast<float>(px[0] / limit);
    } else {
        for (int c = 0; c < channels; c++)
            in[c] = static_cast<float>(px[c] / limit);
    }
    for (int c = 0; c < 4; c++)
        in[c] = in[c] * pre[c] + pre[4 + c];
    for (int c = 0; c < channels; c++) {
        float out = m[c] * in[0] + m[4 + c] * in[1] + m[8 + c] * in[2] + m[12 + c] * in[3];
        double v = out * post[c] + post[4 + c];
        v = v < 0 ? 0 : v > 1 ? 1 : v;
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
    Matrix top;
    std::memcpy(top.data(), m, sizeof top);
    stack.push_back(top);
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

void ColorMatrixLoad(const float m[16]) {
    if (Native()) {
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glMatrixMode(kColorMatrixMode);
        glLoadMatrixf(m);
        glMatrixMode(mode);
        return;
    }
    std::memcpy(stack.empty() ? base.data() : stack.back().data(), m, sizeof(Matrix));
    Install();
}

const float* ColorMatrixCurrent() {
    if (stack.empty() && base == kIdentity) return nullptr;
    return Top().data();
}

void PixelTransfer(GLenum pname, GLfloat value) {
    if (Native()) {
        glPixelTransferf(pname, value);
        return;
    }
    if (pname >= kPostFirst && pname < kPostFirst + 8) {
        post[pname - kPostFirst] = value;
        Install();
        return;
    }
    for (int i = 0; i < 8; i++) {
        if (pname != kPreNames[i]) continue;
        pre[i] = value;
        if (active)
            Install();
        else
            glPixelTransferf(pname, value);
        return;
    }
    glPixelTransferf(pname, value);
}

bool ColorPipelineEmulated() {
    return active;
}

void ColorMatrixApplyToPixels(GLenum format, GLenum type, void* pixels, int width, int height,
                              int rowLength, int skipPixels, int skipRows, int alignment) {
    if (!active || !pixels) return;
    int channels = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE ? 1 : 0;
    int size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 0;
    if (!channels || !size) return;
    int len = rowLength > 0 ? rowLength : width;
    size_t rowBytes = static_cast<size_t>(len) * channels * size;
    if (alignment > 1) rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    auto* bytes = static_cast<unsigned char*>(pixels);
    for (int y = 0; y < height; y++) {
        unsigned char* row =
            bytes + (y + skipRows) * rowBytes + static_cast<size_t>(skipPixels) * channels * size;
        for (int x = 0; x < width; x++) {
            if (size == 1)
                Convert(row + static_cast<size_t>(x) * channels, channels, 255.0);
            else
                Convert(reinterpret_cast<uint16_t*>(row) + static_cast<size_t>(x) * channels,
                        channels, 65535.0);
        }
    }
}

} // namespace x11shim
