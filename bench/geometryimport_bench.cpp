// Faces and model import against their peers, each pair alternated (ours, then the peer) so the
// load of other programs falls on both alike; the counters give the medians, the median ratio
// of the pairs (ours over the peer) and the load average.
//   Triangulation: one polygon of a 5,000-point star outline and 100 star holes of 50 points
//   (10,000 vertices), given in nesting mode, in_bgnpoly to in_endpoly, against GLU's
//   tessellator (odd winding, gluTessBeginPolygon to gluTessEndPolygon) and CGAL's constrained
//   Delaunay triangulation of the same loops with the domain marked by nesting.
//   OBJ: a generated 200,000-quad model with normals and texture coordinates, and the largest
//   models of Debian's assimp-testmodels, gePHedronReadWavefront against tinyobjloader's
//   LoadObj and assimp's importer (joined vertices and smooth normals).
//   Inventor: every model of Debian's inventor-data that Coin reads, gePHedronReadInventor
//   against Coin reading the file and giving its triangles through SoCallbackAction.
//
//   build/bench/geometryimport_bench
//
// 8-core machine shared with other builds (load average 7 to 8), Dec 2026, medians:
// triangulation ours 1.54 ms, GLU 20.9 ms (ours over GLU 0.074), CGAL 16.8 ms (0.088), 10,198
// triangles each. OBJ 200,000 quads ours 155 ms, tinyobjloader 147 ms (1.10), assimp 636 ms
// (0.30); WusonOBJ 1.00 and 0.31, regr01 0.88 and 0.28, spider 0.94 and 0.25. Inventor, the 99
// inventor-data models Coin reads: ours 90.8 ms, Coin read and traversal 85.6 ms (1.06).
#include "geometry/inventor.h"
#include "geometry/phedron.h"
#include "geometry/triangulator.h"
#include "geometry/wavefront.h"

#include <benchmark/benchmark.h>

#include <GL/glu.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTriangleStripSet.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#ifdef ZINTH_BENCH_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <list>
#endif
#ifdef ZINTH_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

// An odd number of rounds lets Median pick a true middle sample, index 4 of 9. The OBJ runs choose
// their own number of rounds by file size.
constexpr int kRounds = 9;

// Measures elapsed time, not CPU time, so waiting behind other programs is included. The call
// through std::function happens once per measurement, not once per vertex or file, so its cost
// does not show in the result.
double Ms(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

// Takes a copy, so sorting leaves the caller's samples in the order of the rounds. With an even
// number of samples it gives the upper of the two middle ones: index 2 of 4. Counters of an empty
// list become 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// getloadavg fills its first element with the one-minute average; if it gives nothing, the counter
// stays 0.
void Load(benchmark::State& state) {
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load_average"] = load[0];
}

// ---- Triangulation ----

using Loop = std::vector<std::array<double, 2>>;

// The angle grows by a fixed step and only the radius is random, so the loop runs counterclockwise
// about its centre and cannot cross itself. For n = 4 the points lie at 0, 90, 180 and 270
// degrees. The first point is not repeated at the end; each triangulator has to close the loop
// itself.
Loop Star(double cx, double cy, double rmin, double rmax, int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> r(rmin, rmax);
    Loop l;
    for (int k = 0; k < n; ++k) {
        double a = 2 * std::numbers::pi * k / n;
        double q = r(rng);
        l.push_back({cx + q * std::cos(a), cy + q * std::sin(a)});
    }
    return l;
}

std::vector<Loop> OutlineWithHoles() {
    // The fixed seed gives the same loops on each run of the program. All the stars draw from this
    // one generator, so changing the order or the size of one changes the shapes of those after
    // it.
    std::mt19937 rng(51);
    std::vector<Loop> loops{Star(0, 0, 60, 100, 5000, rng)};
    // The hole centres run from -36 to 36 in steps of 8. With radii of at most 3.5, neighbouring
    // holes stay at least 1 apart, and the farthest, centred at (36, 36), reaches about 50.9 + 3.5
    // = 54.4 from the origin, short of the outline's smallest radius of 60. So no loops touch, and
    // each hole lies within the outline only.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            loops.push_back(Star(-36 + 8 * i, -36 + 8 * j, 1.5, 3.5, 50, rng));
    return loops;
}

// Totals the vertices of one triangulation, as the callback below ignores its argument;
// OursTriangulate clears it before each run and copies it out after.
long gVertices = 0;
void CountVertex(void*) { ++gVertices; }

// The vertices delivered; the triangles are those less two per strip.
double OursTriangulate(Triangulator* t, const std::vector<Loop>& loops, long* vertices) {
    gVertices = 0;
    double ms = Ms([&] {
        // 10000 is the number of points in all the loops: 5,000 + 100 * 50.
        in_bgnpoly(t, 10000);
        for (const Loop& l : loops) {
            // Star makes the outline and the holes run the same way round, so direction cannot
            // tell them apart; nesting can.
            in_bgnloop(t, IN_LOOP_BY_NESTING);
            for (const auto& p : l)
                in_vertex(t, static_cast<float>(p[0]), static_cast<float>(p[1]), nullptr);
            in_endloop(t);
        }
        in_endpoly(t);
    });
    *vertices = gVertices;
    return ms;
}

// Unlike gVertices, this is cleared by the caller before each OursTriangulate, so that after a run
// both counts describe that same run and can be combined into triangles.
long gStrips = 0;
void CountStrip() { ++gStrips; }

long gGluVertices = 0;
void GLAPIENTRY GluVertex(void*) { ++gGluVertices; }
// GLU calls this where it has to make or merge a vertex, and reports an error at an intersection
// if there is no such callback. A null result is enough here because GluVertex never looks at its
// pointer.
void GLAPIENTRY GluCombine(GLdouble[3], void*[4], GLfloat[4], void** out) { *out = nullptr; }
// An edge-flag callback makes GLU give independent triangles, counted by three.
void GLAPIENTRY GluEdgeFlag(GLboolean) {}

// The tessellator is created, set up and deleted outside the timed part, as the triangulator of
// the other side is also made beforehand.
double GluTriangulate(std::vector<Loop>& loops, long* triangles) {
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(GluVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<void(GLAPIENTRY*)()>(GluCombine));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG,
                    reinterpret_cast<void(GLAPIENTRY*)()>(GluEdgeFlag));
    // All loops run counterclockwise, so a point between the outline and the holes has winding
    // number 1 and a point in a hole has 2. The odd rule keeps the first and drops the second; a
    // nonzero rule would fill the holes.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // The points lie in the plane z = 0; giving the normal spares GLU from working one out from
    // the vertices.
    gluTessNormal(tess, 0, 0, 1);
    // Filled completely before any pointer into it is taken, since a later push_back could move
    // the array. GLU requires the coordinates to stay unchanged until gluTessEndPolygon.
    std::vector<std::array<double, 3>> coords;
    for (const Loop& l : loops)
        for (const auto& p : l)
            coords.push_back({p[0], p[1], 0});
    gGluVertices = 0;
    double ms = Ms([&] {
        gluTessBeginPolygon(tess, nullptr);
        // Runs on across the loops without a reset, because coords holds all of them one after
        // another.
        size_t k = 0;
        for (const Loop& l : loops) {
            gluTessBeginContour(tess);
            for (size_t i = 0; i < l.size(); ++i, ++k)
                gluTessVertex(tess, coords[k].data(), coords[k].data());
            gluTessEndContour(tess);
        }
        // GLU does the tessellation and calls the callbacks in here, so this call must stay inside
        // the timed part.
        gluTessEndPolygon(tess);
    });
    gluDeleteTess(tess);
    *triangles = gGluVertices / 3;
    return ms;
}

#ifdef ZINTH_BENCH_CGAL
// A nesting of -1 means not visited yet, 0 is outside the outline, 1 is between the outline and
// the holes, and 2 is inside a hole. Only odd levels belong to the region; -1 % 2 is -1 in C++, so
// an unvisited face does not count either.
struct FaceInfo {
    int nesting = -1;
    bool inDomain() const { return nesting % 2 == 1; }
};
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

// The region's faces by nesting: flood from the infinite face, one level deeper across each
// constrained edge.
void MarkDomains(CDT& cdt, CDT::Face_handle start, int index, std::list<CDT::Edge>& border) {
    // Many border edges lead into the same region: all the outline's edges open onto level 1. The
    // first one floods it and the rest stop here.
    if (start->info().nesting != -1) return;
    std::list<CDT::Face_handle> queue{start};
    while (!queue.empty()) {
        CDT::Face_handle f = queue.front();
        queue.pop_front();
        // A face can be queued by several neighbours before its turn comes, so it is checked again
        // when taken out.
        if (f->info().nesting != -1) continue;
        f->info().nesting = index;
        // Neighbour i lies across the edge opposite vertex i, which is the edge that the pair (f,
        // i) names. A constrained edge is not crossed but kept in border, for the caller to start
        // the next level from.
        for (int i = 0; i < 3; ++i) {
            CDT::Face_handle n = f->neighbor(i);
            if (n->info().nesting != -1) continue;
            if (cdt.is_constrained(CDT::Edge(f, i)))
                border.push_back(CDT::Edge(f, i));
            else
                queue.push_back(n);
        }
    }
}

double CgalTriangulate(const std::vector<Loop>& loops, long* triangles) {
    long n = 0;
    double ms = Ms([&] {
        CDT cdt;
        for (const Loop& l : loops) {
            std::vector<K::Point_2> pts;
            for (const auto& p : l)
                pts.emplace_back(p[0], p[1]);
            // The last argument adds the closing constraint from the last point back to the first;
            // without it the flood would leak through the gap.
            cdt.insert_constraint(pts.begin(), pts.end(), true);
        }
        // This covers the infinite faces too, which the flood starts from.
        for (CDT::Face_handle f : cdt.all_face_handles())
            f->info().nesting = -1;
        std::list<CDT::Edge> border;
        MarkDomains(cdt, cdt.infinite_face(), 0, border);
        while (!border.empty()) {
            CDT::Edge e = border.front();
            border.pop_front();
            // The stored face is the one already numbered, so the region still to be marked is on
            // the other side of the edge, one level deeper.
            CDT::Face_handle f = e.first->neighbor(e.second);
            if (f->info().nesting == -1)
                MarkDomains(cdt, f, e.first->info().nesting + 1, border);
        }
        for (CDT::Face_handle f : cdt.finite_face_handles())
            n += f->info().inDomain();
    });
    *triangles = n;
    return ms;
}
#endif

// One triangulator serves every run. Each peer is paired with a run of ours made just before it,
// and the ratio is taken within the pair, then the median over the rounds.
void TriangulatorVsPeers(benchmark::State& state) {
    std::vector<Loop> loops = OutlineWithHoles();
    Triangulator* t =
        newTriangulator(nullptr, nullptr, CountStrip, nullptr, CountVertex, nullptr, nullptr);
    for (auto _ : state) {
        std::vector<double> ours, glu, cgal, rGlu, rCgal;
        long oursVertices = 0, gluTriangles = 0, cgalTriangles = 0;
        for (int r = 0; r < kRounds; ++r) {
            gStrips = 0;
            double a = OursTriangulate(t, loops, &oursVertices);
            double b = GluTriangulate(loops, &gluTriangles);
            ours.push_back(a);
            glu.push_back(b);
            rGlu.push_back(a / b);
#ifdef ZINTH_BENCH_CGAL
            // This second run only feeds the CGAL ratio; its time is not added to the ours list.
            gStrips = 0;
            double a2 = OursTriangulate(t, loops, &oursVertices);
            double c = CgalTriangulate(loops, &cgalTriangles);
            cgal.push_back(c);
            rCgal.push_back(a2 / c);
#endif
        }
        state.counters["ours_ms"] = Median(ours);
        // A strip of v vertices holds v - 2 triangles, so 10 vertices in 2 strips make 6. Both
        // counts come from the last run of ours.
        state.counters["ours_triangles"] = static_cast<double>(oursVertices - 2 * gStrips);
        state.counters["glu_ms"] = Median(glu);
        state.counters["glu_triangles"] = static_cast<double>(gluTriangles);
        state.counters["ours_over_glu"] = Median(rGlu);
#ifdef ZINTH_BENCH_CGAL
        state.counters["cgal_ms"] = Median(cgal);
        state.counters["cgal_triangles"] = static_cast<double>(cgalTriangles);
        state.counters["ours_over_cgal"] = Median(rCgal);
#endif
        Load(state);
    }
    freeTriangulator(t);
}
// The rounds are repeated inside the function, so one iteration is enough. The time the library
// prints covers all the rounds and both sides; the counters carry the results.
BENCHMARK(TriangulatorVsPeers)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- OBJ ----

// A 500 x 400 grid of quadrilaterals on a wavy surface with normals and texture coordinates.
std::string GeneratedObj() {
    // The file is written anew each time and left in the temporary directory.
    std::string name = (std::filesystem::temp_directory_path() / "zinth-bench-200k.obj").string();
    FILE* f = std::fopen(name.c_str(), "w");
    const int nx = 500, ny = 400;
    // Writes 501 * 401 = 200,901 points, with one position, one texture coordinate and one normal
    // for each, so a single index serves for all three in the faces below.
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            double z = 0.3 * std::sin(i * 0.1) * std::cos(j * 0.07);
            std::fprintf(f, "v %d %d %.5f\nvt %.5f %.5f\nvn 0 0 1\n", i, j, z, double(i) / nx,
                         double(j) / ny);
        }
    // Puts all the faces that follow in smoothing group 1.
    std::fprintf(f, "s 1\n");
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // OBJ indices start at 1. The first cell has a = 1, b = 2, c = 503 and d = 502, which
            // goes counterclockwise seen from above.
            int a = j * (nx + 1) + i + 1, b = a + 1, c = a + nx + 2, d = a + nx + 1;
            std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c,
                         d, d, d);
        }
    std::fclose(f);
    return name;
}

// The time includes opening the file, counting the polygons and releasing everything. The peers'
// objects are likewise destroyed inside their timed parts, so neither side gets its cleanup free.
double OursObj(const std::string& name, long* faces) {
    long n = 0;
    double ms = Ms([&] {
        FILE* f = std::fopen(name.c_str(), "r");
        int count = 0;
        PHedronRecord** p = gePHedronReadWavefront(f, &count);
        std::fclose(f);
        for (int i = 0; i < count; ++i) {
            n += p[i]->npolygons;
            gePHedronDispose(p[i]);
        }
        // The records are disposed of one by one first; this releases only the array that held
        // them.
        std::free(p);
    });
    *faces = n;
    return ms;
}

double TinyObj(const std::string& name, long* faces) {
    long n = 0;
    double ms = Ms([&] {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        // The directory of the model, where the material files it names are looked up.
        std::string dir = std::filesystem::path(name).parent_path().string() + "/";
        // LoadObj splits polygons into triangles by default, so its face count is higher than ours
        // on the same model: a quadrilateral counts as two.
        tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, name.c_str(), dir.c_str());
        for (const auto& s : shapes)
            n += static_cast<long>(s.mesh.num_face_vertices.size());
    });
    *faces = n;
    return ms;
}

#ifdef ZINTH_BENCH_ASSIMP
double AssimpObj(const std::string& name, long* faces) {
    long n = 0;
    double ms = Ms([&] {
        Assimp::Importer importer;
        // No triangulation is requested, so faces keep their number of corners. Normals are
        // generated only for meshes that come without them. The importer owns the scene and frees
        // it at the end of the timed part; a null scene leaves the count at 0.
        const aiScene* scene = importer.ReadFile(
            name, aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals);
        if (scene)
            for (unsigned m = 0; m < scene->mNumMeshes; ++m)
                n += scene->mMeshes[m]->mNumFaces;
    });
    *faces = n;
    return ms;
}
#endif

// An empty name stands for the generated model, which is written before any timing starts.
void ObjVsPeers(benchmark::State& state, std::string name) {
    if (name.empty()) name = GeneratedObj();
    for (auto _ : state) {
        std::vector<double> ours, tiny, assimp, rTiny, rAssimp;
        long oursFaces = 0, tinyFaces = 0, assimpFaces = 0;
        // Files over 1,000,000 bytes get 5 rounds and smaller ones 21, as short times scatter
        // more; both are odd for Median. This form of file_size throws if the file does not exist.
        int rounds = std::filesystem::file_size(name) > 1000000 ? 5 : 21;
        for (int r = 0; r < rounds; ++r) {
            double a = OursObj(name, &oursFaces);
            double b = TinyObj(name, &tinyFaces);
            ours.push_back(a);
            tiny.push_back(b);
            rTiny.push_back(a / b);
#ifdef ZINTH_BENCH_ASSIMP
            double a2 = OursObj(name, &oursFaces);
            double c = AssimpObj(name, &assimpFaces);
            assimp.push_back(c);
            rAssimp.push_back(a2 / c);
#endif
        }
        state.counters["ours_ms"] = Median(ours);
        state.counters["ours_polygons"] = static_cast<double>(oursFaces);
        state.counters["tinyobj_ms"] = Median(tiny);
        state.counters["tinyobj_faces"] = static_cast<double>(tinyFaces);
        state.counters["ours_over_tinyobj"] = Median(rTiny);
#ifdef ZINTH_BENCH_ASSIMP
        state.counters["assimp_ms"] = Median(assimp);
        state.counters["assimp_faces"] = static_cast<double>(assimpFaces);
        state.counters["ours_over_assimp"] = Median(rAssimp);
#endif
        Load(state);
    }
}
const char* kObjModels = "/usr/share/assimp/models/OBJ/";
BENCHMARK_CAPTURE(ObjVsPeers, generated_200k, std::string())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObjVsPeers, WusonOBJ, std::string(kObjModels) + "WusonOBJ.obj")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObjVsPeers, regr01, std::string(kObjModels) + "regr01.obj")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ObjVsPeers, spider, std::string(kObjModels) + "spider.obj")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- Inventor ----

long gCoinTriangles = 0;
void CoinTriangle(void*, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
                  const SoPrimitiveVertex*) {
    ++gCoinTriangles;
}

// Used in two ways: before the timing, to find out which files Coin can read, and then as the
// timed peer. The result tells whether the file was opened and read, not whether it held any
// triangles.
bool CoinTraverse(const std::string& name) {
    SoInput input;
    if (!input.openFile(name.c_str(), TRUE)) return false;
    SoSeparator* root = SoDB::readAll(&input);
    if (!root) return false;
    // A new node has a reference count of 0, and the action's own ref and unref would destroy it
    // during apply. Holding one reference keeps the tree alive until the unref below, which frees
    // it.
    root->ref();
    SoCallbackAction action;
    // Triangles are counted for these shape types; those of spheres, cones or cubes are not.
    for (SoType t : {SoFaceSet::getClassTypeId(), SoIndexedFaceSet::getClassTypeId(),
                     SoTriangleStripSet::getClassTypeId(),
                     SoIndexedTriangleStripSet::getClassTypeId(), SoQuadMesh::getClassTypeId()})
        action.addTriangleCallback(t, CoinTriangle, nullptr);
    action.apply(root);
    root->unref();
    return true;
}

// Counts polygons as stored in the records, not triangles, so its total need not match Coin's. A
// file that cannot be opened adds 0.
long OursInventor(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "r");
    if (!f) return 0;
    int count = 0;
    PHedronRecord** p = gePHedronReadInventor(f, &count);
    std::fclose(f);
    long n = 0;
    for (int i = 0; i < count; ++i) {
        n += p[i]->npolygons;
        gePHedronDispose(p[i]);
    }
    std::free(p);
    return n;
}

void InventorVsCoin(benchmark::State& state) {
    // Coin must be initialised before any other use of it, including the test reads below.
    SoDB::init();
    std::vector<std::string> models;
    const char* dir = "/usr/share/inventor/data/models";
    // Without the directory the list stays empty and the models counter shows 0. Each kept file
    // has been read once here, before the first timed round.
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_regular_file() && CoinTraverse(e.path().string()))
                models.push_back(e.path().string());
    // Directory iteration has no fixed order; sorting makes both sides go through the files in the
    // same sequence on every run.
    std::sort(models.begin(), models.end());
    for (auto _ : state) {
        std::vector<double> ours, coin, ratio;
        long polygons = 0;
        for (int r = 0; r < kRounds; ++r) {
            // Cleared in each round, like gCoinTriangles below, so the counters show the total of
            // one pass over the models and not of all nine.
            polygons = 0;
            double a = Ms([&] {
                for (const std::string& m : models)
                    polygons += OursInventor(m);
            });
            gCoinTriangles = 0;
            double b = Ms([&] {
                for (const std::string& m : models)
                    CoinTraverse(m);
            });
            ours.push_back(a);
            coin.push_back(b);
            ratio.push_back(a / b);
        }
        state.counters["models"] = static_cast<double>(models.size());
        state.counters["ours_ms"] = Median(ours);
        state.counters["ours_polygons"] = static_cast<double>(polygons);
        state.counters["coin_ms"] = Median(coin);
        state.counters["coin_triangles"] = static_cast<double>(gCoinTriangles);
        state.counters["ours_over_coin"] = Median(ratio);
        Load(state);
    }
}
BENCHMARK(InventorVsCoin)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
