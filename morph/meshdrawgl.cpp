// The GL sink of mesh drawing and picking in GL selection mode.
#define GL_GLEXT_PROTOTYPES 1 // glMultiDrawArrays
#include "morph/meshdraw.h"

#include "chanedit/camera.h"
#include "display/kqgl.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The patch render mode's fans, many thousands a frame of a few vertices each, go to the GL as
// triangles from one array per patch (the same triangles a fan makes, drawn in the same order).
// Patches' quad strips (the textured warp draws a few hundred vertices a patch) are kept as
// strips, with their texture coordinates, and drawn from one array as GL_QUAD_STRIPs at the next
// change of state or at the end of the patches, so the GL splits their quads on the same diagonals
// as when they were sent vertex by vertex; they take the current colour as they did. Everything
// else is drawn as it comes.
class GLSink : public MeshDrawSink {
public:
    void Begin(MeshPrimitive primitive) override {
        kind = primitive;
        corners = 0;
        switch (primitive) {
        case MeshPrimitive::LineStrip:
            Flush();
            glBegin(GL_LINE_STRIP);
            break;
        case MeshPrimitive::QuadStrip:
            if (!batch.empty()) Flush(); // fans pending
            stripFirst = strip.size() / kStripFloats;
            // After a strip given texture coordinates, the current one is the last it was given.
            stripTextured = !textured.empty() && textured.back();
            break;
        case MeshPrimitive::TriangleFan:
            FlushStrips();
            fan.clear();
            break;
        default: // rectangles are drawn at End from their two corners
            Flush();
            break;
        }
    }
    void End() override {
        if (kind == MeshPrimitive::TriangleFan) {
            for (size_t i = 1; i + 1 < fan.size(); ++i)
                for (size_t k : {size_t(0), i, i + 1})
                    batch.insert(batch.end(), fan[k].begin(), fan[k].end());
            kind = MeshPrimitive::LineStrip; // between primitives
            if (batch.size() >= kBatchFloats) Flush();
        } else if (kind == MeshPrimitive::QuadStrip && !immediate) {
            const size_t count = strip.size() / kStripFloats - stripFirst;
            if (count) {
                starts.push_back(GLint(stripFirst));
                counts.push_back(GLsizei(count));
                textured.push_back(stripTextured);
            }
            kind = MeshPrimitive::LineStrip; // between primitives
            if (strip.size() >= kBatchFloats) FlushStrips();
        } else if (kind == MeshPrimitive::FilledRect) {
            glRectf(corner[0][0], corner[0][1], corner[1][0], corner[1][1]);
        } else if (kind == MeshPrimitive::OutlinedRect) {
            kqOutRectf(corner[0][0], corner[0][1], corner[1][0], corner[1][1]);
        } else {
            glEnd();
            immediate = false;
            kind = MeshPrimitive::LineStrip; // between primitives
        }
    }
    void Vertex(float x, float y, float z) override {
        if (kind == MeshPrimitive::TriangleFan) {
            fan.push_back({x, y, z, colour[0], colour[1], colour[2], colour[3], s, t});
            return;
        }
        if (kind == MeshPrimitive::QuadStrip && !immediate) {
            strip.insert(strip.end(), {x, y, z, s, t});
            return;
        }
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
    void Colour(const float rgba[4]) override {
        std::copy(rgba, rgba + 4, colour);
        if (kind == MeshPrimitive::TriangleFan) return;
        // The strips held take the colour they were given; one changed inside a strip goes on
        // vertex by vertex from there.
        if (kind == MeshPrimitive::QuadStrip && !immediate) SendStripImmediately();
        FlushStrips();
        glColor4fv(rgba);
    }
    void TexCoord(float u, float v) override {
        if (kind == MeshPrimitive::QuadStrip && !immediate) {
            // The vertices of a strip before its first texture coordinate take the current one,
            // which the strips held before it know; otherwise they go vertex by vertex.
            if (stripTextured || strip.size() / kStripFloats == stripFirst) {
                stripTextured = true;
                s = u, t = v;
                return;
            }
            SendStripImmediately();
        }
        s = u, t = v;
        if (kind == MeshPrimitive::TriangleFan) return;
        if (kind != MeshPrimitive::QuadStrip) FlushStrips(); // the strips held keep theirs
        glTexCoord2f(u, v);
    }
    void Name(int32_t name) override {
        // Names matter only to selection, where what is held is drawn under the name it had.
        GLint mode = GL_RENDER;
        glGetIntegerv(GL_RENDER_MODE, &mode);
        if (mode == GL_SELECT) Flush();
        glLoadName(static_cast<GLuint>(name));
    }
    void Flush() override {
        FlushStrips();
        FlushFans();
    }

private:
    // The open strip so far sent vertex by vertex, the strip left open in immediate mode.
    void SendStripImmediately() {
        std::vector<float> open(strip.begin() + std::ptrdiff_t(stripFirst * kStripFloats),
                                strip.end());
        strip.resize(stripFirst * kStripFloats);
        FlushStrips();
        immediate = true;
        glBegin(GL_QUAD_STRIP);
        for (size_t i = 0; i < open.size(); i += kStripFloats) {
            if (stripTextured) glTexCoord2f(open[i + 3], open[i + 4]);
            glVertex3f(open[i], open[i + 1], open[i + 2]);
        }
        if (stripTextured) glTexCoord2f(s, t);
    }
    void FlushStrips() {
        if (strip.empty()) return;
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        constexpr GLsizei stride = kStripFloats * sizeof(float);
        glVertexPointer(3, GL_FLOAT, stride, strip.data());
        glTexCoordPointer(2, GL_FLOAT, stride, strip.data() + 3);
        // The strips without texture coordinates come before those with them.
        const size_t plain =
            size_t(std::find(textured.begin(), textured.end(), true) - textured.begin());
        if (plain) glMultiDrawArrays(GL_QUAD_STRIP, starts.data(), counts.data(), GLsizei(plain));
        if (plain < starts.size()) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glMultiDrawArrays(GL_QUAD_STRIP, starts.data() + plain, counts.data() + plain,
                              GLsizei(starts.size() - plain));
        }
        glPopClientAttrib();
        const bool anyTextured =
            std::find(textured.begin(), textured.end(), true) != textured.end();
        strip.clear();
        starts.clear();
        counts.clear();
        textured.clear();
        // The current texture coordinate is left undefined by an array of them.
        if (anyTextured) glTexCoord2f(s, t);
    }
    void FlushFans() {
        if (batch.empty()) return;
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        constexpr GLsizei stride = kFloats * sizeof(float);
        glVertexPointer(3, GL_FLOAT, stride, batch.data());
        glColorPointer(4, GL_FLOAT, stride, batch.data() + 3);
        glTexCoordPointer(2, GL_FLOAT, stride, batch.data() + 7);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.size() / kFloats));
        glPopClientAttrib();
        batch.clear();
        // The current colour and texture coordinate are left undefined by arrays of them.
        glColor4fv(colour);
        glTexCoord2f(s, t);
    }

    static constexpr size_t kFloats = 9;      // x, y, z, r, g, b, a, s, t
    static constexpr size_t kStripFloats = 5; // x, y, z, s, t
    static constexpr size_t kBatchFloats = kFloats * 3 * 65536;
    MeshPrimitive kind = MeshPrimitive::LineStrip;
    float corner[2][2] = {};
    int corners = 0;
    float colour[4] = {1, 1, 1, 1};
    float s = 0, t = 0;
    std::vector<std::array<float, kFloats>> fan;
    std::vector<float> batch;
    // The strips held: their vertices, and each one's first vertex, count and whether it was
    // given texture coordinates.
    std::vector<float> strip;
    std::vector<GLint> starts;
    std::vector<GLsizei> counts;
    std::vector<bool> textured;
    size_t stripFirst = 0;
    bool stripTextured = false;
    bool immediate = false; // the open strip is being sent vertex by vertex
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
    return Pick<MeshPatchRecord>(m, MeshTypePatch, [&] { MeshDrawAllPatches(m, flags, nullptr); });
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
