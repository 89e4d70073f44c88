// Colour-matrix emulation; see colormatrix.h.
#include "platform/x11/colormatrix.h"

#include <GL/glx.h>

#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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
    PFNGLDELETEPROGRAMSARBPROC del = nullptr;
};

int nativeState = -1;    // -1 unknown, 0 emulated, 1 native
Matrix base = kIdentity; // the bottom of the stack, as ColorMatrixLoad leaves it
std::vector<Matrix> stack;
Terms pre = kNeutral, post = kNeutral;
bool active = false; // the program is in force and the GL's own scale and bias are neutral
FragmentProgramApi api;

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

bool EnsureApi() {
    if (api.gen) return true;
    api.gen = Proc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    api.bind = Proc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    api.string = Proc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    api.local = Proc<PFNGLPROGRAMLOCALPARAMETER4FVARBPROC>("glProgramLocalParameter4fvARB");
    api.del = Proc<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB");
    if (api.gen && api.bind && api.string && api.local && api.del) return true;
    api.gen = nullptr;
    return false;
}

GLuint Compile(const std::string& text) {
    GLuint name = 0;
    api.gen(1, &name);
    api.bind(GL_FRAGMENT_PROGRAM_ARB, name);
    api.string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
               text.data());
    return name;
}

// The whole pipeline folded into one affine map, out = a x c + k, so that each fragment costs
// four multiply-adds whatever terms are set:
//     a = diag(postScale) x matrix x diag(preScale),  k = postScale (matrix x preBias) + postBias.
// The same algebra as scale, bias, matrix, scale, bias in turn, with no clamp in between.
struct Affine {
    float column[4][4]; // column j multiplies input channel j
    float k[4];
    bool operator==(const Affine&) const = default;
};

Affine Fold(const Matrix& m) {
    Affine f{};
    for (int r = 0; r < 4; r++) {
        float sum = 0;
        for (int j = 0; j < 4; j++) {
            f.column[j][r] = post[r] * m[j * 4 + r] * pre[j];
            sum += m[j * 4 + r] * pre[4 + j];
        }
        f.k[r] = post[r] * sum + post[4 + r];
    }
    return f;
}

// The program's body over its five parameters, as immediates or as program.local[0..4].
std::string ProgramText(const Affine* baked) {
    std::string text = "!!ARBfp1.0\n";
    char line[160];
    for (int i = 0; i < 5; i++) {
        if (baked) {
            const float* v = i < 4 ? baked->column[i] : baked->k;
            std::snprintf(line, sizeof line, "PARAM p%d = {%.9g, %.9g, %.9g, %.9g};\n", i, v[0],
                          v[1], v[2], v[3]);
        } else {
            std::snprintf(line, sizeof line, "PARAM p%d = program.local[%d];\n", i, i);
        }
        text += line;
    }
    // Temporaries are unclamped floats; only the result is clamped, when it is written.
    text += "TEMP m;\n"
            "MAD m, fragment.color.x, p0, p4;\n"
            "MAD m, fragment.color.y, p1, m;\n"
            "MAD m, fragment.color.z, p2, m;\n"
            "MAD result.color, fragment.color.w, p3, m;\n"
            "END\n";
    return text;
}

// Mesa's software rasteriser runs a program with its values written in about twice as fast as
// the same program reading them from parameters, so a pipeline that comes back (a conversion
// drawn every frame) gets a program of its own once it has been installed a few times; one-off
// values go through the shared program with parameters. A small cache, the oldest use dropped.
constexpr int kBakeAfter = 3;
constexpr size_t kBaked = 8;
struct Seen {
    Affine f;
    int uses = 0;
    GLuint program = 0;
    unsigned long last = 0;
};
std::vector<Seen> seen;
unsigned long installs = 0;
GLuint shared = 0;

// The context the programs were made in: names made in another (a window closed and a new one
// opened) mean nothing in the current one, so the cache starts again there.
GLXContext madeIn = nullptr;

GLuint ProgramFor(const Affine& f) {
    if (glXGetCurrentContext() != madeIn) {
        madeIn = glXGetCurrentContext();
        seen.clear();
        shared = 0;
    }
    ++installs;
    auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.f == f; });
    if (it == seen.end()) {
        if (seen.size() == kBaked) {
            it = std::min_element(seen.begin(), seen.end(),
                                  [](const Seen& a, const Seen& b) { return a.last < b.last; });
            if (it->program) api.del(1, &it->program);
            *it = Seen{};
        } else {
            it = seen.insert(seen.end(), Seen{});
        }
        it->f = f;
    }
    it->last = installs;
    if (!it->program && ++it->uses >= kBakeAfter) it->program = Compile(ProgramText(&f));
    if (it->program) return it->program;
    if (!shared) shared = Compile(ProgramText(nullptr));
    api.bind(GL_FRAGMENT_PROGRAM_ARB, shared);
    for (int i = 0; i < 4; i++)
        api.local(GL_FRAGMENT_PROGRAM_ARB, i, f.column[i]);
    api.local(GL_FRAGMENT_PROGRAM_ARB, 4, f.k);
    return shared;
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
    if (!EnsureApi()) return;
    api.bind(GL_FRAGMENT_PROGRAM_ARB, ProgramFor(Fold(Top())));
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
