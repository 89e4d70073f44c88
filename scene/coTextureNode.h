// Texture nodes (type 9): placed below a face list or a polyhedra list, they say which layer's
// image textures that geometry and how its texture coordinates are made (object planes, sphere
// map, the geometry's own UVs, or a cylinder placed by an axis below the texture node). The
// geometry asks CoTextureFindOne for the first visible texture node in its branch and receives a
// loaded texture slot with the coordinate matrices of where the texture node stands.
#pragma once

#include "coTexture.h"

#include <cstdint>

struct CoNode;
struct CoDatabase;
struct CoSelectionPath;

enum CoTextureCoordType : int32_t {
    CO_TEXTURE_PLANE = 0,
    CO_TEXTURE_REFLECTION = 1,
    CO_TEXTURE_UV = 2,
    CO_TEXTURE_CYLINDER = 3,
};

struct CoTextureData {
    int32_t layer;     // layer of the 3D compositing page, -1 for none
    int32_t coordType; // CoTextureCoordType
    void* image;       // frame buffer, not owned; null until set
    int32_t depth;
    int32_t format;
    uint32_t imageReloadMask;  // bit 0 whole frame, bit 1 << (field + 1) for a field
    uint32_t shadowReloadMask; // the same for the layer's shadow image
};

CoNode* CoTextureAllocate(CoDatabase* database, const char* name);
CoTextureData* CoTextureGet(CoNode* node);
void CoTextureSetCtype(CoTextureData* data, int type);
// 2 (UV) for a null record.
int CoTextureGetCtype(CoTextureData* data);
void CoTextureDefineMaterial(CoTextureData* data);
void CoTextureUndefineMaterial(CoTextureData* data);
void CoTextureSetAttribute(CoTextureData* data, int attribute, float value, int setKey,
                           float frame);
float CoTextureGetAttribute(CoTextureData* data, int attribute);

// 1 with the layer of the first texture node below node, 0 when there is none.
int CoTextureFindOneGetLayers(CoNode* node, int* layer);
// The texture of a geometry node: field -1 for a frame, else the parity being drawn; shadow
// asks for the layer's shadow image, layerOverride (0 or more) replacing the node's layer then.
// Null when there is no visible texture node below node or nothing could be loaded.
CoTextureSlot* CoTextureFindOne(CoNode* node, int field, int extra, int shadow,
                                int layerOverride);

// Texture-coordinate generation and texture matrix for the slot's coordinate mode; planes,
// cylindrical and sphere report what the caller must do. Every slot operation ignores null.
void CoTextureSetCoordinates(CoTextureSlot* slot, int* planes, int* cylindrical, int* sphere);
// Cylindrical (s, t) pairs for count vertices into the caller's growable array; computed again
// only when the array was invalid or the axis matrix changed since lastAxisMatrix.
void CoTextureGenCoordinates(CoTextureSlot* slot, const float* vertices, int count,
                             float** coords, int* capacity, int* valid, float* lastAxisMatrix);
void CoTextureResetCoordinates(CoTextureSlot* slot);

// The search below a node for the first node of a type (hidden ones skipped when asked); with
// a path, the steps from node's child down to the result are recorded.
CoNode* coTextureFindNode(CoNode* node, int type, int skipHidden);
CoNode* coTextureFindPath(CoSelectionPath* path, CoNode* node, int type, int skipHidden);
