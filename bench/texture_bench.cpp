// Textures and patch meshes, each against its peer in alternated rounds (ours, then the peer),
// so the load of other programs falls on both alike; the counters give the medians and the
// median of the per-round ratios (ours over the peer's time: below 1 is faster).
//
//   xvfb-run -s "-screen 0 1024x768x24" build/bench/texture_bench
//
// - Load: a PAL RGBA frame (720 x 576, 8 bits) reloaded through CoTextureLoadOne (forced)
//   against a bare glTexSubImage2D of the same bytes into a texture of the same size; goal:
//   ours at least 0.8x the peer's speed (ratio of times at most 1.25).
// - Mesh: a full-quality bicubic mesh with normals at 2048 x 1556 against memcpy of the bytes
//   it writes (vertices and normals); goal: within 3x.
// - Draw: a full-quality PAL mesh drawn in vertex colours (CoPatchDrawMeshNew) against
//   glDrawArrays of the same vertices and colours as quad strips, both ended by glFinish.
//
// 8-core EPYC shared with other builds (load average 9 to 11), Mesa llvmpipe under Xvfb,
// Dec 2026, two runs: load 0.08 to 0.11 ms against 0.08 to 0.10 ms (ratio 1.01 and 1.06: 0.95x
// the peer's speed, goal met); draw 78 to 131 ms against 60 to 103 ms (ratio 1.2 and 1.9:
// immediate mode, one call per colour and vertex). Mesh, load average 26 to 29: with one fast
// root per cell out of line, 35.6 ms against 6.6 ms (ratio 5.5); with the normals eight cells
// at a time (AVX2, the eight-wide root), 18.0 to 19.6 ms against 9.5 to 10.6 ms (ratio 1.75 and
// 1.9, goal met; the vertices alone 4.7 to 6.4 ms); at load 5, 10.1 to 10.2 ms against 5.6 to
// 5.9 ms (ratio 1.8).
#include "scene/coPatch.h"
#include "scene/coTexture.h"

#include "frame/colordepth.h"

#include "bench/glbench.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kRounds = 9;

using glbench::MakeContext;
using glbench::Median;
using glbench::Seconds;

template <class Ours, class Peer>
void Alternate(benchmark::State& state, Ours ours, Peer peer) {
    glbench::Alternate(state, kRounds, ours, peer);
}

void LoadPalFrame(benchmark::State& state) {
    if (!MakeContext()) {
        state.SkipWithError("no GL context ($DISPLAY)");
        return;
    }
    ClrSetDepth(8, 0);
    CoTextureInitialize(720, 576, 0);
    std::vector<uint8_t> frame(720 * 576 * 4);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 7 + i / 2880);
    CoTextureSlot* slot =
        CoTextureLoadOne(frame.data(), 8, CLR_FMT_RGBA, 4, 720, 576, 0, -1, -1, -1, -1, 0);
    if (!slot) {
        state.SkipWithError("no slot");
        return;
    }
    // An unchanged load uploads nothing; a forced one the frame's texels.
    const uint64_t before = CoTextureUploadedTexels;
    CoTextureLoadOne(frame.data(), 8, CLR_FMT_RGBA, 4, 720, 576, 0, -1, -1, -1, -1, 0);
    const uint64_t unchanged = CoTextureUploadedTexels - before;
    CoTextureLoadOne(frame.data(), 8, CLR_FMT_RGBA, 4, 720, 576, 0, -1, -1, -1, -1, 1);
    const uint64_t forced = CoTextureUploadedTexels - before;
    if (unchanged != 0 || forced != 720 * 576) {
        state.SkipWithError("the texel counter disagrees with the loads");
        return;
    }
    state.counters["texels_per_load"] = double(forced);
    GLuint peer;
    glGenTextures(1, &peer);
    glBindTexture(GL_TEXTURE_2D, peer);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, slot->textureWidth, slot->textureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    Alternate(
        state,
        [&] {
            CoTextureLoadOne(frame.data(), 8, CLR_FMT_RGBA, 4, 720, 576, 0, -1, -1, -1, -1, 1);
            glFinish();
        },
        [&] {
            glBindTexture(GL_TEXTURE_2D, peer);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 720, 576, GL_RGBA, GL_UNSIGNED_BYTE,
                            frame.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            glFinish();
        });
    glDeleteTextures(1, &peer);
    CoTextureUnInitialize();
}
BENCHMARK(LoadPalFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

CoPatchGrid Wavy() {
    CoPatchGrid g;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            g.point[4 * i + j][0] = float(i) * 700 + float(j * j) * 9;
            g.point[4 * i + j][1] = float(j) * 520 - float(i) * 13;
            g.point[4 * i + j][2] = float((i * 5 + j * 3) % 7) * 25 - 60;
        }
    return g;
}

void BicubicFilmMesh(benchmark::State& state) {
    const int nx = 2048, ny = 1556;
    int cx, cy;
    CoPatchComputeSize(nx, ny, 1, &cx, &cy);
    const size_t n = size_t(cx) * size_t(cy) * 3;
    std::vector<float> v(n), nv(n), copyV(n), copyN(n);
    const CoPatchGrid g = Wavy();
    CoPatchComputeBicubic(&g, nx, ny, v.data(), nv.data(), 0);
    Alternate(
        state, [&] { CoPatchComputeBicubic(&g, nx, ny, v.data(), nv.data(), 0); },
        [&] {
            std::memcpy(copyV.data(), v.data(), n * sizeof(float));
            std::memcpy(copyN.data(), nv.data(), n * sizeof(float));
            benchmark::DoNotOptimize(copyN.data());
        });
    std::vector<double> alone;
    for (int r = 0; r < kRounds; ++r)
        alone.push_back(Seconds([&] { CoPatchComputeBicubic(&g, nx, ny, v.data(), nullptr, 0); }));
    state.counters["vertices_alone_ms"] = Median(alone) * 1e3;
}
BENCHMARK(BicubicFilmMesh)->Unit(benchmark::kMillisecond)->Iterations(1);

void DrawPalMesh(benchmark::State& state) {
    if (!MakeContext()) {
        state.SkipWithError("no GL context ($DISPLAY)");
        return;
    }
    const int nx = 720, ny = 576;
    std::vector<float> v(size_t(nx) * ny * 3);
    CoPatchGrid g = Wavy();
    CoPatchComputeBilinear(&g, nx, ny, v.data(), nullptr, 0);
    std::vector<uint8_t> image(size_t(nx) * ny * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13 + 7);
    // The peer's arrays: the same vertex stream, strip by strip.
    std::vector<float> sv;
    std::vector<uint8_t> sc;
    sv.reserve(size_t(nx) * 2 * (ny - 1) * 3);
    sc.reserve(size_t(nx) * 2 * (ny - 1) * 4);
    for (int r = 0; r + 1 < ny; ++r)
        for (int c = 0; c < nx; ++c)
            for (int e = 0; e < 2; ++e) {
                const size_t i = size_t(r + e) * nx + size_t(c);
                sv.insert(sv.end(), &v[i * 3], &v[i * 3] + 3);
                sc.insert(sc.end(), &image[i * 4], &image[i * 4] + 4);
            }
    CoPatchSetTransparency(0, 8, nullptr);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(0.3f, 0.3f, 0.01f);
    Alternate(
        state,
        [&] {
            CoPatchDrawMeshNew(v.data(), nullptr, nx, ny, 0, 0, nx - 1, ny - 1, 1, 1, 0,
                               image.data(), 8, 0);
            glFinish();
        },
        [&] {
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, sv.data());
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, sc.data());
            for (int r = 0; r + 1 < ny; ++r)
                glDrawArrays(GL_QUAD_STRIP, r * nx * 2, nx * 2);
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            glFinish();
        });
}
BENCHMARK(DrawPalMesh)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
