// Pixel draws through the kept texture against glDrawPixels: a table of sizes, unpack settings,
// zooms and fragment operations drawn both ways into one off-screen colour buffer and read back
// byte for byte, the GL state the caller set left as it was, and the states that must keep
// glDrawPixels.
#define GL_GLEXT_PROTOTYPES 1
#include "display/displaytest.h"
#include "display/kqgl.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using displaytest::StartGraphics;

constexpr int FW = 2200, FH = 1700; // holds a 2K frame with room around it

// An off-screen RGBA8 colour buffer large enough for a 2K frame, bound for drawing and reading.
class KeptPixels : public testing::Test {
protected:
    void SetUp() override {
        StartGraphics();
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &rbo);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, FW, FH);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        was = kqDrawPixelsKept(2);
    }
    void TearDown() override {
        kqDrawPixelsKept(was);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &rbo);
        glDeleteFramebuffers(1, &fbo);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glPixelZoom(1, 1);
        ResetUnpack();
        kqCheckGLError(0, nullptr);
    }
    static void ResetUnpack() {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // A background every byte of which differs from its neighbours, so that blending and
    // masks show, drawn by glDrawPixels itself over the region r (x, y, w, h).
    static void Background(const int r[4]) {
        static std::vector<uint8_t> bg = Noise(size_t(FW) * FH * 4, 99);
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_PIXEL_MODE_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_COLOR_LOGIC_OP);
        glColorMask(1, 1, 1, 1);
        glPixelZoom(1, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, FW);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, r[0]);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, r[1]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        const int kept = kqDrawPixelsKept(0);
        kqDrawPixels(r[0], r[1], r[0] + r[2] - 1, r[1] + r[3] - 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     bg.data());
        kqDrawPixelsKept(kept);
        glPopAttrib();
    }
    static std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
        std::vector<uint8_t> v(n);
        uint32_t s = seed * 2654435761u + 1;
        for (auto& b : v) {
            s = s * 1664525u + 1013904223u;
            b = uint8_t(s >> 24);
        }
        return v;
    }
    static std::vector<uint8_t> Read(const int r[4]) {
        std::vector<uint8_t> px(size_t(r[2]) * r[3] * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(r[0], r[1], r[2], r[3], GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return px;
    }
    // The region a draw of w x h at (x, y) and zoom (zx, zy) may touch, with a margin, within
    // the colour buffer.
    static void Region(int x, int y, int w, int h, float zx, float zy, int r[4]) {
        const int x0 = std::max(0, int(std::min(float(x), x + zx * w)) - 3);
        const int y0 = std::max(0, int(std::min(float(y), y + zy * h)) - 3);
        const int x1 = std::min(FW, int(std::max(float(x), x + zx * w)) + 4);
        const int y1 = std::min(FH, int(std::max(float(y), y + zy * h)) + 4);
        r[0] = x0, r[1] = y0, r[2] = x1 - x0, r[3] = y1 - y0;
    }
    // The first differing pixel as text, or empty when both are the same.
    static std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                       const int r[4]) {
        for (size_t i = 0; i < a.size(); i++)
            if (a[i] != b[i]) {
                const int p = int(i / 4);
                return "pixel (" + std::to_string(r[0] + p % r[2]) + ", " +
                       std::to_string(r[1] + p / r[2]) + ") channel " + std::to_string(i % 4) +
                       ": " + std::to_string(a[i]) + " drawn, " + std::to_string(b[i]) +
                       " through the texture";
            }
        return "";
    }
    GLuint fbo = 0, rbo = 0;
    int was = 1;
};

struct Case {
    const char* name;
    int x, y, w, h;
    GLenum format, type;
    int rowLength, skipPixels, skipRows, alignment;
    float zoomX, zoomY;
    bool blend;
};

// A source image big enough for every case, its bytes as random as the background's.
const std::vector<uint8_t>& Source() {
    static std::vector<uint8_t> src = [] {
        std::vector<uint8_t> v(size_t(2100) * 1600 * 8);
        uint32_t s = 7;
        for (auto& b : v) {
            s = s * 1664525u + 1013904223u;
            b = uint8_t(s >> 24);
        }
        return v;
    }();
    return src;
}

TEST_F(KeptPixels, DrawsTheSamePixelsAsGlDrawPixels) {
    const Case cases[] = {
        {"one pixel", 10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 1, 1, false},
        {"odd width RGB", 33, 17, 37, 11, GL_RGB, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 1, 1, false},
        {"odd width RGB packed", 5, 3, 37, 11, GL_RGB, GL_UNSIGNED_BYTE, 0, 0, 0, 1, 1, 1, false},
        {"row length and skips", 101, 57, 129, 65, GL_RGBA, GL_UNSIGNED_BYTE, 300, 17, 9, 4, 1, 1,
         false},
        {"luminance", 7, 300, 63, 41, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0, 0, 0, 1, 1, 1, false},
        {"BGRA", 400, 20, 64, 64, GL_BGRA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 1, 1, false},
        {"zoom 2", 200, 200, 45, 31, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 2, 2, false},
        {"zoom 3 by 2 odd", 51, 77, 13, 9, GL_RGB, GL_UNSIGNED_BYTE, 20, 3, 2, 1, 3, 2, false},
        {"zoom -1 (flipped)", 900, 700, 77, 55, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, -1, -1,
         false},
        {"zoom 1.5 (drawn directly)", 31, 500, 23, 17, GL_RGB, GL_UNSIGNED_BYTE, 0, 0, 0, 1, 1.5f,
         1.5f, false},
        {"zoom -1 across, 1 up", 500, 100, 40, 30, GL_RGB, GL_UNSIGNED_BYTE, 0, 0, 0, 1, -1, 1,
         false},
        {"zoom 0.5 (drawn directly)", 30, 900, 81, 63, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 0.5f,
         0.5f, false},
        {"blended", 120, 130, 211, 97, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 1, 1, true},
        {"blended at zoom 2", 620, 530, 99, 51, GL_RGBA, GL_UNSIGNED_BYTE, 160, 5, 5, 4, 2, 2,
         true},
        {"partly outside", -13, -7, 60, 40, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 1, 1, true},
        {"12-bit words", 300, 400, 129, 67, GL_RGB, GL_UNSIGNED_SHORT, 0, 0, 0, 2, 1, 1, false},
        {"12-bit words blended", 310, 410, 65, 33, GL_RGBA, GL_UNSIGNED_SHORT, 80, 4, 3, 2, 1, 1,
         true},
        {"2K frame RGB", 40, 60, 2048, 1556, GL_RGB, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 1, 1, false},
        {"2K frame RGBA blended", 17, 31, 2048, 1556, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 4, 1, 1,
         true},
    };
    const uint8_t* src = Source().data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int r[4];
        Region(c.x, c.y, c.w, c.h, c.zoomX, c.zoomY, r);
        Background(r);
        const std::vector<uint8_t> background = Read(r);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, c.rowLength);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, c.skipPixels);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, c.skipRows);
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
        glPixelZoom(c.zoomX, c.zoomY);
        if (c.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        std::vector<uint8_t> drawn, kept;
        for (int way = 0; way < 2; way++) {
            Background(r);
            kqDrawPixelsKept(2 * way);
            kqDrawPixels(c.x, c.y, c.x + c.w - 1, c.y + c.h - 1, c.format, c.type, src);
            (way ? kept : drawn) = Read(r);
        }
        glDisable(GL_BLEND);
        glPixelZoom(1, 1);
        ResetUnpack();
        EXPECT_EQ(kqCheckGLError(1, c.name), 0);
        EXPECT_EQ(FirstDifference(drawn, kept, r), "");
        EXPECT_TRUE(drawn != background) << "the case drew nothing: it shows nothing";
    }
    // The texture grew to the largest draw of each kind and no further.
    EXPECT_EQ(kqKeptPixelsBytes(), 2048 * 1556 * 4 + 129 * 67 * 8);
    kqReleaseKeptPixels();
    EXPECT_EQ(kqKeptPixelsBytes(), 0);
}

// The fragment operations act on the texture's fragments as on drawn pixels: a scissor, an
// alpha test, a logic op and a colour mask at once, then the states that keep glDrawPixels
// (the colour matrix program, a scale, the caller's own texturing, fog).
TEST_F(KeptPixels, FragmentOperationsAndTheStatesThatKeepGlDrawPixels) {
    struct State {
        const char* name;
        void (*on)();
        void (*off)();
    };
    static GLuint callerTexture = 0;
    if (!callerTexture) {
        glGenTextures(1, &callerTexture);
        glBindTexture(GL_TEXTURE_2D, callerTexture);
        const uint8_t texel[4] = {200, 10, 90, 128};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    const State states[] = {
        {"scissor, alpha test, logic op, colour mask",
         [] {
             glEnable(GL_SCISSOR_TEST);
             glScissor(130, 120, 50, 41);
             glEnable(GL_ALPHA_TEST);
             glAlphaFunc(GL_GREATER, 0.4f);
             glEnable(GL_COLOR_LOGIC_OP);
             glLogicOp(GL_XOR);
             glColorMask(1, 0, 1, 1);
         },
         [] {
             glDisable(GL_SCISSOR_TEST);
             glDisable(GL_ALPHA_TEST);
             glDisable(GL_COLOR_LOGIC_OP);
             glColorMask(1, 1, 1, 1);
         }},
        {"destination alpha blend",
         [] {
             glEnable(GL_BLEND);
             glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
         },
         [] { glDisable(GL_BLEND); }},
        {"channels rewired by the colour matrix", [] { kqRewireChnls(16 + 32 * 16 + 1024); },
         [] { kqUnwireChnls(); }},
        {"a pixel scale", [] { glPixelTransferf(GL_GREEN_SCALE, 0.5f); },
         [] { glPixelTransferf(GL_GREEN_SCALE, 1); }},
        {"the caller's texture",
         [] {
             glBindTexture(GL_TEXTURE_2D, callerTexture);
             glEnable(GL_TEXTURE_2D);
             glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
         },
         [] {
             glDisable(GL_TEXTURE_2D);
             glBindTexture(GL_TEXTURE_2D, 0);
         }},
        {"fog",
         [] {
             glEnable(GL_FOG);
             glFogi(GL_FOG_MODE, GL_LINEAR);
             glFogf(GL_FOG_START, 0);
             glFogf(GL_FOG_END, 2);
             const float colour[4] = {1, 0, 0, 1};
             glFogfv(GL_FOG_COLOR, colour);
         },
         [] { glDisable(GL_FOG); }},
    };
    const uint8_t* src = Source().data();
    int r[4];
    Region(100, 100, 161, 121, 1, 1, r);
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        std::vector<uint8_t> drawn, kept;
        for (int way = 0; way < 2; way++) {
            Background(r);
            s.on();
            kqDrawPixelsKept(2 * way);
            kqDrawPixels(100, 100, 260, 220, GL_RGBA, GL_UNSIGNED_BYTE, src);
            s.off();
            (way ? kept : drawn) = Read(r);
        }
        EXPECT_EQ(kqCheckGLError(1, s.name), 0);
        EXPECT_EQ(FirstDifference(drawn, kept, r), "");
    }
}

// Off by default; in mode 1 only draws of 512 x 512 pixels or more take the texture; a
// KqKeptPixels sends every draw through it while it lives and then puts the mode back.
TEST_F(KeptPixels, TheSwitchChoosesTheDrawsThatTakeTheTexture) {
    kqReleaseKeptPixels();
    kqDrawPixelsKept(was);
    EXPECT_EQ(kqDrawPixelsKept(-1), 0);
    const uint8_t* src = Source().data();
    kqDrawPixels(0, 0, 599, 599, GL_RGBA, GL_UNSIGNED_BYTE, src);
    EXPECT_EQ(kqKeptPixelsBytes(), 0);
    kqDrawPixelsKept(1);
    kqDrawPixels(0, 0, 511, 510, GL_RGBA, GL_UNSIGNED_BYTE, src);
    EXPECT_EQ(kqKeptPixelsBytes(), 0);
    kqDrawPixels(0, 0, 511, 511, GL_RGBA, GL_UNSIGNED_BYTE, src);
    EXPECT_EQ(kqKeptPixelsBytes(), 512 * 512 * 4);
    kqReleaseKeptPixels();
    kqDrawPixelsKept(0);
    {
        KqKeptPixels hot;
        kqDrawPixels(0, 0, 9, 9, GL_RGBA, GL_UNSIGNED_BYTE, src);
        EXPECT_EQ(kqKeptPixelsBytes(), 10 * 10 * 4);
    }
    EXPECT_EQ(kqDrawPixelsKept(-1), 0);
    kqReleaseKeptPixels();
    kqDrawPixelsKept(2);
}

// What the caller set is left as it was: matrices, matrix mode, viewport, the bound texture
// and its unit, the current texture coordinate, enables and the texture environment.
TEST_F(KeptPixels, LeavesTheCallersStateAsItWas) {
    GLuint mine;
    glGenTextures(1, &mine);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mine);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(2, 3, 1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-5, 7, -3, 9, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(30, 0, 0, 1);
    glViewport(3, 4, 500, 400);
    glTexCoord4f(0.25f, 0.5f, 0.75f, 1);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    auto snapshot = [] {
        std::vector<float> v(3 * 16 + 4 + 4 + 8);
        glGetFloatv(GL_PROJECTION_MATRIX, &v[0]);
        glGetFloatv(GL_MODELVIEW_MATRIX, &v[16]);
        glGetFloatv(GL_TEXTURE_MATRIX, &v[32]);
        GLint vp[4], i[8];
        glGetIntegerv(GL_VIEWPORT, vp);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, &v[52]);
        glGetIntegerv(GL_MATRIX_MODE, &i[0]);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &i[1]);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &i[2]);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &i[3]);
        i[4] = glIsEnabled(GL_TEXTURE_2D);
        i[5] = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_POLYGON_MODE, &i[6]);
        for (int k = 0; k < 4; k++)
            v[48 + k] = float(vp[k]);
        for (int k = 0; k < 8; k++)
            v[56 + k] = float(i[k]);
        return v;
    };
    const auto before = snapshot();
    kqDrawPixels(10, 10, 300, 200, GL_RGBA, GL_UNSIGNED_BYTE, Source().data());
    const auto after = snapshot();
    // The draw went through the texture: its buffer is there.
    EXPECT_GT(kqKeptPixelsBytes(), 0);
    EXPECT_EQ(before, after);
    EXPECT_EQ(kqCheckGLError(1, "state"), 0);

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &mine);
    GraphicsScreen();
}

} // namespace
