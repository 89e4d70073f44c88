// Face-list nodes (type 5): a set of flat curve-bounded faces drawn as one solid object with an
// animated material, an animated uniform scaling, the texture of the texture node below and, in
// final renders, adaptive subdivision to a pixel accuracy. The list owns its faces. Placed by
// the axis nodes above it; its own matrix is the identity.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct Channel;
struct CoNode;
struct CoDatabase;
struct FaceRecord;

constexpr int CO_MATERIAL_LISTS = 9;

struct CoFaceListData {
    int32_t count;
    FaceRecord** faces; // count entries, owned
    Channel* scaling;   // percent
    Channel* material;  // group of the five below
    Channel* shininess; // 0..100
    Channel* specular;  // "r", "g", "b", percent
    Channel* ambient;
    Channel* diffuse;
    Channel* transparency; // percent, 0 opaque
    Channel* pixelAccuracy;
    int32_t image;
    int32_t layer; // -1 for none
    int32_t renderScreenSubdiv;
    GLuint materialLists[CO_MATERIAL_LISTS]; // entry 1 is this node's material
};

// Attribute numbers, shared with the polyhedra list.
enum CoMaterialAttribute : int {
    CO_ATTR_SHININESS = 0,
    CO_ATTR_DIFFUSE = 1,  // 1, 2, 3: r, g, b
    CO_ATTR_SPECULAR = 4, // 4, 5, 6
    CO_ATTR_AMBIENT = 7,  // 7, 8, 9
    CO_ATTR_TRANSPARENCY = 10,
    CO_ATTR_PIXEL_ACCURACY = 11,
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
