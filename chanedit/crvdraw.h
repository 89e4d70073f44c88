// Parametric curves drawn in GL: the polyline of the stride and chord tessellations as one line
// strip, or in step mode each segment at its step count (Bezier segments through a GL
// evaluator, the others by their own cubic).
#pragma once

struct CrvRecord;

// 0 without a curve, else 1.
int CrvDraw(CrvRecord* curve);
