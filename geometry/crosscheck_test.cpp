// Concave decomposition against outside arithmetic: random star-shaped outlines, with and
// without a hole, finished by the polyhedron builder; tests/decompose_check.py checks the pieces
// with numpy and shapely (areas, union, convexity, a cover of sampled points).
#include "geometry/geometrytest.h"
#include "geometry/phedron.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

void Points(std::ostream& out, const char* tag, const std::vector<std::array<float, 2>>& pts) {
    out << tag;
    for (const auto& p : pts)
        out << ' ' << p[0] << ' ' << p[1];
    out << '\n';
}

// 1,000 star outlines of up to 40 points and 200 more with a hole, finished one by one; the
// outlines and their pieces go to `out` in the checker's form, those kept whole to `whole`.
void Build(std::ostringstream& out, std::vector<std::string>& whole) {
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> count(4, 40), holeCount(3, 8);
    for (int i = 0; i < 1200; ++i) {
        bool withHole = i >= 1000;
        auto outline = geometrytest::StarOutline(rng, count(rng), 0.5f, 3.f);
        std::vector<std::array<float, 2>> hole;
        if (withHole) {
            // Inside the star's inner radius, running the other way.
            auto h = geometrytest::StarOutline(rng, holeCount(rng), 0.08f, 0.15f);
            hole.assign(h.rbegin(), h.rend());
        }
        PHedronRecord* p = gePHedronBeginNew();
        std::vector<float> v;
        for (const auto& q : outline)
            v.insert(v.end(), {q[0], q[1], 0});
        for (const auto& q : hole)
            v.insert(v.end(), {q[0], q[1], 0});
        int n = static_cast<int>(outline.size()), m = static_cast<int>(hole.size());
        gePHedronAddVertices(p, n + m, reinterpret_cast<const geVec3*>(v.data()));
        std::vector<int32_t> vi;
        for (int k = 0; k < n; ++k)
            vi.push_back(k);
        if (withHole) {
            vi.push_back(-1);
            for (int k = 0; k < m; ++k)
                vi.push_back(n + k);
        }
        gePHedronIndexAddPolygon(p, static_cast<int>(vi.size()), vi.data(), nullptr, nullptr, -1,
                                 -1);
        gePHedronEndNew(p);
        Points(out, "O", outline);
        if (withHole) Points(out, "H", hole);
        // A polygon no split was found for stays whole, as it was given, and still concave.
        if (p->npolygons == 1 && p->polygons[0]->concave == 1) {
            EXPECT_EQ(p->polygons[0]->nvert, static_cast<int>(vi.size()));
            std::ostringstream name;
            name << "outline " << i << " (" << n << " points" << (withHole ? ", a hole" : "")
                 << ")";
            whole.push_back(name.str());
            out << "W\n";
        } else {
            for (int j = 0; j < p->npolygons; ++j) {
                const PolygonRecord* pg = p->polygons[j];
                std::vector<std::array<float, 2>> piece;
                for (int k = 0; k < pg->nvert; ++k)
                    piece.push_back({p->vertices[pg->vi[k]][0], p->vertices[pg->vi[k]][1]});
                Points(out, "P", piece);
            }
        }
        out << "E\n";
        gePHedronDispose(p);
    }
}

TEST(DecompositionCrossCheck, RandomStarsAgainstNumpyAndShapely) {
    std::ostringstream out;
    out.precision(9);
    std::vector<std::string> whole;
    std::string said = geometrytest::Stderr([&] { Build(out, whole); });
    // Every cut found its partner: no piece was emitted unsplit.
    EXPECT_EQ(said.find("too close"), std::string::npos) << said;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "pieces.txt", out.str());
    if (const char* keep = getenv("GEOMETRY_KEEP_PIECES")) testsupport::WriteFile(keep, out.str());
    std::string report;
    int status = testsupport::RunProgram(
        {"/usr/bin/python3",
         (testsupport::SourceDir() / "geometry/tests/decompose_check.py").string(),
         (dir / "pieces.txt").string(), "10000"},
        &report);
    if (status == 77 || status == 127) GTEST_SKIP() << "python3 with numpy and shapely: " << report;
    EXPECT_EQ(status, 0) << report;
    std::string list;
    for (const std::string& w : whole)
        list += "  " + w + "\n";
    RecordProperty("whole", static_cast<int>(whole.size()));
    if (!whole.empty()) std::cout << "Kept whole (no split found):\n" << list;
    EXPECT_LE(whole.size(), 12u) << list;
}

} // namespace
