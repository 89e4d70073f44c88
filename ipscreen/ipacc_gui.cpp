// The software accumulation buffer and blend against the graphics board's on a real GL screen
// (private Xvfb): the same sequence of operations and weights agrees within one level. The
// software paths are the default: an 8-bit window would cut 12-bit results.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/displaytest.h"
#include "display/kqgl.h"
#include "ip/ipinit.h"
#include "ip/ipsoftacc.h"
#include "ip/iptwoimg.h"

namespace {

const int W = 64, H = 32, X = 40, Y = 60;

class Parity : public testing::Test {
protected:
    void SetUp() override {
        displaytest::StartGraphics();
        ClrSetDepth(8, 0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        acc.assign(4 * W * H, 0);
        IP_Init(nullptr, acc.data(), W, H, W * H, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0);
        std::mt19937 rng(3);
        a.resize(4 * W * H), b.resize(4 * W * H);
        for (size_t i = 0; i < a.size(); i++)
            a[i] = (uint8_t)rng(), b[i] = (uint8_t)rng();
    }
    void TearDown() override {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    static void Draw(const std::vector<uint8_t>& px) {
        kqDrawPixels(X, Y, X + W - 1, Y + H - 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    static std::vector<uint8_t> Read() {
        std::vector<uint8_t> px(4 * W * H);
        glReadPixels(X, Y, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    static int Bits(GLenum what) {
        GLint n = 0;
        glGetIntegerv(what, &n);
        return n;
    }
    std::vector<int32_t> acc;
    std::vector<uint8_t> a, b;
};

// Colour channels of two RGBA frames agree within one level.
void ExpectNear(const std::vector<uint8_t>& gl, const std::vector<uint8_t>& soft) {
    int worst = 0;
    for (size_t i = 0; i < gl.size(); i++)
        if (i % 4 != 3) worst = std::max(worst, std::abs(gl[i] - soft[i]));

    EXPECT_LE(worst, 1);
}

// Some drivers offer an accumulation buffer whose weights do not scale linearly (llvmpipe
// under Xvfb returns about 0.85 for a load of 0.7, and sums above full scale come back as 0):
// the comparison needs one that does.
bool LinearAccumulation() {
    std::vector<uint8_t> grey(4 * W * H, 200);
    kqDrawPixels(X, Y, X + W - 1, Y + H - 1, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
    glAccum(GL_LOAD, 0.7f);
    glAccum(GL_ACCUM, 0.0f);
    glAccum(GL_RETURN, 1.0f);
    uint8_t px[4];
    glReadPixels(X, Y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return std::abs(px[0] - 140) <= 1;
}

TEST_F(Parity, AccumulateAndReturn) {
    if (Bits(GL_ACCUM_RED_BITS) == 0) GTEST_SKIP() << "no accumulation buffer in this visual";
    glScissor(X, Y, W, H);
    glEnable(GL_SCISSOR_TEST);
    if (!LinearAccumulation()) {
        glDisable(GL_SCISSOR_TEST);
        GTEST_SKIP() << "this driver's accumulation buffer does not scale its weights linearly";
    }
    Draw(a);
    glAccum(GL_LOAD, 0.3f);
    Draw(b);
    glAccum(GL_ACCUM, 0.7f);
    glAccum(GL_MULT, 0.9f);
    glAccum(GL_RETURN, 1.0f);
    const std::vector<uint8_t> gl = Read();
    glDisable(GL_SCISSOR_TEST);
    std::vector<uint8_t> soft(a.size());
    IP_acbuf(a.data(), CLR_FMT_RGBA, IP_ACC_LOAD, 0.3f);
    IP_acbuf(b.data(), CLR_FMT_RGBA, IP_ACC_ACCUM, 0.7f);
    IP_acbuf(nullptr, CLR_FMT_RGBA, IP_ACC_MULT, 0.9f);
    IP_acbuf(soft.data(), CLR_FMT_RGBA, IP_ACC_RETURN, 1.0f);
    ExpectNear(gl, soft);
}

TEST_F(Parity, Blend) {
    if (Bits(GL_ALPHA_BITS) == 0) GTEST_SKIP() << "no destination alpha in this visual";
    const float w = 0.35f;
    glScissor(X, Y, W, H);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1 - w);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 1, 1, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_ALPHA, GL_ZERO);
    Draw(a);
    glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    Draw(b);
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 1);
    const std::vector<uint8_t> gl = Read();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    std::vector<uint8_t> soft(a.size());
    IP_Blend_Buffer(a.data(), b.data(), soft.data(), CLR_FMT_RGBA, w);
    ExpectNear(gl, soft);
}

} // namespace
