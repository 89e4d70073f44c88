// Coin's own reading of an Open Inventor file, as the reference the import is checked against:
// the area, bounding box and count of the triangles Coin's callback action gives for the five
// shape types the import reads, in world coordinates. Shapes whose coordinates are held in
// vertex-property nodes are not imported and are left out; files with arrays or multiple copies
// (which draw one shape many times, where the import takes it once) are not measured. Tests only.
#pragma once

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

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace coinmeasure {

const char* const kModels = "/usr/share/inventor/data/models";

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

inline void coinTriangle(void* data, SoCallbackAction* action, const SoPrimitiveVertex* a,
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

// False when Coin cannot read the file or it is one that is not measured.
inline bool coinMeasure(const std::string& name, Measure& m) {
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

} // namespace coinmeasure
