// Shadow nodes (type 8): make the nearest shadow-casting node above them on the path being
// drawn (a surface) throw its shadow in the node's own colour and transparency, optionally from
// another layer's image. The node draws nothing itself; picking it picks its caster.
#pragma once

#include <cstdint>

struct Channel;
struct CoNode;
struct CoDatabase;

struct CoShadowData {
    int32_t layer; // layer whose image casts the shadow; -1 the caster's own
    Channel* colour;       // "color": "r", "g", "b", percent
    Channel* transparency; // percent
};

// What a caster receives.
struct CoShadowParams {
    float transparency; // 0..1
    float red, green, blue;
    float opacity; // 1 - transparency
    uint8_t outline[4];
    int32_t layer;
};

CoNode* CoShadowAllocate(CoDatabase* database, const char* name);
CoShadowData* CoShadowGet(CoNode* node);
// Attributes: 0, 1, 2 red, green, blue; 3 transparency.
void CoShadowSetAttribute(CoShadowData* data, int attribute, float value, int setKey, float frame);
float CoShadowGetAttribute(CoShadowData* data, int attribute);
void CoShadowDefineMaterial(CoShadowData* data);
void CoShadowUndefineMaterial(CoShadowData* data);
// The parameters handed to the caster; rendering gives an all-zero outline colour.
void coShadowParams(CoNode* node, int rendering, CoShadowParams* params);
