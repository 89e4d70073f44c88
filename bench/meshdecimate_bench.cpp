// Decimation of every patch of a mesh file at S x T points, all patches marked each round:
// prints the best of the rounds in seconds.
//   meshdecimate_bench FILE [S T [ROUNDS]]
#include "morph/mesh.h"
#include "morph/meshdecimate.h"
#include "morph/meshfile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: meshdecimate_bench FILE [S T [ROUNDS]]\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "r");
    MeshRecord* m = in ? MeshRetrieveMesh(in) : nullptr;
    if (in) std::fclose(in);
    if (!m) {
        std::fprintf(stderr, "meshdecimate_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    const int s = argc > 3 ? std::atoi(argv[2]) : 101, t = argc > 3 ? std::atoi(argv[3]) : 101;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
    MeshSetPatchDecimation(m, s, t);
    double best = 1e30;
    for (int r = 0; r < rounds; r++) {
        MeshMarkAll(m);
        auto start = std::chrono::steady_clock::now();
        MeshDecimateAllPatches(m);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    std::printf("%d patches at %d x %d: %.6f s\n", m->patches.count, s, t, best);
    MeshFreeMesh(&m);
    return 0;
}
