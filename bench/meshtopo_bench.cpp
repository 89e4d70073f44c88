// Backup and restore of a ring of six locked meshes of n x n patches with k global keys, and the
// purge of what a few hundred divisions left in the deleted lists: the time per key node must
// not grow with the number of nodes (no walk from a list's head per node), and a backup should
// cost little more than copying its bytes (BM_Memcpy copies as many bytes as the key nodes hold).
#include "morph/mesh.h"
#include "morph/meshtopo.h"
#include "morph/meshundo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// A ring of `members` meshes of n x n patches, every vertex and tangent with k keys.
std::vector<MeshRecord*> Lattice(int members, int n, int keys) {
    std::vector<MeshRecord*> ring;
    for (int i = 0; i < members; i++) {
        ring.push_back(MeshCreateMesh());
        ring.back()->NumGlobalVertexKeys = keys;
        ring.back()->NumGlobalTangentKeys = keys;
        if (i) MeshLockMesh(ring[0], ring.back());
    }
    MeshRecord* m = ring[0];
    const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {1, 1, 0}, p3[3] = {0, 1, 0};
    MeshPatchRecord* row = MeshNewPatch(m, p0, p1, p2, p3);
    for (int r = 0; r < n; r++) {
        if (r) row = MeshTilePatch(m, row, 3);
        MeshPatchRecord* p = row;
        for (int c = 1; c < n; c++)
            p = MeshTilePatch(m, p, 1);
    }
    return ring;
}

int64_t KeyNodes(const std::vector<MeshRecord*>& ring) {
    int64_t n = 0;
    for (MeshRecord* m : ring)
        n += static_cast<int64_t>(m->vertices.count) * m->NumGlobalVertexKeys +
             static_cast<int64_t>(m->tangents.count) * m->NumGlobalTangentKeys;
    return n;
}

void Free(std::vector<MeshRecord*>& ring) {
    for (MeshRecord* m : ring)
        MeshDeleteMesh(&m);
    ring.clear();
}

// The node count and the time per node, as counters.
void PerNode(benchmark::State& state, int64_t nodes) {
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["per_node"] = benchmark::Counter(static_cast<double>(nodes),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Sizes from about a thousand key nodes to about a million: (patches a side, keys).
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({6, 1})->Args({8, 3})->Args({16, 6})->Args({32, 10})->Args({32, 32});
}

void BM_Backup(benchmark::State& state) {
    std::vector<MeshRecord*> ring = Lattice(6, state.range(0), state.range(1));
    for (MeshRecord* m : ring)
        MeshBackupMesh(m); // the backup lists exist from now on, as on the page
    for (auto _ : state)
        for (MeshRecord* m : ring)
            MeshBackupMesh(m);
    int64_t nodes = KeyNodes(ring);
    PerNode(state, nodes);
    state.SetBytesProcessed(state.iterations() * nodes * static_cast<int64_t>(sizeof(MeshKey)));
    Free(ring);
}
BENCHMARK(BM_Backup)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_Restore(benchmark::State& state) {
    std::vector<MeshRecord*> ring = Lattice(6, state.range(0), state.range(1));
    for (MeshRecord* m : ring)
        MeshBackupMesh(m);
    for (auto _ : state)
        for (MeshRecord* m : ring)
            MeshRestoreMesh(m);
    int64_t nodes = KeyNodes(ring);
    PerNode(state, nodes);
    Free(ring);
}
BENCHMARK(BM_Restore)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// What a few hundred divisions leave behind, freed: split side splines, dropped edges and the
// children divided again, with their keys.
void BM_Purge(benchmark::State& state) {
    int64_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<MeshRecord*> ring = Lattice(1, 8, state.range(1));
        MeshRecord* m = ring[0];
        MeshBackupMesh(m);
        for (int i = 0; i < state.range(0); i++) {
            // Divide the newest live patch that is not a parent, across and up by turns.
            MeshPatchRecord* p = static_cast<MeshPatchRecord*>(m->patches.last);
            int tag = i % 2 ? 2 : 0;
            MeshDividePatch(p, p->Edge[tag]->splines->spline, 0.5f,
                            p->Edge[tag + 1]->splines->spline, 0.5f);
        }
        nodes = 0;
        for (MeshElement* chain : {m->vertices.deletedFirst, m->tangents.deletedFirst})
            for (MeshElement* e = chain; e; e = e->next)
                nodes += state.range(1);
        state.ResumeTiming();
        MeshPurgeDeleted(m);
        state.PauseTiming();
        Free(ring);
        state.ResumeTiming();
    }
    PerNode(state, nodes);
}
BENCHMARK(BM_Purge)
    ->Args({300, 1})
    ->Args({300, 8})
    ->Args({300, 80})
    ->Args({300, 800})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);

void BM_Memcpy(benchmark::State& state) {
    size_t bytes = static_cast<size_t>(state.range(0)) * sizeof(MeshKey);
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    PerNode(state, state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memcpy)->Arg(1000)->Arg(100000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
