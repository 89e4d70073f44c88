// The warp page's output frame of a curved mesh (the warp tests' curved.mesh over their
// band-limited picture), textured, at a frame size, a sample count and a depth: prints the best
// of the rounds in seconds, and dumps the decimated grids it drew (DIR/grids.txt) for the peer,
// cv2.remap through the same maps (bench/morfwarp-vs-opencv.sh runs both).
//   morfwarp_bench DIR W H [SAMPLES [BITS [ROUNDS]]]
#include "morph/mesh.h"
#include "morph/meshdecimate.h"
#include "morph/meshfile.h"
#include "morph/morfchannels.h"
#include "morph/morfrecord.h"
#include "morph/morfrender.h"
#include "morph/morfsources.h"

#include "bench/benchgraphics.h"
#include "composite/subpixel.h"
#include "frames/framesinit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

MeshRecord* ReadMesh(const std::string& path) {
    FILE* in = std::fopen(path.c_str(), "r");
    MeshRecord* m = in ? MeshRetrieveMesh(in) : nullptr;
    if (in) std::fclose(in);
    if (m) MeshDecimateAllPatches(m);
    return m;
}

void DumpGrids(MeshRecord* d, MeshRecord* s, const std::string& path) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return;
    const int S = d->PatchStepS, T = d->PatchStepT;
    for (MeshElement* e = d->patches.first; e; e = e->next) {
        auto* p = static_cast<MeshPatchRecord*>(e);
        auto* q = static_cast<MeshPatchRecord*>(MeshGetLockedGeneric(d, s, p));
        if (!q || !p->grid || !q->grid) continue;
        for (int j = 0; j + 1 < T; ++j)
            for (int i = 0; i + 1 < S; ++i) {
                std::fprintf(out, "cell");
                for (const MeshPatchRecord* g : {p, q})
                    for (auto [c, row] :
                         {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                        const float* v = g->grid + (size_t(row) * size_t(S) + size_t(c)) * 3;
                        std::fprintf(out, " %g %g", double(v[0]), double(v[1]));
                    }
                std::fprintf(out, "\n");
            }
    }
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: morfwarp_bench DIR W H [SAMPLES [BITS [ROUNDS]]]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    const int samples = argc > 4 ? std::atoi(argv[4]) : 1;
    const int bits = argc > 5 ? std::atoi(argv[5]) : 8;
    const int rounds = argc > 6 ? std::atoi(argv[6]) : 5;
    if (w <= 0 || h <= 0 || (bits != 8 && bits != 12)) return 2;
    BenchOpenGraphics("morfwarp_bench");
    ClrSetDepth(bits == 8 ? CLR_8_BITS : CLR_12_BITS, 0);
    SubPixelInit();
    FrameWidth = w;
    FrameHeight = h;
    MorfInitState(4096, 4096, 1, 1, 1);
    MorfRecord* r = MorfSetup = MorfCurrent = MorfAllocate();
    r->ClipSelect = 0;
    r->FrontLayerMode = MorfLayerWarped;
    r->Samples = samples;
    r->KernelWidth = 1;
    r->TextureRender = 1;
    for (int i : {int(MorfFrontSrc), int(MorfFrontDst)}) {
        MeshFreeMesh(&r->Meshes[i]);
        r->Meshes[i] = ReadMesh(dir + (i == MorfFrontSrc ? "/identity.mesh" : "/curved.mesh"));
        if (!r->Meshes[i]) {
            std::fprintf(stderr, "morfwarp_bench: cannot read the meshes in %s\n", dir.c_str());
            return 1;
        }
    }
    DumpGrids(r->Meshes[MorfFrontDst], r->Meshes[MorfFrontSrc], dir + "/grids.txt");
    const size_t n = size_t(w) * size_t(h) * 3;
    std::vector<uint8_t> front(n);
    FILE* in = std::fopen((dir + "/front.rgb").c_str(), "rb");
    if (!in || std::fread(front.data(), 1, n, in) != n) {
        std::fprintf(stderr, "morfwarp_bench: cannot read %s/front.rgb\n", dir.c_str());
        return 1;
    }
    std::fclose(in);
    std::vector<uint16_t> front12(n), out12(n);
    for (size_t i = 0; i < n; ++i)
        front12[i] = uint16_t((front[i] * 4095 / 255) << 4);
    std::vector<uint8_t> out8(n);
    double best = 1e30;
    for (int k = 0; k < rounds; ++k) {
        MorfForgetTextures(); // each output frame loads its texture, as a run over a clip does
        const auto start = std::chrono::steady_clock::now();
        if (bits == 8)
            MorfRenderFrame(r, 0, front.data(), nullptr, nullptr, out8.data(), w, h, 8, 512, 512);
        else
            MorfRenderFrame(r, 0, front12.data(), nullptr, nullptr, out12.data(), w, h, 12, 512,
                            512);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%.6f\n", best);
    return 0;
}
