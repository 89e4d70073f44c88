// The Open Inventor import against Coin's own traversal on every model Debian's inventor-data
// ships: each reads without a fault, and where Coin reads it, the area and bounding box of the
// faces of our polyhedra equal those of the triangles Coin's callback action gives for the same
// five shape types. Shapes whose coordinates are held in vertex-property nodes are not imported
// and are left out of Coin's side.
#include "geometry/coinmeasure.h"
#include "geometry/geometrytest.h"
#include "geometry/inventor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using coinmeasure::coinMeasure;
using coinmeasure::kModels;
using coinmeasure::Measure;

TEST(InventorCrossCheck, AgainstCoinTraversal) {
    if (!std::filesystem::is_directory(kModels)) GTEST_SKIP() << "inventor-data missing";
    int compared = 0;
    std::vector<std::string> differ;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kModels)) {
        if (entry.path().extension() != ".iv") continue;
        const std::string name = entry.path().string();
        FILE* file = fopen(name.c_str(), "r");
        ASSERT_NE(file, nullptr);
        int count = 0;
        PHedronRecord** list = nullptr;
        geometrytest::Stderr([&] { list = gePHedronReadInventor(file, &count); });
        fclose(file);
        Measure ours;
        for (int i = 0; i < count; ++i) {
            const PHedronRecord* p = list[i];
            for (int j = 0; j < p->npolygons; ++j) {
                const PolygonRecord* pg = p->polygons[j];
                for (int k = 1; k + 1 < pg->nvert; ++k)
                    ours.triangle(p->vertices[pg->vi[0]], p->vertices[pg->vi[k]],
                                  p->vertices[pg->vi[k + 1]]);
            }
            gePHedronDispose(list[i]);
        }
        free(list);
        Measure coin;
        bool read = false;
        geometrytest::Stderr([&] { read = coinMeasure(name, coin); });
        if (!read || coin.triangles == 0) continue;
        ++compared;
        double size = 0;
        for (int c = 0; c < 3; ++c)
            size = std::max(size, coin.hi[c] - coin.lo[c]);
        bool same = std::fabs(ours.area - coin.area) <= 1e-4 * coin.area;
        for (int c = 0; c < 3; ++c)
            same = same && std::fabs(ours.lo[c] - coin.lo[c]) <= 1e-4 * size &&
                   std::fabs(ours.hi[c] - coin.hi[c]) <= 1e-4 * size;
        if (!same)
            differ.push_back(name + " area " + std::to_string(ours.area) + " / " +
                             std::to_string(coin.area));
    }
    EXPECT_GE(compared, 6); // most models keep their coordinates in vertex-property nodes
    for (const std::string& d : differ)
        ADD_FAILURE() << d;
}

} // namespace
