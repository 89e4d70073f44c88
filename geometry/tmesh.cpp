// Triangle meshes: the record, the three drawings and the text form.
#include "geometry/tmesh.h"

#include "channel/token.h"
#include "geometry/polygon.h"
#include "geometry/render.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Creates, draws, writes and reads triangle meshes stored as strips, where a descriptor per vertex
// starts a strip, continues it, or continues it with a swap of the retained pair. geTMeshCreate
// allocates the arrays but leaves the counts at 0, so the caller has to set nvertices and
// ntriangles before the mesh can be drawn. Shading has to be on for a material list to be called
// and for the accurate drawing to subdivide. drawPlain builds on the strip rules that geTMeshRead
// enforces.
const ChMixRecord descriptorTable[] = {
    {GE_TMESH_NEW, "NEW"},
    {GE_TMESH_SWAP, "SWAP"},
    {GE_TMESH_CONT, "CONT"},
    {-1, "END_OF_TABLE"},
};

const ChMixRecord infoTable[] = {
    {GE_TMESH_BASIC_DATA, "BASIC_DATA"},
    {USE_SINGLE_NORMAL, "USE_SINGLE_NORMAL"},
    {-1, "END_OF_TABLE"},
};

bool readMeshInt(FILE* file, int32_t* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(file, word)) return false;
    char* end = nullptr;
    // strtol reports an overflow through errno but does not clear it beforehand; the range test
    // covers systems where long is wider than int. "12x" fails because end stops at the x.
    errno = 0;
    long v = strtol(word, &end, 10);
    if (end == word || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool readMeshFloat(FILE* file, float* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(file, word)) return false;
    char* end = nullptr;
    float v = strtof(word, &end);
    // The finite test turns away "nan" and "inf" as well as 1e99, which overflows to infinity.
    if (end == word || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

void material(const TMeshRecord* mesh, const GLuint* lists, int count) {
    if (!mesh->shading) return;
    if (lists && mesh->material >= 0 && mesh->material < count)
        glCallList(lists[mesh->material]);
    else
        fprintf(stderr, "geTMesh: not enough materials\n");
}

bool empty(const TMeshRecord* mesh) {
    return mesh->nvertices <= 0 || mesh->ntriangles <= 0;
}

} // namespace

TMeshRecord* geTMeshCreate(int nvertices, int32_t) {
    auto* mesh = static_cast<TMeshRecord*>(calloc(1, sizeof(TMeshRecord)));
    if (!mesh) {
        fprintf(stderr, "Cannot allocate memory for new tmesh structure\n");
        return nullptr;
    }
    // A refused count becomes 0, so the sizes below cannot overflow; the same test further down
    // then rejects it through the common clean-up.
    size_t n = nvertices > 0 && nvertices <= GE_MAX_LIST ? static_cast<size_t>(nvertices) : 0;
    // At least one element is requested because calloc of zero bytes may return null, which would
    // look like a failure.
    mesh->descr = static_cast<int32_t*>(calloc(n ? n : 1, sizeof(int32_t)));
    mesh->vertices = static_cast<float(*)[3]>(calloc(n ? n : 1, sizeof(float[3])));
    if (!mesh->descr || !mesh->vertices || nvertices < 0 || nvertices > GE_MAX_LIST) {
        fprintf(stderr, "Cannot allocate memory for tmesh vertices/descr\n");
        geTMeshDispose(mesh);
        return nullptr;
    }
    return mesh;
}

void geTMeshDispose(TMeshRecord* mesh) {
    if (!mesh) return;
    free(mesh->descr);
    free(mesh->vertices);
    free(mesh);
}

void geTMeshSetMaterial(TMeshRecord* mesh, int index) {
    mesh->material = index;
}
void geTMeshUseShading(TMeshRecord* mesh, int on) {
    mesh->shading = on;
}
void geTMeshAddInfo(TMeshRecord* mesh, int32_t bits) {
    mesh->info |= bits;
}

namespace {

// Plain drawing: GL strips as long as the swaps allow, independent triangles where the pair a
// swap leaves cannot continue a strip; only the two retained vertices are sent again.
void drawPlain(const TMeshRecord* mesh) {
    auto send = [&](int k) {
        glNormal3fv(mesh->normal);
        glVertex3fv(mesh->vertices[k]);
    };
    int n = mesh->nvertices;
    // slot holds the two vertices the next triangle shares, and mark names the one that a plain
    // vertex replaces. From {0, 1} with mark 0, vertex 2 gives {2, 1} and mark 1, and vertex 3
    // gives {2, 3} and mark 0.
    int slot[2] = {0, 1};
    int mark = 0;
    bool swap = false, strip = true;
    glBegin(GL_TRIANGLE_STRIP);
    send(0);
    if (n > 1) send(1);
    int triangles = 0;
    for (int i = 2; i < n && triangles < mesh->ntriangles; ++i) {
        if (mesh->descr[i] == GE_TMESH_NEW) {
            glEnd();
            glBegin(GL_TRIANGLE_STRIP);
            send(i);
            if (i + 1 < n) send(i + 1);
            slot[0] = i;
            slot[1] = i + 1;
            mark = 0;
            swap = false;
            strip = true;
            ++i;
            continue;
        }
        if (mesh->descr[i] == GE_TMESH_SWAP) swap = !swap;
        send(i);
        ++triangles;
        if (strip && !swap) {
            slot[mark] = i;
            mark = 1 - mark;
        } else if (strip) {
            // A swap keeps slot[mark] and overwrites the other slot with i, leaving mark alone. A
            // GL strip drops its older vertex, so it can go on only if slot 0 is next to be
            // replaced.
            swap = false;
            glEnd();
            if (mark == 0) {
                glBegin(GL_TRIANGLE_STRIP);
                send(slot[0]);
                send(i);
            } else {
                // With mark 1 the next plain vertex must replace slot 1, which a strip opened with
                // slot 0 first would keep, so single triangles take over. Descriptors NEW, CONT,
                // CONT, SWAP, CONT reach this at vertex 3 and then draw 3, 1, 4.
                glBegin(GL_TRIANGLES);
                strip = false;
                send(i);
                send(slot[1]);
            }
            slot[1 - mark] = i;
        } else if (swap) {
            swap = false;
            send(i);
            send(slot[mark]);
            slot[1 - mark] = i;
        } else {
            // The pending triangle is complete, and after a plain vertex the pair fits a strip
            // again, so the drawing returns to the shorter form.
            glEnd();
            glBegin(GL_TRIANGLE_STRIP);
            strip = true;
            send(slot[1 - mark]);
            send(i);
            slot[mark] = i;
            mark = 1 - mark;
        }
    }
    glEnd();
}

} // namespace

void geTMeshRender(const TMeshRecord* mesh, int textureGeneration, int, const GLuint* lists,
                   int count) {
    if (!mesh) return;
    material(mesh, lists, count);
    if (empty(mesh)) return;
    if (textureGeneration) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    drawPlain(mesh);
    if (textureGeneration) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

void geTMeshRenderAccurate(const TMeshRecord* mesh, int textureGeneration, int normalsWanted,
                           const GLuint* lists, int count) {
    if (!mesh) return;
    if (!mesh->shading) {
        geTMeshRender(mesh, textureGeneration, normalsWanted, lists, count);
        return;
    }
    geRenderInit();
    material(mesh, lists, count);
    // geRenderInit has already switched normalization on, so this way out has to call geRenderExit
    // too.
    if (empty(mesh)) {
        geRenderExit();
        return;
    }
    if (textureGeneration) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    glNormal3fv(mesh->normal);
    // All corners share the face normal, so the cuts yield the same direction everywhere; what
    // they add is more points where lighting is evaluated.
    const float* normals[3] = {mesh->normal, mesh->normal, mesh->normal};
    geTMeshForEachTriangle(mesh, [&](int a, int b, int c) {
        const float* v[3] = {mesh->vertices[a], mesh->vertices[b], mesh->vertices[c]};
        geRenderTriangle(v, normals, nullptr);
    });
    if (textureGeneration) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    geRenderExit();
}

void geTMeshRenderOutline(const TMeshRecord* mesh, const GLuint* lists, int count) {
    if (!mesh) return;
    material(mesh, lists, count);
    geTMeshForEachTriangle(mesh, [&](int a, int b, int c) {
        glBegin(GL_LINE_LOOP);
        glVertex3fv(mesh->vertices[a]);
        glVertex3fv(mesh->vertices[b]);
        glVertex3fv(mesh->vertices[c]);
        glEnd();
    });
}

void geTMeshWrite(FILE* file, const TMeshRecord* mesh) {
    if (!mesh || mesh->ntriangles <= 0) return;
    ChCNumbers numbers;
    ChPutString(file, "TriangleMesh");
    ChPutIntToken(file, "NumTriangles", mesh->ntriangles);
    ChPutIntToken(file, "NumVertices", mesh->nvertices);
    // The text says BASIC_DATA whatever the mesh's info holds; normal and shading are not written
    // either, so a mesh read back has them zero until the caller sets them.
    ChPutMixToken(file, "VertexInfo", GE_TMESH_BASIC_DATA, infoTable);
    ChPutIntToken(file, "Material", mesh->material);
    ChPutString(file, "Vertices");
    for (int i = 0; i < mesh->nvertices; ++i) {
        ChPutMix(file, mesh->descr[i], descriptorTable);
        ChPutGenVector(file, 3, mesh->vertices[i]);
    }
}

TMeshRecord* geTMeshRead(FILE* file) {
    ChCNumbers numbers;
    int32_t ntriangles = 0, nvertices = 0, info = 0, materialIndex = 0;
    // Tokens are asked for in the order geTMeshWrite puts them, apart from the leading
    // TriangleMesh, which is not asked for here.
    if (!ChGetToken(file, "NumTriangles") || !readMeshInt(file, &ntriangles) ||
        !ChGetToken(file, "NumVertices") || !readMeshInt(file, &nvertices))
        return nullptr;
    if (ntriangles <= 0 || nvertices < 3 || nvertices > GE_MAX_LIST) return nullptr;
    if (!ChGetFlagsToken(file, "VertexInfo", &info, infoTable)) return nullptr;
    if (!ChGetToken(file, "Material") || !readMeshInt(file, &materialIndex)) return nullptr;
    if (!ChGetToken(file, "Vertices")) return nullptr;
    TMeshRecord* mesh = geTMeshCreate(nvertices, 0);
    if (!mesh) return nullptr;
    mesh->ntriangles = ntriangles;
    mesh->nvertices = nvertices;
    mesh->material = materialIndex;
    int strips = 0;
    bool ok = true;
    for (int i = 0; ok && i < nvertices; ++i) {
        int d = -1;
        ok = ChGetMix(file, &d, descriptorTable) && d >= GE_TMESH_NEW && d <= GE_TMESH_CONT;
        for (int c = 0; ok && c < 3; ++c)
            ok = readMeshFloat(file, &mesh->vertices[i][c]);
        if (!ok) break;
        mesh->descr[i] = d;
        // Strips: the first vertex starts one, and a start is followed by a plain vertex.
        if (i == 0 && d != GE_TMESH_NEW) ok = false;
        // drawPlain takes the vertex after a start as the second one without looking at its
        // descriptor, so a start there would be lost.
        if (i > 0 && mesh->descr[i - 1] == GE_TMESH_NEW && d == GE_TMESH_NEW) ok = false;
        if (d == GE_TMESH_NEW) ++strips;
    }
    if (ok && mesh->descr[nvertices - 1] == GE_TMESH_NEW) ok = false;
    // A strip of k vertices gives k - 2 triangles, swaps or not: 9 vertices in 2 strips make 5.
    if (ok && ntriangles != nvertices - 2 * strips) ok = false;
    if (!ok) {
        geTMeshDispose(mesh);
        return nullptr;
    }
    return mesh;
}
