// Surfaces, each measured against its own other mode in alternated rounds (one, then the
// other), so the load of other programs falls on both alike; the counters give the medians and
// the median of the per-round ratios.
//
//   xvfb-run -s "-screen 0 1024x768x24" build/bench/surface_bench
//
// - Crop: a 2048 x 1556 bilinear surface drawn textured (reloaded every redraw) while the
//   camera shows its lower-left quarter, on a board of 1024 x 1024 texture banks (the texture
//   memory the surfaces were made for; Mesa offers textures that would hold the whole frame,
//   and a crop that fits one texture is kept whole), with the visibility crop on and off. Goal:
//   with the crop on, at most 35 % of the texels of the redraw with it off.
// - Quick: a bicubic PAL surface (720 x 576) drawn untextured from its quick mesh at step 10
//   against its full-quality draw (the shared arrays already computed); the ratio is quick over
//   full time.
//
// Counters: texels_on, texels_off, texel_share, ours_ms (crop on, or quick), peer_ms (crop off,
// or full) and ratio. 8-core EPYC shared with other builds (load average 27), Mesa llvmpipe
// under Xvfb, Dec 2026: crop 881k of 3.21M texels (27 %, goal met), 44 ms against 70 ms per
// redraw (ratio 0.70); quick 5.3 ms against full 136 ms (ratio 0.038, 26 times faster).
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include "chanedit/camera.h"
#include "channel/vmath.h"
#include "frame/colordepth.h"

#include "bench/glbench.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kRounds = 7;

using glbench::MakeContext;
using glbench::Median;
using glbench::Seconds;

template <class Ours, class Peer>
void Alternate(benchmark::State& state, Ours ours, Peer peer) {
    glbench::Alternate(state, kRounds, ours, peer);
}

struct Scene {
    CoDatabase* db = nullptr;
    ChCameraRecord* camera = nullptr;
    CoNode* node = nullptr;
    std::vector<uint8_t> image;
    std::vector<float> vertices, normals;
    float identity[16];

    Scene(int w, int h, int type, uint32_t flags) {
        image.resize(size_t(w) * h * 4);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = (i & 3) == 3 ? 255 : uint8_t(i * 7 + i / 4096);
        vertices.resize(size_t(w) * h * 3);
        normals.resize(size_t(w) * h * 3);
        CoSurfaceInitialize(w, h, 0, vertices.data(), normals.data());
        CoSurfaceSetAspectRatio(float(w) / float(h), 1);
        CoDatabaseInit();
        db = CoDatabaseAllocate();
        camera = ChCameraAllocate();
        ChCameraSetViewport(camera, 0, 511, 0, 511);
        ChCameraSetProjType(camera, CH_CAMERA_ORTHO);
        const float eye[3] = {0, 0, 1000}, poi[3] = {0, 0, 0};
        ChCameraSetLookat(camera, eye, poi, 0);
        node = CoSurfaceAllocate(db, "S");
        node->flags |= flags;
        CoSurfaceData* d = CoSurfaceGet(node);
        CoSurfaceSetType(d, type);
        d->image = image.data();
        d->depth = 8;
        d->format = CLR_FMT_RGBA;
        MathMatrixIdentity(identity);
    }
    ~Scene() {
        CoDatabaseDispose(&db);
        ChCameraDispose(&camera);
    }
    void Draw(int quick) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ChCameraViewport(camera);
        ChCameraSetup(camera);
        CoNodeRender(camera, node, identity, quick, -1);
        glFinish();
    }
};

void CropQuarterOf2K(benchmark::State& state) {
    if (!MakeContext()) {
        state.SkipWithError("no GL context ($DISPLAY)");
        return;
    }
    ClrSetDepth(8, 0);
    CoTextureBoard board{};
    board.fastDefine = 1;
    board.banks = 1;
    for (auto& row : board.maxSize)
        for (auto& size : row)
            size[0] = size[1] = 1024;
    CoTextureInitializeBoard(&board, 2048, 1556, 0);
    {
        Scene s(2048, 1556, CO_SURFACE_BILINEAR, CO_DISPLAY_OPTION);
        // The lower-left quarter of the surface, centred at (-512, -389) in scene units.
        const float w = 2048.0f / 2, h = 1556.0f / 2;
        ChCameraSetOrtho(s.camera, 0, -w, 0, -h, 0, 1, 5000);
        CoSurfaceSetQuickStep(10);
        CoSurfaceData* d = CoSurfaceGet(s.node);
        auto redraw = [&](int optimisation) {
            CoSurfaceGetSettings()->optimisation = optimisation;
            d->imageReloadMask = ~0u;
            s.Draw(0);
        };
        uint64_t texels[2];
        for (int on = 0; on < 2; ++on) {
            const uint64_t before = CoTextureUploadedTexels;
            redraw(on);
            texels[on] = CoTextureUploadedTexels - before;
        }
        state.counters["texels_on"] = double(texels[1]);
        state.counters["texels_off"] = double(texels[0]);
        state.counters["texel_share"] = texels[0] ? double(texels[1]) / double(texels[0]) : 0;
        Alternate(state, [&] { redraw(1); }, [&] { redraw(0); });
    }
    CoTextureUnInitialize();
}
BENCHMARK(CropQuarterOf2K)->Unit(benchmark::kMillisecond)->Iterations(1);

void QuickBicubicAgainstFull(benchmark::State& state) {
    if (!MakeContext()) {
        state.SkipWithError("no GL context ($DISPLAY)");
        return;
    }
    ClrSetDepth(8, 0);
    CoTextureInitialize(720, 576, 0);
    {
        Scene s(720, 576, CO_SURFACE_BICUBIC, 0);
        ChCameraSetOrtho(s.camera, 0, -400, 400, -320, 320, 1, 5000);
        CoSurfaceData* d = CoSurfaceGet(s.node);
        for (int p = 0; p < 16; ++p)
            d->shapeSet.current.grid.point[p][2] = float((p * 37) % 11) * 20 - 100;
        CoSurfaceSetQuickStep(10);
        s.Draw(1);
        s.Draw(0); // computes the shared arrays once
        Alternate(state, [&] { s.Draw(1); }, [&] { s.Draw(0); });
    }
    CoTextureUnInitialize();
}
BENCHMARK(QuickBicubicAgainstFull)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
