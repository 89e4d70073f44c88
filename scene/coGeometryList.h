// What face lists and polyhedra lists share: the material and scaling channels with their
// attribute numbers, the compiled material, the GL state around their drawing, picking by item
// index, layers through the texture below, and the "Specifics" block around their geometry.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <functional>

struct Channel;
struct ChCameraRecord;
struct CoNode;

constexpr int CO_MATERIAL_LISTS = 9;

// Attribute numbers of both list types.
enum CoMaterialAttribute : int {
    CO_ATTR_SHININESS = 0,
    CO_ATTR_DIFFUSE = 1,  // 1, 2, 3: r, g, b
    CO_ATTR_SPECULAR = 4, // 4, 5, 6
    CO_ATTR_AMBIENT = 7,  // 7, 8, 9
    CO_ATTR_TRANSPARENCY = 10,
    CO_ATTR_PIXEL_ACCURACY = 11,
};

struct CoGeometryListCommon {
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

// The update callback of every channel of the tree: leaves take their animated value.
int coGeometryListLeafUpdate(Channel* channel, float frame);
// Creates the channel tree under parent at its defaults; false when a channel cannot be made
// (what was made is disposed).
bool coGeometryListInit(CoGeometryListCommon* c, Channel* parent);
// Disposes the channels and deletes the material display lists.
void coGeometryListRelease(CoGeometryListCommon* c);
void coGeometryListSetAttribute(CoGeometryListCommon* c, int attribute, float value, int setKey,
                                float frame);
float coGeometryListGetAttribute(CoGeometryListCommon* c, int attribute);
void coGeometryListDefineMaterial(CoGeometryListCommon* c);
// The unlit colour: diffuse with the opacity as alpha.
void coGeometryListColour(CoGeometryListCommon* c);
// Drawing state on, the matrix pushed, multiplied by the parent's and scaled.
void coGeometryListPlace(CoGeometryListCommon* c, const float* matrix);
// Flat shading, depth test, lighting and colour material off.
void coGeometryListFinish();
// Smooth lines blended in colour around drawLines.
void coGeometryListLines(const float colour[4], const std::function<void()>& drawLines);
// 1 with the index of the first hit record in part's first word; drawItem draws item i's lines.
int coGeometryListPick(ChCameraRecord* camera, CoGeometryListCommon* c, const float* matrix,
                       int count, const std::function<void(int)>& drawItem, int32_t* hit);
int coGeometryListGetLayers(CoNode* node, CoGeometryListCommon* c, int layers[2], int* used);
// The "Specifics": writeItem writes item i's block after its keyword; readItem reads one block
// after the keyword and appends it, 0 when it cannot.
int coGeometryListWrite(CoNode* node, FILE* file, CoGeometryListCommon* c, const char* keyword,
                        int count, const std::function<void(FILE*, int)>& writeItem);
int coGeometryListRead(CoNode* node, FILE* file, CoGeometryListCommon* c, const char* keyword,
                       const std::function<int(FILE*)>& readItem);
// Copies the channels (keys and settings) and the words a copy keeps.
void coGeometryListCopy(CoNode* source, const CoGeometryListCommon* from, CoNode* copy,
                        CoGeometryListCommon* to);
