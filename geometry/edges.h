// The polyhedron's edge list (one row per distinct polygon side, with the polygons on either
// side), hard and smooth edges from the smoothing angle, and vertex normals: averaged per
// vertex, grouped by position where faces meet at less than the smoothing angle, or completed
// for polygons an importer left without normals.
#pragma once

#include "geometry/phedron.h"

void gePHedronMakeEdgeList(PHedronRecord* polyhedron);
int geCompareEdges(const PHedronEdge* a, const PHedronEdge* b);
int gePHedronGetNumEdges(PHedronRecord* polyhedron);
int geEdgeIsSmooth(const PHedronRecord* polyhedron, int k);
void gePolyhedronSetSmoothFlags(PHedronRecord* polyhedron);
void gePHedronSetSmoothAngle(PHedronRecord* polyhedron, float angle);
void gePHedronSmoothAll(PHedronRecord* polyhedron);
// Per vertex (nvertices entries): the first hard edge row at it, -1 for none.
void initHardEdgeInfo(const PHedronRecord* polyhedron, int32_t* firstHardEdge);
void gePHedronSetVertexNormals(PHedronRecord* polyhedron);
void gePHedronCompleteVertexNorms(PHedronRecord* polyhedron, int averaged);
