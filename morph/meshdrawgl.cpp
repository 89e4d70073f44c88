// The GL sink of mesh drawing and picking in GL selection mode.
#include "morph/meshdraw.h"

#include "chanedit/camera.h"
#include "display/kqgl.h"

#include <GL/gl.h>

namespace {

class GLSink : public MeshDrawSink {
public:
    void Begin(MeshPrimitive primitive) override {
        kind = primitive;
        corners = 0;
        switch (primitive) {
        case MeshPrimitive::LineStrip:
            glBegin(GL_LINE_STRIP);
            break;
        case MeshPrimitive::QuadStrip:
            glBegin(GL_QUAD_STRIP);
            break;
        case MeshPrimitive::TriangleFan:
            glBegin(GL_TRIANGLE_FAN);
            break;
        default: // rectangles are drawn at End from their two corners
            break;
        }
    }
    void End() override {
        if (kind == MeshPrimitive::FilledRect)
            glRectf(corner[0][0], corner[0][1], corner[1][0], corner[1][1]);
        else if (kind == MeshPrimitive::OutlinedRect)
            kqOutRectf(corner[0][0], corner[0][1], corner[1][0], corner[1][1]);
        else
            glEnd();
    }
    void Vertex(float x, float y, float z) override {
        if (kind == MeshPrimitive::FilledRect || kind == MeshPrimitive::OutlinedRect) {
            if (corners < 2) {
                corner[corners][0] = x;
                corner[corners][1] = y;
                corners++;
            }
            return;
        }
        glVertex3f(x, y, z);
    }
    void Colour(const float rgba[4]) override { glColor4fv(rgba); }
    void TexCoord(float s, float t) override { glTexCoord2f(s, t); }
    void Name(int32_t name) override { glLoadName(static_cast<GLuint>(name)); }

private:
    MeshPrimitive kind = MeshPrimitive::LineStrip;
    float corner[2][2] = {};
    int corners = 0;
};

float pickMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
int16_t pickSize[2] = {10, 10};

constexpr int kSelectionWords = 500;

// Draws with the draw-all operation in selection mode and gives the index named by the first
// hit record, or 0 for no hit.
template <typename Draw>
int32_t PickIndex(Draw draw) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    ChCameraPickMatrix(-1, -1, pickSize[0], pickSize[1]);
    glMultMatrixf(pickMatrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glFlush();
    static GLuint buffer[kSelectionWords];
    glSelectBuffer(kSelectionWords, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(static_cast<GLuint>(-1));
    draw();
    GLint hits = glRenderMode(GL_RENDER);
    // An overflowing buffer answers -1 but still holds its first records whole; the first
    // record is all a pick needs.
    if (hits == 0) return 0;
    if (hits < 0 && (buffer[0] == 0 || buffer[0] + 3 > kSelectionWords)) return 0;
    if (buffer[0] == 0) return 0;
    return static_cast<int32_t>(buffer[3]);
}

template <typename Record, typename Draw>
Record* Pick(MeshRecord* m, int kind, Draw draw) {
    if (!m) return nullptr;
    int32_t index = PickIndex(draw);
    if (!index) return nullptr;
    auto* found = static_cast<Record*>(MeshFindElement(m, kind, index));
    if (!found || index < 0) {
        MeshReport("No entry is found for pick index?????");
        return nullptr;
    }
    return found;
}

} // namespace

MeshDrawSink* MeshGLDrawSink() {
    static GLSink sink;
    return &sink;
}

void MeshSetPickMatrix(const float matrix[16]) {
    for (int k = 0; k < 16; k++)
        pickMatrix[k] = matrix[k];
}

void MeshSetPickSize(int16_t width, int16_t height) {
    pickSize[0] = width;
    pickSize[1] = height;
}

MeshPatchRecord* MeshPickPatch(MeshRecord* m, int flags) {
    return Pick<MeshPatchRecord>(m, MeshTypePatch,
                                 [&] { MeshDrawAllPatches(m, flags, nullptr); });
}

MeshSplineRecord* MeshPickSpline(MeshRecord* m, int flags) {
    return Pick<MeshSplineRecord>(m, MeshTypeSpline, [&] { MeshDrawAllSplines(m, flags); });
}

MeshVertexRecord* MeshPickVertex(MeshRecord* m, int flags) {
    return Pick<MeshVertexRecord>(m, MeshTypeVertex, [&] { MeshDrawAllVertices(m, flags); });
}

MeshTangentRecord* MeshPickTangent(MeshRecord* m, int flags, void*) {
    return Pick<MeshTangentRecord>(m, MeshTypeTangent, [&] { MeshDrawAllTangents(m, flags); });
}
