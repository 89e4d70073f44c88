// The Open Inventor import against Coin's own traversal on every model Debian's inventor-data
// ships: each reads without a fault, and where Coin reads it, the area and bounding box of the
// faces of our polyhedra equal those of the triangles Coin's callback action gives for the same
// five shape types. Shapes whose coordinates are held in vertex-property nodes are not imported
// and are left out of Coin's side.
#include "geometry/geometrytest.h"
#include "geometry/inventor.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoArray.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoMultipleCopy.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTriangleStripSet.h>
#include <Inventor/nodes/SoVertexShape.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

const char* kModels = "/usr/share/inventor/data/models";

struct Measure {
    double area = 0;
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                    -std::numeric_limits<double>::max()};
    int triangles = 0;
    void point(const float* p) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], double(p[c]));
            hi[c] = std::max(hi[c], double(p[c]));
        }
    }
    void triangle(const float* a, const float* b, const float* c) {
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = double(b[k]) - a[k];
            v[k] = double(c[k]) - a[k];
        }
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
        area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
        point(a);
        point(b);
        point(c);
        ++triangles;
    }
};

void coinTriangle(void* data, SoCallbackAction* action, const SoPrimitiveVertex* a,
                  const SoPrimitiveVertex* b, const SoPrimitiveVertex* c) {
    // Coordinates held in vertex-property nodes are not imported.
    auto* shape = static_cast<SoVertexShape*>(action->getCurPathTail());
    if (shape->vertexProperty.getValue()) return;
    const SbMatrix& m = action->getModelMatrix();
    SbVec3f p[3];
    m.multVecMatrix(a->getPoint(), p[0]);
    m.multVecMatrix(b->getPoint(), p[1]);
    m.multVecMatrix(c->getPoint(), p[2]);
    static_cast<Measure*>(data)->triangle(p[0].getValue(), p[1].getValue(), p[2].getValue());
}

bool coinMeasure(const std::string& name, Measure& m) {
    SoInput input;
    if (!input.openFile(name.c_str())) return false;
    SoSeparator* root = SoDB::readAll(&input);
    if (!root) return false;
    root->ref();
    // Arrays and multiple copies draw one shape many times; the import, one polyhedron per
    // path to a shape, takes it once.
    SoSearchAction search;
    search.setInterest(SoSearchAction::FIRST);
    for (SoType t : {SoArray::getClassTypeId(), SoMultipleCopy::getClassTypeId()}) {
        search.setType(t, TRUE);
        search.apply(root);
        if (search.getPath()) {
            root->unref();
            return false;
        }
    }
    SoCallbackAction action;
    for (SoType t : {SoFaceSet::getClassTypeId(), SoIndexedFaceSet::getClassTypeId(),
                     SoTriangleStripSet::getClassTypeId(),
                     SoIndexedTriangleStripSet::getClassTypeId(), SoQuadMesh::getClassTypeId()})
        action.addTriangleCallback(t, coinTriangle, &m);
    action.apply(root);
    root->unref();
    return true;
}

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
