// The editing aids drawn over a surface's patch: its outline and Bezier tangents, pickable
// handles on the control points (a fixed size on screen whatever the zoom), the quick mesh as a
// line grid, the normals as short lines and the thirds grid of a bilinear patch. They draw in
// the caller's matrices and colour and keep no state.
#include "coPatch.h"

#include "chanedit/camera.h"
#include "chanedit/chdraw.h"
#include "channel/vmath.h"

#include <GL/gl.h>

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace {

// Control point (i, j) is stored at 4 * i + j, so j varies fastest: corner (3, 0) is point[12] and
// corner (0, 3) is point[3].
const float* GridPt(const CoPatchGrid* g, int i, int j) {
    return g->point[4 * i + j];
}

// The order of the pairs matters: a strip or loop joins each point to the one listed before it.
void Line(const CoPatchGrid* g, std::initializer_list<std::pair<int, int>> points, GLenum mode) {
    glBegin(mode);
    for (auto [i, j] : points)
        glVertex3fv(GridPt(g, i, j));
    glEnd();
}

} // namespace

void CoPatchDrawWireFrame(const CoPatchGrid* grid, int type) {
    // Replaces the current selection name with all ones, so that a hit on the outline can't be
    // taken for a handle, whose names run from 0 to 15. It is done before the null test, so the
    // name changes even when there is no grid.
    glLoadName(GLuint(-1));
    if (!grid) return;
    // Type 2 joins the four corners in a closed loop. Type 4 draws one strip per corner, from the
    // neighbour on one edge through the corner to the neighbour on the other. Other types draw
    // nothing.
    if (type == 2) {
        Line(grid, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, GL_LINE_LOOP);
    } else if (type == 4) {
        Line(grid, {{0, 1}, {0, 0}, {1, 0}}, GL_LINE_STRIP);
        Line(grid, {{2, 0}, {3, 0}, {3, 1}}, GL_LINE_STRIP);
        Line(grid, {{0, 2}, {0, 3}, {1, 3}}, GL_LINE_STRIP);
        Line(grid, {{2, 3}, {3, 3}, {3, 2}}, GL_LINE_STRIP);
    }
}

void CoPatchDrawWireFrameQuick(const float* vertices, int nx, int ny, int step, int outlineOnly) {
    int cx, cy;
    CoPatchComputeSize(nx, ny, step, &cx, &cy);
    if (!vertices || cx < 1 || cy < 1) return;
    // Vertices are stored row by row, cx to a row and three floats each: with cx = 73, V(1, 2)
    // starts at float (73 + 2) * 3 = 225.
    auto V = [&](int r, int c) {
        return vertices + (std::size_t(r) * std::size_t(cx) + std::size_t(c)) * 3;
    };
    auto row = [&](int r) {
        glBegin(GL_LINE_STRIP);
        for (int c = 0; c < cx; ++c)
            glVertex3fv(V(r, c));
        glEnd();
    };
    auto column = [&](int c) {
        glBegin(GL_LINE_STRIP);
        for (int r = 0; r < cy; ++r)
            glVertex3fv(V(r, c));
        glEnd();
    };
    if (outlineOnly) {
        row(0);
        row(cy - 1);
        column(0);
        column(cx - 1);
        return;
    }
    for (int r = 0; r < cy; ++r)
        row(r);
    for (int c = 0; c < cx; ++c)
        column(c);
}

void CoPatchDrawHandles(const ChCameraRecord* camera, const float matrix[16],
                        const CoPatchGrid* grid, int type, int handle) {
    if (!camera || !matrix || !grid) return;
    int left, right, bottom, top;
    ChCameraGetViewport(camera, &left, &right, &bottom, &top);
    // An empty viewport would divide by zero below. For one 1000 pixels wide, hw is 0.005, which
    // is 2.5 pixels to each side of the point.
    if (right == left || top == bottom) return;
    // Half-sizes in the -1..1 projection: about five pixels across at any zoom.
    const float hw = 5.0f / float(right - left), hh = 5.0f / float(top - bottom);
    float cameraMatrix[16], combined[16];
    ChCameraGetMatrix(camera, cameraMatrix);
    MathMatrixMult(matrix, cameraMatrix, combined);
    // -1 draws the whole set with a selection name for each handle; 0 to 15 draws that one handle
    // and leaves the current name alone.
    if (handle == -1) {
        static constexpr int corners[4][2] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
        static constexpr int edges[8][2] = {{1, 0}, {2, 0}, {0, 1}, {3, 1},
                                            {0, 2}, {3, 2}, {1, 3}, {2, 3}};
        for (auto& p : corners) {
            // The name is 4 * j + i, the transpose of the storage index: corner (3, 0) is named 3
            // although it is point[12]. The single handle branch undoes this with % 4 and / 4, so
            // the two must change together.
            glLoadName(GLuint(4 * p[1] + p[0]));
            ChDrawHandle(GridPt(grid, p[0], p[1]), hw, hh, combined, 1);
        }
        if (type != 2)
            for (auto& p : edges) {
                glLoadName(GLuint(4 * p[1] + p[0]));
                ChDrawHandle(GridPt(grid, p[0], p[1]), hw, hh, combined, 1);
            }
    } else if (handle >= 0 && handle <= 15) {
        ChDrawHandle(GridPt(grid, handle % 4, handle / 4), hw, hh, combined, 1);
    }
}

void CoPatchDrawNormals(const float* vertices, const float* normals, int nx, int ny, int step) {
    int cx, cy;
    CoPatchComputeSize(nx, ny, step, &cx, &cy);
    if (!vertices || !normals) return;
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_LINES);
    const std::size_t n = std::size_t(cx) * std::size_t(cy);
    for (std::size_t i = 0; i < n; ++i) {
        const float* v = vertices + i * 3;
        const float* d = normals + i * 3;
        glVertex3d(v[0], v[1], v[2]);
        // The line ends 20 normal lengths from the vertex, so a unit normal shows as 20 units in
        // the mesh's own space.
        glVertex3d(double(v[0]) + 20.0 * d[0], double(v[1]) + 20.0 * d[1],
                   double(v[2]) + 20.0 * d[2]);
    }
    glEnd();
}

void CoPatchDrawBilinear(const CoPatchGrid* grid) {
    if (!grid) return;
    auto mix = [](const float* a, const float* b, double t, double out[3]) {
        for (int k = 0; k < 3; ++k)
            out[k] = a[k] + t * (double(b[k]) - a[k]);
    };
    glBegin(GL_LINES);
    double p[3], q[3];
    // Each line joins points at the same fraction of two opposite edges, here from the j = 0 edge
    // to the j = 3 edge. The second loop swaps the directions.
    for (double a : {0.33, 0.67}) {
        mix(GridPt(grid, 0, 0), GridPt(grid, 3, 0), a, p);
        mix(GridPt(grid, 0, 3), GridPt(grid, 3, 3), a, q);
        glVertex3dv(p);
        glVertex3dv(q);
    }
    for (double a : {0.33, 0.67}) {
        mix(GridPt(grid, 0, 0), GridPt(grid, 0, 3), a, p);
        mix(GridPt(grid, 3, 0), GridPt(grid, 3, 3), a, q);
        glVertex3dv(p);
        glVertex3dv(q);
    }
    glEnd();
}

void CoPatchDrawBicubic(const CoPatchGrid*, int) {}
