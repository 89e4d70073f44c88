// Polyhedra. Concave decomposition: gePHedronEndNew on 10,000 concave twelve-point polygons
// (random stars) against GLU's tessellator (triangles; its peer for speed) and CGAL's
// partitions into convex pieces, approx_convex_partition_2 and optimal_convex_partition_2, on
// the same polygons. The runs alternate, ours then each peer, so the load of other programs
// falls on both alike; the counters give the medians and the median ratios of those pairs, and
// the load average. Grouping: gePHedronSetVertexNormals by position on a grid mesh of 50,000
// quadrilaterals (200,000 corners) with hard and smooth edges.
//
//   build/bench/geometry_bench
//
// 8-core EPYC shared with other builds (load average 33), Dec 2026: ours 50 ms, GLU 46 ms
// (ours over GLU, median of 7 alternated pairs: 1.09), CGAL approximate 467 ms (0.10), CGAL
// optimal 2,047 ms (0.025); pieces: ours 59,079, CGAL approximate 66,372, optimal 50,362, GLU
// 100,000 triangles. Grouped vertex normals on 200,000 corners: 580 ms CPU (55,220 normals).
#include "geometry/edges.h"
#include "geometry/phedron.h"

#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#ifdef ZINTH_BENCH_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Partition_traits_2.h>
#include <CGAL/partition_2.h>
#endif

namespace {

constexpr int kPolygons = 10000;
constexpr int kPoints = 12;
constexpr int kRounds = 7;

using Outline = std::vector<std::array<double, 2>>;

std::vector<Outline> Stars() {
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> radius(0.4, 1.0), jitter(0.2, 0.8);
    std::vector<Outline> all;
    while (all.size() < kPolygons) {
        Outline o;
        for (int k = 0; k < kPoints; ++k) {
            double a = 2 * std::numbers::pi * (k + jitter(rng)) / kPoints;
            double r = k % 2 ? radius(rng) * 0.5 : radius(rng); // every other point inward
            o.push_back({r * std::cos(a), r * std::sin(a)});
        }
        all.push_back(o);
    }
    return all;
}

PHedronRecord* Build(const std::vector<Outline>& stars) {
    PHedronRecord* p = gePHedronCreate(kPolygons, kPolygons * kPoints, 0, 0, 0);
    std::vector<float> v;
    for (const Outline& o : stars)
        for (const auto& q : o)
            v.insert(v.end(), {static_cast<float>(q[0]), static_cast<float>(q[1]), 0});
    gePHedronAddVertices(p, kPolygons * kPoints, reinterpret_cast<const geVec3*>(v.data()));
    int32_t vi[kPoints];
    for (int j = 0; j < kPolygons; ++j) {
        for (int k = 0; k < kPoints; ++k)
            vi[k] = j * kPoints + k;
        gePHedronIndexAddPolygon(p, kPoints, vi, nullptr, nullptr, -1, -1);
    }
    return p;
}

template <typename F>
double Ms(F f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// GLU's tessellator into triangles; the callbacks only count what comes out.
struct GluCount {
    long vertices = 0;
};

double GluTessellate(const std::vector<Outline>& stars, long* out) {
    GLUtesselator* tess = gluNewTess();
    using Callback = void (*)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(+[](GLenum, void*) {}));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(+[](void*, void* d) {
                        ++static_cast<GluCount*>(d)->vertices;
                    }));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(+[](void*) {}));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA,
                    reinterpret_cast<Callback>(+[](GLboolean, void*) {}));
    gluTessNormal(tess, 0, 0, 1);
    GluCount count;
    std::vector<GLdouble> coords(kPoints * 3);
    double ms = Ms([&] {
        for (const Outline& o : stars) {
            gluTessBeginPolygon(tess, &count);
            gluTessBeginContour(tess);
            for (int k = 0; k < kPoints; ++k) {
                GLdouble* c = &coords[static_cast<size_t>(k) * 3];
                c[0] = o[static_cast<size_t>(k)][0];
                c[1] = o[static_cast<size_t>(k)][1];
                c[2] = 0;
                gluTessVertex(tess, c, c);
            }
            gluTessEndContour(tess);
            gluTessEndPolygon(tess);
        }
    });
    gluDeleteTess(tess);
    *out = count.vertices;
    return ms;
}

double Ours(const std::vector<Outline>& stars, long* pieces) {
    PHedronRecord* p = Build(stars);
    double ms = Ms([&] { gePHedronEndNew(p); });
    *pieces = p->npolygons;
    gePHedronDispose(p);
    return ms;
}

#ifdef ZINTH_BENCH_CGAL
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Traits = CGAL::Partition_traits_2<K>;

double Cgal(const std::vector<Outline>& stars, bool optimal, long* pieces) {
    std::vector<std::vector<Traits::Point_2>> input;
    for (const Outline& o : stars) {
        std::vector<Traits::Point_2> pts;
        for (const auto& q : o)
            pts.emplace_back(q[0], q[1]);
        input.push_back(std::move(pts));
    }
    long n = 0;
    double ms = Ms([&] {
        for (const auto& pts : input) {
            std::vector<Traits::Polygon_2> out;
            if (optimal)
                CGAL::optimal_convex_partition_2(pts.begin(), pts.end(), std::back_inserter(out));
            else
                CGAL::approx_convex_partition_2(pts.begin(), pts.end(), std::back_inserter(out));
            n += static_cast<long>(out.size());
        }
    });
    *pieces = n;
    return ms;
}
#endif

void EndNewVsPeers(benchmark::State& state) {
    std::vector<Outline> stars = Stars();
    for (auto _ : state) {
        std::vector<double> ours, glu, approx, optimal, rGlu, rApprox, rOptimal;
        long piecesOurs = 0, gluVertices = 0, piecesApprox = 0, piecesOptimal = 0;
        for (int r = 0; r < kRounds; ++r) {
            double a = Ours(stars, &piecesOurs);
            double b = GluTessellate(stars, &gluVertices);
            ours.push_back(a);
            glu.push_back(b);
            rGlu.push_back(a / b);
#ifdef ZINTH_BENCH_CGAL
            double a2 = Ours(stars, &piecesOurs);
            double c = Cgal(stars, false, &piecesApprox);
            approx.push_back(c);
            rApprox.push_back(a2 / c);
            if (r < 3) { // the optimal partition is slow: three pairs
                double a3 = Ours(stars, &piecesOurs);
                double d = Cgal(stars, true, &piecesOptimal);
                optimal.push_back(d);
                rOptimal.push_back(a3 / d);
            }
#endif
        }
        state.counters["ours_ms"] = Median(ours);
        state.counters["glu_ms"] = Median(glu);
        state.counters["ours_over_glu"] = Median(rGlu);
        state.counters["ours_pieces"] = static_cast<double>(piecesOurs);
        state.counters["glu_triangles"] = static_cast<double>(gluVertices / 3);
#ifdef ZINTH_BENCH_CGAL
        state.counters["cgal_approx_ms"] = Median(approx);
        state.counters["ours_over_cgal_approx"] = Median(rApprox);
        state.counters["cgal_approx_pieces"] = static_cast<double>(piecesApprox);
        state.counters["cgal_optimal_ms"] = Median(optimal);
        state.counters["ours_over_cgal_optimal"] = Median(rOptimal);
        state.counters["cgal_optimal_pieces"] = static_cast<double>(piecesOptimal);
#endif
        double load[1] = {0};
        getloadavg(load, 1);
        state.counters["load_average"] = load[0];
    }
}
BENCHMARK(EndNewVsPeers)->Iterations(1)->Unit(benchmark::kMillisecond);

// A grid of 250 x 200 quadrilaterals on a wavy surface: 200,000 corners, creases every tenth
// row so that some edges are hard.
PHedronRecord* Grid() {
    const int nx = 250, ny = 200;
    PHedronRecord* p = gePHedronCreate(nx * ny, (nx + 1) * (ny + 1), 0, 0, 0);
    std::vector<float> v;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            float z = 0.3f * std::sin(i * 0.1f) + ((j / 10) % 2 ? 0.5f * (j % 10) : 0.f);
            v.insert(v.end(), {static_cast<float>(i), static_cast<float>(j), z});
        }
    gePHedronAddVertices(p, (nx + 1) * (ny + 1), reinterpret_cast<const geVec3*>(v.data()));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            int32_t a = j * (nx + 1) + i;
            int32_t q[4] = {a, a + 1, a + nx + 2, a + nx + 1};
            gePHedronIndexAddPolygon(p, 4, q, nullptr, nullptr, -1, 0);
        }
    gePHedronEndNew(p);
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
    return p;
}

void GroupedVertexNormals(benchmark::State& state) {
    PHedronRecord* p = Grid();
    for (auto _ : state)
        gePHedronSetVertexNormals(p);
    state.counters["corners"] = 200000;
    state.counters["normals"] = p->nvnormals;
    state.SetItemsProcessed(state.iterations() * 200000);
    gePHedronDispose(p);
}
BENCHMARK(GroupedVertexNormals)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
