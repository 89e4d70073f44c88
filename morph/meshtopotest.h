// Helpers of the topology tests: a unit square as the first patch, the spline on a patch side,
// a live element by index, and the library's debug lines of a call.
#pragma once

#include "morph/mesh.h"
#include "morph/meshfile.h"
#include "morph/meshtest.h"
#include "morph/meshtopo.h"

#include "base/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace topotest {

inline MeshPatchRecord* UnitSquare(MeshRecord* m) {
    const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {1, 1, 0}, p3[3] = {0, 1, 0};
    return MeshNewPatch(m, p0, p1, p2, p3);
}

// The first spline of the patch's side of the tag.
inline MeshSplineRecord* Side(const MeshPatchRecord* p, int tag) {
    return p && p->Edge[tag] && p->Edge[tag]->splines ? p->Edge[tag]->splines->spline : nullptr;
}

template <typename T>
T* At(MeshRecord* m, int index) {
    int kind = std::is_same_v<T, MeshPatchRecord>    ? MeshTypePatch
               : std::is_same_v<T, MeshEdgeRecord>   ? MeshTypeEdge
               : std::is_same_v<T, MeshSplineRecord> ? MeshTypeSpline
               : std::is_same_v<T, MeshVertexRecord> ? MeshTypeVertex
                                                     : MeshTypeTangent;
    return static_cast<T*>(MeshFindElement(m, kind, index));
}

// What the library reports on standard error during the call, with Debug on.
inline std::string Messages(const std::function<void()>& call) {
    int was = Debug;
    Debug = 1;
    testing::internal::CaptureStderr();
    call();
    std::string out = testing::internal::GetCapturedStderr();
    Debug = was;
    return out;
}

// The mesh file of the mesh without its date line.
inline std::string FileText(MeshRecord* m) {
    std::string text = SaveMeshText(m);
    size_t at = text.find("CreationDate");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}

// The files of every mesh of a ring, without their date lines.
inline std::vector<std::string> Files(const std::vector<MeshRecord*>& ring) {
    std::vector<std::string> out;
    for (MeshRecord* m : ring)
        out.push_back(FileText(m));
    return out;
}

} // namespace topotest
