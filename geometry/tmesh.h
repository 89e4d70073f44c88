// Triangle meshes: the strip form the triangulator delivers, one vertex list with a descriptor
// per vertex (a strip starts, a swap comes first, or the strip simply continues). Drawn plainly
// as GL triangle strips (independent triangles where a swap cannot be a strip), accurately
// through the subdivision renderer, or as triangle outlines; stored as a block of token text.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>

// Vertex descriptors.
enum : int32_t { GE_TMESH_NEW = 0, GE_TMESH_SWAP = 1, GE_TMESH_CONT = 2 };

// info bits of a mesh (BASIC_DATA as for polyhedra).
enum : int32_t { GE_TMESH_BASIC_DATA = 0x1, USE_SINGLE_NORMAL = 0x200 };

struct TMeshRecord {
    int32_t ntriangles; // vertices minus twice the strips
    int32_t nvertices;
    int32_t* descr; // one per vertex
    float (*vertices)[3];
    int32_t info;
    float normal[3];
    int32_t material;
    int32_t shading;
};

// None (with a message) when the lists cannot be made; the caller fills them and the counts.
TMeshRecord* geTMeshCreate(int nvertices, int32_t info);
void geTMeshDispose(TMeshRecord* mesh);
void geTMeshSetMaterial(TMeshRecord* mesh, int material);
void geTMeshUseShading(TMeshRecord* mesh, int on);
void geTMeshAddInfo(TMeshRecord* mesh, int32_t bits);

void geTMeshRender(const TMeshRecord* mesh, int textureGeneration, int normalsWanted,
                   const GLuint* materialLists, int listCount);
void geTMeshRenderAccurate(const TMeshRecord* mesh, int textureGeneration, int normalsWanted,
                           const GLuint* materialLists, int listCount);
void geTMeshRenderOutline(const TMeshRecord* mesh, const GLuint* materialLists, int listCount);

// The triangles of the mesh in the order and vertex order every consumer uses (the slot walk).
template <typename F>
void geTMeshForEachTriangle(const TMeshRecord* mesh, F&& triangle) {
    int slot[2] = {0, 0};
    int mark = 0;
    for (int i = 0; i < mesh->nvertices; ++i) {
        if (mesh->descr[i] == GE_TMESH_NEW) {
            if (i + 1 >= mesh->nvertices) return;
            slot[0] = i;
            slot[1] = i + 1;
            mark = 0;
            ++i;
            continue;
        }
        triangle(slot[0], slot[1], i);
        if (mesh->descr[i] == GE_TMESH_SWAP) mark = 1 - mark;
        slot[mark] = i;
        mark = 1 - mark;
    }
}

// The block after the word "TriangleMesh" (the writer writes the word, the caller of the reader
// consumes it). Nothing is written for a mesh without triangles. The reader refuses counts out
// of range, descriptors that do not form strips, a triangle count that is not the vertices less
// twice the strips, and numbers that are not finite.
void geTMeshWrite(FILE* file, const TMeshRecord* mesh);
TMeshRecord* geTMeshRead(FILE* file);
