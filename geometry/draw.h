// Drawing polyhedra in GL: plainly, polygon by polygon; accurately, through the subdivision
// renderer so lighting is evaluated densely on large surfaces; and as lines for the outline
// display and picking. The caller sets up matrices, lights, blending and texture binding, and
// supplies the materials as a table of GL display lists (entry m sets material m).
#pragma once

#include "geometry/phedron.h"

#include <GL/gl.h>

// texturing: send texture coordinates; generated: take them from genUvs by vertex, else from
// uvs by uvi; normalsWanted: send normals also with shading off.
void gePHedronRender(PHedronRecord* polyhedron, int texturing, int generated, int normalsWanted,
                     const GLuint* materialLists, int listCount);
void gePHedronRenderAccurate(PHedronRecord* polyhedron, int texturing, int generated,
                             int normalsWanted, const GLuint* materialLists, int listCount);
void gePHedronRenderOutline(PHedronRecord* polyhedron, int texturing, int generated,
                            int normalsWanted, const GLuint* materialLists, int listCount);
void geDisplayBox(const float min[3], const float max[3], int unused);
void gePHedronDisplayBoundingBox(PHedronRecord* polyhedron);
void gePHedronShowVertexNormals(int on);
