// Math helpers that read the GL matrix stack: the combined model-view and projection matrix,
// world points through it, and a report of the GL coordinate state.
#pragma once

// out = model-view . projection (row-vector order, GL memory layout).
void MathMatrixGetCurrent(float out[16]);
// x and y of the point through the current combined matrix: no division by w, no viewport.
void MathWorldToScreen(float x, float y, float z, float* sx, float* sy);
void MathDumpCoordSys();
void MathDumpCoordSysTexture();
