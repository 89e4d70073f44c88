// Polyhedra-list nodes (type 4): a set of polyhedra drawn as one solid object with the material,
// scaling, texture and final-render subdivision of the face list, highlighted by their common
// bounding box, casting shadows through the shadow node below, and scaled in place when the
// scene's animation is scaled. The list owns its polyhedra.
#pragma once

#include "coGeometryList.h"

#include <cstdint>

struct CoNode;
struct CoDatabase;
struct PHedronRecord;

struct CoPHListData : CoGeometryListCommon {
    int32_t count;
    PHedronRecord** polyhedra; // count entries, owned
};

CoNode* CoPHListAllocate(CoDatabase* database, const char* name);
CoPHListData* CoPHListGet(CoNode* node);
// The list takes the polyhedron (or the polyhedra, not the caller's array); 0 when nothing was
// added.
int CoPHListAddOnePolyhedron(CoNode* node, PHedronRecord* polyhedron);
int CoPHListAddListPolyhedra(CoNode* node, PHedronRecord* polyhedra[], int n);
// Disposes the list's polyhedra, then takes the n given ones.
int CoPHListSetListPolyhedra(CoNode* node, PHedronRecord* polyhedra[], int n);
void CoPHListSetAttribute(CoPHListData* data, int attribute, float value, int setKey,
                          float frame);
float CoPHListGetAttribute(CoPHListData* data, int attribute);
int CoPHListGetRenderScreenSubdiv(CoPHListData* data);
void CoPHListSetRenderScreenSubdiv(CoPHListData* data, int on);
void CoPHListSetImage(CoPHListData* data, int image);
void CoPHListSetLayer(CoPHListData* data, int layer);
int CoPHListGetLayer(CoPHListData* data);
void CoPHListDefineMaterial(CoPHListData* data);
