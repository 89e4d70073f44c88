// Drawing the elements of a mesh (patches, splines, vertices, tangent handles and key curves)
// and picking them. Everything drawn goes through a small immediate-mode sink: the GL one
// draws into the current context; a recording one keeps what was drawn for the tests.
#pragma once

#include "morph/mesh.h"

#include <cstdint>

// Primitives a sink is asked to begin.
enum class MeshPrimitive { LineStrip, QuadStrip, TriangleFan, FilledRect, OutlinedRect };

class MeshDrawSink {
public:
    virtual ~MeshDrawSink() = default;
    virtual void Begin(MeshPrimitive primitive) = 0;
    virtual void End() = 0;
    virtual void Vertex(float x, float y, float z) = 0;
    virtual void Colour(const float rgba[4]) = 0;
    virtual void TexCoord(float s, float t) = 0;
    // Replaces the top of the selection name stack.
    virtual void Name(int32_t name) = 0;
    // Draws what the sink holds back (the GL one batches the patch render mode's fans and the
    // patches' quad strips); called after the patches are drawn.
    virtual void Flush() {}
};

// The sink drawing goes to; null gives the GL one.
void MeshSetDrawSink(MeshDrawSink* sink);
MeshDrawSink* MeshCurrentDrawSink();

// Drawing flags.
constexpr int MeshDrawEvery = 1;
constexpr int MeshDrawPicked = 2;
constexpr int MeshDrawTexture = 4; // for tangents: also the line to the vertex
constexpr int MeshDrawXInterpolation = 8;
constexpr int MeshDrawYInterpolation = 16;
constexpr int MeshDrawRender = 32;

void MeshDrawAllPatches(MeshRecord* mesh, int flags, MeshRecord* texture);
void MeshDrawAllSplines(MeshRecord* mesh, int flags);
void MeshDrawAllVertices(MeshRecord* mesh, int flags);
void MeshDrawAllTangents(MeshRecord* mesh, int flags);
void MeshDrawAllKeyCurves(MeshRecord* mesh);
void MeshDrawPatch(MeshPatchRecord* patch, int flags, MeshRecord* texture);
void MeshDrawSpline(MeshSplineRecord* spline);
void MeshDrawVertex(MeshVertexRecord* vertex);
void MeshDrawTangent(MeshTangentRecord* tangent, int line);

// The cubic through four points (x, y) as a line strip of the mesh's SplineStep + 1 points by
// forward differencing.
void MeshDrawCubic(const MeshRecord* mesh, const float p0[2], const float p1[2], const float p2[2],
                   const float p3[2]);

// The sink that draws into the current GL context.
MeshDrawSink* MeshGLDrawSink();

// Picking in GL selection mode: the pick matrix takes mesh coordinates to the viewer's clip
// coordinates; the size is the region in pixels around the pointer.
void MeshSetPickMatrix(const float matrix[16]);
void MeshSetPickSize(int16_t width, int16_t height);
// The first element drawn that touches the region, in list order, or null.
MeshPatchRecord* MeshPickPatch(MeshRecord* mesh, int flags);
MeshSplineRecord* MeshPickSpline(MeshRecord* mesh, int flags);
MeshVertexRecord* MeshPickVertex(MeshRecord* mesh, int flags);
MeshTangentRecord* MeshPickTangent(MeshRecord* mesh, int flags, void* unused);
