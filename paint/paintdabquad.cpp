// The dab's matrix arithmetic in the order and precision of the GL's own matrix stack (single
// precision, products summed left to right, the turn's sine and cosine of the angle converted
// to radians in double), so that corners computed here land on the same bits as corners the GL
// transforms. Every multiplication by a corner's coordinate (0, 1 or one half) is exact, so the
// fused or separate multiply-adds of the vertex stage give the same sums.
#include "paint/paintdabquad.h"

#include <cmath>
#include <cstring>

void DabMatrixTranslate(DabMatrix* a, float x, float y, float z) {
    float* m = a->m;
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void DabMatrixScale(DabMatrix* a, float x, float y, float z) {
    float* m = a->m;
    m[0] *= x, m[4] *= y, m[8] *= z;
    m[1] *= x, m[5] *= y, m[9] *= z;
    m[2] *= x, m[6] *= y, m[10] *= z;
    m[3] *= x, m[7] *= y, m[11] *= z;
}

DabMatrix DabMatrixMultiply(const DabMatrix& a, const DabMatrix& b) {
    DabMatrix p;
    for (int i = 0; i < 4; i++) {
        const float ai0 = a.m[i], ai1 = a.m[4 + i], ai2 = a.m[8 + i], ai3 = a.m[12 + i];
        for (int j = 0; j < 4; j++)
            p.m[j * 4 + i] = ai0 * b.m[j * 4] + ai1 * b.m[j * 4 + 1] + ai2 * b.m[j * 4 + 2] +
                             ai3 * b.m[j * 4 + 3];
    }
    return p;
}

void DabMatrixRotate(DabMatrix* a, float angle, int axis) {
    if (angle == 0.0f) return;
    const float s = sinf(float(angle * M_PI / 180.0)), c = cosf(float(angle * M_PI / 180.0));
    DabMatrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    if (axis == 2) {
        r.m[0] = c, r.m[5] = c, r.m[4] = -s, r.m[1] = s;
    } else {
        r.m[5] = c, r.m[10] = c, r.m[9] = -s, r.m[6] = s;
    }
    *a = DabMatrixMultiply(*a, r);
}

void DabMatrixCorner(const DabMatrix& m, float x, float y, float out[4]) {
    for (int r = 0; r < 4; r++)
        out[r] = m.m[r] * x + m.m[4 + r] * y + m.m[8 + r] * 0.0f + m.m[12 + r];
}
