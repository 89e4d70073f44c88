// The corners of a dab worked out on the processor to the bit the GL would reach with its own
// matrix stack: the modelview moved, scaled and turned as a dab does it, multiplied by the
// projection, each corner taken to clip coordinates. A run of dabs draws its dabs with identity
// matrices at these corners, so no matrix changes between dabs and the software renderer joins
// them into one draw, while every pixel stays what a dab drawn through the matrices gives.
#pragma once

// A column-major 4x4 matrix as the GL keeps it.
struct DabMatrix {
    float m[16];
};

void DabMatrixTranslate(DabMatrix* a, float x, float y, float z);
void DabMatrixScale(DabMatrix* a, float x, float y, float z);
// A turn by angle degrees about the z axis (axis 2) or the x axis (axis 0); 0 degrees is no turn.
void DabMatrixRotate(DabMatrix* a, float angle, int axis);
// a times b, summed in the GL's order.
DabMatrix DabMatrixMultiply(const DabMatrix& a, const DabMatrix& b);
// The point (x, y, 0, 1) through m.
void DabMatrixCorner(const DabMatrix& m, float x, float y, float out[4]);
