// Mesh file reading: the time per element must stay flat from 1,000 to 100,000 elements (no
// lookup walks a list for every reference), and close to the floor of any line reader: fgets
// with strtod on every number of the same file.
#include "morph/mesh.h"
#include "morph/meshfile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// A lattice of k x k patches with every link a read mesh has, saved to text.
std::string LatticeText(int k) {
    MeshRecord* m = MeshCreateMesh();
    // Keyed {column, row}, so the later passes find a neighbour by adding a step to the key, and a
    // failed find marks the lattice border.
    std::map<std::pair<int, int>, MeshVertexRecord*> v;
    for (int r = 0; r <= k; r++)
        for (int c = 0; c <= k; c++) {
            MeshVertexRecord* x = MeshNewGridVertex(m, c, r);
            // The small offsets repeat every 3 rows and every 5 columns, so coordinates are not
            // all round: column 7, row 4 lands at x = 70 + 0.25 and y = 32 + 0.4.
            const float p[3] = {c * 10.f + (r % 3) * 0.25f, r * 8.f + (c % 5) * 0.2f, 0};
            MeshPlaceVertex(x, p);
            v[{c, r}] = x;
        }
    // Directions come in opposite pairs: 0 and 1 step a column back and forward, 2 and 3 a row
    // back and forward. So d ^ 1 is the way back from the neighbour.
    static const int dc[4] = {-1, 1, 0, 0}, dr[4] = {0, 0, -1, 1};
    for (auto& [cell, x] : v)
        for (int d = 0; d < 4; d++) {
            auto far = v.find({cell.first + dc[d], cell.second + dr[d]});
            if (far == v.end()) continue;
            MeshTangentRecord* t = MeshNewTangent(m);
            t->Vertex = x;
            t->FarVertex = far->second;
            t->flags = static_cast<uint8_t>(d);
            x->Tangent[d] = t;
            MeshPlaceHandle(t);
        }
    // Going only right and up makes one spline and one edge for each neighbouring pair. All
    // tangents must exist by now, as the far end's Tangent[d ^ 1] is linked here.
    for (auto& [cell, x] : v)
        for (int d : {MeshRight, MeshUp}) {
            auto far = v.find({cell.first + dc[d], cell.second + dr[d]});
            if (far == v.end()) continue;
            MeshVertexRecord* y = far->second;
            MeshSplineRecord* s = MeshNewSpline(m);
            s->BgnVertex = x, s->EndVertex = y;
            s->BgnTangent = x->Tangent[d], s->EndTangent = y->Tangent[d ^ 1];
            s->flags = d == MeshRight ? MeshSplineHorizontal : 0;
            x->Spline[d] = s;
            y->Spline[d ^ 1] = s;
            MeshEdgeRecord* e = MeshNewEdge(m);
            e->BgnVertex = x, e->EndVertex = y;
            MeshEdgeAppendSpline(e, s);
            // The last number is the side seen from the patch, in the direction numbering above:
            // the patch left of a rightward spline lies above it and meets it with its lower side,
            // 2. The patch stays null until the next pass, and for good on the outer border.
            s->LeftSideSegment = {nullptr, e, 0, 1, static_cast<uint8_t>(d == MeshRight ? 2 : 1)};
            s->RightSideSegment = {nullptr, e, 0, 1, static_cast<uint8_t>(d == MeshRight ? 3 : 0)};
        }
    for (int r = 0; r < k; r++)
        for (int c = 0; c < k; c++) {
            MeshPatchRecord* p = MeshNewPatchRecord(m);
            MeshVertexRecord* corner[4] = {v[{c, r}], v[{c + 1, r}], v[{c + 1, r + 1}],
                                           v[{c, r + 1}]};
            static const float q[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i = 0; i < 4; i++) {
                p->Corner[i] = corner[i];
                p->CornerParam[i][0] = q[i][0], p->CornerParam[i][1] = q[i][1];
            }
            // The corners run (c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1), so the patch is left
            // of its lower and right splines and right of its upper and left ones.
            corner[0]->Spline[MeshRight]->LeftSideSegment.patch = p;
            corner[0]->Spline[MeshUp]->RightSideSegment.patch = p;
            corner[1]->Spline[MeshUp]->LeftSideSegment.patch = p;
            corner[3]->Spline[MeshRight]->RightSideSegment.patch = p;
        }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    MeshSaveMesh(m, out);
    fclose(out);
    // The stream sets buffer and size for good only once closed, and the buffer is then ours to
    // free, so the copy sits between fclose and free.
    std::string text(buffer, size);
    free(buffer);
    MeshFreeMesh(&m);
    return text;
}

int Elements(int k) {
    // Each of the four borders lacks k + 1 tangents, and splines count twice because each has its
    // own edge. For k = 10: 121 vertices + 440 tangents + 440 splines and edges + 100 patches =
    // 1101.
    int v = (k + 1) * (k + 1), splines = 2 * k * (k + 1);
    return v + (4 * v - 4 * (k + 1)) + 2 * splines + k * k;
}

// Built on first use and kept, so both benchmarks read the same text and call this before their
// timed loops. Map references stay valid as other sizes are added.
const std::string& Text(int k) {
    static std::map<int, std::string> texts;
    auto& t = texts[k];
    if (t.empty()) t = LatticeText(k);
    return t;
}

void BM_ReadMesh(benchmark::State& state) {
    int k = static_cast<int>(state.range(0));
    const std::string& text = Text(k);
    for (auto _ : state) {
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        MeshRecord* m = MeshRetrieveMesh(in);
        fclose(in);
        if (!m) state.SkipWithError("the lattice did not read back");
        MeshFreeMesh(&m);
    }
    state.counters["elements"] = Elements(k);
    // A rate inverted is time per element: 100 passes over 1101 elements in 0.1 s give about 0.9
    // microseconds.
    state.counters["per_element"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Elements(k),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: every line read with fgets, every number on it converted with strtod.
void BM_FgetsStrtod(benchmark::State& state) {
    int k = static_cast<int>(state.range(0));
    const std::string& text = Text(k);
    double sum = 0;
    for (auto _ : state) {
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        char line[512];
        while (fgets(line, sizeof line, in)) {
            char* p = line;
            while (*p) {
                // Only where a number can begin.
                if (!(*p == '-' || *p == '.' || (*p >= '0' && *p <= '9'))) {
                    p++;
                    continue;
                }
                char* end;
                double v = strtod(p, &end);
                // A lone '-' or '.' passes the test above but converts nothing; without this step
                // the loop would never leave it.
                if (end == p) {
                    p++;
                } else {
                    sum += v;
                    p = end;
                }
            }
        }
        fclose(in);
    }
    // Using the sum keeps the compiler from dropping the conversions.
    benchmark::DoNotOptimize(sum);
    // Divided by the same element count as the mesh read, not by the numbers converted, so the two
    // figures compare directly.
    state.counters["per_element"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * Elements(k),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// About 1,000, 10,000 and 100,000 elements.
BENCHMARK(BM_ReadMesh)->Arg(10)->Arg(33)->Arg(105)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FgetsStrtod)->Arg(10)->Arg(33)->Arg(105)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
