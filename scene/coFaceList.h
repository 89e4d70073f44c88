// Face-list nodes (type 5): a set of flat curve-bounded faces drawn as one solid object with an
// animated material, an animated uniform scaling, the texture of the texture node below and, in
// final renders, adaptive subdivision to a pixel accuracy. The list owns its faces. Placed by
// the axis nodes above it; its own matrix is the identity.
#pragma once

#include "coGeometryList.h"

#include <cstdint>

struct CoNode;
struct CoDatabase;
struct FaceRecord;

struct CoFaceListData : CoGeometryListCommon {
    int32_t count;
    FaceRecord** faces; // count entries, owned
};

CoNode* CoFaceListAllocate(CoDatabase* database, const char* name);
CoFaceListData* CoFaceListGet(CoNode* node);
// The list takes the face (or the faces, not the caller's array); 0 when nothing was added.
int CoFaceListAddOneFace(CoNode* node, FaceRecord* face);
int CoFaceListAddListFaces(CoNode* node, FaceRecord* faces[], int n);
void CoFaceListSetAttribute(CoFaceListData* data, int attribute, float value, int setKey,
                            float frame);
float CoFaceListGetAttribute(CoFaceListData* data, int attribute);
int CoFaceListGetRenderScreenSubdiv(CoFaceListData* data);
void CoFaceListSetRenderScreenSubdiv(CoFaceListData* data, int on);
void CoFaceListSetImage(CoFaceListData* data, int image);
void CoFaceListSetLayer(CoFaceListData* data, int layer);
int CoFaceListGetLayer(CoFaceListData* data);
// Compiles the current material into the list's material display list.
void CoFaceListDefineMaterial(CoFaceListData* data);
