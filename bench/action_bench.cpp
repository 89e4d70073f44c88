// The 3D compositing page's render of one PAL frame of one full-frame image node at level 0
// (the camera set up per tile, the back written, the scene drawn by the scene editor, the tile
// read back) against the same picture made with plain GL calls in the same process: the back
// written with glDrawPixels, the layer as one textured quad through the same perspective, read
// back with glReadPixels (page_over_gl is the ratio; the goal is 1.15). And level 4 with five
// motion samples (40 passes averaged in memory) against 40 single level-0 renders (goal 1.15).
// Rounds alternate the two so that the machine's load falls on both alike. And one frame of the
// same setup rendered for a caller (its state swapped in and out around the render) against the
// page's own process of that frame (caller_over_page; the goal is at most 1.10). Needs $DISPLAY
// (an Xvfb will do).
#include "composite3d/action.h"
#include "composite3d/actionindirect.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"
#include "composite3d/layerprep.h"
#include "composite3d/layertest.h"

#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "ip/ipinit.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"
#include "testsupport/testsupport.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int W = 720, H = 576;

struct Scene {
    Display* dpy = nullptr;
    GLXContext ctx = nullptr;
    Window win = 0;
    std::unique_ptr<layertest::Pool> pool;
    std::vector<float> vertices, normals;
    std::vector<uint8_t> result, scratch, rgba;
    ActionTotalSetupRecord* setup = nullptr;
    GLuint texture = 0;

    bool Open() {
        dpy = testsupport::OpenTestDisplay();
        if (!dpy) return false;
        int attrs[] = {
            GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
            8,        GLX_DEPTH_SIZE,   16,           None};
        XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        if (!vi) return false;
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
        win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, W + 64, H + 64, 0, vi->depth,
                            InputOutput, vi->visual, CWColormap, &swa);
        XMapWindow(dpy, win);
        ctx = glXCreateContext(dpy, vi, nullptr, True);
        XFree(vi);
        glXMakeCurrent(dpy, win, ctx);
        GraphicsMaxX = W + 63, GraphicsMaxY = H + 63;
        GraphicsScreenAspectRatio = float(W) / H;
        pool = std::make_unique<layertest::Pool>(W, H, 8);
        Rect screen{0, 0, W + 63, H + 63};
        TileInitScreen(&screen, W, H, 1);
        vertices.assign(size_t(W) * H * 3, 0);
        normals.assign(vertices.size(), 0);
        CoSurfaceInitialize(W, H, 0, vertices.data(), normals.data());
        CoSurfaceSetAspectRatio(1, 1);
        CoTextureInitialize(W, H, 0);
        ActionLayerInstallSurfaceCallbacks();
        CoDatabaseInit();
        CoEditorSetAspectRatio(GraphicsScreenAspectRatio);
        IP_InternAcBuf = nullptr;
        setup = ActionTotalSetupAllocate(0);
        if (!setup) return false;
        ActionEditor = setup->Editor;
        ActionChannelEditor = setup->ChannelEditor;
        ActionRegisterNodeTypes();
        result.assign(FrameBufferSize, 0);
        scratch.assign(FrameBufferSize, 0);
        ActionResultBuffer = result.data();
        ActionScratchBuffer = scratch.data();
        ActionSettingsReset(&ActionSettings);
        layertest::MakeValid(0);
        LayerRecord& l = ActionLayers->Layers[0];
        auto* front = static_cast<uint8_t*>(l.Front.Buffer);
        std::memset(l.Matte.Buffer, 255, size_t(W) * H * 3);
        for (int i = 0; i < W * H; ++i)
            front[3 * i] = uint8_t(i), front[3 * i + 1] = uint8_t(i / W), front[3 * i + 2] = 128;
        std::memset(ActionLayers->Back.Buffer, 90, size_t(W) * H * 3);
        ActionLayers->BackMode = 1;
        ActionLayers->Current = 0;
        ActionCreateNode(ACTION_NODE_IMAGE);
        ActionLayerCombineBuffers(ActionDatabase(), 0);
        ActionSetFrame(1, 1);
        // The plain peer's texture, made once as the page keeps its image while it is unchanged.
        rgba.assign(size_t(W) * H * 4, 255);
        for (int i = 0; i < W * H; ++i)
            std::copy(front + 3 * i, front + 3 * i + 3, &rgba[size_t(4 * i)]);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return true;
    }

    // The peer: the back by glDrawPixels, the quad of the frame's size at the camera's distance
    // through a 40 degree field of view, the frame read back.
    void Plain() {
        glViewport(32, 32, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W, 0, H, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glRasterPos2i(0, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(W, H, GL_RGB, GL_UNSIGNED_BYTE, ActionLayers->Back.Buffer);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(40, double(W) / H, 1, 10000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, H * 0.5 / std::tan(20 * M_PI / 180), 0, 0, 0, 0, 1, 0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-W / 2.0f, -H / 2.0f);
        glTexCoord2f(1, 0), glVertex2f(W / 2.0f, -H / 2.0f);
        glTexCoord2f(1, 1), glVertex2f(W / 2.0f, H / 2.0f);
        glTexCoord2f(0, 1), glVertex2f(-W / 2.0f, H / 2.0f);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(32, 32, W, H, GL_RGB, GL_UNSIGNED_BYTE, result.data());
    }
};

Scene* TheScene() {
    static Scene* s = [] {
        auto* scene = new Scene;
        return scene->Open() ? scene : nullptr;
    }();
    return s;
}

double Seconds(const auto& f) {
    glFinish();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PageAgainstPlainGl(benchmark::State& state) {
    Scene* s = TheScene();
    if (!s) {
        state.SkipWithError("no display");
        return;
    }
    ActionSettings.AntiAliasingLevel = 0;
    ActionSettings.MotionBlurMode = 0;
    std::vector<double> page, plain;
    for (auto _ : state) {
        page.push_back(Seconds([] { ActionRenderFrame(ActionResultBuffer, 0, -1, 0, 0, 0); }));
        plain.push_back(Seconds([s] { s->Plain(); }));
    }
    state.counters["page_ms"] = 1000 * Median(page);
    state.counters["gl_ms"] = 1000 * Median(plain);
    state.counters["page_over_gl"] = Median(page) / Median(plain);
}

void FortyPassesAgainstFortyRenders(benchmark::State& state) {
    Scene* s = TheScene();
    if (!s) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<double> many, single;
    for (auto _ : state) {
        ActionSettings.AntiAliasingLevel = 4;
        ActionSettings.MotionBlurMode = 1;
        ActionMotionBlurStep.value = 5;
        ActionSetFrame(2, 1);
        many.push_back(Seconds([] { ActionRenderFrame(ActionResultBuffer, 0, -1, 0, 0, 0); }));
        ActionSettings.AntiAliasingLevel = 0;
        ActionSettings.MotionBlurMode = 0;
        single.push_back(Seconds([] {
            for (int i = 0; i < 40; ++i)
                ActionRenderFrame(ActionResultBuffer, 0, -1, 0, 0, 0);
        }));
    }
    state.counters["passes"] = ActionSampleCountOf(4) * 5;
    state.counters["level4_blur_ms"] = 1000 * Median(many);
    state.counters["forty_ms"] = 1000 * Median(single);
    state.counters["ratio"] = Median(many) / Median(single);
}

void CallerAgainstPage(benchmark::State& state) {
    Scene* s = TheScene();
    if (!s) {
        state.SkipWithError("no display");
        return;
    }
    static testsupport::TempDir dir;
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", dir.path().c_str());
    ActionSettings.AntiAliasingLevel = 0;
    ActionSettings.MotionBlurMode = 0;
    ActionSaveAll("bench", 0);
    std::vector<uint8_t> back(FrameBufferSize, 90), out(FrameBufferSize, 0);
    std::vector<double> page, caller;
    LayerTableRecord* own = ActionLayers;
    for (auto _ : state) {
        page.push_back(Seconds([] {
            ActionFrame.value = ActionFrames.value = 1;
            ActionProcessRange(0, 1);
        }));
        // The caller's setup is made and loaded before the call, as the batch page does.
        ActionTotalSetupOwner setup(ActionTotalSetupAllocate(0));
        if (!setup || !ActionIndirectLoadSetup("bench", setup.get())) {
            state.SkipWithError("no setup");
            return;
        }
        ActionLayers = setup->Layers;
        layertest::MakeValid(0);
        ActionLayers = own;
        caller.push_back(Seconds(
            [&] { ActionIndirectProcessBuffer(setup, out.data(), back.data(), nullptr, 1); }));
    }
    state.counters["page_ms"] = 1000 * Median(page);
    state.counters["caller_ms"] = 1000 * Median(caller);
    state.counters["caller_over_page"] = Median(caller) / Median(page);
}

BENCHMARK(PageAgainstPlainGl)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(FortyPassesAgainstFortyRenders)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CallerAgainstPage)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
