// Immediate-mode GL primitives of the animation editors: lines, circles, grids, cubes, the axis
// icon and key handles drawn in normalised device coordinates. Each draws with the current
// colour, line width and matrices and leaves the matrix stack as it found it.
#pragma once

#include <cstdint>

void ChDrawLine2s(short x1, short y1, short x2, short y2);
void ChDrawLine2f(float x1, float y1, float x2, float y2);
void ChDrawLine3f(float x1, float y1, float z1, float x2, float y2, float z2);
void ChDrawCross(const float centre[3], float r);
void ChDrawCircleXY(int radius, int n);
void ChDrawFilledCircleXY(int radius, int n);
// Axis letter x, y or z (either case): the circle or grid perpendicular to that axis; any
// other letter draws nothing.
void ChDrawCircle(int radius, int n, char axis);
void ChDrawFilledCircle(int radius, int n, char axis);
void ChDrawGridXY(int extent, int step);
void ChDrawGrid(int extent, int step, char axis);
void ChDrawCube(const float centre[3], const float size[3], int filled);
// Colours packed as bytes red, green, blue, alpha in memory order.
void ChDrawAxisIcon(uint32_t x, uint32_t y, uint32_t z);
void ChDrawAxis();
// Row vector (x, y, z, 1) times m; true with the normalised device x, y when inside the volume.
bool ChProjectPoint(const float p[3], const float m[16], float* x, float* y);
bool ChDrawHandle(const float p[3], float hw, float hh, const float m[16], int filled);
// A colour packed in memory order from its bytes.
uint32_t ChPackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void ChColour(uint32_t packed);
