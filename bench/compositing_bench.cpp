// The compositing page's process at PAL on the display: frames per minute at AA 1 and AA 2
// against the layer renderer's final pass alone rendering the same frames (page_share is what
// the page adds: evaluation, input reads, the output clip; the goal is under 0.15), alternated
// round by round so the machine's load falls on both alike; and the input reads per processed
// frame when front, back and matte are locked (0 once the first frame is read). And the final
// pass against the GL's own cost for the same pixels: Mesa drawing the back, the shadow and the
// front as textured, blended quads through the matte from one vertex array, once per layer and
// anti-aliasing pass (accumulated), read back as the final pass's output is; alternated frame
// set by frame set. The ratios: against the same number of passes (goal 1.5) and against one
// plain pass (goal 1.5 x AA squared); and the final pass against itself with the kept textures
// off (the back drawn by glDrawPixels every pass, the layer as strips), alternated likewise.
#include "composite/composite.h"
#include "composite/render.h"
#include "composite/subpixel.h"

#include "reels/clipstoretest.h"

#include "channel/channel.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "glbench.h"
#include "menu/menu.h"
#include "reels/roles.h"
#include "tasks/mpfork.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFrames = 5;
ClipStoreForTest* Store = nullptr;

bool SetUp() {
    static bool done = false, ok = false;
    if (done) return ok;
    done = true;
    if (!std::getenv("DISPLAY")) return false;
    Store = new ClipStoreForTest(800);
    MpSetFrameSizeFunction([](int* w, int* h) { *w = IP_FrameWidth, *h = IP_FrameHeight; });
    XGraphicsOpenDisplay();
    ClrSetDepth(8, 0);
    GraphicsInit();
    Rect screen{0, 315, GraphicsMaxX, GraphicsMaxY};
    TileInitScreen(&screen, FrameWidth, FrameHeight, 1);
    SubPixelInit();
    CompositeInit();
    RenderSetInterruptTest([] { return 0; });
    MenuDevice.penRead = [] { return 0; };
    short reel, index;
    ClipRecord* clips[3] = {ClipStoreForTest::MakeClip(0, kFrames, 1),
                            ClipStoreForTest::MakeClip(1, kFrames, 40),
                            ClipStoreForTest::MakeClip(2, kFrames, 80)};
    const int roles[3] = {ROLE_FRONT, ROLE_BACK, ROLE_MATTE};
    for (int i = 0; i < 3; ++i) {
        ReelFindClip(clips[i], &reel, &index);
        RoleSet(roles[i], reel, index, 0);
    }
    RoleSet(ROLE_DESTINATION, 3, -1, 0);
    CompEnter();
    // A front turning and shrinking over the back, with its shadow.
    Comp.objectPathMode = 0;
    for (auto [c, a, b] : {std::tuple{CompCh.rotate, 0.0f, 30.0f},
                           {CompCh.scaleX, 90.0f, 60.0f},
                           {CompCh.shadowTransparency, 40.0f, 40.0f}}) {
        ChSetValue(c, a);
        ChKey(c, 1, 1);
        ChSetValue(c, b);
        ChKey(c, kFrames, 1);
    }
    Comp.shadow = 1;
    CompSetRenderModes();
    ok = true;
    return ok;
}

// The process over every frame; its destination clips are dropped again so the store lasts.
double Process() {
    Comp.frame.value = 1;
    const double s = glbench::Seconds([] { CompProcess(); });
    short reel, index;
    if (DestinationClipPtr && ReelFindClip(DestinationClipPtr, &reel, &index))
        ClipDelete(reel, index);
    return s;
}

// The final pass alone: the same frames with the inputs read and the values in place; the
// renderer prepares its layer from the new inputs itself, as it does in the process.
double FinalAlone(std::vector<uint8_t>& out) {
    double total = 0;
    for (int f = 1; f <= kFrames; ++f) {
        Comp.frame.value = f;
        CompSetFrame(float(f), 1);
        CompUpdateInputs();
        RenderTouchFront(CompositeRender);
        RenderTouchMatte(CompositeRender);
        CompSetRenderValues();
        CompCameraUpdate();
        total += glbench::Seconds([&] { RenderFinal(CompositeRender, out.data(), 3); });
    }
    return total;
}

// The plain GL render of the same layers: textures from the inputs (front and matte packed as
// RGBA on the way), then per pass the back, the shadow (black through the matte, offset) and the
// front (turned and shrunk about the centre) as quads of one vertex array, jittered a sub-pixel
// per pass and summed in the accumulation buffer, or in memory when the window has none.
struct PlainGL {
    GLuint tex[2] = {0, 0};
    std::vector<uint8_t> rgba, pass;
    std::vector<uint32_t> sum;
    std::vector<float> vertices; // x, y, s, t per corner: back, shadow, front
    int accumBits = 0;

    void Quad(float cx, float cy, float sx, float sy, float degrees) {
        const float a = degrees * float(M_PI) / 180, c = std::cos(a), s = std::sin(a);
        const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& k : corner) {
            const float x = k[0] * sx * FrameWidth / 2, y = k[1] * sy * FrameHeight / 2;
            vertices.insert(vertices.end(), {cx + c * x - s * y, cy + s * x + c * y, (k[0] + 1) / 2,
                                             (k[1] + 1) / 2});
        }
    }

    double Frame(int aa, const uint8_t* front, const uint8_t* back, const uint8_t* matte,
                 uint8_t* out, int passes) {
        const int w = FrameWidth, h = FrameHeight;
        return glbench::Seconds([&] {
            if (!tex[0]) {
                glGenTextures(2, tex);
                glGetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
                const float cx = w / 2.0f, cy = h / 2.0f;
                Quad(cx, cy, 1, 1, 0);                    // back
                Quad(cx + 12, cy - 12, 0.75f, 0.75f, 15); // shadow
                Quad(cx, cy, 0.75f, 0.75f, 15);           // front
            }
            rgba.resize(size_t(w) * h * 4);
            for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
                std::copy_n(front + i * 3, 3, &rgba[i * 4]);
                rgba[i * 4 + 3] = matte[i * 3];
            }
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(0, w, 0, h, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glViewport(0, 0, w, h);
            glDisable(GL_DEPTH_TEST);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glEnable(GL_TEXTURE_2D);
            for (int i = 0; i < 2; ++i) {
                glBindTexture(GL_TEXTURE_2D, tex[i]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                if (i == 0)
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE,
                                 back);
                else
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                 rgba.data());
            }
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), vertices.data());
            glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), vertices.data() + 2);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            const bool accum = accumBits > 0 && passes > 1;
            if (!accum && passes > 1) sum.assign(size_t(w) * h * 3, 0);
            pass.resize(size_t(w) * h * 3);
            for (int p = 0; p < passes; ++p) {
                glLoadIdentity();
                glTranslatef(float(p % aa) / float(aa), float(p / aa) / float(aa), 0);
                glDisable(GL_BLEND);
                glBindTexture(GL_TEXTURE_2D, tex[0]);
                glColor4f(1, 1, 1, 1);
                glDrawArrays(GL_QUADS, 0, 4);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glBindTexture(GL_TEXTURE_2D, tex[1]);
                glColor4f(0, 0, 0, 0.6f);
                glDrawArrays(GL_QUADS, 4, 4);
                glColor4f(1, 1, 1, 1);
                glDrawArrays(GL_QUADS, 8, 4);
                if (accum) {
                    glAccum(p ? GL_ACCUM : GL_LOAD, 1.0f / float(passes));
                } else if (passes > 1) {
                    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pass.data());
                    for (size_t i = 0; i < sum.size(); ++i)
                        sum[i] += pass[i];
                }
            }
            if (accum) glAccum(GL_RETURN, 1);
            if (passes == 1 || accum) {
                glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, out);
            } else {
                for (size_t i = 0; i < sum.size(); ++i)
                    out[i] = uint8_t(sum[i] / unsigned(passes));
            }
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            glPopClientAttrib();
            glPopAttrib();
        });
    }
};

void FinalAgainstPlainGL(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("no display");
        return;
    }
    if (ClrGetBitPerChnl() != 8 || ClrGetBytePerPixel(CLR_FMT_RGB) != 3) {
        state.SkipWithError("the plain render takes 8-bit RGB frames");
        return;
    }
    const int aa = int(state.range(0));
    Comp.aaLevel.value = aa;
    Comp.texture = int(state.range(1)); // the page's Texture switch: rows or the textured surface
    RenderSoftwareOnly = int(state.range(2)); // the configuration line: no alpha planes
    CompSetRenderModes();
    std::vector<uint8_t> out(FrameBufferSize), peer(FrameBufferSize);
    PlainGL gl;
    std::vector<double> ours, old, same, one, ratioSame, ratioOne, ratioOld;
    for (auto _ : state)
        for (int round = 0; round < 5; ++round) {
            // The final pass as it was (the back by glDrawPixels every pass, the layer as
            // strips) and as it is, alternated with the plain render.
            RenderTextures = 0;
            const double o = FinalAlone(out);
            RenderTextures = 1;
            const double a = FinalAlone(out);
            old.push_back(o), ratioOld.push_back(o / a);
            double b = 0, c = 0;
            for (int f = 1; f <= kFrames; ++f) {
                Comp.frame.value = f;
                CompSetFrame(float(f), 1);
                CompUpdateInputs();
                const auto* r = CompositeRender;
                const auto* front = static_cast<const uint8_t*>(r->front);
                const auto* back = static_cast<const uint8_t*>(r->back);
                const auto* matte = static_cast<const uint8_t*>(r->matte);
                if (!front || !back || !matte) {
                    state.SkipWithError("the inputs are not bound");
                    return;
                }
                b += gl.Frame(aa, front, back, matte, peer.data(), aa * aa);
                c += gl.Frame(aa, front, back, matte, peer.data(), 1);
            }
            ours.push_back(a), same.push_back(b), one.push_back(c);
            ratioSame.push_back(a / b), ratioOne.push_back(a / c);
        }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["final_s_per_frame"] = glbench::Median(ours) / kFrames;
    state.counters["before_s_per_frame"] = glbench::Median(old) / kFrames;
    state.counters["speedup"] = glbench::Median(ratioOld);
    state.counters["gl_same_passes_s_per_frame"] = glbench::Median(same) / kFrames;
    state.counters["gl_one_pass_s_per_frame"] = glbench::Median(one) / kFrames;
    state.counters["ratio_same_passes"] = glbench::Median(ratioSame);
    state.counters["ratio_one_pass"] = glbench::Median(ratioOne);
    state.counters["accum_bits"] = gl.accumBits;
    state.counters["load"] = load[0];
    Comp.texture = 0;
    RenderSoftwareOnly = -1;
    CompSetRenderModes();
}
BENCHMARK(FinalAgainstPlainGL)
    ->ArgsProduct({{1, 3}, {0, 1}, {0, 1}})
    ->ArgNames({"aa", "texture", "memory"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void ProcessAgainstFinalPass(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("no display");
        return;
    }
    Comp.aaLevel.value = int(state.range(0));
    std::vector<uint8_t> out(FrameBufferSize);
    std::vector<double> page, alone, share;
    for (auto _ : state)
        for (int round = 0; round < 3; ++round) {
            const double p = Process(), a = FinalAlone(out);
            page.push_back(p), alone.push_back(a), share.push_back(p / a - 1);
        }
    state.counters["page_frames_per_min"] = 60.0 * kFrames / glbench::Median(page);
    state.counters["final_frames_per_min"] = 60.0 * kFrames / glbench::Median(alone);
    state.counters["page_share"] = glbench::Median(share);
}
BENCHMARK(ProcessAgainstFinalPass)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

void ReadsWhenNothingChanges(benchmark::State& state) {
    if (!SetUp()) {
        state.SkipWithError("no display");
        return;
    }
    Comp.aaLevel.value = 1;
    Comp.frame.value = 1;
    Comp.frontMode = 2, Comp.backMode = 2;
    CompFrontModeAction();
    CompBackModeAction();
    long reads = 0;
    for (auto _ : state) {
        const long before = CompInputReads;
        Process();
        reads = CompInputReads - before;
    }
    state.counters["reads_per_frame"] = double(reads) / kFrames;
    Comp.frontMode = Comp.backMode = 1;
    CompFrontModeAction();
    CompBackModeAction();
}
BENCHMARK(ReadsWhenNothingChanges)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
