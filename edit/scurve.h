// The ease-in, ease-out curve that weights the frames of a dissolve without a curve of its own.
#pragma once

struct Channel;

// The S curve at t in [0, 1] with a start ease a and an end ease b (fractions of the dissolve):
// a quarter cosine over [0, a], a straight line over [a, 1 - b], a quarter sine over [1 - b, 1],
// continuous in value and slope, from 0 to 1. With a = b = 0.5 it is (1 - cos(pi t)) / 2.
// Error 25 when a + b > 1 (for t strictly inside). The channel is not used.
float SCurve(float a, float b, float t, Channel* channel = nullptr);
