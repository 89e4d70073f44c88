// Immediate-mode GL primitives of the animation editors (see chdraw.h).
#include "chanedit/chdraw.h"

#include "display/kqgl.h"

#include <cmath>
#include <cstring>
#include <numbers>

// The bytes are copied rather than shifted so that red stays first in memory on either byte order,
// which ChColour relies on when it hands the value to GL as four bytes. As a number, 1, 2, 3, 4
// gives 0x04030201 on little-endian and 0x01020304 on big-endian.
uint32_t ChPackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t packed;
    std::memcpy(&packed, bytes, 4);
    return packed;
}

void ChColour(uint32_t packed) {
    glColor4ubv(reinterpret_cast<const GLubyte*>(&packed));
}

void ChDrawLine2s(short x1, short y1, short x2, short y2) {
    glBegin(GL_LINES);
    glVertex2s(x1, y1);
    glVertex2s(x2, y2);
    glEnd();
}

void ChDrawLine2f(float x1, float y1, float x2, float y2) {
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

void ChDrawLine3f(float x1, float y1, float z1, float x2, float y2, float z2) {
    glBegin(GL_LINES);
    glVertex3f(x1, y1, z1);
    glVertex3f(x2, y2, z2);
    glEnd();
}

void ChDrawCross(const float centre[3], float r) {
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    ChDrawLine3f(-r, 0, 0, r, 0, 0);
    ChDrawLine3f(0, -r, 0, 0, r, 0);
    ChDrawLine3f(0, 0, -r, 0, 0, r);
    glPopMatrix();
}

// Must run between glBegin and glEnd. The last vertex stops one step short of the first, since
// both the line loop and the polygon close themselves: n = 4 gives 0, 90, 180 and 270 degrees.
static void CircleVertices(int radius, int n, bool normals) {
    for (int i = 0; i < n; ++i) {
        double a = 2 * std::numbers::pi * i / n;
        float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        if (normals) glNormal3f(c, s, 0);
        glVertex3f(c * radius, s * radius, 0);
    }
}

void ChDrawCircleXY(int radius, int n) {
    glBegin(GL_LINE_LOOP);
    CircleVertices(radius, n, true);
    glEnd();
}

void ChDrawFilledCircleXY(int radius, int n) {
    glBegin(GL_POLYGON);
    CircleVertices(radius, n, false);
    glEnd();
}

// Runs draw under the rotation that turns the XY plane perpendicular to the axis; false (and
// nothing drawn) for a letter that names no axis.
template <typename F>
static void OnAxis(char axis, F draw) {
    switch (axis) {
    case 'x':
    case 'X':
        glPushMatrix();
        // Turns the Z normal onto X, so what draw puts in XY lands in the YZ plane.
        glRotatef(90, 0, 1, 0);
        draw();
        glPopMatrix();
        break;
    case 'y':
    case 'Y':
        glPushMatrix();
        glRotatef(-90, 1, 0, 0);
        draw();
        glPopMatrix();
        break;
    case 'z':
    case 'Z':
        draw();
        break;
    default:
        break;
    }
}

void ChDrawCircle(int radius, int n, char axis) {
    OnAxis(axis, [&] { ChDrawCircleXY(radius, n); });
}

void ChDrawFilledCircle(int radius, int n, char axis) {
    OnAxis(axis, [&] { ChDrawFilledCircleXY(radius, n); });
}

void ChDrawGridXY(int extent, int step) {
    // A step of 0 or less would never end; callers pass a positive one.
    if (step <= 0) return;
    // Counting starts at -extent, so the thick centre line appears when extent is a multiple of
    // step: 10 and 5 give -10, -5, 0, 5, 10.
    for (int k = -extent; k <= extent; k += step) {
        glLineWidth(k == 0 ? 3.0f : 1.0f);
        float f = static_cast<float>(k), e = static_cast<float>(extent);
        ChDrawLine2f(f, -e, f, e);
        ChDrawLine2f(-e, f, e, f);
    }
}

void ChDrawGrid(int extent, int step, char axis) {
    OnAxis(axis, [&] { ChDrawGridXY(extent, step); });
}

void ChDrawCube(const float centre[3], const float size[3], int filled) {
    static const float corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Corners run counter-clockwise as seen from outside, which GL takes as the front by default;
    // keep that order when adding or changing faces.
    static const int face[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                   {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    // The corners sit at -1 and 1, so size holds half lengths: a size of 2 makes an edge of 4.
    // Scaling comes after the translation call, which keeps the centre itself unscaled.
    glScalef(size[0], size[1], size[2]);
    for (const auto& f : face) {
        glBegin(filled ? GL_POLYGON : GL_LINE_LOOP);
        for (int v : f)
            glVertex3fv(corner[v]);
        glEnd();
    }
    glPopMatrix();
}

void ChDrawAxisIcon(uint32_t x, uint32_t y, uint32_t z) {
    const uint32_t colour[3] = {x, y, z};
    static const char* label[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        float end[3] = {0, 0, 0};
        end[i] = 1;
        ChColour(colour[i]);
        ChDrawLine3f(0, 0, 0, end[0], end[1], end[2]);
        end[i] = 1.1f;
        // GL latches the colour when the raster position is set, so ChColour has to come before
        // this for the label to match its axis.
        glRasterPos3fv(end);
        kqPrintString(nullptr, label[i]);
    }
}

void ChDrawAxis() {
    ChDrawAxisIcon(ChPackColour(255, 0, 0, 255), ChPackColour(0, 255, 0, 255),
                   ChPackColour(0, 0, 255, 255));
}

bool ChProjectPoint(const float p[3], const float m[16], float* x, float* y) {
    float X = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
    float Y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    float Z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
    float W = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
    // W = 0 leaves no interval that holds a finite value other than 0; refuse it rather than
    // divide by it.
    if (W == 0) return false;
    // Comparing against W before dividing also refuses a negative W: with W = -1 no Z is both at
    // least 1 and at most -1. On false, x and y are left unwritten.
    if (Z < -W || Z > W) return false;
    if (X < -W || X > W) return false;
    if (Y < -W || Y > W) return false;
    *x = X / W;
    *y = Y / W;
    return true;
}

// hw and hh are half sizes in device coordinates, added after the projection, so a handle is as
// large on screen far away as near.
bool ChDrawHandle(const float p[3], float hw, float hh, const float m[16], int filled) {
    float x, y;
    if (!ChProjectPoint(p, m, &x, &y)) return false;
    if (filled)
        glRectf(x - hw, y - hh, x + hw, y + hh);
    else
        kqOutRectf(x - hw, y - hh, x + hw, y + hh);
    return true;
}
