// The polyhedron's edge list (one row per distinct polygon side, with the polygons on either
// side), hard and smooth edges from the smoothing angle, and vertex normals: averaged per
// vertex, grouped by position where faces meet at less than the smoothing angle, or completed
// for polygons an importer left without normals.
#pragma once

#include "geometry/phedron.h"

void gePHedronMakeEdgeList(PHedronRecord* polyhedron);
int geCompareEdges(const PHedronEdge* a, const PHedronEdge* b);
int gePHedronGetNumEdges(PHedronRecord* polyhedron);
// Whether edge row k is smooth, working out the flags first when they are out of date.
int geEdgeIsSmooth(PHedronRecord* polyhedron, int k);
// Works out every edge row's smooth flag from the smoothing angle now.
void gePolyhedronSetSmoothFlags(PHedronRecord* polyhedron);
// Sets the angle and marks the flags out of date: a model imported and never drawn in edges,
// saved or asked about its hard edges does not pay for the edge list.
void gePHedronSetSmoothAngle(PHedronRecord* polyhedron, float angle);
// Brings the edge rows and their flags up to date when the polyhedron has edge flags.
void gePHedronUpdateEdgeFlags(PHedronRecord* polyhedron);
void gePHedronSmoothAll(PHedronRecord* polyhedron);
// Per vertex (nvertices entries): the first hard edge row at it, -1 for none.
void initHardEdgeInfo(PHedronRecord* polyhedron, int32_t* firstHardEdge);
void gePHedronSetVertexNormals(PHedronRecord* polyhedron);
void gePHedronCompleteVertexNorms(PHedronRecord* polyhedron, int averaged);
